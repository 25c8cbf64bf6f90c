// The user-command channel and raw data: frames whose whole payload is the caller's bytes. The script
// run-time link carries its packets through VYL_UserCmdRead and VYL_UserCmdWrite.
#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "transport.h"

using namespace vyl;

namespace {

// A count the frame cannot hold, or bytes without a buffer, are refused before anything is sent.
bool Carriable(const void* buffer, uint32_t n) {
    return n <= uint32_t(kMaxFramePayload) && (buffer || n == 0);
}

uint16_t DeviceHandle(uint16_t dev) { return uint16_t(dev << 8); }

} // namespace

VYL_API int16_t VYL_UserCmdWrite(uint16_t dev, const uint8_t* data, uint32_t n) {
    const int16_t r = Carriable(data, n) ? DevUserCmdWrite(DeviceHandle(dev), data, int(n)) : kErrArgs;
    VYL_LOG("VYL_UserCmdWrite(0x%X,%d) = %d\r\n", dev, int(n), r);
    return r;
}

VYL_API int16_t VYL_UserCmdRead(uint16_t dev, const uint8_t* data, uint32_t n, void* reply, uint32_t m) {
    const bool ok = Carriable(data, n) && Carriable(reply, m);
    const int16_t r = ok ? DevUserCmdRead(DeviceHandle(dev), data, int(n), reply, int(m)) : kErrArgs;
    VYL_LOG("VYL_UserCmdRead(0x%X,rl=%d,wl=%d) = %d\r\n", dev, int(n), int(m), r);
    return r;
}

VYL_API int16_t VYL_UserCmd(uint16_t dev, const uint8_t* data, uint32_t n, void* reply, uint32_t m) {
    VYL_LOG("VYL_UserCmd(0x%X,%d) = %d\r\n", dev, int(n), 0);
    if (!Carriable(data, n) || !Carriable(reply, m))
        return kErrArgs;
    return DevUserCmd(DeviceHandle(dev), data, int(n), reply, int(m));
}

VYL_API int16_t VYL_DataTransfer(uint16_t dev, const uint8_t* data, uint32_t n) {
    VYL_LOG("VYL_DataTransfer(0x%X,%d) = %d\r\n", dev, int(n), 0);
    if (!Carriable(data, n))
        return kErrArgs;
    return DevDataTransfer(DeviceHandle(dev), data, int(n));
}
