// The further axis-motion families (homing to PVT, as the public header groups them) against the
// emulator: every setter reads back through its getter (from a fresh controller's value to the value set),
// and the words with behaviour act on the machine model or on the emulator's buffers and queues.
#include "mt_wire.h"

#include <chrono>
#include <cstring>

namespace {

// Extends the read-back table to further command families, then drives homing, single-command
// moves, buffers, compensation grids and EtherCAT data through their behaviour. Rows have the
// layout of kReadBacks and are played by the same get, set, get test. FamilyBehaviourTest opens
// the controller for the tests below, which mostly read a state, change it and read it again. Rows
// may cross calls: AdcReadsTheOutputOfItsNumber writes DAC 4 and reads ADC 4, and LaserPowerEx
// reads through the plain power getter. MultiLineSysPara prints its list only when the count is
// nonzero.
const ReadBackCase kFamilyReadBacks[] = {
    {"WatchDog", CALL(return VYL_SetWatchDog(kDev, 100, 2, 3, 4);),
     CALL(uint32_t a, d; int16_t b, c; int16_t r = VYL_GetWatchDog(kDev, &a, &b, &c, &d);
          o = Fmt("%u,%d,%d,%u", a, b, c, d); return r;),
     "0,0,0,0", "100,2,3,4"},
    {"PtStatic", CALL(return VYL_MtPtSetStatic(Ax(3), 1, 500);),
     CALL(int16_t a; uint32_t b; int16_t r = VYL_MtPtGetStatic(Ax(3), &a, &b); o = Fmt("%d,%u", a, b);
          return r;),
     "0,0", "1,500"},
    {"LinearCompParamByChannel", CALL(return VYL_LinearCompSetParam(kDev, 2, 1, 1, 1, 100.0, 3);),
     CALL(TLinearCmpPara p; int16_t r = VYL_LinearCompGetParam(kDev, &p, 3);
          o = Fmt("%d,%d,%g", p.dimens, p.c, p.d); return r;),
     "0,0,0", "2,1,100"},
    {"Comp2DimensParamByChannel",
     CALL(TComp2DimensParam p{}; p.v[0] = 65535; p.v[18] = 10;
          return VYL_Comp2DimensSetParam(kDev, 1, &p, 2);),
     CALL(TComp2DimensParam p; int16_t r = VYL_Comp2DimensGetParam(kDev, 1, &p, 2);
          o = Fmt("%d,%d", p.v[0], p.v[18]); return r;),
     "0,0", "65535,10"},
    {"Comp2DimensParamEx",
     CALL(TComp2DimensParamEx p{}; p.oC = 4; p.minTm = 9; return VYL_Comp2DimensSetParamEx(kDev, 1, &p, 0);),
     CALL(TComp2DimensParamEx p; int16_t r = VYL_Comp2DimensGetParamEx(kDev, 1, &p, 0);
          o = Fmt("%d,%d", p.oC, p.minTm); return r;),
     "0,0", "4,9"},
    {"MinEventTimeBesideComp2DimensParamEx", CALL(return OEM_MtSetMinEventTime(Ax(3), 1, 2, 3, 4);),
     CALL(uint16_t a, b, c, d; int16_t r = OEM_MtGetMinEventTime(Ax(3), &a, &b, &c, &d);
          o = Fmt("%d,%d,%d,%d", a, b, c, d); return r;),
     "0,0,0,0", "1,2,3,4"},
    {"CompXDimensPara",
     CALL(TCompXDimensPara p{}; p.dimens = 2; p.errZone = 5; return VYL_CompXDimensSetParam(kDev, &p, 1);),
     CALL(TCompXDimensPara p; int16_t r = VYL_CompXDimensGetParam(kDev, &p, 1);
          o = Fmt("%d,%d", p.dimens, p.errZone); return r;),
     "0,0", "2,5"},
    {"CompHs1DimensPara",
     CALL(TCompHs1DimensPara p{}; p.dir = -1; p.o2d = 7; return VYL_CompHs1DimensSetParam(kDev, &p, 0);),
     CALL(TCompHs1DimensPara p; int16_t r = VYL_CompHs1DimensGetParam(kDev, &p, 0);
          o = Fmt("%d,%d", p.dir, p.o2d); return r;),
     "0,0", "-1,7"},
    {"Backlash", CALL(return VYL_MtSetBacklash(Ax(3), 10, 0.5, 1);),
     CALL(int32_t a, c; double b; int16_t r = VYL_MtGetBacklash(Ax(3), &a, &b, &c);
          o = Fmt("%d,%g,%d", a, b, c); return r;),
     "0,0,0", "10,0.5,1"},
    {"TwoDSwitch",
     CALL(const int16_t rec[7] = {1, 2, 3, 4, 5, 6, 7}; return VYL_Set2DCompensation(kDev, rec);),
     CALL(int16_t rec[7]; int16_t r = VYL_Get2DCompensation(kDev, rec); o = Fmt("%d,%d", rec[0], rec[6]);
          return r;),
     "0,0", "1,7"},
    {"CloseLoopDac", CALL(TCloseLoopDac p{{1, 2, 3, 4, 5, 6}}; return VYL_MtSetCloseLoopDac(Ax(3), &p);),
     CALL(TCloseLoopDac p; int16_t r = VYL_MtGetCloseLoopDac(Ax(3), &p);
          o = Fmt("%d,%d", p.data[0], p.data[5]); return r;),
     "0,0", "1,6"},
    {"CtrlMode", CALL(return VYL_MtSetCtrlMode(Ax(3), 2);),
     CALL(int16_t v; int16_t r = VYL_MtGetCtrlMode(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "2"},
    {"PidSetByIndex", CALL(TPidPara p{1.5f, 0, 0, 0, 0, 0, 100, {}}; return VYL_MtSetPIDPara(Ax(3), 2, &p);),
     CALL(TPidPara p; int16_t r = VYL_MtGetPIDPara(Ax(3), 2, &p); o = Fmt("%g,%d", double(p.kp), p.outLmt);
          return r;),
     "0,0", "1.5,100"},
    {"PidIndex", CALL(return VYL_MtSetPIDIndex(Ax(3), 2);),
     CALL(int16_t v; int16_t r = VYL_MtGetPIDIndex(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "2"},
    {"PosErrAction", CALL(return VYL_MtSetPosErrAction(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetPosErrAction(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"MvProtectRecordByGroup",
     CALL(TMvProtectPara p{}; p.crd = 1; p.v = 2.5; return VYL_SetMvProtectMode01Para(kDev, 3, &p);),
     CALL(TMvProtectPara p; int16_t r = VYL_GetMvProtectMode01Para(kDev, 3, &p); o = Fmt("%d,%g", p.crd, p.v);
          return r;),
     "0,0", "1,2.5"},
    {"LaserUnitByIndex",
     CALL(TOemLaserUnit u{}; u.gtm = 1.5; u.fT = 3; return OEM_LaserSetParamTableUnit(kDev, 4, &u);),
     CALL(TOemLaserUnit u; int16_t r = OEM_LaserGetParamTableUnit(kDev, 4, &u); o = Fmt("%g,%d", u.gtm, u.fT);
          return r;),
     "0,0", "1.5,3"},
    {"CrdVelCompTable",
     CALL(TOemCrdVelCompTable t{}; t.cnt = 2; t.p[63] = 0.5f;
          return OEM_LaserSetCrdVelCompTable(kDev, &t, 1);),
     CALL(TOemCrdVelCompTable t; int16_t r = OEM_LaserGetCrdVelCompTable(kDev, &t, 1);
          o = Fmt("%d,%g", t.cnt, double(t.p[63])); return r;),
     "0,0", "2,0.5"},
    {"EcatAxisMode", CALL(return VYL_EcatAxisSetMode(Ax(3), 8);),
     CALL(uint8_t v; int16_t r = VYL_EcatAxisGetMode(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "8"},
    {"EcatHomePara", CALL(TEcatHomePara p{35, {}, 1, 2, 3}; return VYL_EcatSetHomePara(Ax(3), &p);),
     CALL(TEcatHomePara p; int16_t r = VYL_EcatGetHomePara(Ax(3), &p); o = Fmt("%d,%u", p.method, p.c);
          return r;),
     "0,0", "35,3"},
    {"EcatMasterState", CALL(return VYL_EcatStart(kDev);),
     CALL(uint16_t v; int16_t r = VYL_EcatGetSts(kDev, &v); o = Fmt("%d", v); return r;), "1", "8"},
    {"DacBias", CALL(return VYL_SetDacBias(kDev, 2, 30);),
     CALL(int16_t v; int16_t r = VYL_GetDacBias(kDev, 2, &v); o = Fmt("%d", v); return r;), "0", "30"},
    {"DacLmt", CALL(return VYL_SetDacLmt(kDev, 2, 100, 200);),
     CALL(uint16_t a, b; int16_t r = VYL_GetDacLmt(kDev, 2, &a, &b); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "100,200"},
    {"DacVoltages", CALL(const double v[2] = {1.5, -2.0}; return VYL_SetDacVoltageMulti(kDev, 1, 2, v);),
     CALL(double v[2]; int16_t r = VYL_GetDacVoltageMulti(kDev, 1, 2, v); o = Fmt("%g,%g", v[0], v[1]);
          return r;),
     "0,0", "1.5,-2"},
    {"AdcReadsTheOutputOfItsNumber",
     CALL(const double v[1] = {3.25}; return VYL_SetDacVoltageMulti(kDev, 4, 1, v);),
     CALL(double v[1]; int16_t r = VYL_GetAdcVoltageMulti(kDev, 4, 1, v); o = Fmt("%g", v[0]); return r;),
     "0", "3.25"},
    {"LaserPower", CALL(return VYL_LaserSetPower(kDev, 500, 1);),
     CALL(double v; int16_t r = VYL_LaserGetPower(kDev, &v, 1); o = Fmt("%g", v); return r;), "0", "500"},
    {"LaserPowerEx", CALL(return VYL_LaserSetPowerEx(kDev, 12.5, 0);),
     CALL(double v; int16_t r = VYL_LaserGetPower(kDev, &v, 0); o = Fmt("%g", v); return r;), "0", "12.5"},
    {"LaserOnOff", CALL(return VYL_LaserOnOff(kDev, 1, 1);),
     CALL(int16_t v; int16_t r = VYL_LaserGetOnOff(kDev, &v, 1); o = Fmt("%d", v); return r;), "0", "1"},
    {"LaserParam", CALL(return VYL_LaserSetParam(kDev, 1, 2, 3, 4, 5, 1);),
     CALL(uint32_t a, b, c, d, e; int16_t r = VYL_LaserGetParam(kDev, &a, &b, &c, &d, &e, 1);
          o = Fmt("%u,%u", a, e); return r;),
     "0,0", "1,5"},
    {"AdvBufIoParam",
     CALL(TAdvBufIoPara p{}; p.oType = 2; p.pulseOffTime = 9; return VYL_AdvBufIoSetParam(kDev, &p, 1);),
     CALL(TAdvBufIoPara p; int16_t r = VYL_AdvBufIoGetParam(kDev, &p, 1);
          o = Fmt("%d,%u", p.oType, p.pulseOffTime); return r;),
     "0,0", "2,9"},
    {"GearDir", CALL(return VYL_MtGearSetDir(Ax(3), -1);),
     CALL(int16_t v; int16_t r = VYL_MtGearGetDir(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "-1"},
    {"GearMaster", CALL(return VYL_MtGearSetMaster(Ax(3), 1, 2);),
     CALL(int16_t a, b; int16_t r = VYL_MtGearGetMaster(Ax(3), &a, &b); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "1,2"},
    {"GearRatio", CALL(return VYL_MtGearSetRatio(Ax(3), 1, 2, 3);),
     CALL(int32_t a, b, c; int16_t r = VYL_MtGearGetRatio(Ax(3), &a, &b, &c); o = Fmt("%d,%d,%d", a, b, c);
          return r;),
     "0,0,0", "1,2,3"},
    {"FollowDir", CALL(return VYL_MtFollowSetDir(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtFollowGetDir(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"FollowMaster", CALL(return VYL_MtFollowSetMaster(Ax(3), 4, 1);),
     CALL(int16_t a, b; int16_t r = VYL_MtFollowGetMaster(Ax(3), &a, &b); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "4,1"},
    {"FollowLoopCount", CALL(return VYL_MtFollowSetLoopCount(Ax(3), 7);),
     CALL(uint32_t v; int16_t r = VYL_MtFollowGetLoopCount(Ax(3), &v); o = Fmt("%u", v); return r;), "0",
     "7"},
    {"FollowEvent", CALL(return VYL_MtFollowSetEvent(Ax(3), 1, 2, 3);),
     CALL(int16_t a, b; uint32_t c; int16_t r = VYL_MtFollowGetEvent(Ax(3), &a, &b, &c);
          o = Fmt("%d,%d,%u", a, b, c); return r;),
     "0,0,0", "1,2,3"},
    {"MultiLineOverride", CALL(return VYL_MultiLineSetOverRide(0x101, 0.5);),
     CALL(double v; int16_t r = VYL_MultiLineGetOverRide(0x101, &v); o = Fmt("%g", v); return r;), "1",
     "0.5"},
    {"MultiLineSysPara", CALL(const uint16_t l[3] = {4, 5, 6}; return VYL_MultiLineSetSysPara(0x101, l, 3);),
     CALL(uint16_t l[16]; int16_t n, s; int16_t r = VYL_MultiLineGetSysPara(0x101, l, &n, &s);
          o = n ? Fmt("%d:%d,%d,%d", n, l[0], l[1], l[2]) : Fmt("%d", n); return r;),
     "0", "3:4,5,6"},
    {"PvtPara", CALL(TPvtPara p{}; p.sAcc = 0.5; p.loop = 3; return VYL_MtPvtSetPara(Ax(3), &p);),
     CALL(TPvtPara p; int16_t r = VYL_MtPvtGetPara(Ax(3), &p); o = Fmt("%g,%u", p.sAcc, p.loop); return r;),
     "0,0", "0.5,3"},
};

// Adds a second set of rows to the ReadBackTest suite. The test body is the TEST_P in
// mt_emu_test.cpp, so both files must be linked into one test program for these rows to run. The
// prefix Families keeps the generated names apart from those under Emulator, so a row name may
// occur in both tables but only once within each.
INSTANTIATE_TEST_SUITE_P(Families, ReadBackTest, ::testing::ValuesIn(kFamilyReadBacks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- behaviour ---------------------------------------------------------------------------------------

class FamilyBehaviourTest : public EmuTest {
protected:
    // Opens the controller once the base fixture has set up the emulator. Unlike MotionTest it
    // installs no manual clock, so tests that wait for a move have to poll for the result and
    // cannot expect a position at an exact instant.
    void SetUp() override {
        EmuTest::SetUp();
        ASSERT_EQ(OpenFirst(), kDev);
    }
};

// Follows the homing status from 0 on a fresh axis to 2 after the homing command. The drive is
// enabled first, as a real sequence would do.
TEST_F(FamilyBehaviourTest, HomingMarksTheAxisHomed) {
    // Starts at -1, a value not expected from the getter, so the 0 below proves that the status
    // was really written.
    int16_t sts = -1;
    ASSERT_EQ(VYL_MtGetHomeSts(Ax(3), &sts), 0);
    EXPECT_EQ(sts, 0);
    ASSERT_EQ(VYL_MtSetSvOn(Ax(3)), 0);
    ASSERT_EQ(VYL_MtHome(Ax(3)), 0);
    // Read straight after the command with no waiting: the emulator completes homing at once, so
    // no intermediate status is expected here.
    ASSERT_EQ(VYL_MtGetHomeSts(Ax(3), &sts), 0);
    EXPECT_EQ(sts, 2);
    // Preset to a nonzero value for the same reason as the status above; 0 means that homing ended
    // without an error.
    uint32_t err = 9;
    ASSERT_EQ(VYL_MtGetHomeError(Ax(3), &err), 0);
    EXPECT_EQ(err, 0u);
}

// One call carries the profile, the target and the start, so no separate mode, velocity or update
// calls are needed. The absolute form takes a position and the relative form a distance, both as
// the last argument.
TEST_F(FamilyBehaviourTest, AbsoluteMoveInOneCommandReachesItsTarget) {
    ASSERT_EQ(VYL_MtSetSvOn(Ax(2)), 0);
    ASSERT_EQ(VYL_MtMovePtpAbs(Ax(2), 10.0, 10.0, 0, 0, 100.0, 0, 2000), 0);
    int32_t pos = 0;
    // Polls until the profile position is exactly 2000. The position is captured by reference, so
    // a timeout prints the last value seen. The wait also matters for the next move, which counts
    // from where the axis stands.
    EXPECT_TRUE(WaitUntil([&] { return VYL_MtGetPrfPos(Ax(2), &pos) == 0 && pos == 2000; })) << pos;
    // A distance of -500 from 2000 ends at 1500; had the value been taken as a position, the axis
    // would have gone to -500.
    ASSERT_EQ(VYL_MtMovePtpRel(Ax(2), 10.0, 10.0, 0, 0, 100.0, 0, -500), 0);
    EXPECT_TRUE(WaitUntil([&] { return VYL_MtGetPrfPos(Ax(2), &pos) == 0 && pos == 1500; })) << pos;
}

// Block reads take the handle of the first axis and a count, and fill the array in axis order. The
// three axes get different positions, so a shifted or repeated entry would be noticed.
TEST_F(FamilyBehaviourTest, BlockReadGivesConsecutiveAxesAndTheClock) {
    for (int axis = 0; axis < 3; ++axis)
        ASSERT_EQ(VYL_MtSetAxisPos(Ax(axis + 1), 100 * (axis + 1)), 0);
    int32_t pos[3] = {};
    uint32_t clk1 = 0, clk2 = 0;
    // Starts at Ax(1), the first axis set in the loop, so entry 0 must be 100 and not the position
    // of the axis before it.
    ASSERT_EQ(VYL_MtGetAxisPrfPosMulti(Ax(1), pos, 3, &clk1), 0);
    EXPECT_EQ(pos[0], 100);
    EXPECT_EQ(pos[1], 200);
    EXPECT_EQ(pos[2], 300);
    uint16_t sts[2] = {9, 9};
    ASSERT_EQ(VYL_MtGetStsMulti(Ax(2), sts, 2, &clk2), 0);
    // Both block reads also return the controller clock. The second is taken later, but possibly
    // within the same tick, so equal values are accepted.
    EXPECT_GE(clk2, clk1);
}

// The PT and PVT buffers are checked the same way: push two points, compare free and used counts,
// clear, and look again.
TEST_F(FamilyBehaviourTest, PtAndPvtBuffersFillAndClear) {
    const double a[2] = {1, 2};
    const int32_t b[2] = {10, 20};
    const int16_t c[2] = {0, 0};
    ASSERT_EQ(VYL_MtPtPush(Ax(2), 2, a, b, c), 0);
    int16_t space = 0, used = 0;
    ASSERT_EQ(VYL_MtPtGetSpace(Ax(2), &space, &used), 0);
    // Free and used entries add up to the capacity: 1022 + 2 = 1024. A change of the emulated
    // buffer size must be carried over to both such checks.
    EXPECT_EQ(space, 1022);
    EXPECT_EQ(used, 2);
    ASSERT_EQ(VYL_MtPtBufClr(Ax(2)), 0);
    ASSERT_EQ(VYL_MtPtGetSpace(Ax(2), &space, &used), 0);
    EXPECT_EQ(used, 0);

    // The same array serves for all three columns, since only the number of points matters here.
    // The PT buffer was emptied beforehand, so the count of 2 can come only from this call.
    ASSERT_EQ(VYL_MtPvtData(Ax(2), 2, a, a, a), 0);
    ASSERT_EQ(VYL_MtPvtBufGetSpace(Ax(2), &space, &used), 0);
    EXPECT_EQ(space, 1022);
    EXPECT_EQ(used, 2);
    ASSERT_EQ(VYL_MtPvtBufClr(Ax(2)), 0);
    ASSERT_EQ(VYL_MtPvtBufGetSpace(Ax(2), &space, &used), 0);
    EXPECT_EQ(used, 0);
}

// Works on FIFO 0, chosen by the last argument of each call. Two pushes must take exactly two
// entries, and clearing must give them back.
TEST_F(FamilyBehaviourTest, FollowFifoSpaceShrinksWithPushes) {
    int16_t space = 0;
    ASSERT_EQ(VYL_MtFollowGetSpace(Ax(2), &space, 0), 0);
    // The free space of the untouched FIFO serves as the reference, so the test does not depend on
    // its capacity.
    const int16_t empty = space;
    ASSERT_EQ(VYL_MtFollowPushData(Ax(2), 100, 1.5, 0, 0), 0);
    ASSERT_EQ(VYL_MtFollowPushData(Ax(2), 200, 3.0, 0, 0), 0);
    ASSERT_EQ(VYL_MtFollowGetSpace(Ax(2), &space, 0), 0);
    EXPECT_EQ(space, empty - 2);
    ASSERT_EQ(VYL_MtFollowClear(Ax(2), 0), 0);
    ASSERT_EQ(VYL_MtFollowGetSpace(Ax(2), &space, 0), 0);
    EXPECT_EQ(space, empty);
}

// Queues two moves on a multi-axis group and checks the free space against the count taken before.
// The moves differ only in their last argument, the user number, which lets the test tell which of
// them the controller reports.
TEST_F(FamilyBehaviourTest, MultiLineQueueCountsMovesAndKeepsTheLastUserId) {
    uint16_t h = 0;
    // The group has a handle of its own, obtained here and passed to all later calls in place of
    // an axis handle.
    ASSERT_EQ(VYL_MultiLineOpen(kDev, 0, &h), 0);
    uint32_t space = 0, id = 0;
    ASSERT_EQ(VYL_MultiLineGetDataSpace(h, &space), 0);
    const uint32_t empty = space;
    // Sixteen entries are supplied, one for each possible axis; those after the first are zero by
    // initialization.
    const double target[16] = {100};
    ASSERT_EQ(VYL_MultiLineAddMoveData(h, target, 10, 1, 1, 0, 0, 41), 0);
    ASSERT_EQ(VYL_MultiLineAddMoveData(h, target, 10, 1, 1, 0, 0, 42), 0);
    ASSERT_EQ(VYL_MultiLineGetDataSpace(h, &space), 0);
    EXPECT_EQ(space, empty - 2);
    // With both moves queued, the number reported is that of the last one added, not of the first
    // one in the queue.
    ASSERT_EQ(VYL_MultiLineGetUserID(h, &id), 0);
    EXPECT_EQ(id, 42u);
    // Clearing drops the queued moves, so the free space must return to its starting value.
    ASSERT_EQ(VYL_MultiLineClrData(h), 0);
    ASSERT_EQ(VYL_MultiLineGetDataSpace(h, &space), 0);
    EXPECT_EQ(space, empty);
}

// Uploads a grid that takes several transfers and compares it byte for byte after reading it back.
// The last chunk is only partly filled, which exercises the remainder handling in both directions.
TEST_F(FamilyBehaviourTest, TwoDGridUploadedReadsBackWhole) {
    T2DCompTableHeader h{};
    h.cnt0 = 10;
    h.cnt1 = 17; // 170 points: chunks of 80, 80 and 10
    h.stp0 = 500;
    // The size must be cnt0 × cnt1, here 10 × 17, because the calls get a bare pointer and take
    // the number of points from the header. The vector zeroes the points, so bytes not stamped
    // below have a known value for the comparison.
    std::vector<T2DCompTablePoint> pts(170);
    // Stamps each point with its own index, so a chunk that is lost, repeated or stored at the
    // wrong offset changes the comparison. On a little-endian machine the four bytes copied are
    // the low half of the index.
    for (size_t i = 0; i < pts.size(); ++i)
        memcpy(pts[i].data, &i, sizeof(uint32_t));
    ASSERT_EQ(VYL_Set2DCompensationTable(kDev, 2, &h, pts.data()), 0);
    T2DCompTableHeader back{};
    // Must be large enough before the call, since the function writes the whole grid through the
    // pointer and has no size to check against.
    std::vector<T2DCompTablePoint> got(170);
    ASSERT_EQ(VYL_Get2DCompensationTable(kDev, 2, &back, got.data()), 0);
    EXPECT_EQ(back.cnt0, 10);
    EXPECT_EQ(back.cnt1, 17);
    EXPECT_EQ(back.stp0, 500);
    EXPECT_EQ(memcmp(got.data(), pts.data(), pts.size() * sizeof pts[0]), 0);
}

// Covers two kinds of EtherCAT data: the cyclic input and output image, addressed by byte offset,
// and single objects, addressed by index and subindex.
TEST_F(FamilyBehaviourTest, EcatOutputImageLoopsBackAndObjectsKeepWhatWasWritten) {
    const uint8_t out[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(VYL_EcatIOSetOutput(kDev, 2, out, 4, 3), 0);
    uint8_t in[3] = {};
    // The output was written at offset 4 for 3 bytes and the input is read from offset 5 for 2, so
    // the result starts at the second byte written. Reading at a shifted offset shows that offsets
    // are honoured, which a read of the same range could not.
    ASSERT_EQ(VYL_EcatIOGetInput(kDev, 2, in, 5, 2), 0);
    EXPECT_EQ(in[0], 0x22);
    EXPECT_EQ(in[1], 0x33);

    const uint8_t word[2] = {0x0F, 0x00};
    // The transfer has its own result code beside the return value, and both must be 0. It is
    // preset to 9 here and again before the read, so a code that was not written cannot pass for
    // success.
    uint32_t result = 9;
    ASSERT_EQ(VYL_EcatSdoWrite(kDev, 1, 0x6040, 0, 2, word, &result), 0);
    EXPECT_EQ(result, 0u);
    uint8_t back[2] = {};
    result = 9;
    // Uses the same station, index, subindex and length as the write, since these together name
    // the stored object.
    ASSERT_EQ(VYL_EcatSdoRead(kDev, 1, 0x6040, 0, 2, back, &result), 0);
    EXPECT_EQ(back[0], 0x0F);
    EXPECT_EQ(result, 0u);
}

} // namespace
