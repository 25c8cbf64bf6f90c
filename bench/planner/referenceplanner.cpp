// The reference two-pass planner (see referenceplanner.h). The corner rule is the planner's own:
// vCorner = T·a / sqrt(2(1 - cos A)), no faster than either line.
#include "referenceplanner.h"

#include <algorithm>
#include <cmath>

namespace plannerbench {

namespace {
constexpr double kCornerTA = 1000.0; // T (1 ms) times the corner acceleration (1000 pulses/ms²)
}

CReferencePlanner::CReferencePlanner(int depth) : m_depth(depth), m_ring(new Block[size_t(depth)]) {}

long CReferencePlanner::Push(double x, double y, double vel, double acc) {
    const double dx = x - m_x, dy = y - m_y, len = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length is dropped as well as a zero one, before the
    // direction is divided by it.
    if (!(len > 0))
        return m_out;
    // In a full ring m_tail equals m_head, so the oldest line has to leave before its slot is
    // written.
    if (m_count == m_depth)
        HandOut();
    Block& b = m_ring[m_tail];
    b.ux = dx / len;
    b.uy = dy / len;
    b.twoAL = 2 * acc * len;
    b.vel2 = vel * vel;
    // This is 2(1 - cos A) from the two unit directions. A 90 degree turn gives 2 and a squared
    // limit of 500,000, about 707 pulses/ms; straight on gives nearly 0, where only the line
    // velocities limit.
    const double k = 2 * (1 - (m_prevUx * b.ux + m_prevUy * b.uy));
    const double corner2 = k > 1e-9 ? kCornerTA * kCornerTA / k : b.vel2;
    b.maxEntry2 = m_count == 0 ? m_lastExit2 : std::min({corner2, b.vel2, m_prevVel2});
    b.entry2 = m_count == 0 ? m_lastExit2 : 0;
    m_prevUx = b.ux;
    m_prevUy = b.uy;
    m_prevVel2 = b.vel2;
    m_x = x;
    m_y = y;
    m_tail = Next(m_tail);
    ++m_count;
    Replan();
    return m_out;
}

void CReferencePlanner::HandOut() {
    const int next = Next(m_head);
    m_lastExit2 = m_count > 1 ? m_ring[next].entry2 : 0;
    // The marker must not stay on the freed slot, because both passes of Replan are bounded by it.
    if (m_planned == m_head)
        m_planned = next;
    m_head = next;
    --m_count;
    ++m_out;
}

void CReferencePlanner::Replan() {
    int i = Prev(m_tail);
    Block* next = &m_ring[i];
    next->entry2 = std::min(next->maxEntry2, next->twoAL); // the newest line ends at rest
    if (i == m_planned)
        return;
    for (i = Prev(i); i != m_planned; i = Prev(i)) { // backward
        Block& cur = m_ring[i];
        if (cur.entry2 != cur.maxEntry2)
            cur.entry2 = std::min(cur.maxEntry2, next->entry2 + cur.twoAL);
        next = &cur;
    }
    next = &m_ring[m_planned];
    for (i = Next(m_planned); i != m_tail; i = Next(i)) { // forward
        Block& cur = *next;
        next = &m_ring[i];
        if (cur.entry2 < next->entry2) {
            const double reach = cur.entry2 + cur.twoAL;
            // From rest with twoAL = 4000, the next entry is cut to 4000, about 63 pulses/ms. It
            // then rests on an entry that is already final, so later lines cannot raise it.
            if (reach < next->entry2) {
                next->entry2 = reach;
                m_planned = i;
            }
        }
        if (next->entry2 == next->maxEntry2)
            m_planned = i;
    }
}

} // namespace plannerbench
