// The emulated controller (its machine model) behind the motion exports: setters read back through their
// getters, axes move over time, and IO, encoders, variables, IO modules, analog channels and the serial port
// behave as wired.
#include "emu_machine.h"
#include "mt_wire.h"

#include <chrono>
#include <cinttypes>
#include <thread>

namespace {

// Runs controller calls from a table: a row gives a name, a setter call, a getter call that
// formats what it read, and the text expected before and after the setter. ReadBackTest plays a
// row as get, set, get, while the fixtures further down drive moves, digital lines and the serial
// port. Where a row also reads a neighbour, as EstopDIPerAxis does with Ax(4), the neighbour must
// stay unchanged. Statuses of several getters are ORed, so one nonzero status fails the row.
// IOModuleImage writes 0xCAFEBABE at offset 4 and expects 0xCA at offset 7, so the highest byte
// comes last.
const ReadBackCase kReadBacks[] = {
    {"LmtOnOff", CALL(return VYL_MtLmtOnOff(Ax(3), 1, 0);),
     CALL(int16_t p, n; int16_t r = VYL_MtGetLmtOnOff(Ax(3), &p, &n); o = Fmt("%d,%d", p, n); return r;),
     "0,0", "1,0"},
    {"LmtSns", CALL(return VYL_MtLmtSns(Ax(3), 0, 1);),
     CALL(int16_t p; uint16_t n; int16_t r = VYL_MtGetLmtSns(Ax(3), &p, &n); o = Fmt("%d,%d", p, n);
          return r;),
     "0,0", "0,1"},
    {"AlarmOnOff", CALL(return VYL_MtAlarmOnOff(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetAlarmOnOff(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"SwLmtValue", CALL(return VYL_MtSwLmtValue(Ax(3), 500, -500);),
     CALL(int32_t p, n; int16_t r = VYL_MtGetSwLmtValue(Ax(3), &p, &n); o = Fmt("%d,%d", p, n); return r;),
     "0,0", "500,-500"},
    {"SafePara", CALL(TSafePara s{100, 20, 3}; return VYL_MtSetSafePara(Ax(3), &s);),
     CALL(TSafePara s; int16_t r = VYL_MtGetSafePara(Ax(3), &s);
          o = Fmt("%g,%g,%g", s.estpDec, s.maxVel, s.maxAcc); return r;),
     "10,100000,10000", "100,20,3"}, // the model's own defaults first
    {"StepMode", CALL(return VYL_MtSetStepMode(Ax(3), 1, 1);),
     CALL(int16_t a, b; int16_t r = VYL_MtGetStepMode(Ax(3), &a, &b); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "1,1"},
    {"PrfConfigReadsFirstEightBytes", CALL(return VYL_MtPrfConfig(Ax(3), 4, 5, 6);),
     CALL(int16_t a, b; uint32_t c; int16_t r = VYL_MtGetPrfConfig(Ax(3), &a, &b, &c);
          o = Fmt("%d,%d,%u", a, b, c); return r;),
     "0,0,0", "4,5,6"},
    {"PtpPara", CALL(TPtpPara p{1, 2, 3, 4, 5, {}}; return VYL_MtSetPtpPara(Ax(3), &p);),
     CALL(TPtpPara p; int16_t r = VYL_MtGetPtpPara(Ax(3), &p);
          o = Fmt("%g,%g,%g,%g,%d", p.acc, p.dec, p.startVel, p.endVel, p.smoothCoef); return r;),
     "0.1,0.1,0,0,0", "1,2,3,4,5"},
    {"JogPara", CALL(TJogPara p{1, 2, 3}; return VYL_MtSetJogPara(Ax(3), &p);),
     CALL(TJogPara p; int16_t r = VYL_MtGetJogPara(Ax(3), &p);
          o = Fmt("%g,%g,%g", p.acc, p.dec, p.smoothCoef); return r;),
     "0.1,0.1,0", "1,2,3"},
    {"Vel", CALL(return VYL_MtSetVel(Ax(3), 7.25);),
     CALL(double v; int16_t r = VYL_MtGetVel(Ax(3), &v); o = Fmt("%g", v); return r;), "0", "7.25"},
    {"EstopDIPerAxis", CALL(return VYL_MtSetEstopDI(Ax(3), 9, 1);),
     CALL(uint16_t a, b, c, d; int16_t r = VYL_MtGetEstopDI(Ax(3), &a, &b);
          r = int16_t(r | VYL_MtGetEstopDI(Ax(4), &c, &d)); o = Fmt("%u,%u/%u,%u", a, b, c, d); return r;),
     "0,0/0,0", "9,1/0,0"},
    {"HomePara",
     CALL(THomeSetting h{}; h.mode = 3; h.acc = 0.25; h.safeLen = 9; return VYL_MtSetHomePara(Ax(3), &h);),
     CALL(THomeSetting h; int16_t r = VYL_MtGetHomePara(Ax(3), &h);
          o = Fmt("%d,%g,%g,%g,%d", h.mode, h.scan1stVel, h.scan2ndVel, h.acc, h.safeLen); return r;),
     "0,5,2,0.5,0", "3,0,0,0.25,9"},
    {"DIBitRevsPerBit", CALL(return VYL_SetDIBitRevs(kDev, 5, 1);),
     CALL(int16_t a, b; int16_t r = VYL_GetDIBitRevs(kDev, 5, &a);
          r = int16_t(r | VYL_GetDIBitRevs(kDev, 6, &b)); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "1,0"},
    {"DIFilterThroughChannel", CALL(return VYL_SetDIFilter(kDev, 1, 2, 3, 40);),
     CALL(int16_t v; int16_t r = VYL_GetDIFilter(kDev, 1, 2, 3, &v); o = Fmt("%d", v); return r;), "0", "40"},
    {"PWMPort", CALL(return VYL_SetPWMPort(kDev, 2, 30, 40);),
     CALL(int16_t a, b; int16_t r = VYL_GetPWMPort(kDev, &a, &b, 2); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "30,40"},
    {"DioMapping", CALL(const uint8_t e[6] = {1, 2, 3, 4, 5, 6}; return VYL_SetDioMapping(kDev, e);),
     CALL(uint8_t t[48]; int16_t r = VYL_GetAllDioMapping(kDev, t); o = Fmt("%u,%u,%u", t[0], t[5], t[6]);
          return r;),
     "0,0,0", "1,6,0"},
    {"ProfilePeriod", CALL(return VYL_SetProfilePeriod(kDev, 250);),
     CALL(uint16_t v; int16_t r = VYL_GetProfilePeriod(kDev, &v); o = Fmt("%u", v); return r;), "1000",
     "250"},
    {"EncModePerEncoder", CALL(return VYL_SetEncMode(kDev, 2, 0x4500);),
     CALL(uint16_t a, b; int16_t r = VYL_GetEncMode(kDev, 2, &a);
          r = int16_t(r | VYL_GetEncMode(kDev, 1, &b)); o = Fmt("0x%X,0x%X", a, b); return r;),
     "0x0,0x0", "0x4500,0x0"},
    {"Var8B", CALL(return VYL_SetVar8B(kDev, 42, -5);),
     CALL(int64_t a, b; int16_t r = VYL_GetVar8B(kDev, 42, &a);
          r = int16_t(r | VYL_SysGetVar8B(kDev, 42, &b)); o = Fmt("%" PRId64 ",%" PRId64, a, b); return r;),
     "0,0", "-5,0"},
    {"SysVar8B", CALL(return VYL_SysSetVar8B(kDev, 42, 1LL << 40);),
     CALL(int64_t a; int16_t r = VYL_SysGetVar8B(kDev, 42, &a); o = Fmt("%" PRId64, a); return r;), "0",
     "1099511627776"},
    {"EncPos", CALL(return VYL_SetEncPos(kDev, 1, -77);),
     CALL(int32_t v; int16_t r = VYL_GetEncPos(kDev, 1, &v); o = Fmt("%d", v); return r;), "0", "-77"},
    {"DacAndAdc", CALL(return VYL_SetDac(kDev, 2, -1234);),
     CALL(int16_t a, b; int16_t r = VYL_GetDac(kDev, 2, &a); r = int16_t(r | VYL_GetAdc(kDev, 2, &b));
          o = Fmt("%d,%d", a, b); return r;),
     "0,0", "-1234,-1234"},
    {"AdcMode", CALL(return VYL_SetAdcMode(kDev, 1, 2, 3);),
     CALL(uint16_t a, b; int16_t r = VYL_GetAdcMode(kDev, 1, &a, &b); o = Fmt("%u,%u", a, b); return r;),
     "0,0", "2,3"},
    {"EstopDIExByGroup", CALL(TEstopDIEx e{}; e.ax = 2; e.sense = 1; return VYL_SetEstopDIEx(kDev, &e, 1);),
     CALL(TEstopDIEx e; int16_t r = VYL_GetEstopDIEx(kDev, &e, 1); o = Fmt("%d,%u", e.ax, e.sense);
          return r;),
     "0,0", "2,1"},
    {"UartPara", CALL(TUartPara p{}; p.bt = 9600; p.data = 7; return OEM_DevUartSetPara(kDev, &p, 0);),
     CALL(TUartPara p; int16_t r = OEM_DevUartGetPara(kDev, &p, 0); o = Fmt("%u,%d", p.bt, p.data);
          return r;),
     "115200,8", "9600,7"},
    {"IOModuleImage", CALL(return VYL_IOModuleWr32Bit(kDev, 1, 4, 0xCAFEBABEu);),
     CALL(uint32_t a, b; uint8_t c; int16_t r = VYL_IOModuleRdOut32Bit(kDev, 1, 4, &a);
          r = int16_t(r | VYL_IOModuleRd32Bit(kDev, 1, 4, &b) | VYL_IOModuleRd8Bit(kDev, 1, 7, &c));
          o = Fmt("0x%X,0x%X,0x%X", a, b, c); return r;),
     "0x0,0x0,0x0", "0xCAFEBABE,0xCAFEBABE,0xCA"},
    {"IOModuleEnable", CALL(return VYL_IOModuleSetEn(kDev, 3, 1);),
     CALL(uint32_t s; int16_t t; int16_t r = VYL_GetIOModuleSts(kDev, &s);
          r = int16_t(r | VYL_IOModuleGetType(kDev, 3, &t)); o = Fmt("0x%X,%d", s, t); return r;),
     "0x0,0", "0x8,1"},
    {"AlarmSns", CALL(return VYL_MtAlarmSns(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetAlarmSns(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"SwLmtOnOff", CALL(return VYL_MtSwLmtOnOff(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetSwLmtOnOff(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"CaptSns", CALL(return VYL_MtSetCaptSns(Ax(3), 1, 2, 3);),
     CALL(int16_t a, b, c; int16_t r = VYL_MtGetCaptSns(Ax(3), &a, &b, &c); o = Fmt("%d,%d,%d", a, b, c);
          return r;),
     "0,0,0", "1,2,3"},
    {"StepFilter", CALL(return VYL_MtSetStepFilter(Ax(3), 7);),
     CALL(uint16_t v; int16_t r = VYL_MtGetStepFilter(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "7"},
    {"AxisVelFilter", CALL(return VYL_MtSetAxisVelFilter(Ax(3), 11);),
     CALL(uint16_t v; int16_t r = VYL_MtGetAxisVelFilter(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "11"},
    {"PrfCoe", CALL(return VYL_MtSetPrfCoe(Ax(3), 2.5);),
     CALL(double v; int16_t r = VYL_MtGetPrfCoe(Ax(3), &v); o = Fmt("%.3f", v); return r;), "1.000", "2.500"},
    {"EncCoe", CALL(return VYL_MtSetEncCoe(Ax(3), 0.125);),
     CALL(double v; int16_t r = VYL_MtGetEncCoe(Ax(3), &v); o = Fmt("%.3f", v); return r;), "1.000", "0.125"},
    {"PrfMode", CALL(return VYL_MtSetPrfMode(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetPrfMode(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"PtpTgtPos", CALL(return VYL_MtSetPtpTgtPos(Ax(3), -4321);),
     CALL(int32_t v; int16_t r = VYL_MtGetPtpTgtPos(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "-4321"},
    {"PosErrLmt", CALL(return VYL_MtSetPosErrLmt(Ax(3), 900);),
     CALL(int32_t v; int16_t r = VYL_MtGetPosErrLmt(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "900"},
    {"AxisArrivalPara", CALL(return VYL_MtSetAxisArrivalPara(Ax(3), 5, 20);),
     CALL(int32_t a, b; int16_t r = VYL_MtGetAxisArrivalPara(Ax(3), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     "0,0", "5,20"},
    {"EstopDIMask", CALL(return VYL_MtSetEstopDIMask(Ax(3), 0x12, 0x34);),
     CALL(uint32_t a, b; int16_t r = VYL_MtGetEstopDIMask(Ax(3), &a, &b); o = Fmt("0x%X,0x%X", a, b);
          return r;),
     "0x0,0x0", "0x12,0x34"},
    {"HomeSns", CALL(return VYL_MtHomeSns(Ax(3), 1);),
     CALL(int16_t v; int16_t r = VYL_MtGetHomeSns(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"AxisPos", CALL(return VYL_MtSetAxisPos(Ax(3), 1500);),
     CALL(int32_t v; int16_t r = VYL_MtGetAxisPos(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "1500"},
    {"AxisEncPos", CALL(return VYL_MtSetEncPos(Ax(3), -250);),
     CALL(int32_t v; int16_t r = VYL_MtGetEncPos(Ax(3), &v); o = Fmt("%d", v); return r;), "0", "-250"},
    {"DOBitRevsPerBit", CALL(return VYL_SetDOBitRevs(kDev, 6, 1);),
     CALL(int16_t a, b; int16_t r = VYL_GetDOBitRevs(kDev, 6, &a);
          r = int16_t(r | VYL_GetDOBitRevs(kDev, 7, &b)); o = Fmt("%d,%d", a, b); return r;),
     "0,0", "1,0"},
    {"DOBitRevsEx", CALL(return VYL_SetDOBitRevsEx(kDev, 1, 2, 3, 1);),
     CALL(int16_t v; int16_t r = VYL_GetDOBitRevsEx(kDev, 1, 2, 3, &v); o = Fmt("%d", v); return r;), "0",
     "1"},
    {"DIBitRevsEx", CALL(return VYL_SetDIBitRevsEx(kDev, 1, 2, 3, 1);),
     CALL(int16_t v; int16_t r = VYL_GetDIBitRevsEx(kDev, 1, 2, 3, &v); o = Fmt("%d", v); return r;), "0",
     "1"},
    {"DOWord", CALL(return VYL_SetDO(kDev, 1, 0xA5u);),
     CALL(uint32_t a, b; int16_t r = VYL_GetDO(kDev, 1, &a); r = int16_t(r | VYL_GetDOGroup(kDev, &b, 1));
          o = Fmt("0x%X,0x%X", a, b); return r;),
     "0x0,0x0", "0xA5,0xA5"},
    {"DOBit", CALL(return VYL_SetDOBit(kDev, 3, 1);),
     CALL(int16_t v; int16_t r = VYL_GetDOBit(kDev, 3, &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"BackedVarOnOff", CALL(return VYL_SetBackedVarOnOff(kDev, 1);),
     CALL(int16_t v; int16_t r = VYL_GetBackedVarOnOff(kDev, &v); o = Fmt("%d", v); return r;), "0", "1"},
    {"DacMode", CALL(return VYL_SetDacMode(kDev, 1, 2);),
     CALL(int16_t v; int16_t r = VYL_GetDacMode(kDev, 1, &v); o = Fmt("%d", v); return r;), "0", "2"},
    {"IOModuleOutput8", CALL(return VYL_IOModuleWr8Bit(kDev, 2, 1, 0x5A);),
     CALL(uint8_t v; int16_t r = VYL_IOModuleRdOut8Bit(kDev, 2, 1, &v); o = Fmt("0x%X", v); return r;), "0x0",
     "0x5A"},
};

// Plays one row against a controller opened for this test alone. The getter runs on both sides of
// the setter, so a getter that merely returns a constant cannot pass: the two expected texts of a
// row differ. ASSERT guards the statuses because the text means nothing after a failed call, while
// EXPECT on the first text lets the setter still be tried.
TEST_P(ReadBackTest, GetterReadsWhatTheSetterStored) {
    ASSERT_EQ(OpenFirst(), kDev);
    std::string out;
    // Must run before the setter: it pins the value a fresh controller reports, which is not zero
    // for some rows, such as 1000 for ProfilePeriod or "115200,8" for UartPara.
    ASSERT_EQ(GetParam().get(out), 0);
    EXPECT_EQ(out, GetParam().before);
    ASSERT_EQ(GetParam().set(out), 0);
    // The same string is handed to the getter twice, so it is emptied to keep the first reading
    // from being taken for the second.
    out.clear();
    ASSERT_EQ(GetParam().get(out), 0);
    EXPECT_EQ(out, GetParam().after);
    // A status of 0 is not enough on its own; the row also fails if the emulator noted any unknown
    // word while answering the calls.
    EXPECT_TRUE(emu->UnknownWords().empty());
}

// The row name becomes the last part of the test name, for example
// Emulator/ReadBackTest.GetterReadsWhatTheSetterStored/Vel. GoogleTest accepts only letters,
// digits and underscores there and needs the names unique within this instantiation, so a new row
// must follow both rules.
INSTANTIATE_TEST_SUITE_P(Emulator, ReadBackTest, ::testing::ValuesIn(kReadBacks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- motion over time ----------------------------------------------------------------------------------

// The emulator's model runs on a manual clock here: a move is sampled at exact instants, however slowly a
// loaded machine answers.
class MotionTest : public EmuTest {
protected:
    // Builds on the base fixture, which has to come first because it provides the emulator used on
    // the next line. The clock is swapped in before the controller is opened, so no command of the
    // test runs on another time source. A failed ASSERT here makes GoogleTest skip the test body,
    // so the tests can rely on an open device and a valid axis handle.
    void SetUp() override {
        EmuTest::SetUp();
        emu::Machine(*emu).SetClock(clock);
        ASSERT_EQ(OpenFirst(), kDev);
        ASSERT_EQ(VYL_MtOpen(kDev, 0, &axis), 0);
    }

    // Reads the profile position, that is, where the motion profile stands at the current clock
    // instant. It uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value; after a failed call the test is marked failed and goes on with the position
    // left at 0 or as the call set it.
    int32_t Pos(uint16_t h) {
        int32_t p = 0;
        EXPECT_EQ(VYL_MtGetPrfPos(h, &p), 0);
        return p;
    }
    // Bit 0 of the axis status word is the motion flag: set while a profile runs, clear once it
    // has ended or been stopped. The other bits are masked out, so a latched emergency stop
    // (0x1000) does not count as moving.
    bool Moving(uint16_t h) {
        int16_t sts = 0;
        EXPECT_EQ(VYL_MtGetSts(h, &sts), 0);
        return sts & 0x0001;
    }
    // The clock counts microseconds, hence the factor 1000. The cast widens the value before the
    // multiplication, so long waits do not overflow int. Model time advances in these tests only
    // through this helper.
    void AdvanceMs(int ms) { clock->Advance(int64_t(ms) * 1000); }
    // Loads a point-to-point profile without starting it; the caller starts it with VYL_MtUpdate
    // or, for several axes, VYL_MtUpdateMulti. Acceleration and deceleration are fixed at 1
    // pulse/ms² with no start velocity, end velocity or smoothing, so ramp times are easy to work
    // out: a velocity of 10 takes 10 ms and 50 pulses to reach. The target is an absolute
    // position, not a distance.
    void PrepareMove(uint16_t h, int32_t target, double vel) {
        TPtpPara p{1.0, 1.0, 0, 0, 0, {}};
        // Mode 0 selects point-to-point and mode 1, used by the jog test, selects jogging.
        ASSERT_EQ(VYL_MtSetPrfMode(h, 0), 0);
        ASSERT_EQ(VYL_MtSetPtpPara(h, &p), 0);
        ASSERT_EQ(VYL_MtSetVel(h, vel), 0);
        ASSERT_EQ(VYL_MtSetPtpTgtPos(h, target), 0);
    }

    // Shared with the emulator's model, so advancing it here moves the model's time as well. It
    // starts at 1 s rather than at zero.
    std::shared_ptr<kvm::CManualClock> clock = std::make_shared<kvm::CManualClock>(1000000);
    // Handle of axis 0, filled in by SetUp; its value is not the axis number and must not be used
    // as one.
    uint16_t axis = 0;
};

// Samples a whole trapezoidal move. The ramps cover 50 pulses each and the cruise 190 × 10 = 1900,
// which adds up to the target of 2000 in exactly 210 ms. The test relies on that end instant, so
// changing the target, the velocity or the acceleration in PrepareMove means changing the loop
// limit too.
TEST_F(MotionTest, PointToPointMoveReachesTargetThroughIntermediatePositions) {
    PrepareMove(axis, 2000, 10.0); // 10 ms up, 190 ms cruise, 10 ms down
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    int32_t last = 0;
    // Takes 41 samples, from 5 ms to 205 ms. The tightest ones are at the ends: at 5 ms the axis
    // has covered about 12 pulses, just enough to be above 0, and at 205 ms it is still about 12
    // pulses short of the target.
    for (int ms = 5; ms < 210; ms += 5) {
        AdvanceMs(5);
        ASSERT_TRUE(Moving(axis)) << ms;
        const int32_t p = Pos(axis);
        EXPECT_GT(p, last) << ms; // on its way, never backwards
        EXPECT_LT(p, 2000) << ms;
        last = p;
    }
    // This last step brings the clock to 210 ms, the exact end of the profile, where the motion
    // flag must already be clear.
    AdvanceMs(5);
    EXPECT_FALSE(Moving(axis));
    EXPECT_EQ(Pos(axis), 2000);
    // The emulated encoder and the axis position have to end where the profile does, with no
    // following error left over.
    int32_t enc = 0, axisPos = 0;
    EXPECT_EQ(VYL_MtGetEncPos(axis, &enc), 0);
    EXPECT_EQ(VYL_MtGetAxisPos(axis, &axisPos), 0);
    EXPECT_EQ(enc, 2000);
    EXPECT_EQ(axisPos, 2000);
    // Preset to a nonzero value, so that the zero checked below must come from the getter.
    double vel = 1;
    EXPECT_EQ(VYL_MtGetPrfVel(axis, &vel), 0);
    EXPECT_EQ(vel, 0.0);
}

// Jogging has no target, so the axis runs until told to stop. The sign of the velocity gives the
// direction, while the acceleration and deceleration stay positive. The ramp takes 10 ms and
// covers 25 pulses, then 90 ms at 5 pulses/ms add 450, which makes -475 after 100 ms.
TEST_F(MotionTest, JogRunsUntilStoppedAndStopDecelerates) {
    TJogPara jog{0.5, 0.5, 0};
    ASSERT_EQ(VYL_MtSetPrfMode(axis, 1), 0);
    ASSERT_EQ(VYL_MtSetJogPara(axis, &jog), 0);
    ASSERT_EQ(VYL_MtSetVel(axis, -5.0), 0);
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    AdvanceMs(100); // 10 ms up to 5 pulses/ms, then cruising: 475 pulses
    EXPECT_EQ(Pos(axis), -475);
    EXPECT_TRUE(Moving(axis));
    ASSERT_EQ(VYL_MtStop(axis), 0);
    // No model time passes between the stop command and this reading, so it is the position at
    // which the braking ramp begins.
    const int32_t atStop = Pos(axis);
    // Twice the 10 ms the ramp needs, which also shows that the axis stays put once it has
    // stopped.
    AdvanceMs(20);
    EXPECT_FALSE(Moving(axis));
    // From 5 pulses/ms at 0.5 pulses/ms² the stop takes 10 ms and 25 pulses.
    EXPECT_EQ(Pos(axis), atStop - 25);
}

// Starts two axes with one command and in opposite directions, so a result written to the wrong
// axis would show in the sign as well as in the size.
TEST_F(MotionTest, UpdateMultiStartsEveryAxisOfTheMask) {
    uint16_t second = 0;
    ASSERT_EQ(VYL_MtOpen(kDev, 2, &second), 0);
    PrepareMove(axis, 300, 30.0);
    PrepareMove(second, -400, 30.0);
    // The first argument carries only the device number in its high byte; the axes come from the
    // mask. 0x5 has bits 0 and 2 set, matching the two axes opened as 0 and 2.
    ASSERT_EQ(VYL_MtUpdateMulti(uint16_t(kDev << 8), 0x5), 0);
    // Far longer than needed: at 1 pulse/ms² the 400-pulse move peaks at 20 pulses/ms, never
    // reaches the 30 asked for, and takes about 40 ms.
    AdvanceMs(1000);
    EXPECT_FALSE(Moving(axis));
    EXPECT_FALSE(Moving(second));
    EXPECT_EQ(Pos(axis), 300);
    EXPECT_EQ(Pos(second), -400);
}

// Contrasts with the decelerating stop of the jog test: here the motion flag must clear without
// the clock advancing. Once the axis stands still, the same test overwrites its positions.
TEST_F(MotionTest, AbruptStopHaltsAtOnceAndPositionsCanBeSet) {
    PrepareMove(axis, 1000000, 50.0);
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    ASSERT_EQ(VYL_MtAbruptStop(axis), 0);
    EXPECT_FALSE(Moving(axis));
    const int32_t held = Pos(axis);
    EXPECT_LT(held, 1000000);
    EXPECT_EQ(Pos(axis), held);
    // Setting the axis position also moves the profile position, which is what Pos reads.
    ASSERT_EQ(VYL_MtSetAxisPos(axis, 1234), 0);
    EXPECT_EQ(Pos(axis), 1234);
    // The encoder gets a value unlike the axis position, so the zeroing below has two different
    // numbers to clear.
    ASSERT_EQ(VYL_MtSetEncPos(axis, 34), 0);
    int32_t enc = 0;
    EXPECT_EQ(VYL_MtGetEncPos(axis, &enc), 0);
    EXPECT_EQ(enc, 34);
    // One call clears both the profile position and the encoder position.
    ASSERT_EQ(VYL_MtZeroPos(axis), 0);
    EXPECT_EQ(Pos(axis), 0);
    EXPECT_EQ(VYL_MtGetEncPos(axis, &enc), 0);
    EXPECT_EQ(enc, 0);
}

// Uses the 210 ms move of the first motion test. Entry 0 is the total duration and stays the same
// during the move; entry 1 is what remains, equal to the total at the start and 210 - 100 = 110
// after 100 ms.
TEST_F(MotionTest, TrapTimeTellsTotalAndRemainingTime) {
    PrepareMove(axis, 2000, 10.0);
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    double t[4] = {};
    ASSERT_EQ(VYL_MtGetTrapTime(axis, t), 0);
    EXPECT_DOUBLE_EQ(t[0], 210.0);
    EXPECT_DOUBLE_EQ(t[1], 210.0);
    AdvanceMs(100);
    ASSERT_EQ(VYL_MtGetTrapTime(axis, t), 0);
    EXPECT_DOUBLE_EQ(t[0], 210.0);
    EXPECT_DOUBLE_EQ(t[1], 110.0);
}

// ---- inputs, outputs, serial port
// --------------------------------------------------------------------------

TEST_F(EmuTest, OutputWordsAndBitsAgree) {
    // Word and bit calls must work on the same outputs. Word 0 starts as 0xF0, setting bit 1 gives
    // 0xF2 and clearing bit 4 gives 0xE2.
    ASSERT_EQ(OpenFirst(), kDev);
    ASSERT_EQ(VYL_SetDO(kDev, 0, 0x000000F0u), 0);
    ASSERT_EQ(VYL_SetDOBit(kDev, 1, 1), 0);
    ASSERT_EQ(VYL_SetDOBit(kDev, 4, 0), 0);
    // The group call takes the value before the group number, the reverse of VYL_SetDO, where the
    // word number comes first.
    ASSERT_EQ(VYL_SetDOGroup(kDev, 0xA5u, 1), 0);
    uint32_t w0 = 0, w1 = 0;
    int16_t b1 = 0, b5 = 0, b32 = 0;
    EXPECT_EQ(VYL_GetDO(kDev, 0, &w0), 0);
    EXPECT_EQ(VYL_GetDOGroup(kDev, &w1, 1), 0);
    EXPECT_EQ(VYL_GetDOBit(kDev, 1, &b1), 0);
    EXPECT_EQ(VYL_GetDOBit(kDev, 5, &b5), 0);
    // Bit numbers run on across words of 32, so bit 32 is bit 0 of word 1, which is set in 0xA5.
    EXPECT_EQ(VYL_GetDOBit(kDev, 32, &b32), 0);
    EXPECT_EQ(w0, 0xE2u);
    EXPECT_EQ(w1, 0xA5u);
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(b5, 1);
    EXPECT_EQ(b32, 1);
}

TEST_F(EmuTest, InputsFollowTheWiringAndTheirReversal) {
    ASSERT_EQ(OpenFirst(), kDev);
    // Inputs 0 and 2 are wired high. Reversing inputs 1 and 2 flips 0b101 with 0b110, which gives
    // 0b011: input 1 now reads high and input 2 low.
    emu::Machine(*emu).SetInputs(~0u, 0x5);
    ASSERT_EQ(VYL_SetDIBitRevs(kDev, 1, 1), 0);
    ASSERT_EQ(VYL_SetDIBitRevs(kDev, 2, 1), 0);
    uint32_t w = 0;
    // The bit expected to be 0 starts at 1 and the one expected to be 1 starts at 0, so a getter
    // that writes nothing fails.
    int16_t b0 = 0, b2 = 1;
    EXPECT_EQ(VYL_GetDI(kDev, 0, &w), 0);
    EXPECT_EQ(VYL_GetDIBit(kDev, 0, &b0), 0);
    EXPECT_EQ(VYL_GetDIBit(kDev, 2, &b2), 0);
    EXPECT_EQ(w, 0x3u);
    EXPECT_EQ(b0, 1);
    EXPECT_EQ(b2, 0);
    // The axis status pack carries the general inputs too, and must show them after reversal, just
    // as the direct read does.
    TAxisStsPack pack{};
    uint16_t h = 0;
    ASSERT_EQ(VYL_MtOpen(kDev, 0, &h), 0);
    ASSERT_EQ(VYL_MtGetStsPack(h, 1, &pack), 0);
    EXPECT_EQ(pack.gpi, 0x3u);
}

TEST_F(EmuTest, SerialPortLoopsWrittenBytesBack) {
    ASSERT_EQ(OpenFirst(), kDev);
    const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
    int16_t written = 0, got = 0, count = 0;
    uint32_t total = 0;
    // Writing to a port that is switched off is not an error: the call returns 0 and reports the
    // refusal only through a count of 0, so callers have to look at the count. The last argument
    // picks port 1 in all of these calls.
    EXPECT_EQ(OEM_DevUartWrite(kDev, text, 5, &written, 1), 0);
    EXPECT_EQ(written, 0); // port still off
    ASSERT_EQ(OEM_DevUartOnOff(kDev, 1, 1), 0);
    EXPECT_EQ(OEM_DevUartWrite(kDev, text, 5, &written, 1), 0);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(OEM_DevUartGetRxLen(kDev, &count, &total, 1), 0);
    EXPECT_EQ(count, 5);
    uint8_t buf[16] = {};
    // Asks for fewer bytes than are waiting, so the rest must stay queued in order for the next
    // read.
    EXPECT_EQ(OEM_DevUartRead(kDev, buf, 3, &got, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(got)), "hel");
    // Asks for 10 bytes with 2 left: the read returns what there is instead of failing.
    EXPECT_EQ(OEM_DevUartRead(kDev, buf, 10, &got, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(got)), "lo");
    EXPECT_EQ(OEM_DevUartWrite(kDev, text, 2, &written, 1), 0);
    ASSERT_EQ(OEM_DevUartClrRx(kDev, 1), 0);
    EXPECT_EQ(OEM_DevUartGetRxLen(kDev, &count, &total, 1), 0);
    EXPECT_EQ(count, 0);
    // The running total counts all bytes received, 5 + 2 = 7, and neither reading nor clearing the
    // buffer lowers it.
    EXPECT_EQ(total, 7u);
}

} // namespace

namespace {

// Checks that refusals by the model come back as the return value of the call, each cause with its
// own number. The axis is taken through drive off, emergency stop and recovery in turn, and the
// same prepared move is retried at each stage.
TEST_F(MotionTest, ModelStatusesReachTheCaller) {
    int32_t pos = 9;
    EXPECT_EQ(VYL_MtGetPrfPos(Ax(65), &pos), 21); // beyond the last axis
    ASSERT_EQ(VYL_MtSetSvOff(axis), 0);
    // Preparing a move is allowed with the drive off; only the start is refused.
    PrepareMove(axis, 100, 10.0);
    EXPECT_EQ(VYL_MtUpdate(axis), 31); // drive not enabled
    ASSERT_EQ(VYL_MtSetSvOn(axis), 0);
    ASSERT_EQ(VYL_MtEstp(axis), 0);
    int16_t sts = 0;
    ASSERT_EQ(VYL_MtGetSts(axis, &sts), 0);
    EXPECT_NE(sts & 0x1000, 0); // emergency stop latched
    EXPECT_EQ(VYL_MtUpdate(axis), 52);
    ASSERT_EQ(VYL_MtClrError(axis), 0);
    // The profile loaded before the two refusals is still in place, so it starts without being
    // prepared again. Its 100 pulses are just the two 50-pulse ramps, done in 20 ms.
    EXPECT_EQ(VYL_MtUpdate(axis), 0);
    AdvanceMs(100);
    EXPECT_FALSE(Moving(axis));
    EXPECT_EQ(Pos(axis), 100);
}

// Two guards are tested in turn on one axis: first the position limit, then the velocity ceiling.
// The second move starts from 500, where the first one ended.
TEST_F(MotionTest, SoftwareLimitsAndProtectionActOnTheModel) {
    ASSERT_EQ(VYL_MtSwLmtValue(axis, 500, -500), 0);
    ASSERT_EQ(VYL_MtSwLmtOnOff(axis, 1), 0);
    PrepareMove(axis, 2000, 50.0);
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    AdvanceMs(1000);
    EXPECT_FALSE(Moving(axis));
    EXPECT_EQ(Pos(axis), 500); // the target is clamped to the software limit
    // The fields are emergency deceleration, maximum velocity and maximum acceleration; only the
    // velocity of 5 is low enough to hold back the next move.
    TSafePara safe{1000, 5, 1000};
    ASSERT_EQ(VYL_MtSetSafePara(axis, &safe), 0);
    // The new target of 1500 lies beyond the limit of 500, so the limit has to be off or the axis
    // would not move at all.
    ASSERT_EQ(VYL_MtSwLmtOnOff(axis, 0), 0);
    PrepareMove(axis, 1500, 50.0);
    ASSERT_EQ(VYL_MtUpdate(axis), 0);
    double peak = 0;
    // Samples once per millisecond to catch the highest velocity. At 5 pulses/ms the 1000 pulses
    // take a little over 200 ms; the bound of 1000 steps only keeps a move that never ends from
    // hanging the test, and the check after the loop reports it.
    for (int ms = 0; ms < 1000 && Moving(axis); ++ms) {
        AdvanceMs(1);
        double v = 0;
        ASSERT_EQ(VYL_MtGetPrfVel(axis, &v), 0);
        peak = std::max(peak, v);
    }
    EXPECT_FALSE(Moving(axis));
    EXPECT_GT(peak, 0.0);
    // The small margin allows for rounding in the floating-point velocity.
    EXPECT_LE(peak, 5.0 + 1e-9); // the velocity ceiling of the protection record
}

} // namespace
