// Scripts behind real UDP: the emulator hands user-command frames to its own run-time, which drives the
// emulator's machine model.
#include "controller_emulator.h"
#include "demo/scriptclient.h"
#include "device_words.h"
#include "emu_machine.h"

#include <gtest/gtest.h>
#include "kvtest/wait.h"

#include <chrono>

namespace {

using namespace kvrt::client;

class EmulatorScript : public ::testing::Test {
protected:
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

} // namespace
