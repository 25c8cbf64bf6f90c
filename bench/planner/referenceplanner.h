// The reference the planner is measured against: a minimal two-pass look-ahead over planar lines with the
// textbook "planned" marker. Each push sets the new line's entry limit from the corner rule, then a
// backward pass from the newest line down to the marker lowers entry velocities to what the lines after
// them can stop from, and a forward pass from the marker raises none above what can be reached; a line
// that accelerates all the way, or enters at its own limit, can no longer change and moves the marker.
// The oldest line leaves when the window is full. Squared velocities, pulses/ms.
#pragma once
#include <memory>

namespace plannerbench {

class CReferencePlanner {
public:
    explicit CReferencePlanner(int depth);
    // Queues the line to (x, y); returns how many lines have left so far.
    long Push(double x, double y, double vel, double acc);
    double LastExit2() const { return m_lastExit2; }

private:
    struct Block {
        double ux, uy;    // direction
        double twoAL;     // 2·acc·length
        double vel2;      // cruise velocity²
        double maxEntry2; // corner limit at its start
        double entry2;    // planned entry velocity²
    };
    int Next(int i) const { return i + 1 == m_depth ? 0 : i + 1; }
    int Prev(int i) const { return i == 0 ? m_depth - 1 : i - 1; }
    void HandOut();
    void Replan();

    int m_depth;
    std::unique_ptr<Block[]> m_ring;
    int m_tail = 0, m_head = 0, m_count = 0, m_planned = 0;
    double m_x = 0, m_y = 0;
    double m_prevUx = 0, m_prevUy = 0, m_prevVel2 = 0;
    double m_lastExit2 = 0;
    long m_out = 0;
};

} // namespace plannerbench
