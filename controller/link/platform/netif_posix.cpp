// Adapter list from getifaddrs, narrowed by VYL_NETIF.
#include "netif.h"

#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace vyl::platform {

namespace {
// Compares whole comma-separated items, so with the filter "eth0,eth1" the name "eth" fails: its
// length 3 differs from the item's 4. Nothing is trimmed, so a space after a comma counts as part
// of the name.
bool NameAllowed(const char* name, const char* filter) {
    if (!filter || !*filter)
        return true;
    size_t len = strlen(name);
    for (const char* p = filter; *p;) {
        const char* end = strchr(p, ',');
        size_t n = end ? size_t(end - p) : strlen(p);
        if (n == len && strncmp(p, name, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

bool AlreadyListed(const NetAdapter* out, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (strcmp(out[i].name, name) == 0)
            return true;
    return false;
}
} // namespace

int ListIpv4Adapters(NetAdapter* out, int max) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    const char* filter = getenv("VYL_NETIF");
    int count = 0;
    // getifaddrs gives one entry per address, so an adapter with two IPv4 addresses turns up twice
    // here. The count test keeps out[count] inside the caller's array.
    for (ifaddrs* it = list; it && count < max; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before the
        // casts below.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_netmask)
            continue;
        // An adapter counts once, with its first address, as the adapter list gives it.
        if (!NameAllowed(it->ifa_name, filter) || AlreadyListed(out, count, it->ifa_name))
            continue;
        NetAdapter& a = out[count++];
        strncpy(a.name, it->ifa_name, sizeof a.name - 1);
        a.name[sizeof a.name - 1] = 0;
        a.addr = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        a.mask = reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
    }
    // Names and addresses were copied out above, so nothing in out points into the freed list.
    freeifaddrs(list);
    return count;
}

} // namespace vyl::platform
