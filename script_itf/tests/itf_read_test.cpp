// Reads through the slot: the typed conversions of user variables, global values as numbers, the status
// and task records, and the rule that an out-parameter is written only on success. The test's run-time
// answers with bytes written by hand from the reply layouts.
#include "itf_fixture.h"

namespace {

using ItfRead = ItfEmuTest;

// A user-variable read reply: byte count, then the element bytes.
Answer UserVarReply(const Bytes& element) {
    Answer a;
    a.data.push_back(uint8_t(element.size()));
    a.data.push_back(0);
    for (uint8_t b : element)
        a.data.push_back(b);
    return a;
}

TEST_F(ItfRead, TypedUserVariableReadConvertsToDouble) {
    InitSlot0();
    struct Case {
        int16_t type;
        Bytes element;
        double value;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5}, // f64
        {1, {0, 0, 0xC0, 0x3F}, 1.5},              // f32
        {2, {0xFE, 0xFF, 0xFF, 0xFF}, -2.0},       // i32
        {3, {0x70, 0x11}, 4464.0},                 // i16
        {3, {0xFE, 0xFF}, -2.0},                   // i16 sign-extended
    };
    for (const Case& c : cases) {
        // By value: the emulator may still answer a late repeat once the case array is gone.
        Respond([c](uint8_t, const Bytes&) { return UserVarReply(c.element); });
        ClearPackets();
        double value = 99.0;
        ASSERT_EQ(ScptItf_UserVarRead(0, c.type, 12, &value), 0) << c.type;
        EXPECT_EQ(value, c.value) << c.type;
        const auto p = PacketsOf(kClsUserVar);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(Le(p[0], 6, 2), 0u) << "read";
        EXPECT_EQ(Le(p[0], 8, 2), uint32_t(c.type));
        EXPECT_EQ(Le(p[0], 10, 2), 12u);
        EXPECT_EQ(Le(p[0], 12, 2), 1u);
    }
}

TEST_F(ItfRead, FailedUserVariableReadLeavesTheValueUntouched) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) {
        Answer a = UserVarReply({1, 2, 3, 4});
        a.status = 9;
        return a;
    });
    double value = 5.0;
    EXPECT_EQ(ScptItf_UserVarRead(0, 2, 0, &value), 9);
    EXPECT_EQ(value, 5.0);
}

TEST_F(ItfRead, RawUserVariablesPassThroughAndSizesTheLinkCannotCarryAreRefused) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) { return UserVarReply({1, 0, 0xFE, 0xFF}); });
    int16_t in[2] = {};
    ASSERT_EQ(ScptItf_UserVarReadEx(0, 3, 10, 2, in), 0);
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[1], -2);
    ClearPackets();
    const int32_t out[3] = {7, -8, 9};
    ASSERT_EQ(ScptItf_UserVarWriteEx(0, 2, 5, 3, out), 0);
    const auto p = PacketsOf(kClsUserVar);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Le(p[0], 12, 2), 3u);
    EXPECT_EQ(Bytes(p[0].begin() + 14, p[0].begin() + 26),
              Bytes({7, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}));
    std::vector<double> big(126);
    EXPECT_EQ(ScptItf_UserVarReadEx(0, 0, 0, 126, big.data()), 20079);
    EXPECT_EQ(ScptItf_UserVarWriteEx(0, 0, 0, 0, big.data()), 20079);
}

TEST_F(ItfRead, GlobalValueTextIsReadAsANumber) {
    InitSlot0();
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"-3", -3.0}, {"nil", 0.0}, {"1e3", 1000.0}};
    for (const Case& c : cases) {
        Respond([c](uint8_t, const Bytes&) { // by value, as above
            Answer a;
            a.data.assign(c.text, c.text + std::strlen(c.text));
            return a;
        });
        ClearPackets();
        char name[] = "Speed";
        double value = -1;
        ASSERT_EQ(ScptItf_GetGlobalNumVarValue(0, name, &value), 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        const auto p = PacketsOf(kClsRunCtrl, kSubGetGlobal);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(TextAt(p[0], 4, 28), "speed");
    }
}

TEST_F(ItfRead, GlobalValueFailuresLeaveTheValueUntouched) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) { return Answer{53, {'7'}}; });
    double value = 42.0;
    char name[] = "v";
    EXPECT_EQ(ScptItf_GetGlobalNumVarValue(0, name, &value), 53);
    EXPECT_EQ(value, 42.0);
    char tooLong[] = "a_name_that_is_far_too_long_to_carry";
    EXPECT_EQ(ScptItf_GetGlobalNumVarValue(0, tooLong, &value), 20080);
    EXPECT_EQ(value, 42.0);
    EXPECT_EQ(ScptItf_GetGlobalNumVarValue(0, name, nullptr), 1) << "nowhere to put the value";
}

TEST_F(ItfRead, StatusRecordIsCopiedWholeOnlyOnSuccess) {
    InitSlot0();
    Respond([](uint8_t, const Bytes& req) {
        Answer a;
        a.data.assign(736, 0);
        a.data[208] = 2;  // running
        a.data[210] = 17; // error code
        a.data[735] = 0x77;
        a.status = req[0] == kClsStatus ? 0 : 1;
        return a;
    });
    TScptSts sts;
    std::memset(&sts, 0x33, sizeof sts);
    ASSERT_EQ(ScptItf_GetStatus(0, &sts), 0);
    EXPECT_EQ(sts.runSts, 2);
    EXPECT_EQ(sts.errCode, 17);
    EXPECT_EQ(uint8_t(sts.text[511]), 0x77);
    EXPECT_EQ(sts.axisSts[0], 0);

    Respond([](uint8_t, const Bytes&) { return Answer{12, Bytes(736, 0)}; });
    std::memset(&sts, 0x33, sizeof sts);
    EXPECT_EQ(ScptItf_GetStatus(0, &sts), 12);
    EXPECT_EQ(sts.runSts, 0x3333);
    EXPECT_EQ(ScptItf_GetStatus(0, nullptr), 1);
}

TEST_F(ItfRead, TaskStatusIsPassedThrough) {
    InitSlot0();
    Respond([](uint8_t, const Bytes&) {
        return Answer{0, {2, 0, 9, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}};
    });
    TScptTaskSts task;
    std::memset(&task, 0, sizeof task);
    ASSERT_EQ(ScptItf_GetTaskSts(0, 4, &task), 0);
    EXPECT_EQ(task.runSts, 2);
    EXPECT_EQ(task.curLine, 9);
    EXPECT_EQ(task.prio, 5);
    EXPECT_EQ(task.runCount, 3u);
    const auto p = PacketsOf(kClsRunCtrl, kSubTaskSts);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Le(p[0], 4, 2), 4u);
}

TEST_F(ItfRead, InitByHandleDrivesTheCallersDeviceAndLeavesItOpen) {
    uint16_t dev = 0;
    VYL_SetCommPara(0, kItfTimeoutMs * 1000, kItfRetries);
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
    ASSERT_EQ(ScptItf_InitByHandle(0, dev, 0, kItfTimeoutMs, kItfRetries), 0);
    EXPECT_EQ(ScptItf_RunControl(0, 2), 0);
    EXPECT_EQ(PacketsOf(kClsRunCtrl, 2).size(), 1u);
    // A second initialisation frees the first link; the caller's handle stays usable.
    ASSERT_EQ(ScptItf_InitByHandle(0, dev, 0, kItfTimeoutMs, kItfRetries), 0);
    char version[64] = {};
    EXPECT_EQ(VYL_GetMtLibVersion(dev, version), 0);
}

TEST_F(ItfRead, SecondInitialisationConnectsAgain) {
    InitSlot0();
    InitSlot0();
    TScptSts sts;
    EXPECT_EQ(ScptItf_GetStatus(0, &sts), 0);
}

} // namespace

namespace {

// The library hands out one handle per controller: a slot whose own initialisation opened the caller's
// handle must not close it when it is initialised again by that handle, nor when another slot is.
TEST_F(ItfRead, SlotOpenedHandleTakenByTheCallerStaysOpen) {
    InitSlot0();
    ASSERT_EQ(kvtest::ItfInitWithin(2, kItfTimeoutMs, kItfRetries), 0);
    uint16_t dev = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
    ASSERT_EQ(ScptItf_InitByHandle(0, dev, 0, kItfTimeoutMs, kItfRetries), 0);
    TScptSts sts;
    EXPECT_EQ(ScptItf_GetStatus(0, &sts), 0);
    ASSERT_EQ(kvtest::ItfInitWithin(2, kItfTimeoutMs, kItfRetries), 0); // slot 2's old run-time is freed
    EXPECT_EQ(ScptItf_GetStatus(0, &sts), 0);
    char version[64] = {};
    EXPECT_EQ(VYL_GetMtLibVersion(dev, version), 0);
    // Slot 2 is left holding the caller's handle, not one of its own, as the other cases expect.
    ASSERT_EQ(ScptItf_InitByHandle(2, dev, 0, kItfTimeoutMs, kItfRetries), 0);
}

} // namespace
