// The syntax browser reading syntax.tmp.
#include "scptsyntaxbsw.h"
#include "shell_testutil.h"

#include <QListWidget>
#include <QTextCodec>
#include <QTextEdit>

namespace {

// Each test writes a small syntax file into a temporary folder, loads it with CScptSyntaxBsw and
// compares what the browser kept with what it shows. Names and Texts are parallel lists in file
// order, and the list widget has one row per name, so a row number picks the matching text for the
// description view. The parameterised cases pin down the line format, and the later tests cover
// selection, text encoding and files that cannot be read.
struct SyntaxCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char* file;
    QStringList names;
    QStringList texts;
};

class SyntaxFile : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxFile, ParsesEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("syntax.tmp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().file);
    // Closing flushes the buffered bytes, which must be on disk before the browser reads the path.
    f.close();
    CScptSyntaxBsw b;
    b.LoadSyntaxFile(path);
    EXPECT_EQ(b.Names(), GetParam().names);
    EXPECT_EQ(b.Texts(), GetParam().texts);
    ASSERT_EQ(b.ItemList()->count(), GetParam().names.size());
    for (int i = 0; i < GetParam().names.size(); ++i)
        EXPECT_EQ(b.ItemList()->item(i)->text(), GetParam().names[i]);
}

// A line is trimmed and cut at its first colon, so "a:b:c" gives a and "b:c". A line starting with
// "--" continues the entry before it: its first three characters go and the rest is joined with
// "\r\n", so "--  end" adds " end" and "--" adds an empty line. Lines without a name, without a
// colon or before the first entry are dropped.
INSTANTIATE_TEST_SUITE_P(
    Browser, SyntaxFile,
    ::testing::Values(
        SyntaxCase{
            "continuations", "if:if c then\n-- body: x\n--  end\n", {"if"}, {"if c then\r\nbody: x\r\n end"}},
        SyntaxCase{
            "ignored_lines", "-- before\n:no name\nplain line\n\n  \nwhile:loop\n", {"while"}, {"loop"}},
        SyntaxCase{"two_colons", "a:b:c\n", {"a"}, {"b:c"}},
        SyntaxCase{"short_dash_lines", "k:v\n--\n---\n--- x\n", {"k"}, {"v\r\n\r\n\r\n x"}},
        SyntaxCase{"order_and_duplicates", "b:1\na:2\nb:3\n", {"b", "a", "b"}, {"1", "2", "3"}},
        SyntaxCase{"blanks_kept_inside", "  name : text  \n", {"name "}, {" text"}}),
    [](const ::testing::TestParamInfo<SyntaxCase>& i) { return std::string(i.param.name); });

TEST(SyntaxBrowser, SelectingARowShowsItsText) {
    QTemporaryDir dir;
    QFile f(dir.filePath("syntax.tmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("for:for loop\nwhile:while loop\n");
    f.close();
    CScptSyntaxBsw b;
    b.LoadSyntaxFile(f.fileName());
    b.ItemList()->setCurrentRow(1);
    EXPECT_EQ(b.DescriptionView()->toPlainText(), "while loop");
    // Row 5 lies outside the two entries, so the view keeps the text it had.
    b.SyntaxIndexChange(5);
    EXPECT_EQ(b.DescriptionView()->toPlainText(), "while loop");
    EXPECT_TRUE(b.DescriptionView()->isReadOnly());
}

TEST(SyntaxBrowser, ReadsChineseInGbkAndUtf8) {
    const QString text = QString::fromUtf8("循环:while 条件 do\n-- 说明: 重复\n");
    // Neither byte form starts with a byte order mark and the call names no encoding, so the
    // loader must tell them apart by the bytes alone.
    for (const QByteArray& bytes : {QTextCodec::codecForName("GBK")->fromUnicode(text), text.toUtf8()}) {
        QTemporaryDir dir;
        QFile f(dir.filePath("syntax.tmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        CScptSyntaxBsw b;
        b.LoadSyntaxFile(f.fileName());
        EXPECT_EQ(b.Names(), QStringList{QString::fromUtf8("循环")});
        EXPECT_EQ(b.Texts(), QStringList{QString::fromUtf8("while 条件 do\r\n说明: 重复")});
    }
}

// A file that is no small regular file is never opened (a FIFO would block the window for good): the
// browser stays empty and says why.
TEST(SyntaxBrowser, OddFileIsRefusedWithItsReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("syntax.tmp");
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "for:for loop\n")) {
        odd.make(path);
        CScptSyntaxBsw b;
        const KvRead r = b.LoadSyntaxFile(path);
        // An empty reason marks a kind of odd file that counts as missing; every other kind must
        // return a result whose reason text matches.
        EXPECT_EQ(r == KvRead::Missing, odd.reason.isEmpty()) << odd.name;
        if (!odd.reason.isEmpty()) {
            EXPECT_EQ(KvReadReason(r), odd.reason) << odd.name;
        }
        EXPECT_TRUE(b.Names().isEmpty()) << odd.name;
        EXPECT_EQ(b.ItemList()->count(), 0) << odd.name;
        // All kinds use the same path, so each must be gone before the next is made.
        RemoveOddFile(path);
    }
}

TEST(SyntaxBrowser, MissingFileKeepsListAndShowsNothing) {
    CScptSyntaxBsw b;
    b.LoadSyntaxFile("/nonexistent/syntax.tmp");
    EXPECT_TRUE(b.Names().isEmpty());
    EXPECT_EQ(b.ItemList()->count(), 0);
}

} // namespace
