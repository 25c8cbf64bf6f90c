// The random-corner stream as a library user holds it: line end points with their velocity and
// acceleration, and no type of the library's own. Fixed seed: every run pushes the same lines.
#pragma once
#include <cstdint>
#include <vector>

namespace plannerbench {

struct TCorner {
    int32_t x, y; // end point, pulses
    float vel;    // pulses/ms
    float acc;    // pulses/ms²
};

// 4,096 lines of random length (5 to 500 pulses) turning by random angles (0 to 180 degrees either way).
std::vector<TCorner> CornerPoints();

} // namespace plannerbench
