// Takes a lock that is about to be handed over by spinning for it a short while: waking a thread that
// sleeps on a lock costs tens of microseconds, more than a hand-over between two running threads. The
// spin is capped in time, so a holder that keeps the lock costs the spinner no more than that, and it
// lets other threads have the processor now and then (the holder may be waiting for this one).
#pragma once
#include <chrono>
#include <sched.h>

namespace kvrt {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// True when `m` was taken within `limit`.
template <class Lockable>
bool SpinTake(Lockable& m, std::chrono::microseconds limit) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kYieldEvery = std::chrono::microseconds(10);
    const auto start = Clock::now();
    auto nextYield = start + kYieldEvery;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (m.try_lock())
                return true;
            for (int k = 0; k < 16; ++k)
                CpuRelax(); // fewer tries: each one takes the lock's cache line from its holder
        }
        const auto now = Clock::now();
        if (now - start > limit)
            return false;
        if (now > nextYield) {
            sched_yield();
            nextYield = now + kYieldEvery;
        }
    }
}

} // namespace kvrt
