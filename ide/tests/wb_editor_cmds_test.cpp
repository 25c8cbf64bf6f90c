// Editor commands: snippets, go to line, comments, re-indent, go to definition, statistics, caret history,
// labels, breakpoint commands, the function list, find and replace across files, the syntax browser.
#include "wb_editor_util.h"

#include "findandreplacedlg.h"
#include "scptsyntaxbsw.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// Gives only the zero-based line. The column has to be read too because getCursorPosition fills
// both values.
int CaretLine(CScptEdit* ed) {
    int line = -1, index = -1;
    ed->getCursorPosition(&line, &index);
    return line;
}

// Each command code gets a fresh project, so neither text nor undo history carries over from the
// one before. The caret stands between A and B. A snippet put in by several undo steps would leave
// part of itself behind after the single undo.
TEST(WbEditorCmds, SnippetsInsertAtCaretAsOneUndoStep) {
    // The order is significant: the entry at index i is the text expected from command code i + 1.
    const char* snippets[] = {
        "if x > 0 then \r\n\r\nelse\r\n\r\nend",
        "//comment\r\nfunction NumSum(num1,num2) \r\n    return (num1+num2) \r\nend",
        "while x > 0 do \r\n \r\nend",
        "//comment",
        "/* \r\n x \r\n */",
        "for i=0,10,1 do \r\n \r\n end",
    };
    for (int code = 1; code <= 6; ++code) {
        ViewWithProject w({{"a.sc", "AB"}});
        w.Ed()->setCursorPosition(0, 1);
        w.view.InsertCmd(code);
        EXPECT_EQ(w.Ed()->text(), "A" + QString(snippets[code - 1]) + "B") << code;
        w.Ed()->undo();
        EXPECT_EQ(w.Ed()->text(), "AB") << code;
    }
}

TEST(WbEditorCmds, InsertTextGoesToCaret) {
    ViewWithProject w({{"a.sc", "ab"}});
    w.Ed()->setCursorPosition(0, 1);
    w.view.InsertText("mc.move(1)");
    EXPECT_EQ(w.Ed()->text(), "amc.move(1)b");
}

TEST(WbEditorCmds, GotoLineAsksAndJumpsTwentyAbove) {
    ViewWithProject w({{"a.sc", QString("x\n").repeated(200)}});
    const struct {
        const char* answer;
        int reply;
        int caret;    // expected caret line, -1 unchanged
        int jumpNext; // line-jump value afterwards
    } cases[] = {{"5", 1, 0, 5},    {"50", 1, 30, 50},  {"0", 1, -1, 50},
                 {"-4", 1, -1, 50}, {"abc", 1, -1, 50}, {"120", 0, -1, 50}};
    // The dialog starts at 100 and afterwards offers the last accepted number. After "50" it keeps
    // offering 50 through all the refused answers.
    int expectedInitial = 100;
    for (const auto& c : cases) {
        w.Ed()->setCursorPosition(150, 0);
        InputAnswer input(c.answer, c.reply);
        w.view.InsertCmd(10);
        ASSERT_EQ(input.titles.size(), 1);
        EXPECT_EQ(input.titles[0], "Input Dialog");
        EXPECT_EQ(input.labels[0], "请输入行号...");
        EXPECT_EQ(input.initials[0], QString::number(expectedInitial));
        EXPECT_EQ(CaretLine(w.Ed()), c.caret < 0 ? 150 : c.caret) << c.answer;
        EXPECT_EQ(w.view.LineJumpValue(), c.jumpNext);
        expectedInitial = c.jumpNext;
    }
}

// The marks go after the indent, not in column 0. Empty lines and lines holding only spaces get
// none, or undoing the comment later would have more to remove than code. One undo must take back
// the marks of all the lines together.
TEST(WbEditorCmds, CommentSelectionKeepsIndentAndBlankLines) {
    ViewWithProject w({{"a.sc", "a = 1\n    b = 2\n\n  \nc = 3\nd = 4\n"}});
    w.Ed()->setSelection(0, 2, 4, 0); // ends at the start of line 4: that line is included
    w.view.CommentSelected(false);
    EXPECT_EQ(w.Ed()->text(), "//a = 1\n    //b = 2\n\n  \n//c = 3\nd = 4\n");
    w.Ed()->undo();
    EXPECT_EQ(w.Ed()->text(), "a = 1\n    b = 2\n\n  \nc = 3\nd = 4\n");
}

TEST(WbEditorCmds, CommentWithoutSelectionTakesCaretLine) {
    ViewWithProject w({{"a.sc", "a = 1\nb = 2"}});
    w.Ed()->setCursorPosition(1, 1);
    w.view.CommentSelected(false);
    EXPECT_EQ(w.Ed()->text(), "a = 1\n//b = 2");
}

// Only marks that come first on the line, after any indent, are removed, and one pair at a time:
// "////c" becomes "//c". The note behind "b = 2" follows code and stays, and a line without marks
// passes through unchanged.
TEST(WbEditorCmds, UncommentRemovesOnlyLeadingMarks) {
    ViewWithProject w({{"a.sc", "  //a = 1\nb = 2 // note\n////c\nd"}});
    w.Ed()->setSelection(0, 0, 3, 1);
    w.view.CommentSelected(true);
    EXPECT_EQ(w.Ed()->text(), "  a = 1\nb = 2 // note\n//c\nd");
}

// Code 9 works on the whole text and needs no selection. Nesting sets the depth: the call inside
// the "if" inside the function gets two levels, eight spaces, and each "end" lines up with the
// line that opened its block.
TEST(WbEditorCmds, ReindentCommandIndentsBlocks) {
    ViewWithProject w({{"a.sc", "function f()\nif a then\nb()\nend\nend\n"}});
    // Tabs are switched off so that the expected text can be written with four spaces a level.
    w.Ed()->setIndentationsUseTabs(false);
    w.view.InsertCmd(9);
    EXPECT_EQ(w.Ed()->text(), "function f()\n    if a then\n        b()\n    end\nend\n");
}

// The word under the caret decides what is looked up: a function in another file, then a local in
// the first file, then a name that is defined nowhere.
TEST(WbEditorCmds, GotoDefinitionFindsFunctionsAndLocals) {
    ViewWithProject w(ThreeSources());
    w.view.OpenSorFile(2);
    w.Ed()->setText("v = Helper(3)\nz = count + 1\nq = nothing(1)\n");
    // Column 6 is inside "Helper", which starts at column 4. The definition is spelled "helper" in
    // file 1, so the lookup must ignore case.
    w.Ed()->setCursorPosition(0, 6);
    w.view.GotoDef(0);
    EXPECT_EQ(w.view.CurrentFileIndex(), 1);
    EXPECT_EQ(CaretLine(w.Ed()), 0);

    // The jump before made another file current, so file 2 has to be opened again. Its editor
    // still holds the text set above.
    w.view.OpenSorFile(2);
    w.Ed()->setCursorPosition(1, 5);
    w.view.GotoDef(0);
    EXPECT_EQ(w.view.CurrentFileIndex(), 0);
    EXPECT_EQ(CaretLine(w.Ed()), 5);

    w.view.OpenSorFile(2);
    w.Ed()->setCursorPosition(2, 6);
    // For an unknown name neither the file nor the caret may move.
    w.view.GotoDef(0);
    EXPECT_EQ(w.view.CurrentFileIndex(), 2);
    EXPECT_EQ(CaretLine(w.Ed()), 2);
}

TEST(WbEditorCmds, StatisticsCountFilesAndLines) {
    ViewWithProject w(ThreeSources());
    LogLines log(w.sample.tk.get()->log);
    // The argument selects the action: 0 jumps to a definition, 1 writes the statistics as a
    // single output line and moves nothing.
    w.view.GotoDef(1);
    ASSERT_EQ(log.outputs.size(), 1);
    EXPECT_EQ(log.outputs[0], "文件数:3  代码总行数: 11");
}

// The editor reports caret moves when it updates its screen: wait for the position box to show the line.
bool Settle(ViewWithProject& w, int line) {
    return WaitFor([&] { return w.view.PositionBox()->text() == QString("(%1,0)").arg(line + 1); });
}

// Returns false when the position box never catches up. Callers assert on it before they read the
// history, which would otherwise be looked at too early.
bool MoveCaret(ViewWithProject& w, int line) {
    w.Ed()->setCursorPosition(line, 0);
    return Settle(w, line);
}

TEST(WbEditorCmds, CaretHistoryRecordsJumpsAndStepsBackAndForth) {
    ViewWithProject w({{"a.sc", QString("x\n").repeated(100)}, {"b.sc", QString("y\n").repeated(100)}});
    w.view.show();
    ASSERT_TRUE(MoveCaret(w, 2));
    // Opening the project may already have recorded something, so the later indexes are counted
    // from here and not from 0.
    const int start = w.view.CaretHistoryIndex();
    ASSERT_GE(start, 0);
    EXPECT_EQ(w.view.CaretHistoryEntry(start).line, 2);
    ASSERT_TRUE(MoveCaret(w, 20));
    EXPECT_EQ(w.view.CaretHistoryIndex(), start + 1);
    ASSERT_TRUE(MoveCaret(w, 23)); // less than 5 lines away: not recorded
    EXPECT_EQ(w.view.CaretHistoryIndex(), start + 1);
    ASSERT_TRUE(MoveCaret(w, 40));
    EXPECT_EQ(w.view.CaretHistoryIndex(), start + 2);
    // A jump into another file is recorded with its file index, so that stepping back can return
    // to the right file as well as the right line.
    w.view.GotoFileLine(1, 10);
    ASSERT_TRUE(Settle(w, 10));
    const int last = start + 3;
    ASSERT_EQ(w.view.CaretHistoryIndex(), last);
    EXPECT_EQ(w.view.CaretHistoryEntry(last).fileIdx, 1);
    EXPECT_EQ(w.view.CaretHistoryEntry(last).line, 10);
    EXPECT_EQ(w.view.CaretHistoryEntry(last).tag, 999);

    w.view.CaretPosCmd(1);
    ASSERT_TRUE(Settle(w, 40));
    EXPECT_EQ(w.view.CaretHistoryIndex(), last - 1);
    EXPECT_EQ(w.view.CurrentFileIndex(), 0);
    EXPECT_EQ(w.view.CaretHistoryEntry(last).fileIdx, 1); // stepping back keeps the entries ahead
    w.view.CaretPosCmd(0);
    ASSERT_TRUE(Settle(w, 10));
    EXPECT_EQ(w.view.CaretHistoryIndex(), last);
    EXPECT_EQ(w.view.CurrentFileIndex(), 1);
    w.view.CaretPosCmd(0); // the entry ahead is empty
    EXPECT_EQ(w.view.CaretHistoryIndex(), last);
    // This is two steps more than it takes to reach entry 0 from the last one. The index must stop
    // at 0 and not go below it or round to the end.
    for (int i = 0; i < last + 2; ++i)
        w.view.CaretPosCmd(1);
    EXPECT_EQ(w.view.CaretHistoryIndex(), 0);
    EXPECT_EQ(w.view.CaretHistoryEntry(0).tag, 999);
}

// Recording goes round after entry 15, but stepping forward must not: at the last index it stays
// put, although entry 0 exists.
TEST(WbEditorCmds, CaretHistoryForwardAtLastEntryDoesNothing) {
    ViewWithProject w({{"a.sc", QString("x\n").repeated(200)}});
    w.view.show();
    int line = 5;
    while (w.view.CaretHistoryIndex() < 15) {
        ASSERT_TRUE(MoveCaret(w, line));
        line += 10;
        ASSERT_LT(line, 200);
    }
    // The loop adds 10 after each move, so the last line visited is one step less.
    const int lastLine = line - 10;
    w.view.CaretPosCmd(0);
    EXPECT_EQ(w.view.CaretHistoryIndex(), 15);
    EXPECT_EQ(CaretLine(w.Ed()), lastLine);
    ASSERT_TRUE(MoveCaret(w, 199)); // wraps to entry 0
    EXPECT_EQ(w.view.CaretHistoryIndex(), 0);
    EXPECT_EQ(w.view.CaretHistoryEntry(0).line, 199);
    EXPECT_EQ(w.view.PositionBox()->text(), "(200,0)");
}

// Command 2 adds a label; 3 and 4 ask for the next and the previous one. The view keeps nothing
// that is checked here: the signals are the result.
TEST(WbEditorCmds, LabelsAreEmittedForTheCaretLine) {
    ViewWithProject w(ThreeSources());
    w.view.OpenSorFile(1);
    w.Ed()->setCursorPosition(1, 3);
    QList<QVariantList> added, ops;
    QObject::connect(&w.view, &CIdeProjectView::signalAddLabel, [&](int f, int l, QString n, QString t) {
        added << QVariantList{f, l, n, t};
    });
    QObject::connect(&w.view, &CIdeProjectView::signalOpLabel, [&](int t, int d) {
        ops << QVariantList{t, d};
    });
    w.view.CaretPosCmd(2);
    w.view.CaretPosCmd(3);
    w.view.CaretPosCmd(4);
    // The label carries the file index, the zero-based line, the file name and the line's text
    // without its indent: "  return v" arrives as "return v".
    EXPECT_EQ(added, (QList<QVariantList>{{1, 1, "lib.sc", "return v"}}));
    EXPECT_EQ(ops, (QList<QVariantList>{{0, 1}, {0, -1}}));
}

TEST(WbEditorCmds, BreakpointCommandTogglesCaretLineExceptTheFirst) {
    ViewWithProject w(ThreeSources());
    w.Ed()->setCursorPosition(0, 0);
    w.view.DebugBpCmd(8);
    EXPECT_TRUE(w.view.BreakPoints().isEmpty());
    w.Ed()->setCursorPosition(3, 0);
    w.view.DebugBpCmd(8);
    EXPECT_EQ(w.view.BreakPoints(), (QList<TCodeBreakPoint>{{0, 3, "", ""}}));
    w.view.DebugBpCmd(8);
    EXPECT_TRUE(w.view.BreakPoints().isEmpty());
}

TEST(WbEditorCmds, BreakpointCommandsLogRunTimeFailures) {
    ViewWithProject w(ThreeSources());
    // Set before the log is attached, so that what is counted below comes from the commands alone.
    w.view.on_margin_clicked(1, 2, Qt::NoModifier);
    LogLines log(w.sample.tk.get()->log);
    w.view.DebugBpCmd(7); // no link: the clear fails on the run-time, the list is cleared anyway
    EXPECT_TRUE(w.view.BreakPoints().isEmpty());
    // Bit 1 (value 2) is the breakpoint marker. It must go together with the list entry, or the
    // margin would show a breakpoint that no longer exists.
    EXPECT_EQ(w.Ed()->markersAtLine(2) & 2, 0u);
    w.view.DebugBpCmd(9);
    w.view.DebugBpCmd(10);
    w.view.DebugBpCmd(11);
    // One entry for each of the four commands: 7, 9 and 10 report a command error, 11 a download
    // error.
    ASSERT_EQ(log.logs.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.logs[i].second.startsWith("断点命令错误...")) << log.logs[i].second.toStdString();
    EXPECT_TRUE(log.logs[3].second.startsWith("断点下载错误..."));
    for (const auto& l : log.logs)
        EXPECT_EQ(l.first, 2);
}

TEST(WbEditorCmds, FunctionListShowsFunctionLinesAndScrolls) {
    ViewWithProject w({{"a.sc", QString("x\n").repeated(60) + "function a()\nend\n" +
                                    QString("y\n").repeated(60) + "  function b(v)\nend\n"}});
    QComboBox* list = w.view.FunctionCombo();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "function a()");
    EXPECT_EQ(list->itemData(0, Qt::UserRole).toInt(), 60);
    EXPECT_EQ(list->itemText(1), "function b(v)");
    EXPECT_EQ(list->itemData(1, Qt::UserRole).toInt(), 122);
    EXPECT_EQ(w.Ed()->firstVisibleLine(), 0);
    // Choosing an entry scrolls its line to the top of the editor.
    list->setCurrentIndex(1);
    EXPECT_EQ(w.Ed()->firstVisibleLine(), 122);
}

// Only the first file has been opened, yet matches come from all three, so the search does not
// depend on open editors. A result holds the file index, the zero-based line and the trimmed text
// of the line.
TEST(WbEditorCmds, FindAllSearchesEverySourceFile) {
    ViewWithProject w(ThreeSources());
    QList<TCodeBreakPoint>* seen = nullptr;
    QObject::connect(&w.view, &CIdeProjectView::signalFdResListChanged,
                     [&](QList<TCodeBreakPoint>* l) { seen = l; });
    w.view.FindAll("Speed", Qt::CaseSensitive);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(*seen, (QList<TCodeBreakPoint>{{2, 0, "", "local Speed = 10"}, {2, 1, "", "print(Speed)"}}));
    w.view.FindAll("RETURN", Qt::CaseInsensitive);
    EXPECT_EQ(*seen, (QList<TCodeBreakPoint>{{0, 3, "", "return a+b"}, {1, 1, "", "return v"}}));
    w.view.FindAll("RETURN", Qt::CaseSensitive);
    EXPECT_TRUE(seen->isEmpty());
}

// The find selects its match, and the replace works on that selection: it succeeds although its
// own search text, "ignored", is nowhere in the file.
TEST(WbEditorCmds, FindAndReplaceCurrentMatch) {
    ViewWithProject w({{"a.sc", "foo bar foo"}});
    w.Ed()->setCursorPosition(0, 0);
    w.view.Find("FOO", Qt::CaseInsensitive);
    EXPECT_EQ(w.Ed()->selectedText(), "foo");
    w.view.RelaceText("ignored", Qt::CaseSensitive, "baz");
    EXPECT_EQ(w.Ed()->text(), "baz bar foo");
    w.view.Find("FOO", Qt::CaseSensitive);
    EXPECT_EQ(w.Ed()->text(), "baz bar foo");
}

// The replacement "aa" contains the searched "a", so a search resumed inside the inserted text
// would never end. It must go on behind it: three matches give three replacements, and one undo
// restores them all. An empty search text changes nothing.
TEST(WbEditorCmds, ReplaceAllDoesNotLoopOnItsOwnReplacement) {
    ViewWithProject w({{"a.sc", "a b a\na"}});
    w.view.RelaceTextAll("a", Qt::CaseSensitive, "aa");
    EXPECT_EQ(w.Ed()->text(), "aa b aa\naa");
    w.Ed()->undo();
    EXPECT_EQ(w.Ed()->text(), "a b a\na");
    w.view.RelaceTextAll("A", Qt::CaseSensitive, "x");
    EXPECT_EQ(w.Ed()->text(), "a b a\na");
    w.view.RelaceTextAll("", Qt::CaseSensitive, "x");
    EXPECT_EQ(w.Ed()->text(), "a b a\na");
}

// The dialog's signals must be connected once, not at each opening. With three connections a
// single findNext would run three times and end on the third "foo" at column 8 instead of the
// first at 0.
TEST(WbEditorCmds, FindDialogSearchesOncePerClickHoweverOftenOpened) {
    ViewWithProject w({{"a.sc", "foo foo foo"}});
    w.Ed()->setSelection(0, 0, 0, 3);
    w.view.PrjFind();
    w.view.PrjFind();
    w.view.PrjReplace();
    w.Ed()->setCursorPosition(0, 0);
    emit w.view.FindDialog()->findNext("foo", Qt::CaseSensitive);
    int l1, i1, l2, i2;
    w.Ed()->getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 3);
    QList<TCodeBreakPoint>* seen = nullptr;
    int count = 0;
    QObject::connect(&w.view, &CIdeProjectView::signalFdResListChanged, [&](QList<TCodeBreakPoint>* l) {
        seen = l;
        ++count;
    });
    emit w.view.FindDialog()->findNextAll("foo", Qt::CaseSensitive);
    EXPECT_EQ(count, 1);
    ASSERT_NE(seen, nullptr);
    // Results are counted by line: three matches on one line make one entry.
    EXPECT_EQ(seen->size(), 1);
    emit w.view.FindDialog()->RelaceTextAll("foo", Qt::CaseSensitive, "x");
    EXPECT_EQ(w.Ed()->text(), "x x x");
    w.view.FindDialog()->close();
}

TEST(WbEditorCmds, SyntaxHelpOpensBrowserOnTemplateFile) {
    ViewWithProject w(ThreeSources());
    QDir().mkpath(w.sample.tk.App("template"));
    // The part before the colon is the entry's name. The line starting with "--" adds no name of
    // its own, so these three lines give two names.
    WriteText(w.sample.tk.App("template/syntax.tmp"), "if:if cond then\n--   end\nwhile:loop\n");
    QString title;
    QStringList items;
    // The answer is given while the dialog is open, so its title and names have to be copied out
    // here. Returning 0 ends it without a choice.
    ExecAnswer answer([&](QDialog* d) {
        auto* b = qobject_cast<CScptSyntaxBsw*>(d);
        if (b) {
            title = b->windowTitle();
            items = b->Names();
        }
        return 0;
    });
    w.view.InsertCmd(7);
    EXPECT_EQ(title, "语法浏览器");
    EXPECT_EQ(items, (QStringList{"if", "while"}));
    EXPECT_EQ(w.Ed()->text(), w.Ed()->text()); // and nothing inserted:
    // The file on disk is the reference: the editor was loaded from it, so any inserted text would
    // show as a difference.
    EXPECT_EQ(ReadText(w.sample.Source(0)), w.Ed()->text());
}

TEST(WbEditorCmds, FoldAllFoldsFunctions) {
    ViewWithProject w({{"a.sc", "function a()\n  x = 1\n  y = 2\nend\n"}});
    w.view.InsertCmd(8);
    EXPECT_FALSE(w.Ed()->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, 1));
}

} // namespace
