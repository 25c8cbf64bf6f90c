// Wire bytes, results, out-parameters and log lines of the crd start, stop, status, buffer, offset,
// SCARA, fly-follow and transform exports, and of the unbuffered pulse and double-head exports. Crd
// handle 0x101 (crd 1 of device 1) travels as handle byte 01; device-level exports send byte 00.
#include "coord/crd_state.h"
#include "mt_wire.h"

namespace {

// IEEE doubles, little-endian, written out by hand.
#define F0_5 "00 00 00 00 00 00 E0 3F"
// Each of these macros is a plain string literal, so neighbours join at compile time: F1_5 " " F2
// becomes one literal of sixteen bytes, 1.5 followed by 2.0. A row that also needs a run from Z(n)
// has to use + at that point.
#define F1 "00 00 00 00 00 00 F0 3F"
// Read backwards, the bytes are 0x3FF8000000000000: exponent field 0x3FF gives 2^0, and the top
// fraction bit adds one half, which makes 1.5.
#define F1_5 "00 00 00 00 00 00 F8 3F"
#define F2 "00 00 00 00 00 00 00 40"
#define F3 "00 00 00 00 00 00 08 40"
#define F5 "00 00 00 00 00 00 14 40"
#define F10 "00 00 00 00 00 00 24 40"
// The value is 0x4059000000000000: exponent field 0x405 is 1029, less the bias 1023 gives 2^6, and
// the fraction 9/16 gives 1.5625 * 64 = 100.
#define F100 "00 00 00 00 00 00 59 40"

// The look-ahead set-up opens the device's twelve axes, each with its own line.
std::string AxisOpens() {
    // The lines are joined in axis order because the expected log is one string, in which the
    // order of the lines counts.
    std::string s;
    // Axis numbers start at 1. The last number is 0x100 plus the axis, printed in decimal, so axis
    // 1 gives 257 and axis 12 gives 268.
    for (int i = 1; i <= 12; ++i)
        s += Fmt("VYL_MtOpen(0x1,%d,%d) = 0\r\n", i, 256 + i);
    // The SetExtPara row puts this text before the export's own line, so the twelve opens have to
    // be logged before the export logs its result.
    return s;
}

// The row type and RunCase come from WireTest; this class adds only the reset of the host state,
// which the rows named "WithoutHost..." depend on.
class WireCrdTest : public WireTest {
protected:
    void SetUp() override {
        // The reset takes no handle, so it is not tied to one device or crd. Doing it before each
        // test keeps rows independent of their order: the SetExtPara row, for example, passes
        // lookAheadSwitch=1, and the EndMtn and joint-transform rows still have to see their
        // command go out.
        vyl::crd::HostStateReset(); // no host planning: the joint-transform switch goes to the controller
        // Overriding SetUp replaces the base version, so the shared set-up runs only because it is
        // called here.
        WireTest::SetUp();
    }
};

// One body serves the whole table, and googletest makes a separate test of each row, with its own
// fixture object and its own SetUp. A new export therefore needs a new row and no new test body.
TEST_P(WireCrdTest, SendsDocumentedBytes) {
    RunCase(GetParam());
}

// A row holds, in order: test name, call, command number, handle byte, argument bytes, reply
// status, reply bytes, expected return value, expected text in o, and expected log. In
// SetXYZAToolCalcKeepsOutputsOnFailure the reply carries status 3 together with the values 5 and
// 6; the call must return 3 and leave both outputs at 9, hence "9,9" in the text and in the log.
// Wire order can differ from parameter order: VYL_CrdModifyOffset takes the array before the
// count, yet its bytes start with the count, 02 00, followed by 1 and -1 as 32-bit values.
const WireCase kCrdCases[] = {
    {"Delete", CALL(return VYL_CrdDelete(kCrd);), 82, 1, "", 0, "", 0, "", "VYL_CrdDelete(0x101)=0\r\n"},
    {"StartMtn", CALL(return VYL_CrdStartMtn(kCrd);), 87, 1, "", 0, "", 0, "",
     "VYL_CrdStartMtn(0x101)=0\r\n"},
    {"StopMtn", CALL(return VYL_CrdStopMtn(kCrd);), 88, 1, "", 0, "", 0, "", "VYL_CrdStopMtn(0x101)=0\r\n"},
    {"EstopMtn", CALL(return VYL_CrdEstopMtn(kCrd);), 89, 1, "", 0, "", 0, "",
     "VYL_CrdEstopMtn(0x101)=0\r\n"},
    {"GetSts", CALL(int16_t s = 0; int16_t r = VYL_CrdGetSts(kCrd, &s); o = Fmt("%d", s); return r;), 90, 1,
     "", 0, "05 00", 0, "5", "VYL_CrdGetSts(0x101,0x5)=0\r\n"},
    {"GetInnerSts",
     CALL(uint32_t s[2] = {}; int16_t r = VYL_CrdGetInnerSts(kCrd, s); o = Fmt("%u,%u", s[0], s[1]);
          return r;),
     246, 1, "", 0, "01 00 00 00 02 00 00 00", 0, "1,2", "VYL_CrdGetInnerSts(0x101,0x1,0x2)=0\r\n"},
    {"GetPrfPosTwo",
     CALL(int32_t p[2] = {}; int16_t r = VYL_CrdGetPrfPos(kCrd, 2, p); o = Fmt("%d,%d", p[0], p[1]);
          return r;),
     91, 1, "02 00", 0, "0A 00 00 00 F6 FF FF FF", 0, "10,-10", "VYL_CrdGetPrfPos(0x101,2,0)=0\r\n"},
    {"GetVel", CALL(double v = 0; int16_t r = VYL_CrdGetVel(kCrd, &v); o = Fmt("%.2f", v); return r;), 92, 1,
     "", 0, F1_5, 0, "1.50", "VYL_CrdGetVel(0x101,1.50)=0\r\n"},
    {"SetLeftLenForLaserWaveOff", CALL(return VYL_CrdSetLeftLenForLaserWaveOff(kCrd, 1.5, 3, 4);), 1160, 1,
     F1_5 " 03 00 04 00", 0, "", 0, "", "VYL_CrdSetLeftLenForLaserWaveOff(0x101,1.500,3,4)=0\r\n"},
    {"SetOverRide", CALL(return VYL_CrdSetOverRide(kCrd, 0.5);), 93, 1, F0_5, 0, "", 0, "",
     "VYL_CrdSetOverRide(0x101,0.500)=0\r\n"},
    {"GetOverRide",
     CALL(double v = 0; int16_t r = VYL_CrdGetOverRide(kCrd, &v); o = Fmt("%.1f", v); return r;), 104, 1, "",
     0, F2, 0, "2.0", "VYL_CrdGetOverRide(0x101,2.00)=0\r\n"},
    {"BufGetFree", CALL(uint32_t n = 0; int16_t r = VYL_CrdBufGetFree(kCrd, &n); o = Fmt("%u", n); return r;),
     94, 1, "", 0, "10 27 00 00", 0, "10000", "VYL_CrdBufGetFree(0x101,10000)=0\r\n"},
    {"BufGetUsedPrintsItsLongForm",
     CALL(uint32_t n = 0; int16_t r = VYL_CrdBufGetUsed(kCrd, &n); o = Fmt("%u", n); return r;), 95, 1, "", 0,
     "00 00 00 80", 0, "2147483648", "VYL_CrdBufGetUsed(0x101,2147483648)=0\r\n"},
    {"GetBufLeftLength",
     CALL(double v = 0; int16_t r = VYL_CrdGetBufLeftLength(kCrd, &v); o = Fmt("%.0f", v); return r;), 1159,
     1, "", 0, F100, 0, "100", "VYL_CrdGetBufLeftLength(0x101,100.00)=0\r\n"},
    {"GetUserSegNo",
     CALL(uint32_t n = 0; int16_t r = VYL_CrdGetUserSegNo(kCrd, &n); o = Fmt("%u", n); return r;), 97, 1, "",
     0, "2A 00 00 00", 0, "42", "VYL_CrdGetUserSegNo(0x101,42)=0\r\n"},
    {"GetBufAllCmdCnt",
     CALL(uint32_t n = 0; int16_t r = VYL_CrdGetBufAllCmdCnt(kCrd, &n); o = Fmt("%u", n); return r;), 98, 1,
     "", 0, "07 00 00 00", 0, "7", "VYL_CrdGetBufAllCmdCnt(0x101,7)=0\r\n"},
    {"GetEncPosOne",
     CALL(int32_t p = 0; int16_t r = VYL_CrdGetEncPos(kCrd, 1, &p); o = Fmt("%d", p); return r;), 100, 1,
     "01 00", 0, "64 00 00 00", 0, "100", "VYL_CrdGetEncPos(0x101,1,0)=0\r\n"},
    {"ClrError", CALL(return VYL_CrdClrError(kCrd);), 101, 1, "", 0, "", 0, "",
     "VYL_CrdClrError(0x101)=0\r\n"},
    {"EnableCrdSdram", CALL(return VYL_EnableCrdSdram(kCrd, 1);), 243, 1, "01 00", 0, "", 0, "",
     "VYL_EnableCrdSdram(0x101,1)=0\r\n"},
    {"GetAxisPosThree",
     CALL(int32_t p[3] = {}; int16_t r = VYL_CrdGetAxisPos(kCrd, 3, p); o = Fmt("%d,%d,%d", p[0], p[1], p[2]);
          return r;),
     105, 1, "03 00", 0, "01 00 00 00 02 00 00 00 03 00 00 00", 0, "1,2,3",
     "VYL_CrdGetAxisPos(0x101,3,0)=0\r\n"},
    {"GetStsPack3",
     CALL(TCrdStsPack3 p{}; int16_t r = VYL_CrdGetStsPack3(kCrd, &p); o = Fmt("%d,%d", p.data[0], p.data[79]);
          return r;),
     106, 1, "", 0, "07 " + Z(78) + " 09", 0, "7,9", "VYL_CrdGetStsPack3(0x101,config)=0\r\n"},
    {"GetStsPack4",
     CALL(TCrdStsPack4 p{}; int16_t r = VYL_CrdGetStsPack4(kCrd, &p); o = Fmt("%d,%d", p.data[0], p.data[99]);
          return r;),
     1142, 1, "", 0, "07 " + Z(98) + " 09", 0, "7,9", "VYL_CrdGetStsPack4(0x101,config)=0\r\n"},
    {"GetArcSecPara",
     CALL(TArcSecSetting s{}; int16_t r = VYL_CrdGetArcSecPara(kCrd, &s);
          o = Fmt("%.1f,%.1f", s.minSecLen, s.arcDiff); return r;),
     108, 1, "", 0, F5 " " F10 " " + Z(40), 0, "5.0,10.0", "VYL_CrdGetArcSecPara(0x101,) = 0\r\n"},
    {"ModifyOffsetTwo", CALL(const int32_t off[2] = {1, -1}; return VYL_CrdModifyOffset(kCrd, off, 2);), 1049,
     1, "02 00 01 00 00 00 FF FF FF FF", 0, "", 0, "", "VYL_CrdModifyOffset(0x101,2) = 0\r\n"},
    {"ModifyOffsetFourIsEighteenBytes",
     CALL(const int32_t off[4] = {1, 2, 3, 4}; return VYL_CrdModifyOffset(kCrd, off, 4);), 1049, 1,
     "04 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00", 0, "", 0, "",
     "VYL_CrdModifyOffset(0x101,4) = 0\r\n"},
    {"GotoBreak", CALL(return VYL_CrdGotoBreak(kCrd, 1.5, 2.0);), 110, 1, F1_5 " " F2, 0, "", 0, "",
     "VYL_CrdGotoBreak(0x101,1.50,2.00) = 0\r\n"},
    {"SetOffsetThree", CALL(const int32_t off[3] = {1, 2, 3}; return VYL_CrdSetOffset(kCrd, 3, off);), 111, 1,
     "03 00 01 00 00 00 02 00 00 00 03 00 00 00", 0, "", 0, "", "VYL_CrdSetOffset(0x101,3,) = 0\r\n"},
    {"SetSafePara", CALL(TCrdSafePara p{1.5, 2.0, 3.0}; return VYL_CrdSetSafePara(kCrd, &p);), 112, 1,
     F1_5 " " F2 " " F3, 0, "", 0, "",
     "VYL_CrdSetSafePara(0x101,estpDec=1.500,maxVel=2.000,maxAcc=3.000)=0\r\n"},
    {"SetBufLengthFlagLogsTheWordCrdHandle", CALL(return VYL_CrdSetBufLengthFlag(kCrd, 1);), 1072, 1, "01 00",
     0, "", 0, "", "VYL_CrdSetBufLengthFlag(crdHandle,1)=0\r\n"},
    {"GetBufLength",
     CALL(double v = 0; int16_t r = VYL_CrdGetBufLength(kCrd, &v); o = Fmt("%.1f", v); return r;), 1073, 1,
     "", 0, F1_5, 0, "1.5", "VYL_CrdGetBufLength(0x101,1.50) = 0\r\n"},
    {"SetScaraMechPara",
     CALL(TCrdScaraMechPara p{}; p.arm1Len = 1.5; p.arm2Len = 2.0; p.pitch = 3.0; p.reserved[127] = 0xAB;
          return VYL_CrdSetScaraMechPara(kCrd, &p);),
     1128, 1, F1_5 " " F2 " " F3 " " + Z(127) + " AB", 0, "", 0, "",
     "VYL_CrdSetScaraMechPara(0x101,arm1Len=1.50,arm2Len=2.00,pitch=3.00)=0\r\n"},
    {"GetScaraMechPara",
     CALL(TCrdScaraMechPara p{}; int16_t r = VYL_CrdGetScaraMechPara(kCrd, &p); o = Fmt("%.1f", p.arm1Len);
          return r;),
     1129, 1, "", 0, F1_5 " " + Z(144), 0, "1.5", "VYL_CrdGetScaraMechPara(0x101,) = 0\r\n"},
    {"SetScaraJiontPara",
     CALL(TCrdScaraJointPara p{}; p.encBits = 17; p.zeroPulsePos = 5; p.posLmt = 1.5f; p.negLmt = -1.5f;
          p.ratio = 2.0f; p.maxVel = 3.0f; p.maxAcc = 0.5f; return VYL_CrdSetScaraJiontPara(kCrd, 2, &p);),
     1130, 1,
     "02 00 11 00 00 00 05 00 00 00 00 00 C0 3F 00 00 C0 BF 00 00 00 40 00 00 40 40 00 00 00 3F " + Z(68), 0,
     "", 0, "",
     "VYL_CrdSetScaraJiontPara(0x101,2,encBits=17,zeroPulsePos=5,posLmt=1.50,negLmt=-1.50,ratio=2.00,"
     "maxVel=3.00,maxAcc=0.50)=0\r\n"},
    {"GetScaraJiontPara",
     CALL(TCrdScaraJointPara p{}; int16_t r = VYL_CrdGetScaraJiontPara(kCrd, 3, &p); o = Fmt("%d", p.encBits);
          return r;),
     1131, 1, "03 00", 0, "11 00 00 00 " + Z(92), 0, "17", "VYL_CrdGetScaraJiontPara(0x101,3) = 0\r\n"},
    {"SetTransScara", CALL(const uint16_t d[2] = {7, 8}; return VYL_CrdSetTransScara(kCrd, 2, d);), 1132, 1,
     "02 00 07 00 08 00", 0, "", 0, "", "VYL_CrdSetTransScara(0x101,2,)=0\r\n"},
    {"DelTransScara", CALL(return VYL_CrdDelTransScara(kCrd);), 1133, 1, "", 0, "", 0, "",
     "VYL_CrdDelTransScara(0x101)=0\r\n"},
    {"SetFlyFollow",
     CALL(TCrdFlyFollowPara p{}; p.masterAxNo = 1; p.dirReverse = 1; p.followedAxNo = 2; p.posCoe = 1.5;
          return VYL_CrdSetFlyFollow(kCrd, &p);),
     1134, 1, "01 00 00 00 01 00 02 00 " F1_5 " " + Z(64), 0, "", 0, "",
     "VYL_CrdSetFlyFollow(0x101,masterAxNo=1,useEnc=0,dirReverse=1,followedAxNo=2,posCoe=1.50)=0\r\n"},
    {"DelFlyFollow", CALL(return VYL_CrdDelFlyFollow(kCrd);), 1135, 1, "", 0, "", 0, "",
     "VYL_CrdDelFlyFollow(0x101)=0\r\n"},
    {"GetFlyFollowUpSts",
     CALL(int16_t s = 0; int16_t r = VYL_CrdGetFlyFollowUpSts(kCrd, &s); o = Fmt("%d", s); return r;), 1163,
     1, "", 0, "03 00", 0, "3", "VYL_CrdGetFlyFollowUpSts(0x101,0x3) = 0\r\n"},
    {"SetTransXYZA", CALL(const int16_t v[4] = {1, -1, 2, 3}; return VYL_CrdSetTransXYZA(kCrd, v);), 1178, 1,
     "01 00 FF FF 02 00 03 00", 0, "", 0, "", "VYL_CrdSetTransXYZA(0x101,1,-1,2,3)=0\r\n"},
    {"DelTransXYZA", CALL(return VYL_CrdDelTransXYZA(kCrd);), 1179, 1, "", 0, "", 0, "",
     "VYL_CrdDelTransXYZA(0x101)=0\r\n"},
    {"SetXYZAToolCalc",
     CALL(int32_t a = 0, b = 0; int16_t r = VYL_CrdSetXYZAToolCalc(kCrd, 1.5, 10, 20, &a, &b);
          o = Fmt("%d,%d", a, b); return r;),
     1180, 1, F1_5 " 0A 00 00 00 14 00 00 00", 0, "05 00 00 00 06 00 00 00", 0, "5,6",
     "VYL_CrdSetXYZAToolCalc(0x101,1.50,10,20,5,6) = 0\r\n"},
    {"SetXYZAToolCalcKeepsOutputsOnFailure",
     CALL(int32_t a = 9, b = 9; int16_t r = VYL_CrdSetXYZAToolCalc(kCrd, 1.5, 10, 20, &a, &b);
          o = Fmt("%d,%d", a, b); return r;),
     1180, 1, F1_5 " 0A 00 00 00 14 00 00 00", 3, "05 00 00 00 06 00 00 00", 3, "9,9",
     "VYL_CrdSetXYZAToolCalc(0x101,1.50,10,20,9,9) = 3\r\n"},
    {"SetXYZAPara", CALL(return VYL_CrdSetXYZAPara(kCrd, 0.5, 100, -100);), 1181, 1,
     F0_5 " 64 00 00 00 9C FF FF FF", 0, "", 0, "", "VYL_CrdSetXYZAPara(0x101,0.50,100,-100)=0\r\n"},
    {"SetXYZAJointTransCrdPosWithoutHostPlanning", CALL(return VYL_CrdSetXYZAJointTransCrdPos(kCrd, 1);),
     1184, 1, "01 00", 0, "", 0, "", "VYL_CrdSetXYZAJointTransCrdPos(0x101,1)=0\r\n"},
    {"GetXYZAPara",
     CALL(double k = 0; int32_t x = 0, y = 0; int16_t r = VYL_CrdGetXYZAPara(kCrd, &k, &x, &y);
          o = Fmt("%.1f,%d,%d", k, x, y); return r;),
     1182, 1, "", 0, F0_5 " 64 00 00 00 9C FF FF FF", 0, "0.5,100,-100",
     "VYL_CrdGetXYZAPara(0x101,0x64) = 0\r\n"},
    {"SetTransRotate", CALL(return VYL_CrdSetTransRotate(kCrd, 1, 1.5, 2, 3);), 255, 1,
     "01 00 " F1_5 " 02 00 00 00 03 00 00 00", 0, "", 0, "", "VYL_CrdSetTransRotate(0x101,1,1.50,2,3)=0\r\n"},
    {"DelTransRotate", CALL(return VYL_CrdDelTransRotate(kCrd);), 256, 1, "", 0, "", 0, "",
     "VYL_CrdDelTransRotate(0x101)=0\r\n"},
    {"SetTransPolar", CALL(return VYL_CrdSetTransPolar(kCrd, 1, 2, 1.5);), 254, 1, "01 00 02 00 " F1_5, 0, "",
     0, "", "VYL_CrdSetTransPolar(0x101,1,2,1.50)=0\r\n"},
    {"RunToPolarPos", CALL(return VYL_CrdRunToPolarPos(kCrd, 1.5, 2.0, 3.0, 0.5);), 253, 1,
     F1_5 " " F2 " " F3 " " F0_5, 0, "", 0, "", "VYL_CrdRunToPolarPos(0x101,1.50,2.00,3.00,0.50)=0\r\n"},
    {"DelTransPolar", CALL(return VYL_CrdDelTransPolar(kCrd);), 252, 1, "", 0, "", 0, "",
     "VYL_CrdDelTransPolar(0x101)=0\r\n"},
    {"RunToPolarTheta", CALL(return VYL_CrdRunToPolarTheta(kCrd, 1.5, 2.0, 7);), 257, 1, F1_5 " " F2 " 07 00",
     0, "", 0, "", "VYL_CrdRunToPolarTheta(0x101,1.50,2.00,7)=0\r\n"},
    {"SetFourthAxisTolTurnVel", CALL(return VYL_CrdSetFourthAxisTolTurnVel(kCrd, 1.5);), 1127, 1, F1_5, 0, "",
     0, "", "VYL_CrdSetFourthAxisTolTurnVel(0x101,1.50)=0\r\n"},
    // Configuration, parameters, look-ahead switch and planner settings, with the host planning off.
    {"Config",
     CALL(TCrdConfig c{}; c.axCnts = 2; c.pAxAry[0] = 0; c.pAxAry[1] = 1; c.pAxAry[2] = c.pAxAry[3] = -1;
          c.port[0] = c.port[1] = c.port[2] = c.port[3] = -1; return VYL_CrdConfig(kCrd, &c);),
     81, 1, "02 00 " + Z(6) + " 00 00 01 00 FF FF FF FF FF FF FF FF FF FF FF FF", 0, "", 0, "",
     "VYL_CrdConfig(0x101,axCnts=2,pAxAry[0]=0,pAxAry[1]=1,pAxAry[2]=-1,pAxAry[3]=-1,port[0]=-1,port[1]=-1,"
     "port[2]=-1,port[3]=-1)=0\r\n"},
    {"GetConfig",
     CALL(TCrdConfig c{}; int16_t r = VYL_CrdGetConfig(kCrd, &c);
          o = Fmt("%d,%d,%d", c.axCnts, c.pAxAry[1], c.port[3]); return r;),
     103, 1, "", 0, "03 00 " + Z(6) + " 00 00 05 00 02 00 FF FF 01 00 02 00 03 00 04 00", 0, "3,5,4",
     "VYL_CrdGetConfig(0x101,config)=0\r\n"},
    {"SetPara",
     CALL(TCrdPara p{}; p.orgFlag = 1; p.offset[0] = 1; p.offset[1] = 2; p.offset[2] = 3; p.offset[3] = -4;
          p.synAccMax = 0.5; p.synVelMax = 100; return VYL_CrdSetPara(kCrd, &p);),
     83, 1, "01 00 " + Z(6) + " 01 00 00 00 02 00 00 00 03 00 00 00 FC FF FF FF " F0_5 " " F100, 0, "", 0, "",
     "VYL_CrdSetPara(0x101,orgFlag=1,synVelMax=100.00,synAccMax=0.50,offset[0]=1,offset[1]=2,offset[2]=3,"
     "offset[3]=-4)=0\r\n"},
    {"GetPara",
     CALL(TCrdPara p{}; int16_t r = VYL_CrdGetPara(kCrd, &p);
          o = Fmt("%d,%d,%.1f,%.1f", p.orgFlag, p.offset[3], p.synAccMax, p.synVelMax); return r;),
     84, 1, "", 0, "01 00 " + Z(6) + " " + Z(12) + " 07 00 00 00 " F0_5 " " F100, 0, "1,7,0.5,100.0",
     "VYL_CrdGetPara(0x101,--)=0\r\n"},
    {"SetExtParaWithoutHostLookAhead",
     CALL(TCrdExtPara e{}; e.startVel = 1.5; e.T = 2; e.smoothDec = 3; e.abDec = 0.5; e.lookAheadSwitch = 1;
          e.event = 10; int16_t r = VYL_CrdSetExtPara(kCrd, &e); o = Fmt("%d", e.lookAheadSwitch); return r;),
     85, 1, F1_5 " " F2 " " F3 " " F0_5 " 01 00 0A 00 00 00 00 00", 0, "", 0, "1",
     AxisOpens() + "VYL_CrdSetExtPara(0x101,abDec=0.50,lookAheadSwitch=1,smoothDec=3.00,startVel=1.50,T=2.00,"
                   "event=10)=0\r\n"},
    {"GetExtPara",
     CALL(TCrdExtPara e{}; int16_t r = VYL_CrdGetExtPara(kCrd, &e);
          o = Fmt("%.1f,%d,%d", e.T, e.lookAheadSwitch, e.event); return r;),
     86, 1, "", 0, Z(8) + " " F2 " " + Z(16) + " 05 00 0A 00 00 00 00 00", 0, "2.0,5,10",
     "VYL_CrdGetExtPara(0x101)=0\r\n"},
    {"GetExtParaFailureIsReturnedAndLogged", CALL(TCrdExtPara e{}; return VYL_CrdGetExtPara(kCrd, &e);), 86,
     1, "", 5, Z(40), 5, "", "VYL_CrdGetExtPara(0x101)=5\r\n"},
    {"BufClr", CALL(return VYL_CrdBufClr(kCrd);), 96, 1, "", 0, "", 0, "", "VYL_CrdBufClr(0x101)=0\r\n"},
    {"EndMtnWithoutHostLookAhead", CALL(return VYL_CrdEndMtn(kCrd);), 99, 1, "", 0, "", 0, "",
     "VYL_CrdEndMtn(0x101)=0\r\n"},
    {"SetArcSecPara",
     CALL(TArcSecSetting s{}; s.minSecLen = 5; s.arcDiff = 10; s.values[4] = 0.5;
          return VYL_CrdSetArcSecPara(kCrd, &s);),
     109, 1, F5 " " F10 " " + Z(32) + " " F0_5, 0, "", 0, "",
     "VYL_CrdSetArcSecPara(0x101,arcDiff=10.00,minSecLen=5.00) = 0\r\n"},
    {"SetIsShortLine", CALL(return VYL_CrdSetIsShortLine(kCrd, 1);), 1074, 1, "01 00", 0, "", 0, "",
     "VYL_CrdSetIsShortLine(0x101,1)=0\r\n"},
    {"SetLookAheadCentriAcc", CALL(return VYL_CrdSetLookAheadCentriAcc(kCrd, 1, 1.5);), 1075, 1,
     "01 00 " F1_5, 0, "", 0, "", "VYL_CrdSetLookAheadCentriAcc(0x101,1,1.50)=0\r\n"},
    // Unbuffered pulses go to the device (handle byte 0); the double-head pair uses the generic channel.
    {"DoBitPulseEnable", CALL(return VYL_DoBitPulseEnable(kDev, 1, 2, 100, 200, 3, 1, 0);), 1136, 0,
     "01 00 02 00 64 00 00 00 C8 00 00 00 03 00 00 00 01 00 00 00", 0, "", 0, "",
     "VYL_DoBitPulseEnable(0x1,1,2,100,200,3,1,0)=0\r\n"},
    {"DoBitPulseDisable", CALL(return VYL_DoBitPulseDisable(kDev, 2);), 1137, 0, "02 00", 0, "", 0, "",
     "VYL_DoBitPulseDisable(0x1,2)=0\r\n"},
    {"SetDoubleHeadPara",
     CALL(const int16_t ax[2] = {4, 5}; return VYL_CrdSetDoubleHeadPara(kCrd, 100, 200, ax);), 1253, 1,
     "10 00 64 00 00 00 C8 00 00 00 04 00 05 00", 0, "", 0, "",
     "VYL_CrdSetDoubleHeadPara(0x101,100,200,4,5) = 0\r\n"},
    {"GetDoubleHeadPara",
     CALL(uint32_t a = 0, b = 0; int16_t ax[2] = {}; int16_t r = VYL_CrdGetDoubleHeadPara(kCrd, &a, &b, ax);
          o = Fmt("%u,%u,%d,%d", a, b, ax[0], ax[1]); return r;),
     1252, 1, "0C 00 0C 00", 0, "64 00 00 00 C8 00 00 00 04 00 05 00", 0, "100,200,4,5",
     "VYL_CrdGetDoubleHeadPara(0x101,100,200,4,5) = 0\r\n"},
    {"GetDoubleHeadParaLeavesOutputsOnFailure",
     CALL(uint32_t a = 7, b = 7; int16_t ax[2] = {7, 7};
          int16_t r = VYL_CrdGetDoubleHeadPara(kCrd, &a, &b, ax); o = Fmt("%u,%u,%d,%d", a, b, ax[0], ax[1]);
          return r;),
     1252, 1, "0C 00 0C 00", 5, "64 00 00 00 C8 00 00 00 04 00 05 00", 5, "7,7,7,7",
     "VYL_CrdGetDoubleHeadPara(0x101,7,7,7,7) = 5\r\n"},
};

// The row name becomes the last part of the test name, as in
// Crd/WireCrdTest.SendsDocumentedBytes/GetSts. Names therefore have to be unique within the table
// and made of letters and digits, because googletest rejects duplicates and names with spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Crd, WireCrdTest, ::testing::ValuesIn(kCrdCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refusals before sending ---------------------------------------------------------------------------

class CrdRefusalTest : public WireTest {};

// A refused call has no request or reply to describe, so a row needs only the call, its return
// code and its log text.
struct Refusal {
    // This is printed with a failed check, since all rows run inside one test and the test name
    // alone would not tell which one failed.
    const char* name;
    // The callable gets a string to fill and returns the export's result, the same form as in the
    // wire table, so CALL works for both.
    ExportCall call;
    // The code depends on the export as well as the count: 17 gives 16 from VYL_CrdGetPrfPos but
    // 17 from VYL_CrdGetEncPos. Null arrays and the overlong SCARA list give -2.
    int16_t result;
    // The text must match exactly, including the line end. Some exports log "=16" and others " =
    // 22" with spaces, and both spellings are part of what is checked.
    std::string log;
};

// The rows cover both edges of the accepted counts, 0 and 17 for the profile positions, and also
// null arrays with a count that is otherwise accepted.
TEST_F(CrdRefusalTest, CountsOutOfRangeAreRefusedWithTheirCodeAndNothingIsSent) {
    // In the rows that pass an array, it has at least as many entries as the count. If an export
    // began to accept 17 positions, the row would fail on its result and not by writing past the
    // end of p.
    const Refusal cases[] = {
        {"PrfPos0", CALL(int32_t p[17]; return VYL_CrdGetPrfPos(kCrd, 0, p);), 16,
         "VYL_CrdGetPrfPos(0x101,0,0)=16\r\n"},
        {"PrfPos17", CALL(int32_t p[17]; return VYL_CrdGetPrfPos(kCrd, 17, p);), 16,
         "VYL_CrdGetPrfPos(0x101,17,0)=16\r\n"},
        {"EncPos17", CALL(int32_t p[17]; return VYL_CrdGetEncPos(kCrd, 17, p);), 17,
         "VYL_CrdGetEncPos(0x101,17,0)=17\r\n"},
        {"AxisPos0", CALL(int32_t p[1]; return VYL_CrdGetAxisPos(kCrd, 0, p);), 15,
         "VYL_CrdGetAxisPos(0x101,0,0)=15\r\n"},
        {"ModifyOffset5", CALL(int32_t p[5] = {}; return VYL_CrdModifyOffset(kCrd, p, 5);), 22,
         "VYL_CrdModifyOffset(0x101,5) = 22\r\n"},
        {"SetOffset5", CALL(int32_t p[5] = {}; return VYL_CrdSetOffset(kCrd, 5, p);), 22,
         "VYL_CrdSetOffset(0x101,5,) = 22\r\n"},
        {"SetOffsetNull", CALL(return VYL_CrdSetOffset(kCrd, 2, nullptr);), -2,
         "VYL_CrdSetOffset(0x101,2,) = -2\r\n"},
        // 745 values would need 1,492 argument bytes: refused before the caller's array is read.
        {"TransScaraTooLong", CALL(return VYL_CrdSetTransScara(kCrd, 745, nullptr);), -2,
         "VYL_CrdSetTransScara(0x101,745,)=-2\r\n"},
        {"PrfPosNullArray", CALL(return VYL_CrdGetPrfPos(kCrd, 2, nullptr);), -2,
         "VYL_CrdGetPrfPos(0x101,2,0)=-2\r\n"},
    };
    // Opening happens before the debug sink is installed, so its log lines stay out of the text
    // compared below. The frame list is not cleared afterwards either, so the last check also
    // requires that opening leaves no frame in it.
    ASSERT_EQ(OpenFirst(), kDev);
    for (const Refusal& c : cases) {
        // The comparison covers the whole log, so text left from the row before would make this
        // row fail.
        Log().clear();
        // The sink has to be in place before debug output is switched on, so that the export's
        // line ends up in Log().
        vyl::platform::SetDebugSink(&Sink);
        // The expected text holds the export's line alone, so neither this switch nor the one that
        // turns output off again may log anything.
        VYL_SetCmdDebug(4, nullptr);
        // The callable's signature requires this string, but the refusal rows write nothing to it
        // and it is not checked.
        std::string out;
        // EXPECT is used and not ASSERT, because a failed ASSERT would leave the function here,
        // with debug output still on and the sink still installed for the tests that follow.
        EXPECT_EQ(c.call(out), c.result) << c.name;
        // The switches are undone in reverse order: output goes off first, then the sink is
        // removed, so no line is produced while the sink is missing.
        VYL_SetCmdDebug(0, nullptr);
        vyl::platform::SetDebugSink(nullptr);
        // A refused call still logs its line, with the refusal code at the end. For a position
        // export the line shows the count as given, for example "(0x101,17,0)=16".
        EXPECT_EQ(Log(), c.log) << c.name;
    }
    // The check comes after the loop and covers all rows together: a single frame from one of them
    // fails the test, but the message does not say which row sent it.
    EXPECT_TRUE(emu->Frames().empty());
}

// The request carries only the two-byte count, while the reply grows with it: 16 positions of 4
// bytes make 64 bytes. Sixteen is also the upper edge, as 17 is refused in the test above.
TEST_F(CrdRefusalTest, SixteenPositionsAskForSixtyFourReplyBytes) {
    ASSERT_EQ(OpenFirst(), kDev);
    // The bytes start at zero, so the loop has to set only the low byte of each 32-bit position.
    std::vector<uint8_t> reply(64);
    // Position i starts at byte 4 * i and holds i + 1, little-endian. For i = 15 the value 16 goes
    // to byte 60, and bytes 61 to 63 stay zero.
    for (int i = 0; i < 16; ++i)
        reply[size_t(4 * i)] = uint8_t(i + 1);
    // The handler takes its own copy of the reply, so it does not depend on the local vector
    // staying alive.
    emu->SetHandler(91, [reply](const emu::Command& c, std::vector<uint8_t>& data) {
        // The full reply is given only if the request has exactly two argument bytes and the low
        // one is 16; otherwise the data is empty. The length is tested first, so args[0] is not
        // read from a request of another length.
        data = c.n == 2 && c.args[0] == 16 ? reply : std::vector<uint8_t>{};
        // The status is 0 in both cases, so a wrong request shows up through the missing data and
        // not through an error code from the emulator.
        return int16_t(0);
    });
    // Starting from zero means that the 1 and 16 checked below can only have come from the reply.
    int32_t pos[16] = {};
    EXPECT_EQ(VYL_CrdGetPrfPos(kCrd, 16, pos), 0);
    EXPECT_EQ(pos[0], 1);
    // The last position comes from bytes 60 to 63, so together with pos[0] this checks both ends
    // of the reply. Reading with a wrong stride or stopping early would miss the 16.
    EXPECT_EQ(pos[15], 16);
}

} // namespace
