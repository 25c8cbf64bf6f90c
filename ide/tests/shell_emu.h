// Emulated controllers for the shell's network tests: each on a loopback address of its own, with the
// user-command frames it receives recorded. Each test case runs in a network namespace of its own.
#pragma once
#include "controller_emulator.h"
#include "kvtest/bytes.h"
#include "kvtest/emulator.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using ShellUserFrame = kvtest::UserPacket;

class ShellEmulator {
public:
    ShellEmulator(const std::string& ip, const std::string& id) {
        emu::EmulatorConfig cfg;
        cfg.ip = ip;
        cfg.id = id;
        emulator.reset(new emu::CControllerEmulator(cfg));
    }
    ~ShellEmulator() { emulator->Stop(); }

    // Starts answering; user commands are recorded and answered with status 0 and zeroed data.
    bool Start(std::string* error) {
        recorder.AnswerFor(*emulator);
        return emulator->Start(error);
    }

    std::vector<ShellUserFrame> Frames() const { return recorder.Packets(); }

    std::unique_ptr<emu::CControllerEmulator> emulator;

private:
    kvtest::UserPacketRecorder recorder;
};

// The text of a console packet (class word 2, then the NUL-ended text), or empty for another packet.
inline std::string ConsoleText(const ShellUserFrame& f) {
    if (f.bytes.size() < 3 || f.bytes[0] != 2 || f.bytes[1] != 0)
        return std::string();
    return kvtest::TextAt(f.bytes, 2);
}
