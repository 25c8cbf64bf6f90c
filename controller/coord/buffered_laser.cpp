// The buffered steps of laser, high-speed IO, advanced IO, emergency-stop input and stop in a coordinate
// system's stream. Each takes one of two roads: while the crd plans on the host (its look-ahead is on),
// its segment builder queues the step for the planner and nothing is sent here; otherwise the export
// sends its own command word and the controller queues the step in its buffer.
#include "buffered_export.h"

namespace {

// Takes the five values one by one, as the export's signature has them, and hands the builder one
// array, so that the VYL_CrdBufLaserSetParam row can fill its builder column with a single call.
// The segment number stands before the values here, while the direct exchange of that row puts it
// last, behind the channel. The order of one road therefore can't be copied to the other.
int16_t LaserSetParam(uint16_t crd, uint32_t segNo, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                      uint32_t e, uint16_t ch) {
    // The position in the array is what tells the values apart from here on: a is values[0] and e
    // is values[4], the same order in which the direct exchange sends them. The array lives on
    // this function's stack, so a pointer to it is good for the builder call and no longer.
    const uint32_t values[5] = {a, b, c, d, e};
    // The builder's status goes back unchanged, and a refusal there reaches the row as it is.
    return vyl::crd::CrdSegLaserSetParam(crd, segNo, values, ch);
}

} // namespace

// One row per export: signature, builder, direct exchange (payload in wire order), log line.
// clang-format off
VYL_BUFFERED(VYL_CrdBufLaserSetFollow,
           (uint16_t crd, uint32_t segNo, double follow, uint16_t value, int16_t ch),
           CrdSegLaserSetFollow(crd, segNo, follow, value, ch),
           Send(Crd(crd), 1015, segNo, follow, value, ch),
           "VYL_CrdBufLaserSetFollow(0x%X,%" PRIu32 ",%.3f,%d,%d) = %d\r\n", crd, segNo, follow, value, ch)
VYL_BUFFERED(VYL_CrdBufLaserOnOff, (uint16_t crd, uint32_t segNo, uint16_t on, uint16_t ch),
           CrdSegLaserOnOff(crd, segNo, on, ch),
           Send(Crd(crd), 1020, segNo, on, ch),
           "VYL_CrdBufLaserOnOff(0x%X,%" PRIu32 ",%d,%d) = %d\r\n", crd, segNo, on, ch)
VYL_BUFFERED(VYL_CrdBufLaserPower, (uint16_t crd, uint32_t segNo, uint32_t power, uint16_t ch),
           CrdSegLaserPower(crd, segNo, power, ch),
           Send(Crd(crd), 1021, segNo, power, ch),
           "VYL_CrdBufLaserPower(0x%X,%" PRIu32 ",%" PRIu32 ",%d) = %d\r\n", crd, segNo, power, ch)
VYL_BUFFERED(VYL_CrdBufLaserSetParam,
           (uint16_t crd, uint32_t segNo, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
            uint16_t ch),
           LaserSetParam(crd, segNo, a, b, c, d, e, ch),
           Send(Crd(crd), 1092, a, b, c, d, e, ch, segNo),
           "VYL_CrdBufLaserSetParam(0x%X,%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32
           ",%d) = %d\r\n", crd, segNo, a, b, c, d, e, ch)
VYL_BUFFERED(VYL_CrdBufLaserTimeArrayExe, (uint16_t crd, uint32_t segNo, uint16_t group, uint16_t ch),
           CrdSegLaserTimeArrayExe(crd, segNo, group, ch),
           Send(Crd(crd), 288, segNo, group, ch),
           "VYL_CrdBufLaserTimeArrayExe(0x%X,%" PRIu32 ",%d,%d) = %d\r\n", crd, segNo, group, ch)

// ---- high-speed IO --------------------------------------------------------------------------------------

VYL_BUFFERED(VYL_CrdBufSHIOChangeAxisMask, (uint16_t crd, uint32_t segNo, uint16_t mask, uint16_t ch),
           CrdSegSHIOChangeAxisMask(crd, segNo, mask, ch),
           Send(Crd(crd), 1111, mask, ch, segNo),
           "VYL_CrdBufSHIOChangeAxisMask(0x%X,%" PRIu32 ",%d,%d) = %d\r\n", crd, segNo, mask, ch)
VYL_BUFFERED(VYL_BufSHIOGateOn, (uint16_t crd, uint32_t segNo, uint16_t ch),
           CrdSegSHIOGate(crd, segNo, true),
           Send(Crd(crd), 275, segNo, ch),
           "VYL_BufSHIOGateOn(0x%X,%" PRIu32 ",%d) = %d\r\n", crd, segNo, ch)
VYL_BUFFERED(VYL_BufSHIOGateOff, (uint16_t crd, uint32_t segNo, uint16_t ch),
           CrdSegSHIOGate(crd, segNo, false),
           Send(Crd(crd), 276, segNo, ch),
           "VYL_BufSHIOGateOff(0x%X,%" PRIu32 ",%d) = %d\r\n", crd, segNo, ch)
VYL_BUFFERED(VYL_CrdBufSHIOSetMinFrq, (uint16_t crd, uint32_t segNo, uint32_t frq, uint16_t ch),
           CrdSegSHIOMinFrq(crd, segNo, frq, ch),
           Send(Crd(crd), 1152, segNo, frq, ch),
           "VYL_CrdBufSHIOSetMinFrq(0x%X,%" PRIu32 ",%" PRIu32 ",%d) = %d\r\n", crd, segNo, frq, ch)
VYL_BUFFERED(VYL_CrdBufSHIOClrMinFrq, (uint16_t crd, uint32_t segNo, uint16_t ch),
           CrdSegSHIOMinFrq(crd, segNo, 0, ch),
           Send(Crd(crd), 1153, segNo, ch),
           "VYL_CrdBufSHIOClrMinFrq(0x%X,%" PRIu32 ",%d) = %d\r\n", crd, segNo, ch)
VYL_BUFFERED(VYL_CrdBufSHIOSetParam,
           (uint16_t crd, uint32_t segNo, double delay, double gateTime, double gateDistance, int16_t ch),
           CrdSegSHIOSetParam(crd, segNo, delay, gateTime, gateDistance, ch),
           Send(Crd(crd), 1093, segNo, delay, gateTime, gateDistance, ch),
           "VYL_CrdBufSHIOSetParam(0x%X,%" PRIu32 ",%.7f,%.7f,%.3f,%d) = %d\r\n", crd, segNo, delay, gateTime,
           gateDistance, ch)
VYL_BUFFERED(VYL_CrdBufSHIOGatePulse,
           (uint16_t crd, uint32_t segNo, double gateTime, double gateFrq, int32_t outCount, uint16_t ch),
           CrdSegSHIOGatePulse(crd, segNo, gateTime, gateFrq, outCount, ch),
           Send(Crd(crd), 1105, segNo, gateTime, gateFrq, outCount, ch),
           "VYL_CrdBufSHIOGatePulse(0x%X,segNo=%" PRIu32 ",gateTime=%.3f,gateFrq=%.3f,outCount=%d,%d)"
           " = %d\r\n",
           crd, segNo, gateTime, gateFrq, outCount, ch)

// ---- advanced IO, emergency-stop input, stop ------------------------------------------------------------

VYL_BUFFERED(VYL_CrdAdvBufIoOnAfterLen,
           (uint16_t crd, uint32_t segNo, uint32_t len, uint32_t value, int16_t ch),
           CrdSegAdvBufIoOnAfterLen(crd, segNo, len, value, ch),
           Send(Crd(crd), 1099, ch, segNo, len, value),
           "VYL_CrdAdvBufIoOnAfterLen(0x%X,%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%d) = %d\r\n", crd, segNo, len,
           value, ch)
VYL_BUFFERED(VYL_CrdAdvBufIoOffBeforeLen, (uint16_t crd, uint32_t segNo, uint32_t len, uint16_t ch),
           CrdSegAdvBufIoOffBeforeLen(crd, segNo, len, ch),
           Send(Crd(crd), 1100, ch, segNo, len),
           "VYL_CrdAdvBufIoOffBeforeLen(0x%X,%" PRIu32 ",%" PRIu32 ",%d) = %d\r\n", crd, segNo, len, ch)
VYL_BUFFERED(VYL_CrdBufSetEstopDI,
           (uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t index, int16_t sense),
           CrdSegSetEstopDI(crd, segNo, axis, index, sense),
           Send(Crd(crd), 1050, segNo, axis, index, sense),
           "VYL_CrdBufSetEstopDI(0x%X,%" PRIu32 ",%d,%d,%d) = %d\r\n", crd, segNo, axis, index, sense)
VYL_BUFFERED(VYL_CrdBufEstopDIExOnOff, (uint16_t crd, uint32_t segNo, uint16_t group, uint16_t on),
           CrdSegEstopDIExOnOff(crd, segNo, group, on),
           Send(Crd(crd), 1254, segNo, group, on),
           "VYL_CrdBufEstopDIExOnOff(0x%X,%" PRIu32 ",%d,%d) = %d\r\n", crd, segNo, group, on)
VYL_BUFFERED(VYL_CrdBufStopMtn, (uint16_t crd, uint32_t segNo, int16_t crdIdx),
           CrdSegBufStopMtn(crd, segNo, crdIdx),
           Send(Crd(crd), 1214, segNo, uint16_t(crdIdx)),
           "VYL_CrdBufStopMtn(0x%X,%" PRIu32 ", %d) = %d\r\n", crd, segNo, crdIdx)
// clang-format on

// The record goes whole between the segment number and the channel.
VYL_API int16_t VYL_CrdBufSHIOConfigPara(uint16_t crd, uint32_t segNo, const TSHIOPara* p, uint16_t ch) {
    using namespace vyl::mt;
    // Tested before the road is chosen, because both roads read the record and the log line below
    // takes its fields through p. A null record ends here with kErrArgs: nothing is queued,
    // nothing is sent and no log line is written.
    if (!p)
        return vyl::kErrArgs;
    // The conditional evaluates one branch, so a call either queues a segment or runs an exchange,
    // not both. The builder gets the record as plain bytes without a length, and so depends on the
    // layout of TSHIOPara. The direct road sends sizeof *p bytes, the memory image of the struct
    // with any padding in it. Adding, moving or resizing a field of TSHIOPara thus changes what
    // goes over the wire, and both roads have to be looked at together.
    const int16_t r =
        vyl::crd::HostRoad(crd)
            ? vyl::crd::CrdSegSHIOConfigPara(crd, segNo, reinterpret_cast<const uint8_t*>(p), ch)
            : Send(Crd(crd), 1188, segNo, Rec(p, sizeof *p), ch).Run().status;
    // Written after the step was queued or sent, since the line ends with the status r, and
    // reached from both roads, so a failed call is logged too. The two times are printed with
    // seven decimals: a delay of 0.00025 shows as 0.0002500, where three decimals would show
    // 0.000. The formats have to follow the field types of the record.
    VYL_LOG("VYL_CrdBufSHIOConfigPara(0x%X,%" PRIu32
            ",arry=%d,outm=%d,src=%d,msk=%d,delay=%.7f,gtime=%.7f,%d) = %d\r\n",
            crd, segNo, p->arry, p->outm, p->src, p->msk, p->delay, p->gtime, ch, r);
    // The caller gets the same status as the log line shows, whichever road the step took.
    return r;
}
