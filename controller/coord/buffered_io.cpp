// Buffered outputs, delays, waits, accompanying axis moves and the other steps of a buffered stream, and
// the four unbuffered exports beside them (DO bit pulses, double-head parameters). A buffered export
// takes one of two roads: its segment builder while the crd plans on the host, else its own command word
// with the arguments packed in order. Exports whose arguments are all scalars are rows; the ones that
// take arrays are written out below.
#include "buffered_export.h"

#include <cstdio>

using namespace vyl;
using namespace vyl::crd;

namespace {

// The build argument of a row has to be a single expression, and the builder wants the six
// coordinates as an array. This wrapper supplies the array. It runs on the host road alone, since
// the row evaluates just the branch it takes.
int16_t ObjectSwitch(uint16_t crd, uint32_t segNo, int32_t cx, int32_t cy, int32_t px, int32_t py, int32_t ox,
                     int32_t oy, double angle, double vel, double acc) {
    // The order must stay that of the row's Send, which packs the same six values one by one from
    // cx to oy; otherwise the two roads would give one call different meanings.
    const int32_t v[6] = {cx, cy, px, py, ox, oy};
    return CrdSegObjectSwitch(crd, segNo, v, angle, vel, acc);
}

} // namespace

// clang-format off
VYL_BUFFERED(VYL_CrdBufDo, (uint16_t crd, uint32_t segNo, uint16_t group, int32_t bit, int32_t value),
             CrdSegDo(crd, segNo, group, bit, value),
             Send(Crd(crd), 235, segNo, group, bit, value),
             "VYL_CrdBufDo(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, group, bit, value)
VYL_BUFFERED(VYL_CrdBufDoEx, (uint16_t crd, uint32_t segNo, uint16_t group, uint32_t mask, uint32_t value),
             CrdSegDoEx(crd, segNo, group, mask, value),
             Send(Crd(crd), 1060, segNo, group, mask, value),
             "VYL_CrdBufDoEx(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, group, int(mask), int(value))
VYL_BUFFERED(VYL_CrdBufOut, (uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel, int32_t value),
             CrdSegOut(crd, segNo, group, channel, value),
             Send(Crd(crd), 242, segNo, group, channel, value),
             "VYL_CrdBufOut(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, group, channel, value)
VYL_BUFFERED(VYL_CrdBufDelay, (uint16_t crd, uint32_t segNo, uint16_t arg, uint32_t delayMs),
             CrdSegDelay(crd, segNo, arg, delayMs),
             Send(Crd(crd), 236, segNo, arg, delayMs, Zeros(2)),
             "VYL_CrdBufDelay(0x%X,%d,%d,%d)=%d\r\n", crd, segNo, arg, int(delayMs))
VYL_BUFFERED(VYL_CrdBufWaitDI,
             (uint16_t crd, uint32_t segNo, uint16_t index, uint16_t level, int32_t waitTimeInMs),
             CrdSegWaitDI(crd, segNo, index, level, waitTimeInMs),
             Send(Crd(crd), 241, segNo, index, level, waitTimeInMs),
             "VYL_CrdBufWaitDI(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, index, level, waitTimeInMs)
VYL_BUFFERED(VYL_CrdBufWait, (uint16_t crd, uint32_t segNo, uint16_t type, int16_t index, int32_t value,
                              int32_t waitTimeInMs),
             CrdSegWait(crd, segNo, type, index, value, waitTimeInMs),
             Send(Crd(crd), 1243, segNo, type, index, value, waitTimeInMs),
             "VYL_CrdBufWait(0x%X,%d,%d,%d,%d,%d)=%d\r\n",
             crd, segNo, type, index, value, waitTimeInMs)
VYL_BUFFERED(VYL_CrdBufWaitEncInPosition,
             (uint16_t crd, uint32_t segNo, uint32_t axisMask, uint32_t overTime),
             CrdSegWaitEncInPosition(crd, segNo, axisMask, overTime),
             Send(Crd(crd), 259, segNo, axisMask, overTime),
             "VYL_CrdBufWaitEncInPosition(0x%X,%d,%d,%d)=%d\r\n",
             crd, segNo, int(axisMask), int(overTime))
VYL_BUFFERED(VYL_CrdBufWaitPos, (uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t flag, int32_t pos,
                                 uint16_t flag2, uint32_t value),
             CrdSegWaitPos(crd, segNo, axis, flag, pos, flag2, value),
             Send(Crd(crd), 1143, segNo, axis, flag, pos, flag2, value),
             "VYL_CrdBufWaitPos(0x%X,%d,%d,%d,%d,%d,%d)=%d\r\n", crd, segNo, axis, flag, pos, flag2,
             int(value))
VYL_BUFFERED(VYL_CrdBufWaitData, (uint16_t crd, uint32_t segNo, uint32_t value),
             CrdSegWaitData(crd, segNo, value),
             Send(Crd(crd), 1186, segNo, value),
             "VYL_CrdBufWaitData(0x%X,%d,%d)=%d\r\n", crd, segNo, int(value))
VYL_BUFFERED(VYL_CrdBufSetPtpMovePara, (uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                                        int16_t smooth),
             CrdSegSetPtpMovePara(crd, segNo, axis, vel, acc, smooth),
             Send(Crd(crd), 239, segNo, axis, vel, acc, smooth),
             "VYL_CrdBufSetPtpMovePara(0x%X,%d,%d,%.3f,%.3f,%d)=%d\r\n",
             crd, segNo, axis, vel, acc, smooth)
VYL_BUFFERED(OEM_CrdBufSetPtpMoveParaEx, (uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                                          double dec, double velS, double velE, int16_t smooth),
             CrdSegSetPtpMoveParaEx(crd, segNo, axis, vel, acc, dec, velS, velE, smooth),
             CommonW(Crd(crd), 27, segNo, axis, vel, acc, dec, velS, velE, smooth),
             "OEM_CrdBufSetPtpMoveParaEx(0x%X,%d,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%d)=%d\r\n",
             crd, segNo, axis,
             vel, acc, dec, velS, velE, smooth)
VYL_BUFFERED(VYL_CrdBufBeforeAxSyncMove,
             (uint16_t crd, uint32_t segNo, uint16_t axis, int32_t pos, double vel),
             CrdSegBeforeAxSyncMove(crd, segNo, axis, pos, vel),
             Send(Crd(crd), 1167, segNo, axis, pos, vel),
             "VYL_CrdBufBeforeAxSyncMove(0x%X,%d,%d,%d,%.2f)=%d\r\n", crd, segNo, axis, pos, vel)
VYL_BUFFERED(VYL_CrdBufValueFollow, (uint16_t crd, uint32_t segNo, uint16_t value),
             CrdSegValueFollow(crd),
             Send(Crd(crd), 240, segNo, value),
             "VYL_CrdBufValueFollow(0x%X,%d,%d)=%d\r\n", crd, segNo, value)
VYL_BUFFERED(VYL_CrdBufSetStopOffset, (uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c,
                                       uint16_t d),
             CrdSegStopOffset(crd, segNo, a, b, c, d),
             Send(Crd(crd), 1064, segNo, a, b, c, d),
             "VYL_CrdBufSetStopOffset(0x%X,%d,%d,%d,%d,%d)=%d\r\n", crd, segNo, a, b, c, d)
VYL_BUFFERED(VYL_CrdBufClrStopOffset, (uint16_t crd, uint32_t segNo, uint16_t a),
             CrdSegClrStopOffset(crd, segNo, a),
             Send(Crd(crd), 1065, segNo, a),
             "VYL_CrdBufClrStopOffset(0x%X,%d,%d)=%d\r\n", crd, segNo, a)
VYL_BUFFERED(VYL_CrdBufDoBitPulseEnable, (uint16_t crd, uint32_t segNo, uint16_t group, uint16_t doIndex,
                                          int32_t high, int32_t low, int32_t outCount, uint16_t flag,
                                          uint16_t channel),
             CrdSegDoBitPulseEnable(crd, segNo, group, doIndex, high, low, outCount, flag, channel),
             Send(Crd(crd), 1138, segNo, group, doIndex, high, low, outCount, flag, channel),
             "VYL_CrdBufDoBitPulseEnable(0x%X,%d,%d,%d,%d,%d,%d,%d,%d)=%d\r\n",
             crd, segNo, group, doIndex,
             high, low, outCount, flag, channel)
VYL_BUFFERED(VYL_CrdBufDoBitPulseDisable, (uint16_t crd, uint32_t segNo, uint16_t channel),
             CrdSegDoBitPulseDisable(crd, segNo, channel),
             Send(Crd(crd), 1139, segNo, channel),
             "VYL_CrdBufDoBitPulseDisable(0x%X,%d,%d)=%d\r\n", crd, segNo, channel)
VYL_BUFFERED(VYL_CrdBufEnableFlyFollow, (uint16_t crd, uint32_t segNo, uint16_t value),
             CrdSegEnableFlyFollow(crd, segNo, value),
             Send(Crd(crd), 1164, segNo, value),
             "VYL_CrdBufEnableFlyFollow(0x%X,%d,%d)=%d\r\n", crd, segNo, value)
VYL_BUFFERED(VYL_CrdBufSetLeftLenForLaserWaveOff, (uint16_t crd, uint32_t segNo, double len, uint16_t a,
                                                   uint16_t b),
             CrdSegSetLeftLenForLaserWaveOff(crd, segNo, len, a, b),
             Send(Crd(crd), 1245, segNo, len, a, b),
             "VYL_CrdBufSetLeftLenForLaserWaveOff(0x%X,%d,%.3f)=%d\r\n", crd, segNo, len)
VYL_BUFFERED(VYL_CrdBufAxFollowOnOff, (uint16_t crd, uint32_t segNo, uint16_t axMaster, uint16_t value,
                                       int16_t on),
             CrdSegAxFollowOnOff(crd, segNo, axMaster, value, on),
             Send(Crd(crd), 1187, segNo, axMaster, value, on),
             "VYL_CrdBufAxFollowOnOff(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, axMaster, value, on)
VYL_BUFFERED(OEM_CrdBufComp2DimensOnOff,
             (uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, int16_t group),
             CrdSegComp2DimensOnOff(crd, segNo, a, b, group),
             CommonW(Crd(crd), 26, segNo, a, b, group),
             "OEM_CrdBufComp2DimensOnOff(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, a, b, group)
VYL_BUFFERED(VYL_CrdBufSecondHeadSyncMoveOn, (uint16_t crd, uint32_t segNo),
             CrdSegSecondHeadSyncMove(crd, segNo, true),
             Send(Crd(crd), 1259, segNo),
             "VYL_CrdBufSecondHeadSyncMoveOn(0x%X,%d)=%d\r\n", crd, segNo)
VYL_BUFFERED(VYL_CrdBufSecondHeadSyncMoveOff, (uint16_t crd, uint32_t segNo),
             CrdSegSecondHeadSyncMove(crd, segNo, false),
             Send(Crd(crd), 1258, segNo),
             "VYL_CrdBufSecondHeadSyncMoveOff(0x%X,%d)=%d\r\n", crd, segNo)
VYL_BUFFERED(OEM_CrdBufLaserSetParamTableIdx,
             (uint16_t crd, uint32_t segNo, uint16_t index, uint16_t channel),
             CrdSegLaserSetParamTableIdx(crd, segNo, index, channel),
             CommonW(Crd(crd), 17, segNo, index, channel),
             "OEM_CrdBufLaserSetParamTableIdx(0x%X,%d,%d,%d)=%d\r\n", crd, segNo, index, channel)
VYL_BUFFERED(OEM_CrdBufLaserCrdVelCompOnOff,
             (uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c),
             CrdSegLaserCrdVelCompOnOff(crd, segNo, a, b, c),
             CommonW(Crd(crd), 22, segNo, a, b, c),
             "OEM_CrdBufLaserCrdVelCompOnoff(0x%X,%d,%d,%d,%d)=%d\r\n", crd, segNo, a, b, c)
VYL_BUFFERED(VYL_CrdBufObjectSwitch, (uint16_t crd, uint32_t segNo, int32_t cx, int32_t cy, int32_t px,
                                      int32_t py, int32_t ox, int32_t oy, double angle, double vel,
                                      double acc),
             ObjectSwitch(crd, segNo, cx, cy, px, py, ox, oy, angle, vel, acc),
             Send(Crd(crd), 1257, segNo, cx, cy, px, py, ox, oy, angle, vel, acc),
             "VYL_CrdBufObjectSwitch(0x%X,%d,%d,%d,%d,%d,%d,%d,%.3f,%.3f,%.3f)=%d\r\n",
             crd, segNo, cx, cy,
             px, py, ox, oy, angle, vel, acc)

// Not buffered: device-level pulses and the double-head parameters.
VYL_EXPORT(VYL_DoBitPulseEnable, (uint16_t dev, uint16_t group, uint16_t doIndex, uint32_t high, uint32_t low,
                                  uint32_t outCount, int16_t flag, int16_t channel),
           Send(Dev(dev), 1136, group, doIndex, high, low, outCount, flag, channel),
           "VYL_DoBitPulseEnable(0x%X,%d,%d,%d,%d,%d,%d,%d)=%d\r\n", dev, group, doIndex, int(high), int(low),
           int(outCount), flag, channel)
VYL_EXPORT(VYL_DoBitPulseDisable, (uint16_t dev, uint16_t channel),
           Send(Dev(dev), 1137, channel),
           "VYL_DoBitPulseDisable(0x%X,%d)=%d\r\n", dev, channel)
VYL_EXPORT(VYL_CrdSetDoubleHeadPara, (uint16_t crd, uint32_t a, uint32_t b, const int16_t* axes),
           CommonW(Crd(crd), 16, a, b, Rec(axes, 4)),
           "VYL_CrdSetDoubleHeadPara(0x%X,%d,%d,%d,%d) = %d\r\n", crd, int(a), int(b), axes[0], axes[1])
VYL_EXPORT(VYL_CrdGetDoubleHeadPara, (uint16_t crd, uint32_t* a, uint32_t* b, int16_t* axes),
           CommonR(Crd(crd), 12, Unpack(a, b, axes, axes + 1)),
           "VYL_CrdGetDoubleHeadPara(0x%X,%d,%d,%d,%d) = %d\r\n", crd, int(*a), int(*b), axes[0], axes[1])
// clang-format on

VYL_API int16_t VYL_CrdBufCompareOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, int16_t group) {
    // Another name for the OEM export with the same arguments. The road is chosen and the log line
    // written there, so a call made through this name appears in the log under the OEM name, and
    // no second line is added here.
    return OEM_CrdBufComp2DimensOnOff(crd, segNo, a, b, group);
}

// The builder takes the four c values and the four d values as arrays, which a row has no place to
// declare. The body therefore does by hand what VYL_BUFFERED does: choose the road, log with the
// result, return the result.
VYL_API int16_t OEM_CrdBufSetPtpTwoStage(uint16_t crd, uint32_t segNo, uint16_t a, uint32_t b, uint16_t c0,
                                         uint16_t c1, uint16_t c2, uint16_t c3, double d0, double d1,
                                         double d2, double d3, int16_t stop) {
    // These two arrays serve the host road. The other road packs the single arguments in the same
    // order, so a change of order has to be made in both places.
    const uint16_t c[4] = {c0, c1, c2, c3};
    const double d[4] = {d0, d1, d2, d3};
    const int16_t r =
        HostRoad(crd) ? CrdSegSetPtpTwoStage(crd, segNo, a, b, c, d, stop)
                      : mt::CommonW(crd, 28, segNo, a, b, c0, c1, c2, c3, d0, d1, d2, d3, stop).Run().status;
    // Written after either road, so the line carries the final result, and a refused call is
    // logged as well.
    VYL_LOG("OEM_CrdBufSetPtpTwoStage(0x%X,%d,%d,%d,%d,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%d)=%d\r\n", crd, segNo,
            a, int(b), c0, c1, c2, c3, d0, d1, d2, d3, stop, r);
    return r;
}

// ---- exports that take arrays --------------------------------------------------------------------------

VYL_API int16_t VYL_CrdBufSetScaleLimit(uint16_t crd, uint32_t segNo, uint16_t a, const int32_t* l1,
                                        const int32_t* l2, const int32_t* l3) {
    // On the controller road 12 bytes of each limit array go into the command, so a null pointer
    // is refused before anything is packed. On the host road the pointers are handed to the
    // builder as they are and its answer is the result.
    if (!HostRoad(crd) && (!l1 || !l2 || !l3))
        return kErrArgs;
    // Each array holds three 32-bit values, which is the 12 bytes packed per array and the three
    // elements per array printed below. The three numbers must change together.
    const int16_t r =
        HostRoad(crd)
            ? CrdSegSetScaleLimit(crd, segNo, a, l1, l2, l3)
            : mt::Send(crd, 1162, segNo, a, mt::Rec(l1, 12), mt::Rec(l2, 12), mt::Rec(l3, 12)).Run().status;
    // The host road can get here with a null pointer, and the log line reads all nine values, so
    // it is left out unless all three arrays are present. The result is returned either way.
    if (l1 && l2 && l3)
        VYL_LOG("VYL_CrdBufSetScaleLimit(0x%X,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)=%d\r\n", crd, segNo, a, l1[0],
                l1[1], l1[2], l2[0], l2[1], l2[2], l3[0], l3[1], l3[2], r);
    return r;
}

VYL_API int16_t VYL_CrdBufFlyFollowLineXY(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double vel,
                                          double acc) {
    // Refused on both roads, unlike in VYL_CrdBufSetScaleLimit, because the log line below reads
    // both targets whichever road was taken. The refusal itself is not logged.
    if (!tgtPos)
        return kErrArgs;
    // Two 32-bit targets, X and Y, make the 8 bytes of the record; the builder gets the same
    // pointer and no count.
    const int16_t r = HostRoad(crd) ? CrdSegFlyFollowLineXY(crd, segNo, tgtPos, vel, acc)
                                    : mt::Send(crd, 1185, segNo, mt::Rec(tgtPos, 8), vel, acc).Run().status;
    VYL_LOG("VYL_CrdBufFlyFollowLineXY(0x%X,%d,%d,%d,%.2f,%.2f)=%d\r\n", crd, segNo, tgtPos[0], tgtPos[1],
            vel, acc, r);
    return r;
}

namespace {

// The form decides two things: which builder runs on the host, and whether velocity and
// acceleration belong to the command. Abs and Rel take the same arguments; Ex adds those two.
enum class AxMoveForm { Abs, Rel, Ex };

// Holds what differs between the three axis move exports, so that they can share one body for
// counting, checking, sending and logging.
struct AxMoveCall {
    AxMoveForm form;
    // The command word for the controller road. The host road goes by the form alone, so word and
    // form have to describe the same command, or a call would act differently depending on where
    // the crd plans.
    uint16_t word;
    // Used for the log line only. The exports pass string literals, so nothing has to be freed.
    const char* name;
};

// Expects n to be the number of targets behind tgt and the pointer to be checked already;
// AxMoveExport does both. vel and acc are used by the Ex form alone and ignored for the other two.
int16_t AxMoveRoad(const AxMoveCall& k, uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt,
                   int n, double vel, double acc, int16_t wait, uint16_t last) {
    if (HostRoad(crd)) {
        // Every form returns from its case, so the sends below are reached on the controller road
        // only. A new form without a case here would fall through and be sent to the controller
        // while the crd plans on the host.
        switch (k.form) {
        case AxMoveForm::Abs:
            return CrdSegAxMove(crd, segNo, mask, tgt, n, wait, last);
        case AxMoveForm::Rel:
            return CrdSegAxMoveRel(crd, segNo, mask, tgt, n, wait, last);
        case AxMoveForm::Ex:
            return CrdSegAxMoveEx(crd, segNo, mask, tgt, n, vel, acc, wait, last);
        }
    }
    // In this layout velocity and acceleration stand between the targets and the wait field. The
    // target block is 4 bytes per axis: mask 0x05 has two axes and gives 8 bytes, and the most
    // possible, eight axes, gives 32.
    if (k.form == AxMoveForm::Ex)
        return mt::Send(crd, k.word, segNo, mask, mt::Rec(tgt, uint16_t(4 * n)), vel, acc, wait, last)
            .Run()
            .status;
    // Abs and Rel share this layout, and the controller tells them apart by the command word
    // alone, 238 or 2000.
    return mt::Send(crd, k.word, segNo, mask, mt::Rec(tgt, uint16_t(4 * n)), wait, last).Run().status;
}

// " tgtPos[0]=1; tgtPos[1]=2;" before the call itself.
void TargetsText(char* out, size_t size, const int32_t* tgt, int n) {
    // Counts the characters asked for, not those that fitted: snprintf returns the full length
    // even when it cuts the text short, so this can pass the size of the buffer.
    size_t at = 0;
    // Makes the text a valid empty string when there are no targets and the loop does not run.
    out[0] = 0;
    // The size test has to come before the next snprintf: once the text was cut, size - at would
    // wrap to a huge unsigned number and the write would go beyond the buffer.
    for (int i = 0; i < n && at < size; ++i)
        at += size_t(snprintf(out + at, size - at, " tgtPos[%d]=%d;", i, tgt[i]));
}

// The common body of the three exports below. It derives the target count from the mask, checks
// the pointer, lets AxMoveRoad carry out the step, and builds the log text last, from the caller's
// own targets.
int16_t AxMoveExport(const AxMoveCall& k, uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt,
                     double vel, double acc, int16_t wait, uint16_t last) {
    // The caller passes no count: there is one target for each bit set in the low eight bits, so
    // mask 0x0B means three. Higher bits add no target, though the mask itself is passed on whole.
    // A caller with fewer targets than bits would have memory behind its array read.
    const int n = __builtin_popcount(mask & 0xFFu);
    // A mask without any of the low eight bits may come with a null pointer, as no target is read
    // here then; the step still goes down its road.
    if (n > 0 && !tgt)
        return kErrArgs;
    const int16_t r = AxMoveRoad(k, crd, segNo, mask, tgt, n, vel, acc, wait, last);
    // Leaves before the target text is formatted, which only the log needs. The step has been
    // carried out by now, so the result is the same with the log on or off.
    if (!CmdLogOn())
        return r;
    // Large enough for the longest case: a target such as " tgtPos[7]=-2147483648;" takes 23
    // characters, so eight of them and the terminator need 185 bytes.
    char text[256];
    TargetsText(text, sizeof text, tgt, n);
    // The Ex form has two more arguments to print, so it needs its own format. In both, the
    // targets come first as assignments and the call then refers to them by name.
    if (k.form == AxMoveForm::Ex)
        VYL_LOG("%s %s(0x%X,%d,0x%X,tgtPos,%.3f,%.3f,%d,%d)=%d\r\n", text, k.name, crd, segNo, mask, vel, acc,
                wait, last, r);
    else
        VYL_LOG("%s %s(0x%X,%d,0x%X,tgtPos,%d,%d)=%d\r\n", text, k.name, crd, segNo, mask, wait, last, r);
    return r;
}

} // namespace

VYL_API int16_t VYL_CrdBufAxMove(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                 int16_t wait, uint16_t last) {
    // The two zeros fill the velocity and acceleration parameters of the shared body. They are
    // neither sent nor logged for this form.
    return AxMoveExport({AxMoveForm::Abs, 238, "VYL_CrdBufAxMove"}, crd, segNo, mask, tgtPos, 0, 0, wait,
                        last);
}

VYL_API int16_t VYL_CrdBufAxMoveRel(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                    int16_t wait, uint16_t last) {
    // Differs from VYL_CrdBufAxMove in form, word and name only; the zeros are again unused
    // fillers.
    return AxMoveExport({AxMoveForm::Rel, 2000, "VYL_CrdBufAxMoveRel"}, crd, segNo, mask, tgtPos, 0, 0, wait,
                        last);
}

VYL_API int16_t VYL_CrdBufAxMoveEx(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                   double vel, double acc, int16_t wait, uint16_t last) {
    // The one form that passes real velocity and acceleration; they reach the builder or the
    // command, and the log line.
    return AxMoveExport({AxMoveForm::Ex, 1063, "VYL_CrdBufAxMoveEx"}, crd, segNo, mask, tgtPos, vel, acc,
                        wait, last);
}
