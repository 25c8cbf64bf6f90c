// Compile, load and run of scripts: translation, errors with their lines, run states and output.
#include "core/translator.h"
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <thread>

namespace {

using kvrt::test::RtFixture;

// Processor time of the calling thread: what a step may spend does not depend on how busy the machine is.
int64_t ThreadCpuUs() {
    // Returns whole microseconds: the seconds are widened to 64 bits before the multiplication, so
    // it cannot overflow a narrower type, and the nanoseconds are cut down. 2 s and 5999 ns give
    // 2000005.
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct TCompileCase {
    const char* name;
    const char* script;
    int16_t code;
    int line;
};

const TCompileCase kCompileCases[] = {
    {"Clean", "x = 1\ny = 2\n", 0, 0},
    {"LineCommentIsDropped", "x = 1 // note\ny = x + 1\n", 0, 0},
    {"BlockCommentKeepsLines", "x = 1 /* a\nb\nc */ y = 2\nz = = 3\n", 13, 4},
    {"SlashesInsideStringStay", "s = \"http://x\"\nt = s ..\n", 13, 3},
    {"BlockMarkerInsideStringStays", "s = '/* no comment'\nx = = 1\n", 13, 2},
    {"LuaCommentHidesMarkers", "-- see /* here\nx = )\n", 13, 2},
    {"MarkersInsideLongStringStay", "s = [[http://x\n/* y ]]\nx = = 1\n", 13, 3},
    {"MarkersInsideLongCommentStay", "--[[ /* ]] x = 1\n--[[ a\n// b ]] y = = 2\n", 13, 3},
    {"CommentsAfterLuaCommentStillDropped", "-- note\nx = 1 // two words\ny = 2 /* a\nb */ z = = 3\n", 13, 4},
    {"UnclosedFunction", "function f()\n  x = 1\n\n", 13, 4},
};

// The parameter comes in through WithParamInterface because RtFixture already brings the test base
// class; TestWithParam would add a second one.
class CompileCases : public RtFixture, public ::testing::WithParamInterface<TCompileCase> {};

TEST_P(CompileCases, ReportsCodeAndCombinedLine) {
    const TCompileCase& c = GetParam();
    const kvrt::TCompileResult r = kvrt::CScriptEngine::Compile(c.script);
    EXPECT_EQ(r.code, c.code) << r.message;
    EXPECT_EQ(r.line, c.line) << r.message;
    if (c.line > 0) {
        const std::string tail = " at line " + std::to_string(c.line);
        ASSERT_GE(r.message.size(), tail.size());
        EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail);
    }
}

INSTANTIATE_TEST_SUITE_P(Translator, CompileCases, ::testing::ValuesIn(kCompileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Translator, ScrambledFileIsDescrambledWithLinesKept) {
    const std::string plain = "x = 1\n\ny = = 2\n";
    const std::string scrambled = kvrt::Scramble(plain);
    ASSERT_TRUE(kvrt::IsScrambled(scrambled));
    EXPECT_NE(scrambled.substr(6), plain);
    EXPECT_EQ(kvrt::Descramble(scrambled), "      " + plain);
    const kvrt::TCompileResult r = kvrt::CScriptEngine::Compile(scrambled);
    EXPECT_EQ(r.code, 13);
    EXPECT_EQ(r.line, 3);
}

TEST(Translator, ScrambleUsesTheBuildKey) {
    // First key byte 0x5a + 15 + 'a' (0x61) = 0xCA; second 0x13 + 15 + 'b' (0x62) = 0x84.
    const std::string s = kvrt::Scramble("ab");
    // Six bytes in front plus the two of the script. The casts below matter where char is signed:
    // 0xCA would otherwise compare as a negative number.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(uint8_t(s[6]), 0xCA);
    EXPECT_EQ(uint8_t(s[7]), 0x84);
}

TEST_F(RtFixture, CompileLinkErrorFillsStatusWithCodeLineAndMessage) {
    const auto path = dir / "prj.bin";
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the compile request names the file.
    std::ofstream(path) << "x = 1\n/* two\nlines */\ny = = 2\n";
    uint8_t req[1024], reply[1024];
    const int len = kvpkt::BuildCompile(req, path.string());
    ASSERT_EQ(len, int(path.string().size()) + 4);
    // The reply to the request carries the error code alone; the line and the message are fetched
    // by the status read that follows.
    EXPECT_EQ(Read(req, len, reply), 13);
    // The compile link then reads the status with length 738.
    uint8_t sreq[1024];
    kvpkt::BuildStatus(sreq, true);
    ASSERT_EQ(Read(sreq, 738, reply), 0);
    TScptSts sts;
    // The status structure starts after the first two bytes of the reply. Copying it out avoids
    // reading it through a pointer that may be misaligned.
    memcpy(&sts, reply + 2, sizeof sts);
    EXPECT_EQ(sts.errCode, 13);
    EXPECT_EQ(sts.errLine, 4);
    const std::string msg = Message(sts);
    EXPECT_NE(msg.find("at line 4"), std::string::npos) << msg;
    // A failed compile leaves the run state at 1; it does not become 3, as it does after a run
    // error.
    EXPECT_EQ(RunSts(), 1);
}

TEST_F(RtFixture, ScrambledScriptLoadsAndRuns) {
    // The text holds // comments, which Lua itself does not accept, so descrambling has to come
    // before the comments are dropped.
    ASSERT_EQ(LoadScript(kvrt::Scramble("\n// header\nvalue = 6 * 7 // answer\n"), "s.bin"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("value"), "42");
}

TEST_F(RtFixture, CompileOfMissingFileIsRefused) {
    uint8_t req[1024], reply[1024];
    const int len = kvpkt::BuildCompile(req, (dir / "none.bin").string());
    EXPECT_EQ(Read(req, len, reply), 57);
}

TEST_F(RtFixture, LoadFailureKeepsTheLoadedProgram) {
    ASSERT_EQ(LoadScript("x = 5\n"), 0);
    EXPECT_EQ(LoadScript("x = = 1\n", "bad.bin"), 13);
    EXPECT_EQ(Status().errLine, 1);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    // The value 5 can come just from the first script, so the refused load neither replaced it nor
    // left the run without a program.
    EXPECT_EQ(Global("x"), "5");
}

TEST_F(RtFixture, LoadOfMissingDiskFileGives57) {
    uint8_t req[1024], reply[1024];
    EXPECT_EQ(Read(req, kvpkt::BuildLoad(req, "nope.bin"), reply), 57);
}

TEST_F(RtFixture, RunWithoutProgramIsRefused) {
    EXPECT_EQ(Sub(kvpkt::kSubRun), 19);
}

TEST_F(RtFixture, PlainScriptRunsToItsEnd) {
    ASSERT_EQ(LoadScript("total = 0\nfor i = 1, 100 do total = total + i end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // The state is 2 as soon as the run request is answered, before any step. A wait for state 1
    // therefore cannot be met by the idle state from before the run.
    EXPECT_EQ(RunSts(), 2);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("total"), "5050");
    EXPECT_EQ(Status().errCode, 0);
}

TEST_F(RtFixture, PrintOutputAppearsInExactlyOneStatus) {
    ASSERT_EQ(LoadScript("print('hello', 42)\nprint('second')\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    const TScptSts first = Status();
    // Arguments are joined by a tab and prints by a newline, while the newline after the last
    // print is not part of the message. Reading the status takes the text away, so the second read
    // finds none.
    EXPECT_EQ(Message(first), "hello\t42\nsecond");
    EXPECT_EQ(first.msgLen, int16_t(Message(first).size()));
    const TScptSts second = Status();
    EXPECT_EQ(second.msgLen, 0);
    EXPECT_EQ(Message(second), "");
}

TEST_F(RtFixture, LongOutputIsSplitOverStatusesWithoutLoss) {
    ASSERT_EQ(LoadScript("for i = 1, 200 do print(string.format('line %03d', i)) end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    const std::string all = DrainMessages();
    for (int i = 1; i <= 200; ++i) {
        char line[16];
        snprintf(line, sizeof line, "line %03d\n", i);
        // The text searched for includes its newline, so a line divided between two statuses must
        // be joined again without a gap. The whole output is 200 lines of 9 bytes, 1800 in all.
        EXPECT_NE(all.find(line), std::string::npos) << line;
    }
}

TEST_F(RtFixture, RunErrorStopsWithCodeAndLine) {
    ASSERT_EQ(LoadScript("x = 1\n\nlocal y = nil\ny.z = 1\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // The wait is for leaving state 2, not for reaching 1: a run error ends in state 3, and a wait
    // for 1 would use up its bound.
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    const TScptSts s = Status();
    EXPECT_EQ(s.runSts, 3);
    EXPECT_EQ(s.errCode, 15);
    EXPECT_EQ(s.curLine, 4);
    EXPECT_EQ(s.sysSts & 2, 2);
    EXPECT_NE(Message(s).find("at line 4"), std::string::npos) << Message(s);
}

TEST_F(RtFixture, SandboxHasNoOsIoOrDebug) {
    // type() of a missing global gives the string "nil" and raises no error, so the script reaches
    // its end whether or not a library is there. string.rep shows that the string library is still
    // present.
    ASSERT_EQ(
        LoadScript("a = type(os)\nb = type(io)\nc = type(debug)\nd = type(dofile)\ne = type(string.rep)\n"),
        0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("a"), "nil");
    EXPECT_EQ(Global("b"), "nil");
    EXPECT_EQ(Global("c"), "nil");
    EXPECT_EQ(Global("d"), "nil");
    EXPECT_EQ(Global("e"), "function");
}

TEST_F(RtFixture, BinaryChunksCannotBeLoaded) {
    // The script sees '\27Lua', the bytes that open a precompiled Lua chunk. load returns nil and
    // a message when it refuses, so the script goes on; if load itself were missing, the call
    // would be a run error and state 1 would not come.
    ASSERT_EQ(LoadScript("f, err = load('\\27Lua')\nok = f == nil\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("ok"), "true");
}

TEST_F(RtFixture, RunawayScriptNeverBlocksPacketCalls) {
    ASSERT_EQ(LoadScript("n = 0\nwhile true do n = n + 1 end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    for (int i = 0; i < 5; ++i) {
        const int64_t t0 = ThreadCpuUs();
        rt->Main(); // returns at all: the endless loop was interrupted
        // The bound is 100 ms of this thread's processor time for one step.
        EXPECT_LT(ThreadCpuUs() - t0, 100000);
    }
    EXPECT_EQ(RunSts(), 2);
    EXPECT_NE(Global("n"), "0");
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    // A stop takes effect without a further step and shares state 3 with a run error; the error
    // code of 0 tells the two apart.
    EXPECT_EQ(RunSts(), 3);
    EXPECT_EQ(Status().errCode, 0);
}

// Three steps on a thread that blocks every signal (so no timer serves it): each returned quickly.
bool QuickStepsWithoutTheTimer(kvrt::CPacketHost& rt) {
    bool quick = true;
    // The signal mask belongs to a thread, so a separate one keeps the blocked signals away from
    // the test's own thread.
    std::thread host([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (int i = 0; i < 3; ++i) {
            const int64_t t0 = ThreadCpuUs();
            rt.Main();
            // One slow step makes the result false for good, yet the remaining steps still run
            // because Main is called before this line. The join below comes before the result is
            // read, so a plain bool is enough.
            quick = quick && ThreadCpuUs() - t0 < 100000;
        }
    });
    host.join();
    return quick;
}

TEST_F(RtFixture, RunawayIsPausedAlsoOnAThreadThatBlocksSignals) {
    ASSERT_EQ(LoadScript("n = 0\nwhile true do n = n + 1 end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    EXPECT_TRUE(QuickStepsWithoutTheTimer(*rt));
    EXPECT_EQ(RunSts(), 2);
    EXPECT_NE(Global("n"), "0");
}

TEST_F(RtFixture, CoroutinesOfTheScriptWork) {
    ASSERT_EQ(
        LoadScript(
            "local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
            "sum = gen() + gen() + gen()\n"
            "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
            "local _, first = coroutine.resume(co, 1)\n"
            "local _, second = coroutine.resume(co, 5)\n"
            "pair = first * 100 + second\n"),
        0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(Status().errCode, 0);
    EXPECT_EQ(Global("sum"), "6");
    EXPECT_EQ(Global("pair"), "210");
}

// A loop inside the script's own coroutine gives the processor back at the end of each quantum, as at the
// top level, and a stop ends it.
TEST_F(RtFixture, LoopInsideTheScriptsOwnCoroutineGivesWayAndEndsAtAStop) {
    ASSERT_EQ(LoadScript("n = 0\nlocal spin = coroutine.wrap(function() while true do n = n + 1 end end)\nspin()\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    for (int i = 0; i < 5; ++i) {
        const int64_t t0 = ThreadCpuUs();
        rt->Main();
        EXPECT_LT(ThreadCpuUs() - t0, 100000);
    }
    EXPECT_EQ(RunSts(), 2);
    // Two readings with one step between them must differ: the pause left the coroutine alive and
    // the next step went on inside its loop.
    const std::string n = Global("n");
    rt->Main();
    EXPECT_NE(Global("n"), n);
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    const TScptSts s = Status();
    EXPECT_EQ(s.runSts, 3);
    EXPECT_EQ(s.errCode, 0);
}

// The same on a thread that blocks the timer's signal: the count hook stands in, inside the coroutine too.
TEST_F(RtFixture, LoopInsideTheScriptsOwnCoroutineGivesWayWithoutTheTimer) {
    ASSERT_EQ(LoadScript("n = 0\nlocal spin = coroutine.wrap(function() while true do n = n + 1 end end)\nspin()\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    EXPECT_TRUE(QuickStepsWithoutTheTimer(*rt));
    EXPECT_EQ(RunSts(), 2);
    EXPECT_NE(Global("n"), "0");
}

TEST_F(RtFixture, ShellLineRunsInTheProgramState) {
    ASSERT_EQ(LoadScript("x = 7\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildShell(req, "mc.setdo(3, 1); print(x * 2)")), 0);
    // The program has already ended, so the run state cannot tell when the shell line has run.
    // Output 3 is bit 2, value 4, and serves as the sign.
    ASSERT_TRUE(StepUntil([&] { return (machine->Outputs() & 4u) != 0; }));
    EXPECT_EQ(Message(Status()), "14");
    // A shell line that does not compile is refused in the answer to the write itself, with no
    // step needed.
    EXPECT_EQ(Write(req, kvpkt::BuildShell(req, "mc.setdo(")), 13);
}

TEST_F(RtFixture, DelayWaitsOnMachineTime) {
    ASSERT_EQ(LoadScript("mc.setdo(1, 1)\ndelay(500)\nmc.setdo(2, 1)\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    rt->Main();
    EXPECT_EQ(machine->Outputs(), 1u);
    rt->Main();
    EXPECT_EQ(machine->Outputs(), 1u); // no machine time has passed
    // The manual clock counts microseconds: 499000 is 1 ms short of the delay of 500, and the next
    // 1000 reach it exactly, which is enough to end the wait.
    clock->Advance(499000);
    rt->Main();
    EXPECT_EQ(machine->Outputs(), 1u);
    clock->Advance(1000);
    rt->Main();
    // Output 1 is bit 0 and output 2 is bit 1, so both on read as 1 + 2 = 3.
    EXPECT_EQ(machine->Outputs(), 3u);
}

} // namespace
