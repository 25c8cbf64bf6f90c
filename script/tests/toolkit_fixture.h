// A project and a toolkit beside an emulated controller that runs scripts with its own run-time (no
// scripted answers): the ground of the tests that build, download and run whole projects.
#pragma once
#include "controller_emulator.h"
#include "kvtest/emulator.h"
#include "log.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class ToolkitEmuTest : public ::testing::Test {
protected:
    std::unique_ptr<emu::CControllerEmulator> emu;
    QTemporaryDir root;
    CScptEnv env;
    CLog log;
    CScptRunTime rt;
    CScptToolkit tk;
    CScptProject p;
    QStringList output; // every output line, in order
    TScptSts sts;
    int failedPolls = 0;

    void SetUp() override {
        ASSERT_TRUE(kvtest::StartEmulator(emu));
        env.Init(); // the simulated controller's disk is the user's SmDisk folder
        tk.env = &env;
        tk.log = &log;
        tk.runTime = &rt;
        QObject::connect(&log, &CLog::MsgOutput, [this](const QString& text) { output << text; });
        std::memset(&sts, 0, sizeof sts);
    }

    void TearDown() override {
        QFile::remove(env.smDiskDir + p.prjName + ".bin");
        emu->Stop();
    }

    // Reads the status record into sts.
    bool Poll() {
        const bool ok = rt.Scpt_GetSts(&sts) == 0;
        failedPolls += ok ? 0 : 1;
        return ok;
    }
    QString Watch() const { return QString::fromLatin1(sts.text, sts.watchLen); }
    std::string Said() const { return output.join("\n").toStdString(); }
};
