// Fuzzes the emulator's command words: every input is one command frame, answered in process as the
// network loop answers it, by one emulator that keeps its state from input to input (stores fill up as a
// long-lived controller's do). Input: [type selector][word, 2 bytes little-endian][handle byte][arguments];
// the selector picks a frame type of 8, 9 or 11. Run with a small memory limit (scripts/fuzz.sh sets
// -rss_limit_mb=256 -malloc_limit_mb=64): no word may keep or build more than its bound, and no reply
// may be larger than one frame.
#include "controller_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kMaxPayload = 1495; // the most one frame carries

emu::CControllerEmulator& Emulator() {
    static emu::CControllerEmulator* e = new emu::CControllerEmulator(); // never started: no sockets
    return *e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > kMaxPayload)
        return 0;
    static const uint8_t kTypes[] = {8, 9, 11};
    const uint8_t type = kTypes[data[0] % 3];
    const std::vector<uint8_t> payload(data + 1, data + size);
    const std::vector<uint8_t> reply = Emulator().Answer(type, payload);
    if (reply.size() < 2 || reply.size() > 2 + emu::kMaxReplyData) {
        fprintf(stderr, "word %u answered with %zu bytes\n", payload.size() >= 2 ? payload[0] | payload[1] << 8 : 0,
                reply.size());
        abort();
    }
    return 0;
}
