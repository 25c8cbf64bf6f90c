// Task dialog and project property dialog: showing and storing tasks, the work-task check, the period
// arithmetic, the default task.cfg, and the property form in both modes.
#include "config_testutil.h"
#include "dlgcontain.h"
#include "prjcfgrecords.h"
#include "scptprjpropdlg.h"
#include "scptprjtaskedit.h"
#include "scptproject.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstring>

namespace {

// Drives the task dialog and the project property dialog through their child controls, found by
// object name, and compares the project before and after. Both fixtures fill a project, and the
// tests hand it to the dialog and place the dialog in a frame, whose visibility shows whether a
// button closed it. Edits stay in the dialog until they are committed: the task dialog writes the
// project on its commit button, the property dialog in a separate CommitProp call. The task tests
// also point the application folder at a temporary one, so that task.cfg is written there.
class TaskEdit : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("app/config"));
        PrjSetAppFolder(dir.filePath(QStringLiteral("app")));
        PrjTaskDefaults(project.task, project.exTask);
        // With every priority at zero, the record set below is the one task that has a priority.
        // Tests can then remove the last work task just by clearing task[0].
        for (TPrjTaskRec& t : project.task)
            t.prio = 0;
        project.task[0] = TPrjTaskRec{0, 3, 11, 12};
        // A marker in a record that the form does not edit; the period test looks for it after the
        // commit.
        project.exTask[5] = TPrjTaskRec{7, 7, 7, 7};
    }
    // The folder is set through a free function and would outlast the fixture, so it is reset
    // before the temporary folder is deleted.
    void TearDown() override { PrjSetAppFolder(QString()); }
    // InitTasks reads the project here, so a test that needs other records must change them before
    // it calls Open.
    void Open() {
        edit = new CScptPrjTaskEdit;
        edit->InitTasks(&project);
        frame.SetWidget(edit);
        frame.show();
    }
    // Calls the slot directly with a model index, so no mouse event or visible row is needed. Rows
    // count from 0 while the shown task names count from 1: row 4 is task5_main().
    void Click(int row) { edit->itemClicked(Child<QListView>(edit, "listViewTask")->model()->index(row, 0)); }
    void Press(const char* button) { Child<QPushButton>(edit, button)->click(); }
    QComboBox* Type() { return Child<QComboBox>(edit, "comboBoxTaskType"); }
    QComboBox* Prio() { return Child<QComboBox>(edit, "comboBoxTaskPrio"); }
    QSpinBox* Cycle() { return Child<QSpinBox>(edit, "editCycTaskCyc"); }
    QString TaskCfg() const { return dir.filePath(QStringLiteral("app/config/task.cfg")); }

    QTemporaryDir dir;
    CScptProject project;
    CDlgContain frame;
    CScptPrjTaskEdit* edit = nullptr;
};

TEST_F(TaskEdit, ShowsTheFirstTask) {
    Open();
    EXPECT_EQ(edit->CurrentTask(), 0);
    EXPECT_EQ(Prio()->currentIndex(), 3);
    EXPECT_EQ(Type()->currentText(), QString::fromUtf8("工作任务"));
    EXPECT_EQ(Child<QLineEdit>(edit, "editMainFun")->text(), QStringLiteral("task1_main()"));
    EXPECT_EQ(Cycle()->value(), 1000);
    EXPECT_EQ(Child<QLineEdit>(edit, "editCycTaskMain")->text(), QStringLiteral("tm_task1_main()"));
    auto* list = Child<QListView>(edit, "listViewTask");
    ASSERT_EQ(list->model()->rowCount(), 24);
    EXPECT_EQ(list->model()->index(23, 0).data().toString(), QString::fromUtf8(" 任务  24"));
    // The combo index is the priority itself: 25 entries for 0 to 24, where 0 means not valid and
    // 1 is the lowest.
    ASSERT_EQ(Prio()->count(), 25);
    EXPECT_EQ(Prio()->itemText(0), QString::fromUtf8("无效"));
    EXPECT_EQ(Prio()->itemText(1), QString::fromUtf8("1(最低)"));
    EXPECT_EQ(Prio()->itemText(23), QStringLiteral("23"));
}

TEST_F(TaskEdit, NoWorkTaskIsRefusedUntilOneIsDefined) {
    BoxRecorder boxes;
    project.task[0].prio = 0;
    // Its priority of 9 is valid, so the refusal below must come from its type 1 and not from a
    // missing priority.
    project.task[1] = TPrjTaskRec{1, 9, 0, 0}; // an initialisation task is not a work task
    Open();
    Press("btnCommit");
    EXPECT_EQ(edit->IsAccepted(), 0);
    EXPECT_TRUE(frame.isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8("错误"));
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("没有定义工作任务"));
    EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(project.task[0].prio, 0);

    // The refused dialog stays usable. Type 0 with the lowest valid priority, 1, is enough to pass
    // the check on the second press.
    Click(2);
    Type()->setCurrentIndex(0);
    Prio()->setCurrentIndex(1);
    Press("btnCommit");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(edit->IsAccepted(), 1);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(project.task[2].type, 0);
    EXPECT_EQ(project.task[2].prio, 1);
    EXPECT_EQ(project.task[1].type, 1);
}

TEST_F(TaskEdit, PeriodIsStoredSplitAndShownAgain) {
    Open();
    Cycle()->setValue(25000);
    // Selecting another row stores the form in the dialog's working copy, which ExTasks() shows
    // before any commit. The period is split as 25000 = 2 * 10000 + 5000, with the 2 in type and
    // the 5000 in prio.
    Click(4);
    EXPECT_EQ(edit->ExTasks()[0].type, 2);
    EXPECT_EQ(edit->ExTasks()[0].prio, 5000);
    // The period does not belong to the selected task, so it reads the same after the switch to
    // row 4.
    EXPECT_EQ(Cycle()->value(), 25000);
    Press("btnCommit");
    EXPECT_EQ(project.exTask[0].type, 2);
    EXPECT_EQ(project.exTask[0].prio, 5000);
    EXPECT_EQ(project.exTask[0].prm, 0);
    EXPECT_EQ(project.exTask[5].prio, 7); // records 1..23 carried
}

TEST_F(TaskEdit, PriorityAboveTopIsShownAndStoredAsTop) {
    // The list ends at index 24, so a stored 30 has no entry of its own. It is shown as 24, and
    // leaving the row writes that 24 into the working copy.
    project.task[1] = TPrjTaskRec{0, 30, 0, 0};
    Open();
    Click(1);
    EXPECT_EQ(Prio()->currentIndex(), 24);
    Click(0);
    EXPECT_EQ(edit->Tasks()[1].prio, 24);
}

TEST_F(TaskEdit, EditsSurviveSwitchingTasks) {
    Open();
    Type()->setCurrentIndex(1);
    Prio()->setCurrentIndex(12);
    Cycle()->setValue(4321);
    Click(4);
    EXPECT_EQ(Child<QLineEdit>(edit, "editMainFun")->text(), QStringLiteral("task5_main()"));
    EXPECT_EQ(Cycle()->value(), 4321);
    Prio()->setCurrentIndex(2);
    // Going back to row 0 stores row 4 and reloads row 0 from the working copy; the project still
    // holds the old values at this point.
    Click(0);
    EXPECT_EQ(Type()->currentIndex(), 1);
    EXPECT_EQ(Prio()->currentIndex(), 12);
    Press("btnCommit");
    EXPECT_EQ(project.task[0].type, 1);
    EXPECT_EQ(project.task[0].prio, 12);
    EXPECT_EQ(project.task[0].prm, 11); // the parameters pass through
    EXPECT_EQ(project.task[0].prm2, 12);
    EXPECT_EQ(project.task[4].prio, 2);
    EXPECT_EQ(PrjCyclicPeriod(project.exTask[0]), 4321);
}

TEST_F(TaskEdit, CloseLeavesTheProjectUnchanged) {
    Open();
    Prio()->setCurrentIndex(20);
    Press("btnClose");
    EXPECT_EQ(edit->IsAccepted(), 0);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(project.task[0].prio, 3);
}

TEST_F(TaskEdit, DefaultWritesOnlyTheTaskTable) {
    Open();
    Prio()->setCurrentIndex(7);
    Cycle()->setValue(77777);
    Press("btnDefault");
    const QByteArray bytes = FileBytes(TaskCfg());
    // 24 tasks of four 16-bit values make 24 * 8 = 192 bytes. The period of 77777 set above has no
    // place in this file.
    ASSERT_EQ(bytes.size(), 192);
    // Type 0, priority 7 and the parameters 11 and 12, low byte first. The explicit length of 8 is
    // needed because the literal starts with a zero byte, where a plain C string would end.
    EXPECT_EQ(bytes.left(8), QByteArray("\x00\x00\x07\x00\x0b\x00\x0c\x00", 8));
    EXPECT_EQ(bytes.mid(8, 8), QByteArray(8, '\0'));
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(edit->IsAccepted(), 0);
    EXPECT_EQ(project.task[0].prio, 3);
}

TEST_F(TaskEdit, DefaultWithoutWorkTaskWritesNothing) {
    BoxRecorder boxes;
    Open();
    // Priority 0 on the sole work task makes the check fail, and the check must run before the
    // file is created.
    Prio()->setCurrentIndex(0);
    Press("btnDefault");
    EXPECT_FALSE(QFile::exists(TaskCfg()));
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Fixture of the property dialog. It only creates the dialog; each test calls InitProp itself,
// because the read-only flag passed there decides which controls are locked.
class PropDlg : public ::testing::Test {
protected:
    void SetUp() override {
        project.prjName = QStringLiteral("demo");
        project.prjDesc = QStringLiteral("line one\nline two");
        project.prjAuthor = QStringLiteral("someone");
        project.prjPath = QStringLiteral("/tmp/projects");
        // The two times differ, so a form that swapped the creation and modification fields would
        // fail.
        project.crtTime = 1700000000123LL;
        project.modTime = 1800000000456LL;
        dlg = new CScptPrjPropDlg;
    }
    CScptProject project;
    CDlgContain frame;
    CScptPrjPropDlg* dlg = nullptr;
};

TEST_F(PropDlg, FillsTheFormFromTheProject) {
    dlg->InitProp(&project, false);
    frame.SetWidget(dlg);
    EXPECT_EQ(Child<QLineEdit>(dlg, "editPrjName")->text(), QStringLiteral("demo"));
    EXPECT_EQ(Child<QPlainTextEdit>(dlg, "editPrjDesc")->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(Child<QLineEdit>(dlg, "editPrjAuthor")->text(), QStringLiteral("someone"));
    EXPECT_EQ(Child<QLineEdit>(dlg, "editPrjPath")->text(), QStringLiteral("/tmp/projects"));
    EXPECT_EQ(Child<QLineEdit>(dlg, "editPrjCrtTime")->text(),
              QDateTime::fromMSecsSinceEpoch(1700000000123LL).toString());
    EXPECT_EQ(Child<QLineEdit>(dlg, "editPrjModTime")->text(),
              QDateTime::fromMSecsSinceEpoch(1800000000456LL).toString());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "editPrjCrtTime")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dlg, "btnPathBsw")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dlg, "editPrjPath")->isReadOnly());
    // The frame is not shown in this test, so isVisible would be false for any button. isHidden
    // tells whether the button itself was hidden.
    EXPECT_FALSE(Child<QPushButton>(dlg, "btnCommit")->isHidden());
    EXPECT_TRUE(Child<QLineEdit>(dlg, "editPrjName")->isEnabled());
}

TEST_F(PropDlg, ReadOnlyHidesCommitAndLocksTheTexts) {
    dlg->InitProp(&project, true);
    frame.SetWidget(dlg);
    EXPECT_TRUE(Child<QPushButton>(dlg, "btnCommit")->isHidden());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "editPrjName")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "editPrjAuthor")->isEnabled());
    EXPECT_FALSE(Child<QPlainTextEdit>(dlg, "editPrjDesc")->isEnabled());
}

TEST_F(PropDlg, CommitAcceptsAndCommitPropCopiesTheEdits) {
    dlg->InitProp(&project, false);
    frame.SetWidget(dlg);
    frame.show();
    Child<QLineEdit>(dlg, "editPrjName")->setText(QStringLiteral("renamed"));
    Child<QLineEdit>(dlg, "editPrjAuthor")->setText(QStringLiteral("other"));
    Child<QPlainTextEdit>(dlg, "editPrjDesc")->setPlainText(QStringLiteral("new\ntext"));
    Child<QPushButton>(dlg, "btnCommit")->click();
    EXPECT_EQ(dlg->IsAccepted(), 1);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(project.prjName, QStringLiteral("demo")); // the project changes only through CommitProp
    // The accepted dialog keeps its edits after the frame has closed, so the caller can still copy
    // them into the project here.
    dlg->CommitProp(&project);
    EXPECT_EQ(project.prjName, QStringLiteral("renamed"));
    EXPECT_EQ(project.prjAuthor, QStringLiteral("other"));
    EXPECT_EQ(project.prjDesc, QStringLiteral("new\ntext"));
    EXPECT_EQ(project.prjPath, QStringLiteral("/tmp/projects"));
}

TEST_F(PropDlg, CloseIsNotAccepted) {
    dlg->InitProp(&project, false);
    frame.SetWidget(dlg);
    frame.show();
    Child<QPushButton>(dlg, "btnClose")->click();
    EXPECT_EQ(dlg->IsAccepted(), 0);
    EXPECT_FALSE(frame.isVisible());
}

} // namespace
