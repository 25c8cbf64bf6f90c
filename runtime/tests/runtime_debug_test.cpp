// The debugger: breakpoints, steps, pause and resume, the conditional breakpoint, watch values and
// globals.
#include "lua54_outcome.h"
#include "rt_test_util.h"

#include "core/translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using kvrt::test::RtFixture;

// Lines:                 1                     2                  3              4
const char* kCallScript = "function f(a)\n"
                          "  local b = a * 2\n"
                          "  return b\n"
                          "end\n"
                          // 5            6               7
                          "x = 1\n"
                          "y = f(x)\n"
                          "z = y + 1\n"
                          // 8
                          "done = true\n";

class DebugFixture : public RtFixture {
protected:
    bool Halted() { return RunSts() == 4; }
    // Loads the script, sets one breakpoint on `line` (the only one) and starts a debug run, which halts
    // there.
    void DebugRunToBreakpoint(const std::string& script, int line) {
        ASSERT_EQ(LoadScript(script), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, line - 1), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        HaltAt(line);
    }
    // As HaltAt, and the output up to the halt, which a status read would take.
    std::string HaltAtWithOutput(int line) {
        EXPECT_TRUE(StepUntil([&] { return Halted(); })) << "never halted";
        const std::string out = DrainMessages();
        EXPECT_EQ(Status().curLine, line);
        return out;
    }
    void HaltAt(int line) {
        ASSERT_TRUE(StepUntil([&] { return Halted(); })) << "never halted";
        EXPECT_EQ(Status().curLine, line);
    }
    // Runs f on a thread that blocks every signal: its slices go without the preemption timer, with the
    // count hook and every line hooked while breakpoints are set, as in a race-checker build.
    template <class F> static void WithoutTimer(F&& f) {
        std::thread([&] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            f();
        }).join();
    }
    // f with the preemption timer (on the test's thread), then without it.
    template <class F> static void WithAndWithoutTimer(F&& f) {
        f();
        WithoutTimer(f);
    }
    void CallbacksHaltAtTheNextLineThatCan();
    // Sends `sub` (a run, or the resume of a halted one) and steps until the run has ended without error.
    void RunToTheEnd(uint8_t sub = kvpkt::kSubDebugRun) {
        ASSERT_EQ(Sub(sub), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1);
    }
};

TEST_F(DebugFixture, BreakpointHaltsWithCurLineOfTheCombinedLine) {
    ASSERT_EQ(LoadScript(kCallScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0); // wire lines count from 0: line 7
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(7);
    EXPECT_EQ(Global("y"), "2");
    EXPECT_EQ(Global("z"), "nil");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0); // resume
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("z"), "3");
}

TEST_F(DebugFixture, PlainRunIgnoresBreakpoints) {
    ASSERT_EQ(LoadScript(kCallScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("done"), "true");
}

TEST_F(DebugFixture, RemovedDisabledAndClearedBreakpointsDoNotHalt) {
    const struct {
        uint8_t sub;
        int32_t p1;
    } cases[] = {{kvpkt::kSubRemoveBp, 6}, {kvpkt::kSubDisableBps, 0}, {kvpkt::kSubClearBps, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(LoadScript(kCallScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubEnableBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0);
        ASSERT_EQ(Sub(c.sub, c.p1), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1) << "sub " << int(c.sub);
    }
}

// A loop that runs until `go` is set; line 6 only after it.
const char* kLoopScript = "go = false\n"
                          "n = 0\n"
                          "while not go do\n"
                          "  n = n + 1\n"
                          "end\n"
                          "done = true\n";

TEST_F(DebugFixture, BreakpointSetWhileRunningHalts) {
    ASSERT_EQ(LoadScript(kLoopScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("n") != "nil" && Global("n") != "0"; }));
    EXPECT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 3), 0); // line 4, inside the loop
    HaltAt(4);
    ASSERT_EQ(Sub(kvpkt::kSubRemoveBp, 3), 0);
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "go", "1")), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("done"), "true");
}

TEST_F(DebugFixture, BreakpointRemovedWhileRunningNoLongerHalts) {
    const uint8_t subs[] = {kvpkt::kSubRemoveBp, kvpkt::kSubClearBps, kvpkt::kSubDisableBps};
    for (uint8_t sub : subs) {
        ASSERT_EQ(LoadScript(kLoopScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubEnableBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 5), 0); // line 6, after the loop
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return Global("n") != "nil" && Global("n") != "0"; }));
        ASSERT_EQ(Sub(sub, 5), 0);
        uint8_t req[1024];
        ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "go", "1")), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1) << "sub " << int(sub);
    }
}

// Functions called many times, some by tail calls, one leaving by an error, before the last calls; the
// main chunk's own lines hold nothing but lines 19..23.
const char* kCallsScript = "function f(a)\n"                  // 1
                           "  local b = a + 1\n"              // 2
                           "  return b\n"                     // 3
                           "end\n"                            // 4
                           "function g(a)\n"                  // 5
                           "  return f(a)\n"                  // 6: a tail call
                           "end\n"                            // 7
                           "function h(a, last)\n"            // 8
                           "  local c = f(a)\n"               // 9
                           "  if last then\n"                 // 10
                           "    c = c + 1\n"                  // 11: only in the last call
                           "  end\n"                          // 12
                           "  return c * 2\n"                 // 13
                           "end\n"                            // 14
                           "function k(a)\n"                  // 15
                           "  if a > 0 then error('no') end\n" // 16
                           "  return a\n"                     // 17: never reached
                           "end\n"                            // 18
                           "n = 0\n"                          // 19
                           "for i = 1, 20000 do n = n + g(i) + h(i, false) end\n" // 20
                           "ok = pcall(k, 1)\n"               // 21
                           "r = h(g(2), true)\n"              // 22
                           "done = true\n";                   // 23

// A breakpoint halts on its line however its function was reached, and whatever ran before it, also
// when the functions around it started and returned many times first.
TEST_F(DebugFixture, BreakpointsInCalledFunctionsHaltWhereverTheyAreReached) {
    const struct {
        int line;        // breakpoint (1-based)
        int haltLine;    // 0: the run ends without halting
        const char* n;   // n at the halt
    } cases[] = {
        {11, 11, "600090000"}, // in a function entered and left 20,000 times before
        {16, 16, "600090000"}, // in a function not called before
        {17, 0, ""},           // after the error that leaves the function
        {6, 6, "0"},           // a function that tail-calls
        {3, 3, "0"},           // reached through a tail call
        {13, 13, "0"},         // back in the caller after a call
        {23, 23, "600090000"}, // in the main chunk, after all the calls
        {1, 1, "nil"},         // the main chunk's line that defines a function
    };
    for (const auto& c : cases) {
        ASSERT_EQ(LoadScript(kCallsScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, c.line - 1), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; })) << "line " << c.line;
        if (c.haltLine == 0) {
            EXPECT_EQ(RunSts(), 1) << "line " << c.line;
            EXPECT_EQ(Global("done"), "true");
            continue;
        }
        ASSERT_TRUE(Halted()) << "line " << c.line;
        EXPECT_EQ(Status().curLine, c.haltLine);
        EXPECT_EQ(Global("n"), c.n) << "line " << c.line;
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1) << "line " << c.line;
        EXPECT_EQ(Global("r"), "10");
    }
}

// Two breakpoints in different functions: after the first function has returned, the second still halts.
TEST_F(DebugFixture, SecondBreakpointHaltsAfterTheFirstFunctionReturned) {
    ASSERT_EQ(LoadScript(kCallsScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 15), 0); // line 16, in k
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 10), 0); // line 11, in h's last call
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(16);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(11);
    EXPECT_EQ(Global("ok"), "false");
}

// The loop runs inside a function; line 5 is in the loop.
const char* kSpinScript = "go = false\n"       // 1
                          "n = 0\n"            // 2
                          "function spin()\n"  // 3
                          "  while not go do\n" // 4
                          "    n = n + 1\n"    // 5
                          "  end\n"            // 6
                          "end\n"              // 7
                          "function never()\n" // 8
                          "  n = -1\n"         // 9
                          "end\n"              // 10
                          "spin()\n"           // 11
                          "done = true\n";     // 12

// A breakpoint set in the function that is running halts there, also while another breakpoint in a
// function that never runs already had the run watching calls.
TEST_F(DebugFixture, BreakpointSetInTheRunningFunctionHalts) {
    for (bool other : {false, true}) {
        ASSERT_EQ(LoadScript(kSpinScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        if (other) {
            ASSERT_EQ(Sub(kvpkt::kSubSetBp, 8), 0); // line 9
        }
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return Global("n") != "nil" && Global("n") != "0"; }));
        ASSERT_EQ(RunSts(), 2);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 4), 0); // line 5
        HaltAt(5);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        uint8_t req[1024];
        ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "go", "1")), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1) << other;
        EXPECT_EQ(Global("done"), "true");
    }
}

// A chunk the script loads has lines of its own: a breakpoint names a line of the script only, whatever
// name the chunk was given.
TEST_F(DebugFixture, LoadedChunkLinesAreNoScriptLines) {
    const char* names[] = {"", ", '=script'", ", 'script'"};
    for (const char* name : names) {
        const std::string script = std::string("f = load('local a = 1\\nlocal b = 2\\nhit = 1\\n'") +
                                   name + ")\n" // 1
                                   "f()\n"      // 2: the chunk's line 3 runs here
                                   "after = 1\n" // 3
                                   "done = true\n";
        ASSERT_EQ(LoadScript(script), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        HaltAt(3);
        EXPECT_EQ(Global("hit"), "1") << name;
        EXPECT_EQ(Global("after"), "nil") << name;
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; })) << name;
    }
}

TEST_F(DebugFixture, StepOverDoesNotEnterTheCalledFunction) {
    ASSERT_EQ(LoadScript(kCallScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 5), 0); // line 6: y = f(x)
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(6);
    ASSERT_EQ(Sub(kvpkt::kSubStepOver), 0);
    HaltAt(7);
    EXPECT_EQ(Global("y"), "2");
}

TEST_F(DebugFixture, StepIntoEntersTheCalledFunctionAndStepOverLeavesIt) {
    ASSERT_EQ(LoadScript(kCallScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 5), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(6);
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    HaltAt(2);
    // The halted frame's locals are visible to the watch list and global reads.
    EXPECT_EQ(Global("a"), "1");
    ASSERT_EQ(Sub(kvpkt::kSubStepOver), 0);
    HaltAt(3);
    EXPECT_EQ(Global("b"), "2");
    ASSERT_EQ(Sub(kvpkt::kSubStepOver), 0);
    ASSERT_TRUE(StepUntil([&] { return Halted(); }));
    const int line = Status().curLine;
    EXPECT_TRUE(line == 6 || line == 7) << line; // back in the caller
}

TEST_F(DebugFixture, StepsAreRefusedUnlessHalted) {
    ASSERT_EQ(LoadScript(kCallScript), 0);
    EXPECT_EQ(Sub(kvpkt::kSubStepInto), 16);
    EXPECT_EQ(Sub(kvpkt::kSubStepOver), 17);
}

TEST_F(DebugFixture, PauseHaltsARunningScriptAndRunResumesIt) {
    ASSERT_EQ(
        LoadScript("n = 0\nwhile n >= 0 do\n  n = n + 1\n  if stop then break end\nend\nfinished = 1\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    rt->Main();
    ASSERT_EQ(Sub(kvpkt::kSubPause), 0);
    EXPECT_EQ(RunSts(), 4);
    const int line = Status().curLine;
    EXPECT_GE(line, 2);
    EXPECT_LE(line, 5);
    const std::string n1 = Global("n");
    rt->Main();
    rt->Main();
    EXPECT_EQ(Global("n"), n1); // nothing runs while halted
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "stop", "1")), 53); // not a variable yet
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    EXPECT_EQ(RunSts(), 2);
    rt->Main();
    EXPECT_NE(Global("n"), n1);
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "n", "-100")), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("finished"), "1");
}

// A task is interrupted at whatever instruction its quantum ends, also the first one of a line; a pause
// there must name that line, never the line of the instruction before it in the code.
TEST_F(DebugFixture, PauseNamesTheLineTheTaskStandsIn) {
    ASSERT_EQ(LoadScript("n = 0\nwhile n >= 0 do\n  n = n + 1\n  if stop then break end\nend\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    std::vector<int> lines;
    // Without the signal the quanta end by instruction count: the interruptions walk through the loop.
    std::thread host([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (int i = 0; i < 60; ++i) {
            rt->Main();
            Sub(kvpkt::kSubPause);
            lines.push_back(Status().curLine);
            Sub(kvpkt::kSubRun);
        }
    });
    host.join();
    for (int line : lines)
        EXPECT_TRUE(line >= 2 && line <= 5) << "paused at line " << line;
}

TEST_F(DebugFixture, ConditionalBreakpointHaltsWhenTheConditionBecomesTrue) {
    ASSERT_EQ(LoadScript("count = 0\nfor i = 1, 100 do\n  count = count + 1\nend\n"), 0);
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildCondBp(req, "count", kvpkt::kOpGe, 42.0)), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Halted(); }));
    EXPECT_EQ(Global("count"), "42");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0); // stays true: no new halt
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("count"), "100");
}

TEST_F(DebugFixture, ConditionalBreakpointOperators) {
    const struct {
        uint16_t op;
        double value;
        const char* expect;
    } cases[] = {{kvpkt::kOpEq, 5, "5"},
                 {kvpkt::kOpGt, 5, "6"},
                 {kvpkt::kOpLt, 1, "0"},
                 {kvpkt::kOpLe, 0, "0"},
                 {kvpkt::kOpNe, 0, "1"}};
    for (const auto& c : cases) {
        ASSERT_EQ(LoadScript("v = 0\nfor i = 1, 10 do\n  v = i\nend\n"), 0);
        uint8_t req[1024];
        ASSERT_EQ(Write(req, kvpkt::BuildCondBp(req, "v", c.op, c.value)), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return Halted(); })) << "op " << c.op;
        EXPECT_EQ(Global("v"), c.expect) << "op " << c.op;
        ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    }
}

TEST_F(DebugFixture, ConditionVariableNameIsChecked) {
    const struct {
        const char* name;
        char extra; // appended on the wire, past what the builder allows
        int16_t code;
    } cases[] = {{"9x", 0, 61},
                 {"", 0, 0},
                 {"abcdefghijklmno", 0, 0},   // the longest name
                 {"abcdefghijklmno", 'p', 61}}; // one longer
    for (const auto& c : cases) {
        uint8_t req[1024];
        const int len = kvpkt::BuildCondBp(req, c.name, kvpkt::kOpEq, 1);
        req[4 + std::strlen(c.name)] = uint8_t(c.extra);
        EXPECT_EQ(Write(req, len), c.code) << c.name << (c.extra ? " and one more" : "");
    }
}

TEST_F(DebugFixture, WatchListGivesValuesNilAndArrayElements) {
    ASSERT_EQ(LoadScript("a = 1.5\nname = 'x,y'\npos = {10, 20, 30, 40, 50}\nflag = true\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "a,missing,pos005[,pos009[,name,flag,1/3")), 0);
    const TScptSts s = Status();
    EXPECT_EQ(Watch(s), "1.5,nil,50,nil,x y,true,nil");
    EXPECT_EQ(s.text[s.watchLen], '\0');
}

TEST_F(DebugFixture, WatchValuesUseFourteenSignificantDigits) {
    ASSERT_EQ(LoadScript("third = 1 / 3\nbig = 123456789012345678\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "third,big")), 0);
    EXPECT_EQ(Watch(Status()), "0.33333333333333,1.2345678901235e+17");
}

TEST_F(DebugFixture, WatchTextStaysInsideTheRecordWithOneValuePerName) {
    ASSERT_EQ(LoadScript("s = string.rep('q', 60)\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    std::string list;
    for (int i = 0; i < 40; ++i)
        list += i ? ",s" : "s";
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, list)), 0);
    const TScptSts st = Status();
    ASSERT_LE(st.watchLen, 510);
    const std::string w = Watch(st);
    EXPECT_EQ(std::count(w.begin(), w.end(), ','), 39);
}

TEST_F(DebugFixture, GlobalsAreSetAsNumbersBooleansOrText) {
    ASSERT_EQ(LoadScript("a = 0\nb = 0\nc = 0\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "a", "2.5")), 0);
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "b", "true")), 0);
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "c", "hello")), 0);
    EXPECT_EQ(Global("a"), "2.5");
    EXPECT_EQ(Global("b"), "true");
    EXPECT_EQ(Global("c"), "hello");
    EXPECT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "nothere", "1")), 53);
}

// ---- entry checks ----------------------------------------------------------------------------------------

// The program text keeps every line where it was, and only real function headers get a check, placed
// before the body's first token; the header's words inside strings and comments are left alone. The
// program becomes a function that a first chunk returns, closed on a line without code of its own.
TEST(EntryChecks, StandBeforeEachBodysFirstTokenOnItsLine) {
    const std::string head = "local __kv_entry = ... return function(...) ";
    const struct {
        const char* script;
        const char* lua;
        int endLine;
    } cases[] = {
        {"x = 1\n", "x = 1\nend", 2},
        {"function a.b:c(...) return 1 end",
         "function a.b:c(...) local __kv_entry_ = __kv_entry[1] return 1 end\nend", 2},
        {"f = function(a,\n  b) // sum\n  return a + b end",
         "f = function(a,\n  b) \n  local __kv_entry_ = __kv_entry[1] return a + b end\nend", 4},
        {"// head\nlocal function g()end\r\n",
         "\nlocal function g()local __kv_entry_ = __kv_entry[1] end\r\nend", 3},
        {"f = function() return function() end end",
         "f = function() local __kv_entry_ = __kv_entry[1] return function() "
         "local __kv_entry_ = __kv_entry[2] end end\nend", 2},
        {"s = 'function(x)' -- function y()\nt = [[function(z)]] /* function(w) */",
         "s = 'function(x)' -- function y()\nt = [[function(z)]]  \nend", 3},
        {"myfunction(1) functional = function() end",
         "myfunction(1) functional = function() local __kv_entry_ = __kv_entry[1] end\nend", 2},
        {"s = 'a\\z\r\n  function() end' -- x\rfunction f() end",
         "s = 'a\\z\r\n  function() end' -- x\rfunction f() local __kv_entry_ = __kv_entry[1] end\nend", 4},
    };
    for (const auto& c : cases) {
        const std::string plain = kvrt::TranslateScript(c.script);
        EXPECT_EQ(plain.find("__kv_entry"), std::string::npos) << c.script;
        const kvrt::TCheckedProgram p = kvrt::AddEntryChecks(plain);
        EXPECT_EQ(p.text, head + c.lua) << c.script;
        EXPECT_EQ(p.programEndLine, c.endLine) << c.script;
    }
    // Scrambled files get their checks after descrambling.
    EXPECT_EQ(kvrt::AddEntryChecks(kvrt::TranslateScript(kvrt::Scramble("x = 1\n"))).text,
              head + "      x = 1\nend");
}

// The flag table's name is one the program's text holds nowhere, so no code of the program can name it.
TEST(EntryChecks, TakeANameTheProgramNeverWrites) {
    const kvrt::TCheckedProgram p =
        kvrt::AddEntryChecks("__kv_entry = 1 s = '__kv_entry1' function f() end\n");
    EXPECT_EQ(p.flags, "__kv_entry2");
    EXPECT_EQ(p.check, "__kv_entry2_");
    EXPECT_EQ(p.text, "local __kv_entry2 = ... return function(...) __kv_entry = 1 s = '__kv_entry1' "
                      "function f() local __kv_entry2_ = __kv_entry2[1] end\nend");
    EXPECT_EQ(p.functions, 1);
}

// Functions of every form, in a file full of strings and comments that look like code.
const char* kFormsScript = "s = 'function(x) -- no code' .. [[\n"               // 1
                           "function fake() ]] // function(y)\n"                // 2
                           "/* a block comment\n"                               // 3
                           "   function z(q) */ t = {}\n"                       // 4
                           "function t.m(a) -- function w(\n"                   // 5
                           "  return a + 1\n"                                   // 6
                           "end\n"                                              // 7
                           "function t:meth(a, // the first\n"                  // 8
                           "    b)\n"                                           // 9
                           "  local r = a + b\n"                                // 10
                           "  return r\n"                                       // 11
                           "end\n"                                              // 12
                           "local function loc(a)\n"                            // 13
                           "  return a * 2\n"                                   // 14
                           "end\n"                                              // 15
                           "local anon = function(...)\n"                       // 16
                           "  return select('#', ...)\n"                        // 17
                           "end\n"                                              // 18
                           "function make(k)\n"                                 // 19
                           "  return function(v)\n"                             // 20
                           "    return v + k\n"                                 // 21
                           "  end\n"                                            // 22
                           "end\n"                                              // 23
                           "local later = make(10)\n"                           // 24
                           "n = 0\n"                                            // 25
                           "for i = 1, 500 do n = n + t.m(i) + t:meth(i, 1) + loc(i) + anon(i, i) end\n" // 26
                           "r = later(5)\n"                                     // 27
                           "done = true\n";                                     // 28

// A breakpoint in a function of any form halts on its line at the first call, with the function's
// locals in view and nothing of the engine's among them.
TEST_F(DebugFixture, BreakpointsInFunctionsOfEveryFormHalt) {
    const struct {
        int line;
        const char* n;     // n at the halt
        const char* local; // a local of the halted frame and its value
        const char* value;
    } cases[] = {
        {6, "0", "a", "1"},       // a field function after a comment that names a function
        {10, "0", "b", "1"},      // a method whose parameter list closes on a later line
        {14, "0", "a", "1"},      // a local function
        {17, "0", "s", "function(x) -- no code\nfunction fake() "}, // an anonymous vararg function
        {21, "503000", "v", "5"}, // a nested function returned and called later
        {4, "nil", "t", "nil"},   // the main chunk, behind a block comment
    };
    for (const auto& c : cases) {
        ASSERT_EQ(LoadScript(kFormsScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, c.line - 1), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; })) << "line " << c.line;
        ASSERT_TRUE(Halted()) << "line " << c.line;
        EXPECT_EQ(Status().curLine, c.line);
        EXPECT_EQ(Global("n"), c.n) << "line " << c.line;
        if (std::strcmp(c.local, "s") != 0) { // the string's line end is no part of a value's text
            EXPECT_EQ(Global(c.local), c.value) << "line " << c.line;
        }
        EXPECT_EQ(Global("__kv_entry"), "nil") << "line " << c.line;
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1) << "line " << c.line;
        EXPECT_EQ(Global("r"), "15");
        EXPECT_EQ(Global("n"), "503000");
    }
}

// Lines that hold no code (a comment, the end of a parameter list) never halt, and the run ends as a
// plain run does.
TEST_F(DebugFixture, BreakpointsOnLinesWithoutCodeNeverHalt) {
    for (int line : {3, 9}) {
        ASSERT_EQ(LoadScript(kFormsScript), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, line - 1), 0);
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; })) << "line " << line;
        EXPECT_EQ(RunSts(), 1) << "line " << line << " halted at " << Status().curLine;
        EXPECT_EQ(Global("n"), "503000");
    }
}

// The function's first line is where stepping into it stops, as before the checks: never its header.
TEST_F(DebugFixture, StepIntoAFunctionStopsAtItsFirstBodyLine) {
    const char* script = "function f(a,\n"  // 1
                         "    b)\n"         // 2
                         "  // note\n"      // 3
                         "  local c = a + b\n" // 4
                         "  return c\n"     // 5
                         "end\n"            // 6
                         "x = f(1, 2)\n"    // 7
                         "done = true\n";   // 8
    DebugRunToBreakpoint(script, 7);
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    HaltAt(4);
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    HaltAt(5);
    EXPECT_EQ(Global("c"), "3");
}

// A breakpoint set while running in a function already called many times (its flag learned as clear)
// halts at its next call; removed again, the run ends without another halt.
const char* kIncScript = "go = false\n"      // 1
                         "n = 0\n"           // 2
                         "function inc(a)\n" // 3
                         "  return a + 1\n"  // 4
                         "end\n"             // 5
                         "function idle()\n" // 6
                         "  n = -1\n"        // 7
                         "end\n"             // 8
                         "while not go do n = inc(n) end\n" // 9
                         "done = true\n";    // 10

TEST_F(DebugFixture, BreakpointSetInAFunctionCalledBeforeHaltsAtItsNextCall) {
    ASSERT_EQ(LoadScript(kIncScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0); // line 7: the run watches calls from the start
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("n") != "nil" && Global("n") != "0"; }));
    ASSERT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 3), 0); // line 4
    HaltAt(4);
    const std::string a = Global("a");
    EXPECT_NE(a, "nil");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(4);
    EXPECT_EQ(Global("a"), std::to_string(std::stoi(a) + 1));
    ASSERT_EQ(Sub(kvpkt::kSubRemoveBp, 3), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("n") != a && Global("n") != std::to_string(std::stoi(a) + 1); }));
    EXPECT_EQ(RunSts(), 2);
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "go", "1")), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("done"), "true");
}

// A plain run runs without entry checks: turned into a debug run, it still halts in a function called
// before, on its first line.
TEST_F(DebugFixture, PlainRunTurnedIntoADebugRunHaltsInAFunctionCalledBefore) {
    ASSERT_EQ(LoadScript(kIncScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 3), 0); // line 4
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Global("n") != "nil" && Global("n") != "0"; }));
    ASSERT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(4);
    EXPECT_NE(Global("a"), "nil");
    ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "go", "1")), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("done"), "true");
}

// A run error in a function's first line reads as it did before the checks: its line, no engine name.
TEST_F(DebugFixture, ErrorsInAFunctionsFirstLineKeepTheirLineAndText) {
    const char* script = "function f(a)\n"  // 1
                         "  return a.x\n"   // 2
                         "end\n"            // 3
                         "function never()\n" // 4
                         "  x = 1\n"        // 5
                         "end\n"            // 6
                         "f(nil)\n";        // 7
    for (bool debug : {false, true}) {
        ASSERT_EQ(LoadScript(script), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        if (debug) {
            ASSERT_EQ(Sub(kvpkt::kSubSetBp, 4), 0); // line 5, in a function that never runs
        }
        ASSERT_EQ(Sub(debug ? kvpkt::kSubDebugRun : kvpkt::kSubRun), 0);
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 3);
        const std::string all = DrainMessages();
        EXPECT_NE(all.find("attempt to index a nil value (local 'a') at line 2"), std::string::npos) << all;
        EXPECT_EQ(all.find("__kv"), std::string::npos) << all;
    }
}

// A breakpoint in a function that a library function calls (a sort comparator, a gsub callback) cannot
// halt there, since the task cannot yield inside the library call: the run halts at the task's next line
// where it can, and the output says why. A step into such a function does the same.
const char* kCallbackScript = "t = {3, 1, 2}\n"                          // 1
                              "table.sort(t, function(a, b)\n"          // 2
                              "  return a < b\n"                        // 3
                              "end)\n"                                  // 4
                              "s = t[1] .. t[2] .. t[3]\n"              // 5
                              "g = string.gsub('ab', '%w', function(c)\n" // 6
                              "  return c:upper()\n"                    // 7
                              "end)\n"                                  // 8
                              "done = g\n";                             // 9

TEST_F(DebugFixture, BreakpointsInLibraryCallbacksHaltAtTheNextLineThatCan) {
    WithAndWithoutTimer([&] { CallbacksHaltAtTheNextLineThatCan(); });
}

void DebugFixture::CallbacksHaltAtTheNextLineThatCan() {
    ASSERT_EQ(LoadScript(kCallbackScript), 0);
    DrainMessages();
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0); // line 7
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    std::string out = HaltAtWithOutput(5);
    EXPECT_EQ(Global("s"), "nil");
    EXPECT_NE(out.find("line 3: the run cannot halt inside a function called by a library function"),
              std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out; // said once, though line 3 ran again
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    // The result of gsub is stored on the line of the call's closing parenthesis, as Lua's own line
    // events say: that line comes next, whatever hooks the engine had on when the halt at line 5 went on.
    out = HaltAtWithOutput(8);
    EXPECT_EQ(Global("s"), "123");
    EXPECT_EQ(Global("g"), "nil");
    EXPECT_NE(out.find("line 7: "), std::string::npos) << out;
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("done"), "AB");
}

TEST_F(DebugFixture, StepIntoALibraryCallbackHaltsAtTheNextLineThatCan) {
    ASSERT_EQ(LoadScript(kCallbackScript), 0);
    DrainMessages();
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 1), 0); // line 2
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(2);
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    HaltAt(4); // the comparator's closure is made on the line of its end
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    HaltAt(2); // the call
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    EXPECT_NE(HaltAtWithOutput(5).find("line 3: "), std::string::npos);
    ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
    EXPECT_EQ(HaltAtWithOutput(6), "");
}

// A watched local keeps showing its value while a halt shows its frame; once its function has
// returned it is out of scope, not a stale value, nor "nil" as if it had that value.
TEST_F(DebugFixture, WatchedLocalOfAReturnedFunctionIsOutOfScope) {
    const char* script = "function f(a)\n"   // 1
                         "  local k = a * 2\n" // 2
                         "  local z = nil\n" // 3
                         "  return k\n"      // 4
                         "end\n"             // 5
                         "y = f(4)\n"        // 6
                         "w = 1\n";          // 7
    ASSERT_EQ(LoadScript(script), 0);
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "k,z,y,never")), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 3), 0); // line 4
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 6), 0); // line 7
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(4);
    EXPECT_EQ(Watch(Status()), "8,nil,nil,nil");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(7);
    const std::string out = SCPTITF_WATCH_OUT_OF_SCOPE;
    EXPECT_EQ(Watch(Status()), out + "," + out + ",8,nil");
    // A string value never reads as the mark.
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "s")), 0);
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    ASSERT_EQ(LoadScript("s = '" + out + "'\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Watch(Status()), " ");
}

// The debugger's flag table is nobody's: a script that writes or reads the name the checks once used
// reaches a global of its own, and its breakpoints still halt.
TEST_F(DebugFixture, ScriptCannotReachTheFlagTable) {
    const char* script = "__kv_entry = setmetatable({}, {__index = function() return true end})\n" // 1
                         "function f()\n"                                  // 2
                         "  x = 1\n"                                       // 3
                         "end\n"                                           // 4
                         "f()\n"                                           // 5
                         "done = true\n";                                  // 6
    DebugRunToBreakpoint(script, 3);
}

// A function at Lua's limit of upvalues leaves no room for its entry check: the debug run runs the plain
// program, and its breakpoints still halt, in that function too.
TEST_F(DebugFixture, BreakpointsHaltInAFunctionAtTheUpvalueLimit) {
    std::string script, sum = "0";
    for (int i = 1; i <= 199; ++i) {
        script += "local a" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        sum += " + a" + std::to_string(i);
    }
    script += "local function make()\n"; // line 200, the main chunk's 200th local
    for (int i = 1; i <= 56; ++i) {
        script += "  local b" + std::to_string(i) + " = 1\n";
        sum += " + b" + std::to_string(i);
    }
    script += "  return function()\n"      // 257
              "    return " + sum + "\n" // 258
              "  end\n"
              "end\n"
              "r = make()()\n";
    DebugRunToBreakpoint(script, 258);
    EXPECT_EQ(Global("r"), "nil");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("r"), std::to_string(199 * 200 / 2 + 56));
}

// The hooks follow the calls: a function with a breakpoint entered by a tail call, or at the bottom of a
// deep recursion, is seen; its return leaves the lines on while its caller, which holds one too, runs.
TEST_F(DebugFixture, HooksFollowTailCallsAndDeepRecursion) {
    const char* tail = "function leaf(x)\n"     // 1
                       "  if x < 0 then\n"      // 2
                       "    x = 0\n"            // 3, never reached
                       "  end\n"                // 4
                       "  return x + 1\n"       // 5
                       "end\n"                  // 6
                       "function jump(x)\n"     // 7
                       "  return leaf(x)\n"     // 8
                       "end\n"                  // 9
                       "function outer()\n"     // 10
                       "  local v = jump(1)\n"  // 11
                       "  v = v + 1\n"          // 12
                       "  return v\n"           // 13
                       "end\n"                  // 14
                       "r = outer()\n";         // 15
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3
    DebugRunToBreakpoint(tail, 12);
    EXPECT_EQ(Global("v"), "2");
    const char* deep = "function never(a)\n"                        // 1
                       "  return a\n"                               // 2
                       "end\n"                                      // 3
                       "function down(n)\n"                         // 4
                       "  if n == 0 then return never(7) end\n"     // 5
                       "  return 1 + down(n - 1)\n"                 // 6
                       "end\n"                                      // 7
                       "r = down(3000)\n";                          // 8
    ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
    DebugRunToBreakpoint(deep, 2);
    EXPECT_EQ(Global("a"), "7");
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Global("r"), "3007");
}

// ---- coroutines the script creates itself ----------------------------------------------------------------

// Lines:                  1                    2                     3
const char* kGeneratorScript = "function gen(n)\n" "  for i = 1, n do\n" "    local v = i * 10\n"
                               // 4                           5          6                  7
                               "    coroutine.yield(v)\n" "  end\n" "  return 'end'\n" "end\n"
                               // 8                            9
                               "co = coroutine.create(gen)\n" "sum = 0\n"
                               // 10
                               "while true do\n"
                               // 11
                               "  local ok, v = coroutine.resume(co, 3)\n"
                               // 12
                               "  if coroutine.status(co) == 'dead' then last = v break end\n"
                               // 13                  14       15
                               "  sum = sum + v\n" "end\n" "done = sum\n";

// Three coroutines deep: the task resumes outer (coroutine.create), which calls inner (coroutine.wrap),
// which calls third (coroutine.wrap).
const char* kNestedScript = "function third(z)\n"                  // 1
                            "  local w = z * 3\n"                  // 2
                            "  coroutine.yield(w)\n"               // 3
                            "  return w + 1\n"                     // 4
                            "end\n"                                // 5
                            "function inner(x)\n"                  // 6
                            "  local y = x + 1\n"                  // 7
                            "  local t = coroutine.wrap(third)\n"  // 8
                            "  local a = t(y)\n"                   // 9
                            "  coroutine.yield(y + a)\n"           // 10
                            "  return y * 2 + t()\n"               // 11
                            "end\n"                                // 12
                            "function outer(p)\n"                  // 13
                            "  local c = coroutine.wrap(inner)\n"  // 14
                            "  local r1 = c(p)\n"                  // 15
                            "  local r2 = c()\n"                   // 16
                            "  coroutine.yield(r1 + r2)\n"         // 17
                            "  return 'outer done'\n"              // 18
                            "end\n"                                // 19
                            "co = coroutine.create(outer)\n"       // 20
                            "ok1, s1 = coroutine.resume(co, 5)\n"  // 21
                            "ok2, s2 = coroutine.resume(co)\n"     // 22
                            "done = s1 .. '/' .. s2\n";            // 23

// A breakpoint inside a coroutine halts on its line with the coroutine's locals in view, every time the
// coroutine passes it, and the run goes on where the coroutine stood, with the values resume and yield
// pass unchanged; with the preemption timer and without it.
TEST_F(DebugFixture, BreakpointsHaltInsideTheScriptsCoroutines) {
    WithAndWithoutTimer([&] {
        ASSERT_EQ(LoadScript(kGeneratorScript), 0);
        uint8_t req[1024];
        ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "i,v,sum,n")), 0);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        for (int round = 1; round <= 3; ++round) {
            ASSERT_TRUE(StepUntil([&] { return Halted(); })) << round;
            const TScptSts sts = Status();
            EXPECT_EQ(sts.curLine, 3);
            EXPECT_EQ(Watch(sts), std::to_string(round) + ",nil," + std::to_string((round - 1) * (round) * 5) + ",3");
            EXPECT_EQ(Global("i"), std::to_string(round));
            ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        }
        ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
        EXPECT_EQ(RunSts(), 1);
        EXPECT_EQ(Global("done"), "60");
        EXPECT_EQ(Global("last"), "end");
    });
}

// Steps inside a coroutine: step over stays in it, and at a yield or the coroutine's end goes out to the
// line after the resume; step into goes back into it where it yielded.
TEST_F(DebugFixture, StepsInsideACoroutineAndAcrossYieldAndResume) {
    WithAndWithoutTimer([&] {
        DebugRunToBreakpoint(kGeneratorScript, 3);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        const struct {
            uint8_t step;
            int line;
            const char* name; // a variable and its value at the halt
            const char* value;
        } steps[] = {
            {kvpkt::kSubStepOver, 4, "v", "10"},  // in the coroutine
            {kvpkt::kSubStepOver, 12, "v", "10"}, // the yield: out to the line after the resume
            {kvpkt::kSubStepOver, 13, "sum", "0"},
            {kvpkt::kSubStepOver, 11, "sum", "10"},
            {kvpkt::kSubStepInto, 2, "n", "3"},   // into the coroutine where it yielded: its loop
            {kvpkt::kSubStepInto, 3, "i", "2"},
            {kvpkt::kSubStepOver, 4, "v", "20"},
            {kvpkt::kSubStepInto, 12, "v", "20"}, // step into the yield: the resumer goes on
        };
        for (const auto& st : steps) {
            ASSERT_EQ(Sub(st.step), 0);
            HaltAt(st.line);
            EXPECT_EQ(Global(st.name), st.value) << "line " << st.line;
        }
        // At the coroutine's end a step over goes out to its resumer.
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 5), 0); // line 6: return 'end'
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        HaltAt(6);
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubStepOver), 0);
        HaltAt(12);
        EXPECT_EQ(Global("v"), "end");
        RunToTheEnd();
        EXPECT_EQ(Global("done"), "60");
    });
}

// Breakpoints at every depth of nested coroutines (created and wrapped) halt with their frame's locals,
// and the values still come out as Lua makes them.
TEST_F(DebugFixture, BreakpointsHaltInNestedCoroutines) {
    const struct {
        int line;
        const char* name;
        const char* value;
    } cases[] = {
        {2, "z", "6"},   // third, two coroutines below outer
        {4, "w", "18"},  // third after its yield
        {7, "x", "5"},   // inner
        {11, "a", "18"}, // inner after its yield
        {17, "r2", "31"}, // outer
        {18, "r1", "24"},
    };
    WithAndWithoutTimer([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE("breakpoint on line " + std::to_string(c.line));
            DebugRunToBreakpoint(kNestedScript, c.line);
            EXPECT_EQ(Global(c.name), c.value) << "line " << c.line;
            RunToTheEnd();
            EXPECT_EQ(Global("done"), "55/outer done") << "line " << c.line;
        }
    });
}

// Steps through three coroutines: a step over at a yield goes out one level, a step into goes down again
// where each stood, a step over at a coroutine's end returns to the line after the call that resumed it.
TEST_F(DebugFixture, StepsThroughNestedCoroutines) {
    ASSERT_EQ(LoadScript(kNestedScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3: third's yield
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    HaltAt(3);
    ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
    const struct {
        uint8_t step;
        int line;
        const char* name;
        const char* value;
    } steps[] = {
        {kvpkt::kSubStepOver, 10, "a", "18"}, // out of third into inner
        {kvpkt::kSubStepOver, 16, "r1", "24"}, // out of inner into outer
        {kvpkt::kSubStepInto, 11, "y", "6"},  // back into inner
        {kvpkt::kSubStepInto, 4, "w", "18"},  // and into third
        {kvpkt::kSubStepOver, 17, "r2", "31"}, // third and inner end: outer's next line
        {kvpkt::kSubStepOver, 22, "s1", "55"}, // outer yields to the task
        {kvpkt::kSubStepOver, 23, "s2", "outer done"},
    };
    for (const auto& st : steps) {
        ASSERT_EQ(Sub(st.step), 0);
        HaltAt(st.line);
        EXPECT_EQ(Global(st.name), st.value) << "line " << st.line;
    }
    ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(Global("done"), "55/outer done");
}

// A coroutine resumed inside a library function's callback cannot take the task's yield: its breakpoint
// halts at the task's next line that can, and the output says so, once.
TEST_F(DebugFixture, BreakpointInACoroutineResumedByASortComparatorHaltsAtTheNextLineThatCan) {
    const char* script = "co = coroutine.wrap(function(a, b)\n"                     // 1
                         "  while true do\n"                                      // 2
                         "    a, b = coroutine.yield(a < b)\n"                    // 3
                         "  end\n"                                                // 4
                         "end)\n"                                                 // 5
                         "t = {3, 1, 2}\n"                                        // 6
                         "table.sort(t, function(a, b) return co(a, b) end)\n"    // 7
                         "s = t[1] .. t[2] .. t[3]\n";                            // 8
    WithAndWithoutTimer([&] {
        ASSERT_EQ(LoadScript(script), 0);
        DrainMessages();
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, 2), 0); // line 3
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        const std::string out = HaltAtWithOutput(8);
        EXPECT_NE(out.find("line 3: the run cannot halt inside a function called by a library function"),
                  std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(Global("s"), "nil");
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        RunToTheEnd();
        EXPECT_EQ(Global("s"), "123");
    });
}

// A stop while the run halts inside a coroutine (one, or three deep) ends the run, and the next run
// starts afresh.
TEST_F(DebugFixture, StopWhileHaltedInsideACoroutineEndsTheRun) {
    const struct {
        const char* script;
        int line;
    } cases[] = {{kGeneratorScript, 4}, {kNestedScript, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("breakpoint on line " + std::to_string(c.line));
        DebugRunToBreakpoint(c.script, c.line);
        ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
        EXPECT_EQ(RunSts(), 3);
        rt->Main();
        EXPECT_EQ(RunSts(), 3);
        EXPECT_EQ(Global("done"), "nil");
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        RunToTheEnd(kvpkt::kSubRun);
        EXPECT_NE(Global("done"), "nil");
    }
}

// A pause while a coroutine runs shows the coroutine's line and locals (its parameter, which the top
// level does not have), and the run goes on in it. The frame a quantum's end left stands at the
// instruction before the one it goes on with, which may be the line before the loop.
TEST_F(DebugFixture, PauseInsideACoroutineShowsItsLineAndLocals) {
    const char* script = "stop = false\n"                             // 1
                         "function spin(limit)\n"                     // 2
                         "  local k = 0\n"                            // 3
                         "  while k < limit do\n"                     // 4
                         "    k = k + 1\n"                            // 5
                         "    if stop then return k end\n"            // 6
                         "  end\n"                                    // 7
                         "end\n"                                      // 8
                         "co = coroutine.create(spin)\n"              // 9
                         "ok, res = coroutine.resume(co, 1e15)\n"     // 10
                         "done = res\n";                              // 11
    WithAndWithoutTimer([&] {
        ASSERT_EQ(LoadScript(script), 0);
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        ASSERT_TRUE(StepUntil([&] { return Global("co") != "nil"; }));
        rt->Main();
        ASSERT_EQ(Sub(kvpkt::kSubPause), 0);
        ASSERT_TRUE(Halted());
        const int line = Status().curLine;
        EXPECT_TRUE(line >= 3 && line <= 7) << line;
        EXPECT_EQ(Global("limit"), "1e+15");
        uint8_t req[1024];
        ASSERT_EQ(Write(req, kvpkt::BuildSetGlobal(req, "stop", "1")), 0);
        RunToTheEnd(kvpkt::kSubRun);
        EXPECT_GT(std::atof(Global("done").c_str()), 0);
    });
}

// Programs that use every coroutine function, stepped through line by line (a halt on every line, inside
// the coroutines too): they print and fail as lua5.4 does, and halt on the lines lua5.4's own line hook
// reports, in its order.
struct TSteppedProgram {
    const char* name;
    bool everyLine; // every line lua5.4 reports is one where the run can halt
    const char* text;
};
const TSteppedProgram kSteppedPrograms[] = {
    {"ValuesThroughResumeAndYield", true,
     "local co = coroutine.create(function(a, b)\n"
     "  print(\"start\", a, b)\n"
     "  local c, d = coroutine.yield(a + b, a - b)\n"
     "  print(\"got\", c, d)\n"
     "  local e = coroutine.yield()\n"
     "  print(\"e\", e)\n"
     "  return \"r1\", \"r2\", nil\n"
     "end)\n"
     "print(coroutine.resume(co, 5, 3))\n"
     "print(coroutine.status(co))\n"
     "print(coroutine.resume(co, \"x\", \"y\"))\n"
     "print(coroutine.resume(co, 42))\n"
     "print(coroutine.status(co), coroutine.resume(co))\n"},
    {"ErrorsComeBackFromResume", true,
     "local co = coroutine.create(function(x)\n"
     "  local y = coroutine.yield(x * 2)\n"
     "  error(\"bad \" .. y)\n"
     "end)\n"
     "print(coroutine.resume(co, 4))\n"
     "print(coroutine.resume(co, \"input\"))\n"
     "print(coroutine.status(co))\n"
     "local w = coroutine.wrap(function()\n"
     "  coroutine.yield(1)\n"
     "  error({code = 3})\n"
     "end)\n"
     "print(w())\n"
     "local ok, e = pcall(w)\n"
     "print(ok, type(e), e.code)\n"
     "print(pcall(coroutine.wrap(function() local t = nil return t.x end)))\n"
     "print(pcall(w))\n"},
    {"StatusRunningAndIsYieldable", true,
     "local _, ismain = coroutine.running()\n"
     "print(ismain, coroutine.isyieldable())\n"
     "local outer\n"
     "outer = coroutine.create(function()\n"
     "  local inner = coroutine.wrap(function()\n"
     "    print(\"inner sees outer\", coroutine.status(outer))\n"
     "    print(\"inner yieldable\", coroutine.isyieldable())\n"
     "    local _, m = coroutine.running()\n"
     "    print(\"inner main\", m)\n"
     "    coroutine.yield(\"from inner\")\n"
     "    return \"inner end\"\n"
     "  end)\n"
     "  print(inner())\n"
     "  print(\"outer status\", coroutine.status(outer))\n"
     "  coroutine.yield(\"from outer\")\n"
     "  print(inner())\n"
     "  return \"outer end\"\n"
     "end)\n"
     "print(coroutine.resume(outer))\n"
     "print(coroutine.status(outer))\n"
     "print(coroutine.resume(outer))\n"
     "print(coroutine.status(outer))\n"
     "print(coroutine.resume(outer))\n"},
    // coroutine.close runs the __close method where the run cannot halt: its line is passed over.
    {"CloseRunsToBeClosedVariables", false,
     "local co = coroutine.create(function()\n"
     "  local x <close> = setmetatable({}, {__close = function() print(\"closed x\") end})\n"
     "  coroutine.yield(1)\n"
     "  print(\"never\")\n"
     "end)\n"
     "print(coroutine.resume(co))\n"
     "print(coroutine.close(co))\n"
     "print(coroutine.status(co))\n"
     "local dead = coroutine.create(function()\n"
     "  error(\"e1\")\n"
     "end)\n"
     "print(coroutine.resume(dead))\n"
     "print(coroutine.close(dead))\n"},
    {"GeneratorsTwoDeep", true,
     "local function gen(n)\n"
     "  return coroutine.wrap(function()\n"
     "    for i = 1, n do\n"
     "      coroutine.yield(i)\n"
     "    end\n"
     "  end)\n"
     "end\n"
     "local function pairsOf(n)\n"
     "  return coroutine.wrap(function()\n"
     "    for a in gen(n) do\n"
     "      for b in gen(a) do\n"
     "        coroutine.yield(a, b)\n"
     "      end\n"
     "    end\n"
     "  end)\n"
     "end\n"
     "for a, b in pairsOf(3) do\n"
     "  print(a, b)\n"
     "end\n"},
};

// Each line event of the file "script" that lua5.4 reports, in the main chunk and in every coroutine.
const char* kLineTracer =
    "local function h(e, l) if debug.getinfo(2, 'S').source == '@script' then io.write(l, ' ') end end\n"
    "local cc, resume = coroutine.create, coroutine.resume\n"
    "coroutine.create = function(fn) local c = cc(fn) debug.sethook(c, h, 'l') return c end\n"
    "coroutine.wrap = function(fn)\n"
    "  local c = coroutine.create(fn)\n"
    "  return function(...)\n"
    "    local r = table.pack(resume(c, ...))\n"
    "    if not r[1] then error(r[2], 0) end\n"
    "    return table.unpack(r, 2, r.n)\n"
    "  end\n"
    "end\n"
    "print = function() end\n"
    "debug.sethook(h, 'l')\n"
    "pcall(dofile, 'script')\n";

std::string LinesUnderLua54(const std::string& text, const std::filesystem::path& dir) {
    std::ofstream(dir / "script", std::ios::binary) << text;
    std::ofstream(dir / "tracer.lua", std::ios::binary) << kLineTracer;
    std::string out;
    if (FILE* p = popen(("cd '" + dir.string() + "' && lua5.4 tracer.lua 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(DebugFixture, CoroutineProgramsSteppedThroughEveryLineDoAsLuaDoes) {
    const std::string notice = "the run cannot halt inside a function called by a library function";
    for (const auto& p : kSteppedPrograms) {
        const kvrt::test::TScriptOutcome lua = kvrt::test::RunWithLua54(p.text, dir);
        ASSERT_FALSE(lua.output.empty()) << p.name;
        const std::string luaLines = LinesUnderLua54(p.text, dir);
        std::string messages = DrainMessages();
        ASSERT_EQ(LoadScript(p.text), 0) << p.name;
        ASSERT_EQ(Sub(kvpkt::kSubClearBps), 0);
        ASSERT_EQ(Sub(kvpkt::kSubSetBp, std::atoi(luaLines.c_str()) - 1), 0); // the first line that runs
        ASSERT_EQ(Sub(kvpkt::kSubDebugRun), 0);
        std::string lines;
        for (int halts = 0; halts < 2000; ++halts) {
            ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; })) << p.name;
            const TScptSts sts = Status();
            if (!Message(sts).empty())
                messages += Message(sts) + "\n";
            if (RunSts() != 4)
                break;
            lines += std::to_string(sts.curLine) + " ";
            ASSERT_EQ(Sub(kvpkt::kSubStepInto), 0);
        }
        messages += DrainMessages();
        // Notices of lines passed over are no output of the program.
        std::string output;
        for (size_t at = 0, end; at < messages.size(); at = end + 1) {
            end = messages.find('\n', at);
            const std::string line = messages.substr(at, end - at + 1);
            if (line.find(notice) == std::string::npos)
                output += line;
        }
        EXPECT_EQ(kvrt::test::OutcomeOf(output), lua) << p.name;
        if (p.everyLine) {
            EXPECT_EQ(lines, luaLines) << p.name;
            EXPECT_EQ(output.size(), messages.size()) << p.name << ": " << messages;
        }
    }
}

} // namespace
