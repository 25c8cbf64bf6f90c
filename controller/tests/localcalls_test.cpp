// The calls that send nothing: build stamp, error word, and the asynchronous and auto-return calls of
// this Ethernet build.
#include "emu_fixture.h"
#include "log_capture.h"

#include <regex>

namespace {

// Checks the exports that answer from the library itself, first the build stamp and then a group
// of calls run against an opened device. Both tests fill the outputs with known patterns
// beforehand, so a byte written where none belongs shows up. The second one also compares the
// emulator's frame count and the captured command log after the calls, since a return value alone
// would not show that a call had sent or logged something.
TEST(LocalCalls, DllVersionIsEthernetWithBuildDateAndTime) {
    char text[64];
    memset(text, 0x7F, sizeof text);
    EXPECT_EQ(VYL_GetDllVersion(text), 0);
    // The day is matched as [ 123][0-9] because the compiler's __DATE__ pads a one-digit day with
    // a space, as in "Jan  5 2024".
    const std::regex stamp("Ethernet:(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} "
                           "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    EXPECT_TRUE(std::regex_match(text, stamp)) << text;
    // 9 characters for "Ethernet:", 11 for the date, 1 space and 8 for the time make 29, so the
    // terminator belongs at text[29].
    EXPECT_EQ(strlen(text), 29u);
    // The first byte after the terminator must keep its fill value: the call may write 30 bytes
    // and no more, whatever the size of the caller's buffer.
    EXPECT_EQ(text[30], 0x7F);
}

class LocalCallsOnDevice : public EmuTest {};

TEST_F(LocalCallsOnDevice, DoNothingCallsSendNothingWriteNothingAndLogNothing) {
    const uint16_t dev = OpenFirst();
    // Starts after the device is opened, so that log lines from the opening do not count against
    // the calls below.
    LogCapture log;
    // Two complementary bit patterns, so that a cleared, set or swapped output is noticed at the
    // end.
    uint32_t a = 0xA5A5A5A5, b = 0x5A5A5A5A;
    EXPECT_EQ(VYL_GetLastErr(), 0);
    EXPECT_EQ(VYL_SetErrCodeMode(3), 0);
    EXPECT_EQ(VYL_SetDebugErrorEn(dev, 0), 0);
    EXPECT_EQ(VYL_DevAsynCommClr(dev), 0);
    EXPECT_EQ(VYL_DevAsynCommSet(dev, 9), 0);
    EXPECT_EQ(VYL_DevAsynGetSts(dev, &a, &b), 0);
    EXPECT_EQ(VYL_DevAsynAbsMoveType1(1, 1.0f, 2.0f, 3.0f), 0);
    EXPECT_EQ(VYL_DevAsynSetDoBit(dev, 1, 1), 0);
    // The auto-return calls report -1, unlike the asynchronous ones above, which report success
    // although they do nothing.
    EXPECT_EQ(VYL_DevAutoRtnSet(dev, 1, 2, 3), -1);
    EXPECT_EQ(VYL_DevAutoRtnClr(dev), -1);
    EXPECT_EQ(VYL_DevAutoRtnSyn(dev, 4), -1);
    EXPECT_EQ(VYL_DevAutoRtnGet(dev, &a, &b), -1);
    // A caller that keeps the result in an unsigned 16-bit variable sees -1 as 0xFFFF.
    EXPECT_EQ(uint16_t(VYL_DevAutoRtnGet(dev, &a, &b)), 0xFFFF);
    // Both the asynchronous status call and the auto-return read were given these addresses, so
    // one check at the end covers them all.
    EXPECT_EQ(a, 0xA5A5A5A5u);
    EXPECT_EQ(b, 0x5A5A5A5Au);
    // Relies on OpenFirst leaving the frame count at zero, so that one frame from the calls above
    // is enough to fail.
    EXPECT_EQ(emu->FrameCount(), 0u);
    EXPECT_EQ(log.TakeNew(), "");
}

} // namespace
