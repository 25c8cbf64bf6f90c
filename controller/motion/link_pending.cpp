// Stand-ins for the generic channel and the card information until the link's own exports arrive.
#include "link_pending.h"

#include "../link/cmdlog.h"
#include "../link/transport.h"

#include <cstring>

// Packs generic sub-commands and their arguments into one link command, with the sub-command
// number first, so callers reach functions that have no command word of their own; sizes are
// checked before anything is copied.
VYL_API int16_t VYL_CommonRead(uint16_t handle, uint16_t sub, const uint8_t* data, uint16_t n, void* out,
                               int16_t m) {
    // The 4 bytes are the sub-command and the reply size m, which precede the data; a negative m
    // never reaches the link.
    if (m < 0 || n > vyl::kMaxCommandArgs - 4)
        return vyl::kErrArgs;
    uint8_t args[vyl::kMaxCommandArgs];
    memcpy(args, &sub, 2);
    memcpy(args + 2, &m, 2);
    if (n > 0)
        memcpy(args + 4, data, n);
    return vyl::DevCmdQuery(handle, 1252, args, n + 4, out, m);
}

VYL_API int16_t VYL_CommonWrite(uint16_t handle, uint16_t sub, const uint8_t* data, uint16_t n) {
    if (n > vyl::kMaxCommandArgs - 2)
        return vyl::kErrArgs;
    uint8_t args[vyl::kMaxCommandArgs];
    memcpy(args, &sub, 2);
    if (n > 0)
        memcpy(args + 2, data, n);
    return vyl::DevCmdSend(handle, 1253, args, n + 2);
}

VYL_API int16_t VYL_GetCardInfo(uint16_t dev, uint8_t* out) {
    // The device number goes in the handle's high byte, so device 1 becomes 0x0100.
    const int16_t r = vyl::DevCmdQuery(uint16_t(dev << 8), 245, nullptr, 0, out, 96);
    VYL_LOG("VYL_GetCardInfo(0x%X) = %d\r\n", dev, r);
    return r;
}
