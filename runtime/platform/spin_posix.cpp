// The spin count: fixed, and zero where the process has one processor to run on.
#include "platform/spin.h"

#include <unistd.h>

namespace kvrt::platform {

namespace {
constexpr int kSpinIterations = 2000; // a few tens of microseconds: one hand-over, not a packet call
}

int SpinIterations() {
    static const int iterations = sysconf(_SC_NPROCESSORS_ONLN) > 1 ? kSpinIterations : 0;
    return iterations;
}

#if defined(__x86_64__) || defined(__i386__)
void CpuRelax() {
    __builtin_ia32_pause();
}
#else
void CpuRelax() {}
#endif

} // namespace kvrt::platform
