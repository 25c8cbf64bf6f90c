// Wire bytes, results, out-parameters and log lines of gantry, gear, follow, MultiLine and PVT. A MultiLine
// handle of device 1 is 0x101 (handle byte 01).
#include "mt_wire.h"

namespace {


// Handle that the MultiLine rows work on. The number shows up in three places of such a row: as
// the first argument of the call, as handle byte 1 in the fourth column, and as 0x101 at the start
// of the expected log text. Changing it here means changing the other two in those rows as well,
// because they are written out as literals.
constexpr uint16_t kMl = 0x101;

using WireGantryTest = WireTest;

// Runs one test per row of kGantryCases. A row reads, from left to right: test name, call, command
// word, handle byte, argument bytes to be sent, status and data bytes of the answer, return value,
// text the call leaves in o, and log line. For GearSetDir that is word 1221, handle byte 2, bytes
// FF FF for -1, status 0 without data, return value 0, no output text and a log line ending in CR
// LF.
TEST_P(WireGantryTest, SendsDocumentedBytes) {
    // The body knows nothing about gantry or gear, so a row can check just what the columns hold.
    // A call that makes several exchanges, or whose frames have to be looked at one by one, needs
    // a test of its own.
    RunCase(GetParam());
}

// Builds the 172 argument bytes that the MultiLineAddMoveData row expects: 16 target doubles make
// 128 bytes, five more doubles make 40, and the last 4 hold an integer. The values have to match
// those in that row's CALL; the two places are tied together by nothing but the comparison.
std::string MoveDataBytes() {
    // Target 0 is 1.0 and has no blank in front, so the loop starts at 1 and puts a blank before
    // each piece it adds.
    std::string s = D1;
    // Targets 1 to 14 are 0.0, eight zero bytes each, and target 15 is 2.0. Different non-zero
    // values at the two ends show that the whole array travels and in which order: a frame cut to
    // 15 targets or sent back to front would not match.
    for (int i = 1; i < 16; ++i)
        s += " " + (i == 15 ? D2 : Z(8));
    // After the targets come 1.5, 0.5, 0.5, 0.0 and 1.0 in the order of the call's arguments. The
    // 7 follows without filler at offset 128 + 40 = 168, as four bytes with the low byte first.
    return s + " " + D1_5 + " " + D0_5 + " " + D0_5 + " " + Z(8) + " " + D1 + " 07 00 00 00";
}

// Output variables start at 9, a value the answers do not contain, so a skipped write shows:
// GearGetRatio yields 1,2,3 with status 0 but 9,9,9 with status 5, and the log then prints the
// nines. Lists go out as a count and their entries; an empty null list sends just 00 00.
// MultiLineGetSysPara limits the count: 20 (14 00) becomes 16, so the marker 99 in l[16] survives,
// and -1 (FF FF) becomes 0, so l[0] keeps its 99. The PVT rows share words 1252 and 1253 and
// differ in the leading code, such as 0A 00 or 0B 00.
const WireCase kGantryCases[] = {
    {"SetGantryMaster", CALL(return VYL_SetGantryMaster(Ax(2), 1);), 264, 2, "01 00", 0, "", 0, "",
     "VYL_SetGantryMaster(0x102,1) = 0\r\n"},
    {"SetGantrySlave", CALL(return VYL_SetGantrySlave(Ax(2), 1, 2);), 265, 2, "01 00 02 00", 0, "", 0, "",
     "VYL_SetGantrySlave(0x102,1,2) = 0\r\n"},
    {"DelGantryGroup", CALL(return VYL_DelGantryGroup(Ax(2), 1);), 266, 2, "01 00", 0, "", 0, "",
     "VYL_DelGantryGroup(0x102,1) = 0\r\n"},
    {"GearSetDir", CALL(return VYL_MtGearSetDir(Ax(2), -1);), 1221, 2, "FF FF", 0, "", 0, "",
     "VYL_MtGearSetDir(0x102,-1) = 0\r\n"},
    {"GearGetDir", CALL(int16_t v = 9; int16_t r = VYL_MtGearGetDir(Ax(2), &v); o = Fmt("%d", v); return r;),
     1222, 2, "", 0, "FF FF", 0, "-1", "VYL_MtGearGetDir(0x102,-1) = 0\r\n"},
    {"GearSetMaster", CALL(return VYL_MtGearSetMaster(Ax(2), 1, 2);), 1223, 2, "01 00 02 00", 0, "", 0, "",
     "VYL_MtGearSetMaster(0x102,1,2) = 0\r\n"},
    {"GearGetMaster",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_MtGearGetMaster(Ax(2), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1224, 2, "", 0, "01 00 02 00", 0, "1,2", "VYL_MtGearGetMaster(0x102,1,2) = 0\r\n"},
    {"GearSetRatio", CALL(return VYL_MtGearSetRatio(Ax(2), 1, 2, -3);), 1225, 2,
     "01 00 00 00 02 00 00 00 FD FF FF FF", 0, "", 0, "", "VYL_MtGearSetRatio(0x102,1,2,-3) = 0\r\n"},
    {"GearGetRatioUntouchedOnFailure",
     CALL(int32_t a = 9, b = 9, c = 9; int16_t r = VYL_MtGearGetRatio(Ax(2), &a, &b, &c);
          o = Fmt("%d,%d,%d", a, b, c); return r;),
     1226, 2, "", 5, "01 00 00 00 02 00 00 00 03 00 00 00", 5, "9,9,9",
     "VYL_MtGearGetRatio(0x102,9,9,9) = 5\r\n"},
    {"GearGetRatio",
     CALL(int32_t a = 9, b = 9, c = 9; int16_t r = VYL_MtGearGetRatio(Ax(2), &a, &b, &c);
          o = Fmt("%d,%d,%d", a, b, c); return r;),
     1226, 2, "", 0, "01 00 00 00 02 00 00 00 03 00 00 00", 0, "1,2,3",
     "VYL_MtGearGetRatio(0x102,1,2,3) = 0\r\n"},
    {"GearStartMtnEmptyList", CALL(return VYL_MtGearStartMtn(Ax(2), 0, nullptr);), 1227, 2, "00 00", 0, "", 0,
     "", "VYL_MtGearStartMtn(0x102,0,0) = 0\r\n"},
    {"GearStartMtn", CALL(const uint16_t l[2] = {3, 4}; return VYL_MtGearStartMtn(Ax(2), 2, l);), 1227, 2,
     "02 00 03 00 04 00", 0, "", 0, "", "VYL_MtGearStartMtn(0x102,2,3) = 0\r\n"},
    {"FollowSetDir", CALL(return VYL_MtFollowSetDir(Ax(2), 1);), 1228, 2, "01 00", 0, "", 0, "",
     "VYL_MtFollowSetDir(0x102,1) = 0\r\n"},
    {"FollowGetDir",
     CALL(int16_t v = 9; int16_t r = VYL_MtFollowGetDir(Ax(2), &v); o = Fmt("%d", v); return r;), 1229, 2, "",
     0, "01 00", 0, "1", "VYL_MtFollowGetDir(0x102,1) = 0\r\n"},
    {"FollowSetMaster", CALL(return VYL_MtFollowSetMaster(Ax(2), 5, 1);), 1230, 2, "05 00 01 00", 0, "", 0,
     "", "VYL_MtFollowSetMaster(0x102,5,1) = 0\r\n"},
    {"FollowGetMaster",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_MtFollowGetMaster(Ax(2), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1231, 2, "", 0, "05 00 01 00", 0, "5,1", "VYL_MtFollowGetMaster(0x102,5,1) = 0\r\n"},
    {"FollowSetLoopCount", CALL(return VYL_MtFollowSetLoopCount(Ax(2), 70000);), 1232, 2, "70 11 01 00", 0,
     "", 0, "", "VYL_MtFollowSetLoopCount(0x102,70000) = 0\r\n"},
    {"FollowGetLoopCount",
     CALL(uint32_t v = 9; int16_t r = VYL_MtFollowGetLoopCount(Ax(2), &v); o = Fmt("%u", v); return r;), 1233,
     2, "", 0, "70 11 01 00", 0, "70000", "VYL_MtFollowGetLoopCount(0x102,70000) = 0\r\n"},
    {"FollowSetEvent", CALL(return VYL_MtFollowSetEvent(Ax(2), 1, 2, 3);), 1234, 2, "01 00 02 00 03 00 00 00",
     0, "", 0, "", "VYL_MtFollowSetEvent(0x102,1,2,3) = 0\r\n"},
    {"FollowGetEvent",
     CALL(int16_t a = 9, b = 9; uint32_t c = 9; int16_t r = VYL_MtFollowGetEvent(Ax(2), &a, &b, &c);
          o = Fmt("%d,%d,%u", a, b, c); return r;),
     1235, 2, "", 0, "01 00 02 00 03 00 00 00", 0, "1,2,3", "VYL_MtFollowGetEvent(0x102,1,2,3) = 0\r\n"},
    {"FollowGetSpace",
     CALL(int16_t v = 9; int16_t r = VYL_MtFollowGetSpace(Ax(2), &v, 1); o = Fmt("%d", v); return r;), 1236,
     2, "01 00", 0, "20 00", 0, "32", "VYL_MtFollowGetSpace(0x102,32,1) = 0\r\n"},
    {"FollowPushData", CALL(return VYL_MtFollowPushData(Ax(2), 1000, 1.5, 2, 0);), 1238, 2,
     "E8 03 00 00 " + D1_5 + " 02 00 00 00", 0, "", 0, "",
     "VYL_MtFollowPushData(0x102,1000,1.5000,2,0) = 0\r\n"},
    {"FollowClear", CALL(return VYL_MtFollowClear(Ax(2), 1);), 1237, 2, "01 00", 0, "", 0, "",
     "VYL_MtFollowClear(0x102,1) = 0\r\n"},
    {"FollowStart", CALL(const uint16_t l[1] = {7}; return VYL_MtFollowStart(Ax(2), 1, l);), 1240, 2,
     "01 00 07 00", 0, "", 0, "", "VYL_MtFollowStart(0x102,1,7) = 0\r\n"},
    {"FollowSwitch", CALL(const uint16_t l[1] = {7}; return VYL_MtFollowSwitch(Ax(2), 1, l);), 1241, 2,
     "01 00 07 00", 0, "", 0, "", "VYL_MtFollowSwitch(0x102,1,7) = 0\r\n"},
    {"MultiLineSetSysPara", CALL(const uint16_t l[3] = {1, 2, 3}; return VYL_MultiLineSetSysPara(kMl, l, 3);),
     1262, 1, "03 00 01 00 02 00 03 00", 0, "", 0, "", "VYL_MultiLineSetSysPara(0x101,(1,2,3),3) = 0\r\n"},
    {"MultiLineGetSysPara",
     CALL(uint16_t l[16] = {}; int16_t n = 9, s = 9; int16_t r = VYL_MultiLineGetSysPara(kMl, l, &n, &s);
          o = Fmt("%d,%d,%d,%d,%d", n, s, l[0], l[1], l[2]); return r;),
     1263, 1, "", 0, "02 00 05 00 0A 00 0B 00 0C 00 " + Z(26), 0, "2,5,10,11,0",
     "VYL_MultiLineGetSysPara(0x101,2,5) = 0\r\n"},
    {"MultiLineGetSysParaCopiesAtMost16",
     CALL(uint16_t l[17] = {}; l[16] = 99; int16_t n = 9, s = 9;
          int16_t r = VYL_MultiLineGetSysPara(kMl, l, &n, &s); o = Fmt("%d,%d,%d", n, l[15], l[16]);
          return r;),
     1263, 1, "", 0, "14 00 00 00 " + Z(30) + " 0F 00", 0, "16,15,99",
     "VYL_MultiLineGetSysPara(0x101,16,0) = 0\r\n"},
    {"MultiLineGetSysParaNegativeCountCopiesNothing",
     CALL(uint16_t l[16] = {}; l[0] = 99; int16_t n = 9, s = 9;
          int16_t r = VYL_MultiLineGetSysPara(kMl, l, &n, &s); o = Fmt("%d,%d", n, l[0]); return r;),
     1263, 1, "", 0, "FF FF 00 00 05 00 " + Z(30), 0, "0,99", "VYL_MultiLineGetSysPara(0x101,0,0) = 0\r\n"},
    {"MultiLineDelete", CALL(return VYL_MultiLineDelete(kMl);), 1264, 1, "", 0, "", 0, "",
     "VYL_MultiLineDelete(0x101) = 0\r\n"},
    {"MultiLineSetOverRide", CALL(return VYL_MultiLineSetOverRide(kMl, 0.5);), 1265, 1, D0_5, 0, "", 0, "",
     "VYL_MultiLineSetOverRide(0x101,0.50000) = 0\r\n"},
    {"MultiLineGetOverRide",
     CALL(double v = 9; int16_t r = VYL_MultiLineGetOverRide(kMl, &v); o = Fmt("%g", v); return r;), 1266, 1,
     "", 0, D0_5, 0, "0.5", "VYL_MultiLineGetOverRide(0x101,0.50000) = 0\r\n"},
    {"MultiLineStart", CALL(return VYL_MultiLineStart(kMl);), 1267, 1, "", 0, "", 0, "",
     "VYL_MultiLineStart(0x101) = 0\r\n"},
    {"MultiLineStop", CALL(return VYL_MultiLineStop(kMl, 1);), 1268, 1, "01 00", 0, "", 0, "",
     "VYL_MultiLineStop(0x101,1) = 0\r\n"},
    {"MultiLineGetUserID",
     CALL(uint32_t v = 9; int16_t r = VYL_MultiLineGetUserID(kMl, &v); o = Fmt("%u", v); return r;), 1269, 1,
     "", 0, "07 00 00 00", 0, "7", "VYL_MultiLineGetUserID(0x101,7) = 0\r\n"},
    {"MultiLineGetDataSpace",
     CALL(uint32_t v = 9; int16_t r = VYL_MultiLineGetDataSpace(kMl, &v); o = Fmt("%u", v); return r;), 1270,
     1, "", 0, "00 01 00 00", 0, "256", "VYL_MultiLineGetDataSpace(0x101,256) = 0\r\n"},
    {"MultiLineClrData", CALL(return VYL_MultiLineClrData(kMl);), 1271, 1, "", 0, "", 0, "",
     "VYL_MultiLineClrData(0x101) = 0\r\n"},
    {"MultiLineGetSts",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_MultiLineGetSts(kMl, &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1272, 1, "", 0, "01 00 00 00", 0, "1,0", "VYL_MultiLineGetSts(0x101,1,0) = 0\r\n"},
    {"MultiLineAddMoveDataSends172Bytes",
     CALL(double t[16] = {}; t[0] = 1.0; t[15] = 2.0;
          return VYL_MultiLineAddMoveData(kMl, t, 1.5, 0.5, 0.5, 0.0, 1.0, 7);),
     1273, 1, MoveDataBytes(), 0, "", 0, "",
     "VYL_MultiLineAddMoveData(0x101,1.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,"
     "0.000,0.000,0.000,2.000,1.500,0.500,dec=0.500,ve=0.000,b=1.000,7) = 0\r\n"},
    {"MultiLineGetPrfVel",
     CALL(double v = 9; int16_t r = VYL_MultiLineGetPrfVel(kMl, &v); o = Fmt("%g", v); return r;), 1260, 1,
     "", 0, D1_5, 0, "1.5", "VYL_MultiLineGetPrfVel(0x101,1.500) = 0\r\n"},
    {"MultiLineClrErr", CALL(return VYL_MultiLineClrErr(kMl);), 1261, 1, "", 0, "", 0, "",
     "VYL_MultiLineClrErr(0x101) = 0\r\n"},
    {"PvtSetPara",
     CALL(TPvtPara p{}; p.eAcc = 1.5; p.sAcc = 0.5; p.md = 1; p.loop = 3;
          return VYL_MtPvtSetPara(Ax(2), &p);),
     1253, 2, "08 00 " + D1_5 + " " + D0_5 + " " + Z(16) + " 01 00 00 00 03 00 00 00 " + Z(16), 0, "", 0, "",
     "VYL_MtPvtSetPara(0x102,sAcc=0.500,eAcc=1.500,md=1,loop=3) = 0\r\n"},
    {"PvtGetPara",
     CALL(TPvtPara p{}; int16_t r = VYL_MtPvtGetPara(Ax(2), &p); o = Fmt("%g,%u", p.eAcc, p.loop); return r;),
     1252, 2, "07 00 38 00", 0, D1_5 + " " + Z(28) + " 03 00 00 00 " + Z(16), 0, "1.5,3",
     "VYL_MtPvtGetPara(0x102,*) = 0\r\n"},
    {"PvtBufClr", CALL(return VYL_MtPvtBufClr(Ax(2));), 1253, 2, "0A 00", 0, "", 0, "",
     "VYL_MtPvtBufClr(0x102) = 0\r\n"},
    {"PvtStartMtn", CALL(const uint16_t l[2] = {0x102, 0x103}; return VYL_MtPvtStartMtn(Ax(2), 2, l);), 1253,
     2, "0B 00 02 00 02 01 03 01", 0, "", 0, "", "VYL_MtPvtStartMtn(0x102,2) = 0\r\n"},
    {"PvtDataSends56Bytes",
     CALL(const double p[2] = {1.0, 2.0}; const double v[2] = {0.5, 1.5}; const double t[2] = {1.0, 0.5};
          return VYL_MtPvtData(Ax(2), 2, p, v, t);),
     1253, 2, "0C 00 02 00 " + Z(6) + " " + D1 + " " + D2 + " " + D0_5 + " " + D1_5 + " " + D1 + " " + D0_5,
     0, "", 0, "", "VYL_MtPvtData(0x102,2) = 0\r\n"},
    {"PvtBufGetSpace",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_MtPvtBufGetSpace(Ax(2), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1252, 2, "08 00 04 00", 0, "1E 00 0A 00", 0, "30,10", "VYL_MtPvtBufGetSpace(0x102,30,10) = 0\r\n"},
};

// The full test name is made of prefix, suite, test and row, such as
// Gantry/WireGantryTest.SendsDocumentedBytes/GearSetDir. Row names must therefore be non-empty,
// unique within the table and made of letters, digits and underscores; a duplicate or a name with
// a hyphen stops the program while gtest registers the tests, before the first one runs. ValuesIn
// takes the number of rows from the array, so a new row needs no count changed.
INSTANTIATE_TEST_SUITE_P(Gantry, WireGantryTest, ::testing::ValuesIn(kGantryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
