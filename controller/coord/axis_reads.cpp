// Device reads of the axis family used by the host look-ahead set-up, resync and axis time floor.
#include "axis_reads.h"

#include "link/bufpack.h"
#include "link/transport.h"

namespace vyl::crd {

namespace {
constexpr uint16_t kWordStsPack12Ex = 1155;
constexpr int kStsPack12ExBytes = 388;
constexpr int kPackPositionsAt = 72; // i32 position of device axis n at 72 + 4n
constexpr uint16_t kWordGetSafePara = 27;
constexpr int kSafeParaBytes = 24; // estpDec, maxVel, maxAcc as f64
constexpr uint16_t kWordGetProfilePeriod = 1166;
} // namespace

int16_t ReadAxisPositions(uint16_t device, int32_t pos[kStatusPackAxes]) {
    uint8_t pack[kStsPack12ExBytes];
    const int16_t r = DevCmdQuery(uint16_t(device << 8 | 1), kWordStsPack12Ex, nullptr, 0, pack, sizeof pack);
    if (r != 0)
        return r;
    uint16_t at = kPackPositionsAt;
    for (int n = 0; n < kStatusPackAxes; ++n)
        pos[n] = BufGet<int32_t>(pack, &at);
    return 0;
}

int16_t ReadAxisMaxVel(uint16_t axisHandle, double* maxVel) {
    uint8_t rec[kSafeParaBytes];
    const int16_t r = DevCmdQuery(axisHandle, kWordGetSafePara, nullptr, 0, rec, sizeof rec);
    if (r != 0)
        return r;
    uint16_t at = 8;
    *maxVel = BufGet<double>(rec, &at);
    return 0;
}

int16_t ReadProfilePeriod(uint16_t device, uint16_t* periodUs) {
    uint8_t reply[2];
    const int16_t r =
        DevCmdQuery(uint16_t(device << 8), kWordGetProfilePeriod, nullptr, 0, reply, sizeof reply);
    if (r != 0)
        return r;
    uint16_t at = 0;
    *periodUs = BufGet<uint16_t>(reply, &at);
    return 0;
}

} // namespace vyl::crd
