// Project file and sources: save/load round trip, tolerant loading, new projects on disk, adding, deleting
// and renaming sources, and renaming a project.
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "project_testutil.h"

using namespace prjtest;

namespace {

// Drives a CScptProject against real files in a temporary folder, checking the returned codes, the
// object's fields and what is left on disk. The load tests write .prj text by hand and read it
// with PrjLoad. The tests of sources and of the project's properties first call MakeProject, which
// creates the project through the private NewPrjBase step, then compare sorList with the files
// under prjStorePath. Each test gets a fresh fixture, so root and the application folder start
// empty, and task.cfg exists only where a test writes it.
class ProjectFileTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Held for the whole test because NewPrjBase looks for its default task table in the
    // application folder.
    AppFolderScope app;

    // A project made on disk under root with two empty sources.
    void MakeProject(CScptProject& p, const QString& name = "demo") {
        p.prjPath = root.path();
        p.prjName = name;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
    }
};

TEST_F(ProjectFileTest, SaveAndLoadKeepEveryFieldAnd64BitTimes) {
    // Saving from p and loading into a separate q means that nothing compared below can be a
    // leftover in memory.
    CScptProject p;
    p.prjName = "round";
    p.prjPath = root.path();
    p.prjStorePath = root.path() + "/round/";
    p.prjVer = 231;
    // Both times are far above 2147483647, so a value cut to 32 bits anywhere on the way would
    // come back changed.
    p.crtTime = 253402300799999LL;
    p.modTime = 1700000000123LL;
    // The line break, the XML special characters and the non-ASCII text must all survive escaping
    // and UTF-8 encoding.
    p.prjDesc = QString::fromUtf8("两行\n描述 <&>");
    p.prjAuthor = QString::fromUtf8("作者");
    *p.sorList = QStringList({"main.sc", "motion.sc", "io.sc"});
    // The two tables follow different patterns, so a swapped field, record or table shows up.
    // Record 5, for example, is type 1, prio 5, prm -5, prm2 105 in task, but 1, 995, 35, -1 in
    // exTask.
    for (int i = 0; i < kPrjTaskCount; ++i) {
        p.task[i] = {int16_t(i % 2), int16_t(i), int16_t(-i), int16_t(100 + i)};
        p.exTask[i] = {int16_t(i / 3), int16_t(1000 - i), int16_t(i * 7), int16_t(-1)};
    }
    ASSERT_EQ(p.PrjSave(root.path()), 0);

    CScptProject q;
    ASSERT_EQ(q.PrjLoad(root.path() + "/round.prj"), 0);
    // The test never sets sysVer on p; 100 is what a saved project carries.
    EXPECT_EQ(q.sysVer, 100);
    EXPECT_EQ(q.prjVer, 231);
    EXPECT_EQ(q.crtTime, 253402300799999LL);
    EXPECT_EQ(q.modTime, 1700000000123LL);
    EXPECT_EQ(q.prjName, "round");
    EXPECT_EQ(q.prjDesc, p.prjDesc);
    EXPECT_EQ(q.prjAuthor, p.prjAuthor);
    EXPECT_EQ(q.prjPath, QFileInfo(root.path()).absoluteFilePath());
    EXPECT_EQ(q.prjStorePath, q.prjPath + "/round/");
    EXPECT_EQ(*q.sorList, *p.sorList);
    // Comparing the raw bytes covers all records at once, so one wrong field in one record is
    // enough to fail.
    EXPECT_EQ(std::memcmp(q.task, p.task, sizeof p.task), 0);
    EXPECT_EQ(std::memcmp(q.exTask, p.exTask, sizeof p.exTask), 0);
}

TEST_F(ProjectFileTest, FileHasDeclarationRootAndElementsInOrder) {
    CScptProject p;
    p.prjName = "order";
    *p.sorList = QStringList({"a.sc"});
    ASSERT_EQ(p.PrjSave(root.path()), 0);
    const QString text = QString::fromUtf8(FileBytes(root.path() + "/order.prj"));
    EXPECT_TRUE(
        text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PrjInfo>\n    <SysVer>100</SysVer>\n"
                        "    <PrjVer>100</PrjVer>\n"));
    // Some tags lack the closing bracket, so that both <PrjPath> and an empty <PrjPath/> match.
    const char* order[] = {"<PrjCrtTime>",      "<PrjLastModTime>", "<PrjDesc>",
                           "<PrjAuthor>",       "<PrjPath",         "<PrjStorePath",
                           "<SOR1>a.sc</SOR1>", "<TASK1>",          "<TASK_Index>0</TASK_Index>",
                           "<TASK24>",          "<EXTASK1>",        "<EXTASK_Index>0</EXTASK_Index>",
                           "<EXTASK24>",        "</PrjInfo>"};
    int at = 0;
    for (const char* tag : order) {
        const int next = text.indexOf(QLatin1String(tag), at);
        // Each search starts where the previous tag was found, so a tag in the wrong place is not
        // found. For the first tag, at is 0 and a miss gives next = -1; -1 > -1 is false and the
        // check fails.
        EXPECT_GT(next, at - 1) << tag;
        at = next;
    }
}

TEST_F(ProjectFileTest, LoadTakesFolderAndNameFromTheFileItself) {
    // The stored PrjPath disagrees with the file's real place on purpose, and the empty SOR2
    // leaves a gap in the numbered sources.
    WriteBytes(root.path() + "/sub/moved.prj",
               "<?xml version=\"1.0\"?><PrjInfo><PrjVer>7</PrjVer><PrjPath>/elsewhere</PrjPath>"
               "<SOR1>x.sc</SOR1><SOR2/><SOR3>y.sc</SOR3></PrjInfo>");
    CScptProject p;
    ASSERT_EQ(p.PrjLoad(root.path() + "/sub/moved.prj"), 0);
    EXPECT_EQ(p.prjName, "moved");
    EXPECT_EQ(p.prjPath, root.path() + "/sub");
    EXPECT_EQ(p.prjStorePath, root.path() + "/sub/moved/");
    EXPECT_EQ(p.prjVer, 7);
    // There is no SysVer element in the file, and the load then gives 0 rather than the 100 of a
    // saved project.
    EXPECT_EQ(p.sysVer, 0);
    // The empty SOR2 is skipped and the list closes up, so y.sc gets index 1 despite its element
    // number 3.
    EXPECT_EQ(*p.sorList, QStringList({"x.sc", "y.sc"}));
    // Without EXTASK elements every extended task record must still end up with the default
    // priority 1000.
    for (const TPrjTaskRec& rec : p.exTask)
        EXPECT_EQ(rec.prio, 1000);
}

TEST_F(ProjectFileTest, LoadRefusesEmptyAndMissingNames) {
    CScptProject p;
    // The two failures have different codes: 20069 for an empty name, 20068 for a file that cannot
    // be read.
    EXPECT_EQ(p.PrjLoad(""), 20069);
    EXPECT_EQ(p.PrjLoad(root.path() + "/none.prj"), 20068);
}

TEST_F(ProjectFileTest, LoadIgnoresTaskFieldsWithoutAValidIndex) {
    // TASK1 has no index, TASK2 and TASK3 have indexes outside 0 to 23, and only TASK4 has a
    // usable one. Its fields go to record 3 because TASK_Index says so; the 4 in the element's
    // name plays no part.
    WriteBytes(root.path() + "/t.prj",
               "<PrjInfo><TASK1><TASK_Prio>9</TASK_Prio></TASK1>"
               "<TASK2><TASK_Index>30</TASK_Index><TASK_Prio>8</TASK_Prio></TASK2>"
               "<TASK3><TASK_Index>-1</TASK_Index><TASK_Prio>8</TASK_Prio></TASK3>"
               "<TASK4><TASK_Index>3</TASK_Index><TASK_Prio>12</TASK_Prio><TASK_Type>1</TASK_Type>"
               "<TASK_Prm>-5</TASK_Prm><TASK_Prm2>6</TASK_Prm2></TASK4>"
               "<EXTASK1><EXTASK_Index>0</EXTASK_Index><EXTASK_Type>2</EXTASK_Type></EXTASK1></PrjInfo>");
    CScptProject p;
    // Zeroing the table gives a known start, so a priority written to the wrong record can be told
    // from a default.
    std::memset(p.task, 0, sizeof p.task);
    ASSERT_EQ(p.PrjLoad(root.path() + "/t.prj"), 0);
    // TASK1's priority 9 must not fall into record 0 just because no index was given.
    EXPECT_EQ(p.task[0].prio, 0);
    EXPECT_EQ(p.task[3].prio, 12);
    EXPECT_EQ(p.task[3].type, 1);
    EXPECT_EQ(p.task[3].prm, -5);
    EXPECT_EQ(p.task[3].prm2, 6);
    EXPECT_EQ(p.exTask[0].type, 2);
    // An extended task that is only partly described keeps the default for the fields it leaves
    // out.
    EXPECT_EQ(p.exTask[0].prio, 1000);
}

TEST_F(ProjectFileTest, LoadRefusesAnXmlErrorAndKeepsWhatTheProjectHeld) {
    // SOR2 is closed by SOR3, and this error comes after a valid version and a valid source. A
    // loader that stored values while still parsing would already have changed the project by
    // then.
    WriteBytes(root.path() + "/broken.prj", "<PrjInfo><PrjVer>42</PrjVer><SOR1>a.sc</SOR1><SOR2>b.sc</SOR3>"
                                            "<SOR4>never.sc</SOR4></PrjInfo>");
    CScptProject p;
    p.prjVer = 7;
    *p.sorList = QStringList({"mine.sc"});
    ASSERT_EQ(p.PrjLoad(root.path() + "/broken.prj"), 20068);
    EXPECT_EQ(p.prjVer, 7);
    EXPECT_EQ(*p.sorList, QStringList({"mine.sc"}));
}

TEST_F(ProjectFileTest, SaveReportsAFileThatCannotBeWrittenAndKeepsTheOldOne) {
    CScptProject p;
    p.prjName = "x";
    // A missing folder is an error; the save does not create it. Only a non-zero result is
    // required here, not a particular code.
    EXPECT_NE(p.PrjSave(root.path() + "/no/such/folder"), 0);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/no/such/folder/x.prj"));

    // A folder standing where the project file goes: the save fails and the folder is left alone.
    QDir(root.path()).mkpath("y.prj");
    p.prjName = "y";
    EXPECT_NE(p.PrjSave(root.path()), 0);
    EXPECT_TRUE(QFileInfo(root.path() + "/y.prj").isDir());
}

TEST_F(ProjectFileTest, NewProjectMakesFoldersTimesDefaultTasksAndFile) {
    // Taken before the creation, so the project's creation time can only be equal or later.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    CScptProject p;
    MakeProject(p);
    EXPECT_TRUE(QFileInfo(root.path() + "/demo/config").isDir());
    EXPECT_TRUE(QFileInfo(root.path() + "/demo.prj").isFile());
    // The store path ends in a slash, which the other tests rely on when they append a file name
    // to it directly.
    EXPECT_EQ(p.prjStorePath, QFileInfo(root.path()).absoluteFilePath() + "/demo/");
    EXPECT_GE(p.crtTime, before);
    EXPECT_EQ(p.crtTime, p.modTime);
    for (int i = 0; i < kPrjTaskCount; ++i) {
        // No task.cfg exists in this test's application folder, so these are the built-in
        // defaults.
        EXPECT_EQ(p.task[i].prio, 5);
        EXPECT_EQ(p.task[i].type, 0);
        EXPECT_EQ(p.exTask[i].prio, 1000);
    }
}

TEST_F(ProjectFileTest, NewProjectTakesTheApplicationTaskTableWhenWhole) {
    TPrjTaskRec table[kPrjTaskCount] = {};
    table[0] = {1, 24, 3, 4};
    WriteBytes(app.Config("task.cfg"), QByteArray(reinterpret_cast<const char*>(table), sizeof table));
    CScptProject p;
    MakeProject(p, "whole");
    EXPECT_EQ(p.task[0].prio, 24);
    EXPECT_EQ(p.task[0].prm2, 4);
    // A priority of 0 instead of the built-in 5 shows that the table was taken as a whole, zero
    // records included.
    EXPECT_EQ(p.task[1].prio, 0);

    // One byte short of a full table, which is 24 records of four 16-bit values or 192 bytes. If
    // the file were used anyway, the bytes 01 01 would give a priority of 257.
    WriteBytes(app.Config("task.cfg"), QByteArray(191, '\x01'));
    CScptProject q;
    MakeProject(q, "short");
    EXPECT_EQ(q.task[0].prio, 5);
}

TEST_F(ProjectFileTest, NewProjectNeverOverwritesAnExistingOne) {
    CScptProject p;
    MakeProject(p);
    WriteBytes(p.prjStorePath + "keep.sc", "x = 1\n");
    const QByteArray prj = FileBytes(root.path() + "/demo.prj");

    CScptProject q;
    q.prjPath = root.path();
    q.prjName = "demo";
    // The different description would change the bytes of demo.prj if the refused creation still
    // saved it.
    q.prjDesc = "other";
    EXPECT_EQ(ScptProjectTestAccess::NewPrjBase(q), 20070);
    EXPECT_EQ(FileBytes(p.prjStorePath + "keep.sc"), "x = 1\n");
    EXPECT_EQ(FileBytes(root.path() + "/demo.prj"), prj);

    // A project name must be a single plain folder name: empty, parent-folder and
    // separator-bearing names are refused, the backslash included.
    for (const char* bad : {"", "..", "a/b", "../up", "a\\b"}) {
        CScptProject r;
        r.prjPath = root.path();
        r.prjName = bad;
        EXPECT_EQ(ScptProjectTestAccess::NewPrjBase(r), 20069) << bad;
    }
}

TEST_F(ProjectFileTest, AddingAnEmptyNameCreatesTheFirstFreeTestFile) {
    CScptProject p;
    MakeProject(p);
    // These files are on disk but not in sorList, so the free name has to be looked for in the
    // folder and not in the list.
    WriteBytes(p.prjStorePath + "test1.sc", "");
    WriteBytes(p.prjStorePath + "test2.sc", "");
    EXPECT_EQ(p.PrjAddFile("", 1), 0);
    EXPECT_EQ(*p.sorList, QStringList({"test3.sc"}));
    EXPECT_TRUE(QFileInfo::exists(p.prjStorePath + "test3.sc"));
    // The second argument selects the kind of file: 1 means sources, while 2 returns 0 here and
    // leaves the source list as it was.
    EXPECT_EQ(p.PrjAddFile("", 2), 0);
    EXPECT_EQ(p.sorList->size(), 1);
}

TEST_F(ProjectFileTest, AddingWhenEveryTestNameIsTakenCreatesAndListsNothing) {
    CScptProject p;
    MakeProject(p);
    // Uses up every name the search may try, test1.sc to test127.sc; it must then give up with
    // 20071 instead of going on to 128.
    for (int n = 1; n <= 127; ++n)
        WriteBytes(p.prjStorePath + QString("test%1.sc").arg(n), "");
    EXPECT_EQ(p.PrjAddFile("", 1), 20071);
    EXPECT_TRUE(p.sorList->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(p.prjStorePath + "test128.sc"));
}

TEST_F(ProjectFileTest, AddingAnExistingFileCopiesItWithoutReplacingACopy) {
    CScptProject p;
    MakeProject(p);
    WriteBytes(root.path() + "/outside/motion.sc", "new\n");
    WriteBytes(root.path() + "/outside/io.sc", "io\n");
    // The project already holds its own motion.sc. Adding the outside one must list the name but
    // keep the text that is there.
    WriteBytes(p.prjStorePath + "motion.sc", "old\n");
    EXPECT_EQ(p.PrjAddFile(root.path() + "/outside/motion.sc", 1), 0);
    EXPECT_EQ(p.PrjAddFile(root.path() + "/outside/io.sc", 1), 0);
    // Adding the same file again succeeds without making a second entry.
    EXPECT_EQ(p.PrjAddFile(root.path() + "/outside/io.sc", 1), 0);
    EXPECT_EQ(*p.sorList, QStringList({"motion.sc", "io.sc"}));
    EXPECT_EQ(FileBytes(p.prjStorePath + "motion.sc"), "old\n");
    EXPECT_EQ(FileBytes(p.prjStorePath + "io.sc"), "io\n");
}

TEST_F(ProjectFileTest, DeletingRemovesFileAndEntryAndRefusesABadIndex) {
    CScptProject p;
    MakeProject(p);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    // Two sources give the valid indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(p.PrjDelFile(1, 2), 20072);
    EXPECT_EQ(p.PrjDelFile(1, -1), 20072);
    // For a kind other than 1 the index is not checked: 9 is out of range, yet the call returns 0.
    EXPECT_EQ(p.PrjDelFile(3, 9), 0);
    EXPECT_EQ(p.PrjDelFile(1, 0), 0);
    // The later entry moves up, so test2.sc now has index 0; indexes kept from before a deletion
    // are no longer valid.
    EXPECT_EQ(*p.sorList, QStringList({"test2.sc"}));
    EXPECT_FALSE(QFileInfo::exists(p.prjStorePath + "test1.sc"));
}

TEST_F(ProjectFileTest, RenamingAddsTheExtensionAndMovesTheFile) {
    CScptProject p;
    MakeProject(p);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    // The text proves that the file itself was moved, not replaced by a new empty one.
    WriteBytes(p.prjStorePath + "test1.sc", "body\n");
    EXPECT_EQ(p.PrjRenameFile(1, 0, "main"), 0);
    EXPECT_EQ(p.sorList->at(0), "main.sc");
    EXPECT_EQ(FileBytes(p.prjStorePath + "main.sc"), "body\n");
    EXPECT_FALSE(QFileInfo::exists(p.prjStorePath + "test1.sc"));
    // Renaming a source to the name it already has must succeed, although a file of that name
    // exists.
    EXPECT_EQ(p.PrjRenameFile(1, 0, "main.sc"), 0);
    EXPECT_EQ(p.sorList->at(0), "main.sc");
    EXPECT_EQ(p.PrjRenameFile(1, 1, "x"), 20072);
}

TEST_F(ProjectFileTest, FailedRenameReportsAndChangesNothing) {
    CScptProject p;
    MakeProject(p);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    WriteBytes(p.prjStorePath + "other.sc", "other\n");
    // The names cover a file on disk that is not listed, a name already in the list, and two paths
    // that would leave the project folder. The first gets its extension before the check, so other
    // meets other.sc.
    const struct { const char* name; } cases[] = {{"other"}, {"test2.sc"}, {"../escape"}, {"a/b"}};
    for (const auto& c : cases) {
        EXPECT_EQ(p.PrjRenameFile(1, 0, c.name), 20071) << c.name;
        EXPECT_EQ(p.sorList->at(0), "test1.sc");
        EXPECT_TRUE(QFileInfo::exists(p.prjStorePath + "test1.sc"));
    }
    EXPECT_EQ(FileBytes(p.prjStorePath + "other.sc"), "other\n");
    // With the source file gone there is nothing to move, and the list must keep the old name.
    QFile::remove(p.prjStorePath + "test1.sc");
    EXPECT_EQ(p.PrjRenameFile(1, 0, "gone"), 20071);
    EXPECT_EQ(p.sorList->at(0), "test1.sc");
}

TEST_F(ProjectFileTest, RenamingTheProjectMovesFirstAndDeletesOldFilesLast) {
    CScptProject p;
    MakeProject(p);
    ASSERT_EQ(p.PrjAddFile("", 1), 0);
    // Stands for the build result under the old name, which must not be carried into the renamed
    // folder.
    WriteBytes(p.prjStorePath + "demo.bin", "old build");
    p.taskCfgSent = p.mcCfgSent = 1;
    // Here 1 is the success value; the refusals in the next test return codes such as 20070.
    EXPECT_EQ(ScptProjectTestAccess::ApplyProperties(p, "renamed", "new desc", "Bo"), 1);
    const QString base = QFileInfo(root.path()).absoluteFilePath();
    EXPECT_EQ(p.prjStorePath, base + "/renamed/");
    EXPECT_TRUE(QFileInfo::exists(base + "/renamed/test1.sc"));
    EXPECT_FALSE(QFileInfo::exists(base + "/renamed/demo.bin"));
    EXPECT_FALSE(QFileInfo::exists(base + "/demo"));
    EXPECT_FALSE(QFileInfo::exists(base + "/demo.prj"));
    // Both marks are cleared, since a download made under the old name does not count for the
    // renamed project.
    EXPECT_EQ(p.taskCfgSent, 0);
    EXPECT_EQ(p.mcCfgSent, 0);
    CScptProject q;
    // Loading from disk shows that the new properties and the source list were saved, not just set
    // in memory.
    ASSERT_EQ(q.PrjLoad(base + "/renamed.prj"), 0);
    EXPECT_EQ(q.prjDesc, "new desc");
    EXPECT_EQ(q.prjAuthor, "Bo");
    EXPECT_EQ(*q.sorList, QStringList({"test1.sc"}));
}

TEST_F(ProjectFileTest, RenamingTheProjectRefusesBadOrTakenNames) {
    CScptProject p, other;
    MakeProject(p);
    // Occupies the name that the first rename below asks for.
    MakeProject(other, "taken");
    p.taskCfgSent = 1;
    EXPECT_EQ(ScptProjectTestAccess::ApplyProperties(p, "taken", "d", "a"), 20070);
    EXPECT_EQ(ScptProjectTestAccess::ApplyProperties(p, "..", "d", "a"), 20069);
    EXPECT_EQ(ScptProjectTestAccess::ApplyProperties(p, "", "d", "a"), 20069);
    EXPECT_EQ(ScptProjectTestAccess::ApplyProperties(p, "x/y", "d", "a"), 20069);
    EXPECT_EQ(p.prjName, "demo");
    // A refused rename must leave the download marks alone as well as the name and the files.
    EXPECT_EQ(p.taskCfgSent, 1);
    EXPECT_TRUE(QFileInfo::exists(root.path() + "/demo.prj"));
    EXPECT_TRUE(QFileInfo(root.path() + "/demo").isDir());
}

} // namespace
