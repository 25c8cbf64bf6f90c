// The segment streams the planner benchmark pushes, endlessly repeated: random corners, a mixed arc loop,
// lines with outputs, and short lines from rest that accelerate slowly.
#pragma once
#include "coord/segment.h"

#include <vector>

namespace plannerbench {

// A motion record of the planner's own layout.
vyl::crd::SegRecord Motion(uint16_t kind, uint8_t shape, int32_t x, int32_t y, float vel, float acc);
vyl::crd::SegRecord Line(int32_t x, int32_t y, float vel = 200, float acc = 20);

// 4,096 lines of random length (5 to 500 pulses) turning by random angles (0 to 180 degrees either way).
std::vector<vyl::crd::SegRecord> RandomCorners();
// A stadium of lines and half circles given by centre, radius and middle point.
std::vector<vyl::crd::SegRecord> ArcLoop();
// Lines around a circle, each followed by three outputs.
std::vector<vyl::crd::SegRecord> IoLoop();
// Two-pulse lines that are fast but accelerate slowly, 8,000 out and 8,000 back: every end velocity is
// bound by stopping at the end of the window, and each reversal starts from rest.
std::vector<vyl::crd::SegRecord> ShortFromRest();

} // namespace plannerbench
