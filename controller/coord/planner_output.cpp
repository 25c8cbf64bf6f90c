// The planner's output: the crossing gate and the buffer of seven records that leaves as one batch.
//
// Every record that leaves gets flow 2 (its velocities are planned). Records join the buffer in the
// order they left the window; the buffer goes to the sink when a record is about to join a full
// buffer, and at the end of a drained stream even when short. An output is a transaction: the gate
// decides first, a full buffer is sent next, and only when that send succeeded does anything change, so
// a failed send loses nothing and the same head is offered again by the next push or flush.
//
// Crossing gate (on when crsEn >= 1): a line so short that the path covers it in less than half a
// profile period at crossProp of the mean of its end velocity and the previous line's is held back;
// the lines that follow are absorbed into it while the straight distance from the chain's start stays
// that short. The first longer line leaves in its place, carrying the straight distance as its length
// and the fastest velocity of the chain (what the line before the chain was planned to end at), so the
// controller runs one line from the chain's start to its end. Any other segment releases the
// held line ahead of itself (a stopping kind brings it to rest first), so order is kept. Distances are
// measured over the crd's axes, in pulses; velocities in pulses/ms; the period in ms.
#include "planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyl::crd {

namespace {

// Distance over the crd's axes; all four when the count is not known.
double DistOver(const int32_t a[4], const int32_t b[4], int axes) {
    if (axes < 1 || axes > 4)
        axes = 4;
    double s = 0;
    for (int i = 0; i < axes; ++i) {
        const double d = double(b[i]) - double(a[i]);
        s += d * d;
    }
    return std::sqrt(s);
}

} // namespace

int16_t CrdPlanner::Output(SegRecord* s, const int32_t* end, bool final) {
    const Gate g = Decide(s, end);
    int adds = 0;
    switch (g.act) {
    case GateAct::Pass:
        adds = s ? 1 : 0;
        break;
    case GateAct::Hold:
    case GateAct::Absorb:
        adds = 0;
        break;
    case GateAct::MergeOut:
        adds = 1;
        break;
    case GateAct::ReleaseThenPass:
        adds = s ? 2 : 1;
        break;
    }
    if (m_outCnt + adds > kOutBatch) {
        const int16_t r = SendOut();
        if (r != 0)
            return r;
    }
    Commit(g, s, end);
    if (final && m_outCnt > 0) {
        const int16_t r = SendOut();
        if (r != 0)
            return r;
    }
    if (final && m_sink)
        m_sink->StreamEnded();
    return 0;
}

// What the crossing gate does with s (none: the stream ends). Changes nothing.
CrdPlanner::Gate CrdPlanner::Decide(const SegRecord* s, const int32_t* end) const {
    Gate g;
    if (!m_p.crossing)
        return g;
    const bool pending = m_cross.pending;
    if (!s) {
        g.act = pending ? GateAct::ReleaseThenPass : GateAct::Pass;
        return g;
    }
    const bool motion = s->shape != kShapeNone;
    if (!motion || s->kind != kSegLine) {
        g.act = pending ? GateAct::ReleaseThenPass : GateAct::Pass;
        return g;
    }
    const SegMotionTail& m = s->u.motion.m;
    const double reach = (double(m.velEnd) + m_cross.lastVel) * m_p.crossProp * 0.5 * m_p.periodMs;
    if (pending) {
        g.dist = DistOver(m_cross.start, end, m_p.axisCount);
        g.act = reach > g.dist ? GateAct::Absorb : GateAct::MergeOut;
    } else {
        g.act = reach > m.length ? GateAct::Hold : GateAct::Pass;
    }
    return g;
}

void CrdPlanner::Commit(const Gate& g, SegRecord* s, const int32_t* end) {
    Crossing& c = m_cross;
    switch (g.act) {
    case GateAct::Hold:
        c.pending = true;
        c.held = *s;
        return;
    case GateAct::Absorb:
        c.held.u.motion.m.velEnd = s->u.motion.m.velEnd;
        // By value: a reference to a float of a packed record may be misaligned.
        c.held.u.motion.m.vel = std::max(float(c.held.u.motion.m.vel), float(s->u.motion.m.vel));
        memcpy(c.held.u.motion.m.endPos, s->u.motion.m.endPos, sizeof c.held.u.motion.m.endPos);
        c.held.u.motion.m.length = g.dist;
        return;
    case GateAct::MergeOut: {
        SegRecord merged = *s;
        merged.u.motion.m.length = g.dist;
        merged.u.motion.m.vel = std::max(float(c.held.u.motion.m.vel), float(s->u.motion.m.vel));
        c.pending = false;
        EmitCopy(merged);
        break;
    }
    case GateAct::ReleaseThenPass:
        if (s && IsStoppingKind(*s)) {
            c.held.u.motion.m.velEnd = 0;
            c.lastVel = 0;
        }
        c.pending = false;
        EmitCopy(c.held);
        if (s)
            Emit(*s);
        break;
    case GateAct::Pass:
        if (s)
            Emit(*s);
        break;
    }
    if (!m_p.crossing || !s || s->shape == kShapeNone)
        return;
    // A motion segment left: the next chain starts at its end.
    c.lastVel = s->u.motion.m.velEnd;
    memcpy(c.start, end, sizeof c.start);
}

void CrdPlanner::EmitCopy(const SegRecord& r) {
    SegRecord& o = m_made[m_outCnt];
    o = r;
    o.flow = 2;
    m_out[m_outCnt++] = &o;
}

int16_t CrdPlanner::SendOut() {
    if (m_outCnt == 0)
        return 0;
    const int16_t r = m_sink ? m_sink->SendBatch(m_out, m_outCnt) : 0;
    if (r == 0)
        m_outCnt = 0;
    return r;
}

} // namespace vyl::crd
