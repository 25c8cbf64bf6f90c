// Fixtures of the link tests: an emulated controller on 127.0.0.2 whose user-command frames are recorded
// and answered by the test, as a script run-time would answer them. Each test case runs in a process and
// network namespace of its own.
#pragma once
#include "controller_emulator.h"
#include "vyl_ziv20.h"

#include "kvtest/bytes.h"
#include "kvtest/emulator.h"
#include "kvtest/qt.h"
#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

using kvtest::FileBytes;
using kvtest::WaitFor;

// Link settings of the tests. An answered packet gets a time-out that a loaded machine, or one running
// sanitized builds, does not reach: a missed reply would fail the single try. Tests whose every try is lost
// set the short one to stay fast.
constexpr int kLinkTimeoutMs = 2000;
constexpr int kLostLinkTimeoutMs = 50;
constexpr int kLinkRetries = 1;

// A user-command frame as the emulator received it, and what the test's run-time answers to it.
using UserFrame = kvtest::UserPacket;
using Answer = kvtest::UserAnswer;
using kvtest::Le;
using kvtest::PutLe;

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(kvtest::WriteBytes(path, bytes)) << path.toStdString();
}

class LinkEmuTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmulator(true); }

    // With answerUser the test answers the user-command frames; without, the emulator's own run-time does.
    void StartEmulator(bool answerUser) {
        ASSERT_TRUE(kvtest::StartEmulator(emu));
        // Opens exchange frames before a link sets its own time-out: under load, replies to the short tries
        // of the library's default would arrive late and be read by the next transfer.
        VYL_SetCommPara(0, uint32_t(kLinkTimeoutMs) * 1000u, kLinkRetries);
        if (answerUser)
            recorder.AnswerFor(*emu);
    }

    void TearDown() override { emu->Stop(); }

    void Respond(kvtest::UserPacketRecorder::Responder f) { recorder.Respond(std::move(f)); }
    std::vector<UserFrame> Frames() const { return recorder.Packets(); }
    void ClearFrames() { recorder.Clear(); }

    std::unique_ptr<emu::CControllerEmulator> emu;
    kvtest::UserPacketRecorder recorder;
};
