// The axes and encoders that the motion-configuration files cover.
#pragma once
#include <cstdint>
#include <vector>

namespace vyl {

struct CardLayout {
    std::vector<int> axes; // axis indices in file order
    int encoders = 0;
    bool gap = false; // local axes, then extension axes from index 16
};

// Builds the axis list from the card's counts (clamped to 0..64), reading the backed variables 10000
// and 10001 when the card reports more than 16 axes.
CardLayout PlanCardLayout(uint16_t dev, int16_t axes, int16_t encoders);

} // namespace vyl
