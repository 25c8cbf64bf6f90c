// Segment builders of the motion commands: lines, planar arcs by radius, centre or middle point, the
// helix, the three-dimensional arc or circle, the ellipse, and the hand-over every builder shares.
//
// A motion builder checks its arguments, rereads the crd's positions when a resync is due, builds the
// record from the crd's last commanded position (the axes the command does not name stay there), and
// hands it over. The last commanded position moves to the target only once the record is queued (or
// when no planner is set up), so a refused command can be sent again unchanged.
#include "builders.h"

#include "builder_parts.h"
#include "crd_state.h"
#include "vyl_ziv20.h"

#include <cmath>
#include <cstring>

namespace vyl::crd {

namespace {

using namespace parts;

CrdHostRecord& HostOf(int idx) {
    return Host().crd[0][idx].f;
}
CrdHostConfig& ConfigOf(int idx) {
    return Host().cfg[0][idx];
}

// Codes of one motion command, in the order they are tested; axes 0 = no three-axis requirement.
struct MotionCodes {
    int16_t idx, cfg, axes, vel, acc;
};

// Configured, three axes, vel (and a velEnd that is not a number), synAcc, lookaheadDis, of a valid index.
inline int16_t CheckMotionAt(const CrdHostConfig& cfg, const MotionCodes& k, double velEnd, double vel,
                             double synAcc, int16_t lookaheadDis) {
    if (cfg.configured != 1)
        return k.cfg;
    if (k.axes && cfg.axisCount < 3)
        return k.axes;
    if (!Positive(vel) || !Finite(velEnd))
        return k.vel;
    if (!Positive(synAcc))
        return k.acc;
    if (lookaheadDis != 0 && lookaheadDis != 1)
        return kErrLookaheadDis;
    return 0;
}

// Index first, then the checks above.
inline int16_t CheckMotion(uint16_t crd, const MotionCodes& k, double velEnd, double vel, double synAcc,
                           int16_t lookaheadDis) {
    const int idx = BuilderIndex(crd);
    return idx < 0 ? k.idx : CheckMotionAt(ConfigOf(idx), k, velEnd, vel, synAcc, lookaheadDis);
}

void SetMotion(SegRecord* r, double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    r->flow = uint8_t(1 + lookaheadDis);
    r->u.motion.m.vel = float(vel);
    r->u.motion.m.acc = float(synAcc);
    r->u.motion.m.velEnd = velEnd > 0 ? float(velEnd) : 0.0f; // a negative end velocity is 0
}

SegmentTap g_tap = nullptr;

// The hand-over of a built record to the planner of crd index idx (0 or 1), whose host is `host`.
inline int16_t SubmitAt(CrdHost& host, int idx, SegRecord* rec, int16_t refused, int16_t notReady) {
    if (host.f.resync == 1)
        CrdHostResyncNow(idx);
    if (host.f.ready != 1)
        return notReady;
    rec->stamp = 0;
    if (CrdQueueFreeBytes(idx) < kSegBytes)
        return kErrNoSpace;
    if (g_tap)
        g_tap(*rec);
    const int16_t r = host.planner.Push(*rec);
    if (r != 0)
        return refused ? refused : r;
    ++host.f.segCount;
    return 0;
}

// Which of X, Y, Z, A a command leaves at a new position.
struct NewPos {
    uint8_t mask = 0;
    int32_t v[4] = {};
    void Set(int axis, int32_t value) {
        mask = uint8_t(mask | 1 << axis);
        v[axis] = value;
    }
};

void StorePos(CrdHostRecord& f, const NewPos& p) {
    for (int i = 0; i < 4; ++i)
        if (p.mask & (1 << i))
            f.lastTarget[i] = p.v[i];
}

// The hand-over of a motion record: nothing is queued before the planner is set up, but the position
// still moves (`store` moves it); otherwise the position moves with the accepted record.
template <typename Store> inline int16_t SubmitMotionAt(CrdHost& host, int idx, SegRecord* rec, Store store) {
    CrdHostRecord& f = host.f;
    if (f.ready != 1) {
        store(f);
        return 0;
    }
    if (const int16_t s = VYL_DevAsynGetSts(0, nullptr, nullptr))
        return s;
    const int16_t r = SubmitAt(host, idx, rec, 0, 0);
    if (r == 0)
        store(f);
    return r;
}

inline int16_t SubmitMotion(uint16_t crd, SegRecord* rec, const NewPos& pos) {
    const int idx = BuilderIndex(crd);
    return SubmitMotionAt(Host().crd[0][idx], idx, rec, [&pos](CrdHostRecord& f) { StorePos(f, pos); });
}

// The crd's last commanded position, with the resync done first.
void CurrentPosAt(const CrdHostRecord& f, int idx, int32_t out[4]) {
    if (f.resync == 1)
        CrdHostResyncNow(idx);
    memcpy(out, f.lastTarget, 4 * sizeof(int32_t));
}

void CurrentPos(int idx, int32_t out[4]) {
    CurrentPosAt(HostOf(idx), idx, out);
}

int16_t Dir16(int16_t dir) {
    return int16_t(int8_t(dir & 0xFF)); // only the low byte is kept, sign-extended
}

} // namespace

// ---- the shared hand-over ------------------------------------------------------------------------------

void SetSegmentTap(SegmentTap tap) {
    g_tap = tap;
}

int16_t CrdSegSubmit(uint16_t crd, SegRecord* rec, int16_t refused, int16_t notReady) {
    const int idx = BuilderIndex(crd);
    return idx < 0 ? kErrHostIndex : SubmitAt(Host().crd[0][idx], idx, rec, refused, notReady);
}

// ---- lines ------------------------------------------------------------------------------------------------

namespace {

constexpr MotionCodes kLineCodes{1158, 1159, 0, 1160, 1161};

bool Named(int16_t mask, int axis) {
    return (unsigned(mask) >> axis) & 1u;
}

// The crd axes (bits 0..3) a line names among the first `axes`: each takes the next value of the target
// array, in axis order.
unsigned TargetAxes(int16_t mask, int axes) {
    return unsigned(mask) & 0xFu & ((1u << axes) - 1u);
}

// The joint transform: the offset (ox, oy) turned by k·A is added to X and Y, truncated toward zero.
void JointTransform(const CrdHostConfig& cfg, int16_t mask, int32_t* tgt, int count) {
    int at[4], k = 0;
    double p[4] = {};
    for (int i = 0; i < 4; ++i) {
        at[i] = Named(mask, i) ? k++ : -1;
        if (at[i] >= count)
            at[i] = -1;
        if (at[i] >= 0)
            p[i] = tgt[at[i]];
    }
    const double a = cfg.xyzaK * p[3], ox = cfg.xyzaOffset[0], oy = cfg.xyzaOffset[1];
    const double x = p[0] + ox * std::cos(a) - oy * std::sin(a);
    const double y = p[1] + ox * std::sin(a) + oy * std::cos(a);
    if (at[0] >= 0)
        tgt[at[0]] = int32_t(x);
    if (at[1] >= 0)
        tgt[at[1]] = int32_t(y);
}

bool InRange(int32_t v) {
    return v >= kPosMin && v <= kPosMax;
}

} // namespace

// A line names its target axes by mask; the others stay where they are, so the line's end is the crd's
// whole new position.
int16_t CrdSegLineXYZ(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgt, int count, double velEnd,
                      double vel, double synAcc, int16_t lookaheadDis) {
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return kLineCodes.idx;
    HostState& hs = Host(); // resolved once: the line is the hot path
    CrdHost& host = hs.crd[0][idx];
    const CrdHostConfig& cfg = hs.cfg[0][idx];
    if (const int16_t r = CheckMotionAt(cfg, kLineCodes, velEnd, vel, synAcc, lookaheadDis))
        return r;
    const int axes = cfg.axisCount > 4 ? 4 : cfg.axisCount;
    const unsigned named = TargetAxes(mask, axes);
    if (!tgt || CountBits(uint8_t(named)) > count) // a named axis would find no value
        return kErrAxisMask;
    if (cfg.jointTrans == 1)
        JointTransform(cfg, mask, tgt, count);
    int32_t pos[4], end[4];
    CurrentPosAt(host.f, idx, pos);
    const int32_t* next = tgt;
    bool moves = false;
    for (int i = 0; i < 4; ++i) {
        end[i] = named >> i & 1u ? *next++ : pos[i];
        moves = moves || end[i] != pos[i];
    }
    if (!moves) {
        SegRecord zero = Blank(kSegZeroLine, segNo);
        SubmitAt(host, idx, &zero, 0, 0); // a zero-length line marks its segment number only
        return 0;
    }
    if (host.f.ready == 1)
        for (int i = 0; i < axes; ++i)
            if (!InRange(end[i]))
                return kErrTargetRange;
    // Built where the planner will queue it, so that the push copies nothing.
    SegRecord local;
    SegRecord& r = host.f.ready == 1 ? host.planner.Incoming() : local;
    BlankAt(&r, kSegLine, segNo, 1, kShapeLine);
    memcpy(r.u.motion.m.endPos, end, sizeof end);
    SetMotion(&r, velEnd, vel, synAcc, lookaheadDis);
    return SubmitMotionAt(host, idx, &r, [&end](CrdHostRecord& f) { memcpy(f.lastTarget, end, sizeof end); });
}

int16_t CrdSegLineXYZA(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgt, int count, double velEnd,
                       double vel, double synAcc, int16_t lookaheadDis) {
    return CrdSegLineXYZ(crd, segNo, mask, tgt, count, velEnd, vel, synAcc, lookaheadDis);
}

// ---- planar arcs -------------------------------------------------------------------------------------

namespace {

enum class ArcForm : uint8_t { Radius, Centre, Middle };

// The plane's first and second coordinate as crd axes, its record kind and its codes by form.
struct PlaneInfo {
    int a, b;
    uint16_t kind;
    uint8_t shapeRadius, shapeCentre;
    MotionCodes radius, centre;
};

const PlaneInfo& InfoOf(ArcPlane plane) {
    static const PlaneInfo kXY{0,
                               1,
                               kSegArcXY,
                               kShapeArcRadiusXY,
                               kShapeArcCentreXY,
                               {1162, 1163, 0, 1164, 1165},
                               {1166, 1167, 0, 1168, 1169}};
    static const PlaneInfo kYZ{1,
                               2,
                               kSegArcYZ,
                               kShapeArcRadiusYZ,
                               kShapeArcCentreYZ,
                               {806, 807, 808, 809, 810},
                               {815, 816, 808, 817, 818}};
    static const PlaneInfo kZX{2,
                               0,
                               kSegArcZX,
                               kShapeArcRadiusZX,
                               kShapeArcCentreZX,
                               {811, 812, 808, 813, 814},
                               {819, 820, 808, 821, 822}};
    return plane == ArcPlane::YZ ? kYZ : plane == ArcPlane::ZX ? kZX : kXY;
}

constexpr MotionCodes kPppCodes{1170, 1171, 0, 1172, 1173};

// A planar arc from the current position to tgt; `point` (centre or middle point, plane coordinates)
// is placed on the crd axes with the axis outside the plane at its current value.
int16_t PlanarArc(uint16_t crd, uint32_t segNo, ArcPlane plane, ArcForm form, const int32_t tgt[2],
                  const int32_t point[2], double radius, int16_t dir, double velEnd, double vel,
                  double synAcc, int16_t lookaheadDis) {
    const PlaneInfo& p = InfoOf(plane);
    const MotionCodes& codes = form == ArcForm::Middle   ? kPppCodes
                               : form == ArcForm::Radius ? p.radius
                                                         : p.centre;
    if (const int16_t r = CheckMotion(crd, codes, velEnd, vel, synAcc, lookaheadDis))
        return r;
    if (form == ArcForm::Radius && !Finite(radius))
        return kErrArcRadius;
    if (!tgt || (form != ArcForm::Radius && !point))
        return kErrArgs;
    const int idx = BuilderIndex(crd);
    int32_t pos[4];
    CurrentPos(idx, pos);
    const uint8_t shape = form == ArcForm::Middle   ? uint8_t(kShapeArcMidXY)
                          : form == ArcForm::Radius ? p.shapeRadius
                                                    : p.shapeCentre;
    SegRecord r = Blank(p.kind, segNo, 1, shape);
    if (form != ArcForm::Middle)
        r.u.arc.dir = uint16_t(Dir16(dir));
    if (form == ArcForm::Radius) {
        r.u.arc.radius = radius;
    } else {
        for (int i = 0; i < 3; ++i)
            r.u.arc.point[i] = pos[i];
        r.u.arc.point[p.a] = point[0];
        r.u.arc.point[p.b] = point[1];
    }
    NewPos np;
    np.Set(p.a, tgt[0]);
    np.Set(p.b, tgt[1]);
    for (int i = 0; i < 4; ++i)
        r.u.motion.m.endPos[i] = (np.mask >> i) & 1 ? np.v[i] : pos[i];
    SetMotion(&r, velEnd, vel, synAcc, lookaheadDis);
    return SubmitMotion(crd, &r, np);
}

} // namespace

int16_t CrdSegArcRadius(uint16_t crd, uint32_t segNo, ArcPlane plane, const int32_t tgt[2], double radius,
                        int16_t dir, double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    return PlanarArc(crd, segNo, plane, ArcForm::Radius, tgt, nullptr, radius, dir, velEnd, vel, synAcc,
                     lookaheadDis);
}

int16_t CrdSegArcCenter(uint16_t crd, uint32_t segNo, ArcPlane plane, const int32_t tgt[2],
                        const int32_t cent[2], int16_t dir, double velEnd, double vel, double synAcc,
                        int16_t lookaheadDis) {
    return PlanarArc(crd, segNo, plane, ArcForm::Centre, tgt, cent, 0, dir, velEnd, vel, synAcc,
                     lookaheadDis);
}

int16_t CrdSegArcPPP(uint16_t crd, uint32_t segNo, const int32_t mid[2], const int32_t tgt[2], double velEnd,
                     double vel, double synAcc, int16_t lookaheadDis) {
    return PlanarArc(crd, segNo, ArcPlane::XY, ArcForm::Middle, tgt, mid, 0, 0, velEnd, vel, synAcc,
                     lookaheadDis);
}

// ---- helix, 3-D arc, ellipse -----------------------------------------------------------------------------

int16_t CrdSegHelixCenter(uint16_t crd, uint32_t segNo, const int32_t tgt[3], const int32_t cent[2],
                          int16_t dir, double rounds, double velEnd, double vel, double synAcc,
                          int16_t lookaheadDis) {
    const int idx = BuilderIndex(crd);
    if (idx >= 0 && ConfigOf(idx).configured == 1 && !Positive(rounds))
        return 1178; // turns come before the velocities
    if (const int16_t r = CheckMotion(crd, {1174, 1175, 0, 1176, 1177}, velEnd, vel, synAcc, lookaheadDis))
        return r;
    if (!tgt || !cent)
        return kErrArgs;
    int32_t pos[4];
    CurrentPos(idx, pos);
    SegRecord r = Blank(kSegHelix, segNo, 1, kShapeHelix);
    r.u.helix.dir = uint16_t(Dir16(dir));
    r.u.helix.centre[0] = cent[0];
    r.u.helix.centre[1] = cent[1];
    r.u.helix.rounds = rounds;
    NewPos np;
    for (int i = 0; i < 3; ++i)
        np.Set(i, tgt[i]);
    for (int i = 0; i < 4; ++i)
        r.u.motion.m.endPos[i] = i < 3 ? tgt[i] : pos[i];
    SetMotion(&r, velEnd, vel, synAcc, lookaheadDis);
    return SubmitMotion(crd, &r, np);
}

int16_t CrdSegArc3D(uint16_t crd, uint32_t segNo, int32_t mid[3], int32_t tgt[3], double velEnd, double vel,
                    double synAcc, int16_t lookaheadDis, bool circle) {
    if (const int16_t r = CheckMotion(crd, {671, 672, 675, 673, 674}, velEnd, vel, synAcc, lookaheadDis))
        return r;
    if (!mid || !tgt)
        return kErrArgs;
    const int idx = BuilderIndex(crd);
    if (ConfigOf(idx).jointTrans == 1) {
        JointTransform(ConfigOf(idx), 7, mid, 3);
        JointTransform(ConfigOf(idx), 7, tgt, 3);
    }
    int32_t pos[4];
    CurrentPos(idx, pos);
    SegRecord r = Blank(kSegArc3D, segNo, 1, kShapeArc3D);
    r.u.arc3d.circle = circle ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        r.u.arc3d.mid[i] = mid[i];
    const int32_t* end = circle ? pos : tgt; // a circle's end fields hold where it starts and ends
    r.u.arc3d.endX = end[0];
    r.u.arc3d.endY = end[1];
    r.u.arc3d.endZ = end[2];
    NewPos np;
    for (int i = 0; i < 3 && !circle; ++i)
        np.Set(i, tgt[i]);
    for (int i = 0; i < 4; ++i)
        r.u.motion.m.endPos[i] = i < 3 ? tgt[i] : pos[i];
    SetMotion(&r, velEnd, vel, synAcc, lookaheadDis);
    return SubmitMotion(crd, &r, np);
}

int16_t CrdSegEllipse(uint16_t crd, uint32_t segNo, double ratio, const int32_t cent[2], int16_t dir,
                      double vel, double synAcc) {
    constexpr int16_t kRatioOrAcc = 1169;
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return 1166;
    if (ConfigOf(idx).configured != 1)
        return 1167;
    if (!Positive(vel))
        return 1168;
    if (!Positive(synAcc) || !(ratio >= 0.05 && ratio <= 1.0))
        return kRatioOrAcc;
    if (!cent)
        return kErrArgs;
    int32_t pos[4];
    CurrentPos(idx, pos);
    SegRecord r = Blank(kSegEllipse, segNo, 2, kShapeEllipse);
    r.u.ellipse.dir = uint16_t(Dir16(dir));
    r.u.ellipse.centre[0] = cent[0];
    r.u.ellipse.centre[1] = cent[1];
    r.u.ellipse.startAngle = std::atan2(double(cent[1]) - pos[1], double(cent[0]) - pos[0]);
    r.u.ellipse.ratio = ratio;
    for (int i = 0; i < 4; ++i)
        r.u.motion.m.endPos[i] = pos[i]; // closed: it ends where it starts
    SetMotion(&r, 0, vel, synAcc, 1);
    return SubmitMotion(crd, &r, NewPos{});
}

} // namespace vyl::crd
