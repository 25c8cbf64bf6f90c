// Table-driven wire tests of the flat exports: each case calls one export against the emulator with a
// canned reply and checks the frame's command word, handle byte and argument bytes, the result, the
// out-parameters and the command-log line. Expected bytes are written by hand from the documented layouts.
#pragma once
#include "emu_fixture.h"
#include "link/platform/debugout.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

// "01 0A FF" -> bytes.
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// n zero bytes in the hex form above.
inline std::string Z(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? " 00" : "00";
    return s;
}

inline std::string Fmt(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// IEEE-754 doubles and singles as they stand on the wire, little-endian.
inline const std::string D0 = "00 00 00 00 00 00 00 00";
inline const std::string D0_5 = "00 00 00 00 00 00 E0 3F";
inline const std::string D1 = "00 00 00 00 00 00 F0 3F";
inline const std::string D1_5 = "00 00 00 00 00 00 F8 3F";
inline const std::string D2 = "00 00 00 00 00 00 00 40";
inline const std::string D12_5 = "00 00 00 00 00 00 29 40";
inline const std::string F0_5 = "00 00 00 3F";
inline const std::string F1_5 = "00 00 C0 3F";

// Handles of device 1, the first slot every test opens.
constexpr uint16_t kDev = 1;
constexpr uint16_t Ax(int lowByte) {
    return uint16_t(kDev << 8 | lowByte);
}
// Coordinate system 1 of device 1.
constexpr uint16_t kCrd = Ax(1);

using ExportCall = std::function<int16_t(std::string& out)>;
#define CALL(...)                                                                                            \
    [](std::string& o) -> int16_t {                                                                          \
        (void)o;                                                                                             \
        __VA_ARGS__                                                                                          \
    }

struct WireCase {
    const char* name;
    ExportCall call;
    uint16_t word;     // command word on the wire (1252/1253 for the generic channel)
    uint8_t handle;    // payload byte 2
    std::string args;  // argument bytes after the handle byte
    int16_t status;    // status of the canned reply
    std::string reply; // data of the canned reply
    int16_t result;
    std::string out; // out-parameters as the call formats them
    std::string log; // every command-log line of the call
};

inline std::ostream& operator<<(std::ostream& os, const WireCase& c) {
    return os << c.name;
}

class WireTest : public EmuTest, public ::testing::WithParamInterface<WireCase> {
protected:
    static std::string& Log() {
        static std::string text;
        return text;
    }
    static void Sink(const char* line) { Log() += line; }

    void RunCase(const WireCase& c) {
        ASSERT_EQ(OpenFirst(), kDev);
        const std::vector<uint8_t> reply = Hex(c.reply);
        const int16_t status = c.status;
        emu->SetHandler(c.word, [reply, status](const emu::Command&, std::vector<uint8_t>& data) {
            data = reply;
            return status;
        });
        Log().clear();
        vyl::platform::SetDebugSink(&Sink);
        ASSERT_EQ(VYL_SetCmdDebug(4, nullptr), 0);
        std::string out;
        const int16_t result = c.call(out);
        VYL_SetCmdDebug(0, nullptr);
        vyl::platform::SetDebugSink(nullptr);

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(Log(), c.log);
        const auto frames = emu->Frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].Word(), c.word);
        EXPECT_EQ(frames[0].HandleByte(), c.handle);
        EXPECT_EQ(frames[0].Args(), Hex(c.args));
    }
};

// A setter followed by its getter against the emulator; the getter formats what it read. A fresh controller
// holds zeros, coefficients of 1. Each family's table instantiates ReadBackTest.
struct ReadBackCase {
    const char* name;
    ExportCall set;
    ExportCall get;
    std::string before; // the getter before any set
    std::string after;
};

inline std::ostream& operator<<(std::ostream& os, const ReadBackCase& c) {
    return os << c.name;
}

class ReadBackTest : public EmuTest, public ::testing::WithParamInterface<ReadBackCase> {};
