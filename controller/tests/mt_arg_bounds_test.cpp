// Argument checks of the further axis-motion families (homing to PVT) that refuse a call before anything
// is packed or sent: count and length bounds with their documented codes, negative counts, oversized
// blocks and null pointers.
#include "mt_wire.h"

namespace {

// Runs exports with arguments they must refuse and checks both the exact code and that the
// emulator received no frame. Each row holds a name, a callable that prepares its own arguments
// and makes one export call, and the expected result. The parameterised test opens the first
// device, runs the callable and then looks at the frame count, so the device has to be open before
// a row runs. A separate test at the end covers a call that succeeds without sending: making and
// closing a multi-line handle.
struct RefusalCase {
    const char* name;
    ExportCall call;
    int16_t result;
};

// GoogleTest uses this to print the parameter of a failing test; without it the report would show
// the raw bytes of the row.
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) {
    return os << c.name;
}

// The expected code depends on the family, not on the kind of mistake: a negative count gives -2
// for PtPush, 622 for the data group, 15 for the encoder positions, 26 for the follow list and
// 10013 for OEMZK_GetData. Keep the exact number when adding a row. Several ranges are tried from
// both sides, such as SysPara with 0 and 65 entries, both giving 8. Large arrays are static, which
// keeps them off the stack and zero-filled, so a call that wrongly went ahead would still read
// defined values.
const RefusalCase kRefusals[] = {
    {"PtPushOf107Points",
     CALL(static double a[107]; static int32_t b[107]; static int16_t c[107];
          return VYL_MtPtPush(Ax(2), 107, a, b, c);),
     -2},
    {"PtPushNegativeCount",
     CALL(double a[1] = {}; int32_t b[1] = {}; int16_t c[1] = {}; return VYL_MtPtPush(Ax(2), -1, a, b, c);),
     -2},
    {"PtPushWithoutArrays", CALL(return VYL_MtPtPush(Ax(2), 1, nullptr, nullptr, nullptr);), -2},
    {"PtStartMtnOf16Axes", CALL(uint16_t l[16] = {}; return VYL_MtPtStartMtn(Ax(2), 16, l);), -2},
    {"PtGetStaticNullOutput", CALL(int16_t a; return VYL_MtPtGetStatic(Ax(2), &a, nullptr);), -2},
    {"LinearTableOf253Values",
     CALL(static int32_t t[253]; const int32_t s[2] = {}; return VYL_LinearCompSetData(kDev, s, t, 253, 0);),
     -2},
    {"LinearTableWithoutStart",
     CALL(int32_t t[1] = {}; return VYL_LinearCompSetData(kDev, nullptr, t, 1, 0);), -2},
    {"Comp2DimensDataOf129Points",
     CALL(static int32_t p[258]; return VYL_Comp2DimensSetData(kDev, 0, p, 129, 0);), 622},
    {"XDimensNegativeCount", CALL(int32_t d[1] = {}; return VYL_CompXDimensSetData(kDev, d, -1, 0);), -2},
    {"LeadScrewOfNoEntries",
     CALL(int16_t t[1] = {}; return VYL_MtSetLeadScrewCompPara(Ax(2), 0, 0, 10, t, t);), 843},
    {"LeadScrewOf513Entries",
     CALL(static int16_t t[513]; return VYL_MtSetLeadScrewCompPara(Ax(2), 513, 0, 10, t, t);), 843},
    {"LeadScrewSpanBelowOne",
     CALL(int16_t t[1] = {}; return VYL_MtSetLeadScrewCompPara(Ax(2), 1, 0, 0, t, t);), 844},
    {"Hs1DataOf129Values", CALL(static int32_t d[129]; return VYL_CompHs1DimensSetData(kDev, d, 129, 0);),
     -2},
    {"Hs1DataNegativeCount", CALL(int32_t d[1] = {}; return VYL_CompHs1DimensSetData(kDev, d, -3, 0);), -2},
    {"TwoDTableNegativeGridCount",
     CALL(T2DCompTableHeader h{}; h.cnt0 = -2; h.cnt1 = -3; T2DCompTablePoint p[6] = {};
          return VYL_Set2DCompensationTable(kDev, 0, &h, p);),
     -2},
    {"MultiMoveWithoutTargets", CALL(return VYL_MtMultiMoveAbs(kDev, 3, 1, 1, 0, 0, 10, 0, nullptr);), -2},
    {"DataGroupOf41", CALL(static uint8_t g[41 * 24]; return OEM_Comp2DimensSetDataGroup(kDev, 0, g, 41, 0);),
     622},
    {"DataGroupNegative", CALL(uint8_t g[24] = {}; return OEM_Comp2DimensSetDataGroup(kDev, 0, g, -1, 0);),
     622},
    {"HighToLowWithoutDeceleration",
     CALL(TOemTwoSpeed d{}; d.lv = 10; d.hd = 0; return OEM_MtPvtMoveHighToLow(Ax(2), &d);), -2},
    {"ThreeStageWithoutDeceleration",
     CALL(TOem3Stage d{}; d.v2 = 10; d.d1 = -1; return OEM_MtPvt3Stage(Ax(2), &d);), -2},
    {"PtpSyncWithoutValues", CALL(return OEM_PtpSync(kDev, 0x03, nullptr);), -2},
    {"ZkDataOf1321Bytes",
     CALL(uint16_t n; static uint8_t d[1321]; return OEMZK_GetData(kDev, 1321, &n, d, 0);), 10013},
    {"ZkDataNegativeLength", CALL(uint16_t n; uint8_t d[1]; return OEMZK_GetData(kDev, -1, &n, d, 0);),
     10013},
    {"EcatSetOutputNegativeCount", CALL(uint8_t d[1] = {}; return VYL_EcatIOSetOutput(kDev, 1, d, 0, -1);),
     -2},
    {"EcatSetOutputBeyondOneFrame",
     CALL(static uint8_t d[1500]; return VYL_EcatIOSetOutput(kDev, 1, d, 0, 1500);), -2},
    {"EcatGetInputBeyondOneFrame",
     CALL(static uint8_t d[1600]; return VYL_EcatIOGetInput(kDev, 1, d, 0, 1600);), -2},
    {"EcatSdoReadBeyondOneFrame",
     CALL(static uint8_t v[2000]; uint32_t r; return VYL_EcatSdoRead(kDev, 1, 0x6061, 0, 2000, v, &r);), -2},
    {"EcatSdoWriteOfFourGigabytes",
     CALL(uint8_t v[4] = {}; uint32_t r; return VYL_EcatSdoWrite(kDev, 1, 0x6040, 0, 0xFFFFFFFFu, v, &r);),
     -2},
    {"StsMultiOfNoAxes", CALL(uint16_t s[1]; return VYL_MtGetStsMulti(Ax(2), s, 0, nullptr);), 15},
    {"StsMultiOf17Axes", CALL(uint16_t s[17]; return VYL_MtGetStsMulti(Ax(2), s, 17, nullptr);), 15},
    {"EncPosMultiNegative", CALL(int32_t p[1]; return VYL_GetEncPosMulti(kDev, 0, p, -1, nullptr);), 15},
    {"PrfPosMultiNullArray", CALL(return VYL_MtGetAxisPrfPosMulti(Ax(2), nullptr, 2, nullptr);), -2},
    {"DiReverseCountOf17", CALL(uint32_t r[17] = {}; return VYL_SetDiReverseCount(kDev, 0, 0, r, 17);), 15},
    {"DacVoltagesOf9", CALL(double v[9] = {}; return VYL_SetDacVoltageMulti(kDev, 0, 9, v);), 15},
    {"AdcVoltagesOfNone", CALL(double v[1]; return VYL_GetAdcVoltageMulti(kDev, 0, 0, v);), 15},
    {"CaptRepeatOf33", CALL(int32_t p[33]; return VYL_MtGetCaptRepeatPosMulti(Ax(2), p, 0, 33);), 15},
    {"LaserCmpTableXCount11",
     CALL(int32_t x[11] = {}, y[2] = {}, t[22] = {};
          return VYL_SetLaserPowerCmpTable(kDev, 0, x, y, 11, 2, 0, 1, t, 0);),
     872},
    {"LaserCmpTableYCount1",
     CALL(int32_t x[2] = {}, y[1] = {}, t[2] = {};
          return VYL_SetLaserPowerCmpTable(kDev, 0, x, y, 2, 1, 0, 1, t, 0);),
     873},
    {"GearListOf9", CALL(uint16_t l[9] = {}; return VYL_MtGearStartMtn(Ax(2), 9, l);), 26},
    {"FollowListNegative", CALL(uint16_t l[1] = {}; return VYL_MtFollowStart(Ax(2), -1, l);), 26},
    {"FollowSwitchOf9", CALL(uint16_t l[9] = {}; return VYL_MtFollowSwitch(Ax(2), 9, l);), 26},
    {"SysParaOfNone", CALL(uint16_t l[1] = {}; return VYL_MultiLineSetSysPara(0x101, l, 0);), 8},
    {"SysParaOf65", CALL(uint16_t l[65] = {}; return VYL_MultiLineSetSysPara(0x101, l, 65);), 8},
    {"PvtDataOf41", CALL(static double p[41], v[41], t[41]; return VYL_MtPvtData(Ax(2), 41, p, v, t);), 16},
    {"PvtDataNegative", CALL(double p[1] = {}; return VYL_MtPvtData(Ax(2), -1, p, p, p);), 16},
    {"PvtStartBeyondOneFrame", CALL(static uint16_t l[800]; return VYL_MtPvtStartMtn(Ax(2), 800, l);), -2},
    {"MultiLineOpenOnDeviceZero", CALL(uint16_t h = 9; return VYL_MultiLineOpen(0, 0, &h);), 7},
    {"PidRecordNull", CALL(return VYL_MtSetPIDPara(Ax(2), 0, nullptr);), -2},
};

// EmuTest is a plain fixture, so the parameter support is mixed in through WithParamInterface; the
// test then has both the emulator and GetParam.
class RefusalTest : public EmuTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesBeforeSending) {
    // The rows name kDev and Ax(2) directly, so they are only meaningful when the opened device
    // has that number; the assertion stops the test before a call goes to another device.
    ASSERT_EQ(OpenFirst(), kDev);
    // The callable's signature requires a text for output values; the rows here leave it empty and
    // nothing compares it.
    std::string out;
    EXPECT_EQ(GetParam().call(out), GetParam().result);
    // The code alone is not enough, because a controller can also answer with a non-zero status;
    // zero frames shows that the refusal was made on this side.
    EXPECT_EQ(emu->FrameCount(), 0u);
}

// GoogleTest needs every row name to be unique and made of letters, digits or underscores, because
// it becomes part of the test name and can be used in a filter.
INSTANTIATE_TEST_SUITE_P(Refusals2, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmuTest, MultiLineOpenMakesHandleWithoutSending) {
    ASSERT_EQ(OpenFirst(), kDev);
    uint16_t h = 9;
    // Device 3 is not the one opened above, yet the call succeeds: it makes the handle without
    // asking for a connection.
    EXPECT_EQ(VYL_MultiLineOpen(3, 5, &h), 0);
    // The device number goes into the high byte, 3 << 8 = 0x300, and the low byte is 1; the second
    // argument, 5, does not appear in the handle.
    EXPECT_EQ(h, 0x301);
    EXPECT_EQ(VYL_MultiLineClose(&h), 0);
    // Closing takes the handle by address and sets it to 0, so the caller's variable no longer
    // holds the old handle.
    EXPECT_EQ(h, 0);
    // A value that is neither 0 nor a handle made here, so that any write by the refused call
    // below is seen.
    h = 9;
    EXPECT_EQ(VYL_MultiLineOpen(0, 5, &h), 7);
    // A refused open leaves the caller's variable as it was, so the code has to be checked before
    // the handle is used.
    EXPECT_EQ(h, 9);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

} // namespace
