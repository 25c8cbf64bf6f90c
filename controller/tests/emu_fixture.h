// A test fixture with one emulated controller on 127.0.0.2, opened through the library. Each test case
// runs in a process (and network namespace) of its own, so the library starts fresh every time.
#pragma once
#include "controller_emulator.h"
#include "vyl_ziv20.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Short time-outs keep failure paths fast; 50 ms is far above a loopback round trip even on a busy machine.
constexpr uint32_t kTestTimeoutUs = 50000;
constexpr uint32_t kTestRetries = 3;

class EmuTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmulator(); }

    void StartEmulator(emu::EmulatorConfig config = {}) {
        emu.reset(new emu::CControllerEmulator(config));
        std::string error;
        ASSERT_TRUE(emu->Start(&error)) << error;
        VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    }

    uint16_t OpenFirst() {
        uint16_t dev = 0;
        EXPECT_EQ(VYL_DevOpen(0, &dev), 0);
        emu->ClearRecord();
        return dev;
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}

// Captures what the library writes to the debugger output.
struct TraceCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(const char* text) { Lines().push_back(text); }
};
