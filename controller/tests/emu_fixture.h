// A test fixture with one emulated controller on 127.0.0.2, opened through the library. The library
// starts fresh for every test case (fresh_library.cpp), whether the cases share a process or not.
#pragma once
#include "controller_emulator.h"
#include "kvtest/connect.h"
#include "kvtest/connect.h"
#include "kvtest/emulator.h"
#include "kvtest/wait.h"
#include "link/platform/debugout.h"
#include "vyl_ziv20.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

// An answered exchange gets a time-out that a loaded machine, or one running sanitized builds, does not
// reach: a missed reply would bring a retry and a second frame. Tests whose every try is lost set the short
// one to stay fast.
constexpr uint32_t kTestTimeoutUs = 2000000;
constexpr uint32_t kLostTimeoutUs = 50000;
constexpr uint32_t kTestRetries = 3;

using kvtest::WaitUntil;

class EmuTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmulator(); }

    void StartEmulator(emu::EmulatorConfig config = {}) {
        ASSERT_TRUE(kvtest::StartEmulator(emu, config));
        VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    }

    // Frames of one command word: a failed transfer marks the device lost, and the reconnect thread's
    // probes (word 18) may reach the emulator at any moment after it.
    size_t FramesOfWord(uint16_t word) const {
        size_t n = 0;
        for (const auto& f : emu->Frames())
            n += f.Word() == word ? 1 : 0;
        return n;
    }

    uint16_t OpenFirst() {
        uint16_t dev = 0;
        EXPECT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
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

// Captures what the library writes to the debugger output from Start on.
struct TraceCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(const char* text) { Lines().push_back(text); }
    static void Start() {
        Lines().clear();
        vyl::platform::SetDebugSink(&Sink);
    }
};
