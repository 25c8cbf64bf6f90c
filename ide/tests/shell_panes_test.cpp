// The view base classes, the log banner with its history, and the output pane.
#include "ctrlloglistdlg.h"
#include "ctrllogview.h"
#include "idelogview.h"
#include "idetoolsview.h"
#include "menukeys.h"
#include "outputtextedit.h"
#include "shell_testutil.h"
#include "toolsviewoutput.h"
#include "toolsviewparent.h"
#include "uiassistscpt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>

namespace {

// ---- view bases
// ---------------------------------------------------------------------------------------------

class Ticker : public QObject {
    Q_OBJECT
signals:
    // The argument list has to read the same here as in the SIGNAL text below, since a string
    // connection compares signatures as text.
    void ScptStsChanged(TScptSts& sts);
};

// Without a Q_OBJECT of its own, this class is connected through the slot its base declares; the
// call still lands in the override because UpdateScptSts is virtual.
class CountingView : public CToolsViewParent {
public:
    using CToolsViewParent::CToolsViewParent;
    // Copies the run state out at once, because the reference belongs to the emitter and need not
    // outlive the call.
    void UpdateScptSts(TScptSts& sts) override { lastRunSts = sts.runSts, ++ticks; }
    int ticks = 0;
    // Starts at -1 so that a tick that did not arrive can't pass for a run state of 0.
    int lastRunSts = -1;
};

// Runs the base view twice: first with neither toolkit nor store, where each call must still
// return its neutral value, then with both handed over.
TEST(ViewBases, BaseOperationsKeepWhatTheyAreHandedAndNeverNeedIt) {
    CToolsViewParent view;
    EXPECT_EQ(view.toolkit, nullptr);
    EXPECT_EQ(view.uiAssist, nullptr);
    TScptSts sts{};
    view.UpdateScptSts(sts); // no toolkit: nothing to dereference
    EXPECT_EQ(view.UpdateUi(), 0);
    EXPECT_TRUE(view.GetCaption().isEmpty());
    EXPECT_EQ(view.sizeHint(), QSize(10, 10));
    EXPECT_EQ(view.objectName(), "CToolsViewParent");
    EXPECT_EQ(view.section, nullptr);
    EXPECT_EQ(view.toggleAction, nullptr);
    TempToolkit t;
    CUiAssistScpt store;
    // The store goes in before Init, and both pointers are checked after it, so Init must leave an
    // already set uiAssist alone.
    EXPECT_EQ(view.SetUiAssist(&store), 0);
    EXPECT_EQ(view.Init(t.get()), 0);
    EXPECT_EQ(view.toolkit, t.get());
    EXPECT_EQ(view.uiAssist, &store);
}

TEST(ViewBases, FormsCarryTheirNames) {
    CIdeParentView ide;
    CIdeToolsView tools;
    EXPECT_EQ(ide.objectName(), "CIdeParentView");
    EXPECT_EQ(ide.windowTitle(), "CIdeParentView");
    EXPECT_EQ(tools.objectName(), "CIdeToolsView");
    EXPECT_EQ(tools.size(), QSize(400, 300));
    EXPECT_EQ(ide.UpdateUi(), 0);
}

TEST(ViewBases, StatusTickReachesTheSlotThroughAStringConnection) {
    Ticker ticker;
    CountingView view;
    // A string connection is resolved at run time and a mismatch merely yields false, so the test
    // stops here instead of failing later on a count of 0.
    ASSERT_TRUE(
        QObject::connect(&ticker, SIGNAL(ScptStsChanged(TScptSts&)), &view, SLOT(UpdateScptSts(TScptSts&))));
    TScptSts sts{};
    sts.runSts = 3;
    // Ticker and view live in one thread, so each emit calls the slot directly and the count can
    // be read without turning the event loop.
    emit ticker.ScptStsChanged(sts);
    emit ticker.ScptStsChanged(sts);
    EXPECT_EQ(view.ticks, 2);
    EXPECT_EQ(view.lastRunSts, 3);
}

// ---- log banner
// --------------------------------------------------------------------------------------------

const QRegularExpression kHistoryLine("^\\d\\d:\\d\\d:\\d\\d-->(-?\\d+):(.*)$");

// Levels 0, 1 and 2 have a colour each; a value outside them, above or below, falls to blue, as 7
// and -3 show.
TEST(LogBanner, LevelsChooseTheColourAndARepeatedLevelSetsItOnce) {
    const struct {
        int level;
        const char* style;
    } cases[] = {
        {0, "color:green"}, {1, "color:yellow"}, {2, "color:red"}, {7, "color:blue"}, {-3, "color:blue"}};
    for (const auto& c : cases) {
        CCtrlLogView banner;
        banner.AddLog(c.level, "abc");
        EXPECT_EQ(banner.Banner()->styleSheet(), c.style) << c.level;
        EXPECT_EQ(banner.Banner()->text(), "abc");
        // With an empty history, value(0) gives an empty string, so a missing line shows up as a
        // failed match and not as an index out of range.
        const auto m = kHistoryLine.match(banner.History().value(0));
        ASSERT_TRUE(m.hasMatch()) << banner.History().value(0).toStdString();
        EXPECT_EQ(m.captured(1).toInt(), c.level);
        EXPECT_EQ(m.captured(2), "abc");
    }
    CCtrlLogView banner;
    banner.AddLog(2, "first");
    banner.AddLog(2, "second");
    // The first message takes the banner from no style to red, which counts as one change; the
    // second finds red already set and adds none, though it still gets its history line.
    EXPECT_EQ(banner.StyleChanges(), 1);
    EXPECT_EQ(banner.History().size(), 2);
    EXPECT_TRUE(banner.History()[1].endsWith("-->2:second"));
}

// A blink is six ticks, three pairs of blank and shown. The even count is what leaves the text
// visible at the end.
TEST(LogBanner, BlinkBlanksThreeTimesAndEndsShown) {
    CCtrlLogView banner;
    banner.AddLog(0, "msg");
    EXPECT_TRUE(banner.IsBlinking());
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        // Ticks are made by hand, which spares the test the real timer's waits and fixes how many
        // there are.
        banner.TimerShine();
        shown << banner.Banner()->text();
    }
    EXPECT_EQ(shown, QStringList({"", "msg", "", "msg", "", "msg"}));
    EXPECT_FALSE(banner.IsBlinking());
}

// Four of the old message's six ticks are used up before the new one comes. If the count merely
// ran on, two would be left and the text would then stay put; the full blank and shown pattern
// proves a restart.
TEST(LogBanner, NewMessageRestartsTheBlinkWithItsText) {
    CCtrlLogView banner;
    banner.AddLog(0, "old");
    for (int i = 0; i < 4; ++i)
        banner.TimerShine();
    banner.AddLog(1, "new");
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        banner.TimerShine();
        shown << banner.Banner()->text();
    }
    EXPECT_EQ(shown, QStringList({"", "new", "", "new", "", "new"}));
}

// Clearing takes away what is shown but neither the colour nor the record, so the message can
// still be found in the history.
TEST(LogBanner, ClearLogBlanksOnlyTheText) {
    CCtrlLogView banner;
    banner.AddLog(2, "kept");
    banner.ClearLog();
    EXPECT_TRUE(banner.Banner()->text().isEmpty());
    EXPECT_EQ(banner.Banner()->styleSheet(), "color:red");
    EXPECT_EQ(banner.History().size(), 1);
}

// A message cut at the banner's width is read whole in the tooltip, also while the banner blinks; a
// cleared banner stays blank through the rest of its blink.
TEST(LogBanner, TooltipKeepsTheWholeMessageWhileItBlinksAndAClearedBannerStaysBlank) {
    CCtrlLogView banner;
    banner.AddLog(2, "whole");
    for (int i = 0; i < 6; ++i) {
        banner.TimerShine();
        EXPECT_EQ(banner.Banner()->toolTip(), "whole") << i;
    }
    banner.AddLog(0, "next");
    // Cleared while the blink has all its ticks ahead, so each "shown" phase must put back the
    // empty text and not the message it started with.
    banner.ClearLog();
    for (int i = 0; i < 6; ++i) {
        banner.TimerShine();
        EXPECT_TRUE(banner.Banner()->text().isEmpty()) << i;
    }
    EXPECT_TRUE(banner.Banner()->toolTip().isEmpty());
}

// The lines are copied out while the dialog is open, because the clear button empties its list
// before the checks after the click run.
TEST(LogBanner, HistoryDialogShowsTheLinesAndClearEmptiesBoth) {
    CCtrlLogView banner;
    banner.AddLog(0, "a");
    banner.AddLog(2, "b");
    QStringList listed;
    // The answer has to be in place before the banner is clicked, as the dialog is handled from
    // inside that click.
    ExecAnswer answer([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "日志历史记录");
        auto* list = Child<QListWidget>(dlg, "listLogs");
        for (int i = 0; list && i < list->count(); ++i)
            listed << list->item(i)->text();
        Click(dlg, "btnClear");
        // A list that was not found counts as -1, which can't equal 0, so its absence fails the
        // check.
        EXPECT_EQ(list ? list->count() : -1, 0);
        return 0;
    });
    banner.Banner()->click(); // the banner's click opens the history
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].endsWith("-->0:a"));
    EXPECT_TRUE(listed[1].endsWith("-->2:b"));
    EXPECT_TRUE(banner.History().isEmpty());
    // Clearing the history from the dialog leaves the banner's current message standing.
    EXPECT_EQ(banner.Banner()->text(), "b");
}

TEST(LogView, InitConnectsTheLogHubAndAReInitDoesNotDoubleIt) {
    TempToolkit t;
    CIdeLogView view;
    EXPECT_EQ(view.Init(t.get()), 0);
    ASSERT_NE(view.banner, nullptr);
    EXPECT_EQ(view.banner->windowTitle(), "logs ...");
    // The flag true marks an error: it ends up red, the same colour as level 2.
    t.get()->log->AddLog(true, QString("boom"));
    EXPECT_EQ(view.banner->Banner()->text(), "boom");
    EXPECT_EQ(view.banner->Banner()->styleSheet(), "color:red");
    view.Init(t.get());
    t.get()->log->AddLog(QString("once"));
    // One line after a second Init proves two things: "boom" is gone from the history, and "once"
    // was delivered a single time. A doubled connection would give 2. The banner is read through
    // view.banner again because Init may have replaced it.
    EXPECT_EQ(view.banner->History().size(), 1);
    view.ClearLog();
    EXPECT_TRUE(view.banner->Banner()->text().isEmpty());
}

// The log hub is called from a worker while the banner is a widget and may be touched in the GUI
// thread alone, so the line has to cross over as a queued event.
TEST(LogView, LinesFromAnotherThreadArriveQueued) {
    TempToolkit t;
    CIdeLogView view;
    view.Init(t.get());
    CLog* log = t.get()->log;
    QThread* worker = QThread::create([log] { log->AddLog(2, QString("from worker")); });
    worker->start();
    // The queued line is delivered when this thread's event loop turns, so the history is polled
    // here; a bare wait() on the worker would not bring it in.
    EXPECT_TRUE(WaitFor([&] { return view.banner->History().size() == 1; }));
    // The thread must have finished before the delete, since destroying a running QThread aborts
    // the program.
    worker->wait();
    delete worker;
    EXPECT_EQ(view.banner->Banner()->text(), "from worker");
}

// ---- output pane
// -------------------------------------------------------------------------------------------

TEST(OutputPane, ShowsTheHubsOutputAsPlainParagraphs) {
    TempToolkit t;
    CToolsViewOutput view;
    EXPECT_EQ(view.GetCaption(), "输出信息");
    EXPECT_EQ(view.objectName(), "CToolsViewOutput");
    view.Init(t.get());
    view.Init(t.get()); // one connection per hub all the same
    t.get()->log->AddOutput(QString("line 1"));
    // Text that looks like markup must come out character for character, which it would not if the
    // pane took it as HTML.
    t.get()->log->AddOutput(QString("<b>a < b</b>"));
    EXPECT_EQ(view.TextEdit()->toPlainText(), "line 1\n<b>a < b</b>");
}

// A context menu's entries get keys of their own, 1..9 then letters, around a key an entry has already;
// again before the next showing changes nothing but a new or renamed entry.
TEST(ContextMenuKeys, EveryEntryGetsAFreeKeyOnce) {
    QMenu menu;
    menu.addAction(QStringLiteral("清除"));
    menu.addAction(QStringLiteral("复制(&1)"));
    menu.addSeparator();
    QAction* renamed = menu.addAction(QStringLiteral("关闭输出"));
    // Trace: 1 is held by the second entry, so the first gets 2 and the last gets 3; the separator
    // gets no key and uses up no number.
    GiveMnemonics(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, QStringList({"清除(&2)", "复制(&1)", "-", "关闭输出(&3)"}));
    // The tooltip carries the text without its key, so "(&2)" is not shown there.
    EXPECT_EQ(menu.actions().first()->toolTip(), QStringLiteral("清除"));
    // Setting a text drops the key along with the old name. On the second pass 1 and 2 are taken,
    // so the renamed entry gets 3 again.
    renamed->setText(QStringLiteral("打开输出"));
    GiveMnemonics(&menu);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("清除(&2)"));
    EXPECT_EQ(renamed->text(), QStringLiteral("打开输出(&3)"));
}

// Muting acts at the moment a line arrives: "during" is lost for good and does not turn up once
// the pane is unmuted.
TEST(OutputPane, MutedOutputIsDroppedNotQueued) {
    CToolsViewOutput view;
    QAction* mute = view.TextEdit()->MuteAction();
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->text(), "关闭输出");
    view.AddOutput("before");
    mute->setChecked(true);
    view.AddOutput("during");
    mute->setChecked(false);
    view.AddOutput("after");
    EXPECT_EQ(view.TextEdit()->toPlainText(), "before\nafter");
}

TEST(OutputPane, MenuActionsClearAndCopy) {
    CToolsViewOutput view;
    QStringList texts;
    for (QAction* a : view.TextEdit()->ContextMenu()->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, QStringList({"清除", "复制全部", "-", "关闭输出"}));
    // Old text is put on the clipboard first; otherwise an empty clipboard could not be told from
    // a copy that did nothing.
    QApplication::clipboard()->setText("stale");
    view.TextEdit()->findChild<QAction*>("actionCopyAll")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), ""); // an empty pane copies an empty text
    view.AddOutput("x");
    view.AddOutput("");
    view.AddOutput("y");
    view.TextEdit()->findChild<QAction*>("actionCopyAll")->trigger();
    // The empty line in the middle is a paragraph of its own and must survive the copy as two line
    // breaks in a row.
    EXPECT_EQ(QApplication::clipboard()->text(), "x\n\ny");
    view.TextEdit()->findChild<QAction*>("actionClear")->trigger();
    EXPECT_TRUE(view.TextEdit()->toPlainText().isEmpty());
}

// The text of the last line the viewport shows.
QString LastVisibleLine(COutputTextEdit* edit) {
    // Viewport coordinates, four pixels in from the left and bottom edges, so that the point falls
    // on the last line drawn.
    const QPoint bottom(4, edit->viewport()->height() - 4);
    return edit->cursorForPosition(bottom).block().text();
}

// Past its bound the pane drops its oldest lines; the newest line stays in view all the same, unless the
// user scrolled up to read something.
TEST(OutputPane, FollowsTheNewestLinePastItsBoundUnlessScrolledUp) {
    COutputTextEdit edit;
    edit.SetMaxLines(20);
    edit.resize(300, 120);
    // Shown so that the lines are laid out and the scroll bar has a real range; the checks on
    // position rest on both.
    edit.show();
    for (int n = 1; n <= 125; ++n)
        edit.AddOutput(QString("line %1").arg(n));
    // Of 125 lines the newest 20 remain, 106 to 125. Dropping lines at the top shifts the content,
    // and the view must still end on the newest.
    EXPECT_EQ(edit.document()->blockCount(), 20);
    EXPECT_EQ(LastVisibleLine(&edit), "line 125");
    EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());

    edit.verticalScrollBar()->setValue(0); // the user reads the oldest kept lines
    const QString read = edit.cursorForPosition(QPoint(4, 4)).block().text();
    edit.AddOutput("line 126");
    // The new line pushes out the oldest one while the bar is away from its end, and the pane must
    // not jump down on that account.
    EXPECT_LT(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
    EXPECT_NE(LastVisibleLine(&edit), "line 126");

    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum()); // back at the end: follows again
    for (int n = 127; n <= 140; ++n)
        edit.AddOutput(QString("line %1").arg(n));
    EXPECT_EQ(LastVisibleLine(&edit), "line 140");
    EXPECT_FALSE(read.isEmpty());
}

} // namespace

#include "shell_panes_test.moc"
