// Fuzzes the device search's reply parser with any datagram.
#include "link/search.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1500) // the search's receive buffer
        return 0;
    const std::vector<uint8_t> datagram(data, data + size);
    char id[16];
    if (vyl::ParseSearchReply(datagram.data(), int(size), id) && strlen(id) > 15)
        __builtin_trap(); // the ID must fit its field
    return 0;
}
