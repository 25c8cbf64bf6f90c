// Segment builders of the steps that do not move the path: outputs, delays, waits, point-to-point
// parameters of accompanying axes, stop offsets, pulses, follow switches, the double-head object switch
// and the customer steps. Each checks its crd and arguments in its fixed order, fills one record and
// hands it over.
#include "builders.h"

#include "builder_parts.h"
#include "crd_state.h"
#include "vyl_ziv20.h"

#include <cmath>
#include <cstring>

namespace vyl::crd {

namespace {

using namespace parts;

// BuilderIndex answers a negative number for a handle it refuses, and the result is used here as
// an array index without a test, so callers run Gate first.
bool PlannerReady(uint16_t crd) {
    return Host().crd[0][BuilderIndex(crd)].f.ready == 1;
}

// Looks the axis up among the device axes the crd is configured with. At most four entries are
// compared, even if axisCount is larger, and a crd with no axes answers false.
bool IsCrdAxis(int idx, unsigned axis) {
    const CrdHostConfig& cfg = Host().cfg[0][idx];
    for (int i = 0; i < cfg.axisCount && i < 4; ++i)
        if (cfg.axisIndex[i] == axis)
            return true;
    return false;
}

// Tests the whole value instead of narrowing it: 256 gives 1, where a plain cast to uint8_t would
// give 0.
uint8_t Bit01(long v) {
    return v != 0 ? 1 : 0;
}

// Kinds 10 and 58: the profile of one accompanying axis.
struct PtpArgs {
    // Besides going into the record, the kind decides whether PtpBuilder checks dec, velS and
    // velE.
    uint16_t kind;
    uint16_t axis;
    double vel, acc, dec, velS, velE;
    int16_t smooth;
};

// Shared by both point-to-point parameter exports. The tests run from top to bottom and the first
// failure is returned, so their order decides which code a caller sees when several arguments are
// wrong.
int16_t PtpBuilder(uint16_t crd, uint32_t segNo, const PtpArgs& a) {
    // This has to come before the axis test, because IsCrdAxis indexes the configuration with the
    // crd's index.
    if (const int16_t g = Gate(crd, 1198, 1199))
        return g;
    // Only device axes 0..7 that do not belong to the crd itself are accepted.
    if (a.axis > 7 || IsCrdAxis(BuilderIndex(crd), a.axis))
        return 1200;
    if (!Positive(a.vel))
        return 1201;
    if (!Positive(a.acc))
        return 1202;
    // The plain kind skips these tests because CrdSegSetPtpMovePara fills the three values itself:
    // dec is a copy of the acc checked above, velS and velE are 0.
    if (a.kind == kSegPtpParaEx) {
        // Written as a negated "greater than", so a NaN fails it as well. A dec of exactly 0.0001
        // is refused.
        if (!(a.dec > 0.0001 && Finite(a.dec)))
            return 1588;
        if (!NotNegative(a.velS))
            return 1589;
        if (!NotNegative(a.velE))
            return 1590;
    }
    // Both ends, 0 and 200, are allowed. Negative values stop here, so the later cast to uint16_t
    // keeps the number unchanged.
    if (a.smooth < 0 || a.smooth > 200)
        return 1203;
    SegRecord r = Blank(a.kind, segNo, 0);
    r.u.ptp.axis = uint8_t(a.axis);
    r.u.ptp.vel = float(a.vel);
    r.u.ptp.velS = float(a.velS);
    r.u.ptp.velE = float(a.velE);
    r.u.ptp.dec = float(a.dec);
    r.u.ptp.acc = float(a.acc);
    r.u.ptp.smooth = uint16_t(a.smooth);
    return CrdSegSubmit(crd, &r);
}

} // namespace

// ---- accompanying axes ------------------------------------------------------------------------------------

int16_t CrdSegSetPtpMovePara(uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                             int16_t smooth) {
    // acc is passed twice, the second time as dec: an acc of 2 gives a record with dec 2 and both
    // velS and velE 0.
    return PtpBuilder(crd, segNo, {kSegPtpPara, axis, vel, acc, acc, 0, 0, smooth});
}

int16_t CrdSegSetPtpMoveParaEx(uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                               double dec, double velS, double velE, int16_t smooth) {
    return PtpBuilder(crd, segNo, {kSegPtpParaEx, axis, vel, acc, dec, velS, velE, smooth});
}

// c and d must each point to four readable values; neither pointer is tested. The refusal codes
// for the crd are the pair AxMoveBuilder uses, 1195 and 1196.
int16_t CrdSegSetPtpTwoStage(uint16_t crd, uint32_t segNo, uint16_t a, uint32_t b, const uint16_t c[4],
                             const double d[4], int16_t stop) {
    if (const int16_t g = Gate(crd, 1195, 1196))
        return g;
    // All four reals are tested before the record is begun, so a bad last value leaves nothing
    // half done.
    for (int i = 0; i < 4; ++i)
        if (!Finite(d[i]))
            return kErrArgs;
    SegRecord r = Blank(kSegPtpTwoStage, segNo, 0);
    r.u.twoStage.arg3 = uint8_t(a);
    for (int i = 0; i < 4; ++i) {
        r.u.twoStage.bytes[i] = uint8_t(c[i]);
        r.u.twoStage.values[i] = d[i];
    }
    r.u.twoStage.stop = Bit01(stop);
    r.u.twoStage.arg4 = int32_t(b);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegBeforeAxSyncMove(uint16_t crd, uint32_t segNo, uint16_t axis, int32_t pos, double vel) {
    if (const int16_t g = Gate(crd, 985, 986))
        return g;
    if (axis > 7)
        return 987;
    if (!NotNegative(vel))
        return 988;
    SegRecord r = Blank(kSegBeforeAxSync, segNo, 0);
    r.u.axMove.count = uint8_t(axis); // this kind keeps its one axis where the move keeps its count
    r.u.axMove.target[0] = pos;
    r.u.axMove.vel = float(vel);
    return CrdSegSubmit(crd, &r);
}

// The two head axes move to the point (px, py) turned by `angle` degrees about (cx, cy), offset by
// (ox, oy) and taken back by the head spacing (a, b) of the double-head parameters.
int16_t CrdSegObjectSwitch(uint16_t crd, uint32_t segNo, const int32_t v[6], double angle, double vel,
                           double acc) {
    if (const int16_t g = Gate(crd, 1584, 1585))
        return g;
    // Written as an accepted range and negated, so NaN is refused along with 0, negatives and 4500
    // itself.
    if (!(vel > 0 && vel < 4500.0))
        return 1000;
    if (!Positive(acc))
        return 1001;
    if (!Finite(angle))
        return kErrArgs;
    uint32_t a = 0, b = 0;
    int16_t axes[2] = {};
    // The head parameters are fetched only after the arguments have passed, so a refused argument
    // never causes this call. A failure of the call goes back to the caller unchanged, not as one
    // of the builder's own codes.
    if (const int16_t e = VYL_CrdGetDoubleHeadPara(crd, &a, &b, axes))
        return e;
    if (axes[0] < 0 || axes[0] > 7 || axes[1] < 0 || axes[1] > 7)
        return 1197; // the controller named a head axis the record cannot carry
    // v holds the centre in 0 and 1, the point in 2 and 3 and the offset in 4 and 5. cx and cy are
    // doubles, so the differences dx and dy cannot overflow 32 bits even for points far apart.
    const double t = angle * 3.1415926 / 180, cx = v[0], cy = v[1], dx = v[2] - cx, dy = v[3] - cy;
    SegRecord r = Blank(kSegAxMoveEx, segNo, 1);
    SegAxMove& m = r.u.axMove;
    m.axis[0] = uint8_t(axes[0]);
    m.axis[1] = uint8_t(axes[1]);
    m.count = 2;
    // The same kind and wait flag that CrdSegLineXYZD8 uses for a path that has to wait for its
    // accompanying axes.
    m.wait = 1;
    // Example: centre (100, 100), point (100, 150), 90 degrees, offset (5, 0), head spacing (10,
    // 20). The point turns to (50, 100), the offset makes it (55, 100), and taking back the
    // spacing gives the targets 45 and 80. The casts cut fractions off towards zero.
    m.target[0] = int32_t(cx + std::cos(t) * dx - std::sin(t) * dy + v[4] - double(a));
    m.target[1] = int32_t(cy + std::sin(t) * dx + std::cos(t) * dy + v[5] - double(b));
    m.vel = float(vel);
    m.acc = float(acc);
    // The record carries the offset, centre and angle next to the finished targets. The angle
    // stored is t, in radians, while the caller gave degrees.
    m.offset[0] = v[4];
    m.offset[1] = v[5];
    m.centre[0] = v[0];
    m.centre[1] = v[1];
    m.angle = float(t);
    // Whatever code a refused push gives, the caller gets 1258 instead.
    return CrdSegSubmit(crd, &r, kErrPushRefused);
}

// ---- outputs, delays, waits ----------------------------------------------------------------------------

int16_t CrdSegDo(uint16_t crd, uint32_t segNo, uint16_t group, int32_t bit, int32_t value) {
    if (const int16_t g = Gate(crd, 1179, 1180))
        return g;
    if (group < 1 || group > 10)
        return 1181;
    // The bit counts from 0 within its group, while the group above counts from 1.
    if (bit < 0 || bit > 31)
        return 1182;
    SegRecord r = Blank(kSegDoBit, segNo, 1);
    r.u.doBit.group = uint8_t(group);
    r.u.doBit.bit = bit;
    r.u.doBit.value = Bit01(value);
    return CrdSegSubmit(crd, &r);
}

// Writes through a mask where CrdSegDo writes one bit, and shares that builder's codes for the crd
// and the group. Mask and value are not tested, so a mask of 0 still produces a record.
int16_t CrdSegDoEx(uint16_t crd, uint32_t segNo, uint16_t group, uint32_t mask, uint32_t value) {
    if (const int16_t g = Gate(crd, 1179, 1180))
        return g;
    if (group < 1 || group > 10)
        return 1181;
    SegRecord r = Blank(kSegDoMask, segNo, 1);
    r.u.doMask.group = uint8_t(group);
    r.u.doMask.mask = mask;
    r.u.doMask.value = value;
    return CrdSegSubmit(crd, &r);
}

// The group selects the record kind, and group 0 has two extra tests of its own. They stand before
// the general group test, which does not change the result because they apply to group 0 alone.
int16_t CrdSegOut(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel, int32_t value) {
    if (const int16_t g = Gate(crd, 1183, 1184))
        return g;
    // Read as signed, so channels from 32768 up are refused.
    if (int16_t(channel) < 0)
        return 1185;
    // The group is compared first so that groups 1 and 2 never make this call. For group 0 it is
    // made before the value is tested, so it has already happened when 571 is returned.
    if (group == 0 && VYL_DevAsynCommClr(channel) != 0)
        return 570;
    // The range is symmetric: -32768 is refused although 16 bits could hold it. The other groups
    // take the full 32-bit value.
    if (group == 0 && (value < -32767 || value > 32767))
        return 571;
    // Must stay ahead of the kKinds lookup, which has entries for groups 0, 1 and 2 only.
    if (group > 2)
        return 1186;
    static const uint16_t kKinds[3] = {kSegOutGroup0, kSegOutGroup1, kSegOutGroup2};
    SegRecord r = Blank(kKinds[group], segNo, 1);
    r.u.out.channel = channel;
    r.u.out.value = value;
    return CrdSegSubmit(crd, &r);
}

// A delay travels as a signed value; one that reads negative there is refused.
int16_t CrdSegDelay(uint16_t crd, uint32_t segNo, uint16_t arg, uint32_t delayMs) {
    if (const int16_t g = Gate(crd, 1187, 1188))
        return g;
    if (int16_t(arg) < 0)
        return 1189;
    // The longest delay accepted is 2147483647 ms; 2147483648 already reads as negative.
    if (int32_t(delayMs) < 0)
        return 1190;
    SegRecord r = Blank(kSegDelay, segNo, 0);
    r.u.delay.arg = uint8_t(arg);
    r.u.delay.delayMs = int64_t(delayMs);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegWaitDI(uint16_t crd, uint32_t segNo, uint16_t index, uint16_t level, int32_t waitMs) {
    if (const int16_t g = Gate(crd, 1191, 1192))
        return g;
    if (int16_t(index) < 0)
        return 1193;
    // A wait time of 0 passes; only negative times are refused.
    if (waitMs < 0)
        return 1194;
    SegRecord r = Blank(kSegWaitDi, segNo, 0);
    r.u.waitDi.index = uint16_t(index & 0xFF);
    r.u.waitDi.level = Bit01(level);
    r.u.waitDi.waitMs = waitMs;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegWait(uint16_t crd, uint32_t segNo, uint16_t type, int16_t index, int32_t value,
                   int32_t waitMs) {
    if (const int16_t g = Gate(crd, 1191, 1192))
        return g;
    if (waitMs < 0)
        return 1194;
    // The type has to be settled before the index, whose limit depends on it.
    if (type > 1)
        return 1519;
    // Index 8 is accepted for type 0, which goes up to 127, but refused for type 1, which ends at
    // 7.
    if (index < 0 || index > (type == 0 ? 127 : 7))
        return 1193;
    SegRecord r = Blank(kSegWait, segNo, 0);
    r.u.wait.type = type;
    r.u.wait.index = uint16_t(index);
    r.u.wait.value = value;
    r.u.wait.waitMs = waitMs;
    return CrdSegSubmit(crd, &r, kErrPushRefused);
}

int16_t CrdSegWaitEncInPosition(uint16_t crd, uint32_t segNo, uint32_t axisMask, uint32_t overTime) {
    if (const int16_t g = Gate(crd, 1191, 664))
        return g;
    // Bits 0..7 stand for the axes; a mask of 0x100 is refused, while an empty mask passes.
    if (axisMask & 0xFFFFFF00u)
        return 665;
    // The cast turns values from 2147483648 up into negatives, so one comparison leaves
    // 1..2147483647. Unlike CrdSegWait and CrdSegWaitDI, this wait refuses a time of 0.
    if (int32_t(overTime) < 1)
        return 666;
    SegRecord r = Blank(kSegWaitEncInPos, segNo, 0);
    r.u.waitEnc.axisMask = axisMask;
    r.u.waitEnc.overTime = int32_t(overTime);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegWaitPos(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t flag, int32_t pos, uint16_t flag2,
                      uint32_t value) {
    if (const int16_t g = Gate(crd, 930, 931))
        return g;
    if (axis > 7)
        return 932;
    // Zero is accepted; values that would turn negative in the signed field are not.
    if (int32_t(value) < 0)
        return 933;
    SegRecord r = Blank(kSegWaitPos, segNo, 0);
    r.u.waitPos.axis = axis;
    r.u.waitPos.arg4 = Bit01(flag);
    r.u.waitPos.arg6 = Bit01(flag2);
    r.u.waitPos.pos = pos;
    r.u.waitPos.arg7 = int32_t(value);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegWaitData(uint16_t crd, uint32_t segNo, uint32_t value) {
    if (const int16_t g = Gate(crd, 1416, 1417))
        return g;
    SegRecord r = Blank(kSegWaitData, segNo, 0);
    r.u.waitData.value = value;
    return CrdSegSubmit(crd, &r);
}

// Builds no record and takes no segment number. A return of 0 says only that the handle was
// accepted, not that the crd is configured.
int16_t CrdSegValueFollow(uint16_t crd) {
    return BuilderIndex(crd) < 0 ? 1204 : 0;
}

int16_t CrdSegSetScaleLimit(uint16_t crd, uint32_t segNo, uint16_t a, const int32_t* l1, const int32_t* l2,
                            const int32_t* l3) {
    if (const int16_t g = Gate(crd, 978, 581))
        return g;
    if (!l1 || !l2 || !l3)
        return 979;
    // In each array element 0 may equal element 1 but not exceed it. Element 2 is copied below
    // without being compared.
    if (l1[0] > l1[1] || l2[0] > l2[1] || l3[0] > l3[1])
        return 980;
    SegRecord r = Blank(kSegScaleLimit, segNo, 0);
    r.u.scaleLimit.arg3 = a;
    // Twelve bytes are three int32_t, so each of the caller's arrays must hold three values.
    memcpy(r.u.scaleLimit.a, l1, 12);
    memcpy(r.u.scaleLimit.b, l2, 12);
    memcpy(r.u.scaleLimit.c, l3, 12);
    return CrdSegSubmit(crd, &r);
}

// ---- stop offsets, pulses, follow switches ---------------------------------------------------------------

int16_t CrdSegStopOffset(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    if (const int16_t g = Gate(crd, 766, 767))
        return g;
    // Unlike most builders here, this one reports a planner that is not set up instead of
    // returning 0. CrdSegSubmit resyncs and looks at the planner again, so 768 is also passed to
    // it as the notReady answer; both places must name the same code.
    if (!PlannerReady(crd))
        return 768;
    SegRecord r = Blank(kSegStopOffsetSet, segNo, 1);
    // The second word is b plus 3, so b = 2 travels as 5. The sum is formed as an int and cut back
    // to 16 bits.
    r.u.words = {a, uint16_t(b + 3), c, d, {}};
    return CrdSegSubmit(crd, &r, 0, 768);
}

int16_t CrdSegClrStopOffset(uint16_t crd, uint32_t segNo, uint16_t a) {
    if (const int16_t g = Gate(crd, 769, 770))
        return g;
    // The same double check of the planner as in CrdSegStopOffset, but with 771 in both places.
    if (!PlannerReady(crd))
        return 771;
    SegRecord r = Blank(kSegStopOffsetClr, segNo, 1);
    r.u.words.w16 = a;
    return CrdSegSubmit(crd, &r, 0, 771);
}

int16_t CrdSegDoBitPulseEnable(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t doIndex, int32_t high,
                               int32_t low, int32_t outCount, uint16_t flag, uint16_t channel) {
    if (const int16_t g = Gate(crd, 1427, 1426))
        return g;
    if (channel > 3)
        return 895;
    if (doIndex > 31)
        return 896;
    // Both pulse times and the count must be at least 1, each with its own code.
    if (high < 1)
        return 897;
    if (low < 1)
        return 898;
    if (outCount < 1)
        return 899;
    if (!PlannerReady(crd))
        return 768;
    SegRecord r = Blank(kSegDoBitPulse, segNo, 1);
    // The values are assigned by position, so their order must match the order of the fields in
    // the record. The literal 1 is what CrdSegDoBitPulseDisable, which uses the same kind, does
    // not set.
    r.u.doBitPulse = {group, doIndex, high, low, outCount, Bit01(flag), channel, 1, {}};
    return CrdSegSubmit(crd, &r, 0, 768);
}

int16_t CrdSegDoBitPulseDisable(uint16_t crd, uint32_t segNo, uint16_t channel) {
    if (const int16_t g = Gate(crd, 1427, 1426))
        return g;
    if (channel > 3)
        return 895;
    if (!PlannerReady(crd))
        return 768;
    // Only the channel is filled in; the other fields stay as Blank leaves them, and that is how
    // this record differs from an enabling one.
    SegRecord r = Blank(kSegDoBitPulse, segNo, 1);
    r.u.doBitPulse.channel = channel;
    return CrdSegSubmit(crd, &r, 0, 768);
}

int16_t CrdSegEnableFlyFollow(uint16_t crd, uint32_t segNo, uint16_t value) {
    if (const int16_t g = Gate(crd, 981, 581))
        return g;
    SegRecord r = Blank(kSegFlyFollowEnable, segNo, 0);
    r.u.words.w16 = value;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSetLeftLenForLaserWaveOff(uint16_t crd, uint32_t segNo, double len, uint16_t a, uint16_t b) {
    if (const int16_t g = Gate(crd, 1423, 1422))
        return g;
    if (!NotNegative(len))
        return 1430;
    // b goes first, in the place where CrdSegLaserSetParamTableIdx passes its channel, and a
    // follows, so the order is the reverse of this function's own parameters.
    return ChannelValue(crd, kSegLaserWaveOffLen, segNo, b, a, len);
}

int16_t CrdSegAxFollowOnOff(uint16_t crd, uint32_t segNo, uint16_t axMaster, uint16_t value, int16_t on) {
    if (const int16_t g = Gate(crd, 1423, 1422))
        return g;
    if (axMaster > 3)
        return 1424;
    SegRecord r = Blank(kSegAxFollow, segNo, 0);
    // The switch comes first in the record, ahead of the master and the value, which is not the
    // order of the parameters.
    r.u.words.w16 = Bit01(on);
    r.u.words.w18 = axMaster;
    r.u.words.w20 = value;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegFlyFollowLineXY(uint16_t crd, uint32_t segNo, const int32_t tgt[2], double vel, double acc) {
    if (const int16_t g = Gate(crd, 1418, 1419))
        return g;
    if (!(vel > 0.00001 && Finite(vel)))
        return 1420;
    // No Finite test is needed for acc: the upper bound already stops infinity, and NaN fails both
    // comparisons. vel has no such bound and therefore needs one.
    if (!(acc > 0.00001 && acc < 4500.0))
        return 1421;
    // The pointer is tested last, so a null target together with a bad vel returns 1420.
    if (!tgt)
        return kErrArgs;
    SegRecord r = Blank(kSegFlyFollowLine, segNo, 0);
    r.u.flyLine.x = tgt[0];
    r.u.flyLine.y = tgt[1];
    r.u.flyLine.acc = float(acc);
    r.u.flyLine.vel = float(vel);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegComp2DimensOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, int16_t group) {
    if (const int16_t g = Gate(crd, 1447, 1448))
        return g;
    // group is signed, so negative values need their own test; 0 and 1 remain.
    if (group < 0 || group > 1)
        return 628;
    SegRecord r = Blank(kSegComp2D, segNo, 0);
    r.u.wordsValue = {a, b, group, {}};
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSecondHeadSyncMove(uint16_t crd, uint32_t segNo, bool on) {
    if (const int16_t g = Gate(crd, 1586, 1587))
        return g;
    // On or off is carried by the record's kind alone; no other field is filled in.
    SegRecord r = Blank(on ? kSegSecondHeadOn : kSegSecondHeadOff, segNo, 1);
    return CrdSegSubmit(crd, &r, kErrPushRefused);
}

int16_t CrdSegLaserSetParamTableIdx(uint16_t crd, uint32_t segNo, uint16_t index, uint16_t channel) {
    if (const int16_t g = Gate(crd, 1423, 1520))
        return g;
    if (channel > 1)
        return 1521;
    return ChannelValue(crd, kSegLaserTableIdx, segNo, channel, index);
}

// The three values are passed through; the controller judges their ranges.
int16_t CrdSegLaserCrdVelCompOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c) {
    // Only the handle is tested at this point, without the Gate call the neighbouring builders
    // make, so there is no separate code here for a crd that is not configured.
    if (BuilderIndex(crd) < 0)
        return 1423;
    return ChannelValue(crd, kSegLaserVelComp, segNo, c, a, b);
}

} // namespace vyl::crd
