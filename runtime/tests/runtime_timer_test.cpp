// The preemption timer: bound once to the engine thread, its signal the documented one, harmless when it
// arrives after the timer is gone; and a run-time stepped from another thread than its first still
// interrupts a runaway script.
#include "platform/preempttimer.h"
#include "rt_test_util.h"

#include <gtest/gtest.h>
#include "kvtest/wait.h"
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace kvrt::test {
namespace {

std::atomic<int> g_hookRuns{0};

void CountingHook(lua_State* L, lua_Debug*) {
    g_hookRuns.fetch_add(1);
    lua_sethook(L, nullptr, 0, 0);
}

int64_t ThreadCpuUs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The engine thread keeps the timer while it runs; once it has ended, the next thread takes it.
TEST(PreemptTimer, ServesOneThreadWhileItRuns) {
    CPreemptTimer timer(&CountingHook);
    std::mutex m;
    std::condition_variable cv;
    bool bound = false, release = false, boundAgain = false;
    std::thread engine([&] {
        std::unique_lock<std::mutex> lock(m);
        bound = timer.Bind();
        boundAgain = timer.Bind(); // the same thread again: the same timer
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return bound; });
    }
    EXPECT_TRUE(boundAgain);
    EXPECT_FALSE(timer.Bind()); // the engine thread still runs
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    engine.join();
    // Once the system has let the ended thread go (a moment after the join), this thread takes its place.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return timer.Bind(); }));
    bool other = true;
    std::thread([&] { other = timer.Bind(); }).join();
    EXPECT_FALSE(other);
}

TEST(PreemptTimer, TakesTheSignalItsHeaderNames) {
    if (getenv("KV_SCPT_RT_SIGNAL"))
        GTEST_SKIP() << "the host chose another signal";
    CPreemptTimer timer(&CountingHook);
    ASSERT_TRUE(timer.Bind());
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGRTMIN + 7, nullptr, &now), 0);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO);
    EXPECT_NE(now.sa_sigaction, nullptr);
}

// A poke held back while the timer is destroyed arrives afterwards and does nothing: no hook runs and
// nothing freed is touched (a sanitizer build would report it).
TEST(PreemptTimer, ASignalArrivingAfterDestructionDoesNothing) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    g_hookRuns = 0;
    sigset_t sig, was;
    sigemptyset(&sig);
    sigaddset(&sig, SIGRTMIN + 7);
    {
        auto timer = std::make_unique<CPreemptTimer>(&CountingHook);
        ASSERT_TRUE(timer->Bind());
        timer->Arm(L, 1000000, 0);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &sig, &was), 0);
        timer->Poke();
        sigset_t pending;
        sigpending(&pending);
        ASSERT_TRUE(sigismember(&pending, SIGRTMIN + 7));
        timer.reset();
    }
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &was, nullptr), 0); // the held-back signal is handled here
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGRTMIN + 7));
    EXPECT_EQ(lua_gethook(L), nullptr);
    EXPECT_EQ(g_hookRuns.load(), 0);
    lua_close(L);
}

TEST_F(RtFixture, RunawayIsInterruptedOnEveryThreadThatSteps) {
    ASSERT_EQ(LoadScript("n = 0\nwhile true do n = n + 1 end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    for (int round = 0; round < 2; ++round) {
        bool quick = true;
        std::thread host(
            [&] { // a new thread each round: each, once the one before has ended, binds the timer
                for (int i = 0; i < 3; ++i) {
                    const int64_t t0 = ThreadCpuUs();
                    rt->Main();
                    quick = quick && ThreadCpuUs() - t0 < 100000;
                }
            });
        host.join();
        EXPECT_TRUE(quick) << "round " << round;
    }
    EXPECT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    EXPECT_EQ(RunSts(), 3);
}

} // namespace
} // namespace kvrt::test
