// The end velocity of the window's head (the planner's hand-out rule, see planner.cpp) without a scan.
//
// With reach(j) the sum of 2·acc·length over the motion segments up to and including j, the head h may
// end at w(h) = min over the motion segments j of the window of (reach(j) + limit(j)²) - reach(h), where
// limit(j) is j's end limit (0 for the window's last motion segment, for a segment followed by a stopping
// kind and for flow 0), and no faster than it can reach from the end velocity before it. So the head's
// end velocity only needs the least key(j) = reach(j) + limit(j)² over the window: a sliding minimum.
//
// Invariants: the queue holds, oldest first, every motion segment of the window whose limit is known and
// that no later such segment undercuts (a later key at most as large settles it for good: it is never the
// least again while the later one stays); keys therefore ascend from front to back. The last motion
// segment's limit is 0 until another follows; its key is reach(last) itself, kept aside. A limit is set
// once, when the next motion segment arrives; only the corner rule after a curve may lower the limit set
// just before, which is then still the queue's last entry.
//
// Cost: each segment enters and leaves the queue at most twice, so a push and a hand-out are amortised
// O(1) at any depth. Sums are carried in two doubles (about 106 bits) and rebased once per window, so
// the difference of two reaches loses nothing a direct sum over the window would keep.
#include "end_velocity.h"

#include <algorithm>
#include <new>

namespace vyl::crd {

size_t RingSize(int depth) {
    size_t n = 1;
    while (n < size_t(depth))
        n *= 2;
    return n;
}

bool EndVelocityQueue::Open(int depth) {
    Close();
    const size_t ring = RingSize(depth);
    m_reach.reset(new (std::nothrow) Sum[ring]);
    m_cand.reset(new (std::nothrow) Candidate[ring]);
    if (!m_reach || !m_cand) {
        Close();
        return false;
    }
    m_depth = depth;
    m_mask = ring - 1;
    Clear();
    return true;
}

void EndVelocityQueue::Close() {
    m_reach.reset();
    m_cand.reset();
    m_depth = 0;
    m_mask = 0;
    Clear();
}

void EndVelocityQueue::Clear() {
    m_lastReach = Sum{};
    m_front = 0;
    m_count = 0;
    m_sinceRebase = 0;
}

void EndVelocityQueue::LowerLimit(uint64_t seq, double limit2) {
    if (m_count == 0)
        return;
    const int back = At(m_count - 1);
    const Sum key = m_reach[Slot(seq)].Plus(limit2);
    if (m_cand[back].seq != seq || !(key < m_cand[back].key))
        return; // settled by nothing later: it is the last entry, or it left with the head
    --m_count;
    Insert(seq, key);
}

// Keeps the sums near the window's own size: every reach and key less the same amount.
void EndVelocityQueue::Rebase() {
    m_sinceRebase = 0;
    const Sum base = m_lastReach;
    for (uint64_t i = 0; i <= m_mask; ++i)
        m_reach[i] = m_reach[i].Minus(base);
    for (int i = 0; i < m_count; ++i) {
        Sum& key = m_cand[At(i)].key;
        key = key.Minus(base);
    }
    m_lastReach = Sum{};
}

} // namespace vyl::crd
