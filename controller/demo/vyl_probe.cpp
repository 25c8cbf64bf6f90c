// vyl-probe: searches the networks for controllers, opens the first one and prints its ID and version.
#include "vyl_ziv20.h"

#include <cstdio>

int main() {
    uint16_t count = 0;
    TDeviceInfo list[16] = {};
    VYL_SetCommPara(0, 20000, 5);
    // A search that succeeds but finds nothing also ends here, so list[0] is filled before it is
    // used.
    if (VYL_DevSearch(0, &count, list) != 0 || count == 0) {
        printf("no controller found\n");
        return 1;
    }
    // An ID of 16 characters has no NUL, hence the %.16s limit.
    for (int i = 0; i < count; ++i)
        printf("found %d: ID %.16s at %s\n", list[i].index, list[i].id, list[i].ip);
    uint16_t dev = 0;
    int16_t r = VYL_DevOpen(0, &dev);
    if (r != 0) {
        printf("open failed: %d\n", r);
        return 1;
    }
    char version[64] = {};
    r = VYL_GetMtLibVersion(dev, version);
    if (r != 0) {
        printf("version query failed: %d\n", r);
        return 1;
    }
    // The three texts start at bytes 0, 16 and 32; each is cut at 16 characters so it can't run
    // into the next.
    printf("opened device %d: firmware %.16s (%.16s, %.16s)\n", dev, version, version + 16, version + 32);
    VYL_DevClose(&dev);
    return 0;
}
