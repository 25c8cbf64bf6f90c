// Packet series that try to exhaust the in-process run-time's host: shell lines queued behind a script
// that filled its memory, a breakpoint hit with the memory full, a shell line that never ends. After
// each series the host still answers, its memory stays within a bound, and the next script loads and
// runs; no series may abort the process.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include "kvtest/wait.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using kvrt::test::RtFixture;

// The resident size of this process, from the kernel's record of it.
size_t RssBytes() {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            size_t kb = 0;
            f >> kb;
            return kb * 1024;
        }
        f.ignore(1 << 12, '\n');
    }
    return 0;
}

// The script's memory (64 MiB), the engine's reserve and what the allocator keeps: anything far beyond
// grows with the series instead. The race checker keeps shadow memory of its own for every byte the script
// fills (several times its size), which the process's resident size counts too.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_RACE_CHECKER_SHADOW 1
#endif
#endif
#ifdef KV_RACE_CHECKER_SHADOW
constexpr size_t kRssGrowthBound = size_t(3) * (192u << 20);
#else
constexpr size_t kRssGrowthBound = 192u << 20;
#endif

// Fills the script memory to its limit and keeps it; `full` tells when (both globals exist before, so
// their assignments need no memory).
constexpr const char* kFill = "full, kept = false, false\nlocal h\npcall(function() while true do h = {h} end end)\n"
                              "kept, full = h, true\n";

class Exhaust : public RtFixture {
public: // the series below drive the fixture
    using RtFixture::dir;
    using RtFixture::Global;
    using RtFixture::LoadScript;
    using RtFixture::Read;
    using RtFixture::rt;
    using RtFixture::RunSts;
    using RtFixture::Status;
    using RtFixture::StepUntil;
    using RtFixture::Sub;
    using RtFixture::Write;
    int16_t Shell(const std::string& line) {
        uint8_t req[1024];
        return Write(req, kvpkt::BuildShell(req, line));
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            rt->Main();
            clock->Advance(10000);
        }
    }
    // Stops whatever runs and checks that the next script loads and runs to its end.
    void StopAndRunNext() {
        ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2 && !rt->WorkLeft(); }));
        ASSERT_EQ(LoadScript("done = 1\n", "next.bin"), 0);
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
        EXPECT_EQ(Status().errCode, 0);
        EXPECT_EQ(Global("done"), "1");
    }
};

struct TSeries {
    const char* name;
    std::function<void(Exhaust&)> send;
};

// Each status is one the packet may answer with: done, busy (55) or out of memory (14).
void ExpectAnswered(int16_t st) {
    EXPECT_TRUE(st == 0 || st == 55 || st == 14) << st;
}

const TSeries kSeries[] = {
    {"ShellLinesQueuedBehindAFullMemory",
     [](Exhaust& x) {
         ASSERT_EQ(x.Shell(std::string(kFill) + "delay(1e9)\n"), 0);
         ASSERT_TRUE(x.StepUntil([&] { return x.Global("full") == "true"; })); // the memory is full
         int accepted = 0, busy = 0;
         for (int i = 0; i < 10000; ++i) {
             const int16_t st = x.Shell("y = " + std::to_string(i));
             ExpectAnswered(st);
             accepted += st == 0;
             busy += st == 55;
             if (i % 1000 == 0)
                 x.Step(1);
         }
         // The queue holds a few lines behind the one that waits; the rest are refused.
         EXPECT_LE(accepted, int(kvrt::CScriptEngine::kMaxShellLines));
         EXPECT_GT(busy, 9000);
     }},
    {"ShellLinesWhileTheRunHoldsAFullMemory",
     [](Exhaust& x) {
         ASSERT_EQ(x.LoadScript(std::string(kFill) + "while true do delay(1000) end\n"), 0);
         ASSERT_EQ(x.Sub(kvpkt::kSubRun), 0);
         ASSERT_TRUE(x.StepUntil([&] { return x.Global("full") == "true"; })); // the memory is full
         for (int i = 0; i < 10; ++i) {
             ExpectAnswered(x.Shell("t" + std::to_string(i) + " = {1, 2, 3}"));
             x.Step(1);
         }
         EXPECT_EQ(x.RunSts(), 2);
     }},
    {"BreakpointHitWithTheMemoryFull",
     [](Exhaust& x) {
         // The memory stays full (held by a local) when the breakpoint's line comes.
         ASSERT_EQ(x.LoadScript("local h\npcall(function() while true do h = {h} end end)\nlocal a = 1\nb = a\n"), 0);
         uint8_t req[1024];
         ASSERT_EQ(x.Write(req, kvpkt::BuildWatchList(req, "a,kept")), 0);
         ASSERT_EQ(x.Sub(kvpkt::kSubSetBp, 2), 0); // line 3, "local a = 1"
         ASSERT_EQ(x.Sub(kvpkt::kSubDebugRun), 0);
         ASSERT_TRUE(x.StepUntil([&] { return x.RunSts() != 2; }));
         EXPECT_EQ(x.RunSts(), 4); // halted at the breakpoint
         x.Status();
         x.Global("a");
         ExpectAnswered(x.Sub(kvpkt::kSubStepInto));
         x.Step(5);
     }},
    {"ReadsStopAndSecondCompileWhileABigScriptCompiles",
     [](Exhaust& x) {
         ASSERT_EQ(x.LoadScript("kept = 1\n"), 0);
         ASSERT_EQ(x.Sub(kvpkt::kSubRun), 0);
         ASSERT_TRUE(x.StepUntil([&] { return x.RunSts() == 1; }));
         std::string big = "x = 0\n"; // compiles for hundreds of milliseconds
         while (big.size() < (4u << 20))
             big += "x = x + 1\n";
         const std::string path = (x.dir / "big.txt").string();
         std::ofstream(path) << big;
         std::atomic<int> compiled{-2};
         std::thread compiler([&] {
             uint8_t req[1024], reply[1024];
             compiled = x.Read(req, kvpkt::BuildCompile(req, path), reply);
         });
         ASSERT_TRUE(kvtest::WaitUntil([&] { return x.rt->CompileUnderWay() || compiled != -2; }));
         int statusReads = 0;
         for (int i = 0; i < 20; ++i)
             statusReads += x.Status().runSts == 1;
         EXPECT_EQ(statusReads, 20);
         EXPECT_EQ(x.Global("kept"), "1"); // a packet that needs the engine does not wait for the compile
         EXPECT_EQ(x.Sub(kvpkt::kSubStop), 0);
         uint8_t req[1024], reply[1024];
         EXPECT_EQ(x.Read(req, kvpkt::BuildCompile(req, path), reply), 55);
         EXPECT_EQ(x.LoadScript("kept = 2\n", "other.bin"), 55);
         EXPECT_TRUE(x.rt->CompileUnderWay()) << "the compile ended before the packets sent meanwhile";
         compiler.join();
         EXPECT_EQ(compiled, 0);
         EXPECT_EQ(x.Status().errCode, 0);
     }},
    {"EndlessShellLine",
     [](Exhaust& x) {
         ASSERT_EQ(x.Shell("while true do end"), 0);
         x.Step(5);
         EXPECT_TRUE(x.rt->WorkLeft());
     }},
};

class HostileSeries : public Exhaust, public ::testing::WithParamInterface<TSeries> {};

TEST_P(HostileSeries, HostAnswersAndItsMemoryStaysBounded) {
    const size_t before = RssBytes();
    ASSERT_GT(before, 0u);
    GetParam().send(*this);
    Status();
    EXPECT_LT(RssBytes(), before + kRssGrowthBound);
    StopAndRunNext();
    EXPECT_LT(RssBytes(), before + kRssGrowthBound);
}

INSTANTIATE_TEST_SUITE_P(Runtime, HostileSeries, ::testing::ValuesIn(kSeries),
                         [](const auto& info) { return std::string(info.param.name); });

// A task may not run another task's coroutine, nor close it: the script sees the refusal.
TEST_F(Exhaust, TaskCoroutinesAreNotTheScriptsToResumeOrClose) {
    ASSERT_EQ(LoadScript("function task_config() kvcfg.setprop(1, 0, 5, 0, 0) kvcfg.setprop(2, 0, 4, 0, 0) end\n"
                         "function task1_main() shared = coroutine.running() while true do delay(10) end end\n"
                         "function task2_main()\n"
                         "  while shared == nil do delay(1) end\n"
                         "  local ok, e = coroutine.resume(shared)\n"
                         "  resumed = not ok and e == 'cannot resume a task of the run'\n"
                         "  local ok2, e2 = pcall(coroutine.close, shared)\n"
                         "  closed = not ok2 and e2:find('cannot close a task of the run', 1, true) ~= nil\n"
                         "  local own = coroutine.create(function() coroutine.yield(7) end)\n"
                         "  local ok3, v = coroutine.resume(own)\n"
                         "  own_ok = ok3 and v == 7 and coroutine.close(own)\n"
                         "end\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("own_ok") != "nil"; }));
    EXPECT_EQ(Global("resumed"), "true");
    EXPECT_EQ(Global("closed"), "true");
    EXPECT_EQ(Global("own_ok"), "true");
    EXPECT_EQ(RunSts(), 2); // task 1 still runs
}

// A compile gets the run's memory limit: a script that needs more to compile is refused with status 14,
// and the program loaded before stays.
TEST_F(Exhaust, CompileBeyondTheMemoryLimitIsAMemoryError) {
    ASSERT_EQ(LoadScript("kept = 1\n"), 0);
    std::string big; // distinct names: each a string and a constant of the chunk, many times its text
    for (int i = 0; big.size() < (6u << 20); ++i)
        big += "v" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    EXPECT_EQ(LoadScript(big, "big.bin"), 14);
    const TScptSts s = Status();
    EXPECT_EQ(s.errCode, 14);
    EXPECT_NE(Message(s).find("to compile"), std::string::npos) << Message(s);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("kept"), "1");
}

// The host's shutdown ends a compile under way (busy: nothing was checked), and no compile starts after.
TEST_F(Exhaust, ShutdownEndsACompileUnderWay) {
    std::string big = "x = 0\n";
    while (big.size() < (4u << 20))
        big += "x = x + 1\n";
    const std::string path = (dir / "big.txt").string();
    std::ofstream(path) << big;
    std::atomic<int> compiled{-2};
    std::thread compiler([&] {
        uint8_t req[1024], reply[1024];
        compiled = Read(req, kvpkt::BuildCompile(req, path), reply);
    });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return rt->CompileUnderWay() || compiled != -2; }));
    rt->RequestStop();
    compiler.join();
    EXPECT_EQ(compiled, 55);
    EXPECT_FALSE(rt->CompileUnderWay());
    EXPECT_EQ(LoadScript("x = 1\n"), 55);
}

// A task ended by its mask while suspended is no longer the engine's: a script that resumes it runs it as
// one of its own coroutines, under the timer, so the loop there gives way and a stop ends it.
TEST_F(Exhaust, CoroutineOfAStoppedTaskRunsAsTheScriptsOwn) {
    ASSERT_EQ(LoadScript("function task_config() kvcfg.setprop(1, 0, 5, 0, 0) kvcfg.setprop(2, 0, 4, 0, 0) end\n"
                         "function task1_main() shared = coroutine.running() n = 0 while true do n = n + 1 end end\n"
                         "function task2_main()\n"
                         "  while not go do delay(1) end\n"
                         "  resumed = true\n"
                         "  coroutine.resume(shared)\n"
                         "end\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("shared") != "nil"; }));
    ASSERT_EQ(Mask(kvpkt::kSubStopMask, 1u), 0);
    ASSERT_EQ(Shell("go = true"), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("resumed") == "true"; }));
    const std::string n = Global("n");
    ASSERT_TRUE(StepUntil([&] { return Global("n") != n; }));
    EXPECT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    EXPECT_EQ(RunSts(), 3);
    EXPECT_EQ(Status().errCode, 0);
}

// A stop ends a shell line too, not only the run's tasks.
TEST_F(Exhaust, StopEndsARunningShellLine) {
    ASSERT_EQ(Shell("n = 0 while true do n = n + 1 end"), 0);
    Step(3);
    ASSERT_TRUE(rt->WorkLeft());
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    Step(2);
    EXPECT_FALSE(rt->WorkLeft());
    const std::string n = Global("n");
    Step(3);
    EXPECT_EQ(Global("n"), n);
}

} // namespace
