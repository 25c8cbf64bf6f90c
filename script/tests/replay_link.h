// A stand-in controller link that answers read packets with replies given in advance, one per read, as a
// controller's replies would arrive: status word at byte 0, the packet's reply data from byte 2, never more
// than the request's length of data. Lets tests and the fuzz target hand the run-time's readers any reply
// without a network.
#pragma once
#include "vylparent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KV_REPLAY_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_REPLAY_POISON 1
#endif
#endif
#ifdef KV_REPLAY_POISON
#include <sanitizer/asan_interface.h>
#endif

class CReplayLink : public CVylParent {
public:
    explicit CReplayLink(std::vector<std::vector<uint8_t>> replies) : m_replies(std::move(replies)) {}
    ~CReplayLink() override { Settle(); }

    short Open(short) override { return OpenByHandle(1); }
    short OpenByHandle(unsigned short h) override {
        handle = h;
        ready = 1;
        return 0;
    }
    short Close() override {
        ready = 0;
        return 0;
    }
    short GetHandle(unsigned short* h) override {
        if (h)
            *h = handle;
        return 0;
    }

    // The next reply, cut to what the request can be answered with. A reply without a whole status word,
    // a negative status or no reply left is a transport failure (-1), as on the controller link.
    short Read(unsigned char*, short length, unsigned char* reply, unsigned short* replyLength) override {
        ++reads;
        if (m_next >= m_replies.size())
            return -1;
        const std::vector<uint8_t>& r = m_replies[m_next++];
        if (r.size() < 2)
            return -1;
        const size_t room = size_t(length) + 2;
        memcpy(reply, r.data(), std::min(r.size(), room));
        const short status = short(uint16_t(reply[0] | reply[1] << 8));
        if (guardTail && replyLength && *replyLength > room)
            Poison(reply + room, size_t(*replyLength) - room);
        return status < 0 ? -1 : status;
    }
    short Write(unsigned char*, short, unsigned char*, unsigned short*) override {
        ++writes;
        return 0;
    }

    // Under AddressSanitizer, the caller's reply buffer past the request's length is made unreadable until
    // Settle, so that a reader that looks past what a reply can hold is caught. Only for calls that read
    // once: a second read clears the whole buffer first.
    bool guardTail = false;
    // Makes the guarded bytes readable again; call it once the call that read the reply has returned.
    void Settle() {
#ifdef KV_REPLAY_POISON
        if (m_poisoned)
            ASAN_UNPOISON_MEMORY_REGION(m_poisoned, m_poisonedSize);
#endif
        m_poisoned = nullptr;
    }

    int reads = 0;
    int writes = 0;

private:
    void Poison(unsigned char* from, size_t n) {
        Settle();
#ifdef KV_REPLAY_POISON
        ASAN_POISON_MEMORY_REGION(from, n);
        m_poisoned = from;
        m_poisonedSize = n;
#else
        (void)from;
        (void)n;
#endif
    }

    std::vector<std::vector<uint8_t>> m_replies;
    size_t m_next = 0;
    unsigned char* m_poisoned = nullptr;
    size_t m_poisonedSize = 0;
};
