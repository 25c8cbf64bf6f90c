// The segment builders: each turns one buffered command of a crd that plans on the host into segment
// records (segment.h), checked in a fixed order with the command's own refusal codes, and hands them
// to the crd's look-ahead planner. They keep the crd's last commanded position (the base of the axes
// a command does not name) and count the records handed over.
//
// Every builder takes the crd handle (index = handle % 16, 1 or 2) and the user's segment number first,
// then the command's own arguments in the export's order, and returns 0 or a refusal code. A real
// argument that is NaN, infinite or beyond the single-precision range is refused: with the code of its
// own range check where it has one, a radius with kErrArcRadius, any other with kErrArgs. A refusal
// changes nothing: no record is queued, positions and counts stay. The expanding builders (vortex, line
// with accompanying axes, packs) keep the records they queued before a refusal.
//
// Before the crd's planner is set up a builder queues nothing and returns 0; a motion builder still
// moves the last commanded position to its target, so that a later line starts there.
#pragma once
#include "link/transport.h"
#include "segment.h"

#include <cstdint>

namespace vyl::crd {

// Set bits of a byte, from a table: line exports count their axis masks on every call, and the compiler
// may not assume a popcount instruction.
struct BitCounts {
    uint8_t n[256];
    constexpr BitCounts() : n{} {
        for (int i = 1; i < 256; ++i)
            n[i] = uint8_t(n[i / 2] + (i & 1));
    }
};
inline constexpr BitCounts kBitCounts{};
inline int CountBits(uint8_t v) {
    return kBitCounts.n[v];
}

// Refusal codes shared by several builders.
enum BuilderError : int16_t {
    kErrAxisMask = 9,         // a target array that holds fewer values than the axes it names
    kErrLookaheadDis = 602,   // lookaheadDis not 0 or 1
    kErrTargetRange = 1226,   // a line end outside -2^30 .. 2^30 - 1
    kErrNoSpace = 1257,       // the planner reports less room than one record
    kErrPushRefused = 1258,   // hand-over refused (builders that report it so)
    kErrVortexRounds = 1178,  // vortex turns not finite, or more lines than kVortexMaxLines
    kErrArcRadius = 1207,     // a radius-form arc whose radius is not a number
    kErrAccompanyAxes = 1197, // accompanying axes: a crd axis named, or more than six
};

constexpr int kVortexMaxLines = 50000; // lines one vortex may expand into
constexpr int32_t kPosMin = -1073741824;
constexpr int32_t kPosMax = 1073741823;

// Hands one built record to the planner: resync, planner set up, room, push. notReady: the answer when
// the planner is not set up (0 for most kinds); refused: replaces any refusal of the push (0 = keep it).
int16_t CrdSegSubmit(uint16_t crd, SegRecord* rec, int16_t refused = 0, int16_t notReady = 0);

// Sees every record exactly as a builder hands it to the planner (tests and traces); null: none.
using SegmentTap = void (*)(const SegRecord& rec);
void SetSegmentTap(SegmentTap tap);

// ---- motion ----------------------------------------------------------------------------------------------
enum class ArcPlane : uint8_t { XY, YZ, ZX };

// Lines: one value per named axis (mask bits 0..7) in rising axis order, `count` values in `tgt`. The
// named crd axes' values are rewritten in place by the joint transform when it is on.
int16_t CrdSegLineXYZ(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgt, int count, double velEnd,
                      double vel, double synAcc, int16_t lookaheadDis);
int16_t CrdSegLineXYZA(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgt, int count, double velEnd,
                       double vel, double synAcc, int16_t lookaheadDis);
// Planar arcs; tgt and cent/mid hold the plane's two coordinates (YZ: Y, Z; ZX: Z, X).
int16_t CrdSegArcRadius(uint16_t crd, uint32_t segNo, ArcPlane plane, const int32_t tgt[2], double radius,
                        int16_t dir, double velEnd, double vel, double synAcc, int16_t lookaheadDis);
int16_t CrdSegArcCenter(uint16_t crd, uint32_t segNo, ArcPlane plane, const int32_t tgt[2],
                        const int32_t cent[2], int16_t dir, double velEnd, double vel, double synAcc,
                        int16_t lookaheadDis);
int16_t CrdSegArcPPP(uint16_t crd, uint32_t segNo, const int32_t mid[2], const int32_t tgt[2], double velEnd,
                     double vel, double synAcc, int16_t lookaheadDis);
int16_t CrdSegHelixCenter(uint16_t crd, uint32_t segNo, const int32_t tgt[3], const int32_t cent[2],
                          int16_t dir, double rounds, double velEnd, double vel, double synAcc,
                          int16_t lookaheadDis);
// Three-dimensional arc through mid to tgt, or (circle) the full circle through the three points.
int16_t CrdSegArc3D(uint16_t crd, uint32_t segNo, int32_t mid[3], int32_t tgt[3], double velEnd, double vel,
                    double synAcc, int16_t lookaheadDis, bool circle);
int16_t CrdSegEllipse(uint16_t crd, uint32_t segNo, double ratio, const int32_t cent[2], int16_t dir,
                      double vel, double synAcc);
int16_t CrdSegVortex(uint16_t crd, uint32_t segNo, const int32_t centOffset[2], const int32_t tgt[3],
                     int16_t dir, double rounds, double velEnd, double vel, double synAcc);
// Line with accompanying axes: `tgt` holds the crd axes' values, then the extra axes' (`count` in all).
int16_t CrdSegLineXYZD8(uint16_t crd, uint32_t segNo, uint32_t crdMask, uint32_t extMask, const int32_t* tgt,
                        int count, double velEnd, double vel, double synAcc, int16_t lookaheadDis);

// ---- accompanying axes -----------------------------------------------------------------------------------
int16_t CrdSegAxMove(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count, int16_t wait,
                     uint16_t last);
int16_t CrdSegAxMoveRel(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count,
                        int16_t wait, uint16_t last);
int16_t CrdSegAxMoveEx(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count, double vel,
                       double acc, int16_t wait, uint16_t last);
int16_t CrdSegSetPtpMovePara(uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                             int16_t smooth);
int16_t CrdSegSetPtpMoveParaEx(uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                               double dec, double velS, double velE, int16_t smooth);
int16_t CrdSegSetPtpTwoStage(uint16_t crd, uint32_t segNo, uint16_t a, uint32_t b, const uint16_t c[4],
                             const double d[4], int16_t stop);
int16_t CrdSegBeforeAxSyncMove(uint16_t crd, uint32_t segNo, uint16_t axis, int32_t pos, double vel);
int16_t CrdSegObjectSwitch(uint16_t crd, uint32_t segNo, const int32_t v[6], double angle, double vel,
                           double acc);

// ---- outputs, delays and waits ---------------------------------------------------------------------------
int16_t CrdSegDo(uint16_t crd, uint32_t segNo, uint16_t group, int32_t bit, int32_t value);
int16_t CrdSegDoEx(uint16_t crd, uint32_t segNo, uint16_t group, uint32_t mask, uint32_t value);
int16_t CrdSegOut(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel, int32_t value);
int16_t CrdSegDelay(uint16_t crd, uint32_t segNo, uint16_t arg, uint32_t delayMs);
int16_t CrdSegWaitDI(uint16_t crd, uint32_t segNo, uint16_t index, uint16_t level, int32_t waitMs);
int16_t CrdSegWait(uint16_t crd, uint32_t segNo, uint16_t type, int16_t index, int32_t value, int32_t waitMs);
int16_t CrdSegWaitEncInPosition(uint16_t crd, uint32_t segNo, uint32_t axisMask, uint32_t overTime);
int16_t CrdSegWaitPos(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t flag, int32_t pos, uint16_t flag2,
                      uint32_t value);
int16_t CrdSegWaitData(uint16_t crd, uint32_t segNo, uint32_t value);
int16_t CrdSegValueFollow(uint16_t crd);
int16_t CrdSegSetScaleLimit(uint16_t crd, uint32_t segNo, uint16_t a, const int32_t* l1, const int32_t* l2,
                            const int32_t* l3);
int16_t CrdSegStopOffset(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
int16_t CrdSegClrStopOffset(uint16_t crd, uint32_t segNo, uint16_t a);
int16_t CrdSegDoBitPulseEnable(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t doIndex, int32_t high,
                               int32_t low, int32_t outCount, uint16_t flag, uint16_t channel);
int16_t CrdSegDoBitPulseDisable(uint16_t crd, uint32_t segNo, uint16_t channel);
int16_t CrdSegEnableFlyFollow(uint16_t crd, uint32_t segNo, uint16_t value);
int16_t CrdSegSetLeftLenForLaserWaveOff(uint16_t crd, uint32_t segNo, double len, uint16_t a, uint16_t b);
int16_t CrdSegAxFollowOnOff(uint16_t crd, uint32_t segNo, uint16_t axMaster, uint16_t value, int16_t on);
int16_t CrdSegFlyFollowLineXY(uint16_t crd, uint32_t segNo, const int32_t tgt[2], double vel, double acc);
int16_t CrdSegComp2DimensOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, int16_t group);
int16_t CrdSegSecondHeadSyncMove(uint16_t crd, uint32_t segNo, bool on);
int16_t CrdSegLaserSetParamTableIdx(uint16_t crd, uint32_t segNo, uint16_t index, uint16_t channel);
int16_t CrdSegLaserCrdVelCompOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c);

// ---- laser and high-speed IO steps of the stream ---------------------------------------------------------
int16_t CrdSegLaserOnOff(uint16_t crd, uint32_t segNo, uint16_t on, uint16_t channel);
int16_t CrdSegLaserPower(uint16_t crd, uint32_t segNo, uint32_t power, uint16_t channel);
int16_t CrdSegLaserSetFollow(uint16_t crd, uint32_t segNo, double follow, uint16_t value, int16_t channel);
int16_t CrdSegLaserSetParam(uint16_t crd, uint32_t segNo, const uint32_t values[5], uint16_t channel);
int16_t CrdSegLaserTimeArrayExe(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel);
int16_t CrdSegSHIOSetParam(uint16_t crd, uint32_t segNo, double delay, double gateTime, double gateDistance,
                           int16_t channel);
int16_t CrdSegSHIOGatePulse(uint16_t crd, uint32_t segNo, double gateTime, double gateFrq, int32_t outCount,
                            uint16_t channel);
int16_t CrdSegSHIOChangeAxisMask(uint16_t crd, uint32_t segNo, uint16_t mask, uint16_t channel);
int16_t CrdSegSHIOMinFrq(uint16_t crd, uint32_t segNo, uint32_t frequency, uint16_t channel); // 0 clears
int16_t CrdSegSHIOGate(uint16_t crd, uint32_t segNo, bool on);
// `shio`: the caller's 48-byte high-speed IO parameter record.
int16_t CrdSegSHIOConfigPara(uint16_t crd, uint32_t segNo, const uint8_t* shio, uint16_t channel);
int16_t CrdSegSetEstopDI(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t index, int16_t sense);
int16_t CrdSegEstopDIExOnOff(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t on);
int16_t CrdSegAdvBufIoOnAfterLen(uint16_t crd, uint32_t segNo, uint32_t len, uint32_t value, int16_t channel);
int16_t CrdSegAdvBufIoOffBeforeLen(uint16_t crd, uint32_t segNo, uint32_t len, uint16_t channel);
int16_t CrdSegBufStopMtn(uint16_t crd, uint32_t segNo, int16_t crdIdx);

} // namespace vyl::crd
