// The machine model's data areas: user variables, Modbus tables with the register map, run statistics,
// general IO, system positions and the per-machine extension objects.
#include "machine/axisparams.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

using namespace kvm;

namespace {

// Writes to a machine's data areas through its setters and checks what the matching getters
// return, including the codes for bad types, numbers and ranges. Each machine test builds its own
// CMachine, so no values carry over between tests. Where elapsed time matters, the machine is
// given a CManualClock and the test moves that clock itself. The last test works on CAxisParams
// alone, without a machine.
TEST(MachineUserVars, RawRoundTripPerType) {
    CMachine m;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int type = 0; type < 4; ++type) {
        // The element count is 8 / es, so each type moves exactly the 8 bytes of the buffers: one
        // element of 8 bytes, two of 4 or four of 2.
        const int es = CUserVars::ElementSize(type);
        ASSERT_EQ(m.UserVarWrite(type, 10, 8 / es, bytes), 0) << type;
        uint8_t back[8] = {};
        ASSERT_EQ(m.UserVarRead(type, 10, 8 / es, back), 0) << type;
        EXPECT_EQ(memcmp(back, bytes, 8), 0) << type;
    }
}

TEST(MachineUserVars, TypedAccessConvertsLikeTheElement) {
    // The expected values follow the element's own type: type 1 rounds to float, type 2 drops the
    // fraction, and integers too large for the element wrap. For type 3, 70000 - 65536 = 4464; for
    // type 2, 3000000000 - 4294967296 = -1294967296.
    struct TCase {
        int type;
        double in;
        double out;
    } const cases[] = {
        {0, 1.25, 1.25},    {1, 0.1, double(0.1f)}, {2, -2.7, -2},
        {3, 70000.0, 4464}, {3, -1.0, -1},          {2, 3e9, -1294967296},
    };
    CMachine m;
    for (const TCase& c : cases) {
        ASSERT_EQ(m.UserVarSet(c.type, 7, c.in), 0);
        double v = 0;
        ASSERT_EQ(m.UserVarGet(c.type, 7, &v), 0);
        EXPECT_EQ(v, c.out) << "type " << c.type << " in " << c.in;
    }
}

TEST(MachineUserVars, RangesAreChecked) {
    CMachine m;
    uint8_t buf[16] = {};
    EXPECT_EQ(m.UserVarRead(0, CUserVars::kElements - 1, 1, buf), 0);
    // The start index is valid here, but start plus count runs one element past the end, so the
    // whole range must be checked and not just its first element.
    EXPECT_EQ(m.UserVarRead(0, CUserVars::kElements - 1, 2, buf), kMcBadVariable);
    EXPECT_EQ(m.UserVarRead(4, 0, 1, buf), kMcBadVariable);
    EXPECT_EQ(m.UserVarRead(-1, 0, 1, buf), kMcBadVariable);
    EXPECT_EQ(m.UserVarWrite(2, -1, 1, buf), kMcBadVariable);
    EXPECT_EQ(m.UserVarSet(3, CUserVars::kElements, 1.0), kMcBadVariable);
}

TEST(MachineModbus, TablesStoreValuesAndTheMapShowsLiveValues) {
    auto clock = std::make_shared<CManualClock>();
    CMachine m(clock);
    ASSERT_EQ(m.ModbusWrite(3, 5, -77), 0);
    // The same offset is used in tables 1 and 3, so reading back both -77 and 1 shows that the
    // tables do not share storage.
    ASSERT_EQ(m.ModbusWrite(1, 5, 1), 0);
    int32_t v = 0;
    ASSERT_EQ(m.ModbusRead(3, 5, &v), 0);
    EXPECT_EQ(v, -77);
    ASSERT_EQ(m.ModbusRead(1, 5, &v), 0);
    EXPECT_EQ(v, 1);

    m.SetInputs(0xFFFFFFFF, 0x12345678);
    m.WithAxis(2, [](TAxis& a) { a.motion.unitPulses = 1000; });
    m.SetPosition(2, 12346); // 12.346 units
    ASSERT_EQ(m.SetModbusMap(1, 1, 0), 0);
    // Registers 2 and 3 show the same axis position at different scales. 12.346 units times 100 is
    // 1234.6 and reads as 1235, so it is rounded and not cut off; times 10 it is 123.46 and reads
    // as 123.
    ASSERT_EQ(m.SetModbusMap(2, 4, 2), 0);
    ASSERT_EQ(m.SetModbusMap(3, 3, 2), 0);
    struct TCase {
        int offset;
        int32_t expected;
    } const cases[] = {{1, 0x12345678}, {2, 1235}, {3, 123}, {4, 0}};
    for (const TCase& c : cases) {
        ASSERT_EQ(m.ModbusRead(2, c.offset, &v), 0);
        EXPECT_EQ(v, c.expected) << c.offset;
    }
    ASSERT_EQ(m.ModbusWrite(2, 1, 99), 0); // a mapped register keeps showing its source
    ASSERT_EQ(m.ModbusRead(2, 1, &v), 0);
    EXPECT_EQ(v, 0x12345678);
    // Register 4 has no map entry, so it acts as plain storage and returns the value written.
    ASSERT_EQ(m.ModbusWrite(2, 4, 99), 0);
    ASSERT_EQ(m.ModbusRead(2, 4, &v), 0);
    EXPECT_EQ(v, 99);
}

TEST(MachineModbus, TimeAndDateEntries) {
    CMachine m;
    m.SetModbusMap(5, 5, 0);
    m.SetModbusMap(6, 6, 0);
    const time_t t = time(nullptr);
    struct tm lt {};
    localtime_r(&t, &lt);
    int32_t date = 0;
    ASSERT_EQ(m.ModbusRead(2, 6, &date), 0);
    // The date is packed as year * 10000 plus month and day, while tm_year counts from 1900.
    EXPECT_EQ(date / 10000, lt.tm_year + 1900);
    int32_t hms = 0;
    ASSERT_EQ(m.ModbusRead(2, 5, &hms), 0);
    // The time of day moves on between calls, so only the ranges of the seconds and the hours are
    // checked, not exact values.
    EXPECT_LT(hms % 100, 60);
    EXPECT_LT(hms / 10000, 24);
}

TEST(MachineModbus, BadTypeOffsetOrEntryIsRefused) {
    CMachine m;
    int32_t v = 0;
    EXPECT_EQ(m.ModbusRead(4, 0, &v), kMcBadVariable);
    EXPECT_EQ(m.ModbusRead(0, CModbusTables::kRegisters, &v), kMcBadVariable);
    EXPECT_EQ(m.ModbusWrite(-1, 0, 1), kMcBadVariable);
    EXPECT_EQ(m.SetModbusMap(9, 1, 0), kMcBadVariable);
    EXPECT_EQ(m.SetModbusMap(1, 7, 0), kMcBadVariable);
}

TEST(MachineStats, WordsFollowTheDocumentedLayout) {
    auto clock = std::make_shared<CManualClock>();
    CMachine m(clock);
    // Group g uses words 7 + g, 11 + g, 15 + g and 19 + g. Group 1 receives 10 and 30, which gives
    // a maximum of 30 in w[8], a minimum of 10 in w[12], an average of 20 in w[16] and a count of
    // 2 in w[20].
    m.StatsRecord(1, 10);
    m.StatsRecord(1, 30);
    m.StatsRecord(4, 7);
    m.StatsRecord(5, 99); // no such group
    m.StatsRunStart();
    // The clock counts microseconds and word 0 milliseconds, so 12345000 reads as 12345.
    clock->Advance(12345000);
    uint32_t w[CRunStats::kWords];
    m.StatsWords(w, false);
    EXPECT_EQ(w[0], 12345u);
    EXPECT_EQ(w[8], 30u);
    EXPECT_EQ(w[12], 10u);
    EXPECT_EQ(w[16], 20u);
    EXPECT_EQ(w[20], 2u);
    EXPECT_EQ(w[11], 7u);
    EXPECT_EQ(w[23], 1u);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 24, 127})
        EXPECT_EQ(w[i], 0u) << i;
    m.StatsWords(w, true); // reset after reading
    // The reset also restarts the length of the run still in progress: only this one millisecond
    // is counted afterwards.
    clock->Advance(1000);
    m.StatsWords(w, false);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[20], 0u);
    m.StatsRunEnd();
    clock->Advance(5000000);
    m.StatsWords(w, false);
    EXPECT_EQ(w[0], 1u); // a finished run keeps its length
}

TEST(MachineIo, MasksSelectTheBitsThatChange) {
    CMachine m;
    m.SetOutputs(0xF0, 0xFF);
    // The first argument is the mask: bits 4 to 7 stay set from the call before, and 0x05 replaces
    // only the low four bits, giving 0xF5.
    m.SetOutputs(0x0F, 0x05);
    EXPECT_EQ(m.Outputs(), 0xF5u);
    m.SetInputs(0x80000001, 0xFFFFFFFF);
    EXPECT_EQ(m.Inputs(), 0x80000001u);
}

TEST(MachineSysPos, StoredByNumber) {
    CMachine m;
    TSysPos p;
    p.axisMask = 0x5;
    p.value[0] = 1.5;
    p.value[1] = -2.5;
    EXPECT_EQ(m.SetSysPos(8, p), 0);
    // Positions are numbered from 1 to 8, so both 0 and 9 are refused.
    EXPECT_EQ(m.SetSysPos(9, p), kMcBadVariable);
    EXPECT_EQ(m.SetSysPos(0, p), kMcBadVariable);
    TSysPos back;
    ASSERT_EQ(m.GetSysPos(8, &back), 0);
    EXPECT_EQ(back.axisMask, 0x5u);
    EXPECT_EQ(back.value[1], -2.5);
}

struct TExtState {
    int value = 41;
};

TEST(MachineExt, OneObjectPerTypeAndMachine) {
    CMachine a, b;
    a.Ext<TExtState>().value = 7;
    EXPECT_EQ(a.Ext<TExtState>().value, 7);
    // Machine b still shows the initial 41, so the write through a did not reach it.
    EXPECT_EQ(b.Ext<TExtState>().value, 41);
}

} // namespace

// The kept settings have a fixed bound: a new one beyond it is refused, a known one still changes.
TEST(AxisParamsBound, NewSettingsBeyondTheBoundAreRefused) {
    kvm::CAxisParams p;
    // The two key bytes are the low and high halves of i, which keeps the keys distinct and makes
    // each Store take a new place.
    for (size_t i = 0; i < kvm::CAxisParams::kMaxSettings; ++i)
        ASSERT_TRUE(p.Store(7, {uint8_t(i), uint8_t(i >> 8)}, {1}));
    EXPECT_FALSE(p.Store(8, {}, {2}));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(p.Load(8, {}, &bytes));
    // This key was stored in the first pass of the loop, so the full table accepts the change and
    // the value becomes {3}.
    EXPECT_TRUE(p.Store(7, {0, 0}, {3}));
    ASSERT_TRUE(p.Load(7, {0, 0}, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{3});
}
