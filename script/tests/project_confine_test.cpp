// A project reaches only files of its own folder: hostile source entries and links in a project folder are
// refused at load and again at every use (delete, rename, add, build), and every number of the project file
// is a decimal number in its field's range.
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <unistd.h>

#include "prjpaths.h"
#include "project_testutil.h"

using namespace prjtest;

namespace {

class ProjectConfineTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    AppFolderScope app;
    CScptProject p;
    QString victim; // a file beside the projects that no project may reach

    void SetUp() override {
        p.prjPath = root.path() + "/projects";
        p.prjName = "demo";
        ASSERT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
        TPrjMcCfg mc;
        PrjMcCfgFactoryDefault(&mc);
        ASSERT_EQ(WriteMcCfg(Store("config/mc.cfg"), &mc), 0);
        WriteBytes(Store("main.sc"), "x = 1\n");
        QDir().mkpath(root.path() + "/outside");
        victim = root.path() + "/outside/victim.txt";
        WriteBytes(victim, "SECRET-OF-THE-VICTIM\n");
    }

    QString Store(const QString& name) const { return p.prjStorePath + name; }
    void Link(const QString& target, const QString& name) const {
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(Store(name)).constData()),
                  0)
            << name.toStdString();
    }
    // The project file of p with the given source entries, written as the project's own writer does.
    QString SaveWith(const QStringList& sources) {
        *p.sorList = sources;
        EXPECT_EQ(p.PrjSave(p.prjPath), 0);
        return p.PrjFilePath();
    }
};

// Every entry that could name anything but a file of the folder makes the load fail, naming the entry; the
// project object keeps what it held.
TEST_F(ProjectConfineTest, LoadRefusesEntriesThatLeaveTheFolderAndNamesThem) {
    WriteBytes(Store("other.sc"), "y = 2\n");
    Link(victim, "link.sc");
    Link(root.path() + "/outside/none.sc", "dangling.sc");
    Link(root.path() + "/outside", "dir.sc");
    QDir().mkpath(Store("sub"));
    WriteBytes(Store("sub/a.sc"), "z = 3\n");
    const char* const refused[] = {"../../outside/victim.txt",
                                   "..",
                                   ".",
                                   "../demo/main.sc",
                                   "sub/a.sc",
                                   "sub\\a.sc",
                                   "..\\..\\outside\\victim.txt",
                                   "C:victim.txt",
                                   "c:\\outside\\victim.txt",
                                   "link.sc",
                                   "dangling.sc",
                                   "dir.sc"};
    const QString absolute = victim; // an absolute name, built at run time
    QStringList names;
    for (const char* r : refused)
        names << QString::fromUtf8(r);
    names << absolute;
    for (const QString& bad : names) {
        SCOPED_TRACE(bad.toStdString());
        const QString file = SaveWith({"main.sc", bad});
        CScptProject q;
        *q.sorList = QStringList({"keep.sc"});
        QString why;
        EXPECT_EQ(q.PrjLoad(file, &why), kPrjErrLoadOpen);
        EXPECT_TRUE(why.contains("SOR2")) << why.toStdString();
        EXPECT_TRUE(why.contains(bad)) << why.toStdString();
        EXPECT_EQ(*q.sorList, QStringList({"keep.sc"}));
    }
    // A link to another file of the same folder stays inside it.
    Link(Store("other.sc"), "alias.sc");
    CScptProject q;
    ASSERT_EQ(q.PrjLoad(SaveWith({"main.sc", "alias.sc", "other.sc"})), kPrjOk);
    EXPECT_EQ(*q.sorList, QStringList({"main.sc", "alias.sc", "other.sc"}));
}

// The folder changes under an open project (or the list is set by a caller): no use of a hostile entry
// removes, renames, packs or lists a file outside.
TEST_F(ProjectConfineTest, NoUseOfAnEntryLeavingTheFolderReachesTheOutsideFile) {
    *p.sorList = QStringList({"main.sc"});
    ASSERT_EQ(p.BuildMe(nullptr, nullptr, 0), 0);
    const QByteArray goodBin = FileBytes(p.BinFilePath());
    Link(victim, "link.sc");
    for (const QString& bad :
         {QStringLiteral("../../outside/victim.txt"), victim, QStringLiteral("link.sc")}) {
        SCOPED_TRACE(bad.toStdString());
        *p.sorList = QStringList({"main.sc", bad});
        EXPECT_EQ(p.PrjDelFile(1, 1), kPrjErrSourceIndex);
        EXPECT_EQ(p.PrjRenameFile(1, 1, "renamed"), kPrjErrCreateSource);
        EXPECT_EQ(p.BuildMe(nullptr, nullptr, 0), kPrjErrOpenSource);
        EXPECT_EQ(p.BuildMe(nullptr, nullptr, 1), kPrjErrOpenSource);
        EXPECT_EQ(*p.sorList, QStringList({"main.sc", bad}));
        EXPECT_EQ(FileBytes(victim), "SECRET-OF-THE-VICTIM\n");
        EXPECT_EQ(FileBytes(p.BinFilePath()), goodBin); // the last good package stays, nothing packed
        EXPECT_FALSE(QFileInfo::exists(Store("renamed.sc")));
    }
    EXPECT_TRUE(QFileInfo(Store("link.sc")).isSymLink());
    // A rename onto a name that is a link out of the folder is refused too.
    *p.sorList = QStringList({"main.sc"});
    EXPECT_EQ(p.PrjRenameFile(1, 0, "link.sc"), kPrjErrCreateSource);
    EXPECT_EQ(FileBytes(Store("main.sc")), "x = 1\n");
}

// Adding a file whose name in the folder is already a link out of it lists nothing; a dangling link takes a
// new source's name without being written through.
TEST_F(ProjectConfineTest, AddingNeverListsOrWritesThroughALinkOut) {
    WriteBytes(root.path() + "/import/victim.txt", "imported\n");
    Link(victim, "victim.txt");
    *p.sorList = QStringList();
    EXPECT_EQ(p.PrjAddFile(root.path() + "/import/victim.txt", 1), kPrjErrCreateSource);
    EXPECT_TRUE(p.sorList->isEmpty());
    Link(root.path() + "/outside/made.sc", "test1.sc");
    ASSERT_EQ(p.PrjAddFile("", 1), kPrjOk);
    EXPECT_EQ(*p.sorList, QStringList({"test2.sc"}));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/outside/made.sc"));
    EXPECT_EQ(FileBytes(victim), "SECRET-OF-THE-VICTIM\n");
}

// The combined script named after the project is written and sent only as a file of the folder: a link in
// its place is never written through.
TEST_F(ProjectConfineTest, BuildNeverWritesThroughALinkInPlaceOfTheCombinedScript) {
    Link(victim, "demo.bin");
    *p.sorList = QStringList({"main.sc"});
    EXPECT_TRUE(p.BinFilePath().isEmpty());
    EXPECT_EQ(p.BuildMe(nullptr, nullptr, 0), kPrjErrCreateBin);
    EXPECT_EQ(FileBytes(victim), "SECRET-OF-THE-VICTIM\n");
}

TEST_F(ProjectConfineTest, PlainNamesAreFileNamesOfOneFolderOnly) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"main.sc", true}, {"主程序.sc", true}, {"a b.sc", true},  {"C.sc", true},
                 {"", false},       {" ", false},        {".", false},      {"..", false},
                 {"a..b", false},   {"/abs.sc", false},  {"a/b.sc", false}, {"a\\b.sc", false},
                 {"C:x.sc", false}, {"z:", false}};
    for (const auto& c : cases)
        EXPECT_EQ(PrjNameIsPlain(QString::fromUtf8(c.name)), c.plain) << c.name;
    EXPECT_FALSE(PrjNameIsPlain(QString("a") + QChar(0) + "b"));
    EXPECT_TRUE(PrjFileInFolder(QString(), "main.sc").isEmpty());          // no folder: no file
    EXPECT_EQ(PrjFileInFolder(p.prjStorePath, "new.sc"), Store("new.sc")); // not there yet: fine
}

// A task field (or any other number) that is no decimal number of its range refuses the whole file and the
// message names the field; a priority is never read as 0 in silence.
TEST_F(ProjectConfineTest, NumbersThatAreNoDecimalNumbersOfTheirRangeRefuseTheLoad) {
    const struct {
        const char* element;
        const char* text;
        bool loads;
    } cases[] = {
        {"TASK_Prio", "7", true},
        {"TASK_Prio", " 7\n", true},
        {"TASK_Prio", "-32768", true},
        {"TASK_Prio", "32767", true},
        {"TASK_Prio", "007", true},
        {"TASK_Prio", "abc", false},
        {"TASK_Prio", "", false},
        {"TASK_Prio", "12x", false},
        {"TASK_Prio", "+5", false},
        {"TASK_Prio", "0x10", false},
        {"TASK_Prio", "1e3", false},
        {"TASK_Prio", "32768", false},
        {"TASK_Prio", "-32769", false},
        {"TASK_Prio", "5 5", false},
        {"TASK_Prio", "-", false},
        {"TASK_Type", "1.5", false},
        {"TASK_Prm", "٣", false},
        {"TASK_Prm2", "99999", false},
        {"TASK_Index", "x", false},
        {"EXTASK_Prio", "1000", true},
        {"EXTASK_Prio", "ten", false},
        {"EXTASK_Type", "-1-", false},
        {"EXTASK_Prm2", "1 000", false},
        {"SysVer", "10O", false},
        {"PrjVer", "2147483648", false},
        {"PrjVer", "-2147483648", true},
        {"PrjCrtTime", "1.7e12", false},
        {"PrjLastModTime", "9223372036854775807", true},
        {"PrjLastModTime", "9223372036854775808", false},
    };
    for (const auto& c : cases) {
        const QString element = QString::fromUtf8(c.element);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.element + std::string(" = '") + c.text + "'");
        const bool task = element.startsWith("TASK_") || element.startsWith("EXTASK_");
        const QString table = element.startsWith("EX") ? "EXTASK" : "TASK";
        const QString leaf = QString("<%1>%2</%1>").arg(element, text);
        const QString body =
            task ? QString("<%1%2><%1_Index>2</%1_Index>%3</%1%2>").arg(table).arg(3).arg(leaf) : leaf;
        const QString file = root.path() + "/projects/numbers.prj";
        WriteBytes(file, ("<?xml version=\"1.0\"?><PrjInfo>" + body + "</PrjInfo>").toUtf8());
        CScptProject q;
        q.task[2].prio = 11;
        QString why;
        const short r = q.PrjLoad(file, &why);
        if (c.loads) {
            EXPECT_EQ(r, kPrjOk) << why.toStdString();
            continue;
        }
        EXPECT_EQ(r, kPrjErrLoadOpen);
        EXPECT_TRUE(why.contains(element)) << why.toStdString();
        EXPECT_EQ(q.task[2].prio, 11); // nothing taken from the refused file
    }
}

TEST_F(ProjectConfineTest, DamagedPriorityIsRefusedWhereItWasOnceReadAsZero) {
    p.task[4].prio = 9;
    QByteArray bytes = FileBytes(SaveWith({"main.sc"}));
    const QByteArray good = "<TASK_Index>4</TASK_Index>\n        <TASK_Prio>9</TASK_Prio>";
    ASSERT_TRUE(bytes.contains(good));
    bytes.replace(good, "<TASK_Index>4</TASK_Index>\n        <TASK_Prio>9?</TASK_Prio>");
    WriteBytes(p.PrjFilePath(), bytes);
    CScptProject q;
    QString why;
    EXPECT_EQ(q.PrjLoad(p.PrjFilePath(), &why), kPrjErrLoadOpen);
    EXPECT_TRUE(why.contains("TASK_Prio")) << why.toStdString();
}

} // namespace
