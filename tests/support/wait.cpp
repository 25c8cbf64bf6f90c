#include "kvtest/wait.h"

#include <thread>

// A build that carries a sanitizer by its compiler flags alone, not through the project's option, is as
// slow as one that does.
#ifndef KV_TEST_SCALE
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_TEST_SCALE 5
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_TEST_SCALE 5
#endif
#endif
#endif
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
