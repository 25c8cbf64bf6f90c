// The diagnostic command thread without a controller: which lines it reports, and that it ends.
#include "shell_testutil.h"
#include "threadrunscript.h"

namespace {

TEST(DiagThread, EveryFailedCommandIsReportedWithItsStep) {
    TempToolkit t;
    LogLines log(t.get()->log);
    QThreadRunScript thread;
    thread.Init(t.get(), 1);
    thread.SetInterval(1);
    thread.start(); // the run-time has no link yet: every command answers 6
    ASSERT_TRUE(WaitFor([&] { return thread.isFinished() && log.outputs.size() == 4; }));
    EXPECT_EQ(log.outputs, QStringList({"执行出错1:6（控制器未连接）", "执行出错2:6（控制器未连接）",
                                        "执行出错3:6（控制器未连接）", "执行出错4:6（控制器未连接）"}));
    EXPECT_TRUE(log.logs.empty());
}

TEST(DiagThread, ModeTwoSendsTwoAndOtherModesNothing) {
    const struct {
        int mode;
        int lines;
    } cases[] = {{2, 2}, {3, 0}, {0, 0}};
    for (const auto& c : cases) {
        TempToolkit t;
        LogLines log(t.get()->log);
        QThreadRunScript thread;
        thread.Init(t.get(), c.mode);
        thread.SetInterval(1);
        thread.start();
        ASSERT_TRUE(thread.wait(5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(log.outputs.size(), c.lines) << c.mode;
    }
}

TEST(DiagThread, DestroyingARunningThreadStopsItAtItsNextPause) {
    TempToolkit t;
    LogLines log(t.get()->log);
    {
        QThreadRunScript thread;
        thread.Init(t.get(), 1);
        thread.SetInterval(60000);
        thread.start();
        ASSERT_TRUE(WaitFor([&] { return log.outputs.size() == 1; }));
    } // must not hang for a minute nor crash
    QCoreApplication::processEvents();
    EXPECT_EQ(log.outputs.size(), 1);
}

} // namespace
