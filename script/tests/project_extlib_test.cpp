// External function-library files: recognising, reading, folder scans, saving and the help text.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kvtest/qt.h"
#include "scptextlibutil.h"

namespace {

// Checks how function-library files in INI form are recognised, read, listed by folder and saved,
// and how a function's help text is laid out. Tests write files by hand with LibText or save them
// through CScptExtLibUtil, and read them back with GetLibFunList. Its list starts with the
// library's own record, version in name and description in desc, and the functions follow; the
// folder-wide function list leaves that record out. The list arguments are outputs that each call
// replaces, so tests pass filled ones to see them emptied.
void WriteText(const QString& path, const QString& text) {
    ASSERT_TRUE(kvtest::WriteBytes(path, text.toUtf8())) << path.toStdString();
}

// A library file written by hand in the settings store's INI layout.
QString LibText(const QString& ver, const QString& funs) {
    // Both places are filled in one pass, so a percent sign followed by a digit inside funs would
    // stay as it is.
    return QStringLiteral(
               "[ScptExtLibInfo]\nDesc=Scpt external library file\nVer=%1\nLibDesc=motion helpers\n"
               "LibVer=2.1\n\n[ScptExtLibFuns]\n%2")
        .arg(ver, funs);
}

class ExtLibTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CScptExtLibUtil util;
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
};

TEST_F(ExtLibTest, VersionAboveTenMakesALibraryFile) {
    // The version is compared as a number, and text that is not a number counts as no library. The
    // limit itself, 10, is still outside.
    struct Case {
        const char* ver;
        bool lib;
    } cases[] = {{"10", false}, {"11", true}, {"110", true}, {"abc", false}, {"", false}, {"-5", false}};
    int n = 0;
    for (const Case& c : cases) {
        // One file per case: the settings store caches files it has read.
        const QString file = Path(QString("v%1.lib").arg(n++));
        WriteText(file, LibText(c.ver, ""));
        EXPECT_EQ(util.IsExtLibFile(file), c.lib) << c.ver;
    }
    EXPECT_FALSE(util.IsExtLibFile(Path("missing.lib")));
    EXPECT_FALSE(util.IsExtLibFile(dir.path()));
}

TEST_F(ExtLibTest, ReadsLibraryRecordThenFunctionsUpToFirstGap) {
    WriteText(Path("a.lib"),
              LibText("110", "fun1_name=move\nfun1_desc=\"d1>a:x;>r:z;\"\nfun3_name=late\nfun3_desc=d3\n"));
    QList<TExtLibFunUnit> list;
    list.append(TExtLibFunUnit{"stale", "stale"});
    // There is no fun2, so reading stops after fun1 and fun3 is not returned. The quotes in the
    // file keep the semicolons of the description, which would otherwise not be read as part of an
    // INI value.
    util.GetLibFunList(Path("a.lib"), list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, "2.1");
    EXPECT_EQ(list[0].desc, "motion helpers");
    EXPECT_EQ(list[1].name, "move");
    EXPECT_EQ(list[1].desc, "d1>a:x;>r:z;");
}

TEST_F(ExtLibTest, LibraryRecordDefaultsToZeroAndNonLibraryGivesEmptyList) {
    // A version alone is enough to be a library; the missing LibVer and LibDesc both read as "0".
    WriteText(Path("bare.lib"), "[ScptExtLibInfo]\nVer=11\n");
    QList<TExtLibFunUnit> list;
    util.GetLibFunList(Path("bare.lib"), list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "0");
    EXPECT_EQ(list[0].desc, "0");

    WriteText(Path("old.lib"), LibText("10", "fun1_name=f\n"));
    util.GetLibFunList(Path("old.lib"), list);
    EXPECT_TRUE(list.isEmpty());
}

// Complete library files left by killed saves, under every name a stage ever had, are no libraries; odd
// and oversized files are skipped without blocking or reading them.
TEST_F(ExtLibTest, FolderScansSkipStageFilesAndOddFiles) {
    const QString lib = LibText("110", "fun1_name=only\n");
    WriteText(Path("io.lib"), lib);
    // Each file holds a complete library, so nothing but its name can keep it out: none of them
    // ends in ".lib".
    for (const char* stage : {"io.lib.Ab12Cd", "io.lib.Ab12Cdc", ".io.lib.stage-Ab12Cd", ".io.lib.stage-Ab12Cdc",
                              "io.lib.bak"})
        WriteText(Path(stage), lib);
    // Opening a FIFO for reading waits for a writer, and there is none here, so a scan that opened
    // it would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.lib")).constData(), 0600), 0);
    QFile big(Path("big.lib"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Starts with a valid library and is stretched to one byte over 1 MiB, so its size and not its
    // beginning is what rules it out.
    ASSERT_TRUE(big.write(lib.toUtf8()) > 0 && big.resize((1 << 20) + 1));
    big.close();

    QStringList files;
    util.GetPathLibList(dir.path(), files);
    EXPECT_EQ(files, QStringList({Path("io.lib")}));
    QList<TExtLibFunUnit> funs;
    util.GetPathFunList(dir.path(), funs);
    ASSERT_EQ(funs.size(), 1);
    EXPECT_EQ(funs[0].name, "only");
    EXPECT_FALSE(util.IsExtLibFile(Path("pipe.lib")));
    util.GetLibFunList(Path("big.lib"), funs);
    EXPECT_TRUE(funs.isEmpty());
    // The files the lists leave out for damage are named for the user; stage files are not among them.
    WriteText(Path("bad.lib"), "[ScptExtLibInfo\nVer=110\n");
    // One of each kind: an unclosed section header, an oversized file and a FIFO.
    EXPECT_EQ(CScptExtLibUtil::UnreadableLibFiles(dir.path()),
              QStringList({Path("bad.lib"), Path("big.lib"), Path("pipe.lib")}));
}

TEST_F(ExtLibTest, FolderScansTakeLibraryFilesOnlySortedByNameWithoutCase) {
    WriteText(Path("b.lib"), LibText("110", "fun1_name=bfun\n"));
    WriteText(Path("A.lib"), LibText("110", "fun1_name=afun1\nfun2_name=afun2\n"));
    WriteText(Path("c.txt"), "not a library");
    WriteText(Path("d.lib"), LibText("9", "fun1_name=dfun\n"));
    QDir(dir.path()).mkdir("sub");
    WriteText(Path("sub/e.lib"), LibText("110", "fun1_name=efun\n"));

    QStringList files;
    util.GetPathLibList(dir.path(), files);
    // d.lib is left out for its version 9, c.txt is no library, and sub/e.lib shows that the scan
    // does not go into subfolders.
    EXPECT_EQ(files, QStringList({Path("A.lib"), Path("b.lib")}));

    QList<TExtLibFunUnit> funs;
    util.GetPathFunList(dir.path(), funs);
    // Two functions from A.lib and one from b.lib, joined in file order.
    ASSERT_EQ(funs.size(), 3);
    EXPECT_EQ(funs[0].name, "afun1");
    EXPECT_EQ(funs[1].name, "afun2");
    EXPECT_EQ(funs[2].name, "bfun");

    // files still holds two entries from the scan above; a folder that does not exist must leave
    // it empty.
    util.GetPathLibList(Path("nowhere"), files);
    EXPECT_TRUE(files.isEmpty());
    util.GetPathFunList(Path("nowhere"), funs);
    EXPECT_TRUE(funs.isEmpty());
}

TEST_F(ExtLibTest, SaveRoundTripsAndKeysAreAsDocumented) {
    QList<TExtLibFunUnit> list = {{"3.0", "io helpers"}, {"seta", "set a>v:value;>"}, {"getb", "get b"}};
    util.SaveAsLibFunList(Path("io.lib"), list);
    // Reads the raw keys, so the layout on disk is checked apart from the library's own reader.
    // Entry 0 is the library record, so a function's number is its index in the list: entry 2 is
    // fun2.
    QSettings ini(Path("io.lib"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("ScptExtLibInfo/Desc").toString(), "Scpt external library file");
    EXPECT_EQ(ini.value("ScptExtLibInfo/Ver").toString(), "110");
    EXPECT_EQ(ini.value("ScptExtLibFuns/fun2_name").toString(), "getb");

    QList<TExtLibFunUnit> back;
    util.GetLibFunList(Path("io.lib"), back);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].name, list[i].name);
        EXPECT_EQ(back[i].desc, list[i].desc);
    }
}

TEST_F(ExtLibTest, SavingFewerFunctionsRemovesTheDeletedOnes) {
    QList<TExtLibFunUnit> five = {{"1", "lib"}, {"f1", ""}, {"f2", ""}, {"f3", ""}, {"f4", ""}, {"f5", ""}};
    util.SaveAsLibFunList(Path("x.lib"), five);
    // Four entries, but the first is the library record, which leaves f1 to f3.
    QList<TExtLibFunUnit> three = five.mid(0, 4);
    util.SaveAsLibFunList(Path("x.lib"), three);
    QList<TExtLibFunUnit> back;
    util.GetLibFunList(Path("x.lib"), back);
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[3].name, "f3");
    QSettings ini(Path("x.lib"), QSettings::IniFormat);
    // Functions are read up to the first gap, so a fun4 left over from the longer save would come
    // back as a function.
    EXPECT_FALSE(ini.contains("ScptExtLibFuns/fun4_name"));
}

TEST_F(ExtLibTest, SavingOnlyTheLibraryRecordWritesNothing) {
    util.SaveAsLibFunList(Path("none.lib"), {{"1", "lib"}});
    EXPECT_FALSE(QFile::exists(Path("none.lib")));
}

// The text before the first ">" is the description, the rows up to the next ">" are parameters and
// the rest are returns; each row ends with ";" and becomes a line. A row without ":" serves as
// both name and explanation, so "ab" gives "ab:ab", and without a ">" the whole text stands in for
// all three parts.
TEST(ExtLibInfo, HelpTextLaysOutDescriptionParametersAndReturns) {
    struct Case {
        const char* desc;
        const char* info;
    } cases[] = {
        {"D>a:x;b:y;>r:z;", "D\r\na:x\r\nb:y\r\nr:z\r\n"},
        {"D>a:x;;b:y;>", "D\r\na:x\r\n"},               // an empty row ends the rows
        {"Text", "Text\r\nText:Text\r\nText:Text\r\n"}, // no ">" at all
        {"D>ab;>", "D\r\nab:ab\r\n"},                   // a row without ":"
        {"D>>", "D\r\n"},
    };
    CScptExtLibUtil util;
    for (const Case& c : cases) {
        QString name, info;
        util.GetFunInfo({"fn", QString::fromUtf8(c.desc)}, name, info);
        EXPECT_EQ(name, "fn");
        EXPECT_EQ(info, QString::fromUtf8(c.info)) << c.desc;
    }
}

} // namespace
