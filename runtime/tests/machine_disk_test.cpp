// The disk folder: names confined to it (relative, absolute, backslashes, climbing out, symbolic links,
// reserved names), the listing format, whole-file reads and writes, removal.
#include "machine/virtualdisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvm;

namespace {

// Runs CVirtualDisk against a real folder on the file system. Each test gets a new temporary
// directory with the disk's root one level below it, so there is room for files that lie outside
// the disk but are still cleaned up. Names go through Resolve or straight into the read, write,
// list and remove calls, and the tests compare result codes, paths and contents.
class DiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kv-disk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        disk.reset(new CVirtualDisk(base + "/SmDisk"));
        // mkdir creates a single level, so the root folder must already exist once the disk has
        // been constructed.
        mkdir((disk->Root() + "/sub").c_str(), 0777);
    }
    // rm removes symbolic links themselves without following them, so the link to /tmp made by one
    // test does not endanger that folder.
    void TearDown() override { (void)!system(("rm -rf " + base).c_str()); }

    std::string base;
    std::unique_ptr<CVirtualDisk> disk;
};

TEST_F(DiskTest, NamesResolveInsideTheFolderOnly) {
    const std::string root = disk->Root();
    // What counts is where a name ends up: "./sub/../d.bin" climbs but stays inside and is
    // accepted, while "sub/../../escape.bin" leaves the root. An absolute name must continue with
    // a separator after the root, so root + "x/f.bin" is a different folder. Names starting with a
    // dot are refused at either level, as is the root itself.
    struct TCase {
        std::string name;
        int result;
        std::string path; // relative to the root when accepted
    } const cases[] = {
        {"a.bin", kDiskOk, "/a.bin"},
        {"sub/b.bin", kDiskOk, "/sub/b.bin"},
        {"sub\\c.bin", kDiskOk, "/sub/c.bin"},
        {"./sub/../d.bin", kDiskOk, "/d.bin"},
        {root + "/e.bin", kDiskOk, "/e.bin"},
        {root + "\\sub\\f.bin", kDiskOk, "/sub/f.bin"},
        {"", kDiskBadName, ""},
        {"..", kDiskBadName, ""},
        {"../escape.bin", kDiskBadName, ""},
        {"sub/../../escape.bin", kDiskBadName, ""},
        {"..\\escape.bin", kDiskBadName, ""},
        {root + "/../escape.bin", kDiskBadName, ""},
        {"/etc/passwd", kDiskBadName, ""},
        {root + "x/f.bin", kDiskBadName, ""},
        {".autorun", kDiskBadName, ""},
        {"sub/.hidden", kDiskBadName, ""},
        {root, kDiskBadName, ""},
    };
    for (const TCase& c : cases) {
        std::string path;
        EXPECT_EQ(disk->Resolve(c.name, &path), c.result) << c.name;
        if (c.result == kDiskOk) {
            EXPECT_EQ(path, root + c.path) << c.name;
        }
    }
}

TEST_F(DiskTest, SymbolicLinkOutOfTheFolderIsRefused) {
    // The name "out/x.bin" has nothing suspicious in its text; only following the link on disk
    // shows that it leaves the folder.
    ASSERT_EQ(symlink("/tmp", (disk->Root() + "/out").c_str()), 0);
    std::string path;
    EXPECT_EQ(disk->Resolve("out/x.bin", &path), kDiskBadName);
    std::ofstream(base + "/secret.txt") << "secret";
    // Here the last part of the name is the link, and ReadAll has to refuse it just as Resolve
    // refuses a linked folder.
    ASSERT_EQ(symlink((base + "/secret.txt").c_str(), (disk->Root() + "/link.txt").c_str()), 0);
    std::vector<uint8_t> data;
    EXPECT_EQ(disk->ReadAll("link.txt", 1000, &data), kDiskBadName);
}

TEST_F(DiskTest, WriteReadListRemove) {
    const uint8_t bytes[] = {0, 1, 2, 255};
    ASSERT_EQ(disk->WriteAll("b.bin", bytes, sizeof bytes), kDiskOk);
    ASSERT_EQ(disk->WriteAll("a.txt", bytes, 2), kDiskOk);
    ASSERT_EQ(disk->WriteAll("sub/c.bin", bytes, 1), kDiskOk);
    std::vector<uint8_t> back;
    ASSERT_EQ(disk->ReadAll("b.bin", 4, &back), kDiskOk);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + 4));
    // The second argument is the largest size accepted: the 4-byte file passes with a limit of 4
    // and fails with 3.
    EXPECT_EQ(disk->ReadAll("b.bin", 3, &back), kDiskTooLarge);
    EXPECT_EQ(disk->ReadAll("none.bin", 100, &back), kDiskMissing);

    std::string listing;
    ASSERT_EQ(disk->List("", &listing), kDiskOk);
    // Each entry is the name, a slash, the size and another slash. b.bin was written first but is
    // listed second.
    EXPECT_EQ(listing, "a.txt/2/b.bin/4/"); // folders and hidden files are not listed
    ASSERT_EQ(disk->List("sub", &listing), kDiskOk);
    EXPECT_EQ(listing, "c.bin/1/");
    EXPECT_EQ(disk->List("none", &listing), kDiskMissing);
    EXPECT_EQ(disk->List("..", &listing), kDiskBadName);

    EXPECT_EQ(disk->Remove("b.bin"), kDiskOk);
    EXPECT_FALSE(disk->Exists("b.bin"));
    EXPECT_EQ(disk->Remove("b.bin"), kDiskMissing);
    EXPECT_EQ(disk->Remove("sub"), kDiskMissing); // folders are not files
}

TEST_F(DiskTest, FailedWriteLeavesTheOldFile) {
    const uint8_t old[] = {'o', 'l', 'd'};
    ASSERT_EQ(disk->WriteAll("sub/keep.bin", old, 3), kDiskOk);
    // A folder where the temporary file would go makes the write fail before the rename.
    ASSERT_EQ(mkdir((disk->Root() + "/sub/.keep.bin.part~").c_str(), 0777), 0);
    // The new content differs from the old in length as well as in bytes, so even a partly
    // replaced file would fail the comparison below.
    const uint8_t fresh[] = {'n', 'e', 'w', '!'};
    EXPECT_EQ(disk->WriteAll("sub/keep.bin", fresh, 4), kDiskIo);
    std::vector<uint8_t> back;
    ASSERT_EQ(disk->ReadAll("sub/keep.bin", 10, &back), kDiskOk);
    EXPECT_EQ(back, std::vector<uint8_t>(old, old + 3));
}

} // namespace
