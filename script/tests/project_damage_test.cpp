// A project file that cannot be read whole is refused and leaves the project object as it was: cut short
// anywhere, a damaged byte, text in another encoding than the one declared, a wrong or missing root, odd
// and oversized files. Never a shorter project that a save would then write over the whole one.
#include <QTemporaryDir>
#include <QTextCodec>
#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "kvsavefile.h"
#include "project_testutil.h"

using namespace prjtest;

namespace {

class ProjectDamageTest : public ::testing::Test {
protected:
    // Thousands of damaged files are written: in memory where the machine has a place for it.
    QTemporaryDir root{MemoryTempTemplate("prjdamage")};
    AppFolderScope app;
    QByteArray whole; // the saved project file

    void SetUp() override {
        CScptProject p;
        p.prjName = "three";
        p.prjPath = root.path();
        p.prjDesc = QString::fromUtf8("三个源文件");
        p.prjAuthor = "someone";
        *p.sorList = QStringList({"main.sc", "motion.sc", "io.sc"});
        for (int i = 0; i < kPrjTaskCount; ++i)
            p.task[i] = {int16_t(i % 2), int16_t(i + 1), int16_t(i), int16_t(-i)};
        ASSERT_EQ(p.PrjSave(root.path()), 0);
        whole = FileBytes(root.path() + "/three.prj");
        ASSERT_GT(whole.size(), 1000);
    }

    // A project holding values no file of this test has.
    static void Mark(CScptProject& q) {
        q.prjName = "keep";
        q.prjDesc = "keep";
        *q.sorList = QStringList({"keep.sc"});
        q.sysVer = 7;
        std::memset(q.exTask, 0x11, sizeof q.exTask);
    }
    static bool Unchanged(const CScptProject& q) {
        TPrjTaskRec ex[kPrjTaskCount];
        std::memset(ex, 0x11, sizeof ex);
        return q.prjName == "keep" && q.prjDesc == "keep" && *q.sorList == QStringList({"keep.sc"}) &&
               q.sysVer == 7 && std::memcmp(q.exTask, ex, sizeof ex) == 0;
    }
    static bool Whole(const CScptProject& q) {
        if (*q.sorList != QStringList({"main.sc", "motion.sc", "io.sc"}) ||
            q.prjDesc != QString::fromUtf8("三个源文件") || q.prjAuthor != "someone" || q.sysVer != 100)
            return false;
        for (int i = 0; i < kPrjTaskCount; ++i)
            if (q.task[i].prio != i + 1 || q.task[i].prm2 != -i || q.exTask[i].prio != 1000)
                return false;
        return true;
    }

    // Loads bytes as a project file; "" when the result is an error with the object untouched or the
    // whole project, else what went wrong.
    std::string ErrorOrWhole(const QByteArray& bytes) {
        const QString file = root.path() + "/damaged.prj";
        WriteBytes(file, bytes);
        CScptProject q;
        Mark(q);
        const short r = q.PrjLoad(file);
        if (r == kPrjErrLoadOpen)
            return Unchanged(q) ? "" : "refused, but the project changed";
        if (r != kPrjOk)
            return "unexpected code " + std::to_string(r);
        return Whole(q) ? "" : "loaded a partial project";
    }
};

TEST_F(ProjectDamageTest, LoadsTheUndamagedFileWhole) {
    EXPECT_EQ(ErrorOrWhole(whole), "");
    CScptProject q;
    ASSERT_EQ(q.PrjLoad(root.path() + "/three.prj"), 0);
    EXPECT_TRUE(Whole(q));
}

TEST_F(ProjectDamageTest, FileCutAtEveryOffsetGivesAnErrorOrTheWholeProject) {
    int refused = 0;
    for (int cut = 0; cut < whole.size(); ++cut) {
        const std::string why = ErrorOrWhole(whole.left(cut));
        ASSERT_EQ(why, "") << "cut at " << cut;
        const QByteArray rest = whole.mid(cut).trimmed();
        if (!rest.isEmpty())
            ++refused;
    }
    EXPECT_GT(refused, whole.size() / 2); // the cuts inside the document were all refused
}

// Each damage applied at every stride-th offset where it applies.
struct ByteDamage {
    const char* name;
    int stride;
    std::function<bool(QByteArray&, int)> apply; // false: nothing to do at this offset
};

TEST_F(ProjectDamageTest, DamagedBytesGiveAnErrorOrTheWholeProject) {
    const ByteDamage damages[] = {
        {"high bit flipped", 7, [](QByteArray& b, int i) { return b[i] = char(b[i] ^ 0x80), true; }},
        {"markup byte changed", 1,
         [](QByteArray& b, int i) {
             if (b[i] != '<' && b[i] != '>' && b[i] != '/')
                 return false;
             b[i] = 'x';
             return true;
         }},
        {"tag letter changed", 2,
         [](QByteArray& b, int i) {
             if (b[i] != 'S' && b[i] != 'O' && b[i] != 'R' && b[i] != 'T')
                 return false;
             b[i] = 'Q';
             return true;
         }},
        {"zero byte", 11, [](QByteArray& b, int i) { return b[i] = 0, true; }},
    };
    for (const ByteDamage& d : damages) {
        for (int i = 0; i < whole.size(); i += d.stride) {
            QByteArray bytes = whole;
            if (!d.apply(bytes, i))
                continue;
            ASSERT_EQ(ErrorOrWhole(bytes), "") << d.name << " at " << i;
        }
    }
}

TEST_F(ProjectDamageTest, OtherEncodingsAndMissingRootsGiveAnErrorOrTheWholeProject) {
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    const QString text = QString::fromUtf8(whole);
    QByteArray utf16 = QByteArray("\xff\xfe", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused; // false: the whole project or an error
    } cases[] = {
        {"GBK text under a UTF-8 declaration", gbk->fromUnicode(text), true},
        {"UTF-16 with a byte-order mark", utf16, false},
        {"UTF-16 without one", utf16.mid(2), true},
        {"empty file", QByteArray(), true},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", true},
        {"another root", "<Other><SOR1>a.sc</SOR1></Other>", true},
        {"text only", "SOR1 a.sc", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOrWhole(c.bytes), "") << c.name;
        CScptProject q;
        if (c.refused) {
            EXPECT_EQ(q.PrjLoad(root.path() + "/damaged.prj"), kPrjErrLoadOpen) << c.name;
        }
    }
}

TEST_F(ProjectDamageTest, OddAndOversizedFilesAreRefusedWithoutReading) {
    const QString fifo = root.path() + "/fifo.prj";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray big = whole;
    big.insert(big.indexOf("</PrjInfo>"), QByteArray(int(kKvSettingsLimit), ' '));
    WriteBytes(root.path() + "/big.prj", big);
    QDir().mkpath(root.path() + "/folder.prj");
    for (const char* name : {"fifo.prj", "big.prj", "folder.prj", "none.prj"}) {
        CScptProject q;
        Mark(q);
        EXPECT_EQ(q.PrjLoad(root.path() + "/" + name), kPrjErrLoadOpen) << name; // a FIFO would block here
        EXPECT_TRUE(Unchanged(q)) << name;
    }
}

} // namespace
