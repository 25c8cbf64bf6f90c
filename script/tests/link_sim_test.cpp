// The run-time operations in simulation mode: the controller link and the compile link are simulation
// links. Most tests put recording stand-ins in place of the run-time; the last ones drive the real one.
#include "link_fixture.h"
#include "scptruntime.h"
#include "vylsim.h"

#include "kvtest/connect.h"
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// ---- recording stand-ins ----------------------------------------------------------------------------------

std::mutex g_mutex;
// Guarded by g_mutex together with g_answer. Reads and writes of both links land in this one list
// in call order, so a test that counts requests counts across the controller link and the compile
// link.
std::vector<Bytes> g_requests;
std::function<short(const Bytes&, unsigned char*)> g_answer;
// Atomic because the stepping thread raises it while the test's thread reads it.
std::atomic<int> g_steps{0};

short RecMain() {
    ++g_steps;
    return 0;
}

// Records the request, then asks the installed answer for result and reply. The answer is copied
// under the lock and called after it is released, so it may take its time or call Requests()
// without blocking on g_mutex. With no answer installed the read gives 0 and leaves the reply
// bytes untouched.
short RecRead(unsigned char* request, short length, unsigned char* reply, unsigned short*) {
    Bytes req(request, request + length);
    std::function<short(const Bytes&, unsigned char*)> answer;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_requests.push_back(req);
        answer = g_answer;
    }
    return answer ? answer(req, reply) : 0;
}

// Records like RecRead but does not consult g_answer: a write succeeds whatever answer a test has
// installed.
short RecWrite(unsigned char* request, short length) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_requests.push_back(Bytes(request, request + length));
    return 0;
}

const TScptRtEntries kRec = {&RecMain, &RecRead, &RecWrite};

// The same, with a script that runs while g_scriptRuns says so.
std::atomic<bool> g_scriptRuns{false};
bool RecScriptRuns() {
    return g_scriptRuns;
}
const TScptRtEntries kRecRunning = {&RecMain, &RecRead, &RecWrite, &RecScriptRuns};

// Hands out a copy made under the lock, so a test can look through it while further packets are
// recorded.
std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_requests;
}

// Swaps the answer and empties the record under one lock. Called after Connect(), it makes the
// following counts cover the test's own packets alone; nullptr brings back the plain 0 result.
void Answering(std::function<short(const Bytes&, unsigned char*)> f) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answer = std::move(f);
    g_requests.clear();
}

class RtSim : public LinkEmuTest {
protected:
    void SetUp() override {
        LinkEmuTest::SetUp();
        // The recording state is global and outlives a test, so it is reset before this test's
        // links exist.
        Answering(nullptr);
        g_steps = 0;
        ASSERT_EQ(rt.Scpt_Init(1, kLinkTimeoutMs, kLinkRetries), 0);
        UseStandIns();
    }

    // Scpt_Init makes new links, so this has to follow each Scpt_Init and come before the connect,
    // which starts the stepping. The compile link is absent when simulation is disabled, hence the
    // check.
    void UseStandIns() {
        if (auto* sim = dynamic_cast<CVylSim*>(rt.Link()))
            sim->SetEntries(kRec);
        if (rt.CompileLink())
            rt.CompileLink()->SetEntries(kRec);
    }

    // Connected: the controller link's thread is through its open when the connect returns.
    void Connect() {
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));
        ASSERT_EQ(rt.Link()->ready, 1);
    }

    CScptRunTime rt;
};

TEST_F(RtSim, InitMakesTwoSimulationLinks) {
    EXPECT_EQ(rt.Scpt_GetRtMode(), 1);
    EXPECT_NE(dynamic_cast<CVylSim*>(rt.Link()), nullptr);
    ASSERT_NE(rt.CompileLink(), nullptr);
    // Both are compared as base pointers: the compile link is an object of its own, not the
    // controller link under another type.
    EXPECT_NE(static_cast<CVylParent*>(rt.CompileLink()), rt.Link());
}

TEST_F(RtSim, DisabledSimulationMeansNoCompileLinkAndNoCompile) {
    rt.Scpt_DisableSim(1);
    // SetUp has already initialised mode 1 with two links; this second init replaces them under
    // the disabled setting.
    ASSERT_EQ(rt.Scpt_Init(0, kLinkTimeoutMs, kLinkRetries), 0);
    EXPECT_EQ(rt.Scpt_GetRtMode(), 0);
    EXPECT_EQ(rt.CompileLink(), nullptr);
    TScptSts sts;
    // With simulation disabled a build answers 0 without sending a request, so a 0 here does not
    // show that anything was compiled.
    EXPECT_EQ(rt.Scpt_BuildBin("/tmp/any.bin", &sts), 0);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RtSim, SimulationDisabledAfterInitIsHonouredByConnectAndCompile) {
    rt.Scpt_DisableSim(1);
    ASSERT_TRUE(kvtest::ConnectedWithin(rt));
    EXPECT_EQ(rt.CompileLink()->ready, 0); // not attached
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 0);
    EXPECT_TRUE(Requests().empty());
    // Enabling simulation again does not attach the compile link; that happens in a connect, and
    // the one above ran while simulation was disabled.
    rt.Scpt_DisableSim(0);
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 6); // the compile link still answers "not ready"
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RtSim, ConnectAttachesTheCompileLinkAlsoWhenTheOpenFailed) {
    EXPECT_EQ(rt.Scpt_Connect(6), 20073);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    EXPECT_EQ(rt.CompileLink()->ready, 1);
    EXPECT_EQ(rt.CompileLink()->handle, 0);
    EXPECT_EQ(g_steps, 4); // the attach's steps; the controller link's thread never started
    EXPECT_FALSE(dynamic_cast<CVylSim*>(rt.Link())->IsStepping());
}

TEST_F(RtSim, ConnectStartsTheSteppingAndAttachesWithTheLinksHandle) {
    Connect();
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_TRUE(dynamic_cast<CVylSim*>(rt.Link())->IsStepping());
    EXPECT_EQ(rt.CompileLink()->ready, 1);
    EXPECT_NE(rt.CompileLink()->handle, 0);
    // The attach's own steps are over by now, so growth beyond this count can only come from the
    // stepping thread.
    const int steps = g_steps;
    EXPECT_TRUE(WaitFor([&] { return g_steps > steps + 2; }));
}

// Each round is a fresh link whose thread has not run yet when the connect is asked for.
TEST_F(RtSim, FirstPacketsAfterAConnectPass) {
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(rt.Scpt_Init(1, kLinkTimeoutMs, kLinkRetries), 0);
        UseStandIns();
        // Empties the record before the connect, so a packet sent by the connect itself would also
        // show up in the count of two below: one status read and one run.
        Answering([](const Bytes&, unsigned char*) { return short(0); });
        ASSERT_TRUE(kvtest::ConnectedWithin(rt)) << round;
        EXPECT_EQ(rt.Scpt_IsConnectOk(), 1) << round;
        EXPECT_EQ(rt.Link()->ready, 1) << round;
        TScptSts sts;
        EXPECT_EQ(rt.Scpt_GetSts(&sts), 0) << round;
        EXPECT_EQ(rt.Scpt_Run(0), 0) << round;
        EXPECT_EQ(Requests().size(), 2u) << round;
    }
}

TEST_F(RtSim, ConnectByHandleAttachesTheCompileLinkWithThatHandle) {
    uint16_t h = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &h), 0);
    EXPECT_EQ(rt.Scpt_ConnectByHandle(h), 0);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(rt.Link()->ready, 1);
    EXPECT_EQ(rt.Link()->handle, h);
    EXPECT_EQ(rt.CompileLink()->ready, 1);
    EXPECT_EQ(rt.CompileLink()->handle, h);
    EXPECT_EQ(rt.Scpt_Run(0), 0);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(RtSim, RepeatedInitStopsTheOldSteppingThread) {
    Connect();
    std::atomic<bool> finished{false};
    // Without a context object the lambda runs directly in the thread that emits the signal, so
    // the flag is atomic. It is checked right after the init returns, which shows that the init
    // waits for the old thread to end.
    QObject::connect(dynamic_cast<CVylSim*>(rt.Link()), &QThread::finished, [&] { finished = true; });
    ASSERT_EQ(rt.Scpt_Init(1, kLinkTimeoutMs, kLinkRetries), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    EXPECT_FALSE(dynamic_cast<CVylSim*>(rt.Link())->IsStepping());
}

// Idle, the stepping thread waits: a status poll does not wake it, a packet that may bring work does (also
// on the compile link: the run-time is one), and while a script runs the steps keep their pace.
TEST_F(RtSim, SteppingWaitsForWorkAndKeepsItsPaceWhileAScriptRuns) {
    // SetUp does not reset this flag, so the test sets it before the thread can ask for it.
    g_scriptRuns = false;
    Connect();
    auto* sim = dynamic_cast<CVylSim*>(rt.Link());
    sim->SetEntries(kRecRunning);
    // The count taken next is compared for equality, which holds only once the thread has used up
    // its steps and waits.
    ASSERT_TRUE(WaitFor([&] { return sim->AwaitsWork(); })) << "the steps owed to the connect end";
    int steps = g_steps;
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_GetSts(&sts), 0);
    EXPECT_TRUE(sim->AwaitsWork());
    EXPECT_EQ(g_steps, steps);

    EXPECT_EQ(rt.Scpt_Run(0), 0);
    EXPECT_TRUE(WaitFor([&] { return g_steps > steps; })) << "a run's start wakes the thread";
    // Idle again before the next count is taken; otherwise leftover steps of the run would pass
    // for a wake-up by the compile link.
    ASSERT_TRUE(WaitFor([&] { return sim->AwaitsWork(); }));

    steps = g_steps;
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 0);
    EXPECT_TRUE(WaitFor([&] { return g_steps > steps; })) << "a compile link's packet wakes it too";

    g_scriptRuns = true;
    steps = g_steps;
    EXPECT_TRUE(WaitFor([&] { return g_steps > steps + 150; })) << "past the steps owed to the packets";
    EXPECT_FALSE(sim->AwaitsWork());
    g_scriptRuns = false;
    EXPECT_TRUE(WaitFor([&] { return sim->AwaitsWork(); }));
}

// Waiting for work, the thread still stops when asked to.
TEST_F(RtSim, AWaitingThreadStops) {
    Connect();
    auto* sim = dynamic_cast<CVylSim*>(rt.Link());
    // Makes sure the stop meets a thread that is waiting, not one in the middle of its steps.
    ASSERT_TRUE(WaitFor([&] { return sim->AwaitsWork(); }));
    sim->StopThread();
    EXPECT_FALSE(sim->IsStepping());
}

TEST_F(RtSim, CompileSendsThePathOnTheCompileLink) {
    Connect();
    Answering([](const Bytes&, unsigned char*) { return short(0); });
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 0);
    const auto r = Requests();
    ASSERT_EQ(r.size(), 1u);
    // Four header bytes, the first being 11, then the eight path bytes without a terminating zero:
    // 12 bytes in all.
    EXPECT_EQ(r[0], Bytes({11, 0, 0, 0, '/', 'w', '/', 'p', '.', 'b', 'i', 'n'}));
}

struct CompileCase {
    short statusResult; // of the class-1 read that follows a failed compile
    // What Scpt_BuildBin returns: status results 0 and 26 both give 1, the compile error, while
    // another result such as 5 is passed on as it is.
    short expected;
};

TEST_F(RtSim, FailedCompileReadsTheStatusOnTheCompileLink) {
    Connect();
    const CompileCase cases[] = {{0, 1}, {26, 1}, {5, 5}};
    for (const CompileCase& c : cases) {
        // The case is captured by value because the answer stays in g_answer after this loop
        // round. The first request byte tells the compile (11) from the status read that follows
        // it.
        Answering([c](const Bytes& req, unsigned char* reply) {
            if (req[0] == 11)
                return short(13);
            // Data starts after the two-byte status word, so a field at offset 216 of the status
            // lies at reply[218]. The request has the same size: 2 + 736 = 738 bytes.
            memset(reply + 2, 0, 736);
            reply[2 + 216] = 5; // errLine
            reply[2 + 208] = 1; // runSts
            return c.statusResult;
        });
        TScptSts sts;
        // A fill that matches none of the expected values, so the fields checked below must have
        // been written by the call.
        memset(&sts, 0xEE, sizeof sts);
        EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), c.expected);
        const auto r = Requests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1].size(), 738u);
        EXPECT_EQ(r[1][0], 1);
        if (c.expected == 1) {
            // The 13 is the compile's own result: the status reply carries zeros there. Line and
            // run state do come from the reply.
            EXPECT_EQ(sts.errCode, 13);
            EXPECT_EQ(sts.errLine, 5);
            EXPECT_EQ(sts.runSts, 1);
        }
    }
}

TEST_F(RtSim, FailedCompileWithoutAConnectionAnswersSix) {
    rt.Scpt_Connect(6); // attaches the compile link, leaves the controller unconnected
    Answering([](const Bytes&, unsigned char*) { return short(13); });
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 6);
    // Only the compile got through; the status read after it was refused with 6 before it reached
    // the run-time.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(RtSim, CompilePathOver255BytesIsRefused) {
    Connect();
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_BuildBin(QString(256, 'p'), &sts), 1);
    EXPECT_TRUE(Requests().empty());
    Answering(nullptr);
    EXPECT_EQ(rt.Scpt_BuildBin(QString(255, 'p'), &sts), 0);
    // The longest accepted path: 4 header bytes + 255 = 259.
    EXPECT_EQ(Requests().at(0).size(), 259u);
}

TEST_F(RtSim, CompileBeforeAnyConnectAnswersSix) {
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_BuildBin("/w/p.bin", &sts), 6); // the compile link is not attached yet
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RtSim, GlobalValueTextIsAlwaysTerminated) {
    Connect();
    Answering([](const Bytes&, unsigned char* reply) {
        // 40 characters without a zero, more than the caller's 32 bytes hold: 31 of them are kept
        // and the last byte becomes the terminator.
        memset(reply + 2, 'x', 40);
        return short(0);
    });
    char name[] = "v";
    char value[32];
    EXPECT_EQ(rt.Scpt_GetGlobalVarValue(name, value), 0);
    EXPECT_EQ(value[31], 0);
    EXPECT_EQ(std::string(value), std::string(31, 'x'));
}

TEST_F(RtSim, ClearingAutoRunDoesNothingOnASimulationLink) {
    Connect();
    // Drops the frames of the connect, so the loop below sees only what the clearing sent.
    emu->ClearRecord();
    EXPECT_EQ(rt.Scpt_ClrAutoRunInfo(), 0);
    EXPECT_TRUE(Requests().empty());
    // 1113 is the command word the controller link writes when it clears the auto-run record.
    for (const auto& f : emu->Frames())
        EXPECT_NE(f.Word(), 1113);
}

// ---- the real run-time ------------------------------------------------------------------------------------

class RtSimReal : public LinkEmuTest {
protected:
    void SetUp() override {
        LinkEmuTest::SetUp();
        ASSERT_EQ(rt.Scpt_Init(1, kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));
        ASSERT_EQ(rt.Link()->ready, 1);
    }
    CScptRunTime rt;
};

// The first status and the first download follow the connect at once, as the IDE's run view does.
using RtSimConnect = LinkEmuTest;

TEST_F(RtSimConnect, FirstStatusAndDownloadFollowTheConnectAtOnce) {
    QTemporaryDir dir;
    const QString local = dir.path() + "/first.bin";
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x = 1\n");
    // Closing flushes the text to disk before the download reads the file by its path.
    f.close();
    for (int round = 0; round < 3; ++round) {
        // A new object each round, destroyed at the round's end, so each connect starts from links
        // that have never run.
        CScptRunTime fresh;
        ASSERT_EQ(fresh.Scpt_Init(1, kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(fresh)) << round;
        TScptSts sts;
        EXPECT_EQ(fresh.Scpt_GetSts(&sts), 0) << round;
        // Process id and round keep the remote names of parallel runs and of the rounds apart.
        EXPECT_EQ(fresh.Scpt_DownloadFile(local, QString("first%1_%2.bin").arg(getpid()).arg(round)), 0)
            << round;
    }
}

TEST_F(RtSimReal, StatusPollAnswersFromTheInProcessRunTime) {
    TScptSts sts;
    // Filled with 0xEE, runSts lies outside 0 to 4, so the range check fails if the poll leaves it
    // unwritten.
    memset(&sts, 0xEE, sizeof sts);
    EXPECT_EQ(rt.Scpt_GetSts(&sts), 0);
    EXPECT_GE(sts.runSts, 0);
    EXPECT_LE(sts.runSts, 4);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_TRUE(Frames().empty()); // nothing went to the controller's user channel
}

} // namespace
