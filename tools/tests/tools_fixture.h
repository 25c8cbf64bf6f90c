// Fixture of the tools' tests: an emulated controller on 127.0.0.2 whose script run-time is played by the
// test (every user-command frame recorded and answered with status 0), a work folder of the test's own,
// and the bell counted through the seam. Each test case runs in a process and network namespace of its own.
#pragma once
#include "controller_emulator.h"
#include "device_words.h"
#include "toolseam.h"
#include "vyl_ziv20.h"

#include "kvtest/bytes.h"
#include "kvtest/emulator.h"
#include "kvtest/qt.h"
#include <QCoreApplication>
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

using kvtest::Le;
using kvtest::TextAt;

// A firmware image: "KVFW", body length, body sum, 4 zero bytes, Ver, OEM, Build texts, then the body.
inline QByteArray FirmwareImage(const std::string& ver, uint32_t body = 2500, int sumDelta = 0,
                                const std::string& oem = std::string(),
                                const std::string& build = std::string()) {
    QByteArray image(64 + int(body), '\0');
    uint32_t sum = 0;
    for (uint32_t i = 0; i < body; ++i) {
        image[64 + int(i)] = char(uint8_t(i * 13));
        sum += uint8_t(i * 13);
    }
    sum += uint32_t(sumDelta);
    memcpy(image.data(), "KVFW", 4);
    for (int i = 0; i < 4; ++i) {
        image[4 + i] = char(uint8_t(body >> (8 * i)));
        image[8 + i] = char(uint8_t(sum >> (8 * i)));
    }
    memcpy(image.data() + 16, ver.data(), ver.size());
    memcpy(image.data() + 32, oem.data(), oem.size());
    memcpy(image.data() + 48, build.data(), build.size());
    return image;
}

// The class of the auto-run packets, as the packet layouts number it.
constexpr int kClsAutoRun = 12;

class ToolsEmuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        StartEmulator();
        // Generous patience: slow acknowledgements in some tests must not read as lost frames.
        VYL_SetCommPara(0, 200000, 5);
        CToolSeam::SetBeepHandler([this] { ++beeps; });
    }
    void TearDown() override {
        CToolSeam::SetBeepHandler({});
        CToolSeam::SetFileHandler({});
        if (emu)
            emu->Stop();
    }

    // The test plays the controller's script run-time unless the emulator's own is asked for.
    void StartEmulator(bool ownRunTime = false) {
        ASSERT_TRUE(kvtest::StartEmulator(emu));
        if (!ownRunTime)
            recorder.AnswerFor(*emu);
    }

    void SetUserStatus(int16_t status) { recorder.SetStatus(status); }
    // Script command packets of one class.
    std::vector<Bytes> PacketsOf(int cls) {
        std::vector<Bytes> out;
        for (const kvtest::UserPacket& p : recorder.Packets())
            if (p.bytes.size() >= 4 && p.bytes[0] == cls)
                out.push_back(p.bytes);
        return out;
    }
    // Arguments of the frames of one command word, in order.
    std::vector<Bytes> WordArgs(uint16_t word) const {
        std::vector<Bytes> out;
        for (const emu::RecordedFrame& f : emu->Frames())
            if (f.Word() == word && (f.type == 8 || f.type == 9 || f.type == 11))
                out.push_back(f.Args());
        return out;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(kvtest::WriteBytes(path, bytes)) << path.toStdString();
        return path;
    }
    QByteArray ReadFile(const QString& name) { return kvtest::FileBytes(dir.filePath(name)); }

    std::unique_ptr<emu::CControllerEmulator> emu;
    QTemporaryDir dir;
    int beeps = 0;

private:
    kvtest::UserPacketRecorder recorder;
};
