// The failure policies of the exports (device not connected, transport failure, controller status) and
// the argument checks that refuse a call before anything is sent.
#include "mt_wire.h"

#include <chrono>

using emu::Fault;
using emu::FaultKind;

namespace {

// How one export's out-parameters come out of each kind of failure.
struct PolicyCase {
    const char* name;
    // Presets the outputs, runs the export, prints the outputs into the string argument and
    // returns the export's result.
    ExportCall call;
    // Selects both the emulator handler and the frames to count; rows for the generic channel use
    // 1252, whatever their sub-word.
    uint16_t word;
    std::string reply;   // reply data the controller sends with its error status
    std::string offline; // outputs when the device is not connected
    std::string lost;    // outputs when every try failed
    std::string refused; // outputs when the controller answers status 7
    std::string lostLog; // the log line after the failed transfer
};

// GoogleTest prints a parameter through this operator when a test fails; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PolicyCase& c) {
    return os << c.name;
}

// The preset values make the policies visible. In the first row v starts at 7 and ends at 0 after
// a failed exchange, but at 1.5 with status 7, because the reply bytes are that double. Rows that
// split only on success keep 9,9 in all three cases. The last row has no outputs, so its texts are
// empty and only result, frames and log count.
const PolicyCase kPolicies[] = {
    // The reply lands in the caller's variable: zeroed by a failed exchange, copied with an error status.
    {"ReplyIntoVariable",
     CALL(double v = 7; int16_t r = VYL_MtGetVel(Ax(2), &v); o = Fmt("%g", v); return r;), 206,
     "00 00 00 00 00 00 F8 3F", "0", "0", "1.5", "VYL_MtGetVel(0x102,0.00000) = -1\r\n"},
    // Split outputs are written only on success and logged as they stand.
    {"SplitOnSuccess",
     CALL(int16_t p = 9, n = 9; int16_t r = VYL_MtGetLmtOnOff(Ax(2), &p, &n); o = Fmt("%d,%d", p, n);
          return r;),
     46, "01 00 01 00", "9,9", "9,9", "9,9", "VYL_MtGetLmtOnOff(0x102,9,9) = -1\r\n"},
    // The limit senses are split whatever the status.
    {"SplitAlways",
     CALL(int16_t p = 9; uint16_t n = 9; int16_t r = VYL_MtGetLmtSns(Ax(2), &p, &n); o = Fmt("%d,%d", p, n);
          return r;),
     47, "01 00 01 00", "0,0", "0,0", "1,1", "VYL_MtGetLmtSns(0x102,0,0) = -1\r\n"},
    {"TableOnSuccess",
     CALL(uint8_t t[48]; memset(t, 9, sizeof t); int16_t r = VYL_GetAllDioMapping(kDev, t);
          o = Fmt("%u,%u", t[0], t[47]); return r;),
     1077, Z(48), "9,9", "9,9", "9,9", "VYL_GetAllDioMapping(0x1,*) = -1\r\n"},
    {"ChannelReplyIntoVariable",
     CALL(int16_t v = 7; int16_t r = VYL_GetDIFilter(kDev, 1, 2, 3, &v); o = Fmt("%d", v); return r;), 1252,
     "05 00", "0", "0", "5", "VYL_GetDIFilter(0x1,1,2,3,0) = -1\r\n"},
    {"ChannelSplitOnSuccess",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_GetPWMPort(kDev, &a, &b, 1); o = Fmt("%d,%d", a, b);
          return r;),
     1252, "01 00 02 00", "9,9", "9,9", "9,9", "VYL_GetPWMPort(0x1,9,9,1) = -1\r\n"},
    {"ChannelSplitOnSuccessRxLen",
     CALL(int16_t c = 9; uint32_t v = 9; int16_t r = OEM_DevUartGetRxLen(kDev, &c, &v, 1);
          o = Fmt("%d,%u", c, v); return r;),
     1252, "01 00 02 00 00 00", "9,9", "9,9", "9,9", "OEM_DevUartGetRxLen(0x1,9,9,1) = -1\r\n"},
    {"Command", CALL(return VYL_MtSetVel(Ax(2), 1.0);), 205, "", "", "", "",
     "VYL_MtSetVel(0x102,1.00000) = -1\r\n"},
};

class PolicyTest : public EmuTest, public ::testing::WithParamInterface<PolicyCase> {
protected:
    // The debug sink is a plain function pointer without a context argument, so the text has to
    // live in static storage. It outlasts each test.
    static std::string& Log() {
        static std::string text;
        return text;
    }
    static void Sink(const char* line) { Log() += line; }
    // Clears what an earlier test left behind. Call it after the device is opened and the retries
    // are set, so that lines from those calls cannot enter the comparison.
    void LogOn() {
        Log().clear();
        vyl::platform::SetDebugSink(&Sink);
        VYL_SetCmdDebug(4, nullptr);
    }
    // The log level and the sink are set outside the fixture object, so they are reset here, which
    // also happens after a failed assertion. Logging goes off before the sink is removed.
    void TearDown() override {
        VYL_SetCmdDebug(0, nullptr);
        vyl::platform::SetDebugSink(nullptr);
    }
};

TEST_P(PolicyTest, NotConnectedReturnsMinusOneWithoutSending) {
    std::string out;
    EXPECT_EQ(GetParam().call(out), -1); // device 1 was never opened
    EXPECT_EQ(out, GetParam().offline);
    // Shows that the -1 comes from the host and not from a lost exchange.
    EXPECT_EQ(emu->FrameCount(), 0u);
}

TEST_P(PolicyTest, TransportFailureReturnsMinusOneAndStillLogs) {
    ASSERT_EQ(OpenFirst(), kDev);
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries);
    // The number of dropped frames equals the number of tries set above. With fewer drops a late
    // try would get through and the call would succeed.
    emu->InjectFault(Fault(FaultKind::Drop, int(kTestRetries)));
    LogOn();
    std::string out;
    EXPECT_EQ(GetParam().call(out), -1);
    EXPECT_EQ(out, GetParam().lost);
    // The whole text is compared, so the failed call must write exactly one line, with the outputs
    // as the failure left them.
    EXPECT_EQ(Log(), GetParam().lostLog);
    // The emulator may still be reading the last try; the reconnect thread's probes come after it.
    ASSERT_TRUE(emu->WaitFrames(kTestRetries));
    EXPECT_EQ(FramesOfWord(GetParam().word), size_t(kTestRetries));
    // Frames of other words are allowed only if they are the probes with word 18.
    for (const auto& f : emu->Frames()) {
        if (f.Word() != GetParam().word) {
            EXPECT_EQ(f.Word(), 18);
        }
    }
}

// The controller answers here, so the result is its status 7 and not -1, and the refused text
// shows whether the reply data reached the caller despite the error.
TEST_P(PolicyTest, ControllerStatusPassesThrough) {
    ASSERT_EQ(OpenFirst(), kDev);
    // Decoded once and captured by value, so the handler owns its bytes.
    const std::vector<uint8_t> reply = Hex(GetParam().reply);
    emu->SetHandler(GetParam().word, [reply](const emu::Command&, std::vector<uint8_t>& data) {
        data = reply;
        return int16_t(7);
    });
    std::string out;
    EXPECT_EQ(GetParam().call(out), 7);
    EXPECT_EQ(out, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(Policies, PolicyTest, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls that are answered on the host: nothing is sent and no line is logged for a refusal.
struct LocalCase {
    const char* name;
    ExportCall call;
    // The host's own code, such as 8 for an axis out of range, 1600 for a bad serial length or -2
    // for a null pointer.
    int16_t result;
    std::string out;
};

std::ostream& operator<<(std::ostream& os, const LocalCase& c) {
    return os << c.name;
}

// A handle holds the device in the high byte and the axis plus one in the low byte: device 3, axis
// 0 gives 0x0301, and device 1, axis 63 gives 0x0140. Device 0 with axis 64 returns 8 and not 7,
// which fixes the order of the two checks. Serial lengths of 257 and -1 are both refused. For
// VYL_MtGetStsEx, handle numbers 0 and 9 give -2 while 3 gives -5.
const LocalCase kLocal[] = {
    {"MtOpenAxis64", CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(kDev, 64, &h); o = Fmt("%u", h); return r;),
     8, "5"},
    {"MtOpenNegativeAxis",
     CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(kDev, -1, &h); o = Fmt("%u", h); return r;), 8, "5"},
    {"MtOpenAxisTestedBeforeDevice",
     CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(0, 64, &h); o = Fmt("%u", h); return r;), 8, "5"},
    {"MtOpenDevice0", CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(0, 0, &h); o = Fmt("%u", h); return r;), 7,
     "5"},
    {"MtOpenMakesHandle",
     CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(3, 0, &h); o = Fmt("0x%04X", h); return r;), 0, "0x0301"},
    {"MtOpenLastAxis",
     CALL(uint16_t h = 5; int16_t r = VYL_MtOpen(1, 63, &h); o = Fmt("0x%04X", h); return r;), 0, "0x0140"},
    {"MtClose", CALL(uint16_t h = 0x301; int16_t r = VYL_MtClose(&h); o = Fmt("%u", h); return r;), 0, "0"},
    {"UartReadOver256",
     CALL(uint8_t b[300]; int16_t g = 9; int16_t r = OEM_DevUartRead(kDev, b, 257, &g, 0); o = Fmt("%d", g);
          return r;),
     1600, "9"},
    {"UartReadNegative",
     CALL(uint8_t b[4]; int16_t g = 9; int16_t r = OEM_DevUartRead(kDev, b, -1, &g, 0); o = Fmt("%d", g);
          return r;),
     1600, "9"},
    {"UartWriteOver256",
     CALL(uint8_t b[300] = {}; int16_t w = 9; int16_t r = OEM_DevUartWrite(kDev, b, 257, &w, 0);
          o = Fmt("%d", w); return r;),
     1600, "9"},
    {"UartWriteNegative",
     CALL(uint8_t b[4] = {}; int16_t w = 9; int16_t r = OEM_DevUartWrite(kDev, b, -5, &w, 0);
          o = Fmt("%d", w); return r;),
     1600, "9"},
    {"NullReplyVariable", CALL(return VYL_MtGetVel(Ax(2), nullptr);), -2, ""},
    {"NullRecord", CALL(return VYL_MtSetSafePara(Ax(2), nullptr);), -2, ""},
    {"NullSplitOutput",
     CALL(int16_t p = 9; int16_t r = VYL_MtGetLmtOnOff(Ax(2), &p, nullptr); o = Fmt("%d", p); return r;), -2,
     "9"},
    {"NullUartBuffer",
     CALL(int16_t g = 9; int16_t r = OEM_DevUartRead(kDev, nullptr, 4, &g, 0); o = Fmt("%d", g); return r;),
     -2, "9"},
    {"StsExAxis9", CALL(int16_t s = 9; int16_t r = VYL_MtGetStsEx(Ax(9), &s); o = Fmt("%d", s); return r;),
     -2, "9"},
    {"StsExAxis3", CALL(int16_t s = 9; int16_t r = VYL_MtGetStsEx(Ax(3), &s); o = Fmt("%d", s); return r;),
     -5, "9"},
    {"StsExAxis0", CALL(int16_t s = 9; int16_t r = VYL_MtGetStsEx(Ax(0), &s); o = Fmt("%d", s); return r;),
     -2, "9"},
    {"CrdStsEx2Crd3",
     CALL(int16_t s = 9; int16_t r = VYL_CrdGetStsEx2(Ax(3), &s); o = Fmt("%d", s); return r;), -2, "9"},
    {"CrdStsEx2Crd2",
     CALL(int16_t s = 9; int16_t r = VYL_CrdGetStsEx2(Ax(2), &s); o = Fmt("%d", s); return r;), -5, "9"},
    {"StsPackEx", CALL(return VYL_MtGetStsPackEx(Ax(1));), -5, ""},
};

class LocalTest : public EmuTest, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(LocalTest, AnswersWithoutSending) {
    // The device is open, so a refusal cannot be the -1 of a missing connection.
    ASSERT_EQ(OpenFirst(), kDev);
    std::string out;
    EXPECT_EQ(GetParam().call(out), GetParam().result);
    EXPECT_EQ(out, GetParam().out);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Local, LocalTest, ::testing::ValuesIn(kLocal),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmuTest, RefusedCallWritesNoLogLineAndLogOffWritesNone) {
    ASSERT_EQ(OpenFirst(), kDev);
    // Static, so that the lambda can append to it without a capture and still convert to a
    // function pointer.
    static std::string log;
    vyl::platform::SetDebugSink([](const char* line) { log += line; });
    VYL_SetCmdDebug(4, nullptr);
    // The buffer is null and the length is too large; 1600 instead of -2 shows that the length is
    // tested first.
    EXPECT_EQ(OEM_DevUartWrite(kDev, nullptr, 300, nullptr, 0), 1600);
    EXPECT_EQ(VYL_MtGetVel(Ax(2), nullptr), -2);
    EXPECT_EQ(log, "");
    // The sink stays installed while logging is off, so a line written by the next call would
    // still be caught.
    VYL_SetCmdDebug(0, nullptr);
    EXPECT_EQ(VYL_MtSetVel(Ax(2), 2.0), 0);
    vyl::platform::SetDebugSink(nullptr);
    EXPECT_EQ(log, "");
    // The one frame belongs to VYL_MtSetVel; the two refused calls sent none.
    EXPECT_EQ(emu->FrameCount(), 1u);
}

} // namespace
