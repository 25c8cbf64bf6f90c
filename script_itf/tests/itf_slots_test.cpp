// Slot checks of every export: a bad index gives 1, a slot never initialised gives 515, and the two
// initialisations make a slot usable even when the controller cannot be reached.
#include "itf_fixture.h"

namespace {

struct Export {
    const char* name;
    std::function<int(uint32_t)> call;
    bool init; // the two initialisations check only the index
};

std::vector<Export> AllExports() {
    static TScptSts sts;
    static TScptTaskSts task;
    static double value;
    static int32_t raw[4];
    static char name[] = "v1";
    return {
        {"CfgAutoRun", [](uint32_t i) { return ScptItf_CfgAutoRun(i, 1, 16, 0); }, false},
        {"Download", [](uint32_t i) { return ScptItf_Download(i, "x.bin", 1); }, false},
        {"DownloadEx", [](uint32_t i) { return ScptItf_DownloadEx(i, "x.bin", 1, "pw"); }, false},
        {"GetGlobalNumVarValue", [](uint32_t i) { return ScptItf_GetGlobalNumVarValue(i, name, &value); },
         false},
        {"GetStatus", [](uint32_t i) { return ScptItf_GetStatus(i, &sts); }, false},
        {"GetTaskSts", [](uint32_t i) { return ScptItf_GetTaskSts(i, 0, &task); }, false},
        {"Init", [](uint32_t i) { return ScptItf_Init(i, 0, 0, kItfTimeoutMs, 1); }, true},
        {"InitByHandle", [](uint32_t i) { return ScptItf_InitByHandle(i, 1, 0, kItfTimeoutMs, 1); }, true},
        {"PauseEx", [](uint32_t i) { return ScptItf_PauseEx(i, 1); }, false},
        {"ResumeEx", [](uint32_t i) { return ScptItf_ResumeEx(i, 1); }, false},
        {"RunControl", [](uint32_t i) { return ScptItf_RunControl(i, 2); }, false},
        {"RunEx", [](uint32_t i) { return ScptItf_RunEx(i, 1); }, false},
        {"SetGlobalNumVarValue", [](uint32_t i) { return ScptItf_SetGlobalNumVarValue(i, name, 1.0); },
         false},
        {"StopTaskMask", [](uint32_t i) { return ScptItf_StopTaskMask(i, 1); }, false},
        {"UserVarRead", [](uint32_t i) { return ScptItf_UserVarRead(i, 0, 0, &value); }, false},
        {"UserVarReadEx", [](uint32_t i) { return ScptItf_UserVarReadEx(i, 2, 0, 4, raw); }, false},
        {"UserVarWrite", [](uint32_t i) { return ScptItf_UserVarWrite(i, 0, 0, 1.0); }, false},
        {"UserVarWriteEx", [](uint32_t i) { return ScptItf_UserVarWriteEx(i, 2, 0, 4, raw); }, false},
    };
}

TEST(ScptItfSlots, EighteenExports) {
    EXPECT_EQ(AllExports().size(), 18u);
}

TEST(ScptItfSlots, IndexAboveSevenOrNegativeGivesOneFromEveryExport) {
    for (const Export& e : AllExports()) {
        EXPECT_EQ(e.call(8), SCPTITF_ERR_INDEX) << e.name;
        EXPECT_EQ(e.call(uint32_t(-1)), SCPTITF_ERR_INDEX) << e.name;
    }
}

TEST(ScptItfSlots, SlotNeverInitialisedGives515FromEveryExportButTheInitialisations) {
    for (const Export& e : AllExports()) {
        if (!e.init) {
            EXPECT_EQ(e.call(3), SCPTITF_ERR_SLOT) << e.name;
        }
    }
}

TEST(ScptItfSlots, LongPasswordIsCheckedBeforeTheSlot) {
    EXPECT_EQ(ScptItf_DownloadEx(3, "x.bin", 1, "123456789012345"), SCPTITF_ERR_PASSWORD);
    EXPECT_EQ(ScptItf_DownloadEx(3, "x.bin", 1, "12345678901234"), SCPTITF_ERR_SLOT);
    EXPECT_EQ(ScptItf_DownloadEx(9, "x.bin", 1, "123456789012345"), SCPTITF_ERR_INDEX);
}

// No emulator: the device search finds nothing.
TEST(ScptItfSlots, InitWithoutControllerGivesMinusOneAndTheSlotCountsAsInitialised) {
    EXPECT_EQ(ScptItf_Init(2, 0, 0, kItfTimeoutMs, 1), SCPTITF_ERR_CONNECT);
    TScptSts sts;
    std::memset(&sts, 0x5A, sizeof sts);
    const int r = ScptItf_GetStatus(2, &sts);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, SCPTITF_ERR_SLOT);
    EXPECT_EQ(uint8_t(sts.text[0]), 0x5A) << "the record stays untouched on failure";
    EXPECT_EQ(ScptItf_GetStatus(1, &sts), SCPTITF_ERR_SLOT) << "only the initialised slot is usable";
}

TEST(ScptItfSlots, TypeOutsideRangeGivesOneAndReadsNothing) {
    ASSERT_EQ(ScptItf_Init(0, 0, 0, kItfTimeoutMs, 1), SCPTITF_ERR_CONNECT);
    double value = 7.0;
    for (int16_t type : {int16_t(-1), int16_t(4), int16_t(100)}) {
        EXPECT_EQ(ScptItf_UserVarRead(0, type, 0, &value), 1) << type;
        EXPECT_EQ(ScptItf_UserVarWrite(0, type, 0, 1.0), 1) << type;
    }
    EXPECT_EQ(value, 7.0);
}

} // namespace
