// Scripts behind real UDP: the emulator hands user-command frames to its own run-time, which drives the
// emulator's machine model.
#include "controller_emulator.h"
#include "core/rterrors.h"
#include "demo/scriptclient.h"
#include "device_words.h"
#include "emu_machine.h"
#include "kvtest/emulator.h"
#include "kvtest/wait.h"
#include "raw_peer.h"

#include <gtest/gtest.h>
#include "kvtest/wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

namespace {

using namespace kvrt::client;

class EmulatorScript : public ::testing::Test {
public: // the series below drive the fixture
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(emu.Start(&error)) << error;
        VYL_SetCommPara(0, 200000, 5);
        ASSERT_EQ(OpenFirst(&dev), 0);
    }
    void TearDown() override {
        VYL_DevClose(&dev);
        emu.Stop();
    }
    // A call whose answer may take seconds on a loaded machine (a big program's load or run start): the
    // link's tries go on until the answer comes.
    template <class F> int16_t Patiently(F&& call) {
        VYL_SetCommPara(0, 200000, 500);
        const int16_t r = call();
        VYL_SetCommPara(0, 200000, 5);
        return r;
    }
    // Polls the status until pred holds (bounded).
    template <class P> bool WaitStatus(P&& pred, TScptSts* sts) {
        return kvtest::WaitUntil([&] { return Status(dev, sts) == 0 && pred(*sts); });
    }

    emu::CControllerEmulator emu;
    uint16_t dev = 0;
};

TEST_F(EmulatorScript, ScriptRunsBehindUdpAndDrivesTheEmulatorsMachine) {
    const std::string script = "mc.setdo(2, 1)\n"
                               "mc.moveabs(1, 300, 3000) // user units\n"
                               "mc.waitaxis(1)\n"
                               "print('at ' .. mc.getpos(1))\n";
    ASSERT_EQ(DownloadAndLoad(dev, script, "demo.bin"), 0);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubRun), 0);
    TScptSts sts{};
    std::string messages;
    ASSERT_TRUE(WaitStatus(
        [&](const TScptSts& s) {
            messages += Message(s);
            return s.runSts == 1;
        },
        &sts));
    EXPECT_EQ(sts.errCode, 0);
    EXPECT_EQ(messages, "at 300.0");
    EXPECT_FLOAT_EQ(sts.axisPos[0], 300.0f);
    EXPECT_EQ(emu::Machine(emu).Outputs() & 2u, 2u);
}

TEST_F(EmulatorScript, BreakpointAndStepOverTheWire) {
    const std::string script = "function twice(v)\n  return v * 2\nend\n"
                               "a = 1\nb = twice(a)\nc = b + 1\n";
    ASSERT_EQ(DownloadAndLoad(dev, script, "dbg.bin"), 0);
    uint8_t req[1024];
    ASSERT_EQ(Write(dev, req, kvpkt::BuildRunControl(req, kvpkt::kSubSetBp, 4)), 0); // line 5
    ASSERT_EQ(RunControl(dev, kvpkt::kSubDebugRun), 0);
    TScptSts sts{};
    ASSERT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts == 4; }, &sts));
    EXPECT_EQ(sts.curLine, 5);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubStepOver), 0);
    ASSERT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts == 4; }, &sts));
    EXPECT_EQ(sts.curLine, 6);
    ASSERT_EQ(Write(dev, req, kvpkt::BuildWatchList(req, "b,c")), 0);
    ASSERT_EQ(Status(dev, &sts), 0);
    EXPECT_EQ(std::string(sts.text, size_t(sts.watchLen)), "2,nil");
    ASSERT_EQ(RunControl(dev, kvpkt::kSubDebugRun), 0);
    ASSERT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts == 1; }, &sts));
    EXPECT_EQ(std::string(sts.text, size_t(sts.watchLen)), "2,3");
}

TEST_F(EmulatorScript, LoadErrorCarriesItsLineOverTheWire) {
    EXPECT_EQ(DownloadAndLoad(dev, "x = 1\n\ny = = 2\n", "bad.bin"), 13);
    TScptSts sts{};
    ASSERT_EQ(Status(dev, &sts), 0);
    EXPECT_EQ(sts.errCode, 13);
    EXPECT_EQ(sts.errLine, 3);
}

// A copy of a sender's next frame (a stop, with the tag that comes next), forged from its address and
// port before its run: the real stop after the run is carried out, not answered from the forged one.
TEST_F(EmulatorScript, ForgedCopyOfTheNextFrameLeavesTheRealStopCarriedOut) {
    ASSERT_EQ(DownloadAndLoad(dev, "while true do delay(10) end\n", "loop.bin"), 0);
    kvrt::test::CRawPeer user;
    uint8_t run[1024], stop[1024];
    const int runLen = kvpkt::BuildRunControl(run, kvpkt::kSubRun);
    const int stopLen = kvpkt::BuildRunControl(stop, kvpkt::kSubStop);
    int16_t st = -1;
    user.SendTagged(2, stop, stopLen); // the forged copy
    ASSERT_TRUE(user.Answer(2, kvtest::Scaled(std::chrono::seconds(5)), &st));
    user.SendTagged(1, run, runLen);
    ASSERT_TRUE(user.Answer(1, kvtest::Scaled(std::chrono::seconds(5)), &st));
    ASSERT_EQ(st, 0);
    TScptSts sts{};
    ASSERT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts == 2; }, &sts));
    const size_t repeats = emu.RepeatCount();
    user.SendTagged(2, stop, stopLen); // the real stop
    ASSERT_TRUE(user.Answer(2, kvtest::Scaled(std::chrono::seconds(5)), &st));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(emu.RepeatCount(), repeats);
    EXPECT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts != 2; }, &sts)) << "the run goes on";
}

TEST_F(EmulatorScript, UnknownUserCommandGetsNotSupported) {
    const uint8_t req[4] = {0x63, 0, 0, 0};
    EXPECT_EQ(VYL_UserCmdWrite(dev, req, 4), 5);
}

// Battery-backed memory is read without a pass word: while one protects the run file, it keeps no copy.
TEST_F(EmulatorScript, RunFileCopyInBatteryBackedMemoryHonoursThePassWord) {
    ASSERT_EQ(DownloadAndLoad(dev, "x = 1\n", "prog.bin"), 0);
    auto runFileLength = [&] {
        const std::vector<uint8_t> b = emu.Ext<emu::CDeviceState>().BackSram(emu::CBackSram::kRunFileAt, 4);
        return b.size() == 4 ? uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) : 0xFFFFFFFFu;
    };
    uint8_t req[1024];
    TScptConfig cfg{};
    strcpy(cfg.runFile, "prog.bin");
    strcpy(cfg.password, "!7{}*~#@416");
    ASSERT_EQ(Write(dev, req, kvpkt::BuildAutoRun(req, cfg)), 0);
    EXPECT_EQ(runFileLength(), 6u); // no pass word yet: the copy is kept
    TScptConfig pass = cfg;
    pass.cfgCode = 99;
    strcpy(pass.password, "abc");
    ASSERT_EQ(Write(dev, req, kvpkt::BuildAutoRun(req, pass)), 0);
    EXPECT_EQ(runFileLength(), 0u); // the copy made before goes with the new pass word
    ASSERT_EQ(Write(dev, req, kvpkt::BuildAutoRun(req, cfg)), 0);
    EXPECT_EQ(runFileLength(), 0u);
}

// ---- a big compile under way ------------------------------------------------------------------------------

// A script of about `bytes` that compiles within the memory limit, for hundreds of milliseconds; `bad`
// ends it with a syntax error on its last line.
std::string BigScript(size_t bytes, bool bad = false) {
    std::string text = "x = 0\n";
    while (text.size() < bytes)
        text += "x = x + 1\n";
    return bad ? text + "x = = 1\n" : text;
}

int Lines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

constexpr size_t kBigScript = 4u << 20;
constexpr uint16_t kHoldWord = 0x7F01; // a command word no controller answers: a test's own

enum class EUnderWay { Compile, Load, Run }; // Run: the start of a run of the big script, loaded before

struct TCompileSeries {
    const char* name;
    EUnderWay what; // the packet under way
    bool bad;       // the script has a syntax error on its last line
    int16_t answer; // what the packet under way answers at last
    // Packets of the test's link while the packet under way runs on the second peer; each is answered.
    std::function<void(EmulatorScript&, kvrt::test::CRawPeer&, uint8_t tag)> meanwhile;
    uint8_t frameType = 6; // of the packet under way (3: the link's plain user frame, answered without status)
};

// Twenty status reads of the link, each answered; the last one's record.
TScptSts ExpectStatusReadsAnswered(uint16_t dev) {
    int answered = 0;
    TScptSts sts{};
    for (int i = 0; i < 20; ++i)
        answered += Status(dev, &sts) == 0;
    EXPECT_EQ(answered, 20);
    return sts;
}

const TCompileSeries kCompileSeries[] = {
    {"StatusReadsAreAnswered", EUnderWay::Compile, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         EXPECT_EQ(ExpectStatusReadsAnswered(x.dev).runSts, 1);
     }},
    {"SecondCompileAndLoadAnswerBusy", EUnderWay::Compile, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         uint8_t req[1024], reply[1026];
         EXPECT_EQ(Read(x.dev, req, kvpkt::BuildCompile(req, "big.bin"), reply), kvrt::kRtBusy);
         EXPECT_EQ(Read(x.dev, req, kvpkt::BuildLoad(req, "big.bin"), reply), kvrt::kRtBusy);
         TScptSts sts{};
         EXPECT_EQ(Status(x.dev, &sts), 0);
     }},
    {"RunDuringALoadAnswersBusyAStopIsCarriedOut", EUnderWay::Load, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         EXPECT_EQ(RunControl(x.dev, kvpkt::kSubRun), kvrt::kRtBusy);
         EXPECT_EQ(RunControl(x.dev, kvpkt::kSubDebugRun), kvrt::kRtBusy);
         EXPECT_EQ(RunControl(x.dev, kvpkt::kSubStop), 0);
         TScptSts sts{};
         EXPECT_EQ(Status(x.dev, &sts), 0);
     }},
    {"RetriedCompileRunsOnce", EUnderWay::Compile, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer& peer, uint8_t) {
         const size_t repeats = x.emu.RepeatCount();
         uint8_t req[1024];
         peer.Send(req, kvpkt::BuildCompile(req, "big.bin"), true); // the same frame: a retry
         EXPECT_TRUE(kvtest::WaitUntil([&] { return x.emu.RepeatCount() == repeats + 1; }));
         TScptSts sts{};
         EXPECT_EQ(Status(x.dev, &sts), 0);
     }},
    {"LoadErrorIsPublishedWhenDone", EUnderWay::Load, true, kvrt::kRtSyntax,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         TScptSts sts{};
         EXPECT_EQ(Status(x.dev, &sts), 0);
         EXPECT_EQ(sts.errCode, 0);
     }},
    {"LoadInAType3FrameLeavesOtherPeersAnsweredASecondLoadBusy", EUnderWay::Load, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         ExpectStatusReadsAnswered(x.dev);
         uint8_t req[1024], reply[1026];
         EXPECT_EQ(Read(x.dev, req, kvpkt::BuildLoad(req, "big.bin"), reply), kvrt::kRtBusy);
         EXPECT_EQ(RunControl(x.dev, kvpkt::kSubRun), kvrt::kRtBusy);
     },
     3},
    {"RunStartOfABigProgramLeavesStatusReadsAnswered", EUnderWay::Run, false, 0,
     [](EmulatorScript& x, kvrt::test::CRawPeer&, uint8_t) {
         ExpectStatusReadsAnswered(x.dev);
         uint8_t req[1024], reply[1026];
         EXPECT_EQ(Read(x.dev, req, kvpkt::BuildCompile(req, "big.bin"), reply), kvrt::kRtBusy);
         EXPECT_EQ(RunControl(x.dev, kvpkt::kSubRun), kvrt::kRtBusy);
     }},
};

class CompileUnderWay : public EmulatorScript, public ::testing::WithParamInterface<TCompileSeries> {};

// The packet under way is answered after everything the link sent meanwhile, each of which was answered.
TEST_P(CompileUnderWay, OtherPacketsAreAnsweredMeanwhile) {
    const TCompileSeries& c = GetParam();
    const std::string text = BigScript(kBigScript, c.bad);
    ASSERT_EQ(DownloadAndLoad(dev, "x = 0\n", "small.bin"), 0);
    uint8_t req[1024];
    ASSERT_EQ(Download(dev, text, "big.bin"), 0);

    if (c.what == EUnderWay::Run) { // loaded first
        uint8_t reply[1026];
        ASSERT_EQ(Patiently([&] { return Read(dev, req, kvpkt::BuildLoad(req, "big.bin"), reply); }), 0);
    }
    kvrt::test::CRawPeer peer("127.0.0.2", c.frameType);
    const uint8_t tag =
        peer.Send(req, c.what == EUnderWay::Load  ? kvpkt::BuildLoad(req, "big.bin")
                       : c.what == EUnderWay::Run ? kvpkt::BuildRunControl(req, kvpkt::kSubRun)
                                                  : kvpkt::BuildCompile(req, "big.bin"));
    c.meanwhile(*this, peer, tag);
    int16_t st = -1;
    EXPECT_FALSE(peer.Answer(tag, std::chrono::milliseconds(0), &st)) << "answered before the link's packets";
    ASSERT_TRUE(peer.Answer(tag, kvtest::Scaled(std::chrono::seconds(30)), &st));
    EXPECT_EQ(st, c.answer);
    TScptSts sts{};
    ASSERT_EQ(Status(dev, &sts), 0);
    EXPECT_EQ(sts.errCode, c.answer);
    if (c.bad) { // the line number outgrows the record's 16 bits; the message tells it whole
        EXPECT_NE(Message(sts).find("at line " + std::to_string(Lines(text))), std::string::npos)
            << Message(sts);
    }
    if (c.what == EUnderWay::Load && !c.bad) { // the new program runs: its start compiles it again
        ASSERT_EQ(Patiently([&] { return RunControl(dev, kvpkt::kSubRun); }), 0);
        ASSERT_TRUE(WaitStatus([](const TScptSts& s) { return s.runSts == 1; }, &sts));
        EXPECT_EQ(sts.errCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Emulator, CompileUnderWay, ::testing::ValuesIn(kCompileSeries),
                         [](const auto& info) { return std::string(info.param.name); });

// A load in a type-3 frame right behind one in a type-6 frame finds the first under way and is answered
// at once; the turn stays the first one's, which completes.
TEST_F(EmulatorScript, LoadInAType3FrameRightBehindALoadLeavesTheFirstItsTurn) {
    ASSERT_EQ(DownloadAndLoad(dev, "x = 0\n", "small.bin"), 0);
    ASSERT_EQ(Download(dev, BigScript(kBigScript), "big.bin"), 0);
    // The network thread is held inside a command of a third peer while both loads arrive, so that it
    // takes them one right after the other.
    std::atomic<bool> held{false}, release{false};
    emu.SetHandler(kHoldWord, [&](const emu::Command&, std::vector<uint8_t>&) {
        held = true;
        kvtest::WaitUntil([&] { return release.load(); });
        return int16_t(0);
    });
    kvrt::test::CRawPeer holder, first, plain("127.0.0.2", 3);
    const uint8_t hold[] = {8, 1, 3, 0, uint8_t(kHoldWord), uint8_t(kHoldWord >> 8), 0,
                            uint8_t(8 + 1 + 3 + uint8_t(kHoldWord) + uint8_t(kHoldWord >> 8))};
    holder.SendRaw(hold, sizeof hold);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return held.load(); }));
    uint8_t big[1024], small[1024];
    const int bigLen = kvpkt::BuildLoad(big, "big.bin");
    const int smallLen = kvpkt::BuildLoad(small, "small.bin");
    const uint8_t firstTag = first.Send(big, bigLen);
    const uint8_t plainTag = plain.Send(small, smallLen);
    release = true;
    int16_t head = -1; // no status in a type-3 answer: the first data bytes stand in its place
    ASSERT_TRUE(plain.Answer(plainTag, kvtest::Scaled(std::chrono::seconds(5)), &head));
    EXPECT_EQ(head, 0);
    TScptSts sts{};
    EXPECT_EQ(Status(dev, &sts), 0);
    int16_t st = -1;
    ASSERT_TRUE(first.Answer(firstTag, kvtest::Scaled(std::chrono::seconds(30)), &st));
    EXPECT_EQ(st, 0) << "the first load lost its turn";
    ASSERT_EQ(Status(dev, &sts), 0);
    EXPECT_EQ(sts.errCode, 0);
}

// An emulator stopped and let go of while a compile runs ends it, sends no answer after its stop, and
// neither hangs nor crashes.
TEST(EmulatorShutdown, DuringACompile) {
    std::unique_ptr<emu::CControllerEmulator> e;
    ASSERT_TRUE(kvtest::StartEmulator(e));
    VYL_SetCommPara(0, 200000, 5);
    uint16_t dev = 0;
    ASSERT_EQ(OpenFirst(&dev), 0);
    const std::string text = BigScript(kBigScript);
    uint8_t req[1024];
    ASSERT_EQ(Download(dev, text, "big.bin"), 0);
    kvrt::test::CRawPeer peer;
    const uint8_t tag = peer.Send(req, kvpkt::BuildLoad(req, "big.bin"));
    TScptSts sts{};
    ASSERT_EQ(Status(dev, &sts), 0); // the load was taken before this read
    VYL_DevClose(&dev);
    e->Stop();
    e.reset();
    int16_t st = -1;
    EXPECT_FALSE(peer.Answer(tag, std::chrono::milliseconds(0), &st));
}

} // namespace
