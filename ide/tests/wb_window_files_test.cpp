// The workbench and the user's files: a project file that cannot be read is named and never saved over,
// a project open in another instance is offered read-only, a source changed on disk since it was loaded
// is not overwritten without asking, and a source that cannot be read is never saved over.
#include "ideprojectview.h"
#include "kvsavefile.h"
#include "scptedit.h"
#include "shell_testutil.h"
#include "shellpaths.h"
#include "wb_window_fixture.h"

#include <QLineEdit>
#include <QLockFile>
#include <QSysInfo>
#include <sys/stat.h>

using namespace wbtest;

namespace {

class WbFilesTest : public WbFixture {
protected:
    int LogsWith(const QString& part) const { return logs.filter(part).size(); }
    QString LockOf(const QString& prjFile) const {
        const QFileInfo info(prjFile);
        return info.absolutePath() + "/" + info.completeBaseName() + "/" + CScptViewDebug::kPrjLockName;
    }
    // A new window opens prjFile without a question, for writing.
    void ExpectOpensForWriting(const QString& prjFile) {
        MakeWindow(1);
        boxes.clear();
        w->LoadPrj(prjFile);
        EXPECT_TRUE(boxes.isEmpty());
        ASSERT_NE(w->Project(), nullptr);
        EXPECT_FALSE(w->ProjectView()->IsProjectReadOnly());
    }
    QString SourceOf(const QString& prjFile) const {
        const QFileInfo info(prjFile);
        return info.absolutePath() + "/" + info.completeBaseName() + "/main.sc";
    }
};

TEST_F(WbFilesTest, ProjectFileThatCannotBeReadIsNamedAndNeverSavedOver) {
    MakeWindow(1);
    const QString good = MakeProject("good", "-- good\n");
    const QString bad = MakeProject("bad", "-- bad\n");
    const QByteArray whole = prjtest::FileBytes(bad);
    const struct {
        const char* name;
        QByteArray bytes;
    } damages[] = {
        {"cut short", whole.left(whole.size() / 2)},
        {"empty", QByteArray()},
        {"another root", "<Other/>"},
    };
    for (bool withOpenProject : {false, true}) {
        for (const auto& d : damages) {
            delete w;
            MakeWindow(1);
            if (withOpenProject)
                w->LoadPrj(good);
            CScptProject* before = w->Project();
            prjtest::WriteBytes(bad, d.bytes);
            logs.clear();
            w->LoadPrj(bad);
            EXPECT_EQ(LogsWith(QStringLiteral("工程文件无法读取：") + QDir::toNativeSeparators(bad)), 1) << d.name;
            EXPECT_EQ(w->Project(), before) << d.name; // the project open before stays
            w->SavePrj();
            EXPECT_EQ(prjtest::FileBytes(bad), d.bytes) << d.name;
        }
    }
}

// Each step goes on only once what it needs holds (the project open read-only) before it tries to write,
// and a project dialog reached by mistake is answered and seen, never left waiting for a user; the last
// lock probe counts no lock stale by its age, however long a slow (sanitizer) run took.
TEST_F(WbFilesTest, ProjectOpenInAnotherInstanceIsOfferedReadOnly) {
    MakeWindow(1);
    const QString file = MakeProject("shared", "-- shared\n");
    const QByteArray prjBytes = prjtest::FileBytes(file), srcBytes = prjtest::FileBytes(SourceOf(file));
    QLockFile other(LockOf(file)); // the other instance
    ASSERT_TRUE(other.tryLock(0));
    const struct {
        QMessageBox::StandardButton answer;
        bool opened;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const auto& c : cases) {
        delete w;
        MakeWindow(1);
        boxes.clear();
        boxAnswer = c.answer;
        w->LoadPrj(file);
        EXPECT_EQ(boxes, QStringList({QStringLiteral("工程已打开")}));
        ASSERT_EQ(w->Project() != nullptr, c.opened);
        if (!c.opened)
            continue;
        CIdeProjectView* pv = w->ProjectView();
        ASSERT_TRUE(pv->IsProjectReadOnly());
        EXPECT_TRUE(pv->CurrentEditor()->isReadOnly());
        logs.clear();
        w->SavePrj();
        EXPECT_EQ(LogsWith(QStringLiteral("工程以只读方式打开")), 1);
        pv->CurrentEditor()->setReadOnly(false); // even an edit that got through is not saved
        pv->CurrentEditor()->setText("-- changed\n");
        pv->SaveAllSor();
        dialogs.clear();
        w->PrjConfig(1);
        EXPECT_TRUE(dialogs.isEmpty()) << "the task table is not offered for a read-only project";
        EXPECT_EQ(prjtest::FileBytes(file), prjBytes);
        EXPECT_EQ(prjtest::FileBytes(SourceOf(file)), srcBytes);
    }
    // Once the other instance closes the project, it opens for writing and this instance holds it.
    other.unlock();
    delete w;
    ExpectOpensForWriting(file);
    QLockFile third(LockOf(file));
    third.setStaleLockTime(0);
    EXPECT_FALSE(third.tryLock(0));
}

// A clean exit (the window closed) gives up the project's lock, so the next start opens the project for
// writing without asking; a close the user cancels keeps it.
TEST_F(WbFilesTest, CleanExitRemovesTheProjectsLock) {
    MakeWindow(1);
    const QString file = MakeProject("closed", "-- closed\n");
    w->LoadPrj(file);
    ASSERT_TRUE(QFileInfo::exists(LockOf(file)));
    w->show();
    w->ProjectView()->CurrentEditor()->setText("-- edited\n");
    boxAnswer = QMessageBox::Cancel;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(QFileInfo::exists(LockOf(file))) << "the project is still open";
    boxAnswer = QMessageBox::Discard;
    w->OnExit();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(LockOf(file)));

    CScptViewDebug* exited = w; // the program does not delete its window before it ends
    w = nullptr;
    ExpectOpensForWriting(file);
    EXPECT_TRUE(QFileInfo::exists(LockOf(file)));
    delete exited;
    EXPECT_TRUE(QFileInfo::exists(LockOf(file))) << "the exited window's end takes nothing from the new one";
}

// A folder name typed into the folder chooser that does not exist yet is made, and chosen.
TEST_F(WbFilesTest, FolderTypedIntoTheChooserIsMade) {
    const QString start = appDir.path() + "/project";
    CWbFolderDialog dlg(nullptr, QStringLiteral("新建工程"), start);
    auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("demo 目录"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_TRUE(QFileInfo(start + QStringLiteral("/demo 目录")).isDir());
    EXPECT_EQ(QDir::cleanPath(dlg.selectedFiles().value(0)), start + QStringLiteral("/demo 目录"));
}

TEST_F(WbFilesTest, LockLeftByADeadInstanceDoesNotMakeTheProjectReadOnly) {
    MakeWindow(1);
    const QString file = MakeProject("left", "-- left\n");
    const QByteArray deadPid = prjtest::FileBytes(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed();
    prjtest::WriteBytes(LockOf(file), deadPid + "\nkorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    boxes.clear();
    w->LoadPrj(file);
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_NE(w->Project(), nullptr);
    EXPECT_FALSE(w->ProjectView()->IsProjectReadOnly());
}

TEST_F(WbFilesTest, SourceChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
    const struct {
        QMessageBox::StandardButton answer;
        const char* onDisk;
    } cases[] = {{QMessageBox::No, "-- changed elsewhere, longer\n"}, {QMessageBox::Yes, "-- edited here\n"}};
    for (const auto& c : cases) {
        delete w;
        MakeWindow(1);
        const QString file = MakeProject(c.answer == QMessageBox::Yes ? "yes" : "no", "-- loaded\n");
        boxes.clear();
        w->LoadPrj(file);
        CIdeProjectView* pv = w->ProjectView();
        pv->CurrentEditor()->setText("-- edited here\n");
        pv->SaveAllSor(); // unchanged on disk: saved without a question
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(prjtest::FileBytes(SourceOf(file)), "-- edited here\n");

        prjtest::WriteBytes(SourceOf(file), "-- changed elsewhere, longer\n");
        pv->CurrentEditor()->setText("-- edited here\n");
        boxAnswer = c.answer;
        boxes.clear();
        pv->SaveAllSor();
        pv->SaveAllSor(); // a refusal is not asked again while the file stays as it is
        EXPECT_EQ(boxes, QStringList({QStringLiteral("源文件已被修改")}));
        EXPECT_EQ(prjtest::FileBytes(SourceOf(file)), c.onDisk);
        EXPECT_EQ(pv->CurrentEditor()->isModified(), c.answer == QMessageBox::No); // the edit is kept
    }
}

// A style sheet or syntax file that is no small regular file is named in the log, never opened: the
// workbench starts with its own look and the syntax browser opens empty.
TEST_F(WbFilesTest, OddStyleSheetAndSyntaxFileAreNamed) {
    const QString qss = ShellPath(env.configDir, "\\app.qss");
    const QString syntax = ShellPath(env.shareDir, "template\\syntax.tmp");
    QDir().mkpath(QFileInfo(syntax).path());
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "for:for loop\n")) {
        odd.make(qss);
        odd.make(syntax);
        delete w;
        w = nullptr;
        logs.clear();
        MakeWindow(1); // a FIFO would block the start for good
        const int named = odd.reason.isEmpty() ? 0 : 1;
        EXPECT_EQ(LogsWith(UnreadableLine("样式表文件", qss, odd.reason)), named) << odd.name;
        w->LoadPrj(MakeProject(odd.name, "-- source\n"));
        ASSERT_NE(w->ProjectView()->CurrentEditor(), nullptr) << odd.name;
        dialogs.clear();
        w->ProjectView()->InsertCmd(7);
        EXPECT_EQ(dialogs, QStringList{"CScptSyntaxBsw"}) << odd.name;
        EXPECT_EQ(LogsWith(UnreadableLine("语法文件", syntax, odd.reason)), named) << odd.name;
        RemoveOddFile(qss);
        RemoveOddFile(syntax);
    }
}

TEST_F(WbFilesTest, SourceThatCannotBeReadIsNamedAndNeverSavedOver) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } odd[] = {
        {"fifo", [](const QString& f) { QFile::remove(f), mkfifo(QFile::encodeName(f).constData(), 0600); }},
        {"oversized",
         [](const QString& f) {
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             ASSERT_TRUE(out.resize(kKvSourceLimit + 1));
         }},
    };
    for (const auto& o : odd) {
        delete w;
        MakeWindow(1);
        const QString file = MakeProject(o.name, "-- source\n");
        o.make(SourceOf(file));
        const QFileInfo before(SourceOf(file));
        logs.clear();
        w->LoadPrj(file); // a FIFO would block here for good
        ASSERT_NE(w->Project(), nullptr) << o.name;
        EXPECT_EQ(LogsWith(QStringLiteral("源文件无法读取：") + QDir::toNativeSeparators(SourceOf(file))), 1)
            << o.name;
        CIdeProjectView* pv = w->ProjectView();
        EXPECT_TRUE(pv->CurrentEditor()->isReadOnly()) << o.name;
        pv->CurrentEditor()->setReadOnly(false);
        pv->CurrentEditor()->setText("-- would replace it\n");
        pv->SaveAllSor();
        const QFileInfo after(SourceOf(file));
        EXPECT_EQ(after.isFile(), before.isFile()) << o.name;
        EXPECT_EQ(after.size(), before.size()) << o.name;
    }
}

} // namespace
