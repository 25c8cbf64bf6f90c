// The 144-byte segment record: what a segment builder fills, what the look-ahead window holds and what
// command 2003 carries to the controller, byte for byte. Little-endian, packed; every byte a kind does
// not name is 0. Units: positions in pulses, velocities in pulses/ms, accelerations in pulses/ms².
#pragma once
#include <cstddef>
#include <cstdint>

namespace vyl::crd {

constexpr int kSegBytes = 144;
constexpr int kPayloadAt = 16; // the kind's payload starts at record byte 16

// Segment kinds (record byte 0).
enum SegKind : uint16_t {
    kSegLine = 0,
    kSegArcXY = 1,
    kSegHelix = 2,
    kSegDoBit = 3,
    kSegOutGroup0 = 4,
    kSegDelay = 5,
    kSegOutGroup1 = 6,
    kSegAxMove = 8,
    kSegAxMoveWait = 9,
    kSegPtpPara = 10,
    kSegWaitDi = 11,
    kSegShioGateOn = 12,
    kSegShioGateOff = 13,
    kSegLaserOnOff = 14,
    kSegLaserPower = 15,
    kSegLaserFollow = 16,
    kSegZeroLine = 17,
    kSegLaserTimeArray = 18,
    kSegWaitEncInPos = 19,
    kSegArc3D = 20,
    kSegEstopDi = 21,
    kSegDoMask = 22,
    kSegAxMoveEx = 23,
    kSegStopOffsetSet = 24,
    kSegStopOffsetClr = 25,
    kSegIoOnAfterLen = 26,
    kSegIoOffBeforeLen = 27,
    kSegArcYZ = 28,
    kSegArcZX = 29,
    kSegLaserParam = 30,
    kSegShioParam = 31,
    kSegShioGatePulse = 32,
    kSegShioAxisMask = 33,
    kSegDoBitPulse = 34,
    kSegWaitPos = 35,
    kSegShioMinFrq = 36,
    kSegEllipse = 37,
    kSegScaleLimit = 38,
    kSegFlyFollowEnable = 39,
    kSegBeforeAxSync = 40,
    kSegLaserWaveOffLen = 42,
    kSegFlyFollowLine = 43,
    kSegWaitData = 44,
    kSegAxFollow = 45,
    kSegShioConfig = 46,
    kSegStopMtn = 47,
    kSegWait = 48,
    kSegEstopDiEx = 49,
    kSegSecondHeadOn = 50,
    kSegSecondHeadOff = 51,
    kSegLaserTableIdx = 53,
    kSegLaserVelComp = 54,
    kSegComp2D = 57,
    kSegPtpParaEx = 58,
    kSegPtpTwoStage = 59,
    kSegOutGroup2 = 60,
};

// Geometry codes (record byte 8); 0 for every segment that does not move the path.
enum SegShape : uint8_t {
    kShapeNone = 0,
    kShapeLine = 1,
    kShapeArcRadiusXY = 2,
    kShapeArcCentreXY = 3,
    kShapeArcMidXY = 4,
    kShapeHelix = 6,
    kShapeArc3D = 7,
    kShapeArcRadiusYZ = 8,
    kShapeArcCentreYZ = 9,
    kShapeArcRadiusZX = 10,
    kShapeArcCentreZX = 11,
    kShapeEllipse = 12,
};

#pragma pack(push, 1)

// Fields every motion kind shares (record bytes 72..111); the planner adds `length`.
struct SegMotionTail {
    float vel;         // +72  path velocity, pulses/ms
    float acc;         // +76  path acceleration, pulses/ms²
    float velEnd;      // +80  velocity at the segment's end, pulses/ms
    int32_t endPos[4]; // +84  end position of crd axes X, Y, Z, A, pulses
    uint8_t r100[4];
    double length; // +104 path length, pulses (written by the planner; 0 for non-motion kinds)
};

// Kind 0 (straight line) and the common view of every motion kind.
struct SegMotion {
    uint8_t r16[56];
    SegMotionTail m; // +72
    uint8_t r112[28];
};

// Kinds 1, 28, 29: planar arc by radius, centre or middle point.
struct SegArc {
    uint16_t dir; // +16 non-zero: counter-clockwise in the plane's (first, second) coordinates
    uint8_t r18[6];
    // The builder's values; once measured, every shape carries its centre here and its radius at +56,
    // positive (what the controller reads).
    double point[3]; // +24 centre (shapes 3, 9, 11) or middle point (shape 4) as X, Y, Z, pulses
    uint8_t r48[8];
    double radius; // +56 shapes 2, 8, 10: radius, pulses; negative takes the arc over 180 degrees
    uint8_t r64[8];
    SegMotionTail m; // +72
    uint8_t r112[28];
};

// Kind 2: helix about a centre given relative to its start.
struct SegHelix {
    uint16_t dir; // +16
    uint8_t r18[6];
    double centre[2]; // +24 centre X, Y relative to the start, pulses
    uint8_t r40[16];
    double radius;   // +56 written once measured: the radius of the turns, pulses
    double rounds;   // +64 turns
    SegMotionTail m; // +72
    uint8_t r112[28];
};

// Kind 20: three-dimensional arc through a middle point, or full circle.
struct SegArc3D {
    uint16_t circle; // +16 0 = arc from the current point through `mid` to the target, 1 = full circle
    uint8_t r18[6];
    double mid[3]; // +24 middle point X, Y, Z, pulses
    double endX;   // +48 end X (the target, or the current position for a circle), pulses
    uint8_t r56[8];
    int32_t endY;    // +64
    int32_t endZ;    // +68
    SegMotionTail m; // +72
    uint8_t r112[28];
};

// Kind 37: closed ellipse about a centre.
struct SegEllipse {
    uint16_t dir; // +16
    uint8_t r18[6];
    double centre[2];  // +24 centre X, Y, pulses
    double startAngle; // +40 radians
    double ratio;      // +48 minor / major axis, 0.05..1.0
    uint8_t r56[16];
    SegMotionTail m; // +72
    uint8_t r112[28];
};

// Kind 3: one digital output bit.
struct SegDoBit {
    uint8_t group; // +16 1..10
    uint8_t r17[3];
    int32_t bit;   // +20 0..31
    int32_t value; // +24 0/1
    uint8_t r28[96];
};

// Kind 22: digital outputs by mask.
struct SegDoMask {
    uint8_t group; // +16
    uint8_t r17[3];
    uint32_t mask;  // +20
    uint32_t value; // +24
    uint8_t r28[96];
};

// Kinds 4, 6, 60: analog or other output.
struct SegOut {
    uint16_t channel; // +16
    uint8_t r18[6];
    int64_t value; // +24
    uint8_t r32[92];
};

// Kind 5: delay.
struct SegDelay {
    uint8_t arg; // +16
    uint8_t r17[7];
    int64_t delayMs; // +24 ms
    uint8_t r32[92];
};

// Kinds 8, 9, 23: accompanying axis move; kind 23 also the double-head object switch; kind 40 uses the
// axis at 23, the position at 28 and the velocity at 52.
struct SegAxMove {
    uint8_t relative; // +16 1 = targets are moves
    uint8_t axis[6];  // +17 device axes 0..7
    uint8_t count;    // +23 entries used (1..6)
    uint8_t r24;
    uint8_t wait; // +25 1 = the path waits for the axes
    uint8_t r26[2];
    int32_t target[6]; // +28 pulses
    float vel;         // +52 pulses/ms
    float acc;         // +56 pulses/ms²
    int32_t offset[2]; // +60 object switch: offsets
    int32_t centre[2]; // +68 object switch: centre
    float angle;       // +76 object switch: rotation, radians
    uint8_t r80[60];
};

// Kinds 10, 58: point-to-point parameters of one axis.
struct SegPtpPara {
    uint8_t axis; // +16
    uint8_t r17[3];
    float vel;       // +20
    float velS;      // +24
    float velE;      // +28
    float dec;       // +32
    float acc;       // +36
    uint16_t smooth; // +40 0..200
    uint8_t r42[82];
};

// Kind 59: two-stage point-to-point set-up.
struct SegPtpTwoStage {
    uint8_t arg3;     // +16
    uint8_t bytes[4]; // +17
    uint8_t stop;     // +21 1 = the path comes to rest here
    uint8_t r22[2];
    int32_t arg4; // +24
    uint8_t r28[4];
    double values[4]; // +32
    uint8_t r64[76];
};

// Kind 11: wait for a digital input.
struct SegWaitDi {
    uint16_t index; // +16
    uint8_t level;  // +18
    uint8_t r19;
    int32_t waitMs; // +20
    uint8_t r24[100];
};

// Kind 48: general wait.
struct SegWait {
    uint16_t type;  // +16
    uint16_t index; // +18
    int32_t value;  // +20
    int32_t waitMs; // +24
    uint8_t r28[96];
};

// Kind 19: wait for encoders in position.
struct SegWaitEnc {
    uint32_t axisMask; // +16
    int32_t overTime;  // +20
    uint8_t r24[100];
};

// Kind 35: wait for an axis position.
struct SegWaitPos {
    uint16_t axis; // +16
    uint16_t arg4; // +18
    uint16_t arg6; // +20
    uint8_t r22[2];
    int32_t pos;  // +24 pulses
    int32_t arg7; // +28
    uint8_t r32[92];
};

// Kind 44: wait for a data value.
struct SegWaitData {
    uint8_t r16[4];
    uint32_t value; // +20
    uint8_t r24[100];
};

// Kind 31: high-speed IO parameters.
struct SegShioParam {
    double delay;        // +16
    double gateTime;     // +24
    double gateDistance; // +32
    uint8_t channel;     // +40
    uint8_t r41[99];
};

// Kind 32: high-speed IO gate pulse.
struct SegShioPulse {
    uint16_t channel; // +16
    uint8_t r18[2];
    int32_t outCount; // +20
    double gateFrq;   // +24
    double gateTime;  // +32
    uint8_t r40[100];
};

// Kind 33: high-speed IO axis mask.
struct SegShioMask {
    uint16_t channel; // +16
    uint8_t r18[2];
    uint32_t mask;  // +20
    double zero[2]; // +24
    uint8_t r40[100];
};

// Kind 36: high-speed IO minimum frequency.
struct SegShioMinFrq {
    double frequency; // +16
    uint8_t r24[16];
    uint8_t channel; // +40
    uint8_t r41[99];
};

// Kind 46: high-speed IO configuration.
struct SegShioConfig {
    uint8_t r16[8];
    double gtime;    // +24
    double dist;     // +32
    uint8_t channel; // +40
    uint8_t arry;    // +41
    uint8_t outm;    // +42
    uint8_t rev2;    // +43
    uint8_t r44[2];
    uint16_t rev1; // +46
    uint16_t msk;  // +48
    uint8_t r50[90];
};

// Kinds 14, 15, 18, 21, 49, 53 and the other "channel, value" kinds; kinds 16, 42, 54 add an f64 at 24.
struct SegChannelValue {
    uint16_t channel; // +16
    uint8_t sub;      // +18 kinds 21, 49
    uint8_t r19;
    int32_t value; // +20
    double real;   // +24 kinds 16, 42, 54
    uint8_t r32[92];
};

// Kind 30: laser parameters.
struct SegLaserParam {
    uint16_t channel; // +16
    uint8_t r18[2];
    int32_t values[5]; // +20
    uint8_t r40[100];
};

// Kinds 24, 25, 39, 45, 47: up to four 16-bit arguments.
struct SegWords {
    uint16_t w16; // +16
    uint16_t w18; // +18
    uint16_t w20; // +20
    uint16_t w22; // +22
    uint8_t r24[100];
};

// Kinds 26, 27, 57: two 16-bit arguments and a 32-bit value (a length in pulses for 26 and 27).
struct SegWordsValue {
    uint16_t w16;  // +16
    uint16_t w18;  // +18
    int32_t value; // +20
    uint8_t r24[100];
};

// Kind 34: DO bit pulse enable / disable.
struct SegDoBitPulse {
    uint16_t group;   // +16
    uint16_t doIndex; // +18
    int32_t highMs;   // +20
    int32_t lowMs;    // +24
    int32_t outCount; // +28
    uint16_t flag;    // +32
    uint16_t channel; // +34 0..3
    uint16_t enable;  // +36
    uint8_t r38[86];
};

// Kind 38: scale limits.
struct SegScaleLimit {
    uint16_t arg3; // +16
    uint8_t r18[2];
    int32_t a[3]; // +20
    int32_t b[3]; // +32
    int32_t c[3]; // +44
    uint8_t r56[84];
};

// Kind 43: fly-follow line in XY (acceleration before velocity, unlike the motion kinds).
struct SegFlyLine {
    uint8_t r16[8];
    double x; // +24 pulses
    double y; // +32 pulses
    uint8_t r40[32];
    float acc; // +72
    float vel; // +76
    uint8_t r80[60];
};

#pragma pack(pop)

// One segment record. Kinds 12, 13, 17, 50 and 51 carry the header alone.
#pragma pack(push, 1)
struct SegRecord {
    uint16_t kind;  // +0 SegKind
    uint16_t r2;    // +2 reserved, 0
    uint32_t segNo; // +4 the user's segment number
    uint8_t shape;  // +8 SegShape
    uint8_t flow;   // +9 1 = planned by the look-ahead, 2 = end velocity given by the caller
    uint8_t r10[6]; // +10 reserved, 0
    union {
        uint8_t bytes[124];
        SegMotion motion;
        SegArc arc;
        SegHelix helix;
        SegArc3D arc3d;
        SegEllipse ellipse;
        SegDoBit doBit;
        SegDoMask doMask;
        SegOut out;
        SegDelay delay;
        SegAxMove axMove;
        SegPtpPara ptp;
        SegPtpTwoStage twoStage;
        SegWaitDi waitDi;
        SegWait wait;
        SegWaitEnc waitEnc;
        SegWaitPos waitPos;
        SegWaitData waitData;
        SegShioParam shioParam;
        SegShioPulse shioPulse;
        SegShioMask shioMask;
        SegShioMinFrq shioMinFrq;
        SegShioConfig shioConfig;
        SegChannelValue chan;
        SegLaserParam laserParam;
        SegWords words;
        SegWordsValue wordsValue;
        SegDoBitPulse doBitPulse;
        SegScaleLimit scaleLimit;
        SegFlyLine flyLine;
    } u;            // +16
    uint32_t stamp; // +140 always 0
};
#pragma pack(pop)

// ---- classification ------------------------------------------------------------------------------------

// Kinds whose geometry the planner measures (lines, arcs, helix, 3-D arc, ellipse).
inline bool IsMotionKind(uint16_t kind) {
    switch (kind) {
    case kSegLine:
    case kSegArcXY:
    case kSegHelix:
    case kSegArc3D:
    case kSegArcYZ:
    case kSegArcZX:
    case kSegEllipse:
        return true;
    default:
        return false;
    }
}

// The path must be at rest when it reaches one of these segments.
inline bool IsStoppingKind(const SegRecord& s) {
    switch (s.kind) {
    case kSegDelay:
    case kSegWaitDi:
    case kSegWaitEncInPos:
    case kSegWaitPos:
    case kSegFlyFollowLine:
    case kSegWaitData:
    case kSegAxFollow:
    case kSegStopMtn:
    case kSegWait:
        return true;
    case kSegAxMoveWait:
    case kSegAxMoveEx:
        return s.u.axMove.wait == 1;
    case kSegPtpTwoStage:
        return s.u.twoStage.stop == 1;
    default:
        return false;
    }
}

// ---- layout checks: offsets are record offsets -----------------------------------------------------------

#define VYL_SEG_AT(member, offset) static_assert(offsetof(SegRecord, member) == (offset), #member)
static_assert(sizeof(SegRecord) == kSegBytes, "segment record");
static_assert(sizeof(SegMotionTail) == 40, "motion tail");
VYL_SEG_AT(kind, 0);
VYL_SEG_AT(segNo, 4);
VYL_SEG_AT(shape, 8);
VYL_SEG_AT(flow, 9);
VYL_SEG_AT(r10, 10);
VYL_SEG_AT(u, 16);
VYL_SEG_AT(stamp, 140);
VYL_SEG_AT(u.motion.m.vel, 72);
VYL_SEG_AT(u.motion.m.acc, 76);
VYL_SEG_AT(u.motion.m.velEnd, 80);
VYL_SEG_AT(u.motion.m.endPos, 84);
VYL_SEG_AT(u.motion.m.length, 104);
VYL_SEG_AT(u.arc.dir, 16);
VYL_SEG_AT(u.arc.point, 24);
VYL_SEG_AT(u.arc.radius, 56);
VYL_SEG_AT(u.arc.m, 72);
VYL_SEG_AT(u.helix.centre, 24);
VYL_SEG_AT(u.helix.radius, 56);
VYL_SEG_AT(u.helix.rounds, 64);
VYL_SEG_AT(u.helix.m, 72);
VYL_SEG_AT(u.arc3d.circle, 16);
VYL_SEG_AT(u.arc3d.mid, 24);
VYL_SEG_AT(u.arc3d.endX, 48);
VYL_SEG_AT(u.arc3d.endY, 64);
VYL_SEG_AT(u.arc3d.endZ, 68);
VYL_SEG_AT(u.arc3d.m, 72);
VYL_SEG_AT(u.ellipse.centre, 24);
VYL_SEG_AT(u.ellipse.startAngle, 40);
VYL_SEG_AT(u.ellipse.ratio, 48);
VYL_SEG_AT(u.ellipse.m, 72);
VYL_SEG_AT(u.doBit.bit, 20);
VYL_SEG_AT(u.doBit.value, 24);
VYL_SEG_AT(u.doMask.mask, 20);
VYL_SEG_AT(u.doMask.value, 24);
VYL_SEG_AT(u.out.value, 24);
VYL_SEG_AT(u.delay.delayMs, 24);
VYL_SEG_AT(u.axMove.axis, 17);
VYL_SEG_AT(u.axMove.count, 23);
VYL_SEG_AT(u.axMove.wait, 25);
VYL_SEG_AT(u.axMove.target, 28);
VYL_SEG_AT(u.axMove.vel, 52);
VYL_SEG_AT(u.axMove.acc, 56);
VYL_SEG_AT(u.axMove.offset, 60);
VYL_SEG_AT(u.axMove.centre, 68);
VYL_SEG_AT(u.axMove.angle, 76);
VYL_SEG_AT(u.ptp.vel, 20);
VYL_SEG_AT(u.ptp.velS, 24);
VYL_SEG_AT(u.ptp.velE, 28);
VYL_SEG_AT(u.ptp.dec, 32);
VYL_SEG_AT(u.ptp.acc, 36);
VYL_SEG_AT(u.ptp.smooth, 40);
VYL_SEG_AT(u.twoStage.bytes, 17);
VYL_SEG_AT(u.twoStage.stop, 21);
VYL_SEG_AT(u.twoStage.arg4, 24);
VYL_SEG_AT(u.twoStage.values, 32);
VYL_SEG_AT(u.waitDi.level, 18);
VYL_SEG_AT(u.waitDi.waitMs, 20);
VYL_SEG_AT(u.wait.index, 18);
VYL_SEG_AT(u.wait.value, 20);
VYL_SEG_AT(u.wait.waitMs, 24);
VYL_SEG_AT(u.waitEnc.overTime, 20);
VYL_SEG_AT(u.waitPos.arg4, 18);
VYL_SEG_AT(u.waitPos.arg6, 20);
VYL_SEG_AT(u.waitPos.pos, 24);
VYL_SEG_AT(u.waitPos.arg7, 28);
VYL_SEG_AT(u.waitData.value, 20);
VYL_SEG_AT(u.shioParam.gateTime, 24);
VYL_SEG_AT(u.shioParam.gateDistance, 32);
VYL_SEG_AT(u.shioParam.channel, 40);
VYL_SEG_AT(u.shioPulse.outCount, 20);
VYL_SEG_AT(u.shioPulse.gateFrq, 24);
VYL_SEG_AT(u.shioPulse.gateTime, 32);
VYL_SEG_AT(u.shioMask.mask, 20);
VYL_SEG_AT(u.shioMask.zero, 24);
VYL_SEG_AT(u.shioMinFrq.channel, 40);
VYL_SEG_AT(u.shioConfig.gtime, 24);
VYL_SEG_AT(u.shioConfig.dist, 32);
VYL_SEG_AT(u.shioConfig.channel, 40);
VYL_SEG_AT(u.shioConfig.rev2, 43);
VYL_SEG_AT(u.shioConfig.rev1, 46);
VYL_SEG_AT(u.shioConfig.msk, 48);
VYL_SEG_AT(u.chan.sub, 18);
VYL_SEG_AT(u.chan.value, 20);
VYL_SEG_AT(u.chan.real, 24);
VYL_SEG_AT(u.laserParam.values, 20);
VYL_SEG_AT(u.words.w18, 18);
VYL_SEG_AT(u.words.w20, 20);
VYL_SEG_AT(u.words.w22, 22);
VYL_SEG_AT(u.wordsValue.value, 20);
VYL_SEG_AT(u.doBitPulse.highMs, 20);
VYL_SEG_AT(u.doBitPulse.lowMs, 24);
VYL_SEG_AT(u.doBitPulse.outCount, 28);
VYL_SEG_AT(u.doBitPulse.flag, 32);
VYL_SEG_AT(u.doBitPulse.channel, 34);
VYL_SEG_AT(u.doBitPulse.enable, 36);
VYL_SEG_AT(u.scaleLimit.a, 20);
VYL_SEG_AT(u.scaleLimit.b, 32);
VYL_SEG_AT(u.scaleLimit.c, 44);
VYL_SEG_AT(u.flyLine.x, 24);
VYL_SEG_AT(u.flyLine.y, 32);
VYL_SEG_AT(u.flyLine.acc, 72);
VYL_SEG_AT(u.flyLine.vel, 76);
#undef VYL_SEG_AT

} // namespace vyl::crd
