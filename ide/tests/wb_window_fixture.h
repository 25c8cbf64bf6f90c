// Shared ground of the workbench window tests: a fresh application folder, a toolkit of its own, an
// emulated controller on loopback, answered message boxes and dialogs, the log and output lines captured.
#pragma once
#include "controller_emulator.h"
#include "emu_link_settings.h"
#include "log.h"
#include "msgboxseam.h"
#include "prjcfgrecords.h"
#include "project_testutil.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "scptviewdebug.h"
#include "shellseam.h"
#include "wbask.h"

#include <QAction>

#include "kvtest/emulator.h"
#include "kvtest/qt.h"
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace wbtest {

using kvtest::WaitFor;

// A script with one task that counts for ever.
const char kCountingScript[] = "Count = 0\n"
                               "function Task1_Main()\n"
                               "  while true do\n"
                               "    Count = Count + 1\n"
                               "  end\n"
                               "end\n";

class WbFixture : public ::testing::Test {
protected:
    QTemporaryDir appDir;
    CScptEnv env;
    CLog log;
    CScptRunTime* rt = nullptr;
    CScptToolkit tk;
    CScptViewDebug* w = nullptr;
    std::unique_ptr<emu::CControllerEmulator> emu;
    QStringList logs;    // every log line, in order
    QStringList errors;  // the log lines shown in the error colour, in order
    QStringList outputs; // every output line, in order
    QStringList boxes;   // titles of the message boxes asked
    QStringList dialogs; // class names of the dialogs run
    QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;
    int dialogAnswer = 0;
    int polls = 0;                       // status records the workbench's poll handed to the views
    kvtest::UserPacketRecorder recorder; // script packets the emulator received (answering mode)

    void SetUp() override {
        ASSERT_TRUE(appDir.isValid());
        QDir().mkpath(appDir.path() + "/config");
        QDir().mkpath(appDir.path() + "/project");
        env.InitAt(appDir.path());
        // The simulated controller's disk is the user's (InitAt made it); the rest of the application
        // folder is this test's own.
        PrjSetAppFolder(appDir.path());
        rt = new CScptRunTime;
        tk.env = &env;
        tk.log = &log;
        tk.runTime = rt;
        QObject::connect(&log, &CLog::LogOutput, [this](int level, const QString& t) {
            logs << t;
            if (level == CLog::kLevelError)
                errors << t;
        });
        QObject::connect(&log, &CLog::MsgOutput, [this](const QString& t) { outputs << t; });
        CMsgBoxSeam::SetHandler([this](QWidget*, const CMsgBoxSeam::Box& box) {
            boxes << box.title;
            return boxAnswer;
        });
        CShellModal::SetExecHandler([this](QDialog* d) {
            dialogs << d->metaObject()->className();
            return dialogAnswer;
        });
        // The project's own dialogs too: a real one would wait for a user that never comes.
        CScptProject::SetModalRunner([this](QDialog* d) {
            dialogs << d->metaObject()->className();
            return dialogAnswer;
        });
    }

    void TearDown() override {
        delete w;
        w = nullptr;
        delete rt;
        if (emu)
            emu->Stop();
        CMsgBoxSeam::SetHandler(nullptr);
        CShellModal::SetExecHandler(nullptr);
        CScptProject::SetModalRunner(nullptr);
        CWbAsk::SetFolderHandler(nullptr);
        CWbAsk::SetFileHandler(nullptr);
        CWbAsk::SetTextHandler(nullptr);
        PrjSetAppFolder(QString());
    }

    // An emulated controller on 127.0.0.2 that runs scripts itself, or (answering) records every script
    // packet and answers status 0 with zeroed data.
    void StartEmulator(bool answering = false) {
        ASSERT_TRUE(kvtest::StartEmulator(emu));
        if (answering)
            recorder.AnswerFor(*emu);
    }

    std::vector<std::vector<uint8_t>> Packets() const {
        std::vector<std::vector<uint8_t>> out;
        for (const kvtest::UserPacket& p : recorder.Packets())
            out.push_back(p.bytes);
        return out;
    }

    // The workbench on run-time mode (0 controller, 1 simulation).
    void MakeWindow(int mode) {
        rt->Scpt_Init(mode, kEmuLinkTimeoutMs, kEmuLinkRetries);
        w = new CScptViewDebug(nullptr);
        w->InitToolkit(&tk);
        QObject::connect(w, &CScptViewDebug::ScptStsChanged, [this](TScptSts&) { ++polls; });
    }

    // Waits until the poll has handed out n more status records.
    bool WaitPolls(int n) {
        const int until = polls + n;
        return WaitFor([this, until] { return polls >= until; });
    }

    bool Logged(const QString& line) const { return logs.contains(line); }
    int CountLogged(const QString& line) const { return logs.count(line); }
    bool LoggedStarting(const QString& head) const {
        for (const QString& l : logs)
            if (l.startsWith(head))
                return true;
        return false;
    }

    // A project on disk with one source "main.sc"; returns the project file.
    QString MakeProject(const QString& name, const char* source) {
        CScptProject p;
        p.prjPath = appDir.path() + "/project";
        p.prjName = name;
        EXPECT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
        TPrjMcCfg mc;
        PrjMcCfgFactoryDefault(&mc);
        EXPECT_EQ(WriteMcCfg(p.prjStorePath + "config/mc.cfg", &mc), 0);
        EXPECT_EQ(p.PrjAddFile("", 1), 0);
        EXPECT_EQ(p.PrjRenameFile(1, 0, "main"), 0);
        prjtest::WriteBytes(p.prjStorePath + "main.sc", source);
        EXPECT_EQ(p.PrjSave(p.prjPath), 0);
        return p.PrjFilePath();
    }

    // Connects through the connect entry (one controller: no chooser) and waits for the poll to see it.
    void ConnectThroughMenu() {
        w->DevCmd(1);
        ASSERT_TRUE(Logged(QStringLiteral("连接成功"))) << logs.join("\n").toStdString();
        ASSERT_TRUE(WaitFor([this] { return w->Connected() == 1; }));
        // The simulated controller takes commands once it answers its first status.
        ASSERT_TRUE(WaitFor([this] { return w->LastRunState() != -112; }));
    }

    // Builds the project through the build entry and waits for the poll to handle the state after it.
    void BuildThroughMenu() {
        logs.clear();
        w->BuildAction()->trigger();
        ASSERT_TRUE(Logged(QStringLiteral("预编译完成..."))) << logs.join("\n").toStdString();
        ASSERT_TRUE(Logged(QStringLiteral("下载完成..."))) << logs.join("\n").toStdString();
        EXPECT_EQ(w->LastRunState(), -112);
        ASSERT_TRUE(WaitFor([this] { return w->LastRunState() != -112; }));
    }

    // Waits until the poll has handled a status of run state sts.
    bool WaitRunState(int sts) {
        return WaitFor([this, sts] { return w->LastRunState() == sts; });
    }
};

} // namespace wbtest
