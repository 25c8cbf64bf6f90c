// The firmware update window, headless: its settings, the whole upgrade sequence against the emulated
// controller (firmware through the engine, script download, version check, IP), and its single actions.
#include "oltrane.h"
#include "tools_fixture.h"
#include "varno.h"

#include "kvtest/connect.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

namespace {

// Word number under which DeviceParas looks up the recorded exchanges; their arguments hold a
// parameter number followed by its value.
constexpr uint16_t kWordSetPara = 156;

// Fixture of the window tests. A test first writes the settings and the files they name into the
// temporary folder, then builds the window, because the constructor is what reads them; a settings
// file written later reaches only the next window built.
class OltraneTest : public ToolsEmuTest {
protected:
    void Ini(const QString& text) { WriteFile(QStringLiteral("oltrane_opt.ini"), text.toUtf8()); }

    std::unique_ptr<Oltrane> Make() { return std::make_unique<Oltrane>(dir.path()); }

    // Steps the sequence as its timer would, until it finishes (bounded).
    static bool Drive(Oltrane& o, int ms = 20000) {
        // Each poll either sees that the run has ended or performs one tick, so the sequence
        // advances without the window's own timer. The result is false when the time runs out
        // first, which is why callers assert it.
        return kvtest::WaitUntil(
            [&o] {
                // Tested before the tick, so a run that has finished gets no further step and its
                // last log line and colour stay as they were.
                if (!o.Running())
                    return true;
                o.TimerUpgrade();
                return false;
            },
            ms);
    }

    // Compares whole lines, so the prefix and the full text must match; a fragment of a line is
    // not found.
    static bool Has(const Oltrane& o, const QString& line) { return o.LogLines().contains(line); }
    static QString Info(const char* text) { return QStringLiteral("信息--> ") + QString::fromUtf8(text); }
    static QString Error(const char* text) { return QStringLiteral("错误--> ") + QString::fromUtf8(text); }

    // The device parameters set, in order: (parameter, value).
    std::vector<std::pair<uint32_t, uint32_t>> DeviceParas() const {
        // An argument block counts when it is exactly 8 bytes: a 4-byte parameter number, then a
        // 4-byte value. Blocks of another size are left out rather than read past their end.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Bytes& a : WordArgs(kWordSetPara))
            if (a.size() == 8)
                out.emplace_back(Le(a, 0, 4), Le(a, 4, 4));
        return out;
    }

    // Asks controller 0 directly, independently of the window. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::string Version() {
        uint16_t dev = 0;
        EXPECT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
        // Zero filled, so the returned string stops at the end of the first text, which is the Ver
        // text at offset 0.
        char record[64] = {};
        EXPECT_EQ(VYL_GetMtLibVersion(dev, record), 0);
        return record;
    }

    // A version record served by the controller in place of its own: Ver, OEM, Build texts.
    void ServeVersion(const char* ver, const char* oem, const char* build) {
        // The texts start at 0, 16 and 32, and the zero fill ends them. Nothing checks their
        // lengths here: Ver and OEM must stay within 15 characters to keep their terminator and
        // not run into the next text.
        Bytes record(64, 0);
        memcpy(record.data(), ver, strlen(ver));
        memcpy(record.data() + 16, oem, strlen(oem));
        memcpy(record.data() + 32, build, strlen(build));
        // The record is captured by value because the handler runs long after this function has
        // returned.
        emu->SetHandler(244, [record](const emu::Command&, Bytes& reply) {
            reply = record;
            return int16_t(0);
        });
    }
};

TEST_F(OltraneTest, WindowAtStartWithoutSettings) {
    auto o = Make();
    EXPECT_EQ(o->windowTitle(), QStringLiteral("固件更新工具 ver1.2"));
    EXPECT_EQ(o->minimumSize(), QSize(400, 300));
    EXPECT_EQ(o->size(), QSize(500, 300));
    const OltraneClass& ui = o->Ui();
    // Light grey is the idle colour. Later tests expect 150,150,150 while a run is going, 0,150,0
    // after success and 125,0,0 after failure.
    EXPECT_EQ(ui.btnUpgrade->styleSheet(), QStringLiteral("background: rgb(220,220,220)"));
    EXPECT_EQ(ui.btnUpgrade->text(), QStringLiteral("固件升级(F1)"));
    EXPECT_EQ(ui.btnUpgrade->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(ui.btnVer->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(ui.btnUpgrade->size(), QSize(120, 48));
    EXPECT_EQ(ui.btnFw1->size(), QSize(120, 28));
    EXPECT_TRUE(ui.editFw1->isReadOnly());
    EXPECT_EQ(ui.cmbIndex->count(), 4);
    EXPECT_EQ(ui.cmbIndex->itemText(3), QStringLiteral("3"));
    EXPECT_EQ(ui.actClrLog->text(), QStringLiteral("清除Log"));
    EXPECT_EQ(ui.actSaveFileInfo->text(), QStringLiteral("保存固件文件"));
    // Defaults hide the version button, the combo, the check and IP buttons and the rows without files.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.btnVer, ui.cmbIndex, ui.lblIndex, ui.btnCheck, ui.btnSetIp,
                                         ui.btnFw1, ui.editFw1, ui.chkFw1, ui.btnScpt})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // isHidden reports what was hidden explicitly, so it works on a window that is never shown;
    // isVisible would be false for all its widgets.
    EXPECT_FALSE(ui.editIp->isHidden());
    // Looks the slot up by its signature text, which gives -1 if UpgradeStop is renamed, gains a
    // parameter or stops being a slot.
    EXPECT_EQ(Oltrane::staticMetaObject.indexOfSlot("UpgradeStop()") >= 0, true);
}

// The IDE starts the tool with one empty argument: that means the tool's own folder, not the root.
TEST_F(OltraneTest, EmptyArgumentMeansItsOwnFolder) {
    const QString own = QCoreApplication::applicationDirPath();
    EXPECT_EQ(Oltrane::WorkFolder({"oltrane", ""}), own);
    EXPECT_EQ(Oltrane::WorkFolder({"oltrane"}), own);
    EXPECT_EQ(Oltrane::WorkFolder({"oltrane", dir.path()}), dir.path());
    // The braces matter: with parentheses around QString() the line would declare a function
    // instead of a window. An empty folder given straight to the constructor falls back the same
    // way as one from the arguments.
    Oltrane o{QString()};
    EXPECT_EQ(o.WorkDir(), own);
}

// A folder given as the argument is where the settings and the version log are read.
TEST_F(OltraneTest, ArgumentFolderHoldsTheSettings) {
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\n"));
    Oltrane o(Oltrane::WorkFolder({"oltrane", dir.path()}));
    EXPECT_EQ(o.WorkDir(), dir.path());
    // Opt keeps the name as written in the settings, and keeps it though no such file exists here;
    // the path fields show it joined to the folder.
    EXPECT_EQ(o.Opt().fw1, QStringLiteral("fw1.bin"));
}

// While an open fails try after try, the window keeps handling its timers and paints (no frozen window).
TEST_F(OltraneTest, FailingOpenKeepsTheWindowPainting) {
    emu->Stop();
    auto o = Make();
    int ticks = 0;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
    probe.start();
    // The test runs no event loop of its own, so the probe can tick only if ShowVer handles events
    // while its open attempts fail.
    o->ShowVer();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(o->LogLines().first(), Error("连接控制器错误"));
}

TEST_F(OltraneTest, SettingsChooseWhatTheWindowShows) {
    WriteFile(QStringLiteral("a.bin"), "x");
    WriteFile(QStringLiteral("s.bin"), "x");
    // The f1 key is absent, so the firmware file has to move up to row 1. btn_en and ip work
    // separately: the first shows the IP button, the second hides the address field.
    Ini(QStringLiteral("[ui]\nw=640\nh=480\nver_button=1\n[dev]\nidx=2\nlist=1\n[firmware]\nf2=a.bin\n"
                       "[scpt]\nf1=s.bin\n[check]\nen=1\n[ip]\nbtn_en=1\nip=10.0.0.7\n"));
    auto o = Make();
    const OltraneClass& ui = o->Ui();
    EXPECT_EQ(o->size(), QSize(640, 480));
    EXPECT_FALSE(ui.btnVer->isHidden());
    EXPECT_FALSE(ui.cmbIndex->isHidden());
    EXPECT_EQ(ui.cmbIndex->currentIndex(), 2);
    EXPECT_EQ(ui.editFw1->text(), dir.filePath("a.bin")) << "f2 fills path 1 when f1 did not";
    EXPECT_TRUE(ui.chkFw1->isChecked());
    EXPECT_TRUE(ui.editFw2->text().isEmpty());
    EXPECT_TRUE(ui.editFw2->isHidden());
    EXPECT_EQ(ui.editScpt->text(), dir.filePath("s.bin"));
    EXPECT_TRUE(ui.chkScpt->isChecked());
    EXPECT_FALSE(ui.btnCheck->isHidden());
    EXPECT_FALSE(ui.btnSetIp->isHidden());
    EXPECT_TRUE(ui.editIp->isHidden()) << "an INI address replaces the field";
    EXPECT_TRUE(ui.lblIp->isHidden());
}

// Settings and history that are no small regular file are never opened (a FIFO would hang the start):
// each is named in the log and the window starts with its defaults.
TEST_F(OltraneTest, OddSettingsAndHistoryFilesAreNamedAndDefaultsStand) {
    // The ASSERTs inside these lambdas leave only the lambda, so a failed preparation is reported
    // but the loop still goes on to build the window.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* reason; // empty: nothing to say
    } damages[] = {
        {"fifo", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "不是普通文件"},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "不是普通文件"},
        {"oversized",
         [](const QString& p) {
             // Starts with valid settings and is then grown to 1,048,577 bytes, one more than 1
             // MiB. Had it been parsed, the window would be 640 wide with the version button
             // showing, so the default checks below prove it was not.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[ui]\nw=640\nver_button=1\n");
             f.close();
             ASSERT_TRUE(QFile(p).resize((1 << 20) + 1));
         },
         "文件过大"},
        {"missing", [](const QString&) {}, ""},
    };
    const struct {
        const char* file;
        const char* what;
    } files[] = {{"oltrane_opt.ini", "设置文件"}, {"verlog.log", "固件文件信息"}};
    for (const auto& file : files) {
        for (const auto& d : damages) {
            const QString path = dir.filePath(QString::fromUtf8(file.file));
            d.make(path);
            auto o = Make();
            const QString line = Error(file.what) +
                                 QStringLiteral("无法读取：%1（%2）").arg(path, QString::fromUtf8(d.reason));
            // The condition is true for a non-empty reason, so the three damaged forms must
            // produce the line and the missing file must not.
            EXPECT_EQ(Has(*o, line), *d.reason != 0) << file.file << " " << d.name;
            EXPECT_EQ(o->size(), QSize(500, 300)) << file.file << " " << d.name;
            EXPECT_TRUE(o->Ui().btnVer->isHidden()) << file.file << " " << d.name;
            EXPECT_TRUE(o->Ui().editFw1->text().isEmpty()) << file.file << " " << d.name;
            // The window goes before its file does, and the path must be free again for the next
            // case.
            o.reset();
            // One of these two calls fits whatever was made: remove takes the files and the FIFO,
            // rmdir the folder. The other fails without harm, as both do for the missing file.
            QFile::remove(path);
            QDir().rmdir(path);
        }
    }
}

TEST_F(OltraneTest, ControllerIndexAboveThreeBecomesZero) {
    // The combo holds 0 to 3; an index of 5 falls back to 0 and is not clamped to 3.
    Ini(QStringLiteral("[dev]\nidx=5\nlist=1\n"));
    EXPECT_EQ(Make()->Ui().cmbIndex->currentIndex(), 0);
}

TEST_F(OltraneTest, VerLogFillsEmptyPathsAndSaveWritesThemBack) {
    const QString a = WriteFile(QStringLiteral("a.bin"), "x");
    const QString b = WriteFile(QStringLiteral("b.bin"), "x");
    // The blanks around the first path must be trimmed, otherwise it would not name the existing
    // file.
    WriteFile(QStringLiteral("verlog.log"), (" " + a + " \n" + b + "\n").toUtf8());
    auto o = Make();
    EXPECT_EQ(o->Ui().editFw1->text(), a);
    EXPECT_EQ(o->Ui().editFw2->text(), b);
    EXPECT_TRUE(o->Ui().chkFw2->isChecked());
    EXPECT_FALSE(o->Ui().editFw2->isHidden());

    // Stands in for the file dialog and checks what the window asks of it. It refers to b by
    // reference, so it must not be called after this test; the captureless handler set below
    // replaces it.
    CToolSeam::SetFileHandler(
        [&](QWidget*, const QString& title, const QString& start, const QString& filter) {
            EXPECT_EQ(title, QStringLiteral("选择外部库文件"));
            EXPECT_TRUE(start.isEmpty());
            EXPECT_EQ(filter, QStringLiteral("KV Firmware Files(*.bin)"));
            return b;
        });
    o->LibBsw();
    EXPECT_EQ(o->Ui().editFw1->text(), b);
    CToolSeam::SetFileHandler(
        [](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
    o->LibBsw2();
    EXPECT_TRUE(o->Ui().editFw2->text().isEmpty()) << "a cancelled dialog empties the path";
    // Emptying the path does not clear the tick, so the tick alone does not tell that there is a
    // file to load.
    EXPECT_TRUE(o->Ui().chkFw2->isChecked());
    o->SaveFileInfo();
    // The emptied second path is written as an empty line, so the position of a line still tells
    // which row it belongs to.
    EXPECT_EQ(ReadFile(QStringLiteral("verlog.log")), (b + "\n\n").toUtf8());
}

TEST_F(OltraneTest, VerLogSecondLineOnlyAfterAUsedFirstLine) {
    const QString a = WriteFile(QStringLiteral("a.bin"), "x");
    const QString b = WriteFile(QStringLiteral("b.bin"), "x");
    // The first line names no existing file. The second line does, yet it is not taken, not even
    // for row 1.
    WriteFile(QStringLiteral("verlog.log"), ("x\n" + b + "\n").toUtf8());
    auto o = Make();
    EXPECT_TRUE(o->Ui().editFw1->text().isEmpty());
    EXPECT_TRUE(o->Ui().editFw2->text().isEmpty());
    (void)a;
}

TEST_F(OltraneTest, WholeSequenceUpgradesBothFilesDownloadsChecksAndSetsTheIp) {
    WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.0.1"));
    WriteFile(QStringLiteral("fw2.bin"), FirmwareImage("3.0.2"));
    WriteFile(QStringLiteral("run.bin"), "x = 1\n");
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\nf2=fw2.bin\n[scpt]\nf1=run.bin\nautorun=1\n"
                       "[check]\nen=1\nmtn=3.0.2\n[ip]\nen=1\nip=192.168.1.20\nmask=255.255.255.0\n"
                       "gateway=192.168.1.1\n"));
    auto o = Make();
    // Upgrade only starts the run; the steps happen in the ticks that Drive makes, so the running
    // colour can be checked in between.
    o->Upgrade();
    EXPECT_EQ(o->Ui().btnUpgrade->styleSheet(), QStringLiteral("background: rgb(150,150,150)"));
    ASSERT_TRUE(Drive(*o));
    EXPECT_EQ(o->LastFinish(), 0) << o->LogLines().join('\n').toStdString();
    EXPECT_EQ(o->Ui().btnUpgrade->styleSheet(), QStringLiteral("background: rgb(0,150,0)"));
    EXPECT_EQ(o->Ui().progressBar->value(), 100);
    // Both images are accepted in turn, and the mtn setting 3.0.2 matches the second, so the
    // version check later in the run passes only if file 2 was written last.
    EXPECT_EQ(Version(), "3.0.2") << "the second image is the controller's firmware now";

    QStringList expected = {Info("固件更新开始..."),
                            Info("恭喜您，文件1升级成功..."),
                            Info("固件2更新开始..."),
                            Info("恭喜您，升级成功，请将控制器断电重启"),
                            Info("    Ver:3.0.2"),
                            Info("开始运行脚本下载,文件：") + dir.filePath("run.bin"),
                            Info("下载脚本完成"),
                            Info("自动运行配置完成"),
                            Info("检查MTN版本号: ------OK OK OK -----"),
                            Info("IP设置OK-->192.168.1.20"),
                            Info("IP Mask设置OK-->255.255.255.0"),
                            Info("IP Gateway设置OK-->192.168.1.1"),
                            Info("IP设置保存OK")};
    // Newest on top: the lines stand in reverse order of their happening.
    QStringList lines = o->LogLines();
    // Puts the log into the order of happening, the order in which the expected lines are listed.
    std::reverse(lines.begin(), lines.end());
    // The search resumes just after the last match, so the expected lines must come in this order
    // while other lines may stand between them. A line that is not found leaves the position
    // alone, and the rest are still checked.
    int at = 0;
    for (const QString& e : expected) {
        const int found = lines.indexOf(e, at);
        EXPECT_GE(found, 0) << e.toStdString();
        if (found >= 0)
            at = found + 1;
    }
    // The auto-run record: run file "run", input 16 suppresses it.
    const auto records = PacketsOf(kClsAutoRun);
    // Stops here if no record was sent, since back() on an empty list is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(TextAt(records.back(), 12, 32), "run");
    EXPECT_EQ(Le(records.back(), 8, 2), 16u);
    // IP, mask, gateway (first octet in the low byte), then the save.
    const std::vector<std::pair<uint32_t, uint32_t>> paras = {{100, 192u | 168u << 8 | 1u << 16 | 20u << 24},
                                                              {101, 255u | 255u << 8 | 255u << 16},
                                                              {102, 192u | 168u << 8 | 1u << 16 | 1u << 24},
                                                              {999, 1}};
    EXPECT_EQ(DeviceParas(), paras);
    EXPECT_GE(beeps, 2);
}

TEST_F(OltraneTest, OnlyFileTwoTickedSkipsFileOneInOneTick) {
    WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.0.1"));
    WriteFile(QStringLiteral("fw2.bin"), FirmwareImage("3.0.2"));
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\nf2=fw2.bin\n"));
    auto o = Make();
    // Unticked after construction, because a file named in the settings comes up ticked. The path
    // itself stays filled in.
    o->findChild<QCheckBox*>(QStringLiteral("chkFw1"))->setChecked(false);
    o->Upgrade();
    o->TimerUpgrade(); // open
    ASSERT_EQ(o->State(), kStChooseFile);
    o->TimerUpgrade(); // pass 0: path 1 not ticked
    // Skipping a file uses up a whole tick: the pass number goes up while the state stays the
    // same.
    EXPECT_EQ(o->State(), kStChooseFile);
    EXPECT_EQ(o->Pass(), 1);
    o->TimerUpgrade(); // pass 1: file 2 starts
    EXPECT_EQ(o->State(), kStWaitEngine);
    EXPECT_EQ(o->LogLines().first(), Info("固件2更新开始..."));
    ASSERT_TRUE(Drive(*o));
    EXPECT_EQ(o->LastFinish(), 0);
    EXPECT_EQ(Version(), "3.0.2");
}

TEST_F(OltraneTest, EngineStillRunningAtTheStartCheckFailsRed) {
    WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.0.1"));
    // Large enough, together with the slowed acknowledgements, for the transfer to be still under
    // way when the window looks.
    const QString big = WriteFile(QStringLiteral("big.bin"), FirmwareImage("9", 512 * 1024));
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\n"));
    auto o = Make();
    o->Upgrade();
    o->TimerUpgrade(); // open, after stopping the engine
    ASSERT_EQ(o->State(), kStChooseFile);
    // Another upgrade gets under way before the file is chosen, on a second controller (its own device
    // lock, so the window's exchanges with the first are not held up); its blocks are acknowledged slowly.
    emu::EmulatorConfig second;
    second.ip = "127.0.0.3";
    emu::CControllerEmulator other(second);
    std::string error;
    ASSERT_TRUE(other.Start(&error)) << error;
    // Atomic because the emulator's handler counts while the test polls. It is destroyed before
    // the emulator declared above it, so the Stop at the end has to come first.
    std::atomic<int> blocks{0};
    other.Ext<emu::CDeviceState>().SetCommonWriteHandler(0x4602, [&blocks](const emu::Command&, Bytes&) {
        ++blocks;
        QThread::msleep(5);
        return int16_t(0);
    });
    // The engine's status call names no controller, so an upgrade of controller 1 also blocks the
    // window's run on controller 0.
    ASSERT_EQ(UD_UpdateByNo(1, big.toLocal8Bit().constData()), 0);
    ASSERT_TRUE(kvtest::WaitUntil([&blocks] { return blocks > 0; }));
    int status = 0;
    ASSERT_EQ(UD_GetStatus(&status), 0);
    ASSERT_EQ(status, UD_STS_TRANSFER);
    // The fixture's counter keeps running, so the two beeps of the failure are measured as a
    // difference.
    const int before = beeps;
    o->TimerUpgrade();
    EXPECT_FALSE(o->Running());
    EXPECT_EQ(o->LogLines().first(), Error("上次升级未完成：2"));
    EXPECT_EQ(o->Ui().btnUpgrade->styleSheet(), QStringLiteral("background: rgb(125,0,0)"));
    EXPECT_EQ(beeps - before, 2);
    // Ends the engine's transfer while the second controller is still there to answer, and leaves
    // no upgrade running for the next test.
    UD_UpdateStop();
    other.Stop();
}

TEST_F(OltraneTest, EngineErrorIsNamedAndTheRunFails) {
    // The last argument makes an image that the engine rejects with ERR_FILE_CHK; a later test
    // passes 0 there and its image is accepted.
    WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.0.1", 2500, 1));
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\n"));
    auto o = Make();
    o->Upgrade();
    ASSERT_TRUE(Drive(*o));
    EXPECT_EQ(o->LastFinish(), 1);
    const QStringList lines = o->LogLines();
    ASSERT_GE(lines.size(), 2);
    // Newest first: the closing message is on top and the cause, logged just before it, is below.
    EXPECT_EQ(lines[0], Error("升级失败，请先不要断电控制器，重试或者联系我们！！"));
    EXPECT_EQ(lines[1], Error("错误描述ERR_FILE_CHK"));
    EXPECT_EQ(o->Ui().btnUpgrade->styleSheet(), QStringLiteral("background: rgb(125,0,0)"));
    // Still the version the emulator starts with, so the rejected file changed nothing.
    EXPECT_EQ(Version(), "2.2.0");
}

TEST_F(OltraneTest, ErrorNames) {
    // The position in the table is the error code, 0 to 12; the codes on either side of that range
    // give the unknown name.
    const char* names[] = {"ERR_OK",
                           "ERR_FILE_OPEN",
                           "ERR_FILE_LENGTH",
                           "ERR_FILE_CHK",
                           "ERR_DEVICE_SCAN",
                           "ERR_DEVICE_FOUND",
                           "ERR_DEVICE_OPEN",
                           "ERR_BUSY",
                           "ERR_USER_TERMINATE",
                           "ERR_DEVICE_UNSUPPORT",
                           "ERR_ACK_ERR",
                           "ERR_RESET",
                           "ERR_FILE_READ"};
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ(Oltrane::ErrName(i).toStdString(), names[i]);
    EXPECT_EQ(Oltrane::ErrName(13), QStringLiteral("ERR_UNKNOW"));
    EXPECT_EQ(Oltrane::ErrName(-1), QStringLiteral("ERR_UNKNOW"));
}

TEST_F(OltraneTest, VersionChecksAreSubstringMatchesAndTheLastMismatchWins) {
    ServeVersion("2.9", "X", "AB123");
    // B12 is found inside AB123, while a small x does not match X, so case counts. In the last
    // case OEM passes, Build fails with 203 and MTN passes after it: a later match does not clear
    // the code.
    struct Case {
        const char* ini;
        QStringList lines;
        int result;
    } cases[] = {
        {"build=B12\n", {Info("检查Build版本号: ------OK OK OK -----")}, 0},
        {"oem=x\n", {Info("检查OEM版本号: ------NG NG NG -----")}, 202},
        {"oem=x\nbuild=B12\n",
         {Info("检查Build版本号: ------OK OK OK -----"), Info("检查OEM版本号: ------NG NG NG -----")},
         202},
        {"oem=X\nbuild=zz\nmtn=2.9\n",
         {Info("检查MTN版本号: ------OK OK OK -----"), Info("检查Build版本号: ------NG NG NG -----"),
          Info("检查OEM版本号: ------OK OK OK -----")},
         203},
    };
    // With no firmware set, the script gives Upgrade something to do; without it the run would not
    // start and the check would not be reached.
    WriteFile(QStringLiteral("run.bin"), "x");
    for (const Case& c : cases) {
        Ini(QStringLiteral("[check]\nen=1\n") + QString::fromUtf8(c.ini) +
            QStringLiteral("[scpt]\nf1=run.bin\nautorun=-1\n"));
        auto o = Make();
        o->UpgradeStop(); // the check button: result in the log only
        // The expected lines stand newest first, so they read as MTN, Build, OEM although the
        // checks run in the opposite order.
        EXPECT_EQ(o->LogLines(), c.lines) << c.ini;
        // In the sequence the check's code finishes the run.
        o->ClrLog();
        o->Upgrade();
        ASSERT_TRUE(Drive(*o));
        EXPECT_EQ(o->LastFinish(), c.result) << c.ini;
    }
}

// After the upgrade the controller reports the texts of the image it took, so the check judges the firmware
// just written: an image of another maker or build fails it.
TEST_F(OltraneTest, VersionCheckAfterTheUpgradeReadsTheImagesTexts) {
    struct Case {
        const char* oem;
        const char* build;
        QStringList lines;
        int result;
    } cases[] = {
        {"KV-OEM-7", "B20261212", {Info("检查OEM版本号: ------OK OK OK -----"),
                                   Info("检查Build版本号: ------OK OK OK -----")}, 0},
        {"OTHER", "B20261212", {Info("检查OEM版本号: ------NG NG NG -----"),
                                Info("检查Build版本号: ------OK OK OK -----")}, 202},
        {"KV-OEM-7", "B2025", {Info("检查OEM版本号: ------OK OK OK -----"),
                               Info("检查Build版本号: ------NG NG NG -----")}, 203},
    };
    WriteFile(QStringLiteral("run.bin"), "x = 1\n");
    // OEM-7 is part of KV-OEM-7 and B2026 part of B20261212, but B2025 does not contain B2026.
    // Without an mtn key there are just two check lines.
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\n[scpt]\nf1=run.bin\nautorun=-1\n"
                       "[check]\nen=1\noem=OEM-7\nbuild=B2026\n"));
    for (const Case& c : cases) {
        WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.1.0", 2500, 0, c.oem, c.build));
        auto o = Make();
        o->Upgrade();
        ASSERT_TRUE(Drive(*o));
        EXPECT_EQ(o->LastFinish(), c.result) << c.oem << " " << c.build;
        QStringList lines = o->LogLines();
        std::reverse(lines.begin(), lines.end());
        // After the reversal the last two lines are the two checks, in the order they ran; the
        // cases here are listed in that order, unlike those of the previous test.
        EXPECT_EQ(lines.mid(lines.size() - 2), c.lines) << lines.join('\n').toStdString();
        EXPECT_TRUE(o->LogLines().contains(QStringLiteral("信息-->     OEM:") + c.oem));
        EXPECT_TRUE(o->LogLines().contains(QStringLiteral("信息-->     Build:") + c.build));
    }
}

TEST_F(OltraneTest, ThreePartIpStopsBeforeMaskGatewayAndSave) {
    Ini(QStringLiteral("[ip]\nbtn_en=1\nmask=255.255.255.0\ngateway=192.168.1.1\n"));
    auto o = Make();
    // The settings give no ip, so the field stays in use and its text is what gets checked.
    o->findChild<QLineEdit*>(QStringLiteral("editIp"))->setText(QStringLiteral("192.168.1"));
    emu->ClearRecord();
    o->SetIP();
    // The malformed address ends the whole action: the valid mask and gateway are not sent and
    // nothing is saved. The line carries the information prefix, not the error one.
    EXPECT_EQ(o->LogLines(), QStringList{Info("IP格式不正确，未设置IP-->192.168.1")});
    EXPECT_TRUE(DeviceParas().empty());
}

TEST_F(OltraneTest, IpPartsAreDecimalCutToEightBitsAndShortGatewayWithNothingChangedStops) {
    // Splits into 300, x, an empty part and 7. 300 cut to eight bits is 44, and x and the empty
    // part count as 0, giving 44 in the low byte and 7 in the high byte, 0x0700002C.
    Ini(QStringLiteral("[ip]\nip=300.x..7\n"));
    auto o = Make();
    emu->ClearRecord();
    o->SetIP();
    EXPECT_EQ(o->LogLines(), QStringList({Info("IP设置保存OK"), Info("IP设置OK-->300.x..7")}));
    const std::vector<std::pair<uint32_t, uint32_t>> paras = {{100, 44u | 7u << 24}, {999, 1}};
    EXPECT_EQ(DeviceParas(), paras);

    Ini(QStringLiteral("[ip]\nip=1.2\n"));
    auto quiet = Make();
    // Emptied after construction, so the two-part address from the settings is not used and there
    // is no mask or gateway either.
    quiet->findChild<QLineEdit*>(QStringLiteral("editIp"))->setText(QString());
    emu->ClearRecord();
    quiet->SetIP();
    EXPECT_TRUE(DeviceParas().empty()) << "nothing to set: no save either";
}

TEST_F(OltraneTest, ShowVersionsReadsTopToBottom) {
    WriteFile(QStringLiteral("oltrane_opt.ini"), "");
    auto o = Make();
    o->ShowVer();
    // Read from the top, the heading comes first. As new lines go on top, it has to be logged
    // last, after Ver, Build and OEM.
    EXPECT_EQ(o->LogLines(), QStringList({Info("当前的固件版本:"), Info("    OEM:EMULATOR"),
                                          Info("    Build:2026-12-12"), Info("    Ver:2.2.0")}));
}

TEST_F(OltraneTest, StartWhileRunningAndStartWithNothingToDo) {
    auto o = Make();
    o->Upgrade();
    EXPECT_FALSE(o->Running()) << "no firmware and no script";
    EXPECT_EQ(o->LogLines(), QStringList{Error("无更新固件文件，跳过固件更新...")});

    WriteFile(QStringLiteral("run.bin"), "x");
    Ini(QStringLiteral("[scpt]\nf1=run.bin\n"));
    auto s = Make();
    s->Upgrade();
    EXPECT_TRUE(s->Running());
    EXPECT_EQ(s->State(), kStScript) << "the firmware is skipped";
    // A second start leaves the current run alone: it adds the error line, and the run still
    // finishes with 0 below.
    s->Upgrade();
    EXPECT_EQ(s->LogLines().first(), Error("当前更新未完成..."));
    ASSERT_TRUE(Drive(*s));
    EXPECT_EQ(s->LastFinish(), 0);
    const auto records = PacketsOf(kClsAutoRun);
    ASSERT_FALSE(records.empty());
    // The record is sent even without auto-run; its empty run file name is what tells the
    // controller there is nothing to start.
    EXPECT_EQ(TextAt(records.back(), 12, 32), "") << "autorun 0 configures no auto-run";
}

TEST_F(OltraneTest, ScriptFailuresGiveTheirCodes) {
    WriteFile(QStringLiteral("run.bin"), "x");
    Ini(QStringLiteral("[scpt]\nf1=run.bin\n"));
    auto o = Make();
    // Changed after construction, so the missing file is met during the run and not while the
    // settings are read. It finishes with 100, whereas a refused download gives 102.
    o->findChild<QLineEdit*>(QStringLiteral("editScpt"))->setText(dir.filePath("gone.bin"));
    o->Upgrade();
    ASSERT_TRUE(Drive(*o));
    EXPECT_EQ(o->LastFinish(), 100);
    EXPECT_TRUE(Has(*o, Info("无法找到脚本文件,文件：") + dir.filePath("gone.bin")));

    auto d = Make();
    SetUserStatus(7); // the controller refuses every script command
    d->Upgrade();
    ASSERT_TRUE(Drive(*d));
    EXPECT_EQ(d->LastFinish(), 102);
    EXPECT_EQ(d->LogLines().first(), Error("下载错误"));
}

TEST_F(OltraneTest, NoControllerFinishesRedAtTheOpen) {
    WriteFile(QStringLiteral("fw1.bin"), FirmwareImage("3.0.1"));
    Ini(QStringLiteral("[firmware]\nf1=fw1.bin\n"));
    emu->Stop();
    auto o = Make();
    o->Upgrade();
    // Allows 60 seconds instead of the usual 20, since the open is tried repeatedly before the run
    // gives up.
    ASSERT_TRUE(Drive(*o, 60000));
    EXPECT_EQ(o->LastFinish(), 1);
    EXPECT_EQ(o->LogLines().first(), Error("连接控制器错误"));
}

TEST_F(OltraneTest, LoadConfiguration) {
    auto o = Make();
    o->LoadCfg();
    EXPECT_EQ(o->LogLines().first(), Error("找不到配置文件(mcCfg.cfg)"));
    uint16_t dev = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
    // Saves the controller's own configuration, which gives the next load a well-formed file that
    // this controller accepts.
    ASSERT_EQ(VYL_SaveConfigToFile(dev, QFile::encodeName(dir.filePath("mcCfg.cfg")).constData()), 0);
    o->LoadCfg();
    EXPECT_EQ(o->LogLines().first(), Info("更新配置成功"));
    // Overwrites the good file with an unclosed section header, so the failure comes from the
    // content and not from a missing file.
    WriteFile(QStringLiteral("mcCfg.cfg"), "[broken\nnot an ini");
    o->LoadCfg();
    EXPECT_EQ(o->LogLines().first(), Error("更新配置失败"));
}

} // namespace
