// Breakpoint list, find results and labels: rows from the editor's lists and the jumps they emit.
#include "scptproject.h"
#include "toolsviewbreakpoint.h"
#include "toolsviewfindresults.h"
#include "toolsviewlabel.h"
#include "tv_testutil.h"

#include <QSignalSpy>
#include <QTableWidget>

namespace {

// Both indexes are zero-based; the views add 1 to the line for display only.
TCodeBreakPoint Bp(int file, int line, const QString& text = QString()) {
    TCodeBreakPoint bp;
    bp.fileIdx = file;
    bp.lineIdx = line;
    bp.text = text;
    return bp;
}

QList<int> Jump(const QSignalSpy& spy, int i) {
    // Returns file and line of the i-th jump. QSignalSpy::at needs a valid index, so callers
    // assert the count first.
    return {spy.at(i).at(0).toInt(), spy.at(i).at(1).toInt()};
}

class ListViews : public ::testing::Test {
protected:
    // The order matters: file index 0 is main.lua, 1 is motion.lua, and from 2 on no file exists.
    void SetUp() override {
        *prj.sorList << "main.lua"
                     << "motion.lua";
    }
    CScptProject prj;
};

TEST_F(ListViews, BreakpointRowsShowFileNameAndOneBasedLine) {
    CToolsViewBreakPoint view;
    EXPECT_EQ(view.GetCaption(), "调试断点");
    EXPECT_EQ(view.bpTable->rowCount(), 2);
    EXPECT_EQ(view.bpTable->columnCount(), 2);
    // The project comes before the list, because the rows take their file names from it.
    view.PrjChanged(&prj);
    QList<TCodeBreakPoint> list{Bp(1, 0), Bp(7, 41)};
    view.BpListChanged(&list);
    ASSERT_EQ(view.bpTable->rowCount(), 2);
    EXPECT_EQ(view.bpTable->item(0, 0)->text(), "motion.lua");
    EXPECT_EQ(view.bpTable->item(0, 1)->text(), "1");
    EXPECT_EQ(view.bpTable->item(1, 0)->text(), ""); // no such source file
    EXPECT_EQ(view.bpTable->item(1, 1)->text(), "42");

    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    view.TreeViewDbEdit(view.bpTable->model()->index(1, 1));
    view.bpTable->selectRow(0);
    // Despite its name, this call emits the jump of the selected row and removes nothing.
    view.FileDelete();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(Jump(spy, 0), (QList<int>{7, 41}));
    EXPECT_EQ(Jump(spy, 1), (QList<int>{1, 0}));
}

TEST_F(ListViews, ListWithoutProjectEmptiesTheTableAndLeadsNowhere) {
    CToolsViewBreakPoint view;
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    QList<TCodeBreakPoint> list{Bp(0, 3)};
    // Without a project the list is not kept either, so the later calls have nothing to look up.
    view.BpListChanged(&list);
    EXPECT_EQ(view.bpTable->rowCount(), 0);
    EXPECT_EQ(view.listBps, nullptr);
    view.GotoRow(0);
    view.FileDelete(); // no selection
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ListViews, RowsBeyondAShrunkListAndInitialRowsDoNothing) {
    CToolsViewBreakPoint view;
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    // The table starts with two empty rows before any list has arrived, so a double click there
    // meets a null list.
    view.TreeViewDbEdit(view.bpTable->model()->index(1, 0)); // an initial empty row
    view.PrjChanged(&prj);
    QList<TCodeBreakPoint> list{Bp(0, 1), Bp(0, 2)};
    view.BpListChanged(&list);
    // The view holds a pointer to the caller's list and is not told of this change. The table
    // still has two rows, so GotoRow must compare the row with the list's present size.
    list.removeLast();
    view.GotoRow(1);
    view.GotoRow(-1);
    EXPECT_EQ(spy.count(), 0);
    // Row 0 is still valid; its jump shows that the silence before came from the range check.
    view.GotoRow(0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ListViews, FindResultsShowTheLineTextAndEmptySearchEmptiesTheTable) {
    CToolsViewFindResults view;
    EXPECT_EQ(view.GetCaption(), "查找结果");
    EXPECT_EQ(view.bpTable->columnCount(), 3);
    view.PrjChanged(&prj);
    QList<TCodeBreakPoint> hits{Bp(0, 0, "x = 1"), Bp(1, 9, "mc.move(1)")};
    view.BpListChanged(&hits);
    ASSERT_EQ(view.bpTable->rowCount(), 2);
    EXPECT_EQ(view.bpTable->item(0, 0)->text(), "main.lua");
    EXPECT_EQ(view.bpTable->item(0, 1)->text(), "1");
    EXPECT_EQ(view.bpTable->item(1, 2)->text(), "mc.move(1)");
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    // The clicked column does not matter, only the row chooses the hit.
    view.TreeViewDbEdit(view.bpTable->model()->index(1, 2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(Jump(spy, 0), (QList<int>{1, 9}));
    // An empty list leaves no rows at all, not the two empty ones of a new view.
    QList<TCodeBreakPoint> none;
    view.BpListChanged(&none);
    EXPECT_EQ(view.bpTable->rowCount(), 0);
}

TEST(LabelView, AddsDuplicatesShowsOneBasedLinesAndJumps) {
    CToolsViewLabel view;
    EXPECT_EQ(view.GetCaption(), "源码标签");
    EXPECT_EQ(view.bpTable->rowCount(), 2);
    view.AddNewLabel(2, 0, "a.lua", "x = 1");
    view.AddNewLabel(2, 0, "a.lua", "x = 1");
    // The two labels replace the initial empty rows; appended to them they would make four.
    ASSERT_EQ(view.bpTable->rowCount(), 2);
    EXPECT_EQ(view.bpTable->item(1, 0)->text(), "a.lua");
    EXPECT_EQ(view.bpTable->item(1, 1)->text(), "1");
    EXPECT_EQ(view.bpTable->item(1, 2)->text(), "x = 1");
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    view.TreeViewDbEdit(view.bpTable->model()->index(1, 0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(Jump(spy, 0), (QList<int>{2, 0}));
}

TEST(LabelView, StepsCyclicallyForwardAndBack) {
    CToolsViewLabel view;
    // The cursor starts at 0, so the first step forward leads to label 1, not to the first one
    // added. From 2 the third step reaches 3, the number of labels, and wraps to 0.
    view.AddNewLabel(0, 10, "a", "A");
    view.AddNewLabel(1, 20, "b", "B");
    view.AddNewLabel(2, 30, "c", "C");
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    for (int i = 0; i < 3; ++i)
        view.OPLabel(0, 1);
    view.OPLabel(1, 1); // other operation types do nothing
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(Jump(spy, 0), (QList<int>{1, 20}));
    EXPECT_EQ(Jump(spy, 1), (QList<int>{2, 30}));
    EXPECT_EQ(Jump(spy, 2), (QList<int>{0, 10}));

    CToolsViewLabel back;
    back.AddNewLabel(0, 10, "a", "A");
    back.AddNewLabel(1, 20, "b", "B");
    back.AddNewLabel(2, 30, "c", "C");
    QSignalSpy backSpy(&back, SIGNAL(signalGotoLine(int, int)));
    // One step back from 0 gives -1, which wraps to the last label, 2.
    back.OPLabel(0, -1);
    ASSERT_EQ(backSpy.count(), 1);
    EXPECT_EQ(Jump(backSpy, 0), (QList<int>{2, 30}));
}

TEST(LabelView, StepOnEmptyListMovesOnlyTheCursor) {
    CToolsViewLabel view;
    QSignalSpy spy(&view, SIGNAL(signalGotoLine(int, int)));
    view.OPLabel(0, 1);
    EXPECT_EQ(spy.count(), 0);
    // The cursor moves even without labels, so the position must be brought back into range at the
    // next step.
    EXPECT_EQ(view.labelCursor, 1);
    view.AddNewLabel(0, 1, "a", "A");
    view.AddNewLabel(0, 2, "b", "B");
    view.OPLabel(0, 1); // cursor 2 wraps to 0
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(Jump(spy, 0), (QList<int>{0, 1}));
}

TEST(LabelView, DeleteAndClear) {
    CToolsViewLabel view;
    view.LabelClr();
    EXPECT_EQ(view.bpTable->rowCount(), 2); // nothing to clear: initial rows stay
    view.AddNewLabel(0, 1, "a", "A");
    view.AddNewLabel(0, 2, "b", "B");
    view.LabelDel(); // no selection
    EXPECT_EQ(view.labels.size(), 2);
    // The row number is also the index into labels, so deleting row 0 removes "A" and moves "B"
    // up.
    view.bpTable->selectRow(0);
    Click(&view, "btnDel");
    ASSERT_EQ(view.labels.size(), 1);
    EXPECT_EQ(view.labels[0].text, "B");
    // With labels present, clearing takes the table down to no rows; the initial empty ones do not
    // return.
    Click(&view, "btnClear");
    EXPECT_TRUE(view.labels.isEmpty());
    EXPECT_EQ(view.bpTable->rowCount(), 0);
}

} // namespace
