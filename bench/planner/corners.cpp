// The random-corner stream (see corners.h).
#include "corners.h"

#include <cmath>
#include <random>

namespace plannerbench {

std::vector<TCorner> CornerPoints() {
    constexpr double kPi = 3.141592653589793;
    std::mt19937 rng(18);
    std::uniform_real_distribution<double> length(5, 500), turn(-kPi, kPi);
    std::vector<TCorner> v;
    double x = 0, y = 0, heading = 0;
    for (int i = 0; i < 4096; ++i) {
        // The turn is drawn before the length, in separate statements; swapping the two draws
        // would give other lines from the same seed.
        heading += turn(rng);
        const double l = length(rng);
        x += l * std::cos(heading);
        y += l * std::sin(heading);
        // Only the stored copy is rounded, so rounding errors do not add up along the path.
        v.push_back({int32_t(std::lround(x)), int32_t(std::lround(y)), 300, 20});
    }
    return v;
}

} // namespace plannerbench
