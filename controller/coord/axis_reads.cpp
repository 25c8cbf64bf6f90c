// Device reads of the axis family used by the host look-ahead set-up, resync and axis time floor.
#include "axis_reads.h"

#include "link/wire_bytes.h"
#include "vyl_ziv20.h"

namespace vyl::crd {

namespace {
constexpr uint16_t kPackPositionsAt = 72; // i32 position of device axis n at 72 + 4n
} // namespace

int16_t ReadAxisPositions(uint16_t device, int32_t pos[kStatusPackAxes]) {
    TAxisStsPack12Ex pack;
    const int16_t r = VYL_MtGetStsPack12Ex(uint16_t(device << 8 | 1), &pack);
    if (r != 0)
        return r;
    uint16_t at = kPackPositionsAt;
    for (int n = 0; n < kStatusPackAxes; ++n)
        pos[n] = BufGet<int32_t>(pack.data, &at);
    return 0;
}

int16_t ReadAxisMaxVel(uint16_t axisHandle, double* maxVel) {
    TSafePara p;
    const int16_t r = VYL_MtGetSafePara(axisHandle, &p);
    if (r == 0)
        *maxVel = p.maxVel;
    return r;
}

int16_t ReadProfilePeriod(uint16_t device, uint16_t* periodUs) {
    return VYL_GetProfilePeriod(device, periodUs);
}

} // namespace vyl::crd
