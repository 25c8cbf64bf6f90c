// The editor's additions: call tip of a stored entry, caller-owned context menu, completion entries with a
// description, re-indent of the whole text.
#include "scptedit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>
#include "kvtest/qt.h"

namespace {

using kvtest::WaitFor;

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
    EXPECT_TRUE(ed.showSelCallTip("MC_MOVE "));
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
    CScptEdit bare;
    EXPECT_FALSE(bare.showSelCallTip("plain"));
}

TEST_F(EditorFixture, CallTipOfTypedCallUsesDescription) {
    apis->add("mc_move", "Moves an axis");
    QList<int> shifts;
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
    EXPECT_EQ(ed.reindentAll(1), 4);
    EXPECT_EQ(ed.text(),
              "function f(a)\n    if a then\n        x = 1\n    else\n        x = 2\n    end\n\nend\n");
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
    EXPECT_EQ(ed.text(), "if a then\n    /* keep\n      this */\n    b()\nend");
}

} // namespace
