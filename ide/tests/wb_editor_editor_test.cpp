// The multi-file script editor: editor slots, loading and auto-save, read-only while running, breakpoint and
// debug-line markers, margins, auto-completion entries and call tips, layout.
#include "wb_editor_util.h"

#include "menukeys.h"
#include "prjcfgrecords.h"
#include "scptextlibutil.h"
#include "uiassistscpt.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTextCodec>
#include <QTimer>
#include <QToolBar>

namespace {

// markersAtLine returns one bit for each marker number, so these are marker 1 (breakpoint) and
// marker 2 (debug arrow).
enum { kBpMask = 2, kDebugMask = 4 };

// The index is written into both the name and the text, so a slot that loaded the wrong file is
// noticed. For i = 3 this gives "f3.sc" with "-- file 3" and "x = 3".
QList<QPair<QString, QString>> ManySources(int n) {
    QList<QPair<QString, QString>> s;
    for (int i = 0; i < n; ++i)
        s.append({QString("f%1.sc").arg(i), QString("-- file %1\nx = %1\n").arg(i)});
    return s;
}

// Eighteen files against sixteen slots. Each file opened gets its own editor, and the seventeenth
// is refused with a log entry while the current one stays.
TEST(WbEditorEditor, OpensUpToSixteenEditorsWithTheirFiles) {
    ViewWithProject w(ManySources(18));
    for (int i = 0; i < 16; ++i) {
        w.view.OpenSorFile(i);
        ASSERT_NE(w.view.SlotEditor(i), nullptr) << i;
        EXPECT_EQ(w.view.CurrentEditor(), w.view.SlotEditor(i));
        EXPECT_EQ(w.Ed()->text(), QString("-- file %1\nx = %1\n").arg(i));
        EXPECT_EQ(w.view.SlotPath(i), w.sample.Source(i));
        EXPECT_EQ(w.view.FileCombo()->currentText(), QString("f%1.sc").arg(i));
        EXPECT_FALSE(w.Ed()->isModified());
    }
    // The view itself is never shown, so isVisible would be false for every editor. isHidden tells
    // which ones were hidden on purpose.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(w.view.SlotEditor(i)->isHidden()) << i;
    LogLines log(w.sample.tk.get()->log);
    w.view.OpenSorFile(16);
    EXPECT_EQ(w.view.CurrentFileIndex(), 15);
    EXPECT_EQ(w.view.CurrentEditor(), w.view.SlotEditor(15));
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].first, 2);
    // Indexes just outside the list at both ends, -1 and 18, must leave the current file alone.
    w.view.OpenSorFile(-1);
    w.view.OpenSorFile(18);
    EXPECT_EQ(w.view.CurrentFileIndex(), 15);
}

// The same editor object must come back with the added line still in it. A reload from disk would
// lose what was typed before the switch.
TEST(WbEditorEditor, ReopeningKeepsEditorAndItsEdits) {
    ViewWithProject w(ThreeSources());
    CScptEdit* first = w.Ed();
    first->append("y = 2\n");
    w.view.OpenSorFile(1);
    w.view.OpenSorFile(0);
    EXPECT_EQ(w.Ed(), first);
    EXPECT_TRUE(w.Ed()->text().endsWith("y = 2\n"));
}

// A file that is gone still becomes the current one, with an empty editor.
TEST(WbEditorEditor, MissingFileGivesEmptyEditor) {
    ViewWithProject w(ThreeSources());
    QFile::remove(w.sample.Source(2));
    w.view.OpenSorFile(2);
    EXPECT_EQ(w.view.CurrentFileIndex(), 2);
    EXPECT_TRUE(w.Ed()->text().isEmpty());
}

// After a rebuild a slot may belong to another file, so an editor without a path must not be
// saved. Opening the file again uses the same editor object, drops the old edit and loads what is
// on disk.
TEST(WbEditorEditor, RebuildReloadsFromDiskAndSkipsAutoSaveUntilReopened) {
    ViewWithProject w(ThreeSources());
    w.view.OpenSorFile(1);
    CScptEdit* lib = w.Ed();
    lib->setText("changed\n");
    // Makes sure there is something to save. Otherwise the auto-save below would skip the editor
    // for being unmodified, and the test would prove nothing about the path.
    ASSERT_TRUE(lib->isModified());
    w.view.BuildPrjTree(&w.sample.prj); // opens file 0, file 1's slot loses its path
    EXPECT_TRUE(w.view.SlotPath(1).isEmpty());
    w.view.TimerAutoSave();
    EXPECT_EQ(ReadText(w.sample.Source(1)), "function helper(v)\n  return v\nend\n");
    w.view.OpenSorFile(1);
    EXPECT_EQ(w.Ed(), lib);
    EXPECT_EQ(lib->text(), "function helper(v)\n  return v\nend\n");
    EXPECT_FALSE(lib->isModified());
}

// A save takes in editors that are not current: file 0 is edited, then file 2 is opened, and file
// 0 must still reach the disk and lose its modified mark.
TEST(WbEditorEditor, AutoSaveWritesModifiedEditorsEvery180s) {
    ViewWithProject w(ThreeSources());
    EXPECT_EQ(w.view.AutoSaveTimer()->interval(), 180000);
    EXPECT_TRUE(w.view.AutoSaveTimer()->isActive());
    w.Ed()->setText("a = 1\nb = 2\n");
    w.view.OpenSorFile(2);
    const QString before2 = ReadText(w.sample.Source(2));
    EXPECT_TRUE(w.view.SaveAllSor());
    EXPECT_EQ(ReadText(w.sample.Source(0)), "a = 1\nb = 2\n");
    EXPECT_EQ(ReadText(w.sample.Source(2)), before2); // unmodified: not rewritten
    EXPECT_FALSE(w.view.SlotEditor(0)->isModified());
}

// Slots are saved in order, so the failure of file 0 ends the pass before file 1 is tried,
// although that one could be written. Both editors must keep their modified mark, or the edits
// would be taken for saved.
TEST(WbEditorEditor, FailedAutoSaveWarnsAndStopsThePass) {
    ViewWithProject w(ThreeSources());
    w.Ed()->setText("lost?\n");
    w.view.OpenSorFile(1);
    w.Ed()->setText("later\n");
    // A folder where file 0 was: it cannot be opened for writing. The change on disk is asked about
    // first; the user says to write over it.
    QFile::remove(w.sample.Source(0));
    QDir().mkpath(w.sample.Source(0));
    MsgBoxAnswer yes(QMessageBox::Yes);
    EXPECT_FALSE(w.view.SaveAllSor());
    // The question about the changed file comes first, and the write error only after it is
    // answered with yes.
    ASSERT_EQ(yes.boxes.size(), 2u);
    EXPECT_EQ(yes.boxes[0].title, QStringLiteral("源文件已被修改"));
    EXPECT_EQ(yes.boxes[1].title, "Application");
    // The path in the message uses the platform's separators, so the expected one has to be
    // converted. The reason follows on the next line.
    EXPECT_TRUE(yes.boxes[1].text.startsWith("Cannot write file " +
                                             QDir::toNativeSeparators(w.sample.Source(0)) + ":\n"));
    EXPECT_TRUE(yes.boxes[1].text.endsWith("."));
    EXPECT_TRUE(w.view.SlotEditor(0)->isModified());
    EXPECT_TRUE(w.view.SlotEditor(1)->isModified()); // later slots wait for the next pass
    EXPECT_EQ(ReadText(w.sample.Source(1)), "function helper(v)\n  return v\nend\n");
}

// Margin 2 holds the debug arrow: 18 wide while the script runs and 1 when the text can be edited.
TEST(WbEditorEditor, ReadOnlyWhileScriptRuns) {
    ViewWithProject w(ThreeSources());
    w.view.SetEditable(false);
    EXPECT_FALSE(w.view.IsEditable());
    EXPECT_TRUE(w.view.SlotEditor(0)->isReadOnly());
    EXPECT_EQ(w.view.SlotEditor(0)->marginWidth(2), 18);
    w.view.OpenSorFile(1); // created while running: read-only from the start, still loaded
    EXPECT_TRUE(w.Ed()->isReadOnly());
    EXPECT_EQ(w.Ed()->text(), "function helper(v)\n  return v\nend\n");
    w.view.SetEditable(true);
    // Slot 0 is hidden behind file 1 by now. Making the view editable must reach it too, not just
    // the current editor.
    for (int i : {0, 1}) {
        EXPECT_FALSE(w.view.SlotEditor(i)->isReadOnly());
        EXPECT_EQ(w.view.SlotEditor(i)->marginWidth(2), 1);
    }
}

// Only margin 1 takes breakpoints. The signal count shows that just real changes are announced:
// one for adding, none for the blank line, the other margin and the repeat, and a second for
// removing.
TEST(WbEditorEditor, MarginClickTogglesBreakpointOnNonBlankLines) {
    ViewWithProject w(ThreeSources());
    int signals_ = 0;
    QList<TCodeBreakPoint>* seen = nullptr;
    QObject::connect(&w.view, &CIdeProjectView::signalBpListChanged, [&](QList<TCodeBreakPoint>* l) {
        ++signals_;
        seen = l;
    });
    w.view.on_margin_clicked(1, 2, Qt::NoModifier);
    EXPECT_TRUE(w.Ed()->markersAtLine(2) & kBpMask);
    ASSERT_EQ(w.view.BreakPoints().size(), 1);
    EXPECT_EQ(w.view.BreakPoints()[0], (TCodeBreakPoint{0, 2, "", ""}));
    // The signal hands over the address of the view's own list, not of a copy, so a receiver sees
    // later changes through it.
    EXPECT_EQ(seen, &w.view.BreakPoints());
    EXPECT_EQ(signals_, 1);

    w.view.on_margin_clicked(1, 1, Qt::NoModifier); // blank line
    w.view.on_margin_clicked(0, 3, Qt::NoModifier); // line-number margin
    EXPECT_EQ(w.view.BreakPoints().size(), 1);
    EXPECT_EQ(w.Ed()->markersAtLine(1) & kBpMask, 0u);

    w.view.SyncBreakPoints(0, 0, 2); // repeat: no change, no signal
    EXPECT_EQ(signals_, 1);
    w.view.on_margin_clicked(1, 2, Qt::NoModifier);
    EXPECT_TRUE(w.view.BreakPoints().isEmpty());
    EXPECT_EQ(w.Ed()->markersAtLine(2) & kBpMask, 0u);
    EXPECT_EQ(signals_, 2);
}

// One list holds the breakpoints of all files, while each editor shows only the markers of its
// own. A rebuild must clear both, since the file indexes in the old entries may no longer fit.
TEST(WbEditorEditor, BreakpointsFollowTheirFileAcrossSwitches) {
    ViewWithProject w(ThreeSources());
    w.view.on_margin_clicked(1, 0, Qt::NoModifier);
    w.view.OpenSorFile(1);
    w.view.on_margin_clicked(1, 1, Qt::NoModifier);
    EXPECT_EQ(w.Ed()->markersAtLine(0) & kBpMask, 0u);
    w.view.OpenSorFile(0);
    EXPECT_TRUE(w.Ed()->markersAtLine(0) & kBpMask);
    EXPECT_EQ(w.view.BreakPoints(), (QList<TCodeBreakPoint>{{0, 0, "", ""}, {1, 1, "", ""}}));
    w.view.BuildPrjTree(&w.sample.prj);
    EXPECT_TRUE(w.view.BreakPoints().isEmpty());
    EXPECT_EQ(w.Ed()->markersAtLine(0) & kBpMask, 0u);
}

// There is a single arrow in the whole view: showing it on a new line takes it off the old one,
// also when that is in another editor. Line -1 removes it.
TEST(WbEditorEditor, DebugLineArrowMovesAndOpensOtherFile) {
    ViewWithProject w(ThreeSources());
    w.view.ShowDebugLine(0, 3);
    EXPECT_TRUE(w.Ed()->markersAtLine(3) & kDebugMask);
    EXPECT_EQ(w.view.DebugMarkerLine(), 3);
    int line = -1, index = -1;
    w.Ed()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    w.view.ShowDebugLine(0, 5);
    EXPECT_EQ(w.Ed()->markersAtLine(3) & kDebugMask, 0u);
    EXPECT_TRUE(w.Ed()->markersAtLine(5) & kDebugMask);
    // Kept because w.Ed() returns the other file's editor after the next call.
    CScptEdit* first = w.Ed();
    w.view.ShowDebugLine(1, 1);
    EXPECT_EQ(first->markersAtLine(5) & kDebugMask, 0u);
    EXPECT_EQ(w.view.CurrentFileIndex(), 1);
    EXPECT_TRUE(w.Ed()->markersAtLine(1) & kDebugMask);
    w.view.ShowDebugLine(1, -1);
    EXPECT_EQ(w.Ed()->markersAtLine(1) & kDebugMask, 0u);
    EXPECT_EQ(w.view.DebugMarkerLine(), -1);
}

TEST(WbEditorEditor, StatusTickShowsHaltedLineOfBuiltScript) {
    ViewWithProject w(ThreeSources());
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    // The machine configuration is written first because the build takes place inside this project
    // folder.
    QDir().mkpath(w.sample.prj.prjStorePath + "config");
    ASSERT_EQ(WriteMcCfg(w.sample.prj.prjStorePath + "config/mc.cfg", &mc), 0);
    QString err;
    if (w.sample.prj.BuildMe(&err, w.sample.tk.get(), 0) != 0)
        GTEST_SKIP() << "the sample project does not build here: " << err.toStdString();
    int bin = -1;
    ASSERT_EQ(w.sample.prj.DbgGetBinLine(2, 1, &bin), 0);
    TScptSts sts{};
    // State 4 counts as halted and shows the arrow. State 2 below takes it away, although curLine
    // still holds the same line.
    sts.runSts = 4;
    sts.curLine = int16_t(bin);
    w.view.UpdateScptSts(sts);
    EXPECT_EQ(w.view.CurrentFileIndex(), 2);
    EXPECT_TRUE(w.Ed()->markersAtLine(1) & kDebugMask);
    sts.runSts = 2;
    w.view.UpdateScptSts(sts);
    EXPECT_EQ(w.Ed()->markersAtLine(1) & kDebugMask, 0u);
}

// The width grows with the number of digits, from 12 for one digit to 43 for five.
TEST(WbEditorEditor, LineNumberMarginWidensWithLineCount) {
    ViewWithProject w(ThreeSources());
    const struct {
        int lines;
        int width;
    } cases[] = {{5, 12}, {50, 20}, {500, 26}, {5000, 35}, {99999, 43}};
    for (const auto& c : cases) {
        // There is no line end after the last x, since that would add an empty line: four "x\n"
        // and one "x" make exactly 5 lines.
        w.Ed()->setText(QString("x\n").repeated(c.lines - 1) + "x");
        ASSERT_EQ(w.Ed()->lines(), c.lines);
        EXPECT_EQ(w.Ed()->marginWidth(0), c.width) << c.lines;
    }
    w.Ed()->setMarginWidth(0, 50); // at 100000 lines the width is left as it is
    w.Ed()->append("\nx");
    ASSERT_EQ(w.Ed()->lines(), 100000);
    EXPECT_EQ(w.Ed()->marginWidth(0), 50);
    EXPECT_TRUE(w.view.isWindowModified());
}

// The library file has to exist before Init, which reads it. "MC_Move" is then offered in lower
// case, next to the keywords of the language.
TEST(WbEditorEditor, CompletionListHoldsKeywordsAndLibraryFunctions) {
    SampleProject s({});
    QDir().mkpath(s.tk.ConfigFile("extlib"));
    CScptExtLibUtil util;
    const TExtLibFunUnit fun{"MC_Move", "Moves an axis>axis:number;>ret:status;"};
    util.SaveAsLibFunList(s.tk.ConfigFile("extlib/motion.lib"), {{"1.00", "motion"}, fun});
    CIdeProjectView view;
    bool prepared = false;
    view.Init(s.tk.get());
    // Connecting after Init is early enough: QsciAPIs prepares its list in a thread, and the end
    // is reported through the event loop, which has not run yet.
    QObject::connect(view.Apis(), &QsciAPIs::apiPreparationFinished, [&] { prepared = true; });
    QString name, info;
    util.GetFunInfo(fun, name, info);
    // Descriptions can be read at once, while the completion list stays empty until the
    // preparation has finished.
    EXPECT_EQ(view.Apis()->description("mc_move"), info);
    ASSERT_TRUE(WaitFor([&] { return prepared; }));
    QStringList list;
    view.Apis()->updateAutoCompletionList(QStringList{"mc_m"}, list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].trimmed(), "mc_move");
    // updateAutoCompletionList adds to the list it is given, so the first result has to be
    // cleared.
    list.clear();
    view.Apis()->updateAutoCompletionList(QStringList{"whil"}, list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].trimmed(), "while");
}

// The lookup ignores case, as the word is selected as "MC_Move" and stored as "mc_move". The tip
// shows the text with its carriage return removed.
TEST(WbEditorEditor, SelectingAWordShowsItsDescriptionAsCallTip) {
    ViewWithProject w({{"a.sc", "y = MC_Move(1)\n"}});
    w.view.Apis()->add("mc_move", "Moves an axis\r\n");
    w.view.show();
    w.Ed()->setSelection(0, 4, 0, 11); // "MC_Move", caret at its end
    EXPECT_EQ(w.Ed()->lastCallTip(), "Moves an axis\n");
}

TEST(WbEditorEditor, PanesCarryTheirCaptionsAndTools) {
    // Neither Init nor a project is needed: captions, tools, the menu and a first editor exist as
    // soon as the view is constructed.
    CIdeProjectView view;
    QStringList captions;
    for (QLabel* l : view.findChildren<QLabel*>())
        captions << l->text();
    EXPECT_TRUE(captions.contains("工程"));
    EXPECT_TRUE(captions.contains("程序"));
    EXPECT_EQ(view.PositionBox()->text(), "0,0");
    EXPECT_TRUE(view.PositionBox()->isReadOnly());
    EXPECT_EQ(view.Splitter()->count(), 2);
    EXPECT_EQ(view.ToolBar()->orientation(), Qt::Vertical);
    EXPECT_EQ(view.ToolBar()->iconSize(), QSize(28, 28));
    QStringList tools;
    for (QAction* a : view.ToolBar()->actions())
        tools << (a->isSeparator() ? QString("-") : WithoutMnemonic(a->text()));
    // The order is part of the check. Note that the two caret-step entries stand the other way
    // round in the editor's menu below.
    EXPECT_EQ(tools, (QStringList{"其他语法帮助...",
                                  "-",
                                  "注释选中行",
                                  "取消对选中行的注释",
                                  "折叠所有函数",
                                  "自动缩进源码",
                                  "转到定义",
                                  "上一个编辑位置",
                                  "前一个编辑位置",
                                  "-",
                                  "添加标签",
                                  "下一个标签",
                                  "上一个标签",
                                  "-",
                                  "增加/取消断点",
                                  "清除所有断点",
                                  "-",
                                  "到指定行...",
                                  "-",
                                  "统计信息"}));
    QStringList menu;
    for (QAction* a : view.EditorMenu()->actions())
        menu << (a->isSeparator() ? QString("-") : WithoutMnemonic(a->text()));
    EXPECT_EQ(menu, (QStringList{"转到定义", "前一个编辑位置", "上一个编辑位置", "-", "注释选中行",
                                 "取消对选中行的注释", "折叠所有函数", "自动缩进源码", "-", "增加/取消断点",
                                 "清除所有断点"}));
    // The editor uses the view's menu object itself, so a change to that menu shows in the editor
    // too.
    EXPECT_EQ(view.CurrentEditor()->userMenu(), view.EditorMenu());
    for (QAction* a : view.ToolBar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    }
}

TEST(WbEditorEditor, GotoFileLinePutsCaretWhenLineExists) {
    ViewWithProject w(ThreeSources());
    w.view.GotoFileLine(1, 2);
    EXPECT_EQ(w.view.CurrentFileIndex(), 1);
    int line = -1, index = -1;
    w.Ed()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    w.view.GotoFileLine(1, 99);
    w.Ed()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
}

} // namespace

namespace {

// Renders the view with a project, a breakpoint and the debug arrow; KV_SCREENSHOT_DIR keeps the picture.
TEST(WbEditorEditor, RendersTreeEditorAndMarkers) {
    ViewWithProject w(ThreeSources());
    w.view.resize(1000, 560);
    w.view.show();
    w.view.on_margin_clicked(1, 2, Qt::NoModifier);
    w.view.SetEditable(false); // halted: the script runs, the arrow margin is open
    w.view.ShowDebugLine(0, 3);
    // Lets the pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = w.view.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // This holds at a device pixel ratio of 1, because grab returns device pixels.
    EXPECT_EQ(shot.size(), QSize(1000, 560));
    // The tree pane's background colour (202, 202, 202) is on screen.
    EXPECT_EQ(QColor(shot.pixel(60, 300)), QColor(202, 202, 202));
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + "/project-view.png"));
    }
}

} // namespace

namespace {

// Colours are stored as "red,green,blue,alpha" text and the font as Qt's own font string.
// SetUiAssist only hands over the store, and UpdateUi then applies it to the lexer and the
// editors.
TEST(WbEditorEditor, UpdateUiAppliesStoredEditorFontAndColours) {
    ViewWithProject w(ThreeSources());
    CUiAssistScpt ui;
    QFont mono("DejaVu Sans Mono", 13);
    ui.SetUnit("代码编辑器字体", 1, 2, mono.toString());
    ui.SetUnit("代码编辑器背景颜色", 1, 1, "10,20,30,255");
    ui.SetUnit("代码编辑器Caret颜色", 1, 1, "200,0,0,255");
    ui.SetUnit("代码编辑器Margin颜色", 1, 1, "40,50,60,255");
    w.view.SetUiAssist(&ui);
    EXPECT_EQ(w.view.UpdateUi(), 0);
    auto* lexer = w.Ed()->lexer();
    EXPECT_EQ(lexer->paper(QsciLexerLua::Comment), QColor(10, 20, 30));
    EXPECT_EQ(lexer->font(QsciLexerLua::Keyword).pointSize(), 13);
    // The stored caret colour is red 200, which Scintilla returns as 0x0000C8. Read as a QColor,
    // that is blue 200.
    EXPECT_EQ(QColor(int(w.Ed()->SendScintilla(QsciScintilla::SCI_GETCARETFORE)) & 0xffffff),
              QColor(0, 0, 200)); // Scintilla keeps colours as 0xBBGGRR
    EXPECT_TRUE(w.view.styleSheet().startsWith("QComboBox{"));
}

// Having no store is not an error: UpdateUi still returns 0 and the built-in look stays.
TEST(WbEditorEditor, UpdateUiWithoutStoreKeepsDefaults) {
    ViewWithProject w(ThreeSources());
    EXPECT_EQ(w.view.UpdateUi(), 0);
    EXPECT_EQ(w.Ed()->lexer()->paper(QsciLexerLua::Default), QColor(100, 100, 0));
    EXPECT_EQ(w.Ed()->styleSheet(), "background-color: rgb(212, 212, 212);font: 14pt \"Courier New\"");
}

// A second Init must not keep entries from the first. The lexer has to point to the list now in
// use, or completion would go on working with the old one.
TEST(WbEditorEditor, InitAgainRebuildsTheCompletionList) {
    ViewWithProject w(ThreeSources());
    w.view.Apis()->add("mine", "first");
    w.view.Init(w.sample.tk.get());
    EXPECT_FALSE(w.view.Apis()->hasDescription("mine"));
    EXPECT_EQ(w.Ed()->lexer()->apis(), w.view.Apis());
}

// The search ignores case and selects what it finds, so each call goes on from the match before:
// column 0, then 6, then 12.
TEST(WbEditorEditor, FindNextOfSelectionMovesToNextMatch) {
    ViewWithProject w({{"a.sc", "Foo x foo y FOO"}});
    w.Ed()->setSelection(0, 0, 0, 3);
    w.view.TextFindNextSelect();
    int l1, i1, l2, i2;
    w.Ed()->getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(i1, 6);
    w.view.TextFindNextSelect();
    w.Ed()->getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(i1, 12);
}

} // namespace

namespace {

// Builds the expected bytes from readable text, so that the tests need no byte tables.
QByteArray Gbk(const QString& s) {
    return QTextCodec::codecForName("GBK")->fromUnicode(s);
}

// Sources are GBK text; UTF-8 files are kept in UTF-8; either comes back byte for byte.
TEST(WbEditorEditor, SourcesKeepTheirEncodingThroughEditAndSave) {
    // The first two files start empty and get their raw bytes below, because their encoding is
    // what matters. The rebuild then makes the view load them from disk.
    ViewWithProject w({{"gbk.sc", ""}, {"utf8.sc", ""}, {"ascii.sc", "x = 1\n"}});
    const QString text = QString::fromUtf8("// 轴回零\nprint(\"完成\")\n");
    WriteAll(w.sample.Source(0), Gbk(text));
    WriteAll(w.sample.Source(1), text.toUtf8());
    w.view.BuildPrjTree(&w.sample.prj);
    for (int i : {0, 1}) {
        w.view.OpenSorFile(i);
        EXPECT_EQ(w.Ed()->text(), text) << i;
        w.Ed()->append("y = 2\n");
    }
    w.view.OpenSorFile(2);
    // Plain ASCII does not tell GBK from UTF-8. Once Chinese text is added to such a file it is
    // saved as GBK.
    w.Ed()->append(QString::fromUtf8("-- 新行\n"));
    ASSERT_TRUE(w.view.SaveAllSor());
    EXPECT_EQ(FileBytes(w.sample.Source(0)), Gbk(text) + "y = 2\n");
    EXPECT_EQ(FileBytes(w.sample.Source(1)), text.toUtf8() + "y = 2\n");
    EXPECT_EQ(FileBytes(w.sample.Source(2)), "x = 1\n" + Gbk(QString::fromUtf8("-- 新行\n")));
    QList<TCodeBreakPoint>* found = nullptr;
    QObject::connect(&w.view, &CIdeProjectView::signalFdResListChanged,
                     [&](QList<TCodeBreakPoint>* l) { found = l; });
    w.view.FindAll(QString::fromUtf8("完成"), Qt::CaseSensitive);
    ASSERT_NE(found, nullptr);
    // One match in the GBK file and one in the UTF-8 file, so the search must decode each file in
    // its own encoding. The third file does not hold the word.
    EXPECT_EQ(found->size(), 2);
}

} // namespace
