// Waiting in tests: a condition is polled until it holds; the deadline only ends a wait that failed, so it
// is far above what a loaded machine needs, and larger again in sanitizer builds.
#pragma once
#include <chrono>
#include <functional>

namespace kvtest {

using Ms = std::chrono::milliseconds;
constexpr Ms kWait{10000};

// base, stretched for builds that run several times slower (sanitizers).
Ms Scaled(Ms base);

// Sleeps a millisecond: the default pause between two polls.
void Nap();

// Polls done until it holds (true) or the scaled deadline passes (false), calling between() in between.
bool WaitUntil(const std::function<bool()>& done, Ms base = kWait, void (*between)() = Nap);
inline bool WaitUntil(const std::function<bool()>& done, int baseMs, void (*between)() = Nap) {
    return WaitUntil(done, Ms(baseMs), between);
}

} // namespace kvtest
