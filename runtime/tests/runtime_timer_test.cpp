// The preemption timer: bound once to the engine thread, its signal the documented one, harmless when it
// arrives after the timer is gone; and a run-time stepped from another thread than its first still
// interrupts a runaway script.
#include "platform/preempttimer.h"
#include "rt_test_util.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <csignal>
#include <ctime>
#include <memory>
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

TEST(PreemptTimer, ServesTheFirstThreadToBindOnly) {
    CPreemptTimer timer(&CountingHook);
    ASSERT_TRUE(timer.Bind());
    EXPECT_TRUE(timer.Bind()); // again on the same thread: the same timer
    bool other = true;
    std::thread([&] { other = timer.Bind(); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(timer.Bind());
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
        std::thread host([&] { // a new thread each round: the first binds the timer, the second cannot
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
