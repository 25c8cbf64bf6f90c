// The script download dialog, headless: its controls, the download with and without auto-run and its
// failures, and the diagnosis of axes, run state and the records in battery-backed memory (served by the
// test in place of the controller's memory).
#include "brovikdlg.h"
#include "tools_fixture.h"

#include "kvtest/connect.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr uint16_t kWordMtGetSts = 37, kWordBackSramRead = 166;
constexpr uint32_t kRecordAt = 0x1C0000, kRunFileAt = 0x1D0000, kRunDataAt = 0x1D0024;

// A dialog on folder whose download or diagnosis (button) got past the device search, prepare having set
// its controls first: these tests are about what follows the search, which a loaded machine may leave
// unanswered. The search's own failure is shown bare in NoControllerGivesTheInitialisationError.
std::unique_ptr<CBrovikDlg> Clicked(const QString& folder, QPushButton* (CBrovikDlg::*button)() const,
                                    const std::function<void(CBrovikDlg&)>& prepare = {}) {
    return kvtest::ActedWithin([&] { return std::make_unique<CBrovikDlg>(folder); },
                               [&](CBrovikDlg& dlg) {
                                   if (prepare)
                                       prepare(dlg);
                                   (dlg.*button)()->click();
                               },
                               [](const CBrovikDlg& dlg) {
                                   for (const QString& line : dlg.Lines())
                                       if (line == QStringLiteral("错误:设备连接错误,请检查网络设置") ||
                                           line.startsWith(QStringLiteral("错误:初始化错误:-1")))
                                           return true;
                                   return false;
                               });
}

class SelvadoTest : public ToolsEmuTest {
protected:
    void SetUp() override {
        ToolsEmuTest::SetUp();
        // Battery-backed memory: what the test wrote, zeros elsewhere; reads outside 1..1440 bytes refused.
        emu->SetHandler(kWordBackSramRead, [this](const emu::Command& c, Bytes& reply) {
            if (c.n != 8)
                return int16_t(100);
            const uint32_t n = uint32_t(c.args[0] | c.args[1] << 8 | c.args[2] << 16 | c.args[3] << 24);
            const uint32_t at = uint32_t(c.args[4] | c.args[5] << 8 | c.args[6] << 16 | c.args[7] << 24);
            std::lock_guard<std::mutex> lock(memMutex);
            reads.push_back({at, n});
            reply.assign(n, 0);
            for (uint32_t i = 0; i < n; ++i) {
                auto it = memory.find(at + i);
                if (it != memory.end())
                    reply[i] = it->second;
            }
            return int16_t(0);
        });
        emu->SetHandler(kWordMtGetSts, [this](const emu::Command& c, Bytes& reply) {
            const uint16_t s = axisSts.count(c.handle) ? axisSts[c.handle] : 0;
            reply = {uint8_t(s), uint8_t(s >> 8)};
            return int16_t(0);
        });
    }

    void Poke(uint32_t at, const Bytes& bytes) {
        std::lock_guard<std::mutex> lock(memMutex);
        for (size_t i = 0; i < bytes.size(); ++i)
            memory[at + uint32_t(i)] = bytes[i];
    }
    static Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

    // An auto-run record naming run file `name`, with a right check value unless told otherwise.
    void PutRecord(const char* name, int checkDelta = 0) {
        Bytes record(64, 0);
        memcpy(record.data() + 8, name, strlen(name));
        int32_t check = 123;
        for (int i = 0; i < 60; ++i)
            check += int8_t(record[i]);
        const Bytes c = U32(uint32_t(check + checkDelta));
        std::copy(c.begin(), c.end(), record.begin() + 60);
        Poke(kRecordAt, record);
    }
    void PutRunFile(const Bytes& data, uint16_t marker = 0x3579) {
        Poke(kRunFileAt, U32(uint32_t(data.size())));
        Poke(kRunDataAt, data);
        Poke(kRunDataAt + uint32_t(data.size()), {uint8_t(marker), uint8_t(marker >> 8)});
    }
    std::vector<std::pair<uint32_t, uint32_t>> Reads() {
        std::lock_guard<std::mutex> lock(memMutex);
        return reads;
    }

    static QString E(const char* text) { return QStringLiteral("错误:") + QString::fromUtf8(text); }
    static QString I(const char* text) { return QStringLiteral("信息:") + QString::fromUtf8(text); }
    static QStringList Sorted(QStringList lines) {
        lines.sort();
        return lines;
    }

    std::mutex memMutex;
    std::map<uint32_t, uint8_t> memory;
    std::vector<std::pair<uint32_t, uint32_t>> reads; // (address, length)
    std::map<uint8_t, uint16_t> axisSts;              // by handle byte (axis index + 1)
};

TEST_F(SelvadoTest, DialogControls) {
    CBrovikDlg dlg(dir.path());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tarvex脚本更新工具 Ver1.0"));
    struct Case {
        const char* name;
        int id;
        QString text;
    } cases[] = {{"diagnose", 1000, QStringLiteral("诊断")},
                 {"download", 1001, QStringLiteral("下载")},
                 {"messages", 1002, QString()},
                 {"autoRun", 1003, QStringLiteral("配置为自启动")}};
    for (const Case& c : cases) {
        QWidget* w = dlg.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->property("ctrlId").toInt(), c.id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), c.text);
        }
    }
    EXPECT_TRUE(dlg.Diagnose()->isHidden());
    EXPECT_TRUE(dlg.AutoRun()->isChecked());
    EXPECT_TRUE(dlg.Messages()->isSortingEnabled());
}

TEST_F(SelvadoTest, DownloadWithAutoRunBoxTickedOrCleared) {
    WriteFile(QStringLiteral("test.bin"), "x = 1\n");
    struct Case {
        bool checked;
        const char* runFile;
    } cases[] = {{true, "run"}, {false, ""}};
    for (const Case& c : cases) {
        const auto clicked =
            Clicked(dir.path(), &CBrovikDlg::Download, [&](CBrovikDlg& d) { d.AutoRun()->setChecked(c.checked); });
        const CBrovikDlg& dlg = *clicked;
        EXPECT_EQ(dlg.Lines(), QStringList{I("下载OK，请重新启动控制器")});
        const auto records = PacketsOf(kClsAutoRun);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(TextAt(records.back(), 12, 32), c.runFile);
        EXPECT_EQ(Le(records.back(), 8, 2), 16u);
        EXPECT_EQ(TextAt(records[records.size() - 2], 12, 32), "test.bin") << "the download's own record";
    }
}

TEST_F(SelvadoTest, FailedDownloadLeavesNoTransferFile) {
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Download); // no test.bin in the folder
    const CBrovikDlg& dlg = *clicked;
    ASSERT_EQ(dlg.Lines().size(), 1);
    EXPECT_TRUE(dlg.Lines().first().startsWith(E("下载错误:")));
    EXPECT_FALSE(QFile::exists(dir.filePath("t.TransfTemp")));
    EXPECT_TRUE(PacketsOf(kClsAutoRun).empty());
}

// A FIFO of the transfer file's name is never opened (that would wait for a reader for good), only removed.
TEST_F(SelvadoTest, FailedDownloadRemovesAFifoOfTheTransferFileName) {
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("t.TransfTemp")).constData(), 0600), 0);
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Download);
    const CBrovikDlg& dlg = *clicked;
    ASSERT_EQ(dlg.Lines().size(), 1);
    EXPECT_TRUE(dlg.Lines().first().startsWith(E("下载错误:")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t.TransfTemp")));
}

// test.bin goes out only as a regular file of the chosen folder: a link out of it, a dangling link, a FIFO
// or a folder of that name sends nothing, and no packet carries the outside file's bytes.
TEST_F(SelvadoTest, TestBinThatIsNoRegularFileOfTheFolderIsNeverSent) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString secret = outside.filePath("victim.txt");
    ASSERT_TRUE(kvtest::WriteBytes(secret, "SECRET-OF-THE-VICTIM\n"));
    const QString bin = dir.filePath("test.bin");
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"link out", [&] { return QFile::link(secret, bin); }},
        {"dangling link", [&] { return QFile::link(outside.filePath("none.bin"), bin); }},
        {"link to a folder", [&] { return QFile::link(outside.path(), bin); }},
        {"fifo", [&] { return mkfifo(QFile::encodeName(bin).constData(), 0600) == 0; }},
        {"folder", [&] { return QDir().mkdir(bin); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const auto clicked = Clicked(dir.path(), &CBrovikDlg::Download);
        const CBrovikDlg& dlg = *clicked;
        ASSERT_EQ(dlg.Lines().size(), 1);
        EXPECT_TRUE(dlg.Lines().first().startsWith(E("下载错误:20067"))) << dlg.Lines().first().toStdString();
        EXPECT_TRUE(PacketsOf(kClsAutoRun).empty());
        for (const emu::RecordedFrame& f : emu->Frames()) {
            const QByteArray bytes(reinterpret_cast<const char*>(f.raw.data()), int(f.raw.size()));
            EXPECT_FALSE(bytes.contains("SECRET")) << "the outside file went out";
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("t.TransfTemp")));
        ASSERT_TRUE(QFile::remove(bin) || QDir().rmdir(bin));
    }
    // A link to another file of the same folder stays inside it and is sent.
    WriteFile(QStringLiteral("build.bin"), "x = 1\n");
    ASSERT_TRUE(QFile::link(dir.filePath("build.bin"), bin));
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Download);
    const CBrovikDlg& dlg = *clicked;
    EXPECT_EQ(dlg.Lines(), QStringList{I("下载OK，请重新启动控制器")});
}

TEST_F(SelvadoTest, AutoRunRefusalIsReported) {
    WriteFile(QStringLiteral("test.bin"), "x = 1\n");
    SetUserStatus(0);
    emu->SetUserHandler([](uint8_t type, const uint8_t* data, size_t n, Bytes& reply) {
        if (type == 6)
            reply.assign(n, 0);
        return int16_t(n >= 1 && data[0] == kClsAutoRun && n == 68 && data[12] == 'r' ? 9 : 0);
    });
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Download);
    const CBrovikDlg& dlg = *clicked;
    EXPECT_EQ(dlg.Lines(), QStringList{E("下载自动运行配置错误:9")});
}

TEST_F(SelvadoTest, NoControllerGivesTheInitialisationError) {
    emu->Stop();
    CBrovikDlg dlg(dir.path());
    dlg.Download()->click();
    EXPECT_EQ(dlg.Lines(), QStringList{E("初始化错误:-1（控制器通讯错误）")}); // the code with its text
    dlg.Diagnose()->click();
    EXPECT_TRUE(dlg.Lines().contains(E("设备连接错误,请检查网络设置")));
}

TEST_F(SelvadoTest, DiagnosisOfAxesRunStateAndAValidRunFile) {
    axisSts[1] = 0x0401; // moving, drive alarm
    axisSts[2] = 0x0084; // moving error, limit
    PutRecord("test.bin");
    Bytes data(2500);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t('a' + i % 26);
    PutRunFile(data);
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Diagnose);
    const CBrovikDlg& dlg = *clicked;
    const QStringList expected = {E("第1个电机正在运动"),   E("第1个电机驱动器报警"),
                                  I("第1个电机状态:0x401"), E("第2个电机正在运动错误"),
                                  E("第2个电机限位触发"),   I("第2个电机状态:0x84"),
                                  I("第3个电机状态:0x0"),   I("运行状态：0,错误代码:0")};
    EXPECT_EQ(dlg.Lines(), Sorted(expected)) << "sorted by text, not by time";
    QFile dump(dlg.DumpPath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.readAll(), QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size())));
    // The data come in pieces of 1000 bytes, the last one shorter.
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    for (const auto& r : Reads())
        if (r.first >= kRunDataAt && r.second > 2)
            pieces.push_back(r);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {kRunDataAt, 1000}, {kRunDataAt + 1000, 1000}, {kRunDataAt + 2000, 500}};
    EXPECT_EQ(pieces, want);
}

TEST_F(SelvadoTest, RecordCheckOfAllFfBytesIsSixtyThree) {
    uint8_t record[64];
    memset(record, 0xFF, sizeof record);
    EXPECT_EQ(CBrovikDlg::RecordCheck(record), 63);
    memset(record, 0, sizeof record);
    EXPECT_EQ(CBrovikDlg::RecordCheck(record), 123);
}

TEST_F(SelvadoTest, RecordFailuresEndTheDiagnosis) {
    struct Case {
        const char* name;
        int delta;
        QString line;
    } cases[] = {{"test.bin", 5, QString()}, {"a", 0, E("无运行文件错误")}};
    for (const Case& c : cases) {
        memory.clear();
        PutRecord(c.name, c.delta);
        PutRunFile(Bytes(10, 1));
        const auto clicked = Clicked(dir.path(), &CBrovikDlg::Diagnose);
        const CBrovikDlg& dlg = *clicked;
        QString line = c.line;
        if (line.isEmpty()) {
            int32_t check = 123;
            for (const char* p = c.name; *p; ++p)
                check += *p;
            line = E("数据校验错误:") + QString::asprintf("%d  %d", check, check + c.delta);
        }
        EXPECT_EQ(dlg.Lines().last(), line) << c.name; // error lines sort after the info lines
        EXPECT_TRUE(dlg.Lines().contains(line));
        EXPECT_FALSE(QFile::exists(dlg.DumpPath()));
    }
}

TEST_F(SelvadoTest, BadRunFileLengthReadsNoData) {
    struct Case {
        uint32_t length;
        uint16_t marker;
    } cases[] = {{0, 0x3579}, {65535, 0x3579}, {10, 0x1234}, {50000, 0x3579}};
    for (const Case& c : cases) {
        memory.clear();
        {
            std::lock_guard<std::mutex> lock(memMutex);
            reads.clear();
        }
        PutRecord("test.bin");
        Poke(kRunFileAt, U32(c.length));
        Poke(kRunDataAt + c.length, {uint8_t(c.marker), uint8_t(c.marker >> 8)});
        const auto clicked = Clicked(dir.path(), &CBrovikDlg::Diagnose);
        const CBrovikDlg& dlg = *clicked;
        EXPECT_TRUE(
            dlg.Lines().contains(E("运行文件数据长度错误:") + QString::asprintf("1   %d", int(c.length))))
            << c.length;
        for (const auto& r : Reads()) {
            if (r.first >= kRunDataAt) {
                EXPECT_LE(r.second, 2u) << "at most the end marker, no data piece, for length " << c.length;
            }
        }
        EXPECT_FALSE(QFile::exists(dlg.DumpPath()));
    }
}

TEST_F(SelvadoTest, StatusReadFailureEndsTheDiagnosis) {
    PutRecord("test.bin");
    SetUserStatus(21);
    const auto clicked = Clicked(dir.path(), &CBrovikDlg::Diagnose);
    const CBrovikDlg& dlg = *clicked;
    EXPECT_TRUE(dlg.Lines().contains(E("获取运行状态错误:21（轴序号错误）")));
    for (const auto& r : Reads()) {
        EXPECT_NE(r.first, kRecordAt) << "the record is not read after a failure";
    }
}

} // namespace

// The whole road against the emulated controller with its own script run-time: the download leaves the
// auto-run record and the run file in battery-backed memory, and the diagnosis that follows in the same
// session reads the run state through a slot bound to its own handle, then both records.
class SelvadoOnController : public ToolsEmuTest {
protected:
    void SetUp() override {
        ToolsEmuTest::SetUp();
        StartEmulator(true);
    }
};

TEST_F(SelvadoOnController, DownloadThenDiagnosisFindNoFault) {
    const QByteArray script = "Count = 0\nfunction Task1_Main()\n  Count = Count + 1\nend\n";
    WriteFile(QStringLiteral("test.bin"), script);
    ASSERT_EQ(Clicked(dir.path(), &CBrovikDlg::Download)->Lines(),
              QStringList{QStringLiteral("信息:下载OK，请重新启动控制器")});
    // Twice: a second diagnosis in the same session still reads the run state and the run file.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto diagnosed = Clicked(dir.path(), &CBrovikDlg::Diagnose);
        const QStringList lines = diagnosed->Lines();
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^错误:"))).isEmpty()) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("信息:运行状态：")).size(), 1) << lines.join('\n').toStdString();
        QFile dump(diagnosed->DumpPath());
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        EXPECT_EQ(dump.readAll(), script);
        ASSERT_TRUE(dump.remove()); // the next round writes it again
    }
}

TEST_F(SelvadoOnController, DownloadWithoutAutoRunLeavesNoRunFileToCheck) {
    WriteFile(QStringLiteral("test.bin"), "x = 1\n");
    ASSERT_EQ(Clicked(dir.path(), &CBrovikDlg::Download, [](CBrovikDlg& d) { d.AutoRun()->setChecked(false); })->Lines(),
              QStringList{QStringLiteral("信息:下载OK，请重新启动控制器")});
    const QStringList lines = Clicked(dir.path(), &CBrovikDlg::Diagnose)->Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("错误:无运行文件错误"))) << lines.join('\n').toStdString();
}
