// Fuzzes the transport's reply check with any bytes as a controller's reply. Input: frame type (1 byte),
// tag (4 bytes, little-endian), wanted reply data (2 bytes, little-endian), then the datagram as received.
// The failure trace is on (into a sink that drops it), so that its formatting is fuzzed too.
#include "link/platform/debugout.h"
#include "link/transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHead = 7;
constexpr size_t kDatagramMax = 1600; // what the transport's receive buffer holds

void DropLine(const char*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vyl::platform::SetDebugSink(&DropLine);
    vyl::TransportTraceEnable(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHead)
        return 0;
    const uint8_t type = data[0];
    uint32_t tag = 0;
    memcpy(&tag, data + 1, 4);
    const int wanted = (data[5] | data[6] << 8) % (vyl::kMaxFramePayload + 1);
    // Exact sizes, so that a read past the datagram or a write past the reply is caught.
    const std::vector<uint8_t> rx(data + kHead, data + kHead + std::min(size - kHead, kDatagramMax));
    std::vector<uint8_t> reply(static_cast<size_t>(wanted));
    vyl::ReplyAccept(rx.data(), int(rx.size()), type, tag, reply.data(), wanted);
    return 0;
}
