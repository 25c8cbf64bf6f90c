// Device and system calls against the emulated controller's own state: what is written reads back,
// the output-message queue drains in order, and every command word of the family is modelled.
#include "device_words.h"
#include "emu_fixture.h"

#include <atomic>
#include <cstring>

namespace {

// Each test opens a fresh device and keeps a direct view of the emulator's device state. A value
// can then be written through the library and checked on the controller's side, or planted there
// and read through the library, so two errors that cancel out in a write and read pair still show.
class DevSysRoundTrip : public EmuTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: opening the device and fetching the state both rely on
        // the emulator it provides.
        EmuTest::SetUp();
        dev = OpenFirst();
        state = &emu->Ext<emu::CDeviceState>();
    }

    uint16_t dev = 0;
    // Borrowed from the emulator, so it must not be deleted or used once emu is gone.
    emu::CDeviceState* state = nullptr;
};

// Test bytes that rise by 7 modulo 256, so neighbours differ and data shifted by a few bytes fails
// the comparison. Ramp(n, 3) starts 3, 10, 17, and byte 37 is 262, stored as 6. The pattern
// repeats after 256 bytes, so a shift of exactly 256 would go unnoticed.
std::vector<uint8_t> Ramp(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + size_t(seed));
    return v;
}

TEST_F(DevSysRoundTrip, UserParameterAreaReadsBackWhatWasWritten) {
    const std::vector<uint8_t> data = Ramp(1000, 3);
    ASSERT_EQ(VYL_UserParaWr(dev, 100, 1000, data.data()), 0);
    std::vector<uint8_t> back(1000, 0);
    ASSERT_EQ(VYL_UserParaRd(dev, 100, 1000, back.data()), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(state->UserPara(100, 1000), data);
    // The extended words address the same area.
    const uint8_t patch[3] = {0xA1, 0xA2, 0xA3};
    // The patch starts one byte into the area written above, so the read from 100 must give the
    // old first byte, 3, followed by the three new ones. An extended word that used another base
    // address or another area would break this mix.
    ASSERT_EQ(VYL_UserParaWrEx(dev, 101, 3, patch), 0);
    uint8_t four[4] = {};
    ASSERT_EQ(VYL_UserParaRdEx(dev, 100, 4, four), 0);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), Bytes({data[0], 0xA1, 0xA2, 0xA3}));
}

// The first two accesses start two bytes before the end and ask for four, so they run over by two.
// The codes 110 for writing and 112 for reading are the controller's own answers, passed on as the
// results. The last read ends exactly on the final byte and must succeed, which pins the limit
// from both sides.
TEST_F(DevSysRoundTrip, AccessOutsideTheUserAreaIsTheControllersError) {
    const size_t end = emu::CDeviceState::kUserParaSize;
    uint8_t buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(VYL_UserParaWr(dev, uint32_t(end - 2), 4, buf), 110);
    EXPECT_EQ(VYL_UserParaRd(dev, uint32_t(end - 2), 4, buf), 112);
    EXPECT_EQ(VYL_UserParaRd(dev, uint32_t(end - 4), 4, buf), 0);
}

TEST_F(DevSysRoundTrip, BatteryBackedMemoryReadsBackWhatWasWritten) {
    const std::vector<uint8_t> data = Ramp(1440, 11);
    ASSERT_EQ(VYL_BackSramWrite(dev, data.data(), 1440, 0x1000), 0);
    std::vector<uint8_t> back(1440, 0);
    ASSERT_EQ(VYL_BackSramRead(dev, back.data(), 1440, 0x1000), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(state->BackSram(0x1000, 1440), data);
    // Sixteen bytes from eight before the end overrun by eight. In the next line the address plus
    // 16 wraps in 32 bits to 8, so a range check that adds the two in 32 bits would accept it; the
    // expected 104 needs a check that survives the wrap.
    EXPECT_EQ(VYL_BackSramWrite(dev, data.data(), 16, uint32_t(emu::CDeviceState::kBackSramSize - 8)), 105);
    EXPECT_EQ(VYL_BackSramRead(dev, back.data(), 16, 0xFFFFFFF8u), 104);
}

// A read removes what it returns: taking 5 of the 11 characters leaves " world" for the next call,
// and an empty queue is a success with count 0, not an error.
TEST_F(DevSysRoundTrip, OutputMessagesDrainInOrder) {
    state->PushOutputMsg("hello world");
    uint8_t buf[300] = {};
    int16_t count = -1;
    ASSERT_EQ(VYL_DevGetOutputMsg(dev, buf, 5, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");
    ASSERT_EQ(VYL_DevGetOutputMsg(dev, buf, 300, &count), 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), " world");
    ASSERT_EQ(VYL_DevGetOutputMsg(dev, buf, 300, &count), 0);
    EXPECT_EQ(count, 0);
    // More than one reply holds comes in pieces of 254.
    state->PushOutputMsg(std::string(600, 'm'));
    ASSERT_EQ(VYL_DevGetOutputMsg(dev, buf, 300, &count), 0);
    EXPECT_EQ(count, 254);
    // The 254 characters returned are gone and the other 346 of the 600 stay queued for later
    // calls, although the caller had room for 300.
    EXPECT_EQ(state->OutputMsgQueued(), 346u);
}

TEST_F(DevSysRoundTrip, IdentityAndVersionComeFromTheController) {
    state->SetVersionRecord({3, 1, 4, 1, 5, 9, 2, 6});
    uint8_t version[8] = {};
    ASSERT_EQ(VYL_GetVersion(dev, version), 0);
    EXPECT_EQ(std::vector<uint8_t>(version, version + 8), Bytes({3, 1, 4, 1, 5, 9, 2, 6}));

    // The sixteen bytes run from 0xF0 to 0xFF, each different, so a swapped or missing byte shows.
    std::array<uint8_t, 16> uid{};
    for (size_t i = 0; i < uid.size(); ++i)
        uid[i] = uint8_t(0xF0 + i);
    state->SetUid(uid);
    uint8_t got[16] = {};
    ASSERT_EQ(VYL_GetUID(dev, got), 0);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 16), std::vector<uint8_t>(uid.begin(), uid.end()));

    char text[64] = {};
    ASSERT_EQ(VYL_GetMtLibVersion(dev, text), 0);
    EXPECT_STREQ(text, emu->Config().version.c_str());

    // The clock value can't be known in advance, so plain ranges are checked. Second 60 is
    // allowed, as the C library's time structure allows it for a leap second.
    TVYLTime now{};
    ASSERT_EQ(VYL_GetTime(dev, &now), 0);
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LE(now.second, 60);
}

TEST_F(DevSysRoundTrip, WrittenIdIsReadBackAndAnsweredToTheSearch) {
    uint8_t id[16] = {};
    ASSERT_EQ(VYL_DevReadID(dev, id), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(id), "ZIV20-EMU");
    // The ten characters not listed are zero, which ends the name for the string comparisons
    // below. The search must then report the new name too, so the write has to reach the search
    // answer as well as the id read.
    const uint8_t fresh[16] = {'C', 'E', 'L', 'L', '-', '7'};
    ASSERT_EQ(VYL_DevWriteID(dev, fresh), 0);
    ASSERT_EQ(VYL_DevReadID(dev, id), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(id), "CELL-7");
    uint16_t count = 0;
    TDeviceInfo list[16];
    ASSERT_EQ(VYL_DevSearch(0, &count, list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].id, "CELL-7");
}

TEST_F(DevSysRoundTrip, CardInformationCarriesAxisAndEncoderCounts) {
    emu->SetCardInfo(6, 4);
    uint8_t card[96] = {};
    ASSERT_EQ(VYL_GetCardInfo(dev, card), 0);
    int16_t axes = 0, encoders = 0;
    // The counts are 16-bit values inside a byte record, axes at byte 44 and encoders at byte 46.
    // Copying them out avoids a misaligned access, and the different values 6 and 4 expose a swap.
    memcpy(&axes, card + 44, 2);
    memcpy(&encoders, card + 46, 2);
    EXPECT_EQ(axes, 6);
    EXPECT_EQ(encoders, 4);
}

TEST_F(DevSysRoundTrip, DeviceParametersAndDebugFlagReadBack) {
    ASSERT_EQ(VYL_DevSetPara(dev, 100, 0x0200007F), 0);
    uint32_t value = 0;
    ASSERT_EQ(VYL_DevGetPara(dev, 100, &value), 0);
    EXPECT_EQ(value, 0x0200007Fu);
    // Parameter 101 was not written and must read 0. As value still holds 0x0200007F from the call
    // before, the zero has to come from this reply, and it shows that parameters are kept apart by
    // number.
    ASSERT_EQ(VYL_DevGetPara(dev, 101, &value), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(VYL_DevSetCmdDebugFlag(dev, 0xC0FFEE), 0);
    uint32_t flag = 0;
    ASSERT_EQ(VYL_DevGetCmdDebugFlag(dev, &flag), 0);
    EXPECT_EQ(flag, 0xC0FFEEu);
    ASSERT_EQ(VYL_SysSetUserApp(dev, 2), 0);
    // The chosen application is checked in the emulator's state, not through a second library
    // call.
    EXPECT_EQ(state->UserApp(), 2);
}

// Follows a collection through its order of calls: configure, switch on, poll, fetch, clear. The
// count of 2 from the second status call must agree with the count that comes with the data
// address. Clearing alone both ends the run and resets the count, with no switch-off before it.
TEST_F(DevSysRoundTrip, CollectionRunsUntilCleared) {
    const std::vector<uint8_t> config = Ramp(52, 1), extra = Ramp(16, 2);
    ASSERT_EQ(VYL_ConfigCollect(dev, config.data(), extra.data()), 0);
    ASSERT_EQ(VYL_CollectOnOff(dev, 1), 0);
    uint16_t running = 0;
    uint32_t samples = 0;
    ASSERT_EQ(VYL_GetCollectSts(dev, &running, &samples), 0);
    EXPECT_EQ(running, 1);
    ASSERT_EQ(VYL_GetCollectSts(dev, &running, &samples), 0);
    EXPECT_EQ(samples, 2u);
    uint32_t address = 0;
    uint16_t count = 0;
    ASSERT_EQ(VYL_GetCollectDataAddr(dev, 0, 0, &address, &count), 0);
    EXPECT_EQ(count, 2);
    uint8_t data[8] = {};
    ASSERT_EQ(VYL_GetCollectData(dev, 8, data), 0);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8), Bytes({0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(VYL_ClearCollectSts(dev), 0);
    ASSERT_EQ(VYL_GetCollectSts(dev, &running, &samples), 0);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(samples, 0u);
}

TEST_F(DevSysRoundTrip, GenericChannelReachesSubWordHandlers) {
    // The handle carries the device in its high byte and the axis in its low byte. The handler
    // echoes the three data bytes and adds the axis, so a call for axis 3 gives 4, 5, 6, 3; six
    // bytes were asked for, and the two the handler did not supply read as zero.
    state->SetCommonReadHandler(1006, [](const emu::Command& c, std::vector<uint8_t>& reply) {
        reply.assign(c.args, c.args + c.n); // echo, then one byte naming the axis
        reply.push_back(c.handle);
        return int16_t(0);
    });
    std::atomic<uint16_t> lastWrite{0}; // written on the emulator's thread
    state->SetCommonWriteHandler(77, [&lastWrite](const emu::Command& c, std::vector<uint8_t>&) {
        lastWrite = uint16_t(c.args[0] | c.args[1] << 8);
        // Answering 0 for axis 2 and 9 for others proves both that the axis reaches the handler
        // and that its status comes back as the call's result.
        return int16_t(c.handle == 2 ? 0 : 9);
    });
    const uint8_t data[3] = {4, 5, 6};
    uint8_t out[6] = {};
    ASSERT_EQ(VYL_CommonRead(uint16_t(dev << 8 | 3), 1006, data, 3, out, 6), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), Bytes({4, 5, 6, 3, 0, 0}));
    const uint8_t word[2] = {0x34, 0x12};
    EXPECT_EQ(VYL_CommonWrite(uint16_t(dev << 8 | 2), 77, word, 2), 0);
    EXPECT_EQ(lastWrite.load(), 0x1234);
    EXPECT_EQ(VYL_CommonWrite(uint16_t(dev << 8 | 1), 77, word, 2), 9);
    // Sub-words without a handler answer zeros of the asked length.
    memset(out, 0xEE, sizeof out);
    // The buffer was filled with 0xEE first, so six zeros can only come from the reply.
    ASSERT_EQ(VYL_CommonRead(uint16_t(dev << 8), 5, nullptr, 0, out, 6), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(6, 0));
}

TEST_F(DevSysRoundTrip, EveryWordOfTheFamilyIsModelled) {
    std::vector<uint8_t> buf(1500, 0);
    uint8_t* b = buf.data();
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    int16_t count = 0;
    TVYLTime t{};
    // A braced list is evaluated from left to right, so the calls run in the order written and the
    // reset comes last. They share one buffer for input and output; its contents don't matter
    // here, just that each word is answered with status 0.
    const int16_t results[] = {
        VYL_SysUpgrade(dev),
        VYL_SysSetUserApp(dev, 1),
        VYL_SysUpgradeEx(dev, 1, b, 10, b, 20),
        VYL_DevSetPara(dev, 1, 2),
        VYL_DevGetPara(dev, 1, b),
        VYL_DevReadID(dev, b),
        VYL_DevWriteID(dev, reinterpret_cast<const uint8_t*>("ZIV20-EMU\0\0\0\0\0\0\0")),
        VYL_GetVersion(dev, b),
        VYL_GetTime(dev, &t),
        VYL_GetUID(dev, b),
        VYL_UserParaRd(dev, 0, 10, b),
        VYL_UserParaWr(dev, 0, 10, b),
        VYL_BackSramWrite(dev, b, 10, 0),
        VYL_BackSramRead(dev, b, 10, 0),
        VYL_GetCollectDataAddr(dev, 1, 2, &u32, &u16),
        VYL_ConfigCollect(dev, b, b),
        VYL_CollectOnOff(dev, 0),
        VYL_GetCollectSts(dev, &u16, &u32),
        VYL_GetCollectData(dev, 10, b),
        VYL_ClearCollectSts(dev),
        VYL_GetMtLibVersion(dev, reinterpret_cast<char*>(b)),
        VYL_GetCardInfo(dev, b),
        VYL_UserParaWrEx(dev, 0, 10, b),
        VYL_UserParaRdEx(dev, 0, 10, b),
        VYL_DevSelfTest(dev, 1, 2),
        VYL_DevSetCmdDebugFlag(dev, 1),
        VYL_DevGetCmdDebugFlag(dev, &u32),
        VYL_DevGetMcInfoFlag(dev, reinterpret_cast<char*>(b)),
        VYL_GetCardInfoEx(dev, b),
        VYL_DevGetOutputMsg(dev, b, 100, &count),
        VYL_DevGetSts(dev, &u32),
        VYL_CommonRead(uint16_t(dev << 8), 1, b, 2, b, 8),
        VYL_CommonWrite(uint16_t(dev << 8), 1, b, 2),
        VYL_DevReset(dev),
    };
    // The number printed is the zero-based place in the list above: call 6 is VYL_DevWriteID.
    for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
        EXPECT_EQ(results[i], 0) << "call " << i;
    EXPECT_TRUE(emu->UnknownWords().empty());
    // Equality means one frame per call: none was refused before sending, and none was sent twice.
    EXPECT_EQ(emu->FrameCount(), sizeof results / sizeof results[0]);
}

} // namespace
