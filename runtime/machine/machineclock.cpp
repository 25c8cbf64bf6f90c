// The steady clock behind the machine model when no other clock is given.
#include "machine/machineclock.h"

#include <chrono>

namespace kvm {

int64_t CSteadyClock::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<CMachineClock> SteadyClock() {
    static const std::shared_ptr<CMachineClock> clock = std::make_shared<CSteadyClock>();
    return clock;
}

} // namespace kvm
