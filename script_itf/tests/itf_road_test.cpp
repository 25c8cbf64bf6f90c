// Whole roads through the emulated controller's own script run-time: a script downloaded through a slot
// runs, its globals and user variables read back as numbers, and it stops.
#include "itf_fixture.h"

namespace {

// The emulator's run-time answers; nothing is played by the test.
class ItfRoad : public ItfEmuConnected {
protected:
    static bool Global(const char* name, double* value) {
        char n[32];
        std::snprintf(n, sizeof n, "%s", name);
        return ScptItf_GetGlobalNumVarValue(0, n, value) == 0;
    }
};

TEST_F(ItfRoad, DownloadedScriptRunsAndStops) {
    const std::string path = WriteScript("speed = 12.5\nwhile true do speed = speed end\n", "road.bin");
    ASSERT_EQ(ScptItf_Download(0, path.c_str(), 0), 0);
    ASSERT_EQ(ScptItf_RunControl(0, SCPTITF_RUN), 0);
    double speed = 0;
    EXPECT_TRUE(WaitUntil([&] { return Global("speed", &speed) && speed == 12.5; }));
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    EXPECT_TRUE(WaitUntil([&] { return ScptItf_GetStatus(0, &sts) == 0 && sts.runSts == 2; })) << "running";
    ASSERT_EQ(ScptItf_RunControl(0, SCPTITF_STOP), 0);
    EXPECT_TRUE(WaitUntil([&] { return ScptItf_GetStatus(0, &sts) == 0 && sts.runSts != 2; }))
        << "no longer running";
}

TEST_F(ItfRoad, TypedUserVariablesRoundTrip) {
    struct Case {
        int16_t type;
        double written, read;
    } cases[] = {{0, -1234.5678, -1234.5678},
                 {1, 0.5, 0.5},
                 {2, -2.7, -2.0},
                 {3, 70000.0, 4464.0},
                 {3, -40000.0, 25536.0}};
    int16_t index = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(ScptItf_UserVarWrite(0, c.type, index, c.written), 0) << c.type;
        double value = 0;
        ASSERT_EQ(ScptItf_UserVarRead(0, c.type, index, &value), 0) << c.type;
        EXPECT_EQ(value, c.read) << c.type << " " << c.written;
        index = int16_t(index + 4);
    }
}

} // namespace
