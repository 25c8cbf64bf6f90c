// Device and system calls.
#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "transport.h"

using namespace vyl;

VYL_API int16_t VYL_GetMtLibVersion(uint16_t dev, char* text) {
    const int16_t r = DevCmdQuery(uint16_t(dev << 8), 244, nullptr, 0, text, 64);
    VYL_LOG("VYL_GetMtLibVersion(0x%X) = %d\r\n", dev, r);
    return r;
}
