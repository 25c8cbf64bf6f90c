// The project tree: nodes and ids, double-click dispatch, the source-file commands and the context menu.
#include "wb_editor_util.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {

QStandardItemModel* Model(CIdeProjectView& v) {
    return qobject_cast<QStandardItemModel*>(v.TreeView()->model());
}

// Searches the whole tree from the first top-level row and stops at one hit. If no node has the
// id, value(0) gives an invalid index instead of failing.
QModelIndex Node(CIdeProjectView& v, int id) {
    QStandardItemModel* m = Model(v);
    const QModelIndexList hits =
        m->match(m->index(0, 0), CIdeProjectView::kNodeIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.value(0);
}

// Records the title of every project editor the project operations run, and cancels it.
struct ModalTitles {
    // The runner stores "title|class" for each dialog and returns 0 instead of running it, so the
    // project stays unchanged. It captures this object's address, so the object must not be moved.
    ModalTitles() {
        CScptProject::SetModalRunner([this](QDialog* d) {
            titles << d->windowTitle() + "|" + d->metaObject()->className();
            return 0;
        });
    }
    // Goes back to no runner at all and not to an earlier one, so two of these must not overlap.
    ~ModalTitles() { CScptProject::SetModalRunner(nullptr); }
    QStringList titles;
};

TEST(WbEditorTree, BuildsNodesWithIdsInOrder) {
    ViewWithProject w(ThreeSources());
    QStandardItemModel* m = Model(w.view);
    ASSERT_EQ(m->rowCount(), 1);
    QStandardItem* root = m->item(0);
    EXPECT_EQ(root->text(), "demo");
    EXPECT_EQ(root->data(101).toInt(), 1);
    const QStringList captions{"控制器配置", "任务配置",   "总线扩展", "HMI",
                               "工艺文件",   "脚本源文件", "ReadMe"};
    // Ids do not follow the row order: the source folder sits in row 5 but has id 0, and ReadMe
    // comes last with id 6.
    const QList<int> ids{2, 3, 5, 7, 8, 0, 6};
    ASSERT_EQ(root->rowCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(root->child(i)->text(), captions[i]);
        EXPECT_EQ(root->child(i)->data(101).toInt(), ids[i]) << captions[i].toStdString();
        EXPECT_FALSE(root->child(i)->icon().isNull()) << captions[i].toStdString();
    }
    QStandardItem* folder = root->child(5);
    ASSERT_EQ(folder->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folder->child(i)->text(), w.sample.prj.sorList->at(i));
        // A source node's id is 1000 plus its position in sorList, so 1002 means the third file.
        // Later tests pick sources this way.
        EXPECT_EQ(folder->child(i)->data(101).toInt(), 1000 + i);
    }
    EXPECT_TRUE(w.view.TreeView()->isExpanded(folder->index()));
}

TEST(WbEditorTree, RebuildKeepsOneModelAndEmitsProjectChanged) {
    ViewWithProject w(ThreeSources());
    // A QPointer turns null when its object is destroyed, which shows below that the rebuild
    // deletes the old model and does not just detach it.
    QPointer<QAbstractItemModel> first = w.view.TreeView()->model();
    CScptProject* seen = nullptr;
    QObject::connect(&w.view, &CIdeProjectView::signalPrjChanged, [&](CScptProject* p) { seen = p; });
    w.view.BuildPrjTree(&w.sample.prj);
    EXPECT_EQ(seen, &w.sample.prj);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w.view.TreeView()->findChildren<QStandardItemModel*>().size(), 1);
    // The rebuild opens the first source again.
    EXPECT_EQ(w.view.CurrentFileIndex(), 0);
}

TEST(WbEditorTree, EmptyProjectShowsEmptyFolderAndOpensNothing) {
    ViewWithProject w({});
    QStandardItem* folder = Model(w.view)->item(0)->child(5);
    EXPECT_EQ(folder->text(), "脚本源文件");
    EXPECT_EQ(folder->rowCount(), 0);
    EXPECT_EQ(w.view.CurrentFileIndex(), -1);
    EXPECT_EQ(w.view.SlotEditor(0), nullptr);
}

TEST(WbEditorTree, DoubleClickDispatchesByNodeId) {
    ViewWithProject w(ThreeSources());
    // The HMI case has an empty title, and every string starts with an empty one, so only its
    // class is really checked.
    const struct {
        int id;
        const char* expected; // title|class of the editor run, or "" for none
    } cases[] = {
        {1, "工程属性|CDlgContain"},
        {2, "控制器配置|CDlgContain"},
        {3, "任务配置|CDlgContain"},
        {7, "|CPrjHMIEditor"},
        {5, ""},
        {8, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so the titles belong to one double click.
        ModalTitles modal;
        const QModelIndex index =
            c.id == 0 ? Node(w.view, 1).model()->index(5, 0, Node(w.view, 1)) : Node(w.view, c.id);
        ASSERT_TRUE(index.isValid()) << c.id;
        w.view.TreeViewDbEdit(index);
        if (*c.expected) {
            ASSERT_EQ(modal.titles.size(), 1) << c.id;
            EXPECT_TRUE(modal.titles[0].endsWith(QString::fromUtf8(c.expected).section('|', 1)))
                << modal.titles[0].toStdString();
            const QString title = QString::fromUtf8(c.expected).section('|', 0, 0);
            EXPECT_TRUE(modal.titles[0].startsWith(title)) << modal.titles[0].toStdString();
        } else {
            EXPECT_TRUE(modal.titles.isEmpty()) << c.id;
        }
    }
}

TEST(WbEditorTree, DoubleClickOnSourceOpensItAndReadMeOpensChangeLog) {
    ViewWithProject w(ThreeSources());
    // Id 1002 leads to index 2, the position in the source list that the editor reports as
    // current.
    w.view.TreeViewDbEdit(Node(w.view, 1002));
    EXPECT_EQ(w.view.CurrentFileIndex(), 2);
    EXPECT_EQ(w.Ed()->text(), "local Speed = 10\nprint(Speed)\n");

    QString opened;
    // Notes the class of the dialog that the ReadMe node opens and cancels it, so the test does
    // not block.
    ExecAnswer answer([&](QDialog* d) {
        opened = d->metaObject()->className();
        return 0;
    });
    w.view.TreeViewDbEdit(Node(w.view, 6));
    EXPECT_EQ(opened, "CTextEditer");
}

TEST(WbEditorTree, NewSorAddsFileAndOpensIt) {
    ViewWithProject w(ThreeSources());
    w.view.NewSor();
    ASSERT_EQ(w.sample.prj.sorList->size(), 4);
    EXPECT_EQ(w.sample.prj.sorList->last(), "test1.sc");
    // The new file is appended as the fourth source and becomes the current one; its node id is
    // therefore 1003.
    EXPECT_EQ(w.view.CurrentFileIndex(), 3);
    EXPECT_TRUE(QFileInfo::exists(w.sample.Source(3)));
    EXPECT_EQ(Node(w.view, 1003).data().toString(), "test1.sc");
}

TEST(WbEditorTree, DelSorAsksAndDeletesOnlyOnYes) {
    ViewWithProject w(ThreeSources());
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1001));
    {
        MsgBoxAnswer no(QMessageBox::No);
        w.view.DelSor();
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, "删除源文件警告");
        EXPECT_EQ(no.boxes[0].text, "您确定要删除选择的源文件吗?");
        EXPECT_EQ(no.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(w.sample.prj.sorList->size(), 3);
    }
    MsgBoxAnswer yes(QMessageBox::Yes);
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1001));
    // Taken before the deletion, because afterwards index 1 belongs to io.sc.
    const QString path = w.sample.Source(1);
    w.view.DelSor();
    EXPECT_EQ(*w.sample.prj.sorList, (QStringList{"main.sc", "io.sc"}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(Model(w.view)->item(0)->child(5)->rowCount(), 2);
}

TEST(WbEditorTree, DeleteAndRenameIgnoreNonSourceNodes) {
    ViewWithProject w(ThreeSources());
    w.view.TreeView()->setCurrentIndex(Node(w.view, 2));
    MsgBoxAnswer yes(QMessageBox::Yes);
    InputAnswer input("other");
    w.view.DelSor();
    w.view.SorRename();
    EXPECT_TRUE(yes.boxes.empty());
    EXPECT_TRUE(input.titles.isEmpty());
    EXPECT_EQ(w.sample.prj.sorList->size(), 3);
}

TEST(WbEditorTree, SorRenameAsksAndRenames) {
    ViewWithProject w(ThreeSources());
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1002));
    {
        // The second argument is the dialog result, and 0 means cancelled, so the typed name must
        // not be used.
        InputAnswer cancel("ignored", 0);
        w.view.SorRename();
        EXPECT_EQ(w.sample.prj.sorList->at(2), "io.sc");
    }
    InputAnswer input("motion");
    w.view.SorRename();
    ASSERT_EQ(input.titles.size(), 1);
    EXPECT_EQ(input.titles[0], "重命名");
    EXPECT_EQ(input.labels[0], "请输入新的文件名");
    EXPECT_EQ(input.initials[0], "");
    EXPECT_EQ(w.sample.prj.sorList->at(2), "motion.sc");
    // Renaming adds the ".sc" ending and keeps the file's position, so the node is still found
    // under the same id.
    EXPECT_EQ(Node(w.view, 1002).data().toString(), "motion.sc");
}

// Adding, deleting or renaming a source rebuilds the tree, which reloads every editor from disk: unsaved
// edits are written first so that they survive.
TEST(WbEditorTree, SourceListChangesKeepUnsavedEdits) {
    ViewWithProject w(ThreeSources());
    w.Ed()->append("-- typed before adding\n");
    w.view.NewSor();
    // Looks at the disk before the file is opened again, which shows that the edit was saved by
    // NewSor itself.
    EXPECT_TRUE(ReadText(w.sample.Source(0)).contains("-- typed before adding"));
    // NewSor has made the new file current, so the first source must be opened again to see its
    // reloaded text.
    w.view.OpenSorFile(0);
    EXPECT_TRUE(w.Ed()->text().contains("-- typed before adding"));

    w.view.OpenSorFile(2);
    w.Ed()->append("-- typed before renaming\n");
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1002));
    {
        InputAnswer input("motion");
        w.view.SorRename();
    }
    ASSERT_EQ(w.sample.prj.sorList->at(2), "motion.sc");
    EXPECT_TRUE(ReadText(w.sample.Source(2)).contains("-- typed before renaming"));

    w.view.OpenSorFile(1);
    w.Ed()->append("-- typed before deleting another\n");
    // Here the edited file is index 1 while the file to delete is index 2. The deleted one comes
    // later in the list, so index 1 still names the edited file afterwards.
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1002));
    MsgBoxAnswer yes(QMessageBox::Yes);
    w.view.DelSor();
    ASSERT_EQ(w.sample.prj.sorList->size(), 3);
    EXPECT_TRUE(ReadText(w.sample.Source(1)).contains("-- typed before deleting another"));
}

TEST(WbEditorTree, CommandsDoNothingWithoutProject) {
    CIdeProjectView view;
    ModalTitles modal;
    MsgBoxAnswer yes(QMessageBox::Yes);
    // Runs project commands 1 to 6, none of which may open an editor while no project is set.
    for (int cmd = 1; cmd <= 6; ++cmd)
        view.PrjCmd(cmd);
    view.NewSor();
    view.DelSor();
    view.EditSor();
    view.TreeViewDbEdit(QModelIndex());
    EXPECT_TRUE(modal.titles.isEmpty());
    EXPECT_TRUE(yes.boxes.empty());
    EXPECT_EQ(view.CurrentFileIndex(), -1);
}

TEST(WbEditorTree, ContextMenuHoldsEntriesInOrder) {
    CIdeProjectView view;
    QStringList texts;
    for (QAction* a : view.TreeMenu()->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    // The menu and its entries exist before a project is loaded; separators are written as "-" so
    // that their places are checked too.
    EXPECT_EQ(texts, (QStringList{"增加源文件", "编辑源文件", "删除源文件", "修改源文件名", "-", "工程属性",
                                  "任务配置", "控制器配置", "-", "打开工程所在目录"}));
}

TEST(WbEditorTree, ContextMenuEntriesRunTheirCommands) {
    ViewWithProject w(ThreeSources());
    ModalTitles modal;
    // The list includes the separators, so the first one takes index 4 and 工程属性 is index 5.
    const QList<QAction*> actions = w.view.TreeMenu()->actions();
    actions[5]->trigger(); // 工程属性
    actions[6]->trigger(); // 任务配置
    actions[7]->trigger(); // 控制器配置
    ASSERT_EQ(modal.titles.size(), 3);
    EXPECT_TRUE(modal.titles[0].startsWith("工程属性"));
    EXPECT_TRUE(modal.titles[1].startsWith("任务配置"));
    EXPECT_TRUE(modal.titles[2].startsWith("控制器配置"));
    // The edit entry opens the source of the current tree node, so 1001 makes file 1 current.
    w.view.TreeView()->setCurrentIndex(Node(w.view, 1001));
    actions[1]->trigger(); // 编辑源文件
    EXPECT_EQ(w.view.CurrentFileIndex(), 1);
}

} // namespace

namespace {

// Sends a right click to the view and tells whether the tree menu came up. The zero timer closes
// the menu as soon as its event loop runs; otherwise a blocking menu would never return from
// sendEvent.
bool RunsMenuOnRightClick(CIdeProjectView& view) {
    bool shown = false;
    QMetaObject::Connection c = QObject::connect(view.TreeMenu(), &QMenu::aboutToShow, [&] {
        shown = true;
        QTimer::singleShot(0, view.TreeMenu(), &QMenu::close);
    });
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&view, &ev);
    // The connected lambda refers to local variables, so it must be cut off before this function
    // returns.
    QObject::disconnect(c);
    // The event must be accepted exactly when the menu was shown, so that an unused click stays
    // free for others to handle.
    EXPECT_EQ(ev.isAccepted(), shown);
    return shown;
}

TEST(WbEditorTree, RightClickRunsTreeMenuOnlyWithProject) {
    CIdeProjectView bare;
    bare.show();
    EXPECT_FALSE(RunsMenuOnRightClick(bare));
    ViewWithProject w(ThreeSources());
    w.view.show();
    EXPECT_TRUE(RunsMenuOnRightClick(w.view));
}

} // namespace
