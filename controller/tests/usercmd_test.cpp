// The user-command channel and raw data: the caller's bytes as the whole frame payload, the reply's
// status prefix as the result, the log lines, and the refusals. Frames are written by hand from the
// frame layout ([type][tag][length LE][payload][pad to even][8-bit sum]).
#include "emu_fixture.h"
#include "log_capture.h"
#include "link/transport.h"

#include <cstring>

using emu::FaultKind;

namespace {

// The fixture opens one emulated controller and gives it a handler that answers by frame type. The
// tests then compare up to three views of a call: the returned value, the frames the emulator
// recorded and the log text. Requests go out as type 7, 6, 3 or 2, depending on the function
// called. Where the log is checked it is taken once at the end, so the expected text holds the
// lines in call order. Failures come in two kinds: -2 for a request refused on the PC, -1 for a
// call on a device already lost.
class UserCmdTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        dev = OpenFirst();
        // A failed ASSERT in SetUp keeps gtest from running the test body, so the tests can count
        // on dev being 1.
        ASSERT_EQ(dev, 1);
        // Answers type 6 with status 0x0102 and the data asked for, type 7 with status 0x1234, type 3 with
        // the three bytes asked for, type 2 with nothing.
        emu->SetUserHandler([](uint8_t type, const uint8_t*, size_t, std::vector<uint8_t>& reply) -> int16_t {
            switch (type) {
            // The two status bytes differ, so a prefix read in the wrong byte order would show up
            // as 0x0201 (513) instead of 0x0102 (258).
            case 6: reply = {9, 8, 7, 6, 5, 4}; return 0x0102;
            case 7: return 0x1234;
            case 3: reply = {0xC1, 0xC2, 0xC3}; return 0;
            default: reply.clear(); return 0;
            }
        });
    }

    uint16_t dev = 0;
};

TEST_F(UserCmdTest, WriteSendsTypeSevenWithCounterTagAndReturnsTheStatus) {
    LogCapture log;
    const uint8_t data[3] = {0x10, 0x20, 0x30};
    EXPECT_EQ(VYL_UserCmdWrite(dev, data, 3), 0x1234);
    ASSERT_EQ(emu->FrameCount(), 1u);
    // The sum is 0x07 + 0x03 + 0x10 + 0x20 + 0x30 = 0x6A. Four header bytes, three payload bytes
    // and the sum make eight, which is even, so no pad byte appears.
    EXPECT_EQ(emu->Frames()[0].raw, Bytes({0x07, 0x00, 0x03, 0x00, 0x10, 0x20, 0x30, 0x6A}));
    EXPECT_EQ(log.TakeNew(), "VYL_UserCmdWrite(0x1,3) = 4660\r\n");
}

TEST_F(UserCmdTest, DataTransferSendsTypeTwoAndLogsBefore) {
    LogCapture log;
    const uint8_t data[2] = {0xA1, 0xB2};
    EXPECT_EQ(VYL_DataTransfer(dev, data, 2), 0);
    ASSERT_EQ(emu->FrameCount(), 1u);
    // Header, two payload bytes and the sum would make seven, so a zero pad goes in before the
    // sum. 0x02 + 0x02 + 0xA1 + 0xB2 = 0x157, of which the low byte 0x57 is kept.
    EXPECT_EQ(emu->Frames()[0].raw, Bytes({0x02, 0x00, 0x02, 0x00, 0xA1, 0xB2, 0x00, 0x57}));
    EXPECT_EQ(log.TakeNew(), "VYL_DataTransfer(0x1,2) = 0\r\n");
}

TEST_F(UserCmdTest, ReadReturnsThePrefixStatusAndTheDataAfterIt) {
    LogCapture log;
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    uint8_t out[8];
    // The buffer is two bytes longer than the reply asked for; the 0xEE fill shows whether the
    // read wrote past its six bytes.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(VYL_UserCmdRead(dev, data, 5, out, 6), 0x0102);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Bytes({9, 8, 7, 6, 5, 4, 0xEE, 0xEE}));
    const auto f = emu->Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].type, 6);
    EXPECT_EQ(f[0].payload, Bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(log.TakeNew(), "VYL_UserCmdRead(0x1,rl=5,wl=6) = 258\r\n");
}

TEST_F(UserCmdTest, UserCmdHasNoStatusPrefixAndLogsBefore) {
    LogCapture log;
    const uint8_t data[1] = {0x55};
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(VYL_UserCmd(dev, data, 1, out, 3), 0);
    // The first reply byte lands in out[0]. If two bytes were taken off as a status, as in the
    // read, 0xC1 and 0xC2 would be missing here.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({0xC1, 0xC2, 0xC3, 0xEE}));
    const auto f = emu->Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].type, 3);
    EXPECT_EQ(f[0].payload, Bytes({0x55}));
    EXPECT_EQ(log.TakeNew(), "VYL_UserCmd(0x1,1) = 0\r\n");
}

TEST_F(UserCmdTest, EmptyRequestIsAFrameOfItsOwn) {
    EXPECT_EQ(VYL_UserCmdWrite(dev, nullptr, 0), 0x1234);
    ASSERT_EQ(emu->FrameCount(), 1u);
    // A null pointer is accepted when the length is 0. The four header bytes and the sum make
    // five, so a pad byte brings the frame to six.
    EXPECT_EQ(emu->Frames()[0].raw, Bytes({0x07, 0x00, 0x00, 0x00, 0x00, 0x07}));
}

TEST_F(UserCmdTest, LostRangeStatusMarksTheDeviceLostAndLaterCallsSendNothing) {
    LogCapture log;
    // The status fault must meet the read's own reply, so it is queued ahead of the drops that
    // keep the device lost for the calls below.
    emu->InjectFault({FaultKind::Status, 1, -5});
    emu->InjectFault({FaultKind::Drop, 100000}); // the reconnect probes go unanswered
    const uint8_t data[3] = {1, 2, 3};
    uint8_t out[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(VYL_UserCmdRead(dev, data, 3, out, 6), -5);
    // This call takes the device number in the high byte: dev 1 becomes 0x0100.
    EXPECT_FALSE(vyl::DevIsConnected(uint16_t(dev << 8)));
    EXPECT_EQ(VYL_UserCmdWrite(dev, data, 3), -1);
    EXPECT_EQ(VYL_UserCmdRead(dev, data, 3, out, 6), -1);
    // After the failed reads the buffer is zeroed, so a caller that ignores the result sees no
    // stale data.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), Bytes({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(VYL_UserCmd(dev, data, 3, out, 3), -1);
    EXPECT_EQ(VYL_DataTransfer(dev, data, 3), -1);
    size_t userFrames = 0; // beside the first read only the reconnect probes (type 8) went out
    for (const auto& f : emu->Frames())
        userFrames += f.type != 8 ? 1 : 0;
    EXPECT_EQ(userFrames, 1u);
    // VYL_UserCmd and VYL_DataTransfer log before they send, so their lines show 0 although both
    // calls returned -1.
    EXPECT_EQ(log.TakeNew(), "VYL_UserCmdRead(0x1,rl=3,wl=6) = -5\r\n"
                             "VYL_UserCmdWrite(0x1,3) = -1\r\n"
                             "VYL_UserCmdRead(0x1,rl=3,wl=6) = -1\r\n"
                             "VYL_UserCmd(0x1,3) = 0\r\n"
                             "VYL_DataTransfer(0x1,3) = 0\r\n");
}

TEST_F(UserCmdTest, UncarriableRequestsAreRefusedWithoutAFrame) {
    LogCapture log;
    static const uint8_t big[1600] = {};
    uint8_t out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(VYL_UserCmdWrite(dev, big, 1496), -2);
    EXPECT_EQ(VYL_UserCmdWrite(dev, nullptr, 4), -2);
    EXPECT_EQ(VYL_UserCmdRead(dev, big, 1496, out, 4), -2);
    EXPECT_EQ(VYL_UserCmdRead(dev, big, 4, nullptr, 4), -2);
    // The lengths here and in the next call are far larger than the buffers behind them, so the
    // refusal has to come before either buffer is touched.
    EXPECT_EQ(VYL_UserCmdRead(dev, big, 4, out, 0xFFFFFFFFu), -2);
    EXPECT_EQ(VYL_UserCmd(dev, big, 0x80000000u, out, 4), -2);
    EXPECT_EQ(VYL_DataTransfer(dev, nullptr, 2), -2);
    EXPECT_EQ(emu->FrameCount(), 0u);
    // Unlike a read on a lost device, a refused read leaves the caller's buffer as it was.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 7));
    EXPECT_TRUE(vyl::DevIsConnected(uint16_t(dev << 8))); // a refusal on the PC never loses the device
    // Lengths are logged as signed 32-bit numbers: 0xFFFFFFFF prints as -1 and 0x80000000 as
    // -2147483648.
    EXPECT_EQ(log.TakeNew(), "VYL_UserCmdWrite(0x1,1496) = -2\r\n"
                             "VYL_UserCmdWrite(0x1,4) = -2\r\n"
                             "VYL_UserCmdRead(0x1,rl=1496,wl=4) = -2\r\n"
                             "VYL_UserCmdRead(0x1,rl=4,wl=4) = -2\r\n"
                             "VYL_UserCmdRead(0x1,rl=4,wl=-1) = -2\r\n"
                             "VYL_UserCmd(0x1,-2147483648) = 0\r\n"
                             "VYL_DataTransfer(0x1,2) = 0\r\n");
}

} // namespace
