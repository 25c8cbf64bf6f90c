// Wire bytes, results, out-parameters and log lines of the single-axis family and the homing records.
// Axis handle 0x102 (axis index 1) travels as handle byte 02; device-level exports send byte 00.
#include "mt_wire.h"

#include <cstring>

namespace {

using WireAxisTest = WireTest;

// Makes one export call per table row against the emulator and compares everything that can be
// seen of it: the command number, the handle byte, the argument bytes, the result, the output
// values and the log line. A row also carries the status and reply bytes the emulator gives back,
// so reads are tested with known data. The suite is an alias of the shared wire fixture, which
// gives this table a suite name of its own while the steps stay in RunCase. A new export therefore
// needs only a new row.
TEST_P(WireAxisTest, SendsDocumentedBytes) { RunCase(GetParam()); }

// After the name and the call, a row lists the command number, the handle byte, the request bytes,
// the controller's status, its reply bytes, the expected result, the outputs as text and the log
// line. Numbers travel low byte first: -1000 is 18 FC FF FF, and the reply 01 02 03 04 reads as
// 0x04030201 = 67305985. Z(n) stands for n zero bytes. Output variables mostly start at 9, a value
// their replies do not contain, so an output the export forgot to write shows in the text.
const WireCase kAxisCases[] = {
    {"LmtOnOff", CALL(return VYL_MtLmtOnOff(Ax(2), 1, -1);), 20, 2, "01 00 FF FF", 0, "", 0, "",
     "VYL_MtLmtOnOff(0x102,1,-1) = 0\r\n"},
    {"LmtSns", CALL(return VYL_MtLmtSns(Ax(2), 1, 0);), 21, 2, "01 00 00 00", 0, "", 0, "",
     "VYL_MtLmtSns(0x102,1,0) = 0\r\n"},
    {"GetLmtOnOff", CALL(int16_t p = 9, n = 9; int16_t r = VYL_MtGetLmtOnOff(Ax(2), &p, &n);
                         o = Fmt("%d,%d", p, n); return r;),
     46, 2, "", 0, "01 00 00 00", 0, "1,0", "VYL_MtGetLmtOnOff(0x102,1,0) = 0\r\n"},
    {"GetLmtSns", CALL(int16_t p = 9; uint16_t n = 9; int16_t r = VYL_MtGetLmtSns(Ax(2), &p, &n);
                       o = Fmt("%d,%d", p, n); return r;),
     47, 2, "", 0, "00 00 01 00", 0, "0,1", "VYL_MtGetLmtSns(0x102,0,1) = 0\r\n"},
    {"AlarmOnOff", CALL(return VYL_MtAlarmOnOff(Ax(2), 1);), 22, 2, "01 00", 0, "", 0, "",
     "VYL_MtAlarmOnOff(0x102,1) = 0\r\n"},
    {"AlarmSns", CALL(return VYL_MtAlarmSns(Ax(2), 0);), 23, 2, "00 00", 0, "", 0, "",
     "VYL_MtAlarmSns(0x102,0) = 0\r\n"},
    {"GetAlarmOnOff", CALL(int16_t v = 9; int16_t r = VYL_MtGetAlarmOnOff(Ax(2), &v); o = Fmt("%d", v); return r;),
     48, 2, "", 0, "01 00", 0, "1", "VYL_MtGetAlarmOnOff(0x102,1) = 0\r\n"},
    {"GetAlarmSns", CALL(int16_t v = 9; int16_t r = VYL_MtGetAlarmSns(Ax(2), &v); o = Fmt("%d", v); return r;),
     49, 2, "", 0, "FF FF", 0, "-1", "VYL_MtGetAlarmSns(0x102,-1) = 0\r\n"},
    {"SwLmtOnOff", CALL(return VYL_MtSwLmtOnOff(Ax(2), 1);), 24, 2, "01 00", 0, "", 0, "",
     "VYL_MtSwLmtOnOff(0x102,1) = 0\r\n"},
    {"SwLmtValue", CALL(return VYL_MtSwLmtValue(Ax(2), 1000, -1000);), 25, 2, "E8 03 00 00 18 FC FF FF", 0, "", 0,
     "", "VYL_MtSwLmtValue(0x102,1000,-1000) = 0\r\n"},
    {"GetSwLmtOnOff", CALL(int16_t v = 9; int16_t r = VYL_MtGetSwLmtOnOff(Ax(2), &v); o = Fmt("%d", v); return r;),
     50, 2, "", 0, "01 00", 0, "1", "VYL_MtGetSwLmtOnOff(0x102,1) = 0\r\n"},
    {"GetSwLmtValue", CALL(int32_t p = 9, n = 9; int16_t r = VYL_MtGetSwLmtValue(Ax(2), &p, &n);
                           o = Fmt("%d,%d", p, n); return r;),
     51, 2, "", 0, "10 27 00 00 F0 D8 FF FF", 0, "10000,-10000", "VYL_MtGetSwLmtValue(0x102,10000,-10000) = 0\r\n"},
    {"SetLmtCfg", CALL(return VYL_MtSetLmtCfg(Ax(2), 1, 2, 3, -4);), 61, 2, "01 00 02 00 03 00 FC FF", 0, "", 0, "",
     "VYL_MtSetLmtCfg(0x102,1,2,3,-4) = 0\r\n"},
    {"SetAlarmCfg", CALL(return VYL_MtSetAlarmCfg(Ax(2), 5, 6);), 62, 2, "05 00 06 00", 0, "", 0, "",
     "VYL_MtSetAlarmCfg(0x102,5,6) = 0\r\n"},
    {"SetSafePara", CALL(TSafePara p{1.5, 2.0, 3.0}; return VYL_MtSetSafePara(Ax(2), &p);), 26, 2,
     "00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 40", 0, "", 0, "",
     "VYL_MtSetSafePara(0x102,estpDec=1.50,maxAcc=3.00,maxVel=2.00) = 0\r\n"},
    {"GetSafePara", CALL(TSafePara p{}; int16_t r = VYL_MtGetSafePara(Ax(2), &p);
                         o = Fmt("%.2f,%.2f,%.2f", p.estpDec, p.maxVel, p.maxAcc); return r;),
     27, 2, "", 0, "00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 40", 0,
     "1.50,2.00,3.00", "VYL_MtGetSafePara(0x102,*) = 0\r\n"},
    {"SetSvOn", CALL(return VYL_MtSetSvOn(Ax(2));), 29, 2, "", 0, "", 0, "", "VYL_MtSetSvOn(0x102) = 0\r\n"},
    {"SetSvOff", CALL(return VYL_MtSetSvOff(Ax(2));), 30, 2, "", 0, "", 0, "", "VYL_MtSetSvOff(0x102) = 0\r\n"},
    {"SetSvClr", CALL(return VYL_MtSetSvClr(Ax(2), 1);), 6, 2, "01 00", 0, "", 0, "",
     "VYL_MtSetSvClr(0x102,1) = 0\r\n"},
    {"SetCaptSns", CALL(return VYL_MtSetCaptSns(Ax(2), 1, 2, 3);), 34, 2, "01 00 02 00 03 00", 0, "", 0, "",
     "VYL_MtSetCaptSns(0x102,1,2,3) = 0\r\n"},
    {"GetCaptSns", CALL(int16_t a = 9, b = 9, c = 9; int16_t r = VYL_MtGetCaptSns(Ax(2), &a, &b, &c);
                        o = Fmt("%d,%d,%d", a, b, c); return r;),
     56, 2, "", 0, "01 00 02 00 03 00", 0, "1,2,3", "VYL_MtGetCaptSns(0x102,1,2,3) = 0\r\n"},
    {"SetCapt", CALL(return VYL_MtSetCapt(Ax(2));), 35, 2, "", 0, "", 0, "", "VYL_MtSetCapt(0x102) = 0\r\n"},
    {"ClrCaptSts", CALL(return VYL_MtClrCaptSts(Ax(2));), 64, 2, "", 0, "", 0, "",
     "VYL_MtClrCaptSts(0x102) = 0\r\n"},
    {"GetCaptPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetCaptPos(Ax(2), &v); o = Fmt("%d", v); return r;),
     36, 2, "", 0, "40 E2 01 00", 0, "123456", "VYL_MtGetCaptPos(0x102,123456) = 0\r\n"},
    {"SetAdvCaptParam", CALL(TAdvCaptPara p{1, 2, 3, 4, 100000}; return VYL_MtSetAdvCaptParam(kDev, &p, 1);), 1043,
     0, "01 00 01 00 02 00 03 00 04 00 A0 86 01 00", 0, "", 0, "",
     "VYL_MtSetAdvCaptParam(0x1,idx=1,src=2,trigIdx=3,flt=4,trigV=100000,1) = 0\r\n"},
    {"ClrAdvCaptSts", CALL(return VYL_MtClrAdvCaptSts(kDev, 2);), 1044, 0, "02 00", 0, "", 0, "",
     "VYL_MtClrAdvCaptSts(0x1,2) = 0\r\n"},
    {"GetAdvCaptPos", CALL(int16_t s = 9; int32_t p[2] = {9, 9}; int16_t r = VYL_MtGetAdvCaptPos(kDev, &s, p, 3);
                           o = Fmt("%d,%d,%d", s, p[0], p[1]); return r;),
     1045, 0, "03 00", 0, "01 00 0A 00 00 00 F6 FF FF FF", 0, "1,10,-10",
     "VYL_MtGetAdvCaptPos(0x1,1,p0=10,p1=-10,3) = 0\r\n"},
    {"GetSts", CALL(int16_t v = 9; int16_t r = VYL_MtGetSts(Ax(2), &v); o = Fmt("%d", v); return r;), 37, 2, "", 0,
     "01 04", 0, "1025", "VYL_MtGetSts(0x102,0x401) = 0\r\n"},
    {"ClrError", CALL(return VYL_MtClrError(Ax(2));), 38, 2, "", 0, "", 0, "", "VYL_MtClrError(0x102) = 0\r\n"},
    {"ClrErrorEx", CALL(return VYL_MtClrErrorEx(Ax(2), 1);), 1061, 2, "01 00", 0, "", 0, "",
     "VYL_MtClrErrorEx(0x102,1) = 0\r\n"},
    {"ClrStsByBits", CALL(return VYL_MtClrStsByBits(Ax(2), 0x0404);), 65, 2, "04 04", 0, "", 0, "",
     "VYL_MtClrStsByBits(0x102,0x404) = 0\r\n"},
    {"GetStsPack", CALL(TAxisStsPack p{}; int16_t r = VYL_MtGetStsPack(Ax(2), 4, &p);
                        o = Fmt("%u,%u,%u", p.data[0], p.gpo, p.gpi); return r;),
     52, 2, "04 00", 0, "05 " + Z(71) + " 11 00 00 00 22 00 00 00", 0, "5,17,34",
     "VYL_MtGetStsPack(0x102,4,gpi=0x22,gpo=0x11) = 0\r\n"},
    {"GetStsPack8", CALL(TAxisStsPack8 p{}; int16_t r = VYL_MtGetStsPack8(Ax(2), &p); o = Fmt("%u", p.data[151]);
                         return r;),
     1059, 2, "", 0, Z(151) + " 7F", 0, "127", "VYL_MtGetStsPack8(0x102,*) = 0\r\n"},
    {"GetStsPack12", CALL(TAxisStsPack12 p{}; int16_t r = VYL_MtGetStsPack12(Ax(2), &p);
                          o = Fmt("%u", p.data[223]); return r;),
     1008, 2, "", 0, Z(223) + " 7F", 0, "127", "VYL_MtGetStsPack12(0x102,*) = 0\r\n"},
    {"GetStsPack12Ex", CALL(TAxisStsPack12Ex p{}; int16_t r = VYL_MtGetStsPack12Ex(Ax(2), &p);
                            o = Fmt("%u", p.data[387]); return r;),
     1155, 2, "", 0, Z(387) + " 7F", 0, "127", "VYL_MtGetStsPack12Ex(0x102,*) = 0\r\n"},
    {"GetMotionIO", CALL(uint32_t v = 9; int16_t r = VYL_MtGetMotionIO(Ax(2), &v); o = Fmt("%u", v); return r;), 40,
     2, "", 0, "0F 00 00 00", 0, "15", "VYL_MtGetMotionIO(0x102,15) = 0\r\n"},
    {"GetMotionIOLogical", CALL(uint32_t v = 9; int16_t r = VYL_MtGetMotionIOLogical(Ax(2), &v); o = Fmt("%u", v);
                                return r;),
     1070, 2, "", 0, "0F 00 00 00", 0, "15", "VYL_MtGetMotionIOLogical(0x102,0xF) = 0\r\n"},
    {"SetStepMode", CALL(return VYL_MtSetStepMode(Ax(2), 1, 0);), 39, 2, "01 00 00 00", 0, "", 0, "",
     "VYL_MtSetStepMode(0x102,1,0) = 0\r\n"},
    {"GetStepMode", CALL(int16_t a = 9, b = 9; int16_t r = VYL_MtGetStepMode(Ax(2), &a, &b);
                         o = Fmt("%d,%d", a, b); return r;),
     57, 2, "", 0, "01 00 01 00", 0, "1,1", "VYL_MtGetStepMode(0x102,1,1) = 0\r\n"},
    {"SetStepFilter", CALL(return VYL_MtSetStepFilter(Ax(2), 7);), 63, 2, "07 00", 0, "", 0, "",
     "VYL_MtSetStepFilter(0x102,7) = 0\r\n"},
    {"GetStepFilter", CALL(uint16_t v = 9; int16_t r = VYL_MtGetStepFilter(Ax(2), &v); o = Fmt("%u", v); return r;),
     66, 2, "", 0, "07 00", 0, "7", "VYL_MtGetStepFilter(0x102,7) = 0\r\n"},
    {"SetAxisVelFilter", CALL(return VYL_MtSetAxisVelFilter(Ax(2), 3);), 214, 2, "03 00", 0, "", 0, "",
     "VYL_MtSetAxisVelFilter(0x102,3) = 0\r\n"},
    {"GetAxisVelFilter", CALL(uint16_t v = 9; int16_t r = VYL_MtGetAxisVelFilter(Ax(2), &v); o = Fmt("%u", v);
                              return r;),
     215, 2, "", 0, "03 00", 0, "3", "VYL_MtGetAxisVelFilter(0x102,3) = 0\r\n"},
    {"SetPrfCoe", CALL(return VYL_MtSetPrfCoe(Ax(2), 0.5);), 216, 2, "00 00 00 00 00 00 E0 3F", 0, "", 0, "",
     "VYL_MtSetPrfCoe(0x102,0.50000) = 0\r\n"},
    {"GetPrfCoe", CALL(double v = 9; int16_t r = VYL_MtGetPrfCoe(Ax(2), &v); o = Fmt("%g", v); return r;), 217, 2,
     "", 0, "00 00 00 00 00 00 E0 3F", 0, "0.5", "VYL_MtGetPrfCoe(0x102,0.5000) = 0\r\n"},
    {"SetEncCoe", CALL(return VYL_MtSetEncCoe(Ax(2), 2.0);), 218, 2, "00 00 00 00 00 00 00 40", 0, "", 0, "",
     "VYL_MtSetEncCoe(0x102,2.00000) = 0\r\n"},
    {"GetEncCoe", CALL(double v = 9; int16_t r = VYL_MtGetEncCoe(Ax(2), &v); o = Fmt("%g", v); return r;), 219, 2,
     "", 0, "00 00 00 00 00 00 00 40", 0, "2", "VYL_MtGetEncCoe(0x102,2.00000) = 0\r\n"},
    {"PrfConfigSends24Bytes", CALL(return VYL_MtPrfConfig(Ax(2), 1, 2, -3);), 200, 2,
     "01 00 02 00 FD FF FF FF " + Z(16), 0, "", 0, "", "VYL_MtPrfConfig(0x102,1,2,-3) = 0\r\n"},
    {"GetPrfConfig", CALL(int16_t a = 9, b = 9; uint32_t c = 9; int16_t r = VYL_MtGetPrfConfig(Ax(2), &a, &b, &c);
                          o = Fmt("%d,%d,%u", a, b, c); return r;),
     44, 2, "", 0, "01 00 02 00 03 00 00 00", 0, "1,2,3", "VYL_MtGetPrfConfig(0x102,1,2,3) = 0\r\n"},
    {"SetPrfMode", CALL(return VYL_MtSetPrfMode(Ax(2), 1);), 201, 2, "01 00", 0, "", 0, "",
     "VYL_MtSetPrfMode(0x102,1) = 0\r\n"},
    {"GetPrfMode", CALL(int16_t v = 9; int16_t r = VYL_MtGetPrfMode(Ax(2), &v); o = Fmt("%d", v); return r;), 202,
     2, "", 0, "01 00", 0, "1", "VYL_MtGetPrfMode(0x102,1) = 0\r\n"},
    {"SetPtpPara", CALL(TPtpPara p{0.5, 0.25, 1.0, 2.0, 3, {}}; return VYL_MtSetPtpPara(Ax(2), &p);), 203, 2,
     "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 D0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 03 00 " +
         Z(6),
     0, "", 0, "", "VYL_MtSetPtpPara(0x102,acc=0.50,dec=0.25,endVel=2.00,smoothCoef=3,startVel=1.00)=0\r\n"},
    {"GetPtpPara", CALL(TPtpPara p{}; int16_t r = VYL_MtGetPtpPara(Ax(2), &p);
                        o = Fmt("%g,%g,%g,%g,%d", p.acc, p.dec, p.startVel, p.endVel, p.smoothCoef); return r;),
     204, 2, "", 0,
     "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 D0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 03 00 " +
         Z(6),
     0, "0.5,0.25,1,2,3", "VYL_MtGetPtpPara(0x102,*) = 0\r\n"},
    {"SetJogPara", CALL(TJogPara p{0.5, 0.25, 0}; return VYL_MtSetJogPara(Ax(2), &p);), 212, 2,
     "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 D0 3F " + Z(8), 0, "", 0, "",
     "VYL_MtSetJogPara(0x102,pAxPara:acc=0.500000,dec=0.250000,smoothCoef=0.000000) = 0\r\n"},
    {"GetJogPara", CALL(TJogPara p{}; int16_t r = VYL_MtGetJogPara(Ax(2), &p);
                        o = Fmt("%g,%g,%g", p.acc, p.dec, p.smoothCoef); return r;),
     213, 2, "", 0, "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 D0 3F " + Z(8), 0, "0.5,0.25,0",
     "VYL_MtGetJogPara(0x102,*) = 0\r\n"},
    {"SetVel", CALL(return VYL_MtSetVel(Ax(2), 12.5);), 205, 2, "00 00 00 00 00 00 29 40", 0, "", 0, "",
     "VYL_MtSetVel(0x102,12.50000) = 0\r\n"},
    {"GetVel", CALL(double v = 9; int16_t r = VYL_MtGetVel(Ax(2), &v); o = Fmt("%g", v); return r;), 206, 2, "", 0,
     "00 00 00 00 00 00 29 40", 0, "12.5", "VYL_MtGetVel(0x102,12.50000) = 0\r\n"},
    {"GetPrfVel", CALL(double v = 9; int16_t r = VYL_MtGetPrfVel(Ax(2), &v); o = Fmt("%g", v); return r;), 43, 2,
     "", 0, "00 00 00 00 00 00 F8 BF", 0, "-1.5", "VYL_MtGetPrfVel(0x102,-1.500) = 0\r\n"},
    {"SetPtpTgtPos", CALL(return VYL_MtSetPtpTgtPos(Ax(2), -100);), 207, 2, "9C FF FF FF", 0, "", 0, "",
     "VYL_MtSetPtpTgtPos(0x102,-100) = 0\r\n"},
    {"GetPtpTgtPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetPtpTgtPos(Ax(2), &v); o = Fmt("%d", v); return r;),
     208, 2, "", 0, "9C FF FF FF", 0, "-100", "VYL_MtGetPtpTgtPos(0x102,-100) = 0\r\n"},
    {"GetPrfPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetPrfPos(Ax(2), &v); o = Fmt("%d", v); return r;), 28, 2,
     "", 0, "01 02 03 04", 0, "67305985", "VYL_MtGetPrfPos(0x102,67305985) = 0\r\n"},
    {"GetCmdPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetCmdPos(Ax(2), &v); o = Fmt("%d", v); return r;), 42, 2,
     "", 0, "FF FF FF FF", 0, "-1", "VYL_MtGetCmdPos(0x102,-1) = 0\r\n"},
    {"GetEncPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetEncPos(Ax(2), &v); o = Fmt("%d", v); return r;), 53, 2,
     "", 0, "64 00 00 00", 0, "100", "VYL_MtGetEncPos(0x102,100) = 0\r\n"},
    {"GetAxisPos", CALL(int32_t v = 9; int16_t r = VYL_MtGetAxisPos(Ax(2), &v); o = Fmt("%d", v); return r;), 33,
     2, "", 0, "65 00 00 00", 0, "101", "VYL_MtGetAxisPos(0x102,101) = 0\r\n"},
    {"ZeroPos", CALL(return VYL_MtZeroPos(Ax(2));), 31, 2, "", 0, "", 0, "", "VYL_MtZeroPos(0x102) = 0\r\n"},
    {"SetAxisPos", CALL(return VYL_MtSetAxisPos(Ax(2), 5);), 32, 2, "05 00 00 00", 0, "", 0, "",
     "VYL_MtSetAxisPos(0x102,5) = 0\r\n"},
    {"SetEncPos", CALL(return VYL_MtSetEncPos(Ax(2), 6);), 59, 2, "06 00 00 00", 0, "", 0, "",
     "VYL_MtSetEncPos(0x102,6) = 0\r\n"},
    {"SetPosErrLmt", CALL(return VYL_MtSetPosErrLmt(Ax(2), 100);), 54, 2, "64 00 00 00", 0, "", 0, "",
     "VYL_MtSetPosErrLmt(0x102,100) = 0\r\n"},
    {"GetPosErrLmt", CALL(int32_t v = 9; int16_t r = VYL_MtGetPosErrLmt(Ax(2), &v); o = Fmt("%d", v); return r;),
     55, 2, "", 0, "64 00 00 00", 0, "100", "VYL_MtGetPosErrLmt(0x102,100) = 0\r\n"},
    {"Update", CALL(return VYL_MtUpdate(Ax(2));), 209, 2, "", 0, "", 0, "", "VYL_MtUpdate(0x102) = 0\r\n"},
    {"UpdateMulti", CALL(return VYL_MtUpdateMulti(0x100, 5);), 1005, 0, "05 00 00 00", 0, "", 0, "",
     "VYL_MtUpdateMulti(0x100,0x5) = 0\r\n"},
    {"StopMulti", CALL(return VYL_MtStopMulti(0x100, 0x30);), 1006, 0, "30 00 00 00", 0, "", 0, "",
     "VYL_MtStopMulti(0x100,0x30) = 0\r\n"},
    {"Stop", CALL(return VYL_MtStop(Ax(2));), 210, 2, "", 0, "", 0, "", "VYL_MtStop(0x102) = 0\r\n"},
    {"Estp", CALL(return VYL_MtEstp(Ax(2));), 211, 2, "", 0, "", 0, "", "VYL_MtEstp(0x102) = 0\r\n"},
    {"AbruptStop", CALL(return VYL_MtAbruptStop(Ax(2));), 1069, 2, "", 0, "", 0, "",
     "VYL_MtAbruptStop(0x102) = 0\r\n"},
    {"SetAxisArrivalPara", CALL(return VYL_MtSetAxisArrivalPara(Ax(2), 10, 20);), 67, 2, "0A 00 00 00 14 00 00 00",
     0, "", 0, "", "VYL_MtSetAxisArrivalPara(0x102,10,20) = 0\r\n"},
    {"GetAxisArrivalPara", CALL(int32_t a = 9, b = 9; int16_t r = VYL_MtGetAxisArrivalPara(Ax(2), &a, &b);
                                o = Fmt("%d,%d", a, b); return r;),
     68, 2, "", 0, "0A 00 00 00 14 00 00 00", 0, "10,20", "VYL_MtGetAxisArrivalPara(0x102,10,20) = 0\r\n"},
    {"SetEstopDI", CALL(return VYL_MtSetEstopDI(Ax(2), 5, 1);), 1042, 2, "05 00 01 00", 0, "", 0, "",
     "VYL_MtSetEstopDI(0x102,5,1)=0\r\n"},
    {"GetEstopDI", CALL(uint16_t a = 9, b = 9; int16_t r = VYL_MtGetEstopDI(Ax(2), &a, &b); o = Fmt("%u,%u", a, b);
                        return r;),
     1051, 2, "", 0, "05 00 01 00", 0, "5,1", "VYL_MtGetEstopDI(0x102,5,1) = 0\r\n"},
    {"SetEstopDIMask", CALL(return VYL_MtSetEstopDIMask(Ax(2), 0xF0, 0x0F);), 1255, 2, "F0 00 00 00 0F 00 00 00", 0,
     "", 0, "", "VYL_MtSetEstopDIMask(0x102,0xF0,0xF) = 0\r\n"},
    {"GetEstopDIMask", CALL(uint32_t a = 9, b = 9; int16_t r = VYL_MtGetEstopDIMask(Ax(2), &a, &b);
                            o = Fmt("%u,%u", a, b); return r;),
     1256, 2, "", 0, "F0 00 00 00 0F 00 00 00", 0, "240,15", "VYL_MtGetEstopDIMask(0x102,0xF0,0xF) = 0\r\n"},
    {"SetPtpComparePara", CALL(return VYL_MtSetPtpComparePara(Ax(2), 1, 2, 0.5);), 1156, 2,
     "01 00 02 00 00 00 00 00 00 00 00 00 E0 3F", 0, "", 0, "", "VYL_MtSetPtpComparePara(0x102,1,2,0.500) = 0\r\n"},
    {"GetPtpCompareSts", CALL(uint16_t a = 9, b = 9; int16_t r = VYL_MtGetPtpCompareSts(Ax(2), &a, &b);
                              o = Fmt("%u,%u", a, b); return r;),
     1157, 2, "", 0, "01 00 02 00", 0, "1,2", "VYL_MtGetPtpCompareSts(0x102,)=0\r\n"},
    {"GetTrapTime", CALL(double t[4] = {}; int16_t r = VYL_MtGetTrapTime(Ax(2), t);
                         o = Fmt("%g,%g,%g,%g", t[0], t[1], t[2], t[3]); return r;),
     1252, 2, "05 00 20 00", 0, "00 00 00 00 00 00 24 40 00 00 00 00 00 00 04 40 " + Z(8) +
                                    " 00 00 00 00 00 00 F0 3F",
     0, "10,2.5,0,1", "VYL_MtGetTrapTime(0x102,t=10.00,left=2.50) = 0\r\n"},
    {"SetDIBitRevs", CALL(return VYL_SetDIBitRevs(kDev, 3, 1);), 1052, 0, "03 00 01 00", 0, "", 0, "",
     "VYL_SetDIBitRevs(3,1)=0\r\n"},
    {"GetDIBitRevs", CALL(int16_t v = 9; int16_t r = VYL_GetDIBitRevs(kDev, 3, &v); o = Fmt("%d", v); return r;),
     1053, 0, "03 00", 0, "01 00", 0, "1", "VYL_GetDIBitRevs(0x1,3,1) = 0\r\n"},
    {"SetDOBitRevs", CALL(return VYL_SetDOBitRevs(kDev, 4, 0);), 1054, 0, "04 00 00 00", 0, "", 0, "",
     "VYL_SetDOBitRevs(4,0)=0\r\n"},
    {"GetDOBitRevs", CALL(int16_t v = 9; int16_t r = VYL_GetDOBitRevs(kDev, 4, &v); o = Fmt("%d", v); return r;),
     1055, 0, "04 00", 0, "00 00", 0, "0", "VYL_GetDOBitRevs(0x1,4,0) = 0\r\n"},
    {"SetDOBitAutoReverse", CALL(return VYL_SetDOBitAutoReverse(kDev, 1, 2, 3);), 1058, 0, "01 00 02 00 03 00", 0,
     "", 0, "", "VYL_SetDOBitAutoReverse(1,2,3)=0\r\n"},
    {"SetDOBitRevsEx", CALL(return VYL_SetDOBitRevsEx(kDev, 1, 2, 3, -1);), 1246, 0, "01 00 02 00 03 00 FF FF", 0,
     "", 0, "", "VYL_SetDOBitRevsEx(0x1,1,2,3,-1) = 0\r\n"},
    {"GetDOBitRevsEx", CALL(int16_t v = 9; int16_t r = VYL_GetDOBitRevsEx(kDev, 1, 2, 3, &v); o = Fmt("%d", v);
                            return r;),
     1247, 0, "01 00 02 00 03 00", 0, "01 00", 0, "1", "VYL_GetDOBitRevsEx(0x1,1,2,3,1) = 0\r\n"},
    {"SetDIBitRevsEx", CALL(return VYL_SetDIBitRevsEx(kDev, 1, 2, 3, 1);), 1253, 0, "1D 00 01 00 02 00 03 00 01 00",
     0, "", 0, "", "VYL_SetDIBitRevsEx(0x1,1,2,3,1) = 0\r\n"},
    {"GetDIBitRevsEx", CALL(int16_t v = 9; int16_t r = VYL_GetDIBitRevsEx(kDev, 1, 2, 3, &v); o = Fmt("%d", v);
                            return r;),
     1252, 0, "11 00 02 00 01 00 02 00 03 00", 0, "01 00", 0, "1", "VYL_GetDIBitRevsEx(0x1,1,2,3,1) = 0\r\n"},
    {"SetDIFilter", CALL(return VYL_SetDIFilter(kDev, 1, 2, 3, 50);), 1253, 0, "07 00 01 00 02 00 03 00 32 00", 0,
     "", 0, "", "VYL_SetDIFilter(0x1,1,2,3,50) = 0\r\n"},
    {"GetDIFilter", CALL(int16_t v = 9; int16_t r = VYL_GetDIFilter(kDev, 1, 2, 3, &v); o = Fmt("%d", v); return r;),
     1252, 0, "06 00 02 00 01 00 02 00 03 00", 0, "32 00", 0, "50", "VYL_GetDIFilter(0x1,1,2,3,50) = 0\r\n"},
    {"SetDioMapping", CALL(const uint8_t e[6] = {1, 2, 3, 4, 5, 6}; return VYL_SetDioMapping(kDev, e);), 1076, 0,
     "01 02 03 04 05 06", 0, "", 0, "", "VYL_SetDioMapping(0x1,1,2,3,4,5,6) = 0\r\n"},
    {"GetAllDioMapping", CALL(uint8_t t[48] = {}; int16_t r = VYL_GetAllDioMapping(kDev, t);
                              o = Fmt("%u,%u", t[0], t[47]); return r;),
     1077, 0, "", 0, "01 " + Z(46) + " 30", 0, "1,48", "VYL_GetAllDioMapping(0x1,*) = 0\r\n"},
    {"ClrAllDioMappingSendsHandleByte0", CALL(return VYL_ClrAllDioMapping(kDev);), 1078, 0, "", 0, "", 0, "",
     "VYL_ClrAllDioMapping(0x1) = 0\r\n"},
    {"SetPWMPort", CALL(return VYL_SetPWMPort(kDev, 1, 2, 3);), 1253, 0, "18 00 01 00 02 00 03 00", 0, "", 0, "",
     "VYL_SetPWMPort(0x1,1,2,3) = 0\r\n"},
    {"GetPWMPort", CALL(int16_t a = 9, b = 9; int16_t r = VYL_GetPWMPort(kDev, &a, &b, 2); o = Fmt("%d,%d", a, b);
                        return r;),
     1252, 0, "10 00 04 00 02 00", 0, "0A 00 14 00", 0, "10,20", "VYL_GetPWMPort(0x1,10,20,2) = 0\r\n"},
    {"SetProfilePeriod", CALL(return VYL_SetProfilePeriod(kDev, 500);), 1165, 0, "F4 01", 0, "", 0, "",
     "VYL_SetProfilePeriod(0x1,500)=0\r\n"},
    {"GetProfilePeriod", CALL(uint16_t v = 9; int16_t r = VYL_GetProfilePeriod(kDev, &v); o = Fmt("%u", v);
                              return r;),
     1166, 0, "", 0, "F4 01", 0, "500", "VYL_GetProfilePeriod(0x1,500) = 0\r\n"},
    // Homing sensor and record.
    {"HomeSns", CALL(return VYL_MtHomeSns(Ax(2), 1);), 1090, 2, "01 00", 0, "", 0, "",
     "VYL_MtHomeSns(0x102,1) = 0\r\n"},
    {"GetHomeSns", CALL(int16_t v = 9; int16_t r = VYL_MtGetHomeSns(Ax(2), &v); o = Fmt("%d", v); return r;), 1091,
     2, "", 0, "01 00", 0, "1", "VYL_MtGetHomeSns(0x102,*) = 0\r\n"},
    {"GetHomePara", CALL(THomeSetting h{}; int16_t r = VYL_MtGetHomePara(Ax(2), &h);
                         o = Fmt("%d,%d,%d,%g,%u,%d", h.mode, h.dir, h.offset, h.scan1stVel, h.zEdge, h.safeLen);
                         return r;),
     16, 2, "", 0,
     "02 00 FF FF 64 00 00 00 00 00 00 00 00 00 14 40 " + Z(16) + " 00 00 00 01 " + Z(8) + " 07 00 00 00 " + Z(8),
     0, "2,-1,100,5,1,7", "VYL_MtGetHomePara(0x102,THomeSetting) = 0\r\n"},
    {"SetHomeParaLogsFourLines",
     CALL(THomeSetting h{}; h.mode = 2; h.dir = -1; h.offset = 100; h.scan1stVel = 5.0; h.scan2ndVel = 2.0;
          h.acc = 0.5; h.reScanEn = 1; h.homeEdge = 2; h.lmtEdge = 3; h.zEdge = 4; h.iniRetPos = 5;
          h.retSwOffset = 6; h.safeLen = 7; h.usePreSetPtpPara = 1; h.reserved[6] = 0xEE;
          return VYL_MtSetHomePara(Ax(2), &h);),
     2, 2,
     "02 00 FF FF 64 00 00 00 00 00 00 00 00 00 14 40 00 00 00 00 00 00 00 40 00 00 00 00 00 00 E0 3F "
     "01 02 03 04 05 00 00 00 06 00 00 00 07 00 00 00 01 00 00 00 00 00 00 EE",
     0, "", 0, "",
     "VYL_MtSetHomePara(0x102,THomeSetting) = 0\r\n"
     "\tpHomePara:dir= -1,homeEdge= 2,iniRetPos= 5,lmtEdge= 3,mode= 2,offset= 100\r\n"
     "\tpHomePara:reScanEn= 1,retSwOffset= 6,safeLen= 7,zEdge= 4,scan1stVel= 5.000000,scan2ndVel= 2.000000\r\n"
     "\tpHomePara:acc= 0.500000,usePreSetPtpPara= 1\r\n"},
    // A controller status passes through; the log line shows it.
    {"ControllerStatusPassesThrough", CALL(return VYL_MtSetVel(Ax(2), 1.0);), 205, 2, "00 00 00 00 00 00 F0 3F", 14,
     "", 14, "", "VYL_MtSetVel(0x102,1.00000) = 14\r\n"},
};

// Each row becomes a test of its own, such as Axis/WireAxisTest.SendsDocumentedBytes/GetVel, so
// one wrong row fails alone and can be run by itself with a filter. Row names must stay unique and
// free of spaces and punctuation, since GoogleTest rejects other names when it registers the
// tests.
INSTANTIATE_TEST_SUITE_P(Axis, WireAxisTest, ::testing::ValuesIn(kAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
