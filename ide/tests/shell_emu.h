// Emulated controllers for the shell's network tests: each on a loopback address of its own, with the
// user-command frames it receives recorded. Each test case runs in a network namespace of its own.
#pragma once
#include "controller_emulator.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One user-command frame as a controller received it.
struct ShellUserFrame {
    uint8_t type; // 6 read, 7 write
    std::vector<uint8_t> bytes;
};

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
        emulator->SetUserHandler(
            [this](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    frames.push_back({type, std::vector<uint8_t>(data, data + n)});
                }
                if (type == 6)
                    reply.assign(n, 0);
                return int16_t(0);
            });
        return emulator->Start(error);
    }

    std::vector<ShellUserFrame> Frames() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }

    std::unique_ptr<emu::CControllerEmulator> emulator;

private:
    std::mutex mutex;
    std::vector<ShellUserFrame> frames;
};

// The text of a console packet (class word 2, then the NUL-ended text), or empty for another packet.
inline std::string ConsoleText(const ShellUserFrame& f) {
    if (f.bytes.size() < 3 || f.bytes[0] != 2 || f.bytes[1] != 0)
        return std::string();
    std::string text;
    for (size_t i = 2; i < f.bytes.size() && f.bytes[i]; ++i)
        text += char(f.bytes[i]);
    return text;
}
