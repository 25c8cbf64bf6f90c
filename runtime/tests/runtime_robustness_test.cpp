// Bad input never crashes the run-time: random packets of every class and length, and a script that
// eats memory.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

using kvrt::test::RtFixture;

TEST_F(RtFixture, RandomPacketsAreAnsweredWithinTheReplyBuffer) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 1100);
    std::vector<uint8_t> req(1100);
    uint8_t reply[1100];
    for (int i = 0; i < 20000; ++i) {
        const int len = length(rng);
        for (int k = 0; k < len; ++k)
            req[size_t(k)] = uint8_t(byte(rng));
        // Mostly known classes with a valid second byte, so the parsers get past the first checks.
        if (len > 0 && i % 4 != 0)
            req[0] = uint8_t(1 + byte(rng) % 16);
        if (len > 1 && i % 2 == 0)
            req[1] = 0;
        const int cap = 2 + byte(rng) * 4;
        int n = -1;
        rt->ReadProc(req.data(), len, reply, cap, &n);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, cap);
        rt->WriteProc(req.data(), len);
        if (i % 100 == 0)
            rt->Main();
    }
    Sub(kvpkt::kSubStop);
    EXPECT_EQ(Status().watchLen >= 0, true);
}

TEST_F(RtFixture, ScriptThatEatsMemoryEndsWithMemoryError) {
    ASSERT_EQ(LoadScript("local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }, 5000));
    const TScptSts s = Status();
    EXPECT_EQ(s.runSts, 3);
    EXPECT_EQ(s.errCode, 14);
}

TEST_F(RtFixture, ConcurrentLinksAreHeldApart) {
    ASSERT_EQ(LoadScript("n = 0\nwhile true do n = n + 1; if n % 1000 == 0 then print(n) end end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread stepper([&] {
        while (!stop)
            rt->Main();
    });
    std::thread poller([&] {
        for (int i = 0; i < 100; ++i) {
            const TScptSts s = Status();
            if (s.runSts != 2 || s.watchLen < 0 || s.msgLen < 0 || s.watchLen + s.msgLen > 510)
                ++bad;
        }
    });
    for (int i = 0; i < 100; ++i)
        Global("n");
    poller.join();
    stop = true;
    stepper.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Sub(kvpkt::kSubStop), 0);
}

} // namespace

namespace {

using kvrt::test::RtFixture;

// A script may put a metatable on its globals. The tools' reads and writes of variables, the conditional
// breakpoint and the task start look at the plain globals only, so no script code runs inside a packet
// call or a hook (where it could neither be interrupted nor fail safely).
struct TGlobalsHook {
    const char* name;
    const char* metatable;
};

class GlobalsMetatable : public RtFixture, public ::testing::WithParamInterface<TGlobalsHook> {};

TEST_P(GlobalsMetatable, VariableAccessOfTheToolsRunsNoScriptCode) {
    const std::string script = std::string("x = 5\ndone = 0\nfunction task1_main() done = 1 end\n"
                                           "kvcfg.setprop(1, 0, 5, 0, 0)\nsetmetatable(_G, ") +
                               GetParam().metatable + ")\n";
    ASSERT_EQ(LoadScript(script), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "x,missing,arr001[")), 0);
    EXPECT_EQ(Watch(Status()), "5,nil,nil");
    EXPECT_EQ(Global("missing"), "nil");
    EXPECT_EQ(Global("x"), "5");
    EXPECT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "missing", "1")), 53);
    EXPECT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "x", "7")), 0);
    EXPECT_EQ(Global("x"), "7");
    EXPECT_EQ(Write(req, kvpkt::BuildCondBp(req, "missing", kvpkt::kOpEq, 1.0)), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(Status().errCode, 0);
    EXPECT_EQ(Global("done"), "1");
}

const TGlobalsHook kGlobalsHooks[] = {
    {"Failing", "{__index = function() error('no') end, __newindex = function() error('no') end}"},
    {"Endless", "{__index = function() while true do end end, __newindex = function() while true do end end}"},
};

INSTANTIATE_TEST_SUITE_P(Hooks, GlobalsMetatable, ::testing::ValuesIn(kGlobalsHooks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
