// Whole roads through the real script run-time: a script is compiled on the PC, downloaded, loaded, run,
// debugged and watched, files go back and forth, variables and registers are read and written.
#include "kvtest/connect.h"
#include "link_fixture.h"
#include "scptoutput.h"
#include "scptruntime.h"
#include "vylsim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// Lines:                1            2                             3
const char* kScript = "total = 0\n"
                      "for i = 1, 100 do\n"
                      "  total = total + i\n"
                      // 4        5                6
                      "end\n"
                      "done = total\n"
                      "print('sum', total)\n";

class RoadTest : public LinkEmuTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StartEmulator(false);
        ASSERT_EQ(rt.Scpt_Init(GetParam(), kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));
        ASSERT_EQ(rt.Scpt_GetSts(&sts), 0); // a connect that succeeded passes packets at once
        tag = QString("road%1_%2").arg(getpid()).arg(GetParam());
    }
    // The simulated controller lives as long as the process: it is left without breakpoints, without a
    // condition and without a running script for the cases after this one.
    void TearDown() override {
        rt.Scpt_Stop(1);
        rt.Scpt_RunControl(kvpkt::kSubClearBps, 0, 0);
        rt.Scpt_SetConditionBP(QString(), 0, 0);
    }

    QString Local(const QString& name) const { return dir.path() + "/" + name; }
    QString Remote(const QString& suffix) const { return tag + suffix; }


    // Compiles, downloads and loads a script; the road of a build and download.
    void Deploy(const char* text, const QString& remote) {
        const QString local = Local("combined.bin");
        WriteFile(local, text);
        ASSERT_EQ(rt.Scpt_BuildBin(local, &sts), 0);
        ASSERT_EQ(rt.Scpt_DownloadFile(local, remote), 0);
        ASSERT_EQ(rt.Scpt_UpdateBinFile(remote), 0);
    }

    bool WaitRunSts(int state) {
        return WaitFor([&] { return rt.Scpt_GetSts(&sts) == 0 && sts.runSts == state; });
    }

    std::string Global(const char* name) {
        char value[32] = {};
        std::string n(name);
        EXPECT_EQ(rt.Scpt_GetGlobalVarValue(&n[0], value), 0);
        return value;
    }

    // Collects the messages of status polls until one matches.
    bool WaitMessage(const std::string& text) {
        std::string all;
        return WaitFor([&] {
            if (rt.Scpt_GetSts(&sts) == 0 && sts.msgLen > 0 && sts.watchLen >= 0 && sts.watchLen < 511)
                all += std::string(sts.text + sts.watchLen + 1) + "\n";
            return all.find(text) != std::string::npos;
        });
    }

    CScptRunTime rt;
    TScptSts sts;
    QTemporaryDir dir;
    QString tag;
};

TEST_P(RoadTest, DownloadedScriptRunsAndIsWatched) {
    Deploy(kScript, Remote(".bin"));
    char watch[] = "done,nothing";
    ASSERT_EQ(rt.Scpt_SetWatchVarList(watch), 0);
    ASSERT_EQ(rt.Scpt_Run(0), 0);
    ASSERT_TRUE(WaitRunSts(1));
    EXPECT_EQ(Global("Done"), "5050");
    ASSERT_TRUE(WaitFor([&] {
        return rt.Scpt_GetSts(&sts) == 0 && std::string(sts.text, size_t(sts.watchLen)) == "5050,nil";
    }));
    EXPECT_EQ(sts.errCode, 0);
    printf("mode %d: runSts=%d errCode=%d curLine=%d watch=\"%s\"\n", GetParam(), sts.runSts, sts.errCode,
           sts.curLine, std::string(sts.text, size_t(sts.watchLen)).c_str());
}

TEST_P(RoadTest, CompileErrorComesBackWithItsLine) {
    const QString local = Local("bad.bin");
    WriteFile(local, "x = 1\n\n\ny = = 2\n");
    memset(&sts, 0, sizeof sts);
    EXPECT_EQ(rt.Scpt_BuildBin(local, &sts), 1);
    EXPECT_EQ(sts.errCode, 13);
    EXPECT_EQ(sts.errLine, 4);
}

TEST_P(RoadTest, BreakpointStepAndResume) {
    Deploy(kScript, Remote(".bin"));
    ASSERT_EQ(rt.Scpt_RunControl(6, 4, 0), 0); // line 5
    ASSERT_EQ(rt.Scpt_Run(1), 0);
    ASSERT_TRUE(WaitRunSts(4));
    EXPECT_EQ(sts.curLine, 5);
    EXPECT_EQ(Global("done"), "nil");
    ASSERT_EQ(rt.Scpt_RunControl(7, 0, 0), 0); // step over
    ASSERT_TRUE(WaitFor([&] { return rt.Scpt_GetSts(&sts) == 0 && sts.runSts == 4 && sts.curLine == 6; }));
    EXPECT_EQ(Global("done"), "5050");
    ASSERT_EQ(rt.Scpt_RunControl(8, 4, 0), 0);
    ASSERT_EQ(rt.Scpt_Run(1), 0); // resume
    ASSERT_TRUE(WaitRunSts(1));
}

TEST_P(RoadTest, ConditionalBreakpointHaltsTheLoop) {
    Deploy(kScript, Remote(".bin"));
    ASSERT_EQ(rt.Scpt_SetConditionBP("total", 4, 100.0), 0); // total >= 100
    ASSERT_EQ(rt.Scpt_Run(1), 0);
    ASSERT_TRUE(WaitRunSts(4));
    const double total = std::stod(Global("total"));
    EXPECT_GE(total, 100.0);
    EXPECT_LT(total, 5050.0);
    ASSERT_EQ(rt.Scpt_Stop(1), 0);
    ASSERT_TRUE(WaitFor([&] { return rt.Scpt_GetSts(&sts) == 0 && sts.runSts != 2 && sts.runSts != 4; }));
}

TEST_P(RoadTest, PauseAndGlobalsOfARunningScript) {
    Deploy("limit = 0\nn = 0\nwhile true do n = n + 1 end\n", Remote(".bin"));
    ASSERT_EQ(rt.Scpt_Run(0), 0);
    ASSERT_TRUE(WaitFor([&] { return Global("n") != "nil" && Global("n") != "0"; }));
    ASSERT_EQ(rt.Scpt_Stop(0), 0);
    ASSERT_TRUE(WaitRunSts(4));
    char name[] = "Limit", value[] = "12.5";
    EXPECT_EQ(rt.Scpt_SetGlobalVarValue(name, value), 0);
    EXPECT_EQ(Global("limit"), "12.5");
    ASSERT_EQ(rt.Scpt_Stop(1), 0);
    ASSERT_TRUE(WaitFor([&] { return rt.Scpt_GetSts(&sts) == 0 && sts.runSts != 2 && sts.runSts != 4; }));
}

TEST_P(RoadTest, ShellLinePrintsIntoTheStatus) {
    char line[] = "print('shell', 6 * 7)";
    ASSERT_EQ(rt.Scpt_ShellExe(line), 0);
    EXPECT_TRUE(WaitMessage("shell\t42"));
}

TEST_P(RoadTest, FilesRoundTripListAndDelete) {
    QByteArray content;
    for (int i = 0; i < 2600; ++i)
        content.append(char('A' + i % 23));
    WriteFile(Local("data.bin"), content);
    const QString remote = Remote(".dat");
    ASSERT_EQ(rt.Scpt_DownloadDataFile(Local("data.bin"), remote), 0);
    ASSERT_EQ(rt.Scpt_UploadFile(remote, Local("back.bin")), 0);
    EXPECT_EQ(FileBytes(Local("back.bin")), content);
    ASSERT_EQ(rt.Scpt_GetDirFileList("", Local("dir.txt")), 0);
    EXPECT_TRUE(FileBytes(Local("dir.txt")).contains(remote.toLatin1()));
    ASSERT_EQ(rt.Scpt_DelFile(remote), 0);
    ASSERT_EQ(rt.Scpt_GetDirFileList("", Local("dir.txt")), 0);
    EXPECT_FALSE(FileBytes(Local("dir.txt")).contains(remote.toLatin1()));
    EXPECT_NE(rt.Scpt_UploadFile(remote, Local("gone.bin")), 0);
}

TEST_P(RoadTest, UserVariablesAndModbusRegistersRoundTrip) {
    int32_t out[3] = {7, -8, 900000};
    ASSERT_EQ(rt.Scpt_RWUserVar(0, 1, 2, 10, 3, out), 0);
    int32_t in[3] = {};
    ASSERT_EQ(rt.Scpt_RWUserVar(0, 0, 2, 10, 3, in), 0);
    EXPECT_EQ(in[0], 7);
    EXPECT_EQ(in[1], -8);
    EXPECT_EQ(in[2], 900000);
    short types[2] = {0, 0}, offsets[2] = {4, 5};
    int values[2] = {123, 456};
    ASSERT_EQ(rt.Scpt_RWModbusReg(1, 2, types, offsets, values), 0);
    int back[2] = {};
    ASSERT_EQ(rt.Scpt_RWModbusReg(0, 2, types, offsets, back), 0);
    EXPECT_EQ(back[0], 123);
    EXPECT_EQ(back[1], 456);
}

TEST_P(RoadTest, StatisticsAnswerAndAResetIsTaken) {
    unsigned long stats[128];
    std::fill(std::begin(stats), std::end(stats), 0xA5A5A5A5ul);
    stats[0] = 9999;
    EXPECT_EQ(rt.Scpt_GetStatsData(stats), 0);
    for (int i = 24; i < 128; ++i) // words the run-time does not use come back as 0: all 128 were copied
        ASSERT_EQ(stats[i], 0u) << i;
    std::fill(std::begin(stats), std::end(stats), 0xA5A5A5A5ul);
    EXPECT_EQ(rt.Scpt_GetStatsData(stats), 0);
    for (int i = 20; i < 128; ++i) // no timings since the reset, nothing else used
        ASSERT_EQ(stats[i], 0u) << i;
}

// Mode 1: the in-process run-time through the simulation link; mode 0: the emulated controller's run-time
// over UDP through the controller link.
// A reader that drains the output gets every line a script prints, in order, a long one whole: the
// printing script waits for it.
class OutputRoadTest : public RoadTest {
protected:
    // Reads up to maxRecords records while the run-time says more output waits; the lines they complete
    // go to lines.
    void ReadOutput(int maxRecords) {
        for (int n = 0; n < maxRecords; ++n) {
            ASSERT_EQ(rt.Scpt_GetSts(&sts), 0);
            QString text;
            if (reader.Read(sts, &text))
                lines += text.split('\n');
            if (!(kvpkt::StsMarks(sts) & kvpkt::kStsMsgMore))
                break;
        }
    }
    // Runs a deployed script and reads its output, a few records per poll (a reader slower than the
    // script prints), until the run has ended and nothing waits.
    bool RunAndRead() {
        ReadOutput(1000); // what earlier runs left
        lines.clear();
        if (rt.Scpt_Run(0) != 0)
            return false;
        return WaitFor([&] {
            ReadOutput(4);
            return sts.runSts == 1 && !(kvpkt::StsMarks(sts) & kvpkt::kStsMsgMore) && !reader.HasOpenLine();
        });
    }

    CScptOutputReader reader;
    QStringList lines;
};

TEST_P(OutputRoadTest, DrainingReaderGetsAll200000LinesInOrder) {
    Deploy("for i = 1, 200000 do print(i) end\n", Remote(".bin"));
    ASSERT_TRUE(RunAndRead()) << lines.size();
    EXPECT_EQ(sts.errCode, 0);
    ASSERT_EQ(lines.size(), 200000) << lines.front().toStdString();
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], QString::number(i + 1)) << i;
}

TEST_P(OutputRoadTest, LineOf5000BytesArrivesWhole) {
    Deploy("print('head') print(string.rep('0123456789', 500)) print('tail')\n", Remote(".bin"));
    ASSERT_TRUE(RunAndRead());
    EXPECT_EQ(lines, QStringList({"head", QString("0123456789").repeated(500), "tail"}));
}

// The simulation link's thread keeps asking the run-time whether the script still runs, with status reads
// of its own that take output too: what they took reaches the reader all the same, whole and in order.
std::atomic<int> g_runChecks{0};
bool CountedRunCheck() {
    ++g_runChecks;
    return CVylSim::DefaultEntries().scriptRuns();
}

TEST_P(OutputRoadTest, OutputTakenByTheSteppingThreadsRunChecksReachesTheReader) {
    auto* sim = dynamic_cast<CVylSim*>(rt.Link());
    if (!sim)
        GTEST_SKIP() << "only the simulation link steps the run-time itself";
    TScptRtEntries entries = CVylSim::DefaultEntries();
    entries.scriptRuns = &CountedRunCheck;
    sim->SetEntries(entries);
    Deploy("for i = 1, 300 do print(i) end\nwhile true do end\n", Remote(".bin"));
    ReadOutput(1000); // what earlier runs left
    lines.clear();
    g_runChecks = 0;
    ASSERT_EQ(rt.Scpt_Run(0), 0);
    // Nobody reads until the thread has checked a few times with all the output waiting.
    ASSERT_TRUE(WaitFor([] { return g_runChecks >= 5; }));
    EXPECT_TRUE(WaitFor([&] {
        ReadOutput(4);
        return lines.size() >= 300;
    })) << lines.size();
    sim->SetEntries(CVylSim::DefaultEntries());
    ASSERT_EQ(lines.size(), 300);
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], QString::number(i + 1)) << i;
}

INSTANTIATE_TEST_SUITE_P(Simulation, OutputRoadTest, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Controller, OutputRoadTest, ::testing::Values(0));

INSTANTIATE_TEST_SUITE_P(Simulation, RoadTest, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Controller, RoadTest, ::testing::Values(0));

} // namespace
