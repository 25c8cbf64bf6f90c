// Wire bytes, results, out-parameters and log lines of the EtherCAT family (generic channel: 1253 write,
// 1252 read with sub-word and reply length first).
#include "mt_wire.h"

namespace {

using WireEcatTest = WireTest;

// One body serves both the device calls and the axis calls of this family; the row's index, 0 or
// 2, tells them apart, since the bytes do not carry the axis.
TEST_P(WireEcatTest, SendsDocumentedBytes) {
    // The two UntouchedOnFailure rows supply a full reply along with a non-zero result. The
    // out-variables must still hold 9 afterwards, and the log must print those 9s, which shows
    // that the reply is copied out only on success.
    RunCase(GetParam());
}

// Read lengths count the whole reply: SdoRead of 1 byte asks for 05 00, the value plus a 4-byte
// result that follows it. SdoWrite also uses 1252, because it needs that 4-byte result back. Its
// len sits at offset 8 after the two leading words, with two zero bytes before it, whereas SdoRead
// has len at offset 6, so the two layouts cannot be shared. IOGetInput with no bytes must leave
// the buffer at 77 and log 0x0, not the buffer's content. The home parameters take 16 bytes both
// ways, with method and its filler in the first four.
const WireCase kEcatCases[] = {
    {"Start", CALL(return VYL_EcatStart(kDev);), 1253, 0, "EC 03", 0, "", 0, "",
     "VYL_EcatStart(0x1) = 0\r\n"},
    {"Stop", CALL(return VYL_EcatStop(kDev);), 1253, 0, "ED 03", 0, "", 0, "", "VYL_EcatStop(0x1) = 0\r\n"},
    {"GetSts", CALL(uint16_t v = 9; int16_t r = VYL_EcatGetSts(kDev, &v); o = Fmt("%d", v); return r;), 1252,
     0, "EE 03 02 00", 0, "08 00", 0, "8", "VYL_EcatGetSts(0x1,8) = 0\r\n"},
    {"GetResource",
     CALL(int16_t a = 9, b = 9, c = 9; int16_t r = VYL_EcatGetResource(kDev, &a, &b, &c);
          o = Fmt("%d,%d,%d", a, b, c); return r;),
     1252, 0, "EF 03 06 00", 0, "01 00 02 00 03 00", 0, "1,2,3", "VYL_EcatGetResource(0x1,1,2,3) = 0\r\n"},
    {"GetResourceUntouchedOnFailure",
     CALL(int16_t a = 9, b = 9, c = 9; int16_t r = VYL_EcatGetResource(kDev, &a, &b, &c);
          o = Fmt("%d,%d,%d", a, b, c); return r;),
     1252, 0, "EF 03 06 00", 5, "01 00 02 00 03 00", 5, "9,9,9", "VYL_EcatGetResource(0x1,9,9,9) = 5\r\n"},
    {"IOSetOutput", CALL(const uint8_t d[2] = {0xAA, 0x55}; return VYL_EcatIOSetOutput(kDev, 3, d, 4, 2);),
     1253, 0, "EF 03 03 00 04 00 02 00 AA 55", 0, "", 0, "",
     "VYL_EcatIOSetOutput(0x1,devId=3,offset=4,byte_cnt=2) = 0\r\n"},
    {"IOGetOutput",
     CALL(uint8_t d[2] = {}; int16_t r = VYL_EcatIOGetOutput(kDev, 3, d, 4, 2);
          o = Fmt("%02X%02X", d[0], d[1]); return r;),
     1252, 0, "EC 03 02 00 03 00 04 00 02 00", 0, "12 34", 0, "1234",
     "VYL_EcatIOGetOutput(0x1,devId=3,offset=4,byte_cnt=2,0x12) = 0\r\n"},
    {"IOGetInputWithNoBytesAsksForAnEmptyReply",
     CALL(uint8_t d[1] = {0x77}; int16_t r = VYL_EcatIOGetInput(kDev, 3, d, 0, 0); o = Fmt("%02X", d[0]);
          return r;),
     1252, 0, "ED 03 00 00 03 00 00 00 00 00", 0, "", 0, "77",
     "VYL_EcatIOGetInput(0x1,devId=3,offset=0,byte_cnt=0,0x0) = 0\r\n"},
    {"SdoRead",
     CALL(uint8_t v = 9; uint32_t res = 9; int16_t r = VYL_EcatSdoRead(kDev, 1, 0x6061, 0, 1, &v, &res);
          o = Fmt("%d,%u", v, res); return r;),
     1252, 0, "E8 03 05 00 01 00 61 60 00 00 01 00 00 00", 0, "08 00 00 00 00", 0, "8,0",
     "VYL_EcatSdoRead(0x1,devId=1,idx=24673,sub_idx=0,len=1,val,0) = 0\r\n"},
    {"SdoReadUntouchedOnFailure",
     CALL(uint8_t v = 9; uint32_t res = 9; int16_t r = VYL_EcatSdoRead(kDev, 1, 0x6061, 0, 1, &v, &res);
          o = Fmt("%d,%u", v, res); return r;),
     1252, 0, "E8 03 05 00 01 00 61 60 00 00 01 00 00 00", 6, "08 00 00 00 00", 6, "9,9",
     "VYL_EcatSdoRead(0x1,devId=1,idx=24673,sub_idx=0,len=1,val,9) = 6\r\n"},
    {"SdoWritePutsLenAtOffset8",
     CALL(const uint8_t v[2] = {0x0F, 0x00}; uint32_t res = 9;
          int16_t r = VYL_EcatSdoWrite(kDev, 1, 0x6040, 0, 2, v, &res); o = Fmt("%u", res); return r;),
     1252, 0, "E9 03 04 00 01 00 40 60 00 00 00 00 02 00 00 00 0F 00", 0, "03 00 00 00", 0, "3",
     "VYL_EcatSdoWrite(0x1,devId=1,idx=24640,sub_idx=0,len=2,val,3) = 0\r\n"},
    {"GetSaveInfoWritesNoLogLine",
     CALL(uint8_t info[460] = {}; int16_t r = VYL_EcatGetSaveInfo(kDev, 1, 2, info);
          o = Fmt("%d,%d", info[0], info[459]); return r;),
     1252, 0, "F3 03 CC 01 01 00 02 00", 0, "05 " + Z(458) + " 06", 0, "5,6", ""},
    {"AxisSetMode", CALL(return VYL_EcatAxisSetMode(Ax(2), 8);), 1253, 2, "EE 03 08 00", 0, "", 0, "",
     "VYL_EcatAxisSetMode(0x102,8) = 0\r\n"},
    {"AxisGetMode",
     CALL(uint8_t v = 9; int16_t r = VYL_EcatAxisGetMode(Ax(2), &v); o = Fmt("%d", v); return r;), 1252, 2,
     "F2 03 01 00", 0, "08", 0, "8", "VYL_EcatAxisGetMode(0x102,8) = 0\r\n"},
    {"AxisGetErrorCode",
     CALL(uint16_t v = 9; int16_t r = VYL_EcatAxisGetErrorCode(Ax(2), &v); o = Fmt("%d", v); return r;), 1252,
     2, "F1 03 02 00", 0, "10 FF", 0, "65296", "VYL_EcatAxisGetErrorCode(0x102,0xFF10) = 0\r\n"},
    {"AxisGetDi", CALL(uint32_t v = 9; int16_t r = VYL_EcatAxisGetDi(Ax(2), &v); o = Fmt("%u", v); return r;),
     1252, 2, "F0 03 04 00", 0, "03 00 01 00", 0, "65539", "VYL_EcatAxisGetDi(0x102,0x10003) = 0\r\n"},
    {"SetHomePara", CALL(TEcatHomePara p{35, {}, 1, 2, 3}; return VYL_EcatSetHomePara(Ax(2), &p);), 1253, 2,
     "EB 03 23 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00", 0, "", 0, "",
     "VYL_EcatSetHomePara(0x102,35,1,2,3) = 0\r\n"},
    {"GetHomePara",
     CALL(TEcatHomePara p{}; int16_t r = VYL_EcatGetHomePara(Ax(2), &p); o = Fmt("%d,%u", p.method, p.c);
          return r;),
     1252, 2, "EA 03 10 00", 0, "11 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00", 0, "17,3",
     "VYL_EcatGetHomePara(0x102,17,1,2,3) = 0\r\n"},
    {"StartHome", CALL(return VYL_EcatStartHome(Ax(2), 35, 1.5, 2.0, 0.5, 0.0);), 1253, 2,
     "E9 03 23 00 00 00 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 E0 3F " + Z(8), 0,
     "", 0, "", "VYL_EcatStartHome(0x102,35,1.500,2.000,0.500,0.000) = 0\r\n"},
    {"StopHome", CALL(return VYL_EcatStopHome(Ax(2));), 1253, 2, "EA 03", 0, "", 0, "",
     "VYL_EcatStopHome(0x102) = 0\r\n"},
    {"GetHomeSts",
     CALL(uint8_t v = 9; int16_t r = VYL_EcatGetHomeSts(Ax(2), &v); o = Fmt("%d", v); return r;), 1252, 2,
     "EB 03 01 00", 0, "02", 0, "2", "VYL_EcatGetHomeSts(0x102,2) = 0\r\n"},
};

// The name generator reads info.param.name, so a failure is reported as
// Ecat/WireEcatTest.SendsDocumentedBytes/StartHome and not by position. Short names such as Start
// and Stop are enough here because the prefix already sets them apart from other tables; within
// this table a repeated name is rejected by googletest.
INSTANTIATE_TEST_SUITE_P(Ecat, WireEcatTest, ::testing::ValuesIn(kEcatCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
