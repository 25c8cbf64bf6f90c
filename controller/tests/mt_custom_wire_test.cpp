// Wire bytes, results, out-parameters and log lines of the customer extensions on the generic channel
// (1253 write, 1252 read: sub-word first, a read's reply length second).
#include "mt_wire.h"

namespace {

using WireCustomTest = WireTest;

// The suite has its own alias of WireTest so that these rows are listed and filtered under
// WireCustomTest, apart from the other tables that share the fixture.
TEST_P(WireCustomTest, SendsDocumentedBytes) {
    // A row passes only if request, return value, out text and log all match, so changing the
    // format of a log line breaks a row even when its bytes stay the same.
    RunCase(GetParam());
}

// A sub-word has meaning only together with its function code: 0E 00 is PtpSync on 1253 but the
// velocity table read on 1252. PtpSync sends one value per bit set in the low mask byte: 0x0105
// has two, so two values follow, while bit 8 adds none. Its log shows two values whatever was
// sent; for 0x102 the caller's array has one element, so the second is logged as 0 and must not be
// read from the array. The velocity table takes 16+256+256 = 528 bytes, hence the length 10 02,
// and the log lists just the first cnt entries.
const WireCase kCustomCases[] = {
    {"StopEx", CALL(return OEM_MtStopEx(Ax(2), 1.5);), 1253, 2, "21 00 00 00 00 00 00 00 F8 3F", 0, "", 0, "",
     "OEM_MtStopEx(0x102,1.500) = 0\r\n"},
    {"PtpSyncSendsOneValuePerLowBit",
     CALL(const uint32_t v[2] = {100, 200}; return OEM_PtpSync(kDev, 0x0105, v);), 1253, 0,
     "0E 00 05 01 64 00 00 00 C8 00 00 00", 0, "", 0, "", "OEM_PtpSync(0x1,0x105,100,200) = 0\r\n"},
    {"PtpSyncEightAxes",
     CALL(const uint32_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8}; return OEM_PtpSync(kDev, 0x00FF, v);), 1253, 0,
     "0E 00 FF 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00 "
     "00 00",
     0, "", 0, "", "OEM_PtpSync(0x1,0xFF,1,2) = 0\r\n"},
    {"PtpSyncLogsZeroForAValueNotSent",
     CALL(const uint32_t v[1] = {7}; return OEM_PtpSync(kDev, 0x0100 | 0x02, v);), 1253, 0,
     "0E 00 02 01 07 00 00 00", 0, "", 0, "", "OEM_PtpSync(0x1,0x102,7,0) = 0\r\n"},
    {"SHIOGetGatePulseSts",
     CALL(uint32_t a = 9, b = 9; int16_t r = OEM_SHIOGetGatePulseSts(kDev, &a, &b, 1); o = Fmt("%u,%u", a, b);
          return r;),
     1252, 0, "0A 00 08 00 01 00", 0, "05 00 00 00 06 00 00 00", 0, "5,6",
     "OEM_SHIOGetGatePulseSts(0x1,5,6) = 0\r\n"},
    {"SetMinEventTime", CALL(return OEM_MtSetMinEventTime(Ax(2), 1, 2, 3, -4);), 1253, 2,
     "0D 00 01 00 02 00 03 00 FC FF", 0, "", 0, "", "OEM_MtSetMinEventTime(0x102,1,2,3,-4) = 0\r\n"},
    {"GetMinEventTime",
     CALL(uint16_t a = 9, b = 9, c = 9, d = 9; int16_t r = OEM_MtGetMinEventTime(Ax(2), &a, &b, &c, &d);
          o = Fmt("%d,%d,%d,%d", a, b, c, d); return r;),
     1252, 2, "0B 00 08 00", 0, "01 00 02 00 03 00 04 00", 0, "1,2,3,4",
     "OEM_MtGetMinEventTime(0x102) = 0\r\n"},
    {"Comp2DimensSetDataGroup",
     CALL(uint8_t g[48] = {}; g[0] = 1; g[47] = 2; return OEM_Comp2DimensSetDataGroup(kDev, 1, g, 2, 3);),
     1253, 0, "0F 00 01 00 02 00 03 00 01 " + Z(46) + " 02", 0, "", 0, "",
     "OEM_Comp2DimensSetDataGroup(0x1,1,pArrayGroup,2,3) = 0\r\n"},
    {"LaserSetParamTableIdx", CALL(return OEM_LaserSetParamTableIdx(kDev, 2, 1);), 1253, 0,
     "12 00 02 00 01 00", 0, "", 0, "", "OEM_LaserSetParamTableIdx(0x1,2,1) = 0\r\n"},
    {"LaserSetParamTableUnit",
     CALL(TOemLaserUnit u{}; u.gtm = 1.5; u.mf = 2; u.gd = 3; u.k = 4; u.dot = 5; u.low = 6; u.acc = 7;
          u.dec = 8; u.yC = 9; u.yA = 10; u.on = 11; u.off = 12; u.min = 13; u.max = 14; u.sdy = 15;
          u.ovr = 2.0; u.fT = 16; return OEM_LaserSetParamTableUnit(kDev, 1, &u);),
     1253, 0,
     "13 00 01 00 00 00 00 00 00 00 F8 3F 02 00 00 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 "
     "0B 00 00 00 0C 00 00 00 0D 00 00 00 0E 00 00 00 0F 00 00 00 00 00 00 00 00 00 00 40 10 00 " +
         Z(14),
     0, "", 0, "",
     "OEM_LaserSetParamTableUnit(0x1,1,(gtm=1.50,mf=2,gd=3,k=4,dot=5,low=6,acc=7,dec=8,yC=9,yA=10,on=11,off="
     "12,"
     "min=13,max=14,sdy=15,ovr=2.000,fT=16) = 0\r\n"},
    {"LaserGetParamTableUnit",
     CALL(TOemLaserUnit u{}; int16_t r = OEM_LaserGetParamTableUnit(kDev, 1, &u);
          o = Fmt("%g,%d", u.gtm, u.fT); return r;),
     1252, 0, "0D 00 48 00 01 00", 0, "00 00 00 00 00 00 F8 3F " + Z(48) + " 10 00 " + Z(14), 0, "1.5,16",
     "OEM_LaserGetParamTableUnit(0x1,1) = 0\r\n"},
    {"LaserSetCrdVelCompTableLogsTheEntriesUsed",
     CALL(TOemCrdVelCompTable t{}; t.cnt = 2; t.md = 1; t.t[0] = 1.5f; t.p[0] = 2.0f; t.t[1] = 0.5f;
          return OEM_LaserSetCrdVelCompTable(kDev, &t, 1);),
     1253, 0,
     "15 00 01 00 02 00 01 00 " + Z(12) + " 00 00 C0 3F 00 00 00 3F " + Z(248) + " 00 00 00 40 " + Z(252), 0,
     "", 0, "",
     "OEM_LaserSetCrdVelCompTable(0x1,1,cnt=2,md=1,pCompTable) = 0\r\n  0:t=1.5000,p=2.0000\r\n"
     "  1:t=0.5000,p=0.0000\r\n"},
    {"LaserGetCrdVelCompTable",
     CALL(TOemCrdVelCompTable t{}; int16_t r = OEM_LaserGetCrdVelCompTable(kDev, &t, 1);
          o = Fmt("%d,%g", t.cnt, double(t.p[63])); return r;),
     1252, 0, "0E 00 10 02 01 00", 0, "03 00 " + Z(522) + " 00 00 C0 3F", 0, "3,1.5",
     "OEM_LaserGetCrdVelCompTable(0x1,1) = 0\r\n"},
    {"LaserCrdVelCompOnOff", CALL(return OEM_LaserCrdVelCompOnOff(kDev, 1, 2, 3, -1);), 1253, 0,
     "17 00 01 00 02 00 03 00 FF FF", 0, "", 0, "", "OEM_LaserCrdVelCompOnoff(0x1,1,2,3,-1) = 0\r\n"},
    {"GetEstopDITrigSts",
     CALL(int16_t a = 9, b = 9; int16_t r = OEM_MtGetEstopDITrigSts(Ax(2), &a, &b); o = Fmt("%d,%d", a, b);
          return r;),
     1252, 2, "0F 00 04 00", 0, "01 00 00 00", 0, "1,0", "OEM_MtGetEstopDITrigSts(0x102,1,0) = 0\r\n"},
};

// Row names become the last part of the test name, as in
// Custom/WireCustomTest.SendsDocumentedBytes/StopEx, so they must be unique in this table and made
// of letters, digits or underscores. Renaming a row also changes what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Custom, WireCustomTest, ::testing::ValuesIn(kCustomCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
