// Messages a user can act on: a script's output reaches the output pane once, the output pane and the log
// history keep only their newest lines (the bound a setting), a long log message shows its start, and a
// library installed in the library manager is offered at once.
#include "wb_window_fixture.h"

#include "ctrllogview.h"
#include "idelogview.h"
#include "outputtextedit.h"
#include "toolsviewoutput.h"
#include "toolsviewparent.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>

using namespace wbtest;

namespace {

class WbMessagesTest : public WbFixture {};

TEST_F(WbMessagesTest, EveryLineAScriptPrintsIsShownOnce) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("prints", "function Task1_Main()\n"
                                     "  print(\"first line\")\n"
                                     "  print(\"second line\")\n"
                                     "end\n"));
    ConnectThroughMenu();
    BuildThroughMenu();
    w->DebugPrj();
    ASSERT_TRUE(WaitFor([this] { return outputs.join('\n').contains("second line"); }))
        << outputs.join('\n').toStdString();
    ASSERT_TRUE(WaitPolls(5));
    const QString all = outputs.join('\n');
    EXPECT_EQ(all.count("first line"), 1) << all.toStdString();
    EXPECT_EQ(all.count("second line"), 1) << all.toStdString();
}

// Long and many lines a script prints reach the output pane as printed, on the simulator (1) and on the
// emulator's run-time behind the controller link (0).
class WbOutputTest : public WbFixture, public ::testing::WithParamInterface<int> {
protected:
    void RunPrinting(const char* source) {
        StartEmulator();
        MakeWindow(GetParam());
        w->LoadPrj(MakeProject("printer", source));
        ConnectThroughMenu();
        BuildThroughMenu();
        outputs.clear();
        w->DebugPrj();
    }
    // Every output line so far, a message of several lines split into its lines.
    QStringList OutputLines() const { return outputs.join('\n').split('\n'); }
};

TEST_P(WbOutputTest, LineOf5000BytesReachesTheOutputPaneWhole) {
    RunPrinting("function Task1_Main()\n"
                "  print('head')\n"
                "  print(string.rep('0123456789', 500))\n"
                "  print('tail')\n"
                "end\n");
    ASSERT_TRUE(WaitFor([this] { return OutputLines().contains("tail"); })) << outputs.join('\n').toStdString();
    const QString line = QString("0123456789").repeated(500);
    const QStringList lines = OutputLines();
    const int at = lines.indexOf("head");
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at + 1], line);
    EXPECT_EQ(lines[at + 2], "tail");
    bool shown = false;
    QTextDocument* doc = w->OutputView()->TextEdit()->document();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        shown = shown || b.text() == line;
    EXPECT_TRUE(shown);
}

// The poll reads on while output waits, so a script that prints much waits for the pane only briefly.
TEST_P(WbOutputTest, EveryOneOf20000LinesReachesTheOutputPaneInOrder) {
    RunPrinting("function Task1_Main()\n"
                "  for i = 1, 20000 do print('n' .. i) end\n"
                "end\n");
    ASSERT_TRUE(WaitFor([this] { return !outputs.isEmpty() && outputs.last().endsWith("n20000"); }))
        << OutputLines().size() << " " << outputs.size() << " " << outputs.last().toStdString();
    QStringList lines = OutputLines().filter(QRegularExpression("^n\\d+$"));
    ASSERT_EQ(lines.size(), 20000) << lines.front().toStdString();
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], QString("n%1").arg(i + 1));
}

INSTANTIATE_TEST_SUITE_P(Simulation, WbOutputTest, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Controller, WbOutputTest, ::testing::Values(0));

TEST_F(WbMessagesTest, OutputPaneAndLogHistoryKeepTheNewestLinesUpToTheSetting) {
    {
        QSettings ini(appDir.path() + "/config/app.cfg", QSettings::IniFormat);
        ini.setValue("AppConfig/HistoryLines", 150);
    }
    MakeWindow(1);
    for (int i = 0; i < 400; ++i) {
        log.AddOutput(QString("out %1").arg(i));
        log.AddLog(QString("log %1").arg(i));
    }
    QTextDocument* doc = w->OutputView()->TextEdit()->document();
    EXPECT_EQ(doc->blockCount(), 150);
    EXPECT_EQ(doc->lastBlock().text(), QString("out 399"));
    EXPECT_EQ(doc->firstBlock().text(), QString("out 250"));
    EXPECT_FALSE(doc->isUndoRedoEnabled());
    const QStringList& history = w->LogView()->banner->History();
    ASSERT_EQ(history.size(), 150);
    EXPECT_TRUE(history.last().endsWith(":log 399"));
    EXPECT_TRUE(history.first().endsWith(":log 250"));
}

TEST_F(WbMessagesTest, HistoryBoundHasADefaultAndAFloor) {
    const struct {
        const char* value; // nullptr: no setting
        int lines;
    } cases[] = {{nullptr, 10000}, {"5", 100}, {"x", 10000}, {"250", 250}};
    for (const auto& c : cases) {
        QSettings ini(appDir.path() + "/config/app.cfg", QSettings::IniFormat);
        if (c.value)
            ini.setValue("AppConfig/HistoryLines", c.value);
        else
            ini.remove("AppConfig/HistoryLines");
        ini.sync();
        delete w;
        MakeWindow(1);
        EXPECT_EQ(w->OutputView()->TextEdit()->document()->maximumBlockCount(), c.lines) << (c.value ? c.value : "-");
    }
}

TEST_F(WbMessagesTest, LongLogMessageShowsItsStartAndKeepsTheWholeText) {
    MakeWindow(1);
    w->showNormal();
    w->resize(1103, 775);
    QCoreApplication::processEvents();
    CCtrlLogView* banner = w->LogView()->banner;
    const QString text = QStringLiteral("控制器断开连接,错误") + QString(40, QChar(0x6587)) + QStringLiteral("结尾");
    log.AddLog(true, text);
    QPushButton* button = banner->Banner();
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(button->text().startsWith(QStringLiteral("控制器断开连接,错误"))) << button->text().toStdString();
    EXPECT_TRUE(button->text().endsWith(QChar(0x2026)));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
    EXPECT_EQ(button->toolTip(), text);
    EXPECT_TRUE(banner->History().last().endsWith(text));
    log.AddLog(false, "short");
    EXPECT_EQ(button->text(), QString("short"));
}

// A run that cannot start says what failed with its code and the code's text, never an empty line.
TEST_F(WbMessagesTest, RunThatCannotStartSaysWhatFailedAndItsCode) {
    StartEmulator(true);
    MakeWindow(0);
    w->LoadPrj(MakeProject("refused", kCountingScript));
    ConnectThroughMenu();
    recorder.SetStatus(2); // the controller refuses every packet from now on, as after a restart
    const struct {
        std::function<void()> command;
        const char* head;
    } cases[] = {{[this] { w->DebugPrj(); }, "调试运行失败："}, {[this] { w->RunPrj(); }, "运行失败："}};
    for (const auto& c : cases) {
        errors.clear();
        c.command();
        ASSERT_EQ(errors.size(), 1) << c.head << logs.join("\n").toStdString();
        const QString line = errors[0];
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.head))) << line.toStdString();
        bool numeric = false;
        line.mid(QString::fromUtf8(c.head).size()).section(QChar(0xFF08), 0, 0).toInt(&numeric);
        EXPECT_TRUE(numeric) << "the code follows: " << line.toStdString();
        EXPECT_EQ(w->LogView()->banner->Banner()->toolTip(), line);
        EXPECT_TRUE(w->LogView()->banner->History().last().endsWith(line));
    }
}

// After a start, a halt and a stop the banner says the state the program is in, a halt with its place.
TEST_F(WbMessagesTest, BannerSaysTheProgramsStateAfterAHaltAndAStop) {
    StartEmulator();
    MakeWindow(1);
    w->LoadPrj(MakeProject("states", kCountingScript));
    ConnectThroughMenu();
    EXPECT_TRUE(logs.filter(QStringLiteral("程序")).isEmpty()) << "a stopped program at the connection is not told";
    BuildThroughMenu();
    EXPECT_TRUE(logs.filter(QStringLiteral("程序")).isEmpty()) << "a download leaves the program stopped: not told";
    errors.clear(); // a run error an earlier program left in the simulated controller may be told again
    auto bannerSays = [this](const QString& head) {
        return WaitFor([this, head] { return w->LogView()->banner->Banner()->toolTip().startsWith(head); });
    };
    w->DebugPrj();
    ASSERT_TRUE(bannerSays(QStringLiteral("程序运行中..."))) << logs.join("\n").toStdString();
    w->PauseAction()->trigger();
    ASSERT_TRUE(bannerSays(QStringLiteral("程序暂停于文件main.sc,行号："))) << logs.join("\n").toStdString();
    w->StopAction()->trigger();
    ASSERT_TRUE(WaitFor([this] {
        const QString t = w->LogView()->banner->Banner()->toolTip();
        return t == QStringLiteral("程序已终止") || t == QStringLiteral("程序已停止");
    })) << logs.join("\n").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The same state on later polls is not told again.
    const int told = logs.size();
    ASSERT_TRUE(WaitPolls(3));
    EXPECT_EQ(logs.size(), told) << logs.join("\n").toStdString();
}

// The library manager's installation is offered at once by the function-insert view and the shell's
// completion, without a restart.
TEST_F(WbMessagesTest, LibraryInstalledInTheManagerIsOfferedAtOnce) {
    MakeWindow(1);
    CShellModal::SetExecHandler([this](QDialog*) {
        const QString path = appDir.path() + "/config/extlib/new.lib";
        QDir().mkpath(QFileInfo(path).path());
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("ScptExtLibInfo/Ver", 12);
        ini.setValue("ScptExtLibInfo/LibVer", 3);
        ini.setValue("ScptExtLibInfo/LibDesc", QStringLiteral("新库"));
        ini.setValue("ScptExtLibFuns/fun1_name", "newfun");
        ini.setValue("ScptExtLibFuns/fun1_desc", QStringLiteral("newfun(1)>参数>结果"));
        ini.sync();
        return 1;
    });
    w->LibInstall();
    CToolsViewParent* shell = w->ToolViews()[2];
    CToolsViewParent* funInsert = w->ToolViews()[6];
    QLineEdit* line = shell->findChild<QLineEdit*>("commandEdit");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->completer(), nullptr);
    QAbstractItemModel* names = line->completer()->model();
    QStringList offered;
    for (int r = 0; r < names->rowCount(); ++r)
        offered << names->index(r, 0).data().toString();
    EXPECT_TRUE(offered.contains("newfun")) << offered.join(',').toStdString();
    QTreeView* tree = funInsert->findChild<QTreeView*>("funTree");
    ASSERT_NE(tree, nullptr);
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                       QStringLiteral("新库"), 1, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1);
}

} // namespace
