// Wire bytes, results, out-parameters and log lines of the block reads with clock, analog output bias and
// limits, raw and extended inputs, the output mask, repeated capture, interrupt timing and input shaping.
#include "mt_wire.h"

namespace {


using WireMultiTest = WireTest;

// Each row of kMultiCases is one run of this body, so a new export needs a new row and no new test
// code. The alias WireMultiTest keeps the fixture WireTest but gives the rows a suite name of
// their own, which lets other wire tables use the same test name. A row with outputs presets them
// to 9 and prints them into the string o after the export returns. An output the export leaves
// alone therefore shows up as 9, and one it writes shows the decoded reply.
TEST_P(WireMultiTest, SendsDocumentedBytes) {
    // Two reads get an error status together with full reply data, which separates a reply that
    // arrived from a reply that may be copied. AxisErrorMultiUntouchedOnFailure has status 4 with
    // 5 and 6 in the reply, and expects result 4 and outputs 9,9. GetDacBiasOnlyOnSuccess has
    // status 2 with 64 00 and expects 9; its log line prints the variable, so it shows 9 as well
    // and not 100. SetDacVoltageMultiFailureLogsTheStatus covers a write with status 3, where the
    // log line changes from the list of values to the bare status.
    RunCase(GetParam());
}

// Columns are name, call, command word, number from the handle (0 for device calls), request
// bytes, controller status, reply bytes, expected result, outputs and log text. Values are
// little-endian: in the first row 00 04 is 0x0400, printed as 1024 and logged as 0x400, and E8 03
// 00 00 is the clock 1000. The clock follows the last element, so three doubles take 3 * 8 + 4 =
// 28 reply bytes. With a null clock pointer the reply still carries those four bytes. Request
// order can differ from argument order: VYL_SetDOMask takes 0xF0, 0xFF, 1, 2 but sends 1 and 2
// first.
const WireCase kMultiCases[] = {
    {"StsMultiListsEachAxis",
     CALL(uint16_t s[2] = {9, 9}; uint32_t clk = 9; int16_t r = VYL_MtGetStsMulti(Ax(2), s, 2, &clk);
          o = Fmt("%d,%d,%u", s[0], s[1], clk); return r;),
     1194, 2, "02 00", 0, "01 00 00 04 E8 03 00 00", 0, "1,1024,1000",
     "VYL_MtGetStsMulti(0x102,0-0x1,1-0x400,,2,clk) = 0\r\n"},
    {"PrfModeMulti",
     CALL(int16_t v[2] = {9, 9}; uint32_t clk = 9; int16_t r = VYL_MtGetPrfModeMulti(Ax(2), v, 2, &clk);
          o = Fmt("%d,%d,%u", v[0], v[1], clk); return r;),
     1195, 2, "02 00", 0, "00 00 01 00 05 00 00 00", 0, "0,1,5",
     "VYL_MtGetPrfModeMulti(0x102,vel,2,clk) = 0\r\n"},
    {"PrfPosMulti",
     CALL(int32_t v[2] = {9, 9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisPrfPosMulti(Ax(2), v, 2, &clk);
          o = Fmt("%d,%d,%u", v[0], v[1], clk); return r;),
     1196, 2, "02 00", 0, "64 00 00 00 9C FF FF FF 07 00 00 00", 0, "100,-100,7",
     "VYL_MtGetAxisPrfPosMulti(0x102,vel,2,clk) = 0\r\n"},
    {"PrfVelMultiAsksFor28Bytes",
     CALL(double v[3] = {9, 9, 9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisPrfVelMulti(Ax(2), v, 3, &clk);
          o = Fmt("%g,%g,%g,%u", v[0], v[1], v[2], clk); return r;),
     1197, 2, "03 00", 0, D1_5 + " " + D2 + " " + D0_5 + " 2A 00 00 00", 0, "1.5,2,0.5,42",
     "VYL_MtGetAxisPrfVelMulti(0x102,vel,3,clk) = 0\r\n"},
    {"PrfAccMultiWithoutClock",
     CALL(double v[1] = {9}; int16_t r = VYL_MtGetAxisPrfAccMulti(Ax(2), v, 1, nullptr); o = Fmt("%g", v[0]);
          return r;),
     1198, 2, "01 00", 0, D2 + " 2A 00 00 00", 0, "2", "VYL_MtGetAxisPrfAccMulti(0x102,vel,1,clk) = 0\r\n"},
    {"EncPosMulti",
     CALL(int32_t v[1] = {9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisEncPosMulti(Ax(2), v, 1, &clk);
          o = Fmt("%d,%u", v[0], clk); return r;),
     1199, 2, "01 00", 0, "05 00 00 00 06 00 00 00", 0, "5,6",
     "VYL_MtGetAxisEncPosMulti(0x102,vel,1,clk) = 0\r\n"},
    {"EncVelMulti",
     CALL(double v[1] = {9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisEncVelMulti(Ax(2), v, 1, &clk);
          o = Fmt("%g,%u", v[0], clk); return r;),
     1200, 2, "01 00", 0, D1_5 + " 06 00 00 00", 0, "1.5,6",
     "VYL_MtGetAxisEncVelMulti(0x102,vel,1,clk) = 0\r\n"},
    {"EncAccMulti",
     CALL(double v[1] = {9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisEncAccMulti(Ax(2), v, 1, &clk);
          o = Fmt("%g,%u", v[0], clk); return r;),
     1201, 2, "01 00", 0, D0_5 + " 06 00 00 00", 0, "0.5,6",
     "VYL_MtGetAxisEncAccMulti(0x102,vel,1,clk) = 0\r\n"},
    {"AxisErrorMultiUntouchedOnFailure",
     CALL(int32_t v[1] = {9}; uint32_t clk = 9; int16_t r = VYL_MtGetAxisErrorMulti(Ax(2), v, 1, &clk);
          o = Fmt("%d,%u", v[0], clk); return r;),
     1202, 2, "01 00", 4, "05 00 00 00 06 00 00 00", 4, "9,9",
     "VYL_MtGetAxisErrorMulti(0x102,vel,1,clk) = 4\r\n"},
    {"EncPosMultiOfDevice",
     CALL(int32_t v[2] = {9, 9}; uint32_t clk = 9; int16_t r = VYL_GetEncPosMulti(kDev, 3, v, 2, &clk);
          o = Fmt("%d,%d,%u", v[0], v[1], clk); return r;),
     1219, 0, "03 00 02 00", 0, "01 00 00 00 02 00 00 00 03 00 00 00", 0, "1,2,3",
     "VYL_GetEncPosMulti(0x1,3,vel,2,clk) = 0\r\n"},
    {"SetDacBias", CALL(return VYL_SetDacBias(kDev, 1, 100);), 1189, 0, "01 00 64 00", 0, "", 0, "",
     "VYL_SetDacBias(0x1,1,100) = 0\r\n"},
    {"GetDacBiasOnlyOnSuccess",
     CALL(int16_t v = 9; int16_t r = VYL_GetDacBias(kDev, 1, &v); o = Fmt("%d", v); return r;), 1190, 0,
     "01 00", 2, "64 00", 2, "9", "VYL_GetDacBias(0x1,1,9) = 2\r\n"},
    {"SetDacLmt", CALL(return VYL_SetDacLmt(kDev, 1, 2, 3);), 1191, 0, "01 00 02 00 03 00", 0, "", 0, "",
     "VYL_SetDacLmt(0x1,1,2,3) = 0\r\n"},
    {"GetDacLmt",
     CALL(uint16_t a = 9, b = 9; int16_t r = VYL_GetDacLmt(kDev, 1, &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1192, 0, "01 00", 0, "02 00 03 00", 0, "2,3", "VYL_GetDacLmt(0x1,1,2,3) = 0\r\n"},
    {"GetClock",
     CALL(uint32_t a = 9, b = 9; int16_t r = VYL_GetClock(kDev, &a, &b); o = Fmt("%u,%u", a, b); return r;),
     1193, 0, "", 0, "01 00 00 00 02 00 00 00", 0, "1,2", "VYL_GetClock(0x1,1,2) = 0\r\n"},
    {"GetDiReverseCount",
     CALL(uint32_t v[2] = {9, 9}; int16_t r = VYL_GetDiReverseCount(kDev, 1, 2, v, 2);
          o = Fmt("%u,%u", v[0], v[1]); return r;),
     1203, 0, "01 00 02 00 02 00", 0, "05 00 00 00 06 00 00 00", 0, "5,6",
     "VYL_GetDiReverseCount(0x1,1,2,*,2) = 0\r\n"},
    {"SetDiReverseCount", CALL(const uint32_t v[2] = {5, 6}; return VYL_SetDiReverseCount(kDev, 1, 2, v, 2);),
     1204, 0, "01 00 02 00 02 00 05 00 00 00 06 00 00 00", 0, "", 0, "",
     "VYL_SetDiReverseCount(0x1,1,2,*,2) = 0\r\n"},
    {"GetDIRawFlag",
     CALL(uint32_t v = 9; int16_t r = VYL_GetDIRawFlag(kDev, 1, 2, 5, &v); o = Fmt("%u", v); return r;), 1215,
     0, "01 00 02 00 05 00", 0, "FF 00 00 00", 0, "255", "VYL_GetDIRawFlag(0x1,1,2,5,0xFF) = 0\r\n"},
    {"GetDIRawAsksRaw1",
     CALL(uint32_t v = 9; int16_t r = VYL_GetDIRaw(kDev, 1, 2, &v); o = Fmt("%u", v); return r;), 1215, 0,
     "01 00 02 00 01 00", 0, "0F 00 00 00", 0, "15", "VYL_GetDIRaw(0x1,1,2,0xF) = 0\r\n"},
    {"GetDIExAsksRaw0",
     CALL(uint32_t v = 9; int16_t r = VYL_GetDIEx(kDev, 1, 2, &v); o = Fmt("%u", v); return r;), 1215, 0,
     "01 00 02 00 00 00", 0, "0F 00 00 00", 0, "15", "VYL_GetDIEx(0x1,1,2,0xF) = 0\r\n"},
    {"SetDOMaskSendsGroupFirst", CALL(return VYL_SetDOMask(kDev, 0xF0, 0xFF, 1, 2);), 1205, 0,
     "01 00 02 00 F0 00 00 00 FF 00 00 00", 0, "", 0, "", "VYL_SetDOMask(0x1,0xF0,0xFF,1,2) = 0\r\n"},
    {"GetDOEx", CALL(uint32_t v = 9; int16_t r = VYL_GetDOEx(kDev, 1, 2, &v); o = Fmt("%u", v); return r;),
     1217, 0, "01 00 02 00", 0, "03 00 00 00", 0, "3", "VYL_GetDOEx(0x1,1,2,0x3) = 0\r\n"},
    {"SetDacVoltageMulti",
     CALL(const double v[2] = {1.5, 2.0}; return VYL_SetDacVoltageMulti(kDev, 1, 2, v);), 1207, 0,
     "01 00 02 00 " + D1_5 + " " + D2, 0, "", 0, "",
     "VYL_SetDacVoltageMulti(0x1,1,2,[ 1.5000, 2.0000,]);\r\n"},
    {"SetDacVoltageMultiFailureLogsTheStatus",
     CALL(const double v[1] = {1.5}; return VYL_SetDacVoltageMulti(kDev, 1, 1, v);), 1207, 0,
     "01 00 01 00 " + D1_5, 3, "", 3, "", "VYL_SetDacVoltageMulti=3\r\n"},
    {"GetAdcVoltageMulti",
     CALL(double v[2] = {9, 9}; int16_t r = VYL_GetAdcVoltageMulti(kDev, 1, 2, v);
          o = Fmt("%g,%g", v[0], v[1]); return r;),
     1206, 0, "01 00 02 00", 0, D1_5 + " " + D2, 0, "1.5,2", "VYL_GetAdcVoltageMulti(0x1,1,2,*) = 0\r\n"},
    {"GetDacVoltageMulti",
     CALL(double v[1] = {9}; int16_t r = VYL_GetDacVoltageMulti(kDev, 0, 1, v); o = Fmt("%g", v[0]);
          return r;),
     1208, 0, "00 00 01 00", 0, D0_5, 0, "0.5", "VYL_GetDacVoltageMulti(0x1,0,1,*) = 0\r\n"},
    {"SetCaptRepeat", CALL(return VYL_MtSetCaptRepeat(Ax(2), 4);), 1209, 2, "04 00", 0, "", 0, "",
     "VYL_MtSetCaptRepeat(0x102,4) = 0\r\n"},
    {"GetCaptRepeatStatus",
     CALL(int16_t v = 9; int16_t r = VYL_MtGetCaptRepeatStatus(Ax(2), &v); o = Fmt("%d", v); return r;), 1210,
     2, "", 0, "02 00", 0, "2", "VYL_MtGetCaptRepeatStatus(0x102,2) = 0\r\n"},
    {"GetCaptRepeatPosMulti",
     CALL(int32_t v[2] = {9, 9}; int16_t r = VYL_MtGetCaptRepeatPosMulti(Ax(2), v, 3, 2);
          o = Fmt("%d,%d", v[0], v[1]); return r;),
     1211, 2, "03 00 02 00", 0, "0A 00 00 00 14 00 00 00", 0, "10,20",
     "VYL_MtGetCaptRepeatPosMulti(0x102,*,3,2) = 0\r\n"},
    {"GetInterruptTime",
     CALL(double a = 9, b = 9; int16_t r = VYL_GetInterruptTime(kDev, &a, &b); o = Fmt("%g,%g", a, b);
          return r;),
     1212, 0, "", 0, D1_5 + " " + D2, 0, "1.5,2", "VYL_GetInterruptTime(0x1,1.500,2.000) = 0\r\n"},
    {"GetInterruptTimeMax",
     CALL(double a = 9, b = 9; int16_t r = VYL_GetInterruptTimeMax(kDev, &a, &b); o = Fmt("%g,%g", a, b);
          return r;),
     1213, 0, "", 0, D2 + " " + D1_5, 0, "2,1.5", "VYL_GetInterruptTimeMax(0x1,2.000,1.500) = 0\r\n"},
    {"CrdGetStsEx",
     CALL(int16_t s = 9; uint32_t v = 9; int16_t r = VYL_CrdGetStsEx(Ax(1), &s, &v); o = Fmt("%d,%u", s, v);
          return r;),
     1218, 1, "", 0, "11 00 07 00 00 00", 0, "17,7", "VYL_CrdGetStsEx(0x101,0x11,7) = 0\r\n"},
    {"SetAxisInputShaping", CALL(return VYL_MtSetAxisInputShaping(Ax(2), 1, 2, 0.5);), 1216, 2,
     "01 00 02 00 " + D0_5, 0, "", 0, "", "VYL_MtSetAxisInputShaping(0x102,1,2,0.500) = 0\r\n"},
};

// ValuesIn turns the rows into separate tests, and the lambda makes the row name the last part of
// the test name, as in Multi/WireMultiTest.SendsDocumentedBytes/GetClock. GoogleTest accepts only
// letters, digits and underscores there and needs the names to be unique within the table. Three
// rows share word 1215 and differ in the last request word: VYL_GetDIRawFlag passes on its
// argument 5, VYL_GetDIRaw sends 1 and VYL_GetDIEx sends 0. Keep all three when one of them
// changes, since only the request bytes tell these exports apart on the wire.
INSTANTIATE_TEST_SUITE_P(Multi, WireMultiTest, ::testing::ValuesIn(kMultiCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
