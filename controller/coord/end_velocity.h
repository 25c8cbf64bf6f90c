// The end velocity of the window's head as a sliding minimum, so that a hand-out costs the same at any
// window depth. See end_velocity.cpp for the account.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vyl::crd {

// The power of two at or above depth: rings of that size find a slot with a mask.
size_t RingSize(int depth);

class EndVelocityQueue {
public:
    // Room for a window of `depth` segments; false when memory is short.
    bool Open(int depth);
    void Close();
    void Clear(); // an empty window

    // The motion segment `seq` joined the window as its last motion segment; twoAL = 2·acc·length.
    void AddMotion(uint64_t seq, double twoAL) {
        m_lastReach = m_lastReach.Plus(twoAL);
        m_reach[Slot(seq)] = m_lastReach;
    }
    // The motion segment `seq` is followed by another: its end may be no faster than sqrt(limit2).
    void SetLimit(uint64_t seq, double limit2) { Insert(seq, m_reach[Slot(seq)].Plus(limit2)); }
    // The limit set last (for `seq`) is lowered to limit2.
    void LowerLimit(uint64_t seq, double limit2);
    // The squared end velocity of the head `head` (a motion segment of the window, 2·acc·length twoAL),
    // given the squared end velocity startVel2 of the motion segment handed out before it.
    double HeadEnd2(uint64_t head, double startVel2, double twoAL) const {
        Sum least = m_lastReach; // the last motion segment ends at rest
        if (m_count > 0 && m_cand[m_front].key < least)
            least = m_cand[m_front].key;
        const double w = least.Diff(m_reach[Slot(head)]);
        const double reach = startVel2 + twoAL;
        return reach < w ? reach : w;
    }
    // Every segment before `head` has left the window.
    void Leave(uint64_t head) {
        while (m_count > 0 && m_cand[m_front].seq < head) {
            m_front = At(1);
            --m_count;
        }
        if (++m_sinceRebase >= m_depth)
            Rebase();
    }
    // `head` leaves next: its sum is fetched ahead.
    void Warm(uint64_t head) const { __builtin_prefetch(&m_reach[Slot(head)]); }

    // A sum carried in two doubles: value hi + lo, lo the rounding errors of the additions to hi, so that
    // a long running sum keeps every bit a short one would (pulses/ms)².
    struct Sum {
        double hi = 0, lo = 0;
        // hi + v rounded, its rounding error (two-sum) added to lo: the running value's chain is one
        // addition.
        Sum Plus(double v) const {
            const double s = hi + v, bv = s - hi;
            return {s, lo + ((hi - (s - bv)) + (v - bv))};
        }
        Sum Minus(const Sum& b) const { return Sum{hi, lo - b.lo}.Plus(-b.hi); }
        double Diff(const Sum& b) const { return (hi - b.hi) + (lo - b.lo); } // this - b
        bool operator<(const Sum& b) const { return Diff(b) < 0; }
    };

private:
    struct Candidate {
        uint64_t seq;
        Sum key; // reach(seq) + limit²
    };
    int Slot(uint64_t seq) const { return int(seq & m_mask); }
    int At(int i) const { return int(unsigned(m_front + i) & unsigned(m_mask)); }
    // Later entries at least as large as the new key can never be the least again.
    void Insert(uint64_t seq, const Sum& key) {
        while (m_count > 0 && !(m_cand[At(m_count - 1)].key < key))
            --m_count;
        m_cand[At(m_count)] = {seq, key};
        ++m_count;
    }
    void Rebase();

    int m_depth = 0;
    uint64_t m_mask = 0;                 // ring size - 1
    std::unique_ptr<Sum[]> m_reach;      // by slot: 2·acc·length summed up to the segment
    Sum m_lastReach;                     // reach of the window's last motion segment
    std::unique_ptr<Candidate[]> m_cand; // ring: seq and key both ascending from front to back
    int m_front = 0, m_count = 0;
    int m_sinceRebase = 0;
};

} // namespace vyl::crd
