// A bounded spin for a lock that is about to be handed over: waking a thread that sleeps on a lock costs
// more than a hand-over between two running threads. The spin is a count of tries, not a time, and none
// at all where one processor is online (the holder could not run while this thread spins).
#pragma once

namespace kvrt::platform {

// How many times a spinner looks at a lock before it sleeps (0 with one processor online).
int SpinIterations();
void CpuRelax();

// True when `m` was taken within the spin.
template <class Lockable> bool SpinTake(Lockable& m) {
    const int tries = SpinIterations();
    for (int i = 0; i < tries; ++i) {
        if (i % 16 == 0 && m.try_lock()) // not every round: each try takes the lock's line from its holder
            return true;
        CpuRelax();
    }
    return false;
}

} // namespace kvrt::platform
