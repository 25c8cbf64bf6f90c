#include "kvtest/wait.h"

#include <thread>

#ifndef KV_TEST_SCALE
#define KV_TEST_SCALE 1
#endif

namespace kvtest {

Ms Scaled(Ms base) { return base * KV_TEST_SCALE; }

void Nap() { std::this_thread::sleep_for(Ms(1)); }

bool WaitUntil(const std::function<bool()>& done, Ms base, void (*between)()) {
    const auto end = std::chrono::steady_clock::now() + Scaled(base);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        between();
    }
    return true;
}

} // namespace kvtest
