// A command word whose answer is a function of its question: queries that carry a number of their own
// show an answer taken from another query. Used by the link's fault tests and its late-reply soak.
#pragma once
#include "controller_emulator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace echoword {

constexpr uint16_t kWord = 300;

// The answer to question q.
inline uint32_t Answer(uint32_t q) {
    return q * 2654435761u + 1;
}

// Makes the emulator answer kWord with Answer of its first four argument bytes.
inline void Install(emu::CControllerEmulator& e) {
    e.SetHandler(kWord, [](const emu::Command& c, std::vector<uint8_t>& reply) {
        uint32_t q = 0;
        memcpy(&q, c.args, std::min<size_t>(c.n, 4));
        const uint32_t a = Answer(q);
        reply.assign(4, 0);
        memcpy(reply.data(), &a, 4);
        return int16_t(0);
    });
}

} // namespace echoword
