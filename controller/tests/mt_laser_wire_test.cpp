// Wire bytes, results, out-parameters and log lines of the immediate laser, high-speed IO, PWM and
// advanced buffered-IO exports.
#include "mt_wire.h"

namespace {


using WireLaserTest = WireTest;

// Runs the rows of kLaserCases one test at a time. The two time-array rows take their record,
// request bytes and log text from Profile, ProfileBytes and ProfileLog, which share one rule:
// entry i holds i and 2i. Changing that rule in one helper means changing it in the other two.
TEST_P(WireLaserTest, SendsDocumentedBytes) {
    // A mismatch in one row leaves the other rows running, as gtest counts each row as a separate
    // test.
    RunCase(GetParam());
}

// A time-array record with `count` in its count field and entries i -> (t = i, p = 2i) for i < 40.
TLaserPower Profile(int16_t count) {
    // The braces zero the whole record, so a member not set below goes out as zeros and not as
    // leftover stack content, which ProfileBytes could not predict.
    TLaserPower p{};
    // All 40 entries are filled whatever count is, because the whole record is sent each time: the
    // requests for count 2 and count 50 differ in their last word alone.
    for (int i = 0; i < 40; ++i) {
        p.t[i] = int16_t(i);
        // Twice the time value, so from entry 1 on the two arrays differ and exchanging them would
        // change the bytes.
        p.p[i] = int16_t(2 * i);
    }
    // Stored as given, even above 40. One row passes 50 to show that the count reaches the wire
    // unchanged while the log stops after 40 entries.
    p.count = count;
    return p;
}

// Request bytes for a Profile record: the call's argument 1 as 01 00, 40 words of t, 40 words of p
// and the count, together 2 + 80 + 80 + 2 = 164 bytes.
std::string ProfileBytes(int16_t count) {
    std::string s = "01 00";
    // One pair of hex digits with a fixed 00 behind it is enough as long as the value fits in a
    // byte; the largest here is 39, or 27 00.
    for (int i = 0; i < 40; ++i)
        s += Fmt(" %02X 00", i);
    // The p values follow as a block of their own, not mixed with t. The largest is 78, or 4E 00,
    // so the one-byte pattern still holds.
    for (int i = 0; i < 40; ++i)
        s += Fmt(" %02X 00", 2 * i);
    // Works for a count from 0 to 255: 50 gives 32 00. A negative count would be widened to int
    // and print eight digits, and 256 would print three, so neither would form a byte pair.
    return s + Fmt(" %02X 00", count);
}

// Log text of the time-array export: a first line with the count as passed and the result, then
// one line per entry. The number of lines is a separate parameter because the export logs at most
// 40 entries: count 2 goes with 2 lines, count 50 with 40.
std::string ProfileLog(int16_t count, int lines) {
    std::string log = Fmt("VYL_LaserSetTimeArrayPower(0x1,1,count=%d) = 0\r\n", count);
    // Entry 1 gives "1:t=1,p=2". These lines carry neither function name nor result, so their
    // place after the first line is what ties them to the call.
    for (int i = 0; i < lines; ++i)
        log += Fmt("%d:t=%d,p=%d\r\n", i, i, 2 * i);
    return log;
}

// SetLaserMode sends 0 and -1 as given but turns 2 into 3, while the log keeps the caller's 2.
// SHIOTriggerOn and SHIOTriggerOnOld share word 273 and differ by the trailing channel word.
// SetLaserPowerCmpTable sends 16 bytes of single values, then 2 x, 3 y and 2 * 3 table integers:
// 16 + 11 * 4 = 60 bytes. In the AdvBufIoSetParam record two zero bytes follow pulseMode and put
// pulseOnTime at offset 12; the read row counts on the same layout when it finds pulseOffTime at
// offset 16. AdvBufIoOut sends the channel first although the call takes it last.
const WireCase kLaserCases[] = {
    {"SetLaserModeZeroAsIs", CALL(return VYL_SetLaserMode(kDev, 0);), 269, 0, "00 00", 0, "", 0, "",
     "VYL_SetLaserMode(0x1,0) = 0\r\n"},
    {"SetLaserModeSkipsOne", CALL(return VYL_SetLaserMode(kDev, 2);), 269, 0, "03 00", 0, "", 0, "",
     "VYL_SetLaserMode(0x1,2) = 0\r\n"},
    {"SetLaserModeNegativeAsIs", CALL(return VYL_SetLaserMode(kDev, -1);), 269, 0, "FF FF", 0, "", 0, "",
     "VYL_SetLaserMode(0x1,-1) = 0\r\n"},
    {"LaserSetMode", CALL(return VYL_LaserSetMode(kDev, 1, 0);), 269, 0, "01 00 00 00", 0, "", 0, "",
     "VYL_LaserSetMode(0x1,1,0) = 0\r\n"},
    {"LaserSetFollowParam", CALL(return VYL_LaserSetFollowParam(kDev, 1, 2, 3);), 1108, 0,
     "01 00 02 00 03 00", 0, "", 0, "", "VYL_LaserSetFollowParam(0x1,1,2,3) = 0\r\n"},
    {"LaserSetOutputType", CALL(return VYL_LaserSetOutputType(kDev, 1, 2, 70000, 1);), 263, 0,
     "01 00 02 00 70 11 01 00 01 00", 0, "", 0, "", "VYL_LaserSetOutputType(0x1,1,2,70000,1) = 0\r\n"},
    {"LaserSetOutputTypeEx", CALL(return VYL_LaserSetOutputTypeEx(kDev, 1, 2, 1.5, 1);), 268, 0,
     "01 00 02 00 " + D1_5 + " 01 00", 0, "", 0, "", "VYL_LaserSetOutputTypeEx(0x1,1,2,1.50,1) = 0\r\n"},
    {"LaserSetPower", CALL(return VYL_LaserSetPower(kDev, 500, 1);), 1016, 0, "F4 01 00 00 01 00", 0, "", 0,
     "", "VYL_LaserSetPower(0x1,500,1) = 0\r\n"},
    {"LaserSetPowerEx", CALL(return VYL_LaserSetPowerEx(kDev, 12.5, 0);), 1033, 0, D12_5 + " 00 00", 0, "", 0,
     "", "VYL_LaserSetPowerEx(0x1,12.50,0) = 0\r\n"},
    {"LaserGetPower",
     CALL(double v = 9; int16_t r = VYL_LaserGetPower(kDev, &v, 1); o = Fmt("%g", v); return r;), 1056, 0,
     "01 00", 0, D12_5, 0, "12.5", "VYL_LaserGetPower(0x1,12.50,1) = 0\r\n"},
    {"LaserOnOff", CALL(return VYL_LaserOnOff(kDev, 1, 0);), 1017, 0, "01 00 00 00", 0, "", 0, "",
     "VYL_LaserOnOff(0x1,1,0) = 0\r\n"},
    {"LaserGetOnOff",
     CALL(int16_t v = 9; int16_t r = VYL_LaserGetOnOff(kDev, &v, 1); o = Fmt("%d", v); return r;), 1087, 0,
     "01 00", 0, "01 00", 0, "1", "VYL_LaserGetOnOff(0x1,1,1) = 0\r\n"},
    {"LaserSetParam", CALL(return VYL_LaserSetParam(kDev, 1, 2, 3, 4, 5, 1);), 1018, 0,
     "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 01 00", 0, "", 0, "",
     "VYL_LaserSetParam(0x1,1,2,3,4,5,1) = 0\r\n"},
    {"LaserGetParam",
     CALL(uint32_t a = 9, b = 9, c = 9, d = 9, e = 9;
          int16_t r = VYL_LaserGetParam(kDev, &a, &b, &c, &d, &e, 1);
          o = Fmt("%u,%u,%u,%u,%u", a, b, c, d, e); return r;),
     1019, 0, "01 00", 0, "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00", 0, "1,2,3,4,5",
     "VYL_LaserGetParam(0x1,1,2,3,4,5,1) = 0\r\n"},
    {"LaserGetParamUntouchedOnFailure",
     CALL(uint32_t a = 9, b = 9, c = 9, d = 9, e = 9;
          int16_t r = VYL_LaserGetParam(kDev, &a, &b, &c, &d, &e, 1);
          o = Fmt("%u,%u,%u,%u,%u", a, b, c, d, e); return r;),
     1019, 0, "01 00", 2, Z(20), 2, "9,9,9,9,9", "VYL_LaserGetParam(0x1,9,9,9,9,9,1) = 2\r\n"},
    {"LaserSetTimeArrayPower",
     CALL(TLaserPower p = Profile(2); return VYL_LaserSetTimeArrayPower(kDev, 1, &p);), 260, 0,
     ProfileBytes(2), 0, "", 0, "", ProfileLog(2, 2)},
    {"LaserSetTimeArrayPowerLogsAtMost40Entries",
     CALL(TLaserPower p = Profile(50); return VYL_LaserSetTimeArrayPower(kDev, 1, &p);), 260, 0,
     ProfileBytes(50), 0, "", 0, "", ProfileLog(50, 40)},
    {"LaserTimeArrayExe", CALL(return VYL_LaserTimeArrayExe(kDev, 2, 1);), 261, 0, "02 00 01 00", 0, "", 0,
     "", "VYL_LaserTimeArrayExe(0x1,2,1) = 0\r\n"},
    {"LaserSetTimeArrayPara",
     CALL(TTimeArrayPara p{1, 2, 3, 4, 2000, 1000, 5, 6, 7, 8, 1, {}};
          return VYL_LaserSetTimeArrayPara(kDev, &p, 1);),
     287, 0,
     "01 00 01 00 02 00 03 00 04 00 D0 07 00 00 E8 03 00 00 05 00 00 00 06 00 00 00 07 00 08 00 01 00 00 00",
     0, "", 0, "",
     "VYL_LaserSetTimeArrayPara(0x1,pwne=1,oTp=2,oCh=3,revs=4,perid=2000,wid=1000,dist=5,min=6,src=7,msk=8,"
     "en=1,1)"
     " = 0\r\n"},
    {"SetLaserPowerCmpTableSends60Bytes",
     CALL(const int32_t x[2] = {1, 2}; const int32_t y[3] = {3, 4, 5};
          const int32_t t[6] = {6, 7, 8, 9, 10, 11};
          return VYL_SetLaserPowerCmpTable(kDev, 1, x, y, 2, 3, 10, 20, t, 0);),
     1103, 0,
     "01 00 02 00 03 00 0A 00 00 00 14 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 "
     "00 00 "
     "06 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00 0A 00 00 00 0B 00 00 00",
     0, "", 0, "", "VYL_SetLaserPowerCmpTable(0x1,1,2,3,10,20,0) = 0\r\n"},
    {"StartLaserPowerComp", CALL(const int16_t ax[2] = {0, 1}; return VYL_StartLaserPowerComp(kDev, ax, 1);),
     1104, 0, "00 00 01 00 01 00", 0, "", 0, "",
     "VYL_StartLaserPowerComp(0x1,ax[0]=0,ax[1]=1,chn=1) = 0\r\n"},
    {"StopLaserPowerComp", CALL(return VYL_StopLaserPowerComp(kDev, 1);), 1115, 0, "01 00", 0, "", 0, "",
     "VYL_StopLaserPowerComp(0x1,1) = 0\r\n"},
    {"SHIOConfigPara",
     CALL(TSHIOPara p{}; p.arry = 1; p.outm = 1; p.src = 2; p.msk = 3; p.delay = 0.5; p.gtime = 1.5;
          p.dist = 100; return VYL_SHIOConfigPara(kDev, &p, 1);),
     267, 0, "01 00 01 00 01 00 02 00 03 00 " + D0_5 + " " + D1_5 + " 64 00 00 00 " + Z(20), 0, "", 0, "",
     "VYL_SHIOConfigPara(0x1,arry=1,outm=1,src=2,msk=3,delay=0.5000000,gtime=1.5000000,dist=100,rev1=0,rev2="
     "0,1)"
     " = 0\r\n"},
    {"SHIOChangeAxisMask", CALL(return VYL_SHIOChangeAxisMask(kDev, 3, 1);), 270, 0, "03 00 01 00", 0, "", 0,
     "", "VYL_SHIOChangeAxisMask(0x1,3,1) = 0\r\n"},
    {"SHIOGateOn", CALL(return VYL_SHIOGateOn(kDev, 1);), 271, 0, "01 00", 0, "", 0, "",
     "VYL_SHIOGateOn(0x1,1) = 0\r\n"},
    {"SHIOGateOff", CALL(return VYL_SHIOGateOff(kDev, 1);), 272, 0, "01 00", 0, "", 0, "",
     "VYL_SHIOGateOff(0x1,1) = 0\r\n"},
    {"SHIOTriggerOn", CALL(return VYL_SHIOTriggerOn(kDev, 1.5, 2.0, 1);), 273, 0, D1_5 + " " + D2 + " 01 00",
     0, "", 0, "", "VYL_SHIOTriggerOn(0x1,1.50,2.00,1) = 0\r\n"},
    {"SHIOTriggerOnOldHasNoChannel", CALL(return VYL_SHIOTriggerOnOld(kDev, 1.5, 2.0);), 273, 0,
     D1_5 + " " + D2, 0, "", 0, "", "VYL_SHIOTriggerOnOld(0x1,1.50,2.00) = 0\r\n"},
    {"SHIOTriggerOffLogsTheHandleOnly", CALL(return VYL_SHIOTriggerOff(kDev, 1);), 274, 0, "01 00", 0, "", 0,
     "", "VYL_SHIOTriggerOff(0x1) = 0\r\n"},
    {"SHIOGatePulse", CALL(return VYL_SHIOGatePulse(kDev, 0.5, 2.0, 10, 1);), 1095, 0,
     D0_5 + " " + D2 + " 0A 00 00 00 01 00", 0, "", 0, "", "VYL_SHIOGatePulse(0x1,0.50,2.00,10,1) = 0\r\n"},
    {"SHIOEnableMinFrq", CALL(return VYL_SHIOEnableMinFrq(kDev, 1000, 1);), 1109, 0, "E8 03 00 00 01 00", 0,
     "", 0, "", "VYL_SHIOEnableMinFrq(0x1,1000,1) = 0\r\n"},
    {"SHIODisableMinFrq", CALL(return VYL_SHIODisableMinFrq(kDev, 1);), 1110, 0, "01 00", 0, "", 0, "",
     "VYL_SHIODisableMinFrq(0x1,1) = 0\r\n"},
    {"SetPwmToGate", CALL(return VYL_SetPwmToGate(kDev, 1, 2, 3);), 1094, 0, "01 00 02 00 03 00", 0, "", 0,
     "", "VYL_SetPwmToGate(0x1,1,2,3) = 0\r\n"},
    {"PwmPulseOut", CALL(return VYL_PwmPulseOut(kDev, 1.5, 2.0, 10, 1);), 1096, 0,
     D1_5 + " " + D2 + " 0A 00 00 00 01 00", 0, "", 0, "", "VYL_PwmPulseOut(0x1,1.50,2.00,10,1) = 0\r\n"},
    {"AdvBufIoSetParam",
     CALL(TAdvBufIoPara p{}; p.oType = 1; p.oGroup = 2; p.oIndex = 3; p.oSns = 4; p.pulseMode = 5;
          p.pulseOnTime = 100; p.pulseOffTime = 200; return VYL_AdvBufIoSetParam(kDev, &p, 1);),
     1097, 0, "01 00 01 00 02 00 03 00 04 00 05 00 00 00 64 00 00 00 C8 00 00 00 " + Z(32), 0, "", 0, "",
     "VYL_AdvBufIoSetParam(0x1,oType=1,oGroup=2,oIndex=3,oSns=4,pulseMode=5,pulseOnTime=100,pulseOffTime=200,"
     "ch=1)"
     " = 0\r\n"},
    {"AdvBufIoGetParam",
     CALL(TAdvBufIoPara p{}; int16_t r = VYL_AdvBufIoGetParam(kDev, &p, 1);
          o = Fmt("%d,%u", p.oType, p.pulseOffTime); return r;),
     1098, 0, "01 00", 0, "07 00 " + Z(14) + " 08 00 00 00 " + Z(32), 0, "7,8",
     "VYL_AdvBufIoGetParam(0x1,...,ch=1) = 0\r\n"},
    {"AdvBufIoOutSendsChannelFirst", CALL(return VYL_AdvBufIoOut(kDev, 0x55, 1);), 1101, 0,
     "01 00 55 00 00 00", 0, "", 0, "", "VYL_AdvBufIoOut(0x1,85,1) = 0\r\n"},
    {"AdvBufIoGetPulseCnt",
     CALL(uint32_t v = 9; int16_t r = VYL_AdvBufIoGetPulseCnt(kDev, &v, 1); o = Fmt("%u", v); return r;),
     1102, 0, "01 00", 0, "2A 00 00 00", 0, "42", "VYL_AdvBufIoGetPulseCnt(0x1,42,1) = 0\r\n"},
};

// Naming tests by row instead of by gtest's default index keeps the names stable when a row is
// inserted in the middle of the table, and a failure report then names the export directly.
INSTANTIATE_TEST_SUITE_P(Laser, WireLaserTest, ::testing::ValuesIn(kLaserCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
