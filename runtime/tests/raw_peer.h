// A second peer of an emulated controller: script packets as type-6 frames from a UDP socket of its own,
// sent without waiting for the answer, so that a test (or the measuring program) keeps a long packet
// under way there while its link's calls go on beside it. Frames as the link builds them:
// [6][tag][length LE][packet][pad][sum]; the answer [6][tag][length LE][status LE][data][pad][sum]. A
// peer of type-3 frames gets answers without the status: their first two data bytes stand in its place.
#pragma once
#include "packet/scptpacket.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kvrt::test {

class CRawPeer {
public:
    // type: the frame type the packets go in (6, or 3 as the link's plain user frame)
    explicit CRawPeer(const char* ip = "127.0.0.2", uint8_t type = 6) : m_type(type) {
        m_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(45454);
        inet_pton(AF_INET, ip, &m_to.sin_addr);
    }
    ~CRawPeer() {
        if (m_sock >= 0)
            close(m_sock);
    }
    CRawPeer(const CRawPeer&) = delete;
    CRawPeer& operator=(const CRawPeer&) = delete;

    // Sends the packet with a new tag (or the last one again: a retry); returns the tag.
    uint8_t Send(const uint8_t* packet, int n, bool again = false) {
        if (!again)
            ++m_tag;
        SendTagged(m_tag, packet, n);
        return m_tag;
    }

    // Sends these bytes as they are: a whole frame of any type.
    void SendRaw(const uint8_t* frame, size_t n) {
        sendto(m_sock, frame, n, 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
    }

    // Sends the packet with this tag, the next ones going on from the peer's own count.
    void SendTagged(uint8_t tag, const uint8_t* packet, int n) {
        std::vector<uint8_t> f = {m_type, tag, uint8_t(n), uint8_t(n >> 8)};
        f.insert(f.end(), packet, packet + n);
        if ((f.size() + 1) % 2 != 0)
            f.push_back(0);
        uint8_t sum = 0;
        for (uint8_t b : f)
            sum = uint8_t(sum + b);
        f.push_back(sum);
        SendRaw(f.data(), f.size());
    }

    // The answer to the frame of this tag, waited for up to `wait` (zero: only one already there). Answers
    // to other tags are passed over. False when none came.
    bool Answer(uint8_t tag, std::chrono::milliseconds wait, int16_t* status,
                std::vector<uint8_t>* data = nullptr) {
        const auto end = std::chrono::steady_clock::now() + wait;
        uint8_t rx[1600];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd pfd{m_sock, POLLIN, 0};
            if (poll(&pfd, 1, left.count() > 0 ? int(left.count()) : 0) != 1)
                return false;
            const ssize_t got = recv(m_sock, rx, sizeof rx, 0);
            if (got < 7 || rx[0] != 6 || rx[1] != tag)
                continue;
            *status = int16_t(rx[4] | rx[5] << 8);
            if (data)
                data->assign(rx + 6, rx + got - 1);
            return true;
        }
    }

    // A status read from this peer, answered within `wait`.
    bool Status(TScptSts* s, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        uint8_t req[kvpkt::kPacketSize];
        const uint8_t tag = Send(req, kvpkt::BuildStatus(req));
        int16_t st = -1;
        std::vector<uint8_t> data;
        if (!Answer(tag, wait, &st, &data) || st != 0 || data.size() < sizeof *s)
            return false;
        memcpy(s, data.data(), sizeof *s);
        return true;
    }

private:
    int m_sock = -1;
    uint8_t m_type = 6;
    uint8_t m_tag = 0;
    sockaddr_in m_to{};
};

} // namespace kvrt::test
