// The save helpers make a reported save last: every one fsyncs the folder after its rename, seen through
// their test seam while the target already holds the new bytes.
#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include "kvsavefile.h"
#include "kvtest/qt.h"
#include "project_testutil.h"

using namespace prjtest;
using kvtest::WaitFor;

namespace {

// Checks that the save helpers put a complete file in place and cope with other writers, leftovers
// and unusual targets. SaveFolderSyncTest runs each entry of kSaves while a callback set through
// KvSetFolderSyncSeam records a SyncSeen at the moment of the folder sync. The two-writer test
// starts this same program twice as child processes, which get their file and tag through
// environment variables, leave a ready mark and wait for the go mark before saving. The rest
// covers stale stage and lock files, pipes and devices, and the text shown for an unreadable file.
struct SyncSeen {
    QString folder;
    bool synced;
    QByteArray target; // the target's bytes when the folder was synced
};

// One way of saving. The function must write the named file inside the folder it is given, and
// expected is that file's whole content afterwards.
struct SaveCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& dir)> save; // true when the helper reported success
    QByteArray expected;
};

class SaveFolderSyncTest : public ::testing::TestWithParam<SaveCase> {
protected:
    QTemporaryDir root;
    // A failed ASSERT leaves the test body before it clears the callback, which captures local
    // variables by reference; clearing it here keeps a later save from calling into a dead frame.
    void TearDown() override { KvSetFolderSyncSeam(nullptr); }
};

TEST_P(SaveFolderSyncTest, SyncsTheFolderOnceTheNewFileIsInPlace) {
    const SaveCase& c = GetParam();
    const QString dir = root.path() + "/sub";
    const QString target = dir + "/" + c.file;
    // The target exists beforehand, so a sync that came before the rename would be recorded with
    // the old bytes.
    WriteBytes(target, "old bytes\n");
    // Used only by the copy case. It lies outside dir so that it does not disturb the file count
    // at the end.
    WriteBytes(root.path() + "/source.bin", "copied bytes\n");
    std::vector<SyncSeen> seen;
    KvSetFolderSyncSeam([&](const QString& folder, bool synced) {
        // The target is read inside the callback because only its content at this moment shows the
        // order of rename and sync.
        seen.push_back({folder, synced, FileBytes(target)});
    });
    ASSERT_TRUE(c.save(dir)) << c.name;
    KvSetFolderSyncSeam(nullptr);
    ASSERT_EQ(seen.size(), 1u) << c.name;
    // The helper reports the resolved folder, hence the canonical path on this side too.
    EXPECT_EQ(seen[0].folder, QDir(dir).canonicalPath()) << c.name;
    EXPECT_TRUE(seen[0].synced) << c.name;
    EXPECT_EQ(seen[0].target, c.expected) << c.name; // renamed before the sync
    EXPECT_EQ(FileBytes(target), c.expected) << c.name;
    // Hidden files must be counted, since stage names such as .app.prm.stage-Ab12Cd begin with a
    // dot.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name; // no stage left
}

const SaveCase kSaves[] = {
    {"whole", "a.dat", [](const QString& d) { return KvSaveWhole(d + "/a.dat", "new bytes\n") == KvSave::Ok; },
     "new bytes\n"},
    {"streamed", "b.dat",
     [](const QString& d) {
         // The chain stops at the first failure, and nothing counts as saved until Commit returns
         // Ok. The two writes must come out joined as one line.
         CKvSaveFile f(d + "/b.dat");
         return f.Open() && f.Write("new ") && f.Write("bytes\n") && f.Commit() == KvSave::Ok;
     },
     "new bytes\n"},
    {"copy", "c.dat",
     [](const QString& d) { return KvCopyFile(d + "/../source.bin", d + "/c.dat") == KvSave::Ok; },
     "copied bytes\n"},
    {"settings", "app.prm",
     [](const QString& d) {
         // QSettings splits the key at the slash: g becomes the section and k the entry, which
         // gives the expected text.
         return KvSaveSettings(d + "/app.prm", [](QSettings& ini) { ini.setValue("g/k", 5); }, true) ==
                KvSave::Ok;
     },
     "[g]\nk=5\n"},
};

// Uses the case name as the test's suffix, so it may hold only letters, digits and underscores and
// must be unique.
INSTANTIATE_TEST_SUITE_P(Helpers, SaveFolderSyncTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// ---- two writers, left-over stage files ------------------------------------------------------------

namespace {

constexpr int kKeysPerWriter = 40;
const char kWriterFileVar[] = "KV_TEST_SETTINGS_WRITER_FILE";
const char kWriterTagVar[] = "KV_TEST_SETTINGS_WRITER_TAG";
const char kWriterSyncVar[] = "KV_TEST_SETTINGS_WRITER_SYNC"; // folder of the ready and go marks
// Limits each single wait, both in the children and in the parent, so a writer that hangs ends in
// a failure.
constexpr int kWriterDeadlineMs = 60000;

// The writer run in a child process by the test below: adds its keys one save at a time.
TEST(SettingsWriterChild, AddsItsKeys) {
    const QString file = qEnvironmentVariable(kWriterFileVar), tag = qEnvironmentVariable(kWriterTagVar);
    // In an ordinary run of all tests the variable is not set, and this test has nothing to do.
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of the two-writer test";
    // Both writers start their saves together, so the saves overlap.
    const QString sync = qEnvironmentVariable(kWriterSyncVar);
    // The tag keeps the two marks apart; the parent counts two files before it gives the go.
    WriteBytes(sync + "/ready-" + tag, "");
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(sync + "/go"); }, kWriterDeadlineMs));
    // Every pass is a full save of the shared file. A writer that started from content read before
    // the other's save would drop the other's key.
    for (int i = 0; i < kKeysPerWriter; ++i) {
        const KvSave r = KvSaveSettings(file, [&](QSettings& ini) { ini.setValue(tag + "/k" + QString::number(i), i); });
        ASSERT_EQ(r, KvSave::Ok) << i;
    }
}

TEST(SettingsWriters, TwoProcessesAddingKeysKeepEveryKey) {
    // The settings folder is in memory where possible because this test makes 240 saves: three
    // files, two writers, 40 keys each.
    QTemporaryDir root(MemoryTempTemplate("writers")), sync;
    for (const char* name : {"app.prm", "app.cfg", "extlib/io.lib"}) {
        const QString file = root.path() + "/" + name;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QProcess writers[2];
        // Removes the marks of the previous round; an old go mark would let the first child start
        // before the second is ready.
        QDir(sync.path()).removeRecursively();
        QDir().mkpath(sync.path());
        for (int w = 0; w < 2; ++w) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kWriterFileVar, file);
            env.insert(kWriterTagVar, QStringLiteral("w%1").arg(w));
            env.insert(kWriterSyncVar, sync.path());
            writers[w].setProcessEnvironment(env);
            // Passes the children's output through, so their own failure messages appear in this
            // test's log.
            writers[w].setProcessChannelMode(QProcess::ForwardedChannels);
            // Starts this very test program again, limited to the one test that acts as the
            // writer.
            writers[w].start(QCoreApplication::applicationFilePath(),
                             {"--gtest_filter=SettingsWriterChild.AddsItsKeys"});
        }
        // Go must not be written before both marks are there, otherwise the saves might run one
        // after the other and prove nothing.
        ASSERT_TRUE(WaitFor([&] { return QDir(sync.path()).entryList(QDir::Files).size() == 2; }, kWriterDeadlineMs));
        WriteBytes(sync.path() + "/go", "");
        for (QProcess& w : writers) {
            ASSERT_TRUE(w.waitForFinished(kWriterDeadlineMs)) << name;
            EXPECT_EQ(w.exitCode(), 0) << name;
        }
        const QSettings back(file, QSettings::IniFormat);
        // Two writers with 40 different keys each must leave 80; a lost update shows as a smaller
        // number.
        EXPECT_EQ(back.allKeys().size(), 2 * kKeysPerWriter) << name;
        // Looks for names with and without a leading dot, since both forms occur among stage
        // files.
        const QStringList left = QDir(QFileInfo(file).absolutePath()).entryList({QFileInfo(file).fileName() + "*",
                                                              "." + QFileInfo(file).fileName() + "*"},
                                                             QDir::Files | QDir::Hidden);
        // Besides the settings file itself only its lock file may remain.
        EXPECT_TRUE(left.size() == 1 || (left.size() == 2 && left.contains("." + QFileInfo(file).fileName() + ".lock")))
            << name << ": " << left.join(' ').toStdString();
    }
}

struct LeftOver {
    const char* name;
    bool removed; // by the next save of app.prm
};

TEST(SettingsStages, NextSaveRemovesStaleStageFilesAndKeepsOthers) {
    // Removal goes by name: the target's name, then a six-character random part, with or without
    // one more letter or .lock. The ending .bak is too short, .old is no known ending, and the
    // app.cfg files belong to another target.
    const LeftOver files[] = {
        {".app.prm.stage-Ab12Cd", true},    {".app.prm.stage-Ab12Cdc", true},
        {".app.prm.stage-Ab12Cd.lock", true}, {"app.prm.Ab12Cd", true},
        {"app.prm.Ab12Cdc", true},          {"app.prm.Ab12Cd.lock", true},
        {"app.prm.bak", false},             {"app.cfg.Ab12Cd", false},
        {".app.cfg.stage-Ab12Cd", false},   {"app.prm.Ab12Cd.old", false},
    };
    QTemporaryDir root;
    // All files get the same content and are equally fresh, so neither content nor age can decide
    // which ones go.
    for (const LeftOver& f : files)
        WriteBytes(root.path() + "/" + f.name, "[ScptExtLibInfo]\nVer=110\n");
    ASSERT_EQ(KvSaveSettings(root.path() + "/app.prm", [](QSettings& ini) { ini.setValue("a/b", 1); }), KvSave::Ok);
    for (const LeftOver& f : files)
        EXPECT_EQ(!QFileInfo::exists(root.path() + "/" + f.name), f.removed) << f.name;
    EXPECT_EQ(QSettings(root.path() + "/app.prm", QSettings::IniFormat).value("a/b").toInt(), 1);
}

TEST(SettingsStages, LockLeftByAKilledWriterIsTakenOver) {
    QTemporaryDir root;
    // pid_max itself is never a process's id: the lock's holder is gone.
    const QByteArray deadPid = FileBytes(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed();
    ASSERT_FALSE(deadPid.isEmpty());
    // Follows the layout of a QLockFile: process id, application name, host name. The host must be
    // this machine, because a process id can only be checked where the process would run.
    WriteBytes(root.path() + "/.app.cfg.lock",
               deadPid + "\nwriter\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    ASSERT_EQ(KvSaveSettings(root.path() + "/app.cfg", [](QSettings& ini) { ini.setValue("a/b", 2); }), KvSave::Ok);
    EXPECT_EQ(QSettings(root.path() + "/app.cfg", QSettings::IniFormat).value("a/b").toInt(), 2);
}

} // namespace

// ---- targets that are no regular file ------------------------------------------------------------------

namespace {

// A pipe nobody reads is refused at once (a blocking open would wait for good); a device is written
// directly and stays what it is.
TEST(SaveOddTargets, PipeWithoutReaderIsRefusedAndADeviceIsWrittenDirectly) {
    QTemporaryDir root;
    const QString fifo = root.path() + "/pipe.dat";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* name;
        QString path;
        bool opens;
    } cases[] = {
        {"fifo without reader", fifo, false},
        {"null device", "/dev/null", true},
    };
    for (const auto& c : cases) {
        CKvSaveFile file(c.path);
        EXPECT_EQ(file.Open(), c.opens) << c.name;
        // After a failed Open, Write also reports false and Commit returns CannotCreate, so the
        // failure is not lost on a caller who looks only at Commit.
        EXPECT_EQ(file.Write("bytes"), c.opens) << c.name;
        EXPECT_EQ(file.Commit(), c.opens ? KvSave::Ok : KvSave::CannotCreate) << c.name;
        EXPECT_FALSE(QFileInfo(c.path).isFile()) << c.name; // no plain file put in its place
    }
    // The one-call helper must refuse the pipe in the same way.
    EXPECT_EQ(KvSaveWhole(fifo, "bytes"), KvSave::CannotCreate);
    // The System filter is needed for the pipe to be listed at all; the list also shows that no
    // stage file was left beside it.
    EXPECT_EQ(
        QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"pipe.dat"});
}

TEST(SaveOddTargets, UnreadableTextNamesTheFileAndTheReason) {
    // The caller's label comes first, then the path, then the reason chosen by the KvRead value in
    // brackets.
    EXPECT_EQ(KvUnreadableText(QStringLiteral("样式表文件"), "/a/b.qss", KvRead::TooLarge),
              QStringLiteral("样式表文件无法读取：/a/b.qss（文件过大）"));
    EXPECT_EQ(KvUnreadableText(QStringLiteral("x"), "p", KvRead::NotRegular),
              QStringLiteral("x无法读取：p（不是普通文件）"));
}

} // namespace
