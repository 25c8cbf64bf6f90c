// Device and system calls on the wire: the exact frame of each export, what reaches its out-parameters,
// its log line, and what is refused before anything is sent. Expected bytes are written by hand from
// the command layouts (word LE, handle low byte, arguments LE in call order).
#include "emu_fixture.h"
#include "log_capture.h"

#include <cstring>
#include <functional>

using emu::FaultKind;

namespace {

using DevsysCall = int16_t (*)(uint16_t dev, uint8_t* out);

// Bytes counting up from first, modulo 256. Seq(1, 360) passes 0xFF at index 254 and goes on with
// 0, which is enough to show lost or reordered bytes in long replies.
std::vector<uint8_t> Seq(int first, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(uint8_t(first + i));
    return v;
}

// Takes the first part by value, so appending changes the copy and the caller's vector stays as it
// was.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds a fixed-size text field: the text, then zeros up to n bytes. Padded("NEWID", 16) is five
// letters and eleven zeros, Padded("", 256) is all zeros, and a text longer than n would be cut.
std::vector<uint8_t> Padded(const std::string& text, size_t n) {
    std::vector<uint8_t> v(text.begin(), text.end());
    v.resize(n, 0);
    return v;
}

// One row of the wire table. It holds what the call must send, what the emulator is told to
// answer, and what the caller must see afterwards. A new export needs just a row, as the test that
// runs the table knows nothing about single calls.
struct WireCase {
    const char* name;
    // A plain function pointer, so the lambdas made by CALL can't capture. The data they pass has
    // to be built in place or live at namespace scope.
    DevsysCall call;
    uint8_t type;                 // 8: command with reply data, 9: without
    // In the UserParaRdEx row, 0x5A, 0x04 is word 0x045A and the next byte is the handle's low
    // byte. The offset 0x01020304 follows as 04 03 02 01, then the count 2 in four bytes.
    std::vector<uint8_t> payload; // [word LE][handle low byte][arguments]
    int16_t status;               // the controller's canned answer
    std::vector<uint8_t> reply;
    // Kept apart from status because the two can differ: when the controller answers 0 but claims
    // 255 message characters after being asked for 254, the call returns -21.
    int16_t result;
    std::vector<uint8_t> out; // leading bytes of the out buffer afterwards; the byte after stays 0xEE
    // The complete log text of the call, line end included. An empty string demands that nothing
    // is logged, as for VYL_SysUpgradeEx and the generic read and write.
    const char* log;
};

const uint8_t kThree[] = {0xAA, 0xBB, 0xCC};
const uint8_t kPara[] = {0x11, 0x22, 0x33};
const uint8_t kFour[] = {1, 2, 3, 4};
const uint8_t kTwo[] = {9, 8};
// The eleven characters not listed are zero, so the frame carries a full 16-byte field while the
// log shows just NEWID.
const uint8_t kNewId[16] = {'N', 'E', 'W', 'I', 'D'};

// Unpacked out-parameters are copied into the out buffer in argument order, so one comparison shows
// both what was written and what was left alone.
int16_t CollectAddr(uint16_t d, uint8_t* o) {
    // The start values repeat the 0xEE filling of the out buffer. An output the call leaves alone
    // therefore looks like an untouched buffer byte, which is what the row with status 3 expects.
    uint32_t address = 0xEEEEEEEE;
    uint16_t count = 0xEEEE;
    const int16_t r = VYL_GetCollectDataAddr(d, 1, 2, &address, &count);
    // Copied in the host's little-endian order, so address 0x12345678 appears as 78 56 34 12, just
    // as it stood in the reply.
    memcpy(o, &address, 4);
    memcpy(o + 4, &count, 2);
    return r;
}

// Here the 16-bit state comes first and the 32-bit count second, the reverse of the sizes in
// CollectAddr. The reply 02 00 10 27 00 00 gives state 2 and count 10000.
int16_t CollectSts(uint16_t d, uint8_t* o) {
    uint16_t state = 0xEEEE;
    uint32_t count = 0xEEEEEEEE;
    const int16_t r = VYL_GetCollectSts(d, &state, &count);
    memcpy(o, &state, 2);
    memcpy(o + 2, &count, 4);
    return r;
}

// The count goes to bytes 0..1 of the out buffer, the messages after it.
template <int16_t Max> int16_t OutputMsg(uint16_t d, uint8_t* o) {
    // The start value 77 serves two checks. The log line shows the count as it stood on entry, so
    // it reads 77 even when 5 characters arrive, and a refused reply must leave 77 in place.
    int16_t count = 77;
    const int16_t r = VYL_DevGetOutputMsg(d, o + 2, Max, &count);
    memcpy(o, &count, 2);
    return r;
}

// The call of one case: d is the device, o the out buffer.
#define CALL(...) [](uint16_t d, uint8_t* o) -> int16_t { (void)o; return __VA_ARGS__; }

// Each case: name, call; frame type, payload, canned status and reply data; result, out bytes, log line.
const std::vector<WireCase>& Cases() {
    // Built once, on first use, and alive until the program ends, so handlers may keep references
    // to its rows. Some rows differ in ways that are easy to undo by accident. VYL_SysUpgrade and
    // VYL_SysSetUserApp log 0 although they return 5 and 7. VYL_DevSetPara logs its value as
    // signed, so 0xFFFFFFFF prints as -1. With a non-zero status VYL_DevGetPara still fills its
    // buffer, while the collect calls with separate outputs leave them alone.
    static const std::vector<WireCase> cases = {
        {"DevReset", CALL(VYL_DevReset(d)),
         9, {0x01, 0x00, 0x00}, 0, {},
         0, {}, "VYL_DevReset(0x1) = 0\r\n"},
        {"DevResetStatus", CALL(VYL_DevReset(d)),
         9, {0x01, 0x00, 0x00}, 9, {},
         9, {}, "VYL_DevReset(0x1) = 9\r\n"},
        {"SysUpgradeLogsBefore", CALL(VYL_SysUpgrade(d)),
         9, {0x45, 0x00, 0x00}, 5, {},
         5, {}, "VYL_SysUpgrade(0x1) = 0\r\n"},
        {"SysSetUserApp", CALL(VYL_SysSetUserApp(d, 3)),
         9, {0x4F, 0x00, 0x00, 0x03}, 7, {},
         7, {}, "VYL_SysSetUserApp(0x1,3) = 0\r\n"},
        {"SysUpgradeEx", CALL(VYL_SysUpgradeEx(d, 2, kThree, 3, o, 4)),
         8, {0x50, 0x00, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC},
         0, {1, 2, 3, 4},
         0, {1, 2, 3, 4}, ""},
        {"DevSetPara", CALL(VYL_DevSetPara(d, 100, 0x0102A8C0)),
         9, {0x9C, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0xC0, 0xA8, 0x02, 0x01}, 0, {},
         0, {}, "VYL_DevSetPara(0x1,100,16951488) = 0\r\n"},
        {"DevSetParaLogsAsSigned", CALL(VYL_DevSetPara(d, 999, 0xFFFFFFFF)),
         9, {0x9C, 0x00, 0x00, 0xE7, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, {},
         0, {}, "VYL_DevSetPara(0x1,999,-1) = 0\r\n"},
        {"DevGetPara", CALL(VYL_DevGetPara(d, 7, o)),
         8, {0x9D, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, 0, {0x78, 0x56, 0x34, 0x12},
         0, {0x78, 0x56, 0x34, 0x12}, "VYL_DevGetPara(0x1,7) = 0\r\n"},
        {"DevGetParaStatusKeepsReplyData", CALL(VYL_DevGetPara(d, 7, o)),
         8, {0x9D, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, 1234, {1, 2, 3, 4},
         1234, {1, 2, 3, 4}, "VYL_DevGetPara(0x1,7) = 1234\r\n"},
        {"DevReadID", CALL(VYL_DevReadID(d, o)),
         8, {0x9E, 0x00, 0x00}, 0, Padded("ZIV20-EMU-01", 16),
         0, Padded("ZIV20-EMU-01", 16), "VYL_DevReadID(ZIV20-EMU-01) = 0\r\n"},
        {"DevReadIDOf16Chars", CALL(VYL_DevReadID(d, o)),
         8, {0x9E, 0x00, 0x00}, 0, Padded("ABCDEFGHIJKLMNOP", 16),
         0, Padded("ABCDEFGHIJKLMNOP", 16), "VYL_DevReadID(ABCDEFGHIJKLMNOP) = 0\r\n"},
        {"DevWriteID", CALL(VYL_DevWriteID(d, kNewId)),
         9, Cat({0x9F, 0x00, 0x00}, Padded("NEWID", 16)), 0, {},
         0, {}, "VYL_DevWriteID(NEWID) = 0\r\n"},
        {"GetVersion", CALL(VYL_GetVersion(d, o)),
         8, {0xA0, 0x00, 0x00}, 0, {1, 2, 3, 4, 5, 6, 7, 0xFF},
         0, {1, 2, 3, 4, 5, 6, 7, 0xFF}, "VYL_GetVersion(0x1,1,2,3,4,5,6,7,255) = 0\r\n"},
        {"GetTime", CALL(VYL_GetTime(d, reinterpret_cast<TVYLTime*>(o))),
         8, {0xA1, 0x00, 0x00}, 0, {0xE9, 0x07, 0x0C, 0x00, 0x0C, 0x00, 0x0E, 0x00, 0x1F, 0x00, 0x3B, 0x00},
         0, {0xE9, 0x07, 0x0C, 0x00, 0x0C, 0x00, 0x0E, 0x00, 0x1F, 0x00, 0x3B, 0x00},
         "VYL_GetTime() = 0\r\n"},
        {"GetUID", CALL(VYL_GetUID(d, o)),
         8, {0xA2, 0x00, 0x00}, 0, Seq(0x30, 16),
         0, Seq(0x30, 16), "VYL_GetUID() = 0\r\n"},
        {"UserParaRd", CALL(VYL_UserParaRd(d, 16, 4, o)),
         8, {0xA3, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, 0, {9, 8, 7, 6},
         0, {9, 8, 7, 6}, "VYL_UserParaRd() = 0\r\n"},
        {"UserParaWr", CALL(VYL_UserParaWr(d, 16, 3, kPara)),
         9, {0xA4, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33}, 0, {},
         0, {}, "VYL_UserParaWr() = 0\r\n"},
        {"UserParaRdEx", CALL(VYL_UserParaRdEx(d, 0x01020304, 2, o)),
         8, {0x5A, 0x04, 0x00, 0x04, 0x03, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00}, 0, {0xAB, 0xCD},
         0, {0xAB, 0xCD}, "VYL_UserParaRdEx(devHandle,16909060,2,*) = 0\r\n"},
        {"UserParaWrEx", CALL(VYL_UserParaWrEx(d, 5, 1, kPara)),
         9, {0x59, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11}, 0, {},
         0, {}, "VYL_UserParaWrEx(devHandle,5,1,*) = 0\r\n"},
        {"BackSramWrite", CALL(VYL_BackSramWrite(d, kPara, 2, 0x100)),
         9, {0xA5, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x11, 0x22}, 0, {},
         0, {}, "VYL_BackSramWrite() = 0\r\n"},
        {"BackSramRead", CALL(VYL_BackSramRead(d, o, 2, 0x100)),
         8, {0xA6, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, 0, {0x5A, 0xA5},
         0, {0x5A, 0xA5}, "VYL_BackSramRead() = 0\r\n"},
        {"GetCollectDataAddr", CollectAddr,
         8, {0xAC, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00}, 0, {0x78, 0x56, 0x34, 0x12, 0x05, 0x00},
         0, {0x78, 0x56, 0x34, 0x12, 0x05, 0x00}, "VYL_GetCollectDataAddr(0x1,1,2) = 0\r\n"},
        {"GetCollectDataAddrStatusLeavesOuts", CollectAddr,
         8, {0xAC, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00}, 3, {0x78, 0x56, 0x34, 0x12, 0x05, 0x00},
         3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, "VYL_GetCollectDataAddr(0x1,1,2) = 3\r\n"},
        {"ConfigCollect", CALL(VYL_ConfigCollect(d, Seq(0, 52).data(), Seq(0xE0, 16).data())),
         9, Cat(Cat({0xAD, 0x00, 0x00}, Seq(0, 52)), Seq(0xE0, 16)), 0, {},
         0, {}, "VYL_ConfigCollect(0x1) = 0\r\n"},
        {"CollectOnOff", CALL(VYL_CollectOnOff(d, 1)),
         9, {0xAE, 0x00, 0x00, 0x01, 0x00}, 0, {},
         0, {}, "VYL_CollectOnOff(0x1,1) = 0\r\n"},
        {"GetCollectSts", CollectSts,
         8, {0xAF, 0x00, 0x00}, 0, {0x02, 0x00, 0x10, 0x27, 0x00, 0x00},
         0, {0x02, 0x00, 0x10, 0x27, 0x00, 0x00}, "VYL_GetCollectSts(0x1) = 0\r\n"},
        {"GetCollectStsStatusLeavesOuts", CollectSts,
         8, {0xAF, 0x00, 0x00}, 3, {0x02, 0x00, 0x10, 0x27, 0x00, 0x00},
         3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, "VYL_GetCollectSts(0x1) = 3\r\n"},
        {"GetCollectData", CALL(VYL_GetCollectData(d, 3, o)),
         8, {0xB0, 0x00, 0x00, 0x03, 0x00}, 0, {7, 8, 9},
         0, {7, 8, 9}, "VYL_GetCollectData(0x1,3) = 0\r\n"},
        {"ClearCollectSts", CALL(VYL_ClearCollectSts(d)),
         9, {0xB1, 0x00, 0x00}, 0, {},
         0, {}, "VYL_ClearCollectSts(0x1) = 0\r\n"},
        {"GetMtLibVersion", CALL(VYL_GetMtLibVersion(d, reinterpret_cast<char*>(o))),
         8, {0xF4, 0x00, 0x00}, 0, Seq(0x20, 64),
         0, Seq(0x20, 64), "VYL_GetMtLibVersion(0x1) = 0\r\n"},
        {"GetCardInfo", CALL(VYL_GetCardInfo(d, o)),
         8, {0xF5, 0x00, 0x00}, 0, Seq(0, 96),
         0, Seq(0, 96), "VYL_GetCardInfo(0x1) = 0\r\n"},
        {"GetCardInfoEx", CALL(VYL_GetCardInfoEx(d, o)),
         8, {0xDA, 0x04, 0x00}, 0, Seq(1, 360),
         0, Seq(1, 360), "VYL_GetCardInfoEx(0x1) = 0\r\n"},
        {"DevSelfTest", CALL(VYL_DevSelfTest(d, 0x10, 0x20)),
         9, {0x97, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}, 0, {},
         0, {}, "VYL_DevSelfTest(0x1,0x10,0x20) = 0\r\n"},
        {"DevSetCmdDebugFlag", CALL(VYL_DevSetCmdDebugFlag(d, 0xAB)),
         9, {0x98, 0x04, 0x00, 0xAB, 0x00, 0x00, 0x00}, 0, {},
         0, {}, "VYL_DevSetCmdDebugFlag(0x1,0xAB) = 0\r\n"},
        {"DevGetCmdDebugFlag", CALL(VYL_DevGetCmdDebugFlag(d, reinterpret_cast<uint32_t*>(o))),
         8, {0x99, 0x04, 0x00}, 0, {0xEF, 0xBE, 0xAD, 0xDE},
         0, {0xEF, 0xBE, 0xAD, 0xDE}, "VYL_DevGetCmdDebugFlag(0x1,0xDEADBEEF) = 0\r\n"},
        {"DevGetMcInfoFlag", CALL(VYL_DevGetMcInfoFlag(d, reinterpret_cast<char*>(o))),
         8, {0x9F, 0x04, 0x00}, 0, Seq(3, 1000),
         0, Seq(3, 1000), "VYL_DevGetMcInfoFlag(0x1) = 0\r\n"},
        {"DevGetSts", CALL(VYL_DevGetSts(d, reinterpret_cast<uint32_t*>(o))),
         8, {0xE3, 0x04, 0x00}, 0, {0x01, 0x00, 0x00, 0x80},
         0, {0x01, 0x00, 0x00, 0x80}, "VYL_DevGetSts(0x1,0x80000001) = 0\r\n"},
        {"DevGetOutputMsgAsksAtMost254", OutputMsg<300>,
         8, {0xDC, 0x04, 0x00, 0xFE, 0x00}, 0, Cat({0x05, 0x00}, Padded("hello", 254)),
         0, {0x05, 0x00, 'h', 'e', 'l', 'l', 'o'}, "VYL_DevGetMsgOutput(0x1,buf,77) = 0\r\n"},
        {"DevGetOutputMsgExactlyMax", OutputMsg<3>,
         8, {0xDC, 0x04, 0x00, 0x03, 0x00}, 0, Cat({0x03, 0x00}, Padded("abc", 254)),
         0, {0x03, 0x00, 'a', 'b', 'c'}, "VYL_DevGetMsgOutput(0x1,buf,77) = 0\r\n"},
        {"DevGetOutputMsgNothingQueued", OutputMsg<10>,
         8, {0xDC, 0x04, 0x00, 0x0A, 0x00}, 0, Padded("", 256),
         0, {0x00, 0x00}, "VYL_DevGetMsgOutput(0x1,buf,77) = 0\r\n"},
        {"DevGetOutputMsgClaimsTooMuch", OutputMsg<300>,
         8, {0xDC, 0x04, 0x00, 0xFE, 0x00}, 0, Cat({0xFF, 0x00}, Padded("x", 254)),
         -21, {77, 0x00}, "VYL_DevGetMsgOutput(0x1,buf,77) = 0\r\n"},
        {"CommonReadSendsTheHandleUnchanged",
         CALL(VYL_CommonRead(uint16_t(d << 8 | 3), 1006, kFour, 4, o, 8)),
         8, {0xE4, 0x04, 0x03, 0xEE, 0x03, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04}, 0, Seq(0x40, 8),
         0, Seq(0x40, 8), ""},
        {"CommonReadWithoutData", CALL(VYL_CommonRead(uint16_t(d << 8), 5, nullptr, 0, nullptr, 0)),
         8, {0xE4, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00}, 0, {},
         0, {}, ""},
        {"CommonWrite", CALL(VYL_CommonWrite(uint16_t(d << 8 | 2), 7, kTwo, 2)),
         9, {0xE5, 0x04, 0x02, 0x07, 0x00, 0x09, 0x08}, 0, {},
         0, {}, ""},
    };
    return cases;
}

class DevSysTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        dev = OpenFirst();
        // A fatal failure here ends the set-up, and the test framework then skips the test body,
        // so a different slot shows as this one failure instead of many wrong log lines.
        ASSERT_EQ(dev, 1); // the log lines below name device 0x1
    }

    uint16_t dev = 0;
};

TEST_F(DevSysTest, EachExportSendsItsFrameFillsItsOutputsAndLogsItsLine) {
    LogCapture log;
    for (const WireCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Without this the record would still hold the frames of earlier rows, and the check for
        // exactly one frame would fail from the second row on.
        emu->ClearRecord();
        // The handler is registered under the word taken from the expected payload, low byte
        // first: 0xE4, 0x04 gives 0x04E4. If the library sends a different word, the canned answer
        // isn't used and the payload comparison fails as well.
        const uint16_t word = uint16_t(c.payload[0] | c.payload[1] << 8);
        // The row is captured by reference, which is sound because the table outlives the loop.
        // Rows that share a word, such as the two for VYL_DevReset, install a new answer each
        // time.
        emu->SetHandler(word, [&c](const emu::Command&, std::vector<uint8_t>& reply) {
            reply = c.reply;
            return c.status;
        });
        // 2048 bytes exceed the longest expected output, 1000 bytes, so the byte just after it can
        // be examined in every row.
        std::vector<uint8_t> out(2048, 0xEE);
        EXPECT_EQ(c.call(dev, out.data()), c.result);
        const auto frames = emu->Frames();
        // Fatal, because the next checks index the first frame and would read outside an empty
        // vector.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].type, c.type);
        EXPECT_EQ(frames[0].payload, c.payload);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.out.size())), c.out);
        EXPECT_EQ(out[c.out.size()], 0xEE) << "written past its reply";
        // Takes what was logged since the last take, so each row has to collect its own text or it
        // would turn up in the next row's comparison.
        EXPECT_EQ(log.TakeNew(), c.log);
    }
}

// Two kinds of output behave differently when no reply comes. A buffer the reply is copied into
// directly ends up zeroed, while outputs unpacked from a reply keep the caller's values. Each
// variable starts non-zero so that the two outcomes can be told apart.
TEST_F(DevSysTest, TransportFailureZeroesReplyBuffersAndLeavesUnpackedOutputs) {
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries);
    LogCapture log;
    // The drop count is far above the number of tries the calls here can make, so no later frame
    // slips through.
    emu->InjectFault({FaultKind::Drop, 100000});
    uint8_t para[4] = {1, 2, 3, 4};
    EXPECT_EQ(VYL_UserParaRd(dev, 0, 4, para), -1);
    EXPECT_EQ(std::vector<uint8_t>(para, para + 4), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(log.TakeNew(), "VYL_UserParaRd() = -1\r\n");
    // The device is lost now: the next calls fail at once, reply buffers still zeroed.
    uint32_t address = 7;
    uint16_t count = 8;
    EXPECT_EQ(VYL_GetCollectDataAddr(dev, 1, 2, &address, &count), -1);
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(count, 8u);
    uint8_t id[16];
    memset(id, 'x', sizeof id);
    EXPECT_EQ(VYL_DevReadID(dev, id), -1);
    EXPECT_EQ(std::vector<uint8_t>(id, id + 16), std::vector<uint8_t>(16, 0));
    // The zeroing of this buffer is checked through the log line below, which prints eight zeros
    // in place of the nines.
    uint8_t version[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(VYL_GetVersion(dev, version), -1);
    uint32_t flag = 5;
    EXPECT_EQ(VYL_DevGetCmdDebugFlag(dev, &flag), -1);
    // A single number, yet zeroed like a buffer, because the reply goes straight into it; the
    // address and count above were unpacked and kept 7 and 8.
    EXPECT_EQ(flag, 0u);
    int16_t msgCount = 33;
    uint8_t msg[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(VYL_DevGetOutputMsg(dev, msg, 8, &msgCount), -1);
    EXPECT_EQ(msgCount, 33);
    // The message call unpacks its reply, so both the count and the text buffer stay as the caller
    // left them.
    EXPECT_EQ(msg[0], 1);
    // Five calls were made since the last take, and their lines must appear in call order. The id
    // is empty in its line because its buffer was zeroed before logging.
    EXPECT_EQ(log.TakeNew(), "VYL_GetCollectDataAddr(0x1,1,2) = -1\r\n"
                             "VYL_DevReadID() = -1\r\n"
                             "VYL_GetVersion(0x1,0,0,0,0,0,0,0,0) = -1\r\n"
                             "VYL_DevGetCmdDebugFlag(0x1,0x0) = -1\r\n"
                             "VYL_DevGetMsgOutput(0x1,buf,33) = -1\r\n");
}

struct LimitCase {
    const char* name;
    DevsysCall call;
    // The library's own result, given without asking the controller. Lengths outside a call's
    // range have a code per kind: 18 and 19 for battery-backed memory, 20 and 21 for the user
    // area, 23 for collected data. Missing pointers and commands too long for a frame give -2.
    int16_t refused;
};

TEST_F(DevSysTest, LengthLimitsRefuseBeforeSending) {
    // Static, so the capture-free lambdas can name it. One row claims 65535 bytes of this
    // 2048-byte array, so the length must be refused before any data is copied.
    static const uint8_t big[2048] = {};
    // The frame limit counts the fixed arguments too, with 1491 bytes allowed in all.
    // VYL_SysUpgradeEx adds 9 bytes, so 1483 makes 1492 and is refused. VYL_CommonRead adds 4, so
    // 1488 is one too many, and VYL_CommonWrite adds 2, so 1490 is.
    const LimitCase cases[] = {
        {"BackSramWrite0", CALL(VYL_BackSramWrite(d, big, 0, 0)), 18},
        {"BackSramWrite1441", CALL(VYL_BackSramWrite(d, big, 1441, 0)), 18},
        {"BackSramWriteNegative", CALL(VYL_BackSramWrite(d, big, -1, 0)), 18},
        {"BackSramRead0", CALL(VYL_BackSramRead(d, o, 0, 0)), 19},
        {"BackSramRead1441", CALL(VYL_BackSramRead(d, o, 1441, 0)), 19},
        {"UserParaWr0", CALL(VYL_UserParaWr(d, 0, 0, big)), 20},
        {"UserParaWr1001", CALL(VYL_UserParaWr(d, 0, 1001, big)), 20},
        {"UserParaWrEx1001", CALL(VYL_UserParaWrEx(d, 0, 1001, big)), 20},
        {"UserParaRd0", CALL(VYL_UserParaRd(d, 0, 0, o)), 21},
        {"UserParaRd1001", CALL(VYL_UserParaRd(d, 0, 1001, o)), 21},
        {"UserParaRdEx1001", CALL(VYL_UserParaRdEx(d, 0, 1001, o)), 21},
        {"UserParaRdHugeCount", CALL(VYL_UserParaRd(d, 0, 0x80000000u, o)), 21},
        {"GetCollectData0", CALL(VYL_GetCollectData(d, 0, o)), 23},
        {"GetCollectData1441", CALL(VYL_GetCollectData(d, 1441, o)), 23},
        {"GetCollectDataNegative", CALL(VYL_GetCollectData(d, -5, o)), 23},
        {"SysUpgradeEx1486", CALL(VYL_SysUpgradeEx(d, 0, big, 1486, o, 0)), -2},
        {"SysUpgradeEx1483", CALL(VYL_SysUpgradeEx(d, 0, big, 1483, o, 0)), -2},
        {"SysUpgradeEx1485", CALL(VYL_SysUpgradeEx(d, 0, big, 1485, o, 0)), -2},
        {"CommonReadArgsOver1491", CALL(VYL_CommonRead(d << 8, 1, big, 1488, o, 4)), -2},
        {"CommonReadNegativeReply", CALL(VYL_CommonRead(d << 8, 1, big, 4, o, -1)), -2},
        {"CommonWriteArgsOver1491", CALL(VYL_CommonWrite(d << 8, 1, big, 1490)), -2},
        {"CommonWriteCountBeyondAnyFrame", CALL(VYL_CommonWrite(d << 8, 1, big, 65535)), -2},
        {"UserParaRdWithoutBuffer", CALL(VYL_UserParaRd(d, 0, 4, nullptr)), -2},
        {"UserParaWrWithoutData", CALL(VYL_UserParaWr(d, 0, 4, nullptr)), -2},
        {"GetCollectStsWithoutCount", CALL(VYL_GetCollectSts(d, reinterpret_cast<uint16_t*>(o), nullptr)),
         -2},
        {"DevGetOutputMsgWithoutCount", CALL(VYL_DevGetOutputMsg(d, o, 8, nullptr)), -2},
    };
    LogCapture log;
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(2048, 0xEE);
        EXPECT_EQ(c.call(dev, out.data()), c.refused);
        // The record isn't cleared between rows: the count has to stay at zero through the whole
        // table.
        EXPECT_EQ(emu->FrameCount(), 0u);
        // A refusal leaves the entire buffer as it was, unlike a transport failure, which zeroes
        // reply buffers. Callers can still find their old data there after a bad length.
        EXPECT_EQ(out, std::vector<uint8_t>(2048, 0xEE));
        EXPECT_EQ(log.TakeNew(), "");
    }
}

// The counterpart of the limit table: each length here is the largest accepted, one below a
// refused one. No handlers are set, so the emulator's own model answers.
TEST_F(DevSysTest, LargestAcceptedLengthsAreSent) {
    std::vector<uint8_t> data(1500, 0x5A), out(1500, 0), para(1000, 0);
    ASSERT_EQ(VYL_BackSramWrite(dev, data.data(), 1440, 0), 0);
    ASSERT_EQ(VYL_BackSramRead(dev, out.data(), 1440, 0), 0);
    ASSERT_EQ(VYL_UserParaWr(dev, 0, 1000, data.data()), 0);
    ASSERT_EQ(VYL_UserParaRd(dev, 0, 1000, para.data()), 0);
    EXPECT_EQ(para, std::vector<uint8_t>(1000, 0x5A)); // the 1000 bytes came back
    ASSERT_EQ(VYL_GetCollectData(dev, 1440, out.data()), 0);
    ASSERT_EQ(VYL_SysUpgradeEx(dev, 1, data.data(), 1482, out.data(), 0), 0);
    const auto f = emu->Frames();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].Args().size(), 1448u); // [n][address][1440 bytes]
    // The eleven bytes are the word, the handle's low byte, the count 0x05A0, which is 1440, and
    // the address. Battery-backed memory sends the count before the address, while the user area
    // sends the offset first, as the fourth frame shows.
    EXPECT_EQ(std::vector<uint8_t>(f[0].payload.begin(), f[0].payload.begin() + 11),
              Bytes({0xA5, 0x00, 0x00, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(f[1].Args(), Bytes({0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(f[2].Args().size(), 1008u);
    EXPECT_EQ(f[3].Args(), Bytes({0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00})); // asks for 1000 bytes
    // The collected-data call sends its count in two bytes, not four.
    EXPECT_EQ(f[4].Args(), Bytes({0xA0, 0x05}));
    // Two bytes of word, one of handle, 9 of fixed arguments and 1482 of data make 1494.
    EXPECT_EQ(f[5].payload.size(), 1494u); // the largest command payload
}

TEST_F(DevSysTest, ReplyOfTheWrongSizeIsATransportFailure) {
    // The controller answers the output-message query with 4 data bytes instead of 256.
    emu->SetHandler(1244, [](const emu::Command&, std::vector<uint8_t>& reply) {
        reply = {1, 0, 'x', 0};
        return int16_t(0);
    });
    VYL_SetCommPara(0, kLostTimeoutUs, 1); // the reply is passed over: the try ends at its time-out
    uint8_t buf[8] = {};
    int16_t count = 0;
    EXPECT_EQ(VYL_DevGetOutputMsg(dev, buf, 8, &count), -1);
    // The short reply claims one character. A count still at 0 shows that nothing was taken from
    // it.
    EXPECT_EQ(count, 0);
}

TEST_F(DevSysTest, DevResetGoesOnlyToItsDevice) {
    EXPECT_EQ(VYL_DevReset(dev), 0);
    EXPECT_EQ(VYL_DevReset(5), -1); // slot 5 is not open: nothing is sent
    // One frame after two calls: the reset of slot 5 neither went out nor was redirected to the
    // open device.
    EXPECT_EQ(emu->FrameCount(), 1u);
}

} // namespace
