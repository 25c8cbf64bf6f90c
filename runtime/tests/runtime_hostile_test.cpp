// The in-process run-time under hostile input: scripts that try to keep its processor, odd compile paths
// and malformed packets of every class. After each, a status read answers; a stop ends a hostile run and
// the next script loads and runs. Time bounds here are loose (a sanitizer build on a busy machine must
// pass): they tell an answer from a freeze; the measured figures come from bench/hostile.
#include "core/rterrors.h"
#include "hostile_input.h"
#include "kvtest/wait.h"
#include "rt_test_util.h"
#include "status_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using kvrt::test::RtFixture;
using kvrt::test::THostileScript;

// A run-time stepped by a thread of its own, as the simulation link and the emulator step theirs.
class SteppedRuntime : public RtFixture {
protected:
    void StartStepping() {
        m_stepper = std::thread([this] {
            while (!m_quit) {
                rt->Main();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override {
        m_quit = true;
        if (m_stepper.joinable())
            m_stepper.join();
        RtFixture::TearDown();
    }
    bool ReadStatus(TScptSts* s) {
        uint8_t req[1024], reply[1024];
        const bool ok = Read(req, kvpkt::BuildStatus(req), reply) == 0;
        memcpy(s, reply + 2, sizeof *s);
        return ok;
    }
    TScptSts TimedStatus() {
        return kvrt::test::TimedStatus([this](TScptSts* s) { return ReadStatus(s); });
    }
    template <class P> bool StatusBefore(P&& pred) {
        return kvrt::test::StatusBefore([this](TScptSts* s) { return ReadStatus(s); }, pred);
    }
    // Stops the run and checks that the next script loads and runs to its end. A load may answer busy
    // while the stopped run's state is still being let go (a slow machine, a sanitizer build): the host
    // then asks again, as a client does.
    void StopAndRunNext() {
        ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
        EXPECT_TRUE(StatusBefore([](const TScptSts& s) { return s.runSts != 2; }));
        int16_t loaded = kvrt::kRtBusy;
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return (loaded = LoadScript("done = 1\n", "next.bin")) != kvrt::kRtBusy; }));
        ASSERT_EQ(loaded, 0);
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        EXPECT_TRUE(StatusBefore([](const TScptSts& s) { return s.runSts == 1 && s.errCode == 0; }));
        EXPECT_EQ(Global("done"), "1");
    }

private:
    std::atomic<bool> m_quit{false};
    std::thread m_stepper;
};

// ---- hostile scripts
// ----------------------------------------------------------------------------------------

class HostileScript : public SteppedRuntime, public ::testing::WithParamInterface<THostileScript> {};

TEST_P(HostileScript, HostAnswersWhileItRunsAndAStopEndsIt) {
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildWatchList(req, "kept,done")), 0);
    ASSERT_EQ(LoadScript(GetParam().text), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    StartStepping();
    for (int i = 0; i < 10; ++i) { // about 100 ms of the script at its worst
        TimedStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A packet that needs the engine is answered: with the value, or busy when the engine was not free
    // within its bound (a starved stepping thread on a loaded machine), and then as a client asks again.
    // A script inside a call that cannot give the processor back keeps the engine until the stop: busy,
    // within the packet's bound.
    uint8_t reply[1024];
    int rc = kvrt::kRtBusy;
    if (GetParam().holdsEngine) {
        const auto t0 = Clock::now();
        rc = Read(req, kvpkt::BuildGetGlobal(req, "kept"), reply);
        EXPECT_LT(Clock::now() - t0, kvrt::test::kAnswerBound);
        EXPECT_TRUE(rc == kvrt::kRtBusy || rc == 0) << rc; // 0: the stepping thread was late to start it
    } else {
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return (rc = Read(req, kvpkt::BuildGetGlobal(req, "kept"), reply)) != kvrt::kRtBusy; }));
        EXPECT_EQ(rc, 0);
    }
    StopAndRunNext();
}

INSTANTIATE_TEST_SUITE_P(Runtime, HostileScript, ::testing::ValuesIn(kvrt::test::kHostileScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits that hold a hostile script are errors the script sees, not silent changes.
struct TLimit {
    const char* name;
    const char* call; // a call that meets the limit, inside pcall
    const char* error;
};

const TLimit kLimits[] = {
    {"FinalizerRefused", "setmetatable, {}, {__gc = print}",
     "finalizers (__gc) are not available to scripts"},
    {"HugeRepTooLarge", "string.rep, 'x', 1 << 40", "resulting string too large"},
    {"MoveRangeTooLarge", "table.move, {}, -1, (1 << 63) - 1, 1", "too many elements to move"},
};

class Limit : public RtFixture, public ::testing::WithParamInterface<TLimit> {};

TEST_P(Limit, IsAnErrorTheScriptSees) {
    const std::string script = std::string("local ok, e = pcall(") + GetParam().call + ")\n" +
                               "seen = not ok and e:find('" + GetParam().error + "', 1, true) ~= nil\n";
    ASSERT_EQ(LoadScript(script), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    const TScptSts s = Status();
    EXPECT_EQ(s.errCode, 0);
    EXPECT_EQ(Global("seen"), "true");
}

INSTANTIATE_TEST_SUITE_P(Runtime, Limit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- odd compile paths
// --------------------------------------------------------------------------------------

class OddCompilePath : public RtFixture, public ::testing::WithParamInterface<kvrt::test::TOddPath> {};

TEST_P(OddCompilePath, AnswersWithAStatusAndNamesNoHostPath) {
    const std::string path = kvrt::test::MakeOddPath(GetParam().name, dir.string());
    ASSERT_TRUE(!path.empty() || std::string(GetParam().name) == "Empty");
    uint8_t req[1024], reply[1024];
    const auto t0 = Clock::now();
    EXPECT_EQ(Read(req, kvpkt::BuildCompile(req, path), reply), GetParam().status);
    EXPECT_LT(Clock::now() - t0, kvrt::test::kAnswerBound);
    const std::string message = DrainMessages();
    EXPECT_EQ(message.find('/'), std::string::npos) << message;
    EXPECT_EQ(Status().errCode, GetParam().errCode);
}

INSTANTIATE_TEST_SUITE_P(Runtime, OddCompilePath, ::testing::ValuesIn(kvrt::test::kOddPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- malformed packets of every class
// ------------------------------------------------------------------------

TEST_F(RtFixture, MalformedPacketsOfEveryClassLeaveTheHostAnswering) {
    ASSERT_EQ(LoadScript("while true do delay(1000) end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    uint8_t reply[1200];
    for (const std::vector<uint8_t>& p : kvrt::test::MalformedPackets()) {
        std::vector<uint8_t> req = p;
        req.resize(1100); // room past the length, as a sender's buffer has
        int n = -1;
        rt->ReadProc(req.data(), int(p.size()), reply, sizeof reply, &n);
        ASSERT_GE(n, 2);
        rt->WriteProc(req.data(), int(p.size()));
        rt->Main();
        ASSERT_GE(Status().watchLen, 0) << "class " << int(p.empty() ? -1 : p[0]) << " length " << p.size();
    }
}

// ---- output and load --------------------------------------------------------------------------------------

TEST_F(RtFixture, FullOutputQueueKeepsTheNewestLinesAfterACountOfLostOnes) {
    ASSERT_EQ(LoadScript("for i = 1, 20000 do print(string.format('line %05d', i)) end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        std::string all = Message(Status());
        if (all.empty())
            break;
        for (size_t nl; (nl = all.find('\n')) != std::string::npos; all.erase(0, nl + 1))
            lines.push_back(all.substr(0, nl));
        lines.push_back(all);
    }
    ASSERT_GT(lines.size(), 2u);
    // Each line is 10 bytes and its line feed: 64 KiB keeps the newest 5957 lines.
    EXPECT_EQ(lines.front(), "(14043 lines of output lost)");
    EXPECT_EQ(lines[1], "line 14044");
    EXPECT_EQ(lines.back(), "line 20000");
    EXPECT_EQ(lines.size(), 1u + 20000u - 14043u);
}

TEST_F(RtFixture, LoadHonoursTheEnvironmentAndTheMode) {
    ASSERT_EQ(LoadScript("local env = {x = 5}\n"
                         "local f = load('y = x * 2', 'chunk', 't', env)\n"
                         "f()\n"
                         "inenv = env.y\n"
                         "leaked = y == nil and 'no' or 'yes'\n"
                         "local g, err = load('z = 1', 'chunk', 'b')\n"
                         "refused = g == nil and err:find('text chunk') ~= nil\n"
                         "local h, err2 = load('\\27Lua', 'chunk', 'bt')\n"
                         "binary = h == nil\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(Status().errCode, 0);
    EXPECT_EQ(Global("inenv"), "10");
    EXPECT_EQ(Global("leaked"), "no");
    EXPECT_EQ(Global("refused"), "true");
    EXPECT_EQ(Global("binary"), "true");
}

} // namespace
