// The whole road of a project: made on disk, built, downloaded to the run-time, run under the debugger to a
// breakpoint set from a source line, stepped, and a watched variable read back through the status record.
#include "kvtest/connect.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "link_fixture.h"
#include "project_testutil.h"
#include "toolkit_fixture.h"

using namespace prjtest;

namespace {

constexpr int kHalted = 4;

// task1_main's loop: editor lines (from 0) of b.sc.
const char kHelper[] = "function Bump(V)\n"
                       "  return V + 1\n"
                       "end\n";
const char kTask[] = "Count = 0\n"               // 0
                     "function Task1_Main()\n"   // 1
                     "  while true do\n"         // 2
                     "    Count = Bump(Count)\n" // 3
                     "    Label = \"Loop\"\n"    // 4
                     "  end\n"                   // 5
                     "end\n";                    // 6

class ProjectRoadTest : public ToolkitEmuTest {
protected:
    // Creates, fills and builds the project in `folder` of the test's folder; the name is unique to this
    // process (the disk is shared).
    void MakeProject(const QString& folder = QString(), const QString& name = QStringLiteral("road")) {
        p.prjPath = folder.isEmpty() ? root.path() : root.path() + '/' + folder;
        ASSERT_TRUE(QDir().mkpath(p.prjPath));
        p.prjName = QString("%1%2").arg(name).arg(getpid());
        ASSERT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
        TPrjMcCfg mc;
        PrjMcCfgFactoryDefault(&mc);
        ASSERT_EQ(WriteMcCfg(p.prjStorePath + "config/mc.cfg", &mc), 0);
        ASSERT_EQ(p.PrjAddFile("", 1), 0);
        ASSERT_EQ(p.PrjAddFile("", 1), 0);
        ASSERT_EQ(p.PrjRenameFile(1, 0, "helper"), 0);
        ASSERT_EQ(p.PrjRenameFile(1, 1, "task"), 0);
        WriteBytes(p.prjStorePath + "helper.sc", kHelper);
        WriteBytes(p.prjStorePath + "task.sc", kTask);
        ASSERT_EQ(p.PrjSave(p.prjPath), 0);
        ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    }

    // mode 0: the emulated controller runs the script; 1: the PC-side run-time does.
    void Connect(int mode) {
        ASSERT_EQ(rt.Scpt_Init(mode, kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));
        ASSERT_TRUE(WaitFor([this] { return Poll(); }));
    }

    // Runs to the breakpoint in task.sc, steps into helper.sc, runs to the breakpoint again and reads the
    // watch values on the way.
    void DebugRoad() {
        char watch[] = "count,label";
        ASSERT_EQ(p.DbgSetWatchVarList(watch, &tk), 0);
        ASSERT_EQ(p.DbgSetBp(1, 3, nullptr, &tk), 0); // "Count = Bump(Count)"
        ASSERT_EQ(p.DebugMe(nullptr, &tk), 0);
        ASSERT_TRUE(WaitHalted()) << "run state " << sts.runSts << " error " << sts.errCode;
        EXPECT_EQ(Where(), std::make_pair(short(1), short(4)));
        EXPECT_EQ(Watch(), "0,nil");

        ASSERT_EQ(p.DbgStepInto(nullptr, &tk), 0);
        ASSERT_TRUE(WaitFor([this] { return Poll() && sts.runSts == kHalted && Where().first == 0; }));
        EXPECT_EQ(Where(), std::make_pair(short(0), short(2)));

        ASSERT_EQ(p.DebugMe(nullptr, &tk), 0);
        ASSERT_TRUE(WaitFor([this] { return Poll() && sts.runSts == kHalted && Where().first == 1; }));
        EXPECT_EQ(Where(), std::make_pair(short(1), short(4)));
        EXPECT_EQ(Watch(), "1,Loop"); // the literal keeps its case

        ASSERT_EQ(p.DbgRemoveBp(1, 3, nullptr, &tk), 0);
        ASSERT_EQ(p.BreakRun(nullptr, &tk), 0);
        ASSERT_TRUE(WaitFor([this] { return Poll() && sts.runSts != 2 && sts.runSts != kHalted; }));
    }

    bool WaitHalted() {
        return WaitFor([this] { return Poll() && sts.runSts == kHalted; });
    }
    // The halted line as (source, line from 1).
    std::pair<short, short> Where() {
        short file = -1, line = -1;
        p.DbgGetCurLine(sts.curLine, &file, &line);
        return {file, line};
    }
};

// Host folders and project names as users name them: a project in a Chinese folder, with ø or with spaces
// builds, downloads to the simulated controller and runs like an ASCII one.
struct HostNames {
    const char* folder;
    const char* project;
};

void PrintTo(const HostNames& c, std::ostream* os) {
    *os << c.folder << "/" << c.project;
}

class ProjectNamesTest : public ProjectRoadTest, public ::testing::WithParamInterface<HostNames> {};

TEST_P(ProjectNamesTest, SimulationBuildsDownloadsAndRuns) {
    Connect(1);
    MakeProject(QString::fromUtf8(GetParam().folder), QString::fromUtf8(GetParam().project));
    ASSERT_EQ(p.Download(nullptr, &tk), 0) << output.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(env.smDiskDir + p.prjName + ".bin"));
    ASSERT_EQ(p.RunMe(nullptr, &tk), 0);
    EXPECT_TRUE(WaitFor([this] { return Poll() && sts.runSts == 2; })) << "run state " << sts.runSts;
    ASSERT_EQ(p.BreakRun(nullptr, &tk), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, ProjectNamesTest,
                         ::testing::Values(HostNames{"plain", "road"}, HostNames{"脚本工程", "脚本"},
                                           HostNames{"bjørn", "bjørn"}, HostNames{"my projects", "first run"},
                                           HostNames{"用户 bjørn/工程 ø", "运动 ø"}));

TEST_F(ProjectRoadTest, SimulationRunsToABreakpointStepsAndWatches) {
    Connect(1);
    MakeProject();
    ASSERT_EQ(p.Download(nullptr, &tk), 0) << output.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(env.smDiskDir + p.prjName + ".bin"));
    EXPECT_EQ(p.taskCfgSent, 1);
    EXPECT_EQ(p.mcCfgSent, 1);
    DebugRoad();
}

TEST_F(ProjectRoadTest, EmulatedControllerRunsToABreakpointStepsAndWatches) {
    Connect(0);
    MakeProject();
    ASSERT_EQ(p.Download(nullptr, &tk), 0) << output.join("\n").toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.join("\n").toStdString();
    DebugRoad();
}

TEST_F(ProjectRoadTest, ScrambledScriptLoadsAndRunsButMapsNoLine) {
    Connect(0);
    MakeProject();
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 1), 0);
    ASSERT_EQ(p.Download(nullptr, &tk), 0) << output.join("\n").toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.join("\n").toStdString();
    EXPECT_EQ(p.DbgSetBp(1, 3, nullptr, &tk), 0); // no line map: nothing is sent
    ASSERT_EQ(p.RunMe(nullptr, &tk), 0);
    char name[] = "count";
    char value[32];
    ASSERT_TRUE(WaitFor([&] {
        std::memset(value, 0, sizeof value);
        return rt.Scpt_GetGlobalVarValue(name, value) == 0 && std::atoi(value) > 10;
    })) << value;
    ASSERT_EQ(p.BreakRun(nullptr, &tk), 0);
}

// A syntax error in line 4 of task.sc.
const char kBadTask[] = "Count = 0\n"
                        "function Task1_Main()\n"
                        "  while true do\n"
                        "    Count = = Bump(Count)\n"
                        "  end\n"
                        "end\n";

TEST_F(ProjectRoadTest, EmulatedControllerReportsCompileAndLoadErrorsAtTheSourceLine) {
    Connect(0);
    MakeProject();
    WriteBytes(p.prjStorePath + "task.sc", kBadTask);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_NE(p.Download(nullptr, &tk), 0);
    ASSERT_FALSE(output.isEmpty());
    // The pre-compile on the PC comes first with the run-time's message, then the controller's load error.
    ASSERT_EQ(output.size(), 3) << output.join("\n").toStdString();
    EXPECT_EQ(output[0], QString::fromUtf8("程序预编译错误：文件task.sc,行号：4"));
    EXPECT_FALSE(output[1].isEmpty());
    // The load error carries the compiler's own words after its place, without the combined script's line.
    EXPECT_TRUE(output[2].startsWith(QString::fromUtf8("程序下载错误：文件task.sc,行号：4：")))
        << output[2].toStdString();
    EXPECT_TRUE(output[2].contains("near")) << output[2].toStdString();
    EXPECT_FALSE(output[2].contains("at line")) << output[2].toStdString();
    EXPECT_EQ(p.taskCfgSent, 0);
}

TEST_F(ProjectRoadTest, SimulationReportsALoadErrorAtTheSourceLine) {
    Connect(1);
    MakeProject();
    WriteBytes(p.prjStorePath + "task.sc", kBadTask);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_NE(p.Download(nullptr, &tk), 0);
    // No pre-compile in simulation: only the load error, with the compiler's own words.
    ASSERT_EQ(output.size(), 1) << output.join("\n").toStdString();
    EXPECT_TRUE(output[0].startsWith(QString::fromUtf8("程序下载错误：文件task.sc,行号：4：compile error:")))
        << output[0].toStdString();
    EXPECT_TRUE(output[0].contains("near")) << output[0].toStdString();
}

} // namespace
