// Fixture of the script interface tests: one emulated controller on 127.0.0.2 whose user-command frames the
// test answers. Each test case runs in a process and network namespace of its own, so the slots start empty.
#pragma once
#include "controller_emulator.h"
#include "kv_scpt_itf.h"
#include "packet/scptpacket.h"
#include "vyl_ziv20.h"

#include "kvtest/bytes.h"
#include "kvtest/connect.h"
#include "kvtest/emulator.h"
#include "kvtest/qt.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using kvtest::WaitUntil;

// Every exchange of these tests is answered: the time-out is one a loaded machine, or one running sanitized
// builds, does not reach, so that a starved emulator thread cannot turn a late reply into a failed try and
// a repeated frame. It costs nothing while replies come.
constexpr int kItfTimeoutMs = 2000;
constexpr int kItfRetries = 2;

// Script command packets' classes and sub-commands, as the packet layouts number them.
constexpr int kClsStatus = 1, kClsExt = 3, kClsRunCtrl = 5, kClsAutoRun = 12, kClsUserVar = 13;
constexpr int kSubStop = 2, kSubPause = 3, kSubTakeTaskCfg = 13, kSubTakeMcCfg = 14, kSubSetGlobal = 15;
constexpr int kSubGetGlobal = 18, kSubTaskSts = 19;
constexpr int kSubRunMask = 20, kSubPauseMask = 21, kSubResumeMask = 22, kSubStopMask = 23;

using kvtest::Le;
using kvtest::TextAt;

// What the test's run-time answers to a read: a status and the packet's reply data (from its byte 2 on).
using Answer = kvtest::UserAnswer;

// An emulated controller and a folder of the test's own for the scripts it writes.
class ItfEmuBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kvtest::StartEmulator(emu));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { emu->Stop(); }

    std::string WriteScript(const QByteArray& text, const char* name = "demo.bin") {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(kvtest::WriteBytes(path, text)) << path.toStdString();
        return path.toStdString();
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
    QTemporaryDir dir;
};

// Slot 0 connected to the emulator, whose own run-time answers: nothing is played by the test.
class ItfEmuConnected : public ItfEmuBase {
protected:
    void SetUp() override {
        ItfEmuBase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(kvtest::ItfInitWithin(0, kItfTimeoutMs, kItfRetries), 0);
    }
};

// The controller's script run-time is played by the test: every user-command frame is recorded and
// answered by the responder (status 0 and zero data when none is set), so the bytes on the wire and the
// replies are exactly those written in the test.
class ItfEmuTest : public ItfEmuBase {
protected:
    void SetUp() override {
        ItfEmuBase::SetUp();
        if (HasFatalFailure())
            return;
        recorder.AnswerFor(*emu);
    }

    // Slot 0 connected to the emulator through the controller link.
    void InitSlot0() {
        ASSERT_EQ(kvtest::ItfInitWithin(0, kItfTimeoutMs, kItfRetries), 0);
        ClearPackets();
    }

    void Respond(kvtest::UserPacketRecorder::Responder f) { recorder.Respond(std::move(f)); }
    void ClearPackets() { recorder.Clear(); }
    // The script command packets that reached the controller, in order.
    std::vector<Bytes> Packets() const {
        std::vector<Bytes> out;
        for (const kvtest::UserPacket& p : recorder.Packets())
            out.push_back(p.bytes);
        return out;
    }
    // Packets of one class (and run-control sub-code when sub >= 0).
    std::vector<Bytes> PacketsOf(int cls, int sub = -1) {
        std::vector<Bytes> out;
        for (const Bytes& p : Packets())
            if (p.size() >= 4 && p[0] == cls && p[1] == 0 && (sub < 0 || p[2] == sub))
                out.push_back(p);
        return out;
    }

private:
    kvtest::UserPacketRecorder recorder;
};
