// Wire bytes, results, out-parameters and log lines of homing start, hand wheel, watchdog and PT buffer.
// Axis handle 0x102 travels as handle byte 02; device-level exports send byte 00.
#include "mt_wire.h"

namespace {

using WireHomeTest = WireTest;

// Turns each row of kHomeCases into a test. WireHomeTest is another name for the shared fixture,
// and gtest takes the suite name from that word, so these rows stay apart from the tables of other
// suites although the fixture type is the same.
TEST_P(WireHomeTest, SendsDocumentedBytes) {
    // gtest makes a new fixture object for each row, so a row has to do all it needs inside its
    // own CALL and cannot build on the row before it. PtStartMtn, for one, is sent without any
    // points pushed first.
    RunCase(GetParam());
}

// Failure rows still get a full set of data bytes, so values copied in spite of the status would
// show. GetWatchDog with status 3 leaves the caller's nines alone and logs them; PtGetStatic with
// status 4 leaves them alone too, but its log line prints zeros. PtPush sends the count and then
// whole points of 14 bytes, an 8-byte double, a 4-byte and a 2-byte integer, so three points take
// 2 + 3 * 14 = 44 bytes. PtSetPara sends 05 00, dec, and data up to data[43], whose AB is the last
// byte.
const WireCase kHomeCases[] = {
    {"GetHomeSts", CALL(int16_t v = 9; int16_t r = VYL_MtGetHomeSts(Ax(2), &v); o = Fmt("%d", v); return r;),
     3, 2, "", 0, "03 00", 0, "3", "VYL_MtGetHomeSts(0x102,3) = 0\r\n"},
    {"GetHomeError",
     CALL(uint32_t v = 9; int16_t r = VYL_MtGetHomeError(Ax(2), &v); o = Fmt("%u", v); return r;), 4, 2, "",
     0, "10 27 00 00", 0, "10000", "VYL_MtGetHomeError(0x102,10000) = 0\r\n"},
    {"Home", CALL(return VYL_MtHome(Ax(2));), 5, 2, "", 0, "", 0, "", "VYL_MtHome(0x102) = 0\r\n"},
    {"TryHome", CALL(return VYL_MtTryHome(Ax(2));), 401, 2, "", 0, "", 0, "", "VYL_MtTryHome(0x102) = 0\r\n"},
    {"HomeStop", CALL(return VYL_MtHomeStop(Ax(2));), 13, 2, "", 0, "", 0, "",
     "VYL_MtHomeStop(0x102) = 0\r\n"},
    {"ClrHandWheel", CALL(return VYL_ClrHandWheel(kDev);), 277, 0, "", 0, "", 0, "",
     "VYL_ClrHandWheel(0x1) = 0\r\n"},
    {"SetHandWheel", CALL(return VYL_SetHandWheel(kDev, 3, 1.5, 2.0, 0.5);), 278, 0,
     "03 00 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 E0 3F", 0, "", 0, "",
     "VYL_SetHandWheel(0x1,3,1.50,2.00,0.50) = 0\r\n"},
    {"SetHandWheelInput", CALL(return VYL_SetHandWheelInput(kDev, -1);), 279, 0, "FF FF", 0, "", 0, "",
     "VYL_SetHandWheelInput(0x1,-1) = 0\r\n"},
    {"SetHandWheelRatio", CALL(return VYL_SetHandWheelRatio(kDev, 12.5);), 280, 0, "00 00 00 00 00 00 29 40",
     0, "", 0, "", "VYL_SetHandWheelRatio(0x1,12.50) = 0\r\n"},
    {"SetWatchDog", CALL(return VYL_SetWatchDog(kDev, 100000, 2, 3, 4);), 281, 0,
     "A0 86 01 00 02 00 03 00 04 00 00 00", 0, "", 0, "", "VYL_SetWatchDog(0x1,100000,2,3,4) = 0\r\n"},
    {"GetWatchDog",
     CALL(uint32_t a = 9, d = 9; int16_t b = 9, c = 9; int16_t r = VYL_GetWatchDog(kDev, &a, &b, &c, &d);
          o = Fmt("%u,%d,%d,%u", a, b, c, d); return r;),
     282, 0, "", 0, "05 00 00 00 06 00 FF FF 08 00 00 00", 0, "5,6,-1,8",
     "VYL_GetWatchDog(0x1,5,6,-1,8) = 0\r\n"},
    {"GetWatchDogLeavesOutputsOnFailure",
     CALL(uint32_t a = 9, d = 9; int16_t b = 9, c = 9; int16_t r = VYL_GetWatchDog(kDev, &a, &b, &c, &d);
          o = Fmt("%u,%d,%d,%u", a, b, c, d); return r;),
     282, 0, "", 3, "05 00 00 00 06 00 FF FF 08 00 00 00", 3, "9,9,9,9",
     "VYL_GetWatchDog(0x1,9,9,9,9) = 3\r\n"},
    {"PtSetStatic", CALL(return VYL_MtPtSetStatic(Ax(2), 1, 70000);), 1009, 2, "01 00 70 11 01 00", 0, "", 0,
     "", "VYL_MtPtSetStatic(0x102,1,70000) = 0\r\n"},
    {"PtGetStatic",
     CALL(int16_t a = 9; uint32_t b = 9; int16_t r = VYL_MtPtGetStatic(Ax(2), &a, &b); o = Fmt("%d,%u", a, b);
          return r;),
     1000, 2, "", 0, "02 00 03 00 00 00", 0, "2,3", "VYL_MtPtGetStatic(0x102,2,3) = 0\r\n"},
    {"PtGetStaticLogsZerosOnFailure",
     CALL(int16_t a = 9; uint32_t b = 9; int16_t r = VYL_MtPtGetStatic(Ax(2), &a, &b); o = Fmt("%d,%u", a, b);
          return r;),
     1000, 2, "", 4, "02 00 03 00 00 00", 4, "9,9", "VYL_MtPtGetStatic(0x102,0,0) = 4\r\n"},
    {"PtGetSpace",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_MtPtGetSpace(Ax(2), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1001, 2, "", 0, "00 01 0A 00", 0, "256,10", "VYL_MtPtGetSpace(0x102,256,10) = 0\r\n"},
    {"PtPushZeroSendsTheCountAlone", CALL(return VYL_MtPtPush(Ax(2), 0, nullptr, nullptr, nullptr);), 1002, 2,
     "00 00", 0, "", 0, "", "VYL_MtPtPush(0x102,0) = 0\r\n"},
    {"PtPushGoesPointByPoint",
     CALL(const double a[3] = {1.0, 2.0, 0.5}; const int32_t b[3] = {10, 20, 30};
          const int16_t c[3] = {1, 2, 3}; return VYL_MtPtPush(Ax(2), 3, a, b, c);),
     1002, 2,
     "03 00 "
     "00 00 00 00 00 00 F0 3F 0A 00 00 00 01 00 "
     "00 00 00 00 00 00 00 40 14 00 00 00 02 00 "
     "00 00 00 00 00 00 E0 3F 1E 00 00 00 03 00",
     0, "", 0, "", "VYL_MtPtPush(0x102,3) = 0\r\n"},
    {"PtBufClr", CALL(return VYL_MtPtBufClr(Ax(2));), 1003, 2, "", 0, "", 0, "",
     "VYL_MtPtBufClr(0x102) = 0\r\n"},
    {"PtStartMtn", CALL(const uint16_t l[2] = {0x102, 0x103}; return VYL_MtPtStartMtn(Ax(2), 2, l);), 1004, 2,
     "02 00 02 01 03 01", 0, "", 0, "", "VYL_MtPtStartMtn(0x102,2,) = 0\r\n"},
    {"PtStartMtnEx", CALL(return VYL_MtPtStartMtnEx(Ax(2), 5, 6);), 1220, 2, "05 00 06 00", 0, "", 0, "",
     "VYL_MtPtStartMtnEx(0x102,5,6) = 0\r\n"},
    {"PtSetPara", CALL(TPtPara p{}; p.dec = 1000; p.data[43] = 0xAB; return VYL_MtPtSetPara(Ax(2), &p);),
     1253, 2, "05 00 E8 03 00 00 " + Z(43) + " AB", 0, "", 0, "", "VYL_MtPtSetPara(0x102,dec=1000) = 0\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Home2, WireHomeTest, ::testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
