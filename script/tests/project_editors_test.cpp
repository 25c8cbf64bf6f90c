// The project operations that run the property dialog: a new project made only from an accepted dialog and
// never over an existing one; an accepted edit renames the project on disk.
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "project_testutil.h"

using namespace prjtest;

namespace {

// Runs the new-project and property-edit operations with no one at the dialog. A test installs a
// modal runner that gets the dialog, fills its named fields, clicks a button and returns the
// dialog's result; the test then checks the project object and the files under a temporary root. A
// runner serves each later dialog until it is replaced, so a different answer needs another call
// of Answer. It is set on the class, not on one project, and its lambda refers to the fixture or
// to a test's locals, so TearDown has to remove it.
class PropertyDialogTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    AppFolderScope app;
    QString title;

    void TearDown() override { CScptProject::SetModalRunner(nullptr); }

    // Answers the next modal runs: fills the property form (empty texts are left alone) and presses a button.
    void Answer(const QString& name, const QString& author, const QString& desc, const char* button) {
        // Copies the texts, because the dialog runs after this call has returned, and captures
        // this so that title lands in the fixture.
        CScptProject::SetModalRunner([=](QDialog* dlg) {
            title = dlg->windowTitle();
            // A null text, such as QString(), leaves the field alone; an empty string that is not
            // null would clear it.
            if (!name.isNull())
                dlg->findChild<QLineEdit*>("editPrjName")->setText(name);
            if (!author.isNull())
                dlg->findChild<QLineEdit*>("editPrjAuthor")->setText(author);
            if (!desc.isNull())
                dlg->findChild<QPlainTextEdit*>("editPrjDesc")->setPlainText(desc);
            dlg->findChild<QPushButton*>(button)->click();
            return dlg->result();
        });
    }
};

TEST_F(PropertyDialogTest, AcceptedNewProjectIsMadeOnDisk) {
    Answer("motion", "Ann", "two\nlines", "btnCommit");
    CScptProject p;
    // Left-overs that PrjNew must replace: neither the name nor the source may survive in the new
    // project.
    p.prjName = "stale";
    p.sorList->append("old.sc");
    EXPECT_EQ(p.PrjNew(root.path(), &p), 0);
    EXPECT_EQ(title, QString::fromUtf8("工程属性"));
    EXPECT_EQ(p.prjName, "motion");
    EXPECT_TRUE(p.sorList->isEmpty());
    EXPECT_TRUE(QFileInfo(root.path() + "/motion/config").isDir());
    // A second object reads the file back, so these values come from disk and not from p.
    CScptProject q;
    ASSERT_EQ(q.PrjLoad(root.path() + "/motion.prj"), 0);
    EXPECT_EQ(q.prjAuthor, "Ann");
    EXPECT_EQ(q.prjDesc, "two\nlines");
    EXPECT_GT(q.crtTime, 0);
}

TEST_F(PropertyDialogTest, NewProjectFormShowsTheTimeOfCreationAndChineseDefaults) {
    QString shownTime, shownDesc, shownAuthor;
    // The defaults are read before the name is typed, so they are what the form showed on opening.
    CScptProject::SetModalRunner([&](QDialog* dlg) {
        shownTime = dlg->findChild<QLineEdit*>("editPrjCrtTime")->text();
        shownDesc = dlg->findChild<QPlainTextEdit*>("editPrjDesc")->toPlainText();
        shownAuthor = dlg->findChild<QLineEdit*>("editPrjAuthor")->text();
        dlg->findChild<QLineEdit*>("editPrjName")->setText("fresh");
        dlg->findChild<QPushButton*>("btnCommit")->click();
        return dlg->result();
    });
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    CScptProject p;
    ASSERT_EQ(p.PrjNew(root.path(), &p), 0);
    EXPECT_TRUE(shownTime.contains(QString::number(QDate::currentDate().year()))) << shownTime.toStdString();
    // A creation time still at zero would be shown as a date in 1970.
    EXPECT_FALSE(shownTime.contains("1970")) << shownTime.toStdString();
    EXPECT_GE(p.crtTime, before);
    EXPECT_EQ(shownDesc, QString::fromUtf8("新建的脚本工程"));
    EXPECT_EQ(shownAuthor, QString::fromUtf8("作者"));
}

TEST_F(PropertyDialogTest, CancelledOrExistingNewProjectMakesNothing) {
    Answer("motion", QString(), QString(), "btnClose");
    CScptProject p;
    // Cancelling and choosing an existing name give the same code, 20070; a name that is refused
    // gives 20069.
    EXPECT_EQ(p.PrjNew(root.path(), &p), 20070);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/motion.prj"));

    Answer("motion", QString(), QString(), "btnCommit");
    ASSERT_EQ(p.PrjNew(root.path(), &p), 0);
    // A file with known text, to show that the second attempt leaves the existing folder's
    // contents alone.
    WriteBytes(root.path() + "/motion/main.sc", "keep = 1\n");
    CScptProject again;
    EXPECT_EQ(again.PrjNew(root.path(), &again), 20070);
    EXPECT_EQ(FileBytes(root.path() + "/motion/main.sc"), "keep = 1\n");

    Answer("../up", QString(), QString(), "btnCommit");
    CScptProject bad;
    EXPECT_EQ(bad.PrjNew(root.path(), &bad), 20069);
}

TEST_F(PropertyDialogTest, AcceptedEditRenamesTheProject) {
    Answer("first", QString(), QString(), "btnCommit");
    CScptProject p;
    ASSERT_EQ(p.PrjNew(root.path(), &p), 0);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    ASSERT_EQ(p.PrjSave(p.prjPath), 0);
    // Set as if both configurations had been sent; the accepted edit must put them back to 0 so
    // that the next download sends them again.
    p.mcCfgSent = p.taskCfgSent = 1;

    Answer("second", "Bo", QString(), "btnCommit");
    EXPECT_EQ(p.PrjPropEdit(true), 1);
    EXPECT_EQ(p.prjName, "second");
    EXPECT_EQ(p.prjAuthor, "Bo");
    EXPECT_EQ(p.mcCfgSent, 0);
    EXPECT_EQ(p.taskCfgSent, 0);
    EXPECT_TRUE(QFileInfo::exists(root.path() + "/second/test1.sc"));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/first.prj"));

    // A new name is typed but the dialog is closed, so the edit returns 0 and the name stays.
    Answer("third", QString(), QString(), "btnClose");
    EXPECT_EQ(p.PrjPropEdit(true), 0);
    EXPECT_EQ(p.prjName, "second");
}

} // namespace
