// The process outputs of laser machines, immediate forms: laser mode, power, on/off and parameters,
// time-array power profiles and power compensation tables; high-speed IO (the gate output, its trigger,
// minimum frequency and configuration); PWM pulse output and the advanced buffered IO output.
#include "lib/export.h"

#include <algorithm>

// VYL_LaserSetTimeArrayPower sends this record as raw bytes, so its layout is the message layout.
// The times and powers come first, and count takes the last 2 bytes with no padding behind it: 160
// + 2 = 162.
static_assert(sizeof(TLaserPower) == 162 && offsetof(TLaserPower, count) == 160, "TLaserPower layout");
// Sent whole by VYL_LaserSetTimeArrayPara, after the channel. A field added or widened before src
// would shift everything behind it for the controller while the calling code still compiled.
static_assert(sizeof(TTimeArrayPara) == 32 && offsetof(TTimeArrayPara, src) == 24, "TTimeArrayPara layout");
// The 16 bytes from 8 to 24 hold the two floating-point times, delay and gtime, with the integer
// fields on either side. VYL_SHIOConfigPara sends the record as it stands.
static_assert(sizeof(TSHIOPara) == 48 && offsetof(TSHIOPara, delay) == 8 && offsetof(TSHIOPara, dist) == 24,
              "TSHIOPara layout");
// This record travels both ways: VYL_AdvBufIoSetParam sends it and VYL_AdvBufIoGetParam fills it
// from the reply, so a layout change would affect both.
static_assert(sizeof(TAdvBufIoPara) == 52 && offsetof(TAdvBufIoPara, pulseOnTime) == 12,
              "TAdvBufIoPara layout");

namespace {

// Separate codes for the two counts let the caller tell which dimension of the table was rejected.
constexpr int16_t kErrCmpXCount = 872; // power compensation: xCount outside 2..10
constexpr int16_t kErrCmpYCount = 873; // power compensation: yCount outside 2..10
// Both ends are allowed, so tables run from 2 x 2 to 10 x 10 values.
constexpr int kCmpMin = 2, kCmpMax = 10;
// Limits only the log loop of VYL_LaserSetTimeArrayPower; the amount sent is fixed by the size of
// the record.
constexpr int kTimeArrayEntries = 40;

// The older laser-mode form counts its modes from 1 where the newer one leaves a gap.
int16_t WireLaserMode(int16_t mode) {
    // Mode 1 goes out as 2 and mode 2 as 3, while 0 and negative values pass unchanged, so this
    // path never sends 1. VYL_LaserSetMode uses the same command word without the shift: its mode
    // 2 matches mode 1 of VYL_SetLaserMode. The log of the older form prints the caller's number,
    // not the shifted one.
    return mode > 0 ? int16_t(mode + 1) : mode;
}

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SetLaserMode, (uint16_t dev, int16_t mode),
           Send(Dev(dev), 269, WireLaserMode(mode)),
           "VYL_SetLaserMode(0x%X,%d) = %d\r\n", dev, mode)
VYL_EXPORT(VYL_LaserSetMode, (uint16_t dev, uint16_t mode, uint16_t ch),
           Send(Dev(dev), 269, mode, ch),
           "VYL_LaserSetMode(0x%X,%d,%d) = %d\r\n", dev, mode, ch)
VYL_EXPORT(VYL_LaserSetFollowParam, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c),
           Send(Dev(dev), 1108, a, b, c),
           "VYL_LaserSetFollowParam(0x%X,%d,%d,%d) = %d\r\n", dev, a, b, c)
VYL_EXPORT(VYL_LaserSetOutputType, (uint16_t dev, uint16_t type, uint16_t a, uint32_t b, int16_t ch),
           Send(Dev(dev), 263, type, a, b, ch),
           "VYL_LaserSetOutputType(0x%X,%d,%d,%d,%d) = %d\r\n", dev, type, a, b, ch)
VYL_EXPORT(VYL_LaserSetOutputTypeEx, (uint16_t dev, uint16_t type, uint16_t a, double b, int16_t ch),
           Send(Dev(dev), 268, type, a, b, ch),
           "VYL_LaserSetOutputTypeEx(0x%X,%d,%d,%.2f,%d) = %d\r\n", dev, type, a, b, ch)
VYL_EXPORT(VYL_LaserSetPower, (uint16_t dev, uint32_t power, uint16_t ch),
           Send(Dev(dev), 1016, power, ch),
           "VYL_LaserSetPower(0x%X,%d,%d) = %d\r\n", dev, power, ch)
VYL_EXPORT(VYL_LaserSetPowerEx, (uint16_t dev, double power, uint16_t ch),
           Send(Dev(dev), 1033, power, ch),
           "VYL_LaserSetPowerEx(0x%X,%.2f,%d) = %d\r\n", dev, power, ch)
VYL_EXPORT(VYL_LaserGetPower, (uint16_t dev, double* power, uint16_t ch),
           Query(Dev(dev), 1056, To(power), ch),
           "VYL_LaserGetPower(0x%X,%.2f,%d) = %d\r\n", dev, *power, ch)
VYL_EXPORT(VYL_LaserOnOff, (uint16_t dev, uint16_t on, uint16_t ch),
           Send(Dev(dev), 1017, on, ch),
           "VYL_LaserOnOff(0x%X,%d,%d) = %d\r\n", dev, on, ch)
VYL_EXPORT(VYL_LaserGetOnOff, (uint16_t dev, int16_t* on, uint16_t ch),
           Query(Dev(dev), 1087, To(on), ch),
           "VYL_LaserGetOnOff(0x%X,%d,%d) = %d\r\n", dev, *on, ch)
VYL_EXPORT(VYL_LaserSetParam,
           (uint16_t dev, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, int16_t ch),
           Send(Dev(dev), 1018, a, b, c, d, e, ch),
           "VYL_LaserSetParam(0x%X,%d,%d,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, d, e, ch)
VYL_EXPORT(VYL_LaserGetParam,
           (uint16_t dev, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d, uint32_t* e, uint16_t ch),
           Query(Dev(dev), 1019, Unpack(a, b, c, d, e), ch),
           "VYL_LaserGetParam(0x%X,%d,%d,%d,%d,%d,%d) = %d\r\n", dev, *a, *b, *c, *d, *e, ch)
VYL_EXPORT(VYL_LaserTimeArrayExe, (uint16_t dev, uint16_t group, uint16_t ch),
           Send(Dev(dev), 261, group, ch),
           "VYL_LaserTimeArrayExe(0x%X,%d,%d) = %d\r\n", dev, group, ch)
VYL_EXPORT(VYL_LaserSetTimeArrayPara, (uint16_t dev, const TTimeArrayPara* p, uint16_t ch),
           Send(Dev(dev), 287, ch, Rec(p, sizeof *p)),
           "VYL_LaserSetTimeArrayPara(0x%X,pwne=%d,oTp=%d,oCh=%d,revs=%d,perid=%d,wid=%d,dist=%d,min=%d,"
           "src=%d,msk=%d,en=%d,%d) = %d\r\n",
           dev, p->pwne, p->oTp, p->oCh, p->revs, p->perid, p->wid, p->dist, p->min, p->src, p->msk, p->en,
           ch)
VYL_EXPORT(VYL_StartLaserPowerComp, (uint16_t dev, const int16_t* ax, uint16_t chn),
           Send(Dev(dev), 1104, Rec(ax, 4), chn),
           "VYL_StartLaserPowerComp(0x%X,ax[0]=%d,ax[1]=%d,chn=%d) = %d\r\n", dev, ax[0], ax[1], chn)
VYL_EXPORT(VYL_StopLaserPowerComp, (uint16_t dev, uint16_t chn),
           Send(Dev(dev), 1115, chn),
           "VYL_StopLaserPowerComp(0x%X,%d) = %d\r\n", dev, chn)

// ---- high-speed IO --------------------------------------------------------------------------------------

VYL_EXPORT(VYL_SHIOConfigPara, (uint16_t dev, const TSHIOPara* p, uint16_t ch),
           Send(Dev(dev), 267, ch, Rec(p, sizeof *p)),
           "VYL_SHIOConfigPara(0x%X,arry=%d,outm=%d,src=%d,msk=%d,delay=%.7f,gtime=%.7f,dist=%d,rev1=%d,"
           "rev2=%d,%d) = %d\r\n",
           dev, p->arry, p->outm, p->src, p->msk, p->delay, p->gtime, p->dist, p->rev1, p->rev2, ch)
VYL_EXPORT(VYL_SHIOChangeAxisMask, (uint16_t dev, uint16_t mask, uint16_t ch),
           Send(Dev(dev), 270, mask, ch),
           "VYL_SHIOChangeAxisMask(0x%X,%d,%d) = %d\r\n", dev, mask, ch)
VYL_EXPORT(VYL_SHIOGateOn, (uint16_t dev, uint16_t ch),
           Send(Dev(dev), 271, ch),
           "VYL_SHIOGateOn(0x%X,%d) = %d\r\n", dev, ch)
VYL_EXPORT(VYL_SHIOGateOff, (uint16_t dev, uint16_t ch),
           Send(Dev(dev), 272, ch),
           "VYL_SHIOGateOff(0x%X,%d) = %d\r\n", dev, ch)
VYL_EXPORT(VYL_SHIOTriggerOn, (uint16_t dev, double a, double b, uint16_t ch),
           Send(Dev(dev), 273, a, b, ch),
           "VYL_SHIOTriggerOn(0x%X,%.2f,%.2f,%d) = %d\r\n", dev, a, b, ch)
VYL_EXPORT(VYL_SHIOTriggerOnOld, (uint16_t dev, double a, double b),
           Send(Dev(dev), 273, a, b),
           "VYL_SHIOTriggerOnOld(0x%X,%.2f,%.2f) = %d\r\n", dev, a, b)
VYL_EXPORT(VYL_SHIOTriggerOff, (uint16_t dev, uint16_t ch),
           Send(Dev(dev), 274, ch),
           "VYL_SHIOTriggerOff(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_SHIOGatePulse, (uint16_t dev, double gateTime, double gateFrq, uint32_t outCount, int16_t ch),
           Send(Dev(dev), 1095, gateTime, gateFrq, outCount, ch),
           "VYL_SHIOGatePulse(0x%X,%.2f,%.2f,%d,%d) = %d\r\n", dev, gateTime, gateFrq, outCount, ch)
VYL_EXPORT(VYL_SHIOEnableMinFrq, (uint16_t dev, uint32_t frq, uint16_t ch),
           Send(Dev(dev), 1109, frq, ch),
           "VYL_SHIOEnableMinFrq(0x%X,%d,%d) = %d\r\n", dev, frq, ch)
VYL_EXPORT(VYL_SHIODisableMinFrq, (uint16_t dev, uint16_t ch),
           Send(Dev(dev), 1110, ch),
           "VYL_SHIODisableMinFrq(0x%X,%d) = %d\r\n", dev, ch)

// ---- PWM and advanced buffered IO -----------------------------------------------------------------------

VYL_EXPORT(VYL_SetPwmToGate, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c),
           Send(Dev(dev), 1094, a, b, c),
           "VYL_SetPwmToGate(0x%X,%d,%d,%d) = %d\r\n", dev, a, b, c)
VYL_EXPORT(VYL_PwmPulseOut, (uint16_t dev, double a, double b, uint32_t c, int16_t ch),
           Send(Dev(dev), 1096, a, b, c, ch),
           "VYL_PwmPulseOut(0x%X,%.2f,%.2f,%d,%d) = %d\r\n", dev, a, b, c, ch)
VYL_EXPORT(VYL_AdvBufIoSetParam, (uint16_t dev, const TAdvBufIoPara* p, uint16_t ch),
           Send(Dev(dev), 1097, ch, Rec(p, sizeof *p)),
           "VYL_AdvBufIoSetParam(0x%X,oType=%d,oGroup=%d,oIndex=%d,oSns=%d,pulseMode=%d,pulseOnTime=%d,"
           "pulseOffTime=%d,ch=%d) = %d\r\n",
           dev, p->oType, p->oGroup, p->oIndex, p->oSns, p->pulseMode, p->pulseOnTime, p->pulseOffTime, ch)
VYL_EXPORT(VYL_AdvBufIoGetParam, (uint16_t dev, TAdvBufIoPara* p, uint16_t ch),
           Query(Dev(dev), 1098, To(p), ch),
           "VYL_AdvBufIoGetParam(0x%X,...,ch=%d) = %d\r\n", dev, ch)
VYL_EXPORT(VYL_AdvBufIoOut, (uint16_t dev, uint32_t value, uint16_t ch),
           Send(Dev(dev), 1101, ch, value),
           "VYL_AdvBufIoOut(0x%X,%d,%d) = %d\r\n", dev, value, ch)
VYL_EXPORT(VYL_AdvBufIoGetPulseCnt, (uint16_t dev, uint32_t* count, uint16_t ch),
           Query(Dev(dev), 1102, To(count), ch),
           "VYL_AdvBufIoGetPulseCnt(0x%X,%d,%d) = %d\r\n", dev, *count, ch)
// clang-format on

// The whole record goes; the log lists the entries it uses, at most 40 whatever its count says.
VYL_API int16_t VYL_LaserSetTimeArrayPower(uint16_t dev, uint16_t ch, const TLaserPower* p) {
    using namespace vyl::mt;
    // The channel precedes the record, and all 162 bytes go even when count is small, so entries
    // beyond count are transmitted with whatever they contain. Clearing the record before filling
    // it keeps those bytes predictable.
    const Outcome o = Send(Dev(dev), 260, ch, Rec(p, sizeof *p));
    // The lines below read *p for the log. They are skipped when the exchange was refused or
    // logging is off, and the status is returned either way.
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    // The count is logged as the caller gave it, before clamping, so a value out of range stays
    // visible in the log.
    vyl::CmdLogPrintf("VYL_LaserSetTimeArrayPower(0x%X,%d,count=%d) = %d\r\n", dev, ch, p->count, o.status);
    // Keeps the loop inside the arrays: a count of 60 lists 40 entries, and a negative one lists
    // none. This affects the log alone, as the record has already been sent with its original
    // count.
    const int entries = std::clamp<int>(p->count, 0, kTimeArrayEntries);
    // One log line per entry, giving the index and then the time and power that share it.
    for (int i = 0; i < entries; ++i)
        vyl::CmdLogPrintf("%d:t=%d,p=%d\r\n", i, p->t[i], p->p[i]);
    // The status comes from the exchange alone; a count that had to be clamped for the log does
    // not turn it into an error.
    return o.status;
}

// Block: the header, xCount x points, yCount y points, then the xCount x yCount table row by row.
VYL_API int16_t VYL_SetLaserPowerCmpTable(uint16_t dev, uint16_t tableNo, const int32_t* x, const int32_t* y,
                                          int16_t xCount, int16_t yCount, uint32_t powerMin,
                                          uint32_t powerMax, const int32_t* table, int16_t chn) {
    using namespace vyl::mt;
    // The counts are tested before the pointers, and x before y, so a call with both counts wrong
    // reports 872. The limits also matter for the sizes below, which are computed from these
    // counts and narrowed to 16 bits.
    if (xCount < kCmpMin || xCount > kCmpMax)
        return kErrCmpXCount;
    // Reached only with a valid xCount, so 873 also tells the caller that the x dimension was
    // accepted.
    if (yCount < kCmpMin || yCount > kCmpMax)
        return kErrCmpYCount;
    // Both counts are at least 2 here, so none of the three arrays can be empty and a null pointer
    // is always an error.
    if (!x || !y || !table)
        return vyl::kErrArgs;
    // The header is 16 bytes: three 16-bit values, the two 32-bit power limits and the 16-bit
    // channel. A 3 x 2 table adds 12 bytes of x points, 8 of y points and 24 of values, 60 in all;
    // the largest, 10 x 10, comes to 496. The table is sent in the order it has in memory, so the
    // caller must supply xCount * yCount contiguous values already arranged as the controller
    // expects.
    const Outcome o =
        Send(Dev(dev), 1103, tableNo, xCount, yCount, powerMin, powerMax, chn, Rec(x, uint16_t(4 * xCount)),
             Rec(y, uint16_t(4 * yCount)), Rec(table, uint16_t(4 * xCount * yCount)));
    // The points and table values are left out of the log; only the header values and the status
    // are recorded.
    VYL_LOG("VYL_SetLaserPowerCmpTable(0x%X,%d,%d,%d,%d,%d,%d) = %d\r\n", dev, tableNo, xCount, yCount,
            powerMin, powerMax, chn, o.status);
    return o.status;
}
