// Global reads while a script runs on another thread: a read that does not stop the script answers what
// the script had when it was last stopped, and only while the script has done nothing a host can see since.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include "kvtest/wait.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace {

using kvrt::test::RtFixture;

// The processor-time checks need the wait to poll often without sleeping.
void Yield() {
    std::this_thread::yield();
}

// The run-time steps on a thread of its own, with slices long enough that no slice ends during a case:
// the engine is let go only when a packet call takes it.
class RunningReads : public RtFixture {
public:
    bool UserVarIs(int index, double value) {
        double v = 0;
        return machine->UserVarGet(0, index, &v) == 0 && v == value;
    }
    bool Printed(const std::string& text) { return Message(Status()).find(text) != std::string::npos; }

protected:
    void SetUp() override {
        RtFixture::SetUp();
        kvrt::TRuntimeOptions o;
        o.diskRoot = (dir / "disk").string();
        o.machine = machine;
        o.sliceUs = 5000000;
        rt = std::make_unique<kvrt::CPacketHost>(o);
    }
    void TearDown() override {
        Sub(kvpkt::kSubStop);
        stop = true;
        if (stepper.joinable())
            stepper.join();
        RtFixture::TearDown();
    }
    // Runs the script on the stepping thread and returns once the script has set user variable 4 of
    // type 0 to 1 (every script here does so before its loop).
    void Start(const std::string& script) {
        ASSERT_EQ(LoadScript(script), 0);
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        stepper = std::thread([this] {
            while (!stop)
                rt->Main();
        });
        ASSERT_TRUE(kvtest::WaitUntil([this] { return UserVarIs(4, 1); }, kvtest::kWait, Yield));
    }
    int16_t SetGlobal(const std::string& name, const std::string& value) {
        uint8_t req[1024];
        return Write(req, kvpkt::BuildSetGlobal(req, name, value));
    }
    static int64_t CpuUs(clockid_t clock) {
        timespec ts{};
        clock_gettime(clock, &ts);
        return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }

    std::atomic<bool> stop{false};
    std::thread stepper;
};

// The script changes x, then acts where a host sees it, then computes without end. A host that has seen
// the act must read the changed x, although x was read (and kept) before the change.
struct TEffectCase {
    const char* name;
    const char* act;                         // script text of the act
    std::function<bool(RunningReads&)> seen; // the host has seen it
};

class EffectSeen : public RunningReads, public ::testing::WithParamInterface<TEffectCase> {};

TEST_P(EffectSeen, ThenTheReadShowsWhatCameBefore) {
    Start(std::string("x = 0\ngo = 0\nmc.setvar(0, 4, 1)\nwhile go == 0 do end\nx = 41\n") + GetParam().act +
          "\nn = 0\nwhile true do n = n + 1 end\n");
    EXPECT_EQ(Global("x"), "0");
    ASSERT_EQ(SetGlobal("go", "1"), 0);
    ASSERT_TRUE(kvtest::WaitUntil([this] { return GetParam().seen(*this); }, kvtest::kWait, Yield));
    EXPECT_EQ(Global("x"), "41");
    EXPECT_EQ(RunSts(), 2);
}

INSTANTIATE_TEST_SUITE_P(RunningReads, EffectSeen,
                         ::testing::Values(TEffectCase{"UserVariable", "mc.setvar(0, 5, 7)",
                                                       [](RunningReads& f) { return f.UserVarIs(5, 7); }},
                                           TEffectCase{"Print", "print('done')",
                                                       [](RunningReads& f) { return f.Printed("done"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an act in between, reads after the one that stopped the script answer what it stopped at: the
// script is not stopped again for them.
TEST_F(RunningReads, ReadsWithoutAnActBetweenSeeTheScriptWhereItWasStopped) {
    Start("n = 0\nmc.setvar(0, 4, 1)\nwhile true do n = n + 1 end\n");
    const std::string first = Global("n");
    clockid_t stepperClock;
    ASSERT_EQ(pthread_getcpuclockid(stepper.native_handle(), &stepperClock), 0);
    for (int i = 0; i < 5; ++i) {
        const int64_t t0 = CpuUs(stepperClock);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return CpuUs(stepperClock) > t0 + 1000; }, kvtest::kWait,
                                      Yield)); // the script ran on
        EXPECT_EQ(Global("n"), first);
    }
    EXPECT_EQ(RunSts(), 2);
}

// A host's own write is what the next read shows, also while the script runs.
TEST_F(RunningReads, AWriteDuringTheRunIsReadBack) {
    Start("x = 0\nmc.setvar(0, 4, 1)\nwhile true do end\n");
    EXPECT_EQ(Global("x"), "0");
    EXPECT_EQ(Global("x"), "0");
    ASSERT_EQ(SetGlobal("x", "9"), 0);
    EXPECT_EQ(Global("x"), "9");
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    EXPECT_EQ(Global("x"), "9");
}

} // namespace
