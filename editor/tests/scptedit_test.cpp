// The editor's additions: call tip of a stored entry, caller-owned context menu, completion entries with a
// description, re-indent of the whole text, Enter after a complete word, "//" and "/* */" comments.
#include "scptcomments.h"
#include "scptedit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "kvtest/qt.h"

namespace {

using kvtest::WaitFor;

// Drives a real editor widget together with its Lua lexer and CScptApis list, and checks what the
// additions leave behind: returned values, the text, the open list or tip, and indicator values.
// The fixture gives each of its tests a fresh editor whose lexer owns the list used for completion
// and call tips; a test that needs completion must call prepare and wait for its signal, because
// the preparation runs in another thread. One test calls the comment scanner directly, without an
// editor.
struct EditorFixture : ::testing::Test {
    EditorFixture() {
        lexer = new QsciLexerLua;
        apis = new CScptApis(lexer);
        ed.setLexer(lexer);
        ed.resize(400, 300);
    }
    ~EditorFixture() override {
        ed.setLexer(nullptr);
        delete lexer;
    }
    CScptEdit ed;
    QsciLexerLua* lexer;
    CScptApis* apis;
};

TEST_F(EditorFixture, StoresDescriptionPerEntryIgnoringCase) {
    apis->add("mc_move", "Moves an axis\r\naxis:number\r\n");
    // This overload comes from the base class and stores no description, hence the false result
    // for plain below.
    apis->add("plain");
    EXPECT_TRUE(apis->hasDescription("MC_Move"));
    EXPECT_EQ(apis->description("mc_move"), "Moves an axis\r\naxis:number\r\n");
    EXPECT_FALSE(apis->hasDescription("plain"));
    apis->add("mc_move", "second");
    EXPECT_EQ(apis->description("mc_move"), "second");
    apis->add("", "nothing");
    EXPECT_FALSE(apis->hasDescription(""));
}

TEST_F(EditorFixture, EntriesWithDescriptionJoinTheCompletionList) {
    apis->add("mc_move", "d1");
    apis->add("mc_stop", "d2");
    apis->add("other");
    bool prepared = false;
    // The connection is made before prepare so that the signal cannot be missed.
    QObject::connect(apis, &QsciAPIs::apiPreparationFinished, [&] { prepared = true; });
    apis->prepare();
    ASSERT_TRUE(WaitFor([&] { return prepared; }));
    QStringList list;
    apis->updateAutoCompletionList(QStringList{"mc_"}, list);
    for (QString& e : list)
        e = e.trimmed(); // the list carries QScintilla's own separators
    list.sort();
    EXPECT_EQ(list, (QStringList{"mc_move", "mc_stop"}));
}

TEST_F(EditorFixture, ShowSelCallTipShowsStoredDescription) {
    apis->add("mc_move", "Moves an axis\r\naxis:number\r\n");
    ed.show();
    ed.setText("mc_move(1)\n");
    ed.setCursorPosition(0, 3);
    // The trailing space is trimmed and the key is compared in lower case, so this finds mc_move.
    EXPECT_TRUE(ed.showSelCallTip("MC_MOVE "));
    // The tip has bare line feeds, while the stored description keeps its carriage returns.
    EXPECT_EQ(ed.lastCallTip(), "Moves an axis\naxis:number\n");
    EXPECT_TRUE(ed.isCallTipActive());
}

TEST_F(EditorFixture, ShowSelCallTipWithoutDescriptionShowsNothing) {
    apis->add("plain");
    ed.show();
    ed.setText("plain\n");
    EXPECT_FALSE(ed.showSelCallTip("plain"));
    EXPECT_FALSE(ed.showSelCallTip("unknown"));
    EXPECT_FALSE(ed.showSelCallTip(""));
    EXPECT_FALSE(ed.isCallTipActive());
    // An editor without a lexer has no list to ask and returns false before any lookup.
    CScptEdit bare;
    EXPECT_FALSE(bare.showSelCallTip("plain"));
}

TEST_F(EditorFixture, CallTipOfTypedCallUsesDescription) {
    apis->add("mc_move", "Moves an axis");
    QList<int> shifts;
    // The empty last element stands for the text after the opening bracket, so the word is read
    // from the element before it.
    QStringList tips = apis->callTips(QStringList{"mc_move", ""}, 0, QsciScintilla::CallTipsContext, shifts);
    EXPECT_EQ(tips, QStringList{"Moves an axis"});
}

TEST_F(EditorFixture, UserMenuReplacesBuiltInMenuAndStaysCallerOwned) {
    auto* menu = new QMenu;
    menu->addAction("one");
    ed.setUserMenu(menu);
    EXPECT_EQ(ed.userMenu(), menu);
    bool shown = false;
    QObject::connect(menu, &QMenu::aboutToShow, [&] {
        shown = true;
        // The menu runs its own event loop inside exec, so the timer closes it from there; without
        // this, sendEvent would not return.
        QTimer::singleShot(0, menu, &QMenu::close);
    });
    ed.show();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), ed.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ed.viewport(), &ev);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ev.isAccepted());
    delete menu; // the caller's to delete; the editor must not keep a dangling pointer
    EXPECT_EQ(ed.userMenu(), nullptr);
}

TEST_F(EditorFixture, ReindentAllIndentsByBlocksAsOneUndoStep) {
    ed.setIndentationsUseTabs(false);
    ed.setTabWidth(4);
    ed.setText("function f(a)\n  if a then\n        x = 1\n    else\nx = 2\nend\n   \nend\n");
    // The four changes are the if line (2 to 4 spaces), x = 2 (0 to 8), the inner end (0 to 4) and
    // the blank line, which is emptied.
    EXPECT_EQ(ed.reindentAll(1), 4);
    EXPECT_EQ(ed.text(),
              "function f(a)\n    if a then\n        x = 1\n    else\n        x = 2\n    end\n\nend\n");
    // A second run finds nothing to change, and so the single undo below takes back the first run.
    EXPECT_EQ(ed.reindentAll(1), 0);
    ed.undo();
    EXPECT_EQ(ed.text(), "function f(a)\n  if a then\n        x = 1\n    else\nx = 2\nend\n   \nend\n");
}

TEST_F(EditorFixture, ReindentAllStepAndTabs) {
    ed.setIndentationsUseTabs(true);
    ed.setTabWidth(4);
    ed.setText("while x do\ny()\nend");
    ed.reindentAll(1);
    EXPECT_EQ(ed.text(), "while x do\n\ty()\nend");
    ed.setIndentationsUseTabs(false);
    ed.setIndentationWidth(2);
    // Two units of 2 columns per level give 4 spaces in place of the tab.
    ed.reindentAll(2);
    EXPECT_EQ(ed.text(), "while x do\n    y()\nend");
    ed.reindentAll(0); // taken as 1
    EXPECT_EQ(ed.text(), "while x do\n  y()\nend");
}

TEST_F(EditorFixture, ReindentAllLeavesCommentBodiesAlone) {
    ed.setIndentationsUseTabs(false);
    ed.setTabWidth(4);
    ed.setText("if a then\n/* keep\n      this */\nb()\nend");
    ed.reindentAll(1);
    // The line that opens the comment is indented; the next one starts inside it, has level -1 and
    // keeps its 6 spaces.
    EXPECT_EQ(ed.text(), "if a then\n    /* keep\n      this */\n    b()\nend");
}

// Enter on a word that already is the chosen completion starts a new line; on a word still being typed it
// takes the completion.
TEST_F(EditorFixture, EnterAfterACompleteWordStartsANewLine) {
    for (const char* entry : {"then", "end", "endwhile", "else", "elseif", "mc_setdo"})
        apis->add(entry);
    bool prepared = false;
    QObject::connect(apis, &QsciAPIs::apiPreparationFinished, [&] { prepared = true; });
    apis->prepare();
    ASSERT_TRUE(WaitFor([&] { return prepared; }));
    ed.setAutoCompletionSource(QsciScintilla::AcsAPIs);
    ed.show();
    const struct {
        const char* typed;
        const char* after;
    } cases[] = {
        {"if a then", "if a then\n"},  // the only completion, already whole
        {"end", "end\n"},              // the selected one of two, already whole
        {"else", "else\n"},            // likewise
        {"x = mc_se", "x = mc_setdo"}, // still being typed: Enter completes it
    };
    for (const auto& c : cases) {
        ed.setText(c.typed);
        ed.setCursorPosition(0, int(qstrlen(c.typed)));
        ed.autoCompleteFromAPIs();
        // Without an open list Enter would add a new line anyway, and the first three cases would
        // prove nothing.
        ASSERT_TRUE(ed.isListActive()) << c.typed;
        QTest::keyClick(&ed, Qt::Key_Return);
        EXPECT_EQ(ed.text(), QString(c.after)) << c.typed;
        EXPECT_FALSE(ed.isListActive()) << c.typed;
    }
}

TEST(ScptComments, FindsLineAndBlockCommentsOutsideStrings) {
    using Ranges = QVector<QPair<int, int>>;
    // Ranges are half-open: in the first case // starts at byte 6 and the line feed is byte 13,
    // giving {6, 13}.
    const struct {
        const char* text;
        Ranges ranges;
    } cases[] = {
        {"x = 1 // note\ny = 2", {{6, 13}}},   {"/* a\nb */ y = 1", {{0, 9}}},
        {"s = \"http://x\" // c", {{15, 19}}}, {"s = 'a\\'//' t", {}},
        {"-- lua // comment\nz = 1", {}},      {"[[ // in a long string ]] // c", {{26, 30}}},
        {"a = 1 /* open", {{6, 13}}},          {"q = 4 / 2", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvScptCommentRanges(QByteArray(c.text)), c.ranges) << c.text;
}

// "//" and "/* */" comments carry the comment indicator; code, strings and Lua comments do not.
TEST_F(EditorFixture, ScriptCommentsAreColouredAsComments) {
    ed.setText("x = 1 // if then end\n/* a\nb */ y = \"//\"\n");
    auto marked = [this](const QString& what, int from = 0) {
        // The text is ASCII, so the character index equals the byte position that the message
        // takes.
        const int at = ed.text().indexOf(what, from);
        return ed.SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, CScptEdit::kCommentIndicator,
                                long(at)) != 0;
    };
    EXPECT_FALSE(marked("x"));
    EXPECT_TRUE(marked("//"));
    EXPECT_TRUE(marked("then"));
    EXPECT_TRUE(marked("/*"));
    EXPECT_TRUE(marked("b */"));
    EXPECT_FALSE(marked("y ="));
    // Searching from y = skips the first comment's // and lands on the one inside the string.
    EXPECT_FALSE(marked("//", ed.text().indexOf("y =")));
    ed.setText("x = 1\n"); // the marks follow the text
    EXPECT_FALSE(marked("1"));
}

} // namespace
