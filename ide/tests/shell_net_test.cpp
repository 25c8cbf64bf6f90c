// The shell against emulated controllers on loopback: the chooser over a real search, the auto-run record
// and the diagnostic series on the wire.
#include "kvtest/connect.h"
#include "autorunsetupdlg.h"
#include "devlistselect.h"
#include "shell_emu.h"
#include "shell_testutil.h"
#include "threadrunscript.h"
#include "vylparent.h"

#include <QListWidget>
#include <algorithm>
#include <cstring>

namespace {

// A toolkit whose run-time talks to the controllers over the controller library.
void LinkToControllers(CScptToolkit* tk) {
    // ASSERT_EQ returns only from this helper: on a failed Scpt_Init the failure is recorded and
    // the calling test goes on.
    tk->runTime->Scpt_DisableSim(1);
    ASSERT_EQ(tk->runTime->Scpt_Init(0, kEmuLinkTimeoutMs, kEmuLinkRetries), 0);
}

TEST(ChooserNet, PicksTheSecondOfTwoFoundControllersAndConnectsToIt) {
    // Each emulator has its own address and id, so a row's text and the recorded frames both tell
    // which controller was meant.
    ShellEmulator a("127.0.0.2", "CTRL-A"), b("127.0.0.3", "CTRL-B");
    std::string error;
    ASSERT_TRUE(a.Start(&error)) << error;
    ASSERT_TRUE(b.Start(&error)) << error;
    TempToolkit t;
    LinkToControllers(t.get());
    TDeviceInfo list[kMaxDevInfo];
    memset(list, 0, sizeof list);
    int count = 0;
    ASSERT_EQ(t.get()->runTime->Scpt_GetDevInfoList(&count, list), 0);
    ASSERT_EQ(count, 2);

    CDevListSelect dlg;
    dlg.InitUi(count, list, t.get());
    int chosenRow = -1;
    // The callback answers the dialog while CShellModal::Exec runs it, so it must be set up before
    // that call. It leaves the row it found in chosenRow.
    ExecAnswer answer([&](QDialog* d) {
        // The row is looked up by its text, so the test does not depend on the order in which the
        // search lists the controllers.
        auto* rows = Child<QListWidget>(d, "listDevices");
        for (int i = 0; rows && i < rows->count(); ++i)
            if (rows->item(i)->text().endsWith("CTRL-B:127.0.0.3"))
                chosenRow = i;
        if (chosenRow < 0)
            return 0; // not listed: the test fails below instead of reaching past the list
        // Rows are numbered from 1 on screen: row index 1 starts with "2  -->  ".
        EXPECT_TRUE(rows->item(chosenRow)->text().startsWith(QString::number(chosenRow + 1) + "  -->  "));
        rows->setCurrentRow(chosenRow);
        Click(d, "btnConnect");
        return d->result();
    });
    const int result = CShellModal::Exec(&dlg);
    // Checked before the result, so that a controller missing from the list is reported as such
    // and not as a wrong dialog result.
    ASSERT_GE(chosenRow, 0);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(dlg.GetSelectIndex(), chosenRow);

    // The chosen row serves directly as the index into the list the search filled, so rows and
    // list entries must keep the same order.
    ASSERT_EQ(t.get()->runTime->Scpt_Connect(short(dlg.GetSelectIndex())), 0);
    char line[] = "print(1)";
    EXPECT_EQ(t.get()->runTime->Scpt_ShellExe(line), 0);
    const auto framesB = b.Frames();
    ASSERT_FALSE(framesB.empty());
    // Only the last frame is compared, so earlier frames sent to this controller do not matter.
    EXPECT_EQ(ConsoleText(framesB.back()), "print(1)");
    // The other controller must have received no user command at all, which shows that the choice
    // decided the target.
    EXPECT_TRUE(a.Frames().empty());
}

TEST(AutoRunNet, DownloadSendsTheRecordAndLogsSuccess) {
    ShellEmulator c("127.0.0.2", "CTRL");
    std::string error;
    ASSERT_TRUE(c.Start(&error)) << error;
    TempToolkit t;
    LinkToControllers(t.get());
    ASSERT_TRUE(kvtest::ConnectedWithin(*t.get()->runTime));
    // The log is captured before the click, so the count of one below covers the whole download.
    LogLines log(t.get()->log);

    CAutoRunSetupDlg dlg;
    dlg.InitUi("", t.get());
    Click(&dlg, "btnDownload");
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].first, 0);
    EXPECT_EQ(log.logs[0].second, "下载配置OK");

    // The record as laid out: cfgCode 0, serialPrint 0, disableDi 16, reserved, "run", the pass word.
    std::vector<uint8_t> record(64, 0);
    // Bytes 5 to 7 stay zero, and the text "run" starts at byte 8.
    record[4] = 16;
    memcpy(record.data() + 8, "run", 3);
    // The 11 characters fill bytes 40 to 50; the zeros up to byte 63 are part of the comparison
    // too.
    memcpy(record.data() + 40, "!7{}*~#@416", 11);
    const auto frames = c.Frames();
    ASSERT_EQ(frames.size(), 1u);
    const auto& bytes = frames[0].bytes;
    // The record may start anywhere in the frame, so bytes around it are allowed, but its 64 bytes
    // must be contiguous and exact.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), record.begin(), record.end()), bytes.end());
}

TEST(DiagThreadNet, SeriesReachesTheControllerInOrderAndReportsNothing) {
    ShellEmulator c("127.0.0.2", "CTRL");
    std::string error;
    ASSERT_TRUE(c.Start(&error)) << error;
    TempToolkit t;
    LinkToControllers(t.get());
    ASSERT_TRUE(kvtest::ConnectedWithin(*t.get()->runTime));
    LogLines log(t.get()->log);
    // The first thread is waited for before the second starts, so the frames of mode 1 precede
    // those of mode 2.
    for (int mode : {1, 2}) {
        QThreadRunScript thread;
        thread.Init(t.get(), mode);
        thread.SetInterval(1);
        thread.start();
        // The wait is in milliseconds and returns false if the thread is still running after ten
        // seconds.
        ASSERT_TRUE(thread.wait(10000));
    }
    // Signals queued from the worker threads reach objects of this thread only when its events are
    // processed; without this, the check for no output could pass too early.
    QCoreApplication::processEvents();
    std::vector<std::string> texts;
    for (const auto& f : c.Frames())
        texts.push_back(ConsoleText(f));
    // ConsoleText gives an empty string for a frame of another kind, so a stray frame also breaks
    // this comparison, as does a missing or reordered command.
    EXPECT_EQ(texts, std::vector<std::string>({"mc.debugprintsts(1);", "mc.debugprintsts(2);",
                                               "mc.debugprintsts(3);", "mc.debugprintsts(4);",
                                               "mc.netinfo();", "meminfo();"}));
    EXPECT_TRUE(log.outputs.isEmpty());
}

} // namespace
