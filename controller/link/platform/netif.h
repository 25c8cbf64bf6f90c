// The PC's IPv4 adapters, as the device search needs them.
#pragma once
#include <cstdint>

namespace vyl::platform {

struct NetAdapter {
    char name[32];
    uint32_t addr; // network byte order
    uint32_t mask; // network byte order
};

// Fills up to max adapters with their first IPv4 address and mask, loopback included. The environment
// variable VYL_NETIF (comma-separated interface names) narrows the list. Returns the count, or -1 when
// the list cannot be read.
int ListIpv4Adapters(NetAdapter* out, int max);

} // namespace vyl::platform
