// Argument reading, reply writing and sub-word ids shared by the axis-family command words.
#pragma once
#include "controller_emulator.h"
#include "device_words.h"
#include "emu_machine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace emu {

// Ids of the words: command words as they are, generic-channel sub-words lifted apart (write, read).
constexpr uint32_t Cw(uint16_t sub) {
    return 0x20000u | sub;
}
constexpr uint32_t Cr(uint16_t sub) {
    return 0x10000u | sub;
}

// Little-endian reader over a request's arguments; reads past the end give zeros, and the bytes handed
// out are never more than the request carried.
struct Args {
    static constexpr size_t kMaxRecord = 64; // a fixed record's size (Record)

    const uint8_t* p;
    size_t n;
    size_t at = 0;
    template <typename T> T Get() {
        T v{};
        if (at + sizeof(T) <= n)
            memcpy(&v, p + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    // Up to `count` bytes, as many as the request still carries.
    std::vector<uint8_t> Bytes(size_t count) {
        const size_t k = std::min(count, RestSize());
        std::vector<uint8_t> b(Rest(), Rest() + k);
        at += count;
        return b;
    }
    // A record of a fixed size (at most kMaxRecord bytes), zero-filled past the bytes received.
    std::vector<uint8_t> Record(size_t count) {
        std::vector<uint8_t> b(std::min(count, kMaxRecord), 0);
        memcpy(b.data(), Rest(), std::min(b.size(), RestSize()));
        at += count;
        return b;
    }
    const uint8_t* Rest() const { return p + std::min(at, n); }
    size_t RestSize() const { return at < n ? n - at : 0; }
};

// Stores `value` under `key`: a new key beyond maxKeys is refused (false), an existing one is replaced.
template <class Map, class K, class V> bool PutBounded(Map& m, const K& key, V&& value, size_t maxKeys) {
    auto it = m.find(key);
    if (it != m.end()) {
        it->second = std::forward<V>(value);
        return true;
    }
    if (m.size() >= maxKeys)
        return false;
    m.emplace(key, std::forward<V>(value));
    return true;
}

template <typename T> void Put(std::vector<uint8_t>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    memcpy(out.data() + at, &v, sizeof(T));
}

// Registers a command word, or a generic-channel sub-word by its Cw/Cr id. An axis word sent with handle
// byte 0 addresses no axis and gets the generic acknowledgement instead of the model's bad-axis status.
inline void InstallWord(CControllerEmulator& emu, uint32_t id, CommandHandler h) {
    CommandHandler wrapped = [h = std::move(h)](const Command& c, std::vector<uint8_t>& out) {
        out.clear();
        const int16_t status = h(c, out);
        return c.handle == 0 && status == kvm::kMcBadAxis ? int16_t(0) : status;
    };
    CDeviceState& device = emu.Ext<CDeviceState>();
    if (id & Cr(0))
        device.SetCommonReadHandler(uint16_t(id), std::move(wrapped));
    else if (id & Cw(0))
        device.SetCommonWriteHandler(uint16_t(id), std::move(wrapped));
    else
        emu.SetHandler(uint16_t(id), std::move(wrapped));
}

} // namespace emu
