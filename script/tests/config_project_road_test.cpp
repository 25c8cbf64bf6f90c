// The project's modal editors on the configuration dialogs: a test answers the modal run by pressing the
// dialog's buttons, then checks the project and its files.
#include "config_testutil.h"
#include "prjcfgrecords.h"
#include "scptproject.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <functional>

namespace {

class ProjectEditors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("app/config"));
        QDir(dir.path()).mkpath(QStringLiteral("prj/demo/config"));
        PrjSetAppFolder(dir.filePath(QStringLiteral("app")));
        project.prjName = QStringLiteral("demo");
        project.prjPath = dir.filePath(QStringLiteral("prj"));
        project.prjStorePath = dir.filePath(QStringLiteral("prj/demo/"));
        // Both flags start at 1, so a commit that clears them to 0 can be told from an editor that
        // leaves them alone.
        project.mcCfgSent = 1;
        project.taskCfgSent = 1;
        // With a valid default in place the controller editor can create the missing project copy
        // when it opens.
        TPrjMcCfg factory;
        PrjMcCfgFactoryDefault(&factory);
        ASSERT_EQ(WriteMcCfg(dir.filePath(QStringLiteral("app/config/mc.cfg")), &factory), 0);
    }
    void TearDown() override {
        // The runner is static and its lambda holds a pointer to this fixture, so it must be
        // removed before the fixture is destroyed.
        CScptProject::SetModalRunner(nullptr);
        PrjSetAppFolder(QString());
    }
    // The modal run: act on the dialog's controls, then report what exec() would have returned.
    void Answer(std::function<void(QDialog*)> act) {
        // The action is captured by value because the parameter is gone when the editor runs
        // later. The title is saved before the action, and the result is read after it, once a
        // button has set it.
        CScptProject::SetModalRunner([this, act](QDialog* dlg) {
            title = dlg->windowTitle();
            act(dlg);
            return dlg->result();
        });
    }
    static void Press(QDialog* dlg, const char* button) { Child<QPushButton>(dlg, button)->click(); }

    QTemporaryDir dir;
    CScptProject project;
    QString title;
};

// One edit followed from the control to the file; the sent flag drops to 0 because the stored
// configuration changed.
TEST_F(ProjectEditors, ControllerConfigurationCommitReachesTheProjectFile) {
    Answer([](QDialog* dlg) {
        Child<QDoubleSpinBox>(dlg, "numSmooth")->setValue(3.5);
        Press(dlg, "btnCommit");
    });
    EXPECT_EQ(project.PrjMcCfgEdit(), 0);
    EXPECT_EQ(title, QString::fromUtf8("控制器配置"));
    EXPECT_EQ(project.mcCfgSent, 0);
    TPrjMcCfg rec;
    ASSERT_EQ(ReadMcCfg(dir.filePath(QStringLiteral("prj/demo/config/mc.cfg")), &rec), 0);
    EXPECT_FLOAT_EQ(rec.axis[0].smooth, 3.5f);
}

// Two ways to end without a stored change, closing and a failed write. Both must keep the flag at
// 1.
TEST_F(ProjectEditors, ControllerConfigurationClosedOrNotWrittenLeavesTheFlag) {
    Answer([](QDialog* dlg) { Press(dlg, "btnClose"); });
    project.PrjMcCfgEdit();
    EXPECT_EQ(project.mcCfgSent, 1);

    BoxRecorder boxes;
    // Without the folder the commit cannot write, so it raises one message box and is not
    // accepted.
    QDir(dir.filePath(QStringLiteral("prj/demo/config"))).removeRecursively();
    Answer([](QDialog* dlg) { Press(dlg, "btnCommit"); });
    project.PrjMcCfgEdit();
    EXPECT_EQ(project.mcCfgSent, 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The task editor changes the project's tables in memory. The cyclic period is stored split in
// base 10000, so 20000 becomes type 2 and prio 0.
TEST_F(ProjectEditors, TaskCommitChangesTheTablesAndClearsTheFlag) {
    Answer([](QDialog* dlg) {
        Child<QComboBox>(dlg, "comboBoxTaskPrio")->setCurrentIndex(9);
        Child<QSpinBox>(dlg, "editCycTaskCyc")->setValue(20000);
        Press(dlg, "btnCommit");
    });
    EXPECT_EQ(project.PrjTaskEdit(), 0);
    EXPECT_EQ(title, QString::fromUtf8("任务配置"));
    EXPECT_EQ(project.taskCfgSent, 0);
    EXPECT_EQ(project.task[0].prio, 9);
    EXPECT_EQ(project.exTask[0].type, 2);
    EXPECT_EQ(project.exTask[0].prio, 0);
}

// No hmi.cfg exists beforehand, so the commit creates it. The address 10 was never edited and
// comes from the defaults.
TEST_F(ProjectEditors, HmiCommitWritesTheProjectHmiFile) {
    Answer([](QDialog* dlg) {
        Child<QComboBox>(dlg, "comboBoxHmiType")->setCurrentIndex(3);
        Child<QSpinBox>(dlg, "numSlvPort")->setValue(502);
        Press(dlg, "btnCommit");
    });
    EXPECT_EQ(project.PrjHMIEdit(false), 0);
    TPrjHmiCfg rec;
    ASSERT_EQ(ReadHmiCfg(dir.filePath(QStringLiteral("prj/demo/config/hmi.cfg")), &rec), 0);
    EXPECT_EQ(rec.hmiType, 3);
    EXPECT_EQ(rec.slvPort, 502);
    EXPECT_EQ(rec.slvAddr, 10);
}

TEST_F(ProjectEditors, ReadOnlyPropertiesChangeNothing) {
    Answer([](QDialog* dlg) {
        // isHidden() reports that the button itself was hidden. Testing for not visible would also
        // succeed for a dialog that is simply not on screen.
        EXPECT_TRUE(Child<QPushButton>(dlg, "btnCommit")->isHidden());
        Press(dlg, "btnClose");
    });
    EXPECT_EQ(project.PrjPropEdit(false), 0);
    EXPECT_EQ(title, QString::fromUtf8("工程属性"));
    EXPECT_EQ(project.prjName, QStringLiteral("demo"));
}

} // namespace
