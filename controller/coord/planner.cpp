// The look-ahead planner: window, segment preparation, corner limits and the end-velocity pass.
//
// Units: positions and lengths in pulses, velocities in pulses/ms, accelerations in pulses/ms², times
// in ms, corner angles in degrees.
//
// Steps of a push:
//   1. Clamp: a motion record's vel and acc are lowered to the crd's velMax and accMax. Other kinds are
//      not touched (their bytes 72..83 carry other fields).
//   2. Axis time floor: an accompanying axis move (kind 8) sets the shortest time the next motion
//      segment may take: the largest |move| / axis velocity limit over its axes.
//   3. Room: a full window first hands out its head (below); a push is never refused for space.
//   4. Prepare the new segment at the tail: its start is the end of the segment before it (sentPos
//      when the window is empty); lines measure the Euclidean distance over the four axes, curves go to
//      the geometry routines, every other kind has length 0 and stands at its start. A refused geometry
//      leaves the window as it was. The time floor lowers vel so that length / vel >= floor.
//   5. Curve limit: a curve's vel is at most sqrt(a·R), R its tightest bend, a the centripetal
//      acceleration (or the curve's own).
//   6. Corner: with p the previous motion segment and pp the one before it, p's end velocity becomes
//      min(p.vel, n.vel, vCorner): vCorner = T·accMax / sqrt(2(1 - cos A)) for a turn of A degrees
//      (full velocity below slowAng, 0 above stopAng), then lowered so that no axis X, Y, Z changes its
//      velocity by more than dvMax. Curves take part through chord points on their tangents. A p whose
//      flow is 2 keeps the caller's end velocity, but no faster than its own vel or n's.
//
// Handing out the head (window full, or draining):
//   - End velocity, in v² (no square roots): the last motion segment of the window ends at rest, so
//     does every segment followed by a stopping kind before the next motion, and every other segment j
//     may end no faster than its corner limit velEnd(j). The head may end at w with
//     w = min over j of (limit(j)² + sum of 2·acc·length of the motion segments after the head up to j),
//     which is what a backward pass w(i) = min(limit(i)², w(next) + 2·acc(next)·length(next)) gives,
//     and no faster than it can reach from startVel: min(w, startVel² + 2·acc·length). Together these
//     are the greatest profile that keeps |vE² - vS²| <= 2·a·L on every segment; only the head's value
//     is kept. The least term is a sliding minimum over the window (end_velocity.cpp): the part of the
//     window that another segment already undercuts is settled and never looked at again.
//   - Event limit: the head's vel is lowered so that it cruises for at least evt ms.
//   - The head goes to the output (planner_output.cpp), startVel and sentPos advance, the window shifts.
//
// Invariants: records leave in the order they came; end velocities are never above the segment's own
// vel nor the next motion segment's vel; the last segment of a drained stream ends at rest; velocities
// are only ever lowered.
//
// Cost: a push and a hand-out are amortised O(1) at any window depth; a record is copied once, into the
// window, and leaves from there. Nothing is allocated after Open. The window is a ring of sequence numbers.
//
// Known limits: the curve-limit radius of a helix is its XY radius (the true bend is wider); corners are
// measured on X, Y, Z only; a segment of flow 2 keeps its velEnd as a limit but is still brought to rest
// before stopping kinds and at the end of the stream.
#include "planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vyl::crd {

namespace {

constexpr uint64_t kNoSeq = std::numeric_limits<uint64_t>::max();
constexpr double kCosLimit = 0.9999999999999;
constexpr double kRadToDeg = 180.0 / 3.141592653589793;

void ToPoint(const int32_t p[4], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = p[i];
}

// The direction and length of the straight leg a -> b over X, Y, Z.
void Direction(const double a[3], const double b[3], double dir[3], double* length) {
    double d[3], s = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = b[i] - a[i];
        s += d[i] * d[i];
    }
    *length = std::sqrt(s);
    const double inv = *length > 0 ? 1.0 / *length : 0.0;
    for (int i = 0; i < 3; ++i)
        dir[i] = d[i] * inv;
}

// A line's Euclidean length over the four axes; its direction and length over X, Y, Z are kept for the
// corners it takes part in.
double MeasureLine(const int32_t start[4], const int32_t end[4], SlotShape* sh) {
    double a[3], b[3];
    ToPoint(start, a);
    ToPoint(end, b);
    Direction(a, b, sh->dir, &sh->length3);
    const double dA = double(end[3]) - double(start[3]);
    return dA == 0 ? sh->length3 : std::sqrt(sh->length3 * sh->length3 + dA * dA);
}

} // namespace

// ---- window ---------------------------------------------------------------------------------------------

bool CrdPlanner::Open(int depth) {
    Close();
    if (depth < 2)
        return false;
    const size_t ring = RingSize(depth + kOutBatch + 1);
    m_slot.reset(new (std::nothrow) WindowSlot[ring]);
    m_curve.reset(new (std::nothrow) CurveGeom[ring]);
    if (!m_slot || !m_curve || !m_ends.Open(depth)) {
        Close();
        return false;
    }
    m_depth = depth;
    m_slotMask = ring - 1;
    Clear();
    return true;
}

void CrdPlanner::Close() {
    m_slot.reset();
    m_curve.reset();
    m_ends.Close();
    m_depth = 0;
    m_slotMask = 0;
    Clear();
}

void CrdPlanner::Clear() {
    m_head = 0;
    m_queued = 0;
    m_haveMotion = false;
    m_startVel = 0;
    m_outCnt = 0;
    m_cross.pending = false;
    m_ends.Clear();
}

// Turns beyond stopAng stop and turns below slowAng keep full velocity: compared as cosines, which fall
// as the turn grows from 0 to 180 degrees.
void CrdPlanner::SetParams(const PlannerParams& p) {
    m_p = p;
    auto cosOf = [](double deg) { return std::cos(std::clamp(deg, 0.0, 180.0) / kRadToDeg); };
    m_cosSlow = p.slowAng <= 0 ? 2.0 : p.slowAng >= 180 ? -2.0 : cosOf(p.slowAng);
    m_cosStop = p.stopAng >= 180 ? -2.0 : p.stopAng <= 0 ? 2.0 : cosOf(p.stopAng);
}

void CrdPlanner::SetSentPos(const int32_t pos[4]) {
    memcpy(m_sentPos, pos, sizeof m_sentPos);
}

void CrdPlanner::SetAxisPositions(const int32_t pos[kTrackedAxes]) {
    memcpy(m_axisPos, pos, sizeof m_axisPos);
    std::fill(m_axisVelMax, m_axisVelMax + kTrackedAxes, 0.0);
}

void CrdPlanner::ResetCrossing() {
    m_cross.pending = false;
    m_cross.lastVel = 0;
    memcpy(m_cross.start, m_sentPos, sizeof m_cross.start);
}

bool CrdPlanner::InWindow(uint64_t seq) const {
    return seq != kNoSeq && seq >= m_head && seq < m_head + uint64_t(m_queued);
}

// ---- push -------------------------------------------------------------------------------------------------

int16_t CrdPlanner::Push(const SegRecord& in) {
    if (!IsOpen())
        return kErrNotPlanning;
    const bool motion = IsMotionKind(in.kind);
    if (motion && !(in.u.motion.m.vel > 0 && in.u.motion.m.acc > 0))
        return kErrBadMotion;
    if (in.kind == kSegAxMove && m_p.timeFloorEn)
        return PushAxisMove(in);
    return Queue(in, motion);
}

// The accompanying axes' move sets the time floor of the next motion segment once it is queued.
int16_t CrdPlanner::PushAxisMove(const SegRecord& in) {
    const AxisFloor floor = AxisTimeFloor(in);
    const int16_t r = Queue(in, false);
    if (r == 0) {
        memcpy(m_axisPos, floor.axisPos, sizeof m_axisPos);
        m_timeFloor = floor.floor;
    }
    return r;
}

[[gnu::always_inline]] inline int16_t CrdPlanner::Queue(const SegRecord& in, bool motion) {
    while (m_queued >= m_depth) {
        const int16_t r = HandOutHead();
        if (r != 0 && r != kDrained)
            return r;
    }
    SegRecord& s = m_slot[Slot(m_head + uint64_t(m_queued))].rec; // the one copy: straight into the window
    if (&s != &in) // a hand-out keeps m_head + m_queued: a record built in Incoming() is already there
        s = in;
    if (motion)
        ClampToLimits(&s);
    return Append(s, motion);
}

void CrdPlanner::ClampToLimits(SegRecord* s) const {
    SegMotionTail& m = s->u.motion.m;
    if (m.vel > m_p.velMax)
        m.vel = m_p.velMax;
    if (m.acc > m_p.accMax)
        m.acc = m_p.accMax;
}

// The accompanying axes of a kind 8 move run beside the next motion segment, which must last as long
// as the slowest of them. Computed before the push, kept only when it succeeds.
CrdPlanner::AxisFloor CrdPlanner::AxisTimeFloor(const SegRecord& s) {
    AxisFloor f;
    memcpy(f.axisPos, m_axisPos, sizeof f.axisPos);
    const SegAxMove& a = s.u.axMove;
    const int n = std::min<int>(a.count, 6);
    for (int e = 0; e < n; ++e) {
        const int axis = a.axis[e];
        if (axis >= kTrackedAxes)
            continue;
        const int64_t target = a.target[e];
        const int64_t from = f.axisPos[axis];
        const int64_t to = a.relative ? from + target : target;
        f.axisPos[axis] = int32_t(to);
        if (!(m_axisVelMax[axis] > 0))
            m_axisVelMax[axis] = m_sink ? m_sink->AxisMaxVel(axis) : 0;
        if (m_axisVelMax[axis] > 0)
            f.floor = std::max(f.floor, std::fabs(double(to - from)) / m_axisVelMax[axis]);
    }
    return f;
}

// Queues the record already written to the window's next slot; motionKind tells whether its kind moves.
[[gnu::always_inline]] inline int16_t CrdPlanner::Append(const SegRecord& s, bool motionKind) {
    const uint64_t seq = m_head + uint64_t(m_queued);
    const int k = Slot(seq);
    if (motionKind && s.flow != 2)
        m_slot[k].rec.u.motion.m.velEnd = 0;
    const bool empty = m_queued == 0;
    bool floorUsed = false;
    const int16_t r = Prepare(k, empty ? m_sentPos : m_plannedPos, empty, motionKind, &floorUsed);
    if (r != 0)
        return r; // the slot is not counted: a refused segment never leaves
    ++m_queued;
    memcpy(m_plannedPos, m_slot[k].shape.end, sizeof m_plannedPos);
    if (floorUsed)
        m_timeFloor = 0;
    const bool lastInWindow = m_haveMotion && InWindow(m_lastMotion);
    if (!m_slot[k].plan.motion) {
        if (m_slot[k].plan.stop && lastInWindow)
            m_slot[Slot(m_lastMotion)].plan.stopAfter = true;
        return 0;
    }
    CurveLimit(k);
    const uint64_t p = lastInWindow ? m_lastMotion : kNoSeq;
    m_slot[k].shape.prevMotion = p;
    m_lastMotion = seq;
    m_haveMotion = true;
    m_ends.AddMotion(seq, m_slot[k].plan.twoAL);
    if (m_slot[k].plan.flow == 2)
        KeepCallersEnd(k, m_slot[k].rec.u.motion.m.vel);
    if (p == kNoSeq)
        return 0;
    if (m_slot[Slot(p)].plan.flow == 2)
        KeepCallersEnd(Slot(p), m_slot[k].rec.u.motion.m.vel);
    else
        Corner(m_slot[Slot(p)].shape.prevMotion, p, seq);
    m_ends.SetLimit(p, EndLimit2(p));
    return 0;
}

// What a motion segment of the window may end at, squared, once the next motion segment is known.
double CrdPlanner::EndLimit2(uint64_t seq) const {
    const SlotPlan& p = m_slot[Slot(seq)].plan;
    return p.flow == 0 || p.stopAfter ? 0.0 : double(p.velEnd) * p.velEnd;
}

// A segment of flow 2 keeps the caller's end velocity instead of a corner limit, but never ends faster
// than it runs itself (vel is already within velMax) nor than the next segment runs.
void CrdPlanner::KeepCallersEnd(int k, float vel) {
    m_slot[k].plan.velEnd = std::min(m_slot[k].plan.velEnd, vel);
}

// Measures slot k, which starts at `start`, and fills its plan. Changes nothing outside the slot.
inline int16_t CrdPlanner::Prepare(int k, const int32_t start[4], bool windowEmpty, bool motionKind,
                                   bool* floorUsed) {
    SegRecord& s = m_slot[k].rec;
    SlotShape& sh = m_slot[k].shape;
    memcpy(sh.start, start, sizeof sh.start);
    sh.curved = false;
    sh.prevMotion = kNoSeq;
    double length = 0;
    if (s.kind == kSegLine) {
        length = MeasureLine(start, s.u.motion.m.endPos, &sh);
    } else if (motionKind) { // a curve
        const int16_t r = MeasureCurve(s, start, windowEmpty, m_p.arcDiff, &m_curve[k], &length);
        if (r != 0)
            return r;
        WriteBackCurve(&s, m_curve[k]);
        sh.curved = true;
    } else {
        memcpy(s.u.motion.m.endPos, start, sizeof s.u.motion.m.endPos);
    }
    const bool circle = s.kind == kSegArc3D && s.u.arc3d.circle > 0;
    memcpy(sh.end, circle ? start : s.u.motion.m.endPos, sizeof sh.end);
    s.u.motion.m.length = length;
    sh.length = length;
    SegMotionTail& m = s.u.motion.m;
    const bool moves = s.shape >= kShapeLine && s.shape <= kShapeEllipse;
    if (m_timeFloor > 0 && moves && m_p.timeFloorEn) {
        *floorUsed = true;
        if (length > 0 && length / m.vel < m_timeFloor)
            m.vel = float(length / m_timeFloor);
    }
    SlotPlan& p = m_slot[k].plan;
    p.motion = length > 0 && motionKind;
    p.twoAL = p.motion ? 2.0 * m.acc * length : 0.0;
    p.velEnd = p.motion ? m.velEnd : 0.0f;
    p.flow = s.flow;
    p.stop = !motionKind && IsStoppingKind(s);
    p.stopAfter = false;
    return 0;
}

// A curve may not run faster than its centripetal acceleration allows at its tightest bend.
void CrdPlanner::CurveLimit(int k) {
    const SlotShape& sh = m_slot[k].shape;
    if (!sh.curved)
        return;
    SegMotionTail& m = m_slot[k].rec.u.motion.m;
    const double a = m_p.centAccEn && m_p.centAcc > 0 ? m_p.centAcc : m.acc;
    const double v = std::sqrt(a * m_curve[k].curvatureRadius);
    if (v < m.vel)
        m.vel = float(v);
}

// ---- corner ----------------------------------------------------------------------------------------------

inline void CrdPlanner::Corner(uint64_t pp, uint64_t p, uint64_t n) {
    const int kp = Slot(p), kn = Slot(n);
    const SlotShape& sp = m_slot[kp].shape;
    const SlotShape& sn = m_slot[kn].shape;
    LegView in{sp.dir, sp.length3}, out{sn.dir, sn.length3};
    Leg legIn, legOut;
    if (sp.curved || sn.curved || sp.end[0] != sn.start[0] || sp.end[1] != sn.start[1] ||
        sp.end[2] != sn.start[2]) { // else two lines that meet: their own directions, nothing to measure
        legIn = LegIn(kp);
        legOut = LegOut(kp, kn);
        in = {legIn.dir, legIn.length};
        out = {legOut.dir, legOut.length};
        if (sp.curved && m_p.shortLine)
            CurvatureAtCorner(pp, kp);
    }
    bool stop = false;
    const double v = CornerLimit(kp, kn, in, out, &stop);
    m_slot[kp].plan.velEnd = stop ? 0.0f : float(v);
}

// The leg into the corner at the end of p: a line itself, or a curve's chord to its end.
CrdPlanner::Leg CrdPlanner::LegIn(int kp) const {
    const SlotShape& sp = m_slot[kp].shape;
    Leg leg;
    if (!sp.curved) {
        std::copy(sp.dir, sp.dir + 3, leg.dir);
        leg.length = sp.length3;
        return leg;
    }
    double P0[3], P1[3];
    ToPoint(sp.end, P1);
    ChordPointBehind(m_curve[kp], P1, P0);
    Direction(P0, P1, leg.dir, &leg.length);
    return leg;
}

// The leg out of the corner at the end of p: a line that starts there itself, else from p's end to
// the line's end or a chord point of the curve.
CrdPlanner::Leg CrdPlanner::LegOut(int kp, int kn) const {
    const SlotShape& sp = m_slot[kp].shape;
    const SlotShape& sn = m_slot[kn].shape;
    Leg leg;
    if (!sn.curved && sp.end[0] == sn.start[0] && sp.end[1] == sn.start[1] && sp.end[2] == sn.start[2]) {
        std::copy(sn.dir, sn.dir + 3, leg.dir);
        leg.length = sn.length3;
        return leg;
    }
    double P1[3], P2[3];
    ToPoint(sp.end, P1);
    if (sn.curved)
        ChordPointAhead(m_curve[kn], P1, P2);
    else
        ToPoint(sn.end, P2);
    Direction(P1, P2, leg.dir, &leg.length);
    return leg;
}

// The corner velocity of the turn from leg `in` to leg `out`; `stop` when the turn exceeds stopAng.
// The least of vp, vn, the turn's own limit T·accMax / sqrt(2(1 - cos A)) (full velocity below slowAng)
// and, per axis, dvMax over the axis's velocity change per unit speed. The root and the divisions are
// taken only where they lower the result.
inline double CrdPlanner::CornerLimit(int kp, int kn, LegView in, LegView out, bool* stop) {
    const double vp = m_slot[kp].rec.u.motion.m.vel, vn = m_slot[kn].rec.u.motion.m.vel;
    if (!(in.length * out.length > 1e-5))
        return std::min(vp, vn);
    const double c = std::clamp(in.dir[0] * out.dir[0] + in.dir[1] * out.dir[1] + in.dir[2] * out.dir[2],
                                -kCosLimit, kCosLimit);
    if (c < m_cosStop) { // the turn exceeds stopAng
        *stop = true;
        return 0;
    }
    double v = std::min(vp, vn);
    if (!(c > m_cosSlow)) {
        const double k = std::max(2 * (1 - c), 1e-7);
        const double ta = m_p.cornerT * m_p.cornerAcc;
        if (ta * ta < k * v * v)
            v = std::sqrt(ta * ta / k);
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double jump = std::fabs(out.dir[axis] - in.dir[axis]); // velocity change per unit speed
        if (jump > 0 && v * jump > m_p.dvMax[axis])
            v = std::max(m_p.dvMax[axis], 0.0) / jump;
    }
    return v;
}

// After a curve with the short-line rule on, the curve and the corner before it obey the curve's
// centripetal limit.
void CrdPlanner::CurvatureAtCorner(uint64_t pp, int kp) {
    SegMotionTail& m = m_slot[kp].rec.u.motion.m;
    const double a = m_p.centAccEn && m_p.centAcc > 0 ? m_p.centAcc : m.acc;
    const double R = m_curve[kp].curvatureRadius;
    if (!(R > 0))
        return;
    const float vR = float(std::sqrt(a * R));
    m.vel = std::min(float(m.vel), vR); // by value: the record is packed
    if (InWindow(pp)) {
        m_slot[Slot(pp)].plan.velEnd = std::min(m_slot[Slot(pp)].plan.velEnd, vR);
        m_ends.LowerLimit(pp, EndLimit2(pp));
    }
}

// ---- hand-out ------------------------------------------------------------------------------------------

[[gnu::always_inline]] inline int16_t CrdPlanner::HandOutHead() {
    const int k = Slot(m_head);
    SegRecord& h = m_slot[k].rec;
    const bool motion = m_slot[k].plan.motion;
    if (motion) {
        const double startVel2 = double(m_startVel) * m_startVel;
        h.u.motion.m.velEnd =
            float(std::sqrt(std::max(0.0, m_ends.HeadEnd2(m_head, startVel2, m_slot[k].plan.twoAL))));
        if (m_p.evt > 0)
            EventLimit(k);
    }
    const int16_t r = m_p.crossing ? Output(&h, m_slot[k].shape.end, false) : Join(h);
    if (r != 0)
        return r; // the head stays; the next push or flush tries again
    if (motion)
        m_startVel = h.u.motion.m.velEnd;
    memcpy(m_sentPos, m_slot[k].shape.end, sizeof m_sentPos);
    ++m_head;
    --m_queued;
    m_ends.Leave(m_head);
    if (m_queued > 0) {
        WarmHead();
        return 0;
    }
    const int16_t f = Output(nullptr, nullptr, true);
    return f == 0 ? kDrained : f;
}

// The next head leaves at the next push; its slot was last touched a whole window ago.
void CrdPlanner::WarmHead() const {
    const char* slot = reinterpret_cast<const char*>(&m_slot[Slot(m_head)]);
    for (size_t at = 0; at < sizeof(WindowSlot); at += 64)
        __builtin_prefetch(slot + at);
    m_ends.Warm(m_head);
}

inline void CrdPlanner::EventLimit(int k) {
    SegMotionTail& m = m_slot[k].rec.u.motion.m;
    double L = m.length;
    const SegRecord& s = m_slot[k].rec;
    if (s.kind == kSegHelix && s.u.helix.rounds > 1.0)
        L = m_curve[k].planarPath / s.u.helix.rounds;
    m.vel = float(EventLimitedVel(L, m.acc, m_startVel, m.velEnd, m.vel, m_p.evt));
}

int16_t CrdPlanner::Flush() {
    if (!IsOpen())
        return 0;
    if (m_queued == 0) {
        if (m_outCnt == 0)
            return 0;
        const int16_t r = SendOut(); // left over from a failed send: never end the motion without it
        if (r == 0 && m_sink)
            m_sink->StreamEnded();
        return r;
    }
    for (;;) {
        const int16_t r = HandOutHead();
        if (r == kDrained)
            return 0;
        if (r != 0)
            return r;
    }
}

// ---- pure formulas ---------------------------------------------------------------------------------------

// Cruising for evt ms is possible while the time at the higher end velocity, t = (L - s) / hi (s the
// distance the velocity change takes), exceeds evt; the peak velocity is then the root below, unless vm
// is lower. Both tests are made without dividing and the root is taken only when it can matter.
double EventLimitedVel(double L, double a, double vS, double vE, double vm, double evt) {
    if (vS == vm || vE == vm || !(a > 0))
        return vm;
    const double change = std::fabs(vE * vE - vS * vS); // 2·a·s
    const double hi = std::max(vS, vE);
    const bool cruises = hi < 1e-11 ? evt < 99999999999999.0 : 2 * a * evt * hi < 2 * a * L - change;
    if (!cruises)
        return std::min(vm, vE <= vS ? vS : vE);
    const double ae = a * evt, root2 = ae * ae + 2 * (vS * vS + vE * vE + 2 * a * L);
    if (root2 >= (2 * vm + ae) * (2 * vm + ae))
        return vm;
    return std::min(vm, (std::sqrt(root2) - ae) / 2);
}

double TrapezoidTime(double vS, double vel, double velEnd, double length, double acc) {
    if (!(acc > 0) || !(vel > 0))
        return 0;
    const double ta = std::fabs(vel - vS) / acc, sa = ta * (vS + vel) / 2;
    const double td = std::fabs(velEnd - vel) / acc, sd = td * (vel + velEnd) / 2;
    if (length >= sa + sd)
        return ta + td + (length - sa - sd) / vel;
    const double vp = std::sqrt((2 * acc * length + velEnd * velEnd + vS * vS) / 2);
    return std::fabs(vS - vp) / acc + std::fabs(velEnd - vp) / acc;
}

double BatchExecutionTime(const SegRecord* const* records, int count, float* vS) {
    double t = 0;
    for (int i = 0; i < count; ++i) {
        const SegRecord& r = *records[i];
        if (r.kind == kSegDelay) {
            t += double(uint32_t(uint64_t(r.u.delay.delayMs)));
        } else if (r.shape != kShapeNone) {
            const SegMotionTail& m = r.u.motion.m;
            t += TrapezoidTime(*vS, m.vel, m.velEnd, m.length, m.acc);
            *vS = m.velEnd;
        }
    }
    return t;
}

} // namespace vyl::crd
