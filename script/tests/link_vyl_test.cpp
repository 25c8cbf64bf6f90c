// The two links: the controller link over the user-command channel of an emulated controller, and the
// simulation link with counting stand-ins for the run-time's entry points.
#include "link_fixture.h"
#include "vylsim.h"
#include "vyludp.h"

namespace {

// ---- counting stand-ins for the run-time ----------------------------------------------------------------

std::atomic<int> g_mainCalls{0};
std::atomic<int> g_readCalls{0};
std::atomic<int> g_writeCalls{0};

short FakeMain() {
    ++g_mainCalls;
    return 0;
}

short FakeRead(unsigned char* request, short length, unsigned char* reply, unsigned short* replyLength) {
    ++g_readCalls;
    reply[0] = 0;
    reply[1] = 0;
    reply[2] = request[0];
    reply[3] = uint8_t(length);
    *replyLength = 4;
    return 42;
}

short FakeWrite(unsigned char*, short length) {
    ++g_writeCalls;
    return short(length);
}

const TScptRtEntries kFakes = {&FakeMain, &FakeRead, &FakeWrite};

void ResetCounts() {
    g_mainCalls = 0;
    g_readCalls = 0;
    g_writeCalls = 0;
}

// ---- simulation link without a controller -----------------------------------------------------------------

TEST(LinkSim, PacketsBeforeAttachAnswerSixWithoutCallingTheRunTime) {
    ResetCounts();
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    unsigned char req[16] = {1}, rep[16] = {};
    unsigned short n = sizeof rep;
    EXPECT_EQ(sim.ready, 0);
    EXPECT_EQ(sim.Read(req, 16, rep, &n), 6);
    EXPECT_EQ(sim.Write(req, 16, nullptr, nullptr), 6);
    EXPECT_EQ(g_readCalls, 0);
    EXPECT_EQ(g_writeCalls, 0);
    EXPECT_EQ(g_mainCalls, 0);
}

TEST(LinkSim, AttachStepsFourTimesAndOpensThePacketRoad) {
    ResetCounts();
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    EXPECT_EQ(sim.Attach(5), 0);
    EXPECT_EQ(g_mainCalls, 4);
    EXPECT_EQ(sim.ready, 1);
    EXPECT_EQ(sim.handle, 5);
    EXPECT_FALSE(sim.IsStepping()); // the compile link's thread is never started
    unsigned char req[16] = {9}, rep[16] = {};
    unsigned short n = sizeof rep;
    EXPECT_EQ(sim.Read(req, 12, rep, &n), 42);
    EXPECT_EQ(rep[2], 9);
    EXPECT_EQ(rep[3], 12);
    EXPECT_EQ(sim.Write(req, 7, nullptr, nullptr), 7);
    EXPECT_EQ(g_readCalls, 1);
    EXPECT_EQ(g_writeCalls, 1);
    unsigned short h = 0;
    sim.GetHandle(&h);
    EXPECT_EQ(h, 5);
}

TEST(LinkSim, BaseLinkAnswersZeroAndAnEmptyList) {
    CVylParent base(10, 2);
    int count = 7;
    EXPECT_EQ(base.GetDevInfoList(&count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(base.Special(1, 0), 0);
    EXPECT_EQ(base.Spare1(1, 2), 0);
    EXPECT_EQ(base.Spare2(1, 2, 3), 0);
    EXPECT_EQ(base.Spare3(1, 2, 3), 0);
    EXPECT_EQ(base.timeout, 10);
    EXPECT_EQ(base.retries, 2);
    CVylSim sim(1, 1);
    EXPECT_EQ(sim.Special(1, 0), 0); // nothing to clear on a simulation link
}

// ---- links against the emulated controller ----------------------------------------------------------------

using LinkUdp = LinkEmuTest;

TEST_F(LinkUdp, OpenSetsTheHandleAndCloseReleasesIt) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    EXPECT_EQ(udp.Open(0), 0);
    EXPECT_NE(udp.handle, 0);
    EXPECT_EQ(udp.devNo, 0);
    unsigned short h = 0;
    udp.GetHandle(&h);
    EXPECT_EQ(h, udp.handle);
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(udp.Write(req, 4, nullptr, nullptr), 0);
    EXPECT_EQ(udp.Close(), 0);
    EXPECT_EQ(udp.handle, 0);
    EXPECT_EQ(VYL_UserCmdWrite(h, req, 4), -1); // the library's slot is free again
}

TEST_F(LinkUdp, OpenOnAnOpenLinkClosesTheOldHandleFirst) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    ASSERT_EQ(udp.Open(0), 0);
    const unsigned short first = udp.handle;
    // The old handle is released when the second open fails, so no slot stays behind.
    EXPECT_EQ(udp.Open(3), 20074);
    EXPECT_EQ(udp.handle, 0);
    EXPECT_EQ(udp.devNo, 3);
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(VYL_UserCmdWrite(first, req, 4), -1);
    EXPECT_EQ(udp.Open(0), 0);
    EXPECT_EQ(udp.Write(req, 4, nullptr, nullptr), 0);
}

TEST_F(LinkUdp, ReadPassesTheRequestAndMapsResults) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    ASSERT_EQ(udp.Open(0), 0);
    Respond([](uint8_t, const Bytes& req) { return Answer{0, {uint8_t(req[0] + 1), 0x22}}; });
    unsigned char req[6] = {1, 0, 0, 0, 0, 0}, rep[16];
    memset(rep, 0xEE, sizeof rep);
    unsigned short n = 0;
    EXPECT_EQ(udp.Read(req, 6, rep, &n), 0);
    // Status word, then the six data bytes the request's length asked for.
    EXPECT_EQ(Bytes(rep, rep + 9), Bytes({0, 0, 2, 0x22, 0, 0, 0, 0, 0xEE}));
    EXPECT_EQ(n, 0); // the reply length is not reported
    Respond([](uint8_t, const Bytes&) { return Answer{26, {}}; });
    EXPECT_EQ(udp.Read(req, 6, rep, &n), 26);
    EXPECT_EQ(Bytes(rep, rep + 2), Bytes({26, 0}));
    VYL_SetCommPara(0, kLostLinkTimeoutMs * 1000u, kLinkRetries);
    emu->InjectFault({emu::FaultKind::Drop, 100});
    EXPECT_EQ(udp.Read(req, 6, rep, &n), -1);
    const auto f = Frames();
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0].type, 6);
    EXPECT_EQ(f[0].bytes, Bytes({1, 0, 0, 0, 0, 0}));
}

TEST_F(LinkUdp, SearchListsTheEmulatedController) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    TDeviceInfo list[kMaxDevInfo] = {};
    int count = -1;
    EXPECT_EQ(udp.GetDevInfoList(&count, list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].ip, "127.0.0.2");
    EXPECT_STREQ(list[0].id, "ZIV20-EMU");
}

TEST_F(LinkUdp, SearchThatFindsNothingRepeatsAndReportsZero) {
    emu->SetSearchSilent(true);
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    udp.SetSearchPolicy(3, 1);
    const size_t before = emu->SearchCount();
    TDeviceInfo list[kMaxDevInfo] = {};
    int count = -1;
    EXPECT_EQ(udp.GetDevInfoList(&count, list), 0);
    EXPECT_EQ(count, 0);
    // The last request may still be on its way to a starved emulator thread when the search returns.
    WaitFor([&] { return emu->SearchCount() - before >= 3u; });
    EXPECT_EQ(emu->SearchCount() - before, 3u);
}

TEST_F(LinkUdp, SearchTriesFourTimesByDefault) {
    emu->SetSearchSilent(true);
    CVylSim sim(kLinkTimeoutMs, kLinkRetries); // searches as the controller link does
    const size_t before = emu->SearchCount();
    int count = -1;
    TDeviceInfo list[kMaxDevInfo];
    EXPECT_EQ(sim.GetDevInfoList(&count, list), 0);
    EXPECT_EQ(count, 0);
    WaitFor([&] { return emu->SearchCount() - before >= 4u; });
    EXPECT_EQ(emu->SearchCount() - before, 4u);
}

TEST_F(LinkUdp, ClearAutoRunWritesTheMarkerAndClosesItsHandle) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    emu->ClearRecord();
    EXPECT_EQ(udp.Special(1, 0), 0);
    const auto frames = emu->Frames();
    std::vector<Bytes> writes;
    bool userApp = false;
    for (const auto& f : frames) {
        userApp = userApp || f.Word() == 79;
        if (f.Word() == 1113)
            writes.push_back(f.Args());
    }
    EXPECT_TRUE(userApp);
    ASSERT_EQ(writes.size(), 1u);
    // start 0, count 8, then the first eight bytes of the record: byte 1 is 23.
    EXPECT_EQ(writes[0], Bytes({0, 0, 0, 0, 8, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0}));
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(VYL_UserCmdWrite(1, req, 4), -1); // the first slot, which it used, is free again
}

TEST_F(LinkUdp, ClearAutoRunKeepsTheLinksOwnHandleOpen) {
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    ASSERT_EQ(udp.Open(0), 0);
    EXPECT_EQ(udp.Special(1, 0), 0);
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(udp.Write(req, 4, nullptr, nullptr), 0);
}

TEST_F(LinkUdp, ClearAutoRunGivesUpWithOneAfterEveryAttemptAndTry) {
    emu->SetHandler(1113, [](const emu::Command&, Bytes&) { return int16_t(7); });
    CVylUdp udp(kLinkTimeoutMs, kLinkRetries);
    udp.SetClearPolicy(3, 4, 0);
    emu->ClearRecord();
    EXPECT_EQ(udp.Special(1, 0), 1);
    size_t writes = 0;
    for (const auto& f : emu->Frames())
        writes += f.Word() == 1113 ? 1 : 0;
    EXPECT_EQ(writes, 12u);
    EXPECT_EQ(udp.Special(2, 0), 0); // other kinds do nothing
}

using LinkSimEmu = LinkEmuTest;

TEST_F(LinkSimEmu, OpenStartsTheThreadWhichStepsUntilStopped) {
    ResetCounts();
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    EXPECT_EQ(sim.Open(0), 0);
    EXPECT_NE(sim.handle, 0);
    EXPECT_TRUE(sim.IsStepping());
    ASSERT_TRUE(WaitFor([&] { return g_mainCalls >= 3; }));
    EXPECT_EQ(sim.ready, 1);
    unsigned char req[4] = {1, 0, 0, 0}, rep[8] = {};
    unsigned short n = sizeof rep;
    EXPECT_EQ(sim.Read(req, 4, rep, &n), 42);
    sim.StopThread();
    EXPECT_FALSE(sim.IsStepping());
    const int steps = g_mainCalls;
    EXPECT_EQ(sim.Write(req, 4, nullptr, nullptr), 4); // packets still pass while ready
    EXPECT_EQ(g_mainCalls, steps);
}

// A step that does not come back (a run-time busy with a script) must not hold up packet calls.
std::atomic<bool> g_stepInside{false};
std::atomic<bool> g_releaseStep{false};

short StuckMain() {
    g_stepInside = true;
    WaitFor([] { return g_releaseStep.load(); }, 10000);
    g_stepInside = false;
    return 0;
}

TEST(LinkSim, PacketsPassWhileAStepIsBusy) {
    ResetCounts();
    g_releaseStep = false;
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries({&StuckMain, &FakeRead, &FakeWrite});
    ASSERT_EQ(sim.OpenByHandle(1), 0); // ready at once: the thread steps without a controller
    ASSERT_TRUE(WaitFor([] { return g_stepInside.load(); }));
    unsigned char req[4] = {1, 0, 0, 0}, rep[8] = {};
    unsigned short n = sizeof rep;
    EXPECT_EQ(sim.Read(req, 4, rep, &n), 42);
    EXPECT_EQ(sim.Write(req, 4, nullptr, nullptr), 4);
    EXPECT_TRUE(g_stepInside); // the packets did not wait for the step
    g_releaseStep = true;
    sim.StopThread();
}

TEST_F(LinkSimEmu, OpenReturnsWithTheLinkReady) {
    for (int round = 0; round < 5; ++round) {
        ResetCounts();
        CVylSim sim(kLinkTimeoutMs, kLinkRetries);
        sim.SetEntries(kFakes);
        ASSERT_EQ(sim.Open(0), 0) << round;
        EXPECT_EQ(sim.ready, 1) << round;
        unsigned char req[4] = {1, 0, 0, 0}, rep[8] = {};
        unsigned short n = sizeof rep;
        EXPECT_EQ(sim.Read(req, 4, rep, &n), 42) << round;
        EXPECT_EQ(sim.Write(req, 4, nullptr, nullptr), 4) << round;
    }
}

TEST_F(LinkSimEmu, OpenOnAnOpenLinkClosesTheOldHandleFirst) {
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    ASSERT_EQ(sim.Open(0), 0);
    const unsigned short first = sim.handle;
    ASSERT_NE(first, 0);
    EXPECT_EQ(sim.Open(4), 20073);
    EXPECT_EQ(sim.handle, 0);
    EXPECT_EQ(sim.devNo, 4);
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(VYL_UserCmdWrite(first, req, 4), -1);
}

TEST_F(LinkSimEmu, OpenByHandleIsReadyAndKeepsTheCallersHandle) {
    ResetCounts();
    uint16_t h = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &h), 0);
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    sim.devNo = 3; // no such controller: the thread must not go looking for it
    ASSERT_EQ(sim.OpenByHandle(h), 0);
    EXPECT_EQ(sim.ready, 1);
    ASSERT_TRUE(WaitFor([&] { return g_mainCalls >= 3; }));
    EXPECT_EQ(sim.handle, h);
    unsigned char req[4] = {5, 0, 1, 0};
    EXPECT_EQ(VYL_UserCmdWrite(h, req, 4), 0); // still open
    sim.StopThread();
    VYL_DevClose(&h);
}

// A link whose thread cannot open the controller after the open of the caller succeeded.
class SimThreadCannotOpen : public CVylSim {
public:
    using CVylSim::CVylSim;
    std::atomic<int> opens{0};

protected:
    short OpenController(short index, unsigned short* h) override {
        if (opens++ > 0)
            return 3;
        return CVylSim::OpenController(index, h);
    }
};

TEST_F(LinkSimEmu, OpenFailsClearlyWhenTheThreadCannotOpenTheController) {
    ResetCounts();
    SimThreadCannotOpen sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    // Long enough for the thread to be scheduled and try on a loaded machine; the wait always runs out.
    sim.SetReadyWait(int(kvtest::Scaled(kvtest::Ms(500)).count()));
    EXPECT_EQ(sim.Open(0), 20073);
    EXPECT_GE(sim.opens, 2); // the thread tried
    EXPECT_FALSE(sim.IsStepping());
    EXPECT_EQ(sim.ready, 0);
    EXPECT_EQ(sim.handle, 0);
    unsigned char req[4] = {1, 0, 0, 0}, rep[8] = {};
    unsigned short n = sizeof rep;
    EXPECT_EQ(sim.Read(req, 4, rep, &n), 6);
    EXPECT_EQ(g_mainCalls, 0);
    EXPECT_EQ(g_readCalls, 0);
}

TEST_F(LinkSimEmu, StopAllEndsEverySteppingThread) {
    ResetCounts();
    CVylSim a(kLinkTimeoutMs, kLinkRetries), b(kLinkTimeoutMs, kLinkRetries);
    a.SetEntries(kFakes);
    b.SetEntries(kFakes);
    ASSERT_EQ(a.Open(0), 0);
    ASSERT_EQ(b.Open(0), 0);
    ASSERT_TRUE(a.IsStepping());
    ASSERT_TRUE(b.IsStepping());
    CVylSim::StopAll();
    EXPECT_FALSE(a.IsStepping());
    EXPECT_FALSE(b.IsStepping());
}

TEST_F(LinkSimEmu, OpenThatFailsAnswers20073AndStartsNothing) {
    CVylSim sim(kLinkTimeoutMs, kLinkRetries);
    sim.SetEntries(kFakes);
    EXPECT_EQ(sim.Open(4), 20073);
    EXPECT_EQ(sim.handle, 0);
    EXPECT_FALSE(sim.IsStepping());
}

TEST_F(LinkSimEmu, DestroyingASteppingLinkJoinsItsThread) {
    ResetCounts();
    std::atomic<bool> finished{false};
    {
        CVylSim sim(kLinkTimeoutMs, kLinkRetries);
        sim.SetEntries(kFakes);
        QObject::connect(&sim, &QThread::finished, [&] { finished = true; });
        ASSERT_EQ(sim.Open(0), 0);
        ASSERT_TRUE(WaitFor([&] { return g_mainCalls >= 1; }));
        EXPECT_FALSE(finished);
    }
    EXPECT_TRUE(finished); // the thread ended before the link was gone
}

} // namespace#include "kvtest/connect.h"

