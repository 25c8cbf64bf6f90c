// Fixtures of the link tests: an emulated controller on 127.0.0.2 whose user-command frames are recorded
// and answered by the test, as a script run-time would answer them. Each test case runs in a process and
// network namespace of its own.
#pragma once
#include "controller_emulator.h"
#include "vyl_ziv20.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "kvtest/qt.h"

using Bytes = std::vector<uint8_t>;

using kvtest::FileBytes;
using kvtest::WaitFor;

// Link settings of the tests. An answered packet gets a time-out that a loaded machine, or one running
// sanitized builds, does not reach: a missed reply would fail the single try. Tests whose every try is lost
// set the short one to stay fast.
constexpr int kLinkTimeoutMs = 2000;
constexpr int kLostLinkTimeoutMs = 50;
constexpr int kLinkRetries = 1;

// A user-command frame as the emulator received it.
struct UserFrame {
    uint8_t type; // 6 read, 7 write
    Bytes bytes;
};

// What the test's run-time answers: a status and the packet's reply data (byte 2 on of the link's reply).
struct Answer {
    int16_t status = 0;
    Bytes data;
};

inline void PutLe(Bytes& b, size_t at, uint32_t v, int width) {
    if (b.size() < at + size_t(width))
        b.resize(at + size_t(width), 0);
    for (int i = 0; i < width; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline uint32_t GetLe(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(b.at(at + size_t(i))) << (8 * i);
    return v;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class LinkEmuTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmulator(true); }

    // With answerUser the test answers the user-command frames; without, the emulator's own run-time does.
    void StartEmulator(bool answerUser) {
        emu.reset(new emu::CControllerEmulator());
        std::string error;
        ASSERT_TRUE(emu->Start(&error)) << error;
        // Opens exchange frames before a link sets its own time-out: under load, replies to the short tries
        // of the library's default would arrive late and be read by the next transfer.
        VYL_SetCommPara(0, uint32_t(kLinkTimeoutMs) * 1000u, kLinkRetries);
        if (!answerUser)
            return;
        emu->SetUserHandler([this](uint8_t type, const uint8_t* data, size_t n, Bytes& reply) {
            Answer a;
            std::function<Answer(uint8_t, const Bytes&)> answer;
            Bytes bytes(data, data + n);
            {
                std::lock_guard<std::mutex> lock(mutex);
                frames.push_back({type, bytes});
                answer = responder;
            }
            if (answer)
                a = answer(type, bytes);
            if (type == 6) {
                // As the controller does: the status word leads the frame, then as many data bytes as the
                // request is long.
                reply = a.data;
                reply.resize(n, 0);
            }
            return a.status;
        });
    }

    void TearDown() override { emu->Stop(); }

    void Respond(std::function<Answer(uint8_t, const Bytes&)> f) {
        std::lock_guard<std::mutex> lock(mutex);
        responder = std::move(f);
    }
    std::vector<UserFrame> Frames() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    void ClearFrames() {
        std::lock_guard<std::mutex> lock(mutex);
        frames.clear();
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
    std::mutex mutex;
    std::vector<UserFrame> frames;
    std::function<Answer(uint8_t, const Bytes&)> responder;
};
