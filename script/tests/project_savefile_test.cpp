// The save helpers make a reported save last: every one fsyncs the folder after its rename, seen through
// their test seam while the target already holds the new bytes.
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "kvsavefile.h"
#include "project_testutil.h"

using namespace prjtest;

namespace {

struct SyncSeen {
    QString folder;
    bool synced;
    QByteArray target; // the target's bytes when the folder was synced
};

struct SaveCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& dir)> save; // true when the helper reported success
    QByteArray expected;
};

class SaveFolderSyncTest : public ::testing::TestWithParam<SaveCase> {
protected:
    QTemporaryDir root;
    void TearDown() override { KvSetFolderSyncSeam(nullptr); }
};

TEST_P(SaveFolderSyncTest, SyncsTheFolderOnceTheNewFileIsInPlace) {
    const SaveCase& c = GetParam();
    const QString dir = root.path() + "/sub";
    const QString target = dir + "/" + c.file;
    WriteBytes(target, "old bytes\n");
    WriteBytes(root.path() + "/source.bin", "copied bytes\n");
    std::vector<SyncSeen> seen;
    KvSetFolderSyncSeam([&](const QString& folder, bool synced) {
        seen.push_back({folder, synced, ReadBytes(target)});
    });
    ASSERT_TRUE(c.save(dir)) << c.name;
    KvSetFolderSyncSeam(nullptr);
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].folder, QDir(dir).canonicalPath()) << c.name;
    EXPECT_TRUE(seen[0].synced) << c.name;
    EXPECT_EQ(seen[0].target, c.expected) << c.name; // renamed before the sync
    EXPECT_EQ(ReadBytes(target), c.expected) << c.name;
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name; // no stage left
}

const SaveCase kSaves[] = {
    {"whole", "a.dat", [](const QString& d) { return KvSaveWhole(d + "/a.dat", "new bytes\n") == KvSave::Ok; },
     "new bytes\n"},
    {"streamed", "b.dat",
     [](const QString& d) {
         CKvSaveFile f(d + "/b.dat");
         return f.Open() && f.Write("new ") && f.Write("bytes\n") && f.Commit() == KvSave::Ok;
     },
     "new bytes\n"},
    {"copy", "c.dat",
     [](const QString& d) { return KvCopyFile(d + "/../source.bin", d + "/c.dat") == KvSave::Ok; },
     "copied bytes\n"},
    {"settings", "app.prm",
     [](const QString& d) {
         return KvSaveSettings(d + "/app.prm", [](QSettings& ini) { ini.setValue("g/k", 5); }, true) ==
                KvSave::Ok;
     },
     "[g]\nk=5\n"},
};

INSTANTIATE_TEST_SUITE_P(Helpers, SaveFolderSyncTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
