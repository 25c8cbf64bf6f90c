// What the exports send to the controller: the auto-run records, the variable texts and elements, the
// run-control and extended commands, read back from the emulator's record of user-command frames.
#include "itf_fixture.h"

namespace {

// The 64-byte record of a class-12 packet (after its 4-byte header).
struct Record {
    uint16_t cfgCode, serialPrint, disableDi, reserved;
    std::string runFile, password;
    Bytes raw;
};

Record RecordOf(const Bytes& p) {
    EXPECT_EQ(p.size(), 68u);
    Record r;
    r.cfgCode = uint16_t(Le(p, 4, 2));
    r.serialPrint = uint16_t(Le(p, 6, 2));
    r.disableDi = uint16_t(Le(p, 8, 2));
    r.reserved = uint16_t(Le(p, 10, 2));
    r.runFile = TextAt(p, 12, 32);
    r.password = TextAt(p, 44, 24);
    r.raw.assign(p.begin() + 4, p.end());
    return r;
}

class ItfWire : public ItfEmuTest {
protected:
    // Extended commands: class 3 with 5 in the second header byte.
    std::vector<Bytes> ExtCommands() {
        std::vector<Bytes> out;
        for (const Bytes& p : Packets())
            if (p.size() == 24 && p[0] == kClsExt && p[1] == 5)
                out.push_back(p);
        return out;
    }
};

TEST_F(ItfWire, CfgAutoRunSendsRunFileRunOnlyForModeOne) {
    InitSlot0();
    struct Case {
        int16_t mode;
        uint16_t disableDi;
        const char* runFile;
    } cases[] = {{1, 16, "run"}, {0, 16, ""}, {2, 3, ""}, {-1, 0, ""}};
    for (const Case& c : cases) {
        ClearPackets();
        ASSERT_EQ(ScptItf_CfgAutoRun(0, c.mode, c.disableDi, 12345), 0) << c.mode;
        const auto packets = PacketsOf(kClsAutoRun);
        ASSERT_EQ(packets.size(), 1u);
        const Record r = RecordOf(packets[0]);
        EXPECT_EQ(r.cfgCode, 0);
        EXPECT_EQ(r.serialPrint, 0);
        EXPECT_EQ(r.disableDi, c.disableDi);
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.runFile, c.runFile);
        EXPECT_EQ(r.password, "!7{}*~#@416");
        // Past the texts every byte is zero.
        for (size_t i = 8 + r.runFile.size(); i < 40; ++i)
            EXPECT_EQ(r.raw[i], 0) << i;
        for (size_t i = 40 + 11; i < 64; ++i)
            EXPECT_EQ(r.raw[i], 0) << i;
    }
}

TEST_F(ItfWire, DownloadThenAutoRunRecordWithTestBinOnlyWhenAutoRunPositive) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    struct Case {
        int16_t autoRun;
        const char* runFile;
    } cases[] = {{0, ""}, {1, "test.bin"}, {-3, ""}, {7, "test.bin"}};
    for (const Case& c : cases) {
        ClearPackets();
        ASSERT_EQ(ScptItf_Download(0, path.c_str(), c.autoRun), 0) << c.autoRun;
        const auto all = Packets();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back()[0], kClsAutoRun) << "the record follows the download";
        const Record r = RecordOf(all.back());
        EXPECT_EQ(r.cfgCode, 0);
        EXPECT_EQ(r.disableDi, 15);
        EXPECT_EQ(r.runFile, c.runFile);
        EXPECT_EQ(r.password, "!7{}*~#@416");
        EXPECT_EQ(PacketsOf(kClsAutoRun).size(), 1u);
    }
}

TEST_F(ItfWire, DownloadFailureSendsNoAutoRunRecord) {
    InitSlot0();
    const int r = ScptItf_Download(0, dir.filePath("missing.bin").toLocal8Bit().constData(), 1);
    EXPECT_NE(r, 0);
    EXPECT_TRUE(PacketsOf(kClsAutoRun).empty());
    EXPECT_NE(ScptItf_Download(0, nullptr, 1), 0) << "a missing path is refused, not followed";
}

TEST_F(ItfWire, DownloadExWithFourteenCharactersSendsPasswordRecordThenDownloads) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    ASSERT_EQ(ScptItf_DownloadEx(0, path.c_str(), 1, "ABCDEFGHIJKLMN"), 0);
    const auto all = Packets();
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(all.front()[0], kClsAutoRun);
    const Record r = RecordOf(all.front());
    EXPECT_EQ(r.cfgCode, 99);
    EXPECT_EQ(r.disableDi, 15);
    EXPECT_EQ(r.runFile, "test.bin");
    EXPECT_EQ(r.password, "ABCDEFGHIJKLMN");
    EXPECT_EQ(PacketsOf(kClsAutoRun).size(), 1u) << "no record follows the download";
    EXPECT_EQ(PacketsOf(kClsRunCtrl, kSubTakeTaskCfg).size(), 1u) << "the download took place";
}

TEST_F(ItfWire, DownloadExStopsWhenThePasswordRecordIsRefused) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    Respond([](uint8_t, const Bytes& p) { return Answer{int16_t(p[0] == kClsAutoRun ? 8 : 0), {}}; });
    EXPECT_EQ(ScptItf_DownloadEx(0, path.c_str(), 1, "secret"), 8);
    const auto all = Packets();
    ASSERT_EQ(all.size(), 1u) << "nothing is downloaded";
    EXPECT_EQ(all[0][0], kClsAutoRun);
}

TEST_F(ItfWire, DownloadExWithFifteenCharactersSendsNothing) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    EXPECT_EQ(ScptItf_DownloadEx(0, path.c_str(), 1, "ABCDEFGHIJKLMNO"), SCPTITF_ERR_PASSWORD);
    EXPECT_TRUE(Packets().empty());
}

TEST_F(ItfWire, DownloadExWithEmptyOrNullPasswordOnlyDownloads) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    EXPECT_EQ(ScptItf_DownloadEx(0, path.c_str(), 0, ""), 0);
    EXPECT_EQ(ScptItf_DownloadEx(0, path.c_str(), 0, nullptr), 0);
    EXPECT_TRUE(PacketsOf(kClsAutoRun).empty());
}

TEST_F(ItfWire, DownloadExAutoRunZeroLeavesRunFileEmpty) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    ASSERT_EQ(ScptItf_DownloadEx(0, path.c_str(), 0, "pw"), 0);
    const auto records = PacketsOf(kClsAutoRun);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordOf(records[0]).runFile, "");
    EXPECT_EQ(RecordOf(records[0]).password, "pw");
}

TEST_F(ItfWire, EachInitialisationGivesTheSlotAFreshProject) {
    InitSlot0();
    const std::string path = WriteScript("x = 1\n");
    ASSERT_EQ(ScptItf_Download(0, path.c_str(), 0), 0);
    ASSERT_EQ(ScptItf_Download(0, path.c_str(), 0), 0);
    EXPECT_EQ(PacketsOf(kClsRunCtrl, kSubTakeTaskCfg).size(), 1u) << "only the project's first download";
    EXPECT_EQ(PacketsOf(kClsRunCtrl, kSubTakeMcCfg).size(), 1u);
    InitSlot0();
    ASSERT_EQ(ScptItf_Download(0, path.c_str(), 0), 0);
    EXPECT_EQ(PacketsOf(kClsRunCtrl, kSubTakeTaskCfg).size(), 1u) << "a new project downloads afresh";
    EXPECT_EQ(PacketsOf(kClsRunCtrl, kSubTakeMcCfg).size(), 1u);
}

TEST_F(ItfWire, SetGlobalNumVarValueSendsFourDecimals) {
    InitSlot0();
    char name[] = "Speed";
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5000"}, {-2.25, "-2.2500"}, {0.0, "0.0000"}, {123456.78901, "123456.7890"}};
    for (const Case& c : cases) {
        ClearPackets();
        EXPECT_EQ(ScptItf_SetGlobalNumVarValue(0, name, c.value), 0) << c.text;
        const auto p = PacketsOf(kClsRunCtrl, kSubSetGlobal);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(TextAt(p[0], 4, 28), "speed");
        EXPECT_EQ(TextAt(p[0], 32, 32), c.text);
    }
    EXPECT_EQ(std::string(name), "Speed") << "the caller's name is left as it was";
}

TEST_F(ItfWire, SetGlobalNumVarValueTooLongForTheLinkIsRefusedUnsent) {
    InitSlot0();
    char name[] = "v";
    EXPECT_EQ(ScptItf_SetGlobalNumVarValue(0, name, 1e30), 20081);
    EXPECT_TRUE(Packets().empty());
}

TEST_F(ItfWire, UserVarWriteConvertsToTheElementOfItsType) {
    InitSlot0();
    struct Case {
        int16_t type;
        double value;
        Bytes element;
    } cases[] = {
        {3, 70000.0, {0x70, 0x11}},             // low 16 bits of 70000 = 4464
        {3, -1.9, {0xFF, 0xFF}},                // truncated to -1
        {2, -2.7, {0xFE, 0xFF, 0xFF, 0xFF}},    // truncated toward zero
        {2, 1e12, {0xFF, 0xFF, 0xFF, 0x7F}},    // saturates instead of wrapping undefined
        {1, 0.5, {0x00, 0x00, 0x00, 0x3F}},     // f32 0.5
        {0, -2.0, {0, 0, 0, 0, 0, 0, 0, 0xC0}}, // f64 -2.0
    };
    for (const Case& c : cases) {
        ClearPackets();
        EXPECT_EQ(ScptItf_UserVarWrite(0, c.type, 7, c.value), 0) << c.type << " " << c.value;
        const auto p = PacketsOf(kClsUserVar);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(Le(p[0], 4, 2), 0u) << "area";
        EXPECT_EQ(Le(p[0], 6, 2), 1u) << "write";
        EXPECT_EQ(Le(p[0], 8, 2), uint32_t(c.type));
        EXPECT_EQ(Le(p[0], 10, 2), 7u) << "index";
        EXPECT_EQ(Le(p[0], 12, 2), 1u) << "count";
        EXPECT_EQ(Bytes(p[0].begin() + 14, p[0].begin() + 14 + long(c.element.size())), c.element);
    }
}

TEST_F(ItfWire, TaskMaskExportsSendTheirSubCodeAndMask) {
    InitSlot0();
    struct Case {
        std::function<int()> call;
        int sub;
    } cases[] = {{[] { return ScptItf_RunEx(0, 0x25); }, kSubRunMask},
                 {[] { return ScptItf_PauseEx(0, 0x25); }, kSubPauseMask},
                 {[] { return ScptItf_ResumeEx(0, 0x25); }, kSubResumeMask},
                 {[] { return ScptItf_StopTaskMask(0, 0x25); }, kSubStopMask}};
    for (const Case& c : cases) {
        ClearPackets();
        EXPECT_EQ(c.call(), 0) << c.sub;
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0][0], kClsRunCtrl);
        EXPECT_EQ(p[0][2], c.sub);
        EXPECT_EQ(Le(p[0], 4, 4), 0x25u);
    }
}

TEST_F(ItfWire, RunControlStopPauseAndExtendedCommands) {
    InitSlot0();
    struct Case {
        uint32_t command;
        int cls, code; // run-control sub-code, or extended command code
    } cases[] = {{2, kClsRunCtrl, kSubStop},
                 {3, kClsRunCtrl, kSubPause},
                 {4, kClsExt, 10},
                 {5, kClsExt, 20},
                 {6, kClsExt, 11}};
    for (const Case& c : cases) {
        ClearPackets();
        EXPECT_EQ(ScptItf_RunControl(0, c.command), 0) << c.command;
        const auto p = Packets();
        ASSERT_EQ(p.size(), 1u) << c.command;
        EXPECT_EQ(p[0][0], c.cls);
        if (c.cls == kClsRunCtrl) {
            EXPECT_EQ(p[0][2], c.code);
        } else {
            ASSERT_EQ(p[0].size(), 24u);
            EXPECT_EQ(p[0][1], 5);
            EXPECT_EQ(Le(p[0], 4, 2), uint32_t(c.code));
            for (size_t i = 8; i < 24; ++i)
                EXPECT_EQ(p[0][i], 0) << i;
        }
    }
}

TEST_F(ItfWire, RunControlSevenClearsTwiceThenReportsZero) {
    InitSlot0();
    EXPECT_EQ(ScptItf_RunControl(0, 7), 0);
    const auto p = ExtCommands();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Le(p[0], 4, 2), 15u);
    EXPECT_EQ(Le(p[0], 12, 4), 0u);
    EXPECT_EQ(Le(p[1], 4, 2), 15u);
    EXPECT_EQ(Le(p[1], 12, 4), 1u) << "second parameter 1: clear the error state";
}

TEST_F(ItfWire, RunControlSevenSkipsTheClearWhenTheFirstCommandFailsAndStillReportsZero) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) { return Answer{33, {}}; });
    EXPECT_EQ(ScptItf_RunControl(0, 7), 0);
    EXPECT_EQ(ExtCommands().size(), 1u);
}

TEST_F(ItfWire, RunControlUnknownCommandsSendNothing) {
    InitSlot0();
    for (uint32_t command : {0u, 8u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(ScptItf_RunControl(0, command), 0) << command;
    EXPECT_TRUE(Packets().empty());
}

TEST_F(ItfWire, ControllerStatusIsPassedOnSignExtended) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) { return Answer{-20, {}}; });
    EXPECT_EQ(ScptItf_RunEx(0, 1), -20);
    Respond([](uint8_t, const Bytes&) { return Answer{20100, {}}; });
    EXPECT_EQ(ScptItf_StopTaskMask(0, 1), 20100);
}

} // namespace
