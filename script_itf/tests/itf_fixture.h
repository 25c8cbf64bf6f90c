// Fixture of the script interface tests: one emulated controller on 127.0.0.2 whose user-command frames the
// test answers. Each test case runs in a process and network namespace of its own, so the slots start empty.
#pragma once
#include "controller_emulator.h"
#include "kv_scpt_itf.h"
#include "packet/scptpacket.h"
#include "vyl_ziv20.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "kvtest/wait.h"

using Bytes = std::vector<uint8_t>;
using kvtest::WaitUntil;

// Every exchange of these tests is answered: the time-out is one a loaded machine, or one running sanitized
// builds, does not reach, so that a starved emulator thread cannot turn a late reply into a failed try and
// a repeated frame. It costs nothing while replies come.
constexpr int kItfTimeoutMs = 2000;
constexpr int kItfRetries = 2;
constexpr uint8_t kFrameUserRead = 6, kFrameUserWrite = 7;

inline uint32_t Le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(b.at(at + size_t(i))) << (8 * i);
    return v;
}

inline std::string TextAt(const Bytes& b, size_t at, size_t width) {
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i] != 0; ++i)
        s += char(b[i]);
    return s;
}

// What the test's run-time answers to a read: a status and the packet's reply data (from its byte 2 on).
struct Answer {
    int16_t status = 0;
    Bytes data;
};

// An emulated controller and a folder of the test's own for the scripts it writes.
class ItfEmuBase : public ::testing::Test {
protected:
    void SetUp() override {
        emu.reset(new emu::CControllerEmulator());
        std::string error;
        ASSERT_TRUE(emu->Start(&error)) << error;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { emu->Stop(); }

    std::string WriteScript(const QByteArray& text, const char* name = "demo.bin") {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path.toStdString();
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
    QTemporaryDir dir;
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
        emu->SetUserHandler([this](uint8_t type, const uint8_t* data, size_t n, Bytes& reply) {
            Bytes bytes(data, data + n);
            std::function<Answer(uint8_t, const Bytes&)> answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_packets.push_back({type, bytes});
                answer = m_responder;
            }
            Answer a = answer ? answer(type, bytes) : Answer{};
            if (type == kFrameUserRead) {
                // As the controller answers: its status word leads the frame (the return value), then as
                // many data bytes as the request is long.
                reply = a.data;
                reply.resize(n, 0);
            }
            return a.status;
        });
    }

    // Slot 0 connected to the emulator through the controller link.
    void InitSlot0() {
        ASSERT_EQ(ScptItf_Init(0, 0, 0, kItfTimeoutMs, kItfRetries), 0);
        ClearPackets();
    }

    void Respond(std::function<Answer(uint8_t, const Bytes&)> f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(f);
    }
    void ClearPackets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.clear();
    }
    // The script command packets that reached the controller, in order.
    std::vector<Bytes> Packets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Bytes> out;
        for (const auto& p : m_packets)
            out.push_back(p.second);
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
    std::mutex m_mutex;
    std::vector<std::pair<uint8_t, Bytes>> m_packets;
    std::function<Answer(uint8_t, const Bytes&)> m_responder;
};
