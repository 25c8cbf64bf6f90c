// The workbench and the run view against a running controller: the poll follows the link and the run state,
// a project is built, downloaded, run, paused, stopped and stepped, the controller commands reach the
// controller, and the run view downloads and runs a built script.
#include "wb_window_fixture.h"

#include "ctrllogview.h"
#include "idelogview.h"
#include "ideprojectview.h"
#include "kvtest/emulator.h"
#include "scptedit.h"
#include "scptviewrun.h"
#include "shell_testutil.h"
#include "toolsviewparent.h"
#include "uiassistscpt.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using namespace wbtest;

namespace {

class WbRoadTest : public WbFixture {
protected:
    int stsTicks = 0;

    void Watch() {
        QObject::connect(w, &CScptViewDebug::ScptStsChanged, [this](TScptSts&) { ++stsTicks; });
    }

    // Waits for a stopped state: 1, or 3 when an earlier case of this process stopped a script on the
    // simulated controller, which lives as long as the process.
    bool WaitStopped() {
        return WaitFor([this] { return w->LastRunState() == 1 || w->LastRunState() == 3; });
    }

    // After an explicit disconnect a build stops before the download, in the simulator as with a controller.
    void BuildAfterDisconnect(int mode) {
        StartEmulator();
        MakeWindow(mode);
        w->LoadPrj(MakeProject(QString("off%1").arg(mode), kCountingScript));
        ConnectThroughMenu();
        w->DevCmd(1);
        ASSERT_TRUE(WaitFor([this] { return w->Connected() == 0; }));
        logs.clear();
        errors.clear();
        w->BuildPrj();
        EXPECT_TRUE(errors.contains(QStringLiteral("请先连接控制器..."))) << logs.join("\n").toStdString();
        EXPECT_FALSE(Logged(QStringLiteral("下载完成...")));
    }

    // Script packets of class cls (first byte) with the 16-bit word at offset 4.
    int CountPackets(uint8_t cls, int word) {
        int n = 0;
        for (const auto& p : Packets())
            if (p.size() >= 6 && p[0] == cls && (word < 0 || (p[4] | p[5] << 8) == word))
                ++n;
        return n;
    }
};

} // namespace

TEST_F(WbRoadTest, PollSeesTheLinkFeedsTheViewsAndSeesItDrop) {
    StartEmulator();
    MakeWindow(1);
    Watch();
    w->TimerUpdateSts();
    EXPECT_EQ(w->Connected(), 0);
    EXPECT_EQ(stsTicks, 0);
    ConnectThroughMenu();
    EXPECT_EQ(CountLogged(QStringLiteral("控制器连接成功...")), 1);
    ASSERT_TRUE(WaitFor([this] { return stsTicks >= 2; }));
    // The forced refresh makes the first status a change: stopped enables debug-run only.
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(w->DebugRunAction()->isEnabled());
    EXPECT_FALSE(w->PauseAction()->isEnabled());
    EXPECT_FALSE(w->StopAction()->isEnabled());
    EXPECT_FALSE(w->StepIntoAction()->isEnabled());

    logs.clear();
    w->DevCmd(1); // connected: disconnects without searching
    ASSERT_TRUE(WaitFor([this] { return w->Connected() == 0; }));
    for (int i = 0; i < 3; ++i)
        w->TimerUpdateSts();
    EXPECT_EQ(CountLogged(QStringLiteral("控制器断开连接...")), 1);
    EXPECT_FALSE(w->DebugRunAction()->isEnabled());
    EXPECT_TRUE(w->BuildAction()->isEnabled()); // enabled by the link drop; the build itself needs a project
    EXPECT_EQ(outputs.filter(QStringLiteral("控制器断开连接,错误")).size(), 1);
    EXPECT_TRUE(w->ProjectView()->IsEditable());
}

TEST_F(WbRoadTest, SameRunStateChangesNothingUntilForced) {
    StartEmulator();
    MakeWindow(1);
    ConnectThroughMenu();
    ASSERT_TRUE(WaitStopped());
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    sts.runSts = 1; // a plain stop first, so that the error stop below is a change
    w->UpdateRunSts(sts);
    sts.runSts = 3;
    sts.errCode = 5;
    sts.curLine = -1;
    logs.clear();
    w->UpdateRunSts(sts);
    w->UpdateRunSts(sts);
    EXPECT_EQ(logs.filter(QStringLiteral("运行错误:")).size(), 1);
    w->ForceStsRefresh();
    w->UpdateRunSts(sts);
    EXPECT_EQ(logs.filter(QStringLiteral("运行错误:")).size(), 2);
    // Run states 0 and 7 are remembered but touch no action.
    const bool runEnabled = w->DebugRunAction()->isEnabled();
    for (short s : {0, 7}) {
        sts.runSts = s;
        w->UpdateRunSts(sts);
        EXPECT_EQ(w->LastRunState(), s);
        EXPECT_EQ(w->DebugRunAction()->isEnabled(), runEnabled);
    }
}

// Between changes the poll costs next to nothing: steady records restyle and repaint no part of the
// workbench, shown views or hidden ones, on the controller (0) as on the simulator (1).
class WbSteadyPollTest : public WbRoadTest, public ::testing::WithParamInterface<int> {};

TEST_P(WbSteadyPollTest, SteadyRecordsRepaintNothing) {
    StartEmulator();
    MakeWindow(GetParam());
    w->LoadPrj(MakeProject(QString("steady%1").arg(GetParam()), kCountingScript));
    ConnectThroughMenu();
    ASSERT_TRUE(WaitStopped());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Every tool view comes to the front once, so each has been shown and styled; the status view, the one
    // watched while nothing runs, ends in front.
    const int n = w->ToolViews().size();
    int status = -1;
    for (int k = 1; k <= n; ++k) {
        w->ToolActions()[k % n]->trigger();
        QCoreApplication::processEvents();
        if (w->ToolViews()[k % n]->inherits("CToolsViewMcSts"))
            status = k % n;
    }
    ASSERT_GE(status, 0);
    w->ToolActions()[status]->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->ToolViews()[status]->isVisible());
    // The connection's log line blinks in the banner for a while: that is a change.
    ASSERT_TRUE(WaitFor([this] { return !w->LogView()->banner->IsBlinking(); }));
    ASSERT_TRUE(WaitPolls(2));
    RedrawCount count(w);
    ASSERT_TRUE(WaitPolls(5));
    EXPECT_EQ(count.paints, 0);
    EXPECT_EQ(count.styles, 0);
    w->update(); // the counter sees a repaint of the window
    EXPECT_TRUE(WaitFor([&] { return count.paints > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Modes, WbSteadyPollTest, ::testing::Values(0, 1));

TEST_F(WbRoadTest, BuildDownloadDebugPauseStepAndStopASmallProject) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("road", kCountingScript));
    ASSERT_NE(w->Project(), nullptr);
    ConnectThroughMenu();
    BuildThroughMenu();
    EXPECT_TRUE(QFileInfo::exists(w->Project()->BinFilePath()));

    logs.clear();
    w->DebugRunAction()->setEnabled(true);
    w->DebugPrj();
    EXPECT_TRUE(Logged(QStringLiteral("开始调试运行..."))) << logs.join("\n").toStdString();
    ASSERT_TRUE(WaitRunState(2));
    EXPECT_FALSE(w->DebugRunAction()->isEnabled());
    EXPECT_TRUE(w->PauseAction()->isEnabled());
    EXPECT_TRUE(w->StopAction()->isEnabled());
    EXPECT_FALSE(w->ProjectView()->IsEditable());

    w->PauseAction()->trigger();
    ASSERT_TRUE(WaitFor([this] { return w->LastRunState() != 2; }));
    ASSERT_EQ(w->LastRunState(), 4); // paused: halted at a line
    {
        EXPECT_TRUE(w->StepIntoAction()->isEnabled());
        EXPECT_TRUE(w->StepOverAction()->isEnabled());
        EXPECT_TRUE(w->DebugRunAction()->isEnabled());
        logs.clear();
        TScptSts sts;
        auto halted = [this, &sts] { return rt->Scpt_GetSts(&sts) == 0 && sts.runSts == 4; };
        w->StepIntoAction()->trigger();
        ASSERT_TRUE(WaitFor(halted));
        w->StepOverAction()->trigger();
        ASSERT_TRUE(WaitFor(halted));
        EXPECT_TRUE(logs.filter(QStringLiteral("错误")).isEmpty()) << logs.join("\n").toStdString();
    }
    logs.clear();
    w->DebugPrj();
    ASSERT_TRUE(WaitRunState(2));
    w->StopAction()->trigger();
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(w->DebugRunAction()->isEnabled());
    EXPECT_FALSE(w->PauseAction()->isEnabled());
    EXPECT_TRUE(w->ProjectView()->IsEditable());
    EXPECT_TRUE(logs.filter(QStringLiteral("错误")).isEmpty()) << logs.join("\n").toStdString();
}

TEST_F(WbRoadTest, RunsToABreakpointFromTheEditorAndStepsFromThere) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("bp", kCountingScript));
    ConnectThroughMenu();
    CIdeProjectView* pv = w->ProjectView();
    pv->GotoFileLine(0, 3); // "Count = Count + 1"
    w->DebugBpCmd(8);
    ASSERT_EQ(pv->BreakPoints().size(), 1);
    BuildThroughMenu(); // sends the breakpoints again after the download
    w->DebugPrj();
    ASSERT_TRUE(WaitRunState(4)) << logs.join("\n").toStdString();
    EXPECT_TRUE(w->StepIntoAction()->isEnabled());
    EXPECT_TRUE(w->StepOverAction()->isEnabled());
    EXPECT_TRUE(w->StopAction()->isEnabled());
    EXPECT_FALSE(w->PauseAction()->isEnabled());
    EXPECT_EQ(pv->DebugMarkerLine(), 3);
    w->DebugBpCmd(7);
    w->StopAction()->trigger();
    ASSERT_TRUE(WaitStopped());
}

TEST_F(WbRoadTest, RunErrorIsReportedWithItsSourcePosition) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("bad", "function Task1_Main()\n"
                                  "  local x = nil\n"
                                  "  x.y = 1\n"
                                  "end\n"));
    ConnectThroughMenu();
    BuildThroughMenu();
    logs.clear();
    w->DebugPrj();
    ASSERT_TRUE(WaitFor([this] { return LoggedStarting(QStringLiteral("运行错误:")); }))
        << logs.join("\n").toStdString();
    ASSERT_TRUE(WaitFor([this] {
        return !outputs.filter(QStringLiteral("可能出错的位置：文件main.sc,行号：")).isEmpty();
    })) << outputs.join("\n").toStdString();
    EXPECT_TRUE(w->DebugRunAction()->isEnabled());
    // Told once with the run-time's words, source file and line first; the combined script's line is not
    // shown. A later handling of the stopped state (a refresh after a command, a halt followed by the stop)
    // may report the position again, bare, as any run error is reported again then.
    ASSERT_TRUE(WaitPolls(8));
    const QStringList told = outputs.filter(QStringLiteral("可能出错的位置"));
    const QStringList withWords = told.filter(QStringLiteral("，运行错误"));
    ASSERT_EQ(withWords.size(), 1) << outputs.join("\n").toStdString();
    EXPECT_TRUE(withWords[0].startsWith(
        QStringLiteral("可能出错的位置：文件main.sc,行号：3，运行错误15（调用内存错误）：")))
        << withWords[0].toStdString();
    EXPECT_TRUE(withWords[0].contains("attempt to index")) << withWords[0].toStdString();
    for (const QString& line : told)
        EXPECT_TRUE(line == withWords[0] || line == QStringLiteral("可能出错的位置：文件main.sc,行号：3"))
            << line.toStdString();
    EXPECT_TRUE(outputs.filter("at line").isEmpty()) << outputs.join("\n").toStdString();
}

TEST_F(WbRoadTest, BuildWithACompileErrorStopsBeforeTheDownload) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("broken", "function Task1_Main(\n"));
    ConnectThroughMenu();
    logs.clear();
    w->BuildPrj();
    EXPECT_FALSE(Logged(QStringLiteral("下载完成...")));
    EXPECT_TRUE(LoggedStarting(QStringLiteral("编译下载错误：")) ||
                LoggedStarting(QStringLiteral("预编译错误：")))
        << logs.join("\n").toStdString();
}

// A syntax error is told with the compiler's own words, at the source file and line it lies in.
TEST_F(WbRoadTest, SyntaxErrorIsToldWithTheCompilersWordsAtItsSourceLine) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("blink", "function Task1_Main()\n"
                                    "  x = = 1\n"
                                    "end\n"));
    ConnectThroughMenu();
    outputs.clear();
    w->BuildPrj();
    const QString place = QStringLiteral("文件main.sc,行号：2：");
    const QStringList told = outputs.filter(place);
    ASSERT_EQ(told.size(), 1) << outputs.join("\n").toStdString();
    const QString words = told.front().mid(told.front().indexOf(place) + place.size());
    EXPECT_TRUE(words.contains("near")) << words.toStdString();
    EXPECT_FALSE(words.contains("at line")) << "the combined script's line is not the user's";
}

TEST_F(WbRoadTest, BuildAfterADisconnectAsksForTheConnectionInSimulation) {
    BuildAfterDisconnect(1);
}

TEST_F(WbRoadTest, BuildAfterADisconnectAsksForTheConnectionWithAController) {
    BuildAfterDisconnect(0);
}

TEST_F(WbRoadTest, ControllerCommandsReachTheController) {
    StartEmulator(true);
    MakeWindow(0);
    ConnectThroughMenu();
    struct Row {
        int devCmd;
        int word;
        int count;
    };
    const Row rows[] = {{2, 20, 1}, {3, 10, 1}, {4, 15, 2}};
    for (const Row& row : rows) {
        const int before = CountPackets(3, row.word);
        w->DevCmd(row.devCmd);
        EXPECT_EQ(CountPackets(3, row.word) - before, row.count) << row.devCmd;
    }
    logs.clear();
    w->DevCmd(5); // connected: only the forced refresh
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(w->LastRunState(), -112);
    w->DevCmd(0);
    w->DevCmd(7);
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(WbRoadTest, UploadPasswordOfFifteenCharactersIsSentAndSixteenRefused) {
    StartEmulator(true);
    MakeWindow(0);
    w->LoadPrj(MakeProject("pwd", kCountingScript));
    ConnectThroughMenu();
    struct Row {
        const char* password;
        bool sent;
    };
    const Row rows[] = {{"123456789012345", true}, {"1234567890123456", false}, {"", true}};
    for (const Row& row : rows) {
        CWbAsk::SetTextHandler([&row](const QString&, const QString&, bool, bool* ok) {
            *ok = true;
            return QString(row.password);
        });
        const int before = CountPackets(12, 99);
        logs.clear();
        w->PrjConfig(11);
        EXPECT_EQ(CountPackets(12, 99) - before, row.sent ? 1 : 0) << row.password;
        EXPECT_EQ(logs, QStringList{row.sent ? QStringLiteral("上传密码配置OK")
                                             : QStringLiteral("上传密码不能超过15个字符，请重新设置")});
        if (row.sent) {
            const auto p = Packets().back();
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p.data()) + 4 + 40), QByteArray(row.password));
        }
    }
}

TEST_F(WbRoadTest, ClearingAutoRunAnsweredNoSendsNothing) {
    StartEmulator(true);
    MakeWindow(0);
    w->LoadPrj(MakeProject("autorun", kCountingScript));
    ConnectThroughMenu();
    const size_t before = Packets().size();
    boxAnswer = QMessageBox::No;
    logs.clear();
    w->PrjConfig(9);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("清除自动运行警告")});
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_TRUE(WaitFor([] { return true; }));
    EXPECT_LE(Packets().size(), before + 1); // at most the poll's own status read meanwhile
    const auto packets = Packets();
    for (size_t i = before; i < packets.size(); ++i)
        EXPECT_NE(packets[i][0], 12);
}

// Both modes search the network; the text says what to start first, the simulator mode's that it too
// needs the controller emulator.
TEST_F(WbRoadTest, SearchWithoutAControllerSaysNoneFoundAndWhatToStart) {
    for (int mode : {0, 1}) {
        delete w;
        MakeWindow(mode);
        errors.clear();
        w->DevCmd(1);
        ASSERT_EQ(errors.size(), 1) << "a failure shows in the error colour";
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("未找到在线的控制器："))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("controller-emulator"))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("./run.sh"))) << errors[0].toStdString();
        EXPECT_EQ(errors[0].contains(QStringLiteral("上位机模式")), mode == 1) << errors[0].toStdString();
        EXPECT_EQ(w->LastRunState(), -1); // no forced refresh
    }
}

TEST_F(WbRoadTest, MissingCompanionProgramsAreReported) {
    MakeWindow(1);
    // An empty program folder, so the tools built beside the test program are not found (nor started).
    QTemporaryDir emptyProgramFolder;
    ASSERT_TRUE(emptyProgramFolder.isValid());
    CWbAsk::SetProgramFolder(emptyProgramFolder.path());
    logs.clear();
    w->OnNodrin();
    w->OnRunUserUpdateTool();
    w->DevCmd(6);
    w->OnHelp();
    const QStringList expected{
        QStringLiteral("未找到Oltrane.exe，请手动打开..."),
        QStringLiteral("未找到Selvado.exe，请手动打开..."), QStringLiteral("未找到Trobel，请手动打开..."),
        QStringLiteral("未找到帮助文件：") + emptyProgramFolder.path() + "/help/index.html"};
    EXPECT_EQ(logs, expected);
    EXPECT_EQ(errors, expected) << "every failure shows in the error colour";
    CWbAsk::SetProgramFolder(QString());
}

// ---- run view ----

namespace {

class WbRunViewTest : public WbFixture {
protected:
    CScptViewRun* v = nullptr;
    void MakeRunView(int mode) {
        rt->Scpt_Init(mode, kEmuLinkTimeoutMs, kEmuLinkRetries);
        v = new CScptViewRun(nullptr);
        v->InitToolkit(&tk);
    }
    void TearDown() override {
        delete v;
        WbFixture::TearDown();
    }
    QStringList Rows() const {
        QStringList out;
        for (int i = 0; i < v->LogList()->count(); ++i)
            out << v->LogList()->item(i)->text();
        return out;
    }
};

} // namespace

TEST_F(WbRunViewTest, WithoutAControllerTicksLogNothingAndACommandLogsOnlyTheFailedConnect) {
    MakeRunView(0);
    for (int i = 0; i < 3; ++i)
        v->TimerUpdateSts();
    EXPECT_EQ(v->LogList()->count(), 0);
    v->Button(1)->click();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("连接错误")});
}

TEST_F(WbRunViewTest, DownloadsAndRunsABuiltScriptAndShowsTheStatus) {
    StartEmulator();
    // A script built by the workbench.
    MakeWindow(1);
    w->LoadPrj(MakeProject("oper", "function Task1_Main()\n"
                                   "  while true do end\n"
                                   "end\n"));
    ConnectThroughMenu();
    BuildThroughMenu();
    const QString bin = w->Project()->BinFilePath();
    delete w;
    w = nullptr;
    rt->Scpt_Exit();

    env.SetAppData("LastProjectBinFile", bin);
    MakeRunView(1);
    EXPECT_EQ(v->FileField()->text(), bin);
    v->Button(5)->click();
    EXPECT_EQ(Rows().mid(0, 2),
              (QStringList{QStringLiteral("工程文件下载成功"), QStringLiteral("连接到控制器")}))
        << Rows().join("\n").toStdString();
    v->Button(1)->click();
    EXPECT_EQ(Rows().first(), QStringLiteral("运行开始..."));
    ASSERT_TRUE(WaitFor([this] {
        v->TimerUpdateSts();
        return v->OutputWordLabel()->text().startsWith("0x");
    }));
    EXPECT_EQ(v->ConnectionField()->text(), QString("OK"));
    EXPECT_TRUE(Rows().contains(QStringLiteral("控制器连接成功...")));
    EXPECT_TRUE(v->InputWordLabel()->text().startsWith("0x"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression("^-?\\d+\\.\\d{3}$").match(v->AxisLabel(i)->text()).hasMatch())
            << v->AxisLabel(i)->text().toStdString();
    v->Button(2)->click();
    EXPECT_EQ(Rows().first(), QStringLiteral("运行暂停..."));
    v->Button(3)->click();
    EXPECT_EQ(Rows().first(), QStringLiteral("运行停止..."));

    rt->Scpt_Exit();
    v->TimerUpdateSts();
    v->TimerUpdateSts();
    EXPECT_EQ(v->ConnectionField()->text(), QString("Not OK"));
    EXPECT_EQ(Rows().filter(QStringLiteral("控制器断开连接...")).size(), 1);
}

TEST_F(WbRunViewTest, EmergencyStopSendsTheStopCommand) {
    StartEmulator(true);
    MakeRunView(0);
    v->Button(4)->click();
    int stops = 0;
    for (const auto& p : Packets())
        if (p.size() >= 6 && p[0] == 3 && (p[4] | p[5] << 8) == 20)
            ++stops;
    EXPECT_EQ(stops, 1);
}

TEST_F(WbRunViewTest, CancelledFileChoiceChangesNothing) {
    MakeRunView(1);
    v->FileField()->setText("/x/y.bin");
    CWbAsk::SetFileHandler([](const QString& title, const QString&, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("打开工程文件"));
        EXPECT_EQ(filter, QString("Project Bin Files(*.bin)"));
        return QString();
    });
    v->ScptBinFileBsw();
    EXPECT_EQ(v->FileField()->text(), QString("/x/y.bin"));
    QString stored;
    env.GetAppData("LastProjectBinFile", &stored);
    EXPECT_TRUE(stored.isEmpty());
    const QString real = appDir.path() + "/a.bin";
    prjtest::WriteBytes(real, "x");
    CWbAsk::SetFileHandler([real](const QString&, const QString&, const QString&) { return real; });
    v->ScptBinFileBsw();
    EXPECT_EQ(v->FileField()->text(), real);
    env.GetAppData("LastProjectBinFile", &stored);
    EXPECT_EQ(stored, real);
}

TEST_F(WbRunViewTest, PictureOfTheRunView) {
    MakeRunView(1);
    v->resize(900, 640);
    v->AddLog(0, QStringLiteral("运行开始..."));
    v->AddLog(0, QStringLiteral("工程文件下载成功"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(v->grab().save("/tmp/wb_runview.png"));
}

// ---- two controllers: the chooser ----

namespace {

class WbChooserTest : public WbFixture {
protected:
    std::unique_ptr<emu::CControllerEmulator> second;
    void StartTwo() {
        StartEmulator();
        emu::EmulatorConfig cfg;
        cfg.ip = "127.0.0.3";
        cfg.id = "ZIV20-EMU-B";
        ASSERT_TRUE(kvtest::StartEmulator(second, cfg));
    }
    void TearDown() override {
        if (second)
            second->Stop();
        WbFixture::TearDown();
    }
};

} // namespace

TEST_F(WbChooserTest, CancelledChooserConnectsNothingAndForcesNoRefresh) {
    StartTwo();
    MakeWindow(0);
    dialogAnswer = 0;
    logs.clear();
    w->DevCmd(1);
    EXPECT_EQ(dialogs, QStringList{"CDevListSelect"});
    EXPECT_TRUE(logs.isEmpty()) << logs.join("\n").toStdString();
    EXPECT_EQ(w->LastRunState(), -1);
    EXPECT_EQ(rt->Scpt_IsConnectOk(), 0);
}

TEST_F(WbChooserTest, ChosenControllerIsConnected) {
    StartTwo();
    MakeWindow(0);
    CShellModal::SetExecHandler([this](QDialog* d) {
        dialogs << d->metaObject()->className();
        QListWidget* list = d->findChild<QListWidget*>();
        EXPECT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        QMetaObject::invokeMethod(d, "SaveClicked");
        return d->result();
    });
    w->DevCmd(1);
    EXPECT_TRUE(Logged(QStringLiteral("连接成功"))) << logs.join("\n").toStdString();
    EXPECT_EQ(w->LastRunState(), -112);
    ASSERT_TRUE(WaitFor([this] { return w->Connected() == 1; }));
}

// ---- project copies ----

TEST_F(WbRoadTest, SaveAsOverwritesSameNamedFilesAndKeepsOthers) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("copyme", kCountingScript));
    const QString target = appDir.path() + "/elsewhere";
    prjtest::WriteBytes(target + "/copyme/main.sc", "old text\n");
    prjtest::WriteBytes(target + "/copyme/keep.txt", "kept\n");
    CWbAsk::SetFolderHandler([target](const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("另存为工程"));
        return target;
    });
    w->SaveAsPrj();
    EXPECT_EQ(kvtest::FileBytes(target + "/copyme/main.sc"), QByteArray(kCountingScript));
    EXPECT_EQ(kvtest::FileBytes(target + "/copyme/keep.txt"), QByteArray("kept\n"));
    EXPECT_TRUE(QFileInfo::exists(target + "/copyme.prj"));
    EXPECT_TRUE(QFileInfo::exists(target + "/copyme/config/mc.cfg"));
    ASSERT_NE(w->Project(), nullptr);
    EXPECT_EQ(QDir(w->Project()->prjPath).canonicalPath(), QDir(target).canonicalPath());
    QString last;
    env.GetAppData("LastProject", &last);
    EXPECT_EQ(QFileInfo(last).canonicalFilePath(), QFileInfo(target + "/copyme.prj").canonicalFilePath());
}

TEST_F(WbRoadTest, CopyFolderFailsWhenTheTargetCannotBeMade) {
    prjtest::WriteBytes(appDir.path() + "/src/a.txt", "a");
    prjtest::WriteBytes(appDir.path() + "/file", "x");
    EXPECT_FALSE(CScptViewDebug::CopyFolder(appDir.path() + "/src", appDir.path() + "/file/sub", true));
    EXPECT_TRUE(CScptViewDebug::CopyFolder(appDir.path() + "/src", appDir.path() + "/dst/deep", true));
    EXPECT_EQ(kvtest::FileBytes(appDir.path() + "/dst/deep/a.txt"), QByteArray("a"));
}

// Saving as into the folder the project already lies in copies nothing onto itself: no source is lost.
TEST_F(WbRoadTest, SaveAsIntoItsOwnFolderKeepsTheSources) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("same", kCountingScript));
    const QString folder = appDir.path() + "/project";
    CWbAsk::SetFolderHandler([folder](const QString&, const QString&) { return folder; });
    w->SaveAsPrj();
    EXPECT_EQ(kvtest::FileBytes(folder + "/same/main.sc"), QByteArray(kCountingScript));
    EXPECT_TRUE(QFileInfo::exists(folder + "/same/config/mc.cfg"));
    ASSERT_NE(w->ProjectView()->CurrentEditor(), nullptr);
    EXPECT_EQ(w->ProjectView()->CurrentEditor()->text(), QString(kCountingScript));
}

// A target inside the source is copied once, not again into itself.
TEST_F(WbRoadTest, CopyFolderIntoItsOwnSubFolderCopiesOnce) {
    const QString src = appDir.path() + "/src";
    prjtest::WriteBytes(src + "/a.txt", "a");
    prjtest::WriteBytes(src + "/sub/b.txt", "b");
    EXPECT_TRUE(CScptViewDebug::CopyFolder(src, src + "/src", true));
    EXPECT_EQ(kvtest::FileBytes(src + "/src/a.txt"), QByteArray("a"));
    EXPECT_EQ(kvtest::FileBytes(src + "/src/sub/b.txt"), QByteArray("b"));
    EXPECT_FALSE(QFileInfo::exists(src + "/src/src"));
    EXPECT_TRUE(CScptViewDebug::CopyFolder(src, src, true)); // onto itself: nothing to do
    EXPECT_EQ(kvtest::FileBytes(src + "/a.txt"), QByteArray("a"));
}

// ---- views wired to the project view ----

TEST_F(WbRoadTest, ToolViewsAndTheProjectViewAreWired) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("wired", kCountingScript));
    CIdeProjectView* pv = w->ProjectView();
    // A breakpoint set in the editor reaches the breakpoint view; its go-to brings the editor to the line.
    pv->GotoFileLine(0, 3);
    w->DebugBpCmd(8);
    CToolsViewParent* bpView = w->ToolViews()[3];
    QTableWidget* table = bpView->findChild<QTableWidget*>();
    QTableView* view = bpView->findChild<QTableView*>();
    const int rows = table ? table->rowCount() : view ? view->model()->rowCount() : -1;
    EXPECT_EQ(rows, 1);
    pv->GotoFileLine(0, 0);
    QMetaObject::invokeMethod(bpView, "signalGotoLine", Q_ARG(int, 0), Q_ARG(int, 5));
    int line = -1, index = -1;
    pv->CurrentEditor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 5);
    // The label view's go-to too.
    QMetaObject::invokeMethod(w->ToolViews()[11], "signalGotoLine", Q_ARG(int, 0), Q_ARG(int, 2));
    pv->CurrentEditor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    // A chosen function goes into the editor.
    QMetaObject::invokeMethod(w->ToolViews()[6], "InsertFunction", Q_ARG(QString, "mc.Inserted()"));
    EXPECT_TRUE(pv->CurrentEditor()->text().contains("mc.Inserted()"));
}

// ---- diagnostics and upload ----

TEST_F(WbRoadTest, DiagnosticCommandsTellTheirResult) {
    StartEmulator(true);
    MakeWindow(0);
    outputs.clear();
    w->DiagCmd(3); // not connected: the failure is told
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_TRUE(outputs[0].startsWith(QStringLiteral("执行出错:"))) << outputs[0].toStdString();
    EXPECT_NE(outputs[0], QStringLiteral("执行出错:0"));
    ConnectThroughMenu();
    outputs.clear();
    w->DiagCmd(1);
    EXPECT_EQ(outputs, QStringList{QStringLiteral(
                           "请通过Trobel连接控制器，然后通过-->参数菜单--保存控制器状态，生成状态文件")});
    outputs.clear();
    w->DiagCmd(3); // answered with status 0: nothing to tell
    EXPECT_TRUE(outputs.isEmpty());
    w->DiagCmd(0);
    w->DiagCmd(5);
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_F(WbRoadTest, UploadCancelledSendsNothingAndAFailedUploadIsLogged) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("up", kCountingScript));
    CWbAsk::SetTextHandler([](const QString& title, const QString& label, bool password, bool* ok) {
        EXPECT_EQ(title, QStringLiteral("请输入上传密码"));
        EXPECT_EQ(label, QStringLiteral("上传密码:"));
        EXPECT_TRUE(password);
        *ok = false;
        return QString();
    });
    logs.clear();
    w->PrjConfig(8);
    EXPECT_TRUE(logs.isEmpty());
    CWbAsk::SetTextHandler([](const QString&, const QString&, bool, bool* ok) {
        *ok = true;
        return QString("pw");
    });
    w->PrjConfig(8); // not connected
    EXPECT_TRUE(LoggedStarting(QStringLiteral("控制器上传错误"))) << logs.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(appDir.path() + "/upload.bin"));
}

TEST_F(WbRoadTest, ToolBarColourFromTheAppearanceSettings) {
    MakeWindow(1);
    w->UiAssist()->SetUnit(QStringLiteral("工具栏按钮背景颜色"), 1, 4,
                           CUiAssistScpt::ColorToStr(QColor(10, 20, 30)));
    w->UpdateUi();
    EXPECT_EQ(w->styleSheet(), QString("QToolBar {background-color: rgb(10,20,30);}"));
    EXPECT_TRUE(w->menuBar()->styleSheet().startsWith("background-color: rgb(10,20,30);font: 75 11pt"));
}
