// The motion-configuration file through the emulator: save, load into a fresh controller, save again; the
// mapping of limit, alarm, step and encoder modes; extension axes after the gap; the failures.
#include "mt_wire.h"

#include "link/platform/savefile.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>
#include "kvtest/files.h"

namespace {

using kvtest::FileBytes;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class MotionCfgTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        base = ::testing::TempDir() + "vyl_cfg_" + std::to_string(getpid());
        ASSERT_EQ(OpenFirst(), kDev);
    }
    void TearDown() override {
        for (const char* suffix : {"_a.ini", "_b.ini", "_c.ini"})
            unlink((base + suffix).c_str());
    }
    std::string File(const char* suffix) const { return base + suffix; }

    // A controller set up with every kind of value the file carries, on axis index 1 and encoders 2, 3.
    void ConfigureController() {
        const uint16_t h = Ax(2);
        ASSERT_EQ(VYL_MtSetEstopDI(h, 12, 1), 0);
        ASSERT_EQ(VYL_MtAlarmOnOff(h, 1), 0); // on, sense 0: alarm mode 2
        ASSERT_EQ(VYL_MtAlarmSns(h, 0), 0);
        ASSERT_EQ(VYL_MtHomeSns(h, 1), 0);
        ASSERT_EQ(VYL_MtLmtOnOff(h, 1, 0), 0); // positive on with sense 1: 1; negative off, sense 0: 3
        ASSERT_EQ(VYL_MtLmtSns(h, 1, 0), 0);
        ASSERT_EQ(VYL_MtSetStepMode(h, 1, 1), 0); // step mode 3
        ASSERT_EQ(VYL_MtSwLmtOnOff(h, 1), 0);
        ASSERT_EQ(VYL_MtSwLmtValue(h, 100000, -50000), 0);
        ASSERT_EQ(VYL_MtSetPosErrLmt(h, 2000), 0);
        ASSERT_EQ(VYL_MtSetStepFilter(h, 5), 0);
        ASSERT_EQ(VYL_MtSetAxisVelFilter(h, 6), 0);
        TSafePara safe{500.5, 80.25, 2.125};
        ASSERT_EQ(VYL_MtSetSafePara(h, &safe), 0);
        THomeSetting hm{};
        hm.mode = 4;
        hm.dir = -1;
        hm.offset = -300;
        hm.scan1stVel = 12.5;
        hm.scan2ndVel = 1.25;
        hm.acc = 0.75;
        hm.reScanEn = 1;
        hm.homeEdge = 1;
        hm.zEdge = 1;
        hm.iniRetPos = 10;
        hm.retSwOffset = -20;
        hm.safeLen = 30000;
        hm.usePreSetPtpPara = 1;
        ASSERT_EQ(VYL_MtSetHomePara(h, &hm), 0);
        ASSERT_EQ(VYL_SetEncMode(kDev, 2, 0x4500), 0); // source 0, mode 4
        ASSERT_EQ(VYL_SetEncMode(kDev, 3, 0x1800), 0); // source 1, mode 5
        ASSERT_EQ(VYL_SetDIBitRevs(kDev, 3, 1), 0);
        ASSERT_EQ(VYL_SetDOBitRevs(kDev, 7, 1), 0);
        ASSERT_EQ(VYL_SetDO(kDev, 0, 0x81), 0);
    }

    // A fresh controller on the same address: nothing of the old one's state.
    void ReplaceController() {
        emu.reset();
        StartEmulator();
        emu->ClearRecord();
    }

    std::string base;
};

const char kAxis2Section[] =
    "[axis2]\r\nhomeSns=1\r\nalarmMode=2\r\nposLmtMode=1\r\nnegLmtMode=3\r\nstepMode=3\r\nsoftLmtEnable=1\r\n"
    "filterVel=6\r\nfilterPulse=5\r\nsoftLmtNeg=-50000\r\nsoftLmtPos=100000\r\nmaxPosErr=2000\r\n"
    "estpDec=500.500\r\nmaxVel=80.250\r\nmaxAcc=2.125\r\nestopDiIndex=12\r\nestopDiSense=1\r\nhm_mode=4\r\n"
    "hm_dir=-1\r\nhm_offset=-300\r\nhm_scan1stVel=12.500\r\nhm_scan2ndVel=1.250\r\nhm_acc=0.750\r\n"
    "hm_reScanEn=1\r\nhm_homeEdge=1\r\nhm_lmtEdge=0\r\nhm_zEdge=1\r\nhm_iniRetPos=10\r\nhm_retSwOffset=-"
    "20\r\n"
    "hm_safeLen=30000\r\nhm_usePreSetPtpPara=1\r\n\r\n";

TEST_F(MotionCfgTest, SaveWritesEverySectionInItsFormat) {
    ConfigureController();
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    const std::string text = FileBytes(File("_a.ini"));
    EXPECT_NE(text.find(kAxis2Section), std::string::npos) << text.substr(0, 800);
    EXPECT_EQ(text.rfind("[axis1]\r\nhomeSns=0\r\nalarmMode=0\r\nposLmtMode=3\r\nnegLmtMode=3\r\n", 0), 0u);
    EXPECT_NE(text.find("[axis8]\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[axis9]"), std::string::npos);
    EXPECT_NE(text.find("[encoder0]\r\nencMode=0\r\nencSource=1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[encoder2]\r\nencMode=4\r\nencSource=0\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[encoder3]\r\nencMode=5\r\nencSource=1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[gpi4]\r\nreverse=1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[gpi5]\r\nreverse=0\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[gpo8]\r\nreverse=1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[gpo32]\r\nreverse=0\r\n\r\n"), std::string::npos);
    const std::string tail = "[DoOutput]\r\nDOGroup0=129\r\nDOGroup1=0\r\n\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(MotionCfgTest, LoadIntoFreshControllerRestoresEveryValue) {
    ConfigureController();
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    ReplaceController();
    ASSERT_EQ(VYL_LoadConfigFromFile(kDev, File("_a.ini").c_str()), 0);

    const uint16_t h = Ax(2);
    int16_t on = 9, sense = 9, posOn = 9, negOn = 9, posSns = 9, p = 9, q = 9;
    uint16_t negSns = 9, enc2 = 0, enc3 = 0;
    EXPECT_EQ(VYL_MtGetLmtOnOff(h, &posOn, &negOn), 0);
    EXPECT_EQ(VYL_MtGetLmtSns(h, &posSns, &negSns), 0);
    EXPECT_EQ(Fmt("%d,%d,%d,%d", posOn, posSns, negOn, negSns),
              "1,1,0,0"); // negative limit mode 3: off, sense 0
    EXPECT_EQ(VYL_MtGetAlarmOnOff(h, &on), 0);
    EXPECT_EQ(VYL_MtGetAlarmSns(h, &sense), 0);
    EXPECT_EQ(Fmt("%d,%d", on, sense), "1,0");
    EXPECT_EQ(VYL_MtGetStepMode(h, &p, &q), 0);
    EXPECT_EQ(Fmt("%d,%d", p, q), "1,1");
    EXPECT_EQ(VYL_GetEncMode(kDev, 2, &enc2), 0);
    EXPECT_EQ(VYL_GetEncMode(kDev, 3, &enc3), 0);
    EXPECT_EQ(enc2, 0x4500); // source 0, mode 4
    EXPECT_EQ(enc3, 0x1800);
    int16_t rev = 0;
    EXPECT_EQ(VYL_GetDOBitRevs(kDev, 7, &rev), 0);
    EXPECT_EQ(rev, 1);

    // Saving the loaded controller gives the same file byte for byte.
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_b.ini").c_str()), 0);
    const std::string first = FileBytes(File("_a.ini")), second = FileBytes(File("_b.ini"));
    const size_t doAt = first.find("[DoOutput]");
    ASSERT_NE(doAt, std::string::npos);
    // The output words are not loaded; everything before them is.
    EXPECT_EQ(second.substr(0, doAt), first.substr(0, doAt));
}

TEST_F(MotionCfgTest, LoadLogsItsLineAfterTheWork) {
    ConfigureController();
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    static std::string log;
    vyl::platform::SetDebugSink([](const char* line) { log += line; });
    VYL_SetCmdDebug(4, nullptr);
    EXPECT_EQ(VYL_LoadConfigFromFile(kDev, File("_a.ini").c_str()), 0);
    VYL_SetCmdDebug(0, nullptr);
    vyl::platform::SetDebugSink(nullptr);
    const std::string last = "VYL_LoadConfigFromFile(0x1," + File("_a.ini") + ") = 0\r\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    EXPECT_NE(log.find("VYL_MtSetEstopDI(0x102,12,1)=0\r\n"), std::string::npos);
}

// 24 axes: 8 local and 16 extension axes; the extension axes stand at indices 16..31.
TEST_F(MotionCfgTest, ExtensionAxesAfterTheGapAreSavedAndLoadedWhole) {
    emu->SetCardInfo(24, 1);
    ASSERT_EQ(VYL_SetVar8B(kDev, 10000, 8), 0);
    ASSERT_EQ(VYL_SetVar8B(kDev, 10001, 16), 0);
    ASSERT_EQ(VYL_MtSetStepFilter(Ax(32), 9), 0); // the last extension axis
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    const std::string text = FileBytes(File("_a.ini"));
    for (int i = 1; i <= 40; ++i) {
        const bool present = i <= 8 || (i >= 17 && i <= 32);
        EXPECT_EQ(text.find(Fmt("[axis%d]\r\n", i)) != std::string::npos, present) << "axis " << i;
    }
    EXPECT_NE(
        text.find("[axis32]\r\nhomeSns=0\r\nalarmMode=0\r\nposLmtMode=3\r\nnegLmtMode=3\r\nstepMode=0\r\n"
                  "softLmtEnable=0\r\nfilterVel=0\r\nfilterPulse=9\r\n"),
        std::string::npos);

    // Extension axes refuse the homing record; the load still succeeds and reaches every axis.
    emu->SetHandler(
        2, [](const emu::Command& c, std::vector<uint8_t>&) { return int16_t(c.handle >= 17 ? 5 : 0); });
    emu->ClearRecord();
    ASSERT_EQ(VYL_LoadConfigFromFile(kDev, File("_a.ini").c_str()), 0);
    std::set<int> axes;
    for (const auto& f : emu->Frames())
        if (f.Word() == 63) // step filter: one per axis
            axes.insert(f.HandleByte());
    std::set<int> want;
    for (int i = 1; i <= 8; ++i)
        want.insert(i);
    for (int i = 17; i <= 32; ++i)
        want.insert(i);
    EXPECT_EQ(axes, want);
}

TEST_F(MotionCfgTest, LocalAxisHomingFailureEndsTheLoad) {
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    emu->SetHandler(2, [](const emu::Command&, std::vector<uint8_t>&) { return int16_t(5); });
    EXPECT_EQ(VYL_LoadConfigFromFile(kDev, File("_a.ini").c_str()), 5);
}

TEST_F(MotionCfgTest, GapNeedsCountsThatAddUp) {
    emu->SetCardInfo(20, 0);
    ASSERT_EQ(VYL_SetVar8B(kDev, 10000, 8), 0);
    ASSERT_EQ(VYL_SetVar8B(kDev, 10001, 16), 0); // 8 + 16 is not 20: no gap
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    const std::string text = FileBytes(File("_a.ini"));
    EXPECT_NE(text.find("[axis9]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[axis20]\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[axis21]\r\n"), std::string::npos);
}

TEST_F(MotionCfgTest, CardCountsAreClamped) {
    emu->SetCardInfo(-3, -1);
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    const std::string text = FileBytes(File("_a.ini"));
    EXPECT_EQ(text.find("[axis"), std::string::npos);
    EXPECT_EQ(text.find("[encoder"), std::string::npos);
    EXPECT_EQ(text.rfind("[gpi1]\r\n", 0), 0u);
    emu->SetCardInfo(1000, 0);
    ASSERT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 0);
    const std::string many = FileBytes(File("_a.ini"));
    EXPECT_NE(many.find("[axis64]\r\n"), std::string::npos);
    EXPECT_EQ(many.find("[axis65]\r\n"), std::string::npos);
}

struct LoadFailure {
    const char* name;
    std::string text; // empty: no file at all
    int16_t result;
};

std::ostream& operator<<(std::ostream& os, const LoadFailure& c) {
    return os << c.name;
}

class MotionCfgLoadFailure : public MotionCfgTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(MotionCfgLoadFailure, ReturnsItsCodeAndSendsNoSetter) {
    if (!GetParam().text.empty())
        WriteText(File("_c.ini"), GetParam().text);
    EXPECT_EQ(VYL_LoadConfigFromFile(kDev, File("_c.ini").c_str()), GetParam().result);
    for (const auto& f : emu->Frames())
        EXPECT_EQ(f.Word(), 245) << "only the card information is read";
}

const LoadFailure kLoadFailures[] = {
    {"MissingFile", "", 24},
    {"SectionWithoutClose", "[axis1\r\nhomeSns=1\r\n", 24},
    {"KeyLineWithoutEquals", "[axis1]\r\nhomeSns\r\n", 24},
    {"MissingAxisSection", "[axis2]\r\nhomeSns=1\r\n", 28},
    {"MissingHomeSnsKey", "[axis1]\r\nalarmMode=1\r\n", 28},
};

INSTANTIATE_TEST_SUITE_P(Files, MotionCfgLoadFailure, ::testing::ValuesIn(kLoadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionCfgTest, SaveFailures) {
    emu->ClearRecord();
    EXPECT_EQ(VYL_SaveConfigToFile(kDev, "/nonexistent/dir/x.ini"), 24);
    ASSERT_GT(emu->FrameCount(), 0u);
    for (const auto& f : emu->Frames())
        EXPECT_EQ(f.Word(), 245) << "an uncreatable file fails after the card information, before any axis";
    emu->SetHandler(1051, [](const emu::Command&, std::vector<uint8_t>& r) {
        r.assign(4, 0);
        return int16_t(9);
    });
    EXPECT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 9);
    EXPECT_FALSE(std::ifstream(File("_a.ini")).good()); // a failed save makes no file
    WriteText(File("_a.ini"), "");
    emu->SetHandler(245, [](const emu::Command&, std::vector<uint8_t>& r) {
        r.assign(96, 0);
        return int16_t(3);
    });
    EXPECT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 3);
    EXPECT_EQ(VYL_LoadConfigFromFile(kDev, File("_a.ini").c_str()), 3);
}

TEST_F(MotionCfgTest, AxesAndKeysMayStandInAnyOrderAndMissingKeysReadZero) {
    WriteText(File("_c.ini"), "stepMode=2\r\n"
                              "[axis2]\r\nhomeSns=0\r\n"
                              "[axis1]\r\nposLmtMode=2\r\nhomeSns=1\r\n");
    emu->SetCardInfo(2, 0);
    ASSERT_EQ(VYL_LoadConfigFromFile(kDev, File("_c.ini").c_str()), 0);
    int16_t posOn = 9, negOn = 9, posSns = 9, p = 9, q = 9, home = 9;
    uint16_t negSns = 9;
    EXPECT_EQ(VYL_MtGetLmtOnOff(Ax(1), &posOn, &negOn), 0);
    EXPECT_EQ(VYL_MtGetLmtSns(Ax(1), &posSns, &negSns), 0);
    EXPECT_EQ(Fmt("%d,%d,%d,%d", posOn, posSns, negOn, negSns),
              "1,0,0,1"); // 2: on with sense 0; 0: off, sense 1
    EXPECT_EQ(VYL_MtGetStepMode(Ax(2), &p, &q), 0);
    EXPECT_EQ(Fmt("%d,%d", p, q), "1,0"); // the global stepMode=2
    EXPECT_EQ(VYL_MtGetHomeSns(Ax(1), &home), 0);
    EXPECT_EQ(home, 1);
}


// Files beside path whose names start with path's name and a dot: a save's temporary files.
int StageFilesBeside(const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/')), name = path.substr(path.rfind('/') + 1) + ".";
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            count += std::string(e->d_name).rfind(name, 0) == 0;
        closedir(d);
    }
    return count;
}

struct FolderSyncSeen {
    static std::vector<std::pair<std::string, int>>& Calls() {
        static std::vector<std::pair<std::string, int>> calls;
        return calls;
    }
    static void Record(const char* folder, int error) { Calls().emplace_back(folder, error); }
};

TEST_F(MotionCfgTest, SaveMakesItsFileBeforeTheAxisReadsAndDropsItWhenOneFails) {
    int stagedWhileReading = -1;
    emu->SetHandler(1051, [&](const emu::Command&, std::vector<uint8_t>& r) {
        stagedWhileReading = std::max(stagedWhileReading, StageFilesBeside(File("_a.ini")));
        r.assign(4, 0);
        return int16_t(9);
    });
    EXPECT_EQ(VYL_SaveConfigToFile(kDev, File("_a.ini").c_str()), 9);
    EXPECT_EQ(stagedWhileReading, 1);
    EXPECT_EQ(StageFilesBeside(File("_a.ini")), 0);
    EXPECT_FALSE(std::ifstream(File("_a.ini")).good());
}

TEST_F(MotionCfgTest, SaveSyncsTheFolderAfterTheRename) {
    ConfigureController();
    FolderSyncSeen::Calls().clear();
    vyl::platform::SetFolderSyncSeam(&FolderSyncSeen::Record);
    const int16_t r = VYL_SaveConfigToFile(kDev, File("_a.ini").c_str());
    vyl::platform::SetFolderSyncSeam(nullptr);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(FolderSyncSeen::Calls().size(), 1u);
    EXPECT_EQ(FolderSyncSeen::Calls()[0].first, base.substr(0, base.rfind('/')));
    EXPECT_EQ(FolderSyncSeen::Calls()[0].second, 0);
    EXPECT_NE(FileBytes(File("_a.ini")).find("[axis2]"), std::string::npos);
    EXPECT_EQ(StageFilesBeside(File("_a.ini")), 0);
}

} // namespace
