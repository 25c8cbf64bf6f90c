// Streams of the planner benchmark. Fixed seeds: every run pushes the same records.
#include "streams.h"
#include "corners.h"

#include <cmath>
#include <cstring>

namespace plannerbench {

using namespace vyl::crd;

namespace {
constexpr double kPi = 3.141592653589793;
}

SegRecord Motion(uint16_t kind, uint8_t shape, int32_t x, int32_t y, float vel, float acc) {
    SegRecord s;
    // Clears the union too, so fields not set here, such as segNo and the arc data, start at zero.
    memset(&s, 0, sizeof s);
    s.kind = kind;
    s.shape = shape;
    s.flow = 1;
    s.u.motion.m.vel = vel;
    s.u.motion.m.acc = acc;
    s.u.motion.m.endPos[0] = x;
    s.u.motion.m.endPos[1] = y;
    return s;
}

SegRecord Line(int32_t x, int32_t y, float vel, float acc) {
    return Motion(kSegLine, kShapeLine, x, y, vel, acc);
}

std::vector<SegRecord> RandomCorners() {
    std::vector<SegRecord> v;
    for (const TCorner& c : CornerPoints())
        v.push_back(Line(c.x, c.y, c.vel, c.acc));
    return v;
}

// Two laps of the same stadium, both ending at the origin, so a repeat joins on without a jump.
// The right half circle, from (1000, 0) to (1000, 200), is given by its centre in the first lap
// and by its radius in the second.
std::vector<SegRecord> ArcLoop() {
    std::vector<SegRecord> v;
    v.push_back(Line(1000, 0));
    SegRecord c = Motion(kSegArcXY, kShapeArcCentreXY, 1000, 200, 200, 20);
    c.u.arc.dir = 1;
    c.u.arc.point[0] = 1000;
    c.u.arc.point[1] = 100;
    v.push_back(c);
    v.push_back(Line(0, 200));
    // The left half circle needs no dir: its start, the middle point (-100, 100) and its end
    // already fix the way round.
    SegRecord m = Motion(kSegArcXY, kShapeArcMidXY, 0, 0, 200, 20);
    m.u.arc.point[0] = -100;
    m.u.arc.point[1] = 100;
    v.push_back(m);
    v.push_back(Line(1000, 0));
    SegRecord r = Motion(kSegArcXY, kShapeArcRadiusXY, 1000, 200, 200, 20);
    r.u.arc.dir = 1;
    r.u.arc.radius = 100;
    v.push_back(r);
    v.push_back(Line(0, 200));
    v.push_back(m);
    return v;
}

std::vector<SegRecord> IoLoop() {
    std::vector<SegRecord> v;
    for (int i = 1; i <= 16; ++i) {
        const double a = 2 * kPi * i / 16;
        // Shifted by -1000 so that the last point, i = 16, is the origin and a repeat starts from
        // there; i = 4 gives (-1000, 1000).
        v.push_back(
            Line(int32_t(std::lround(1000 * std::cos(a)) - 1000), int32_t(std::lround(1000 * std::sin(a)))));
        SegRecord d;
        memset(&d, 0, sizeof d);
        d.flow = 1;
        d.u.doBit.group = 1;
        for (uint16_t kind : {kSegDoBit, kSegDoMask, kSegOutGroup0}) {
            d.kind = kind;
            v.push_back(d);
        }
    }
    return v;
}

// Each line can change the squared velocity by 2 · 0.001 · 2 = 0.004, so stopping within 4,000
// lines allows 16, or 4 pulses/ms, far below the 1000 asked for.
std::vector<SegRecord> ShortFromRest() {
    std::vector<SegRecord> v;
    for (int i = 1; i <= 8000; ++i)
        v.push_back(Line(2 * i, 0, 1000, 0.001f));
    // Starts at 7999 because the way out ended at 2 * 8000; pushing that point again would make a
    // line of no length.
    for (int i = 7999; i >= 0; --i)
        v.push_back(Line(2 * i, 0, 1000, 0.001f));
    return v;
}

} // namespace plannerbench
