// emulator_idle_bench: what a lone controller-emulator program costs while nobody is connected, as
// processor time (all its threads) per minute idle. Measured over a few windows after it settled (its
// power-up checks the auto-run record), each scaled to a minute; the goal is 0.2 % of one processor.
#include "../../runtime/tests/emulator_process.h"
#include "benchtable.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kWindow = std::chrono::seconds(5);
constexpr int kWindows = 4;
constexpr double kGoalMsPerMinute = 0.002 * 60 * 1000; // 0.2 % of one processor

// The processor time of a process, all its threads, in seconds; -1 when it cannot be read.
double ProcessorSeconds(pid_t pid) {
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace

int main() {
    kvrt::test::CEmulatorProcess lone;
    if (!lone.Start()) {
        kvbench::ValueRow("idle emulator could not be started", 1, "0", "", kvbench::Goal::Max(0));
        return 1;
    }
    std::this_thread::sleep_for(kSettle);
    std::vector<double> msPerMinute;
    for (int i = 0; i < kWindows; ++i) {
        const double before = ProcessorSeconds(lone.Pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const double after = ProcessorSeconds(lone.Pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (before < 0 || after < 0) {
            kvbench::ValueRow("idle emulator's processor time could not be read", 1, "0", "", kvbench::Goal::Max(0));
            return 1;
        }
        msPerMinute.push_back((after - before) * 1000 * 60 / wall);
        printf("window %d: %.3f ms of processor time in %.2f s\n", i + 1, (after - before) * 1000, wall);
    }
    lone.Terminate(std::chrono::seconds(5));
    char goal[64];
    snprintf(goal, sizeof goal, "%.0f ms (0.2 %%)", kGoalMsPerMinute);
    const bool met = kvbench::ValueRow("lone emulator, nobody connected: processor time per minute idle", msPerMinute,
                                       goal, "ms", kvbench::Goal::Max(kGoalMsPerMinute));
    return met ? 0 : 1;
}
