// Wire bytes, results, out-parameters and log lines of the servo loop, motion protection and the moves
// started in one command.
#include "mt_wire.h"

namespace {

// Checks, row by row, what a single call to a servo, motion-protection or move export sends and
// hands back. Each row of kServoCases pairs a call with its expected frame, a canned reply and the
// expected result, text and log. The parameterised test passes the row to RunCase, which opens the
// device, installs the reply, captures the log, makes the call and compares. The captured log
// lives in a static buffer that RunCase clears before the call, so rows do not depend on each
// other's order. Pack8Log supplies the nine-line log that the two Pack8 rows expect.
const std::string F2 = "00 00 00 40";

using WireServoTest = WireTest;

// RunCase also demands exactly one recorded frame, so an export that sends nothing, or sends
// twice, fails even if its result and log are right.
TEST_P(WireServoTest, SendsDocumentedBytes) {
    // A failed ASSERT inside RunCase returns from RunCase only; a statement added below this call
    // would still run after it.
    RunCase(GetParam());
}

// The text matches a struct that is zero except for a = 1, b = 2, acc[0] = 1.0 and pos[7] = 5, as
// both Pack8 rows set it; change those values and this must change too. Each line passes through
// Fmt separately, so Fmt's 512-byte buffer limits one line, not the whole log.
std::string Pack8Log(const char* name) {
    // Only a and b appear here as values (1,2); acc to pos are literal words, and the array
    // contents follow in the indexed lines.
    std::string log = Fmt("%s(0x102,1,2,acc,dec,sVel,eVel,maxVel,smth,pos)=0\r\n", name);
    log += Fmt("%s(0,1.00,0.00,0.00,0.00,0.00,0,0)\r\n", name);
    for (int k = 1; k < 7; ++k)
        log += Fmt("%s(%d,0.00,0.00,0.00,0.00,0.00,0,0)\r\n", name, k);
    return log + Fmt("%s(7,0.00,0.00,0.00,0.00,0.00,0,5)\r\n", name);
}

// A call on Ax(2) logs 0x102 and sends handle byte 2; a call on kDev logs 0x1 and sends handle 0,
// with its index leading the arguments. Integers are little-endian: -1000 goes out as 18 FC FF FF.
// Getters preset v to 9, which no canned reply contains, so an unwritten out-parameter shows. In
// the Pack8 rows pos[7] starts at byte 372: 8 + 8 + 356 zeros. Logs are compared exactly, so the
// differing spaces around "=" matter.
const WireCase kServoCases[] = {
    {"SetCloseLoopDac", CALL(TCloseLoopDac p{{1, 2, 3, 4, 5, 6}}; return VYL_MtSetCloseLoopDac(Ax(2), &p);),
     220, 2, "01 02 03 04 05 06", 0, "", 0, "", "VYL_MtSetCloseLoopDac(0x102,pPara)=0\r\n"},
    {"GetCloseLoopDac",
     CALL(TCloseLoopDac p{}; int16_t r = VYL_MtGetCloseLoopDac(Ax(2), &p);
          o = Fmt("%d,%d", p.data[0], p.data[5]); return r;),
     221, 2, "", 0, "07 00 00 00 00 08", 0, "7,8", "VYL_MtGetCloseLoopDac(0x102,config) = 0\r\n"},
    {"SetCtrlMode", CALL(return VYL_MtSetCtrlMode(Ax(2), 2);), 222, 2, "02 00", 0, "", 0, "",
     "VYL_MtSetCtrlMode(0x102,pPara)=0\r\n"},
    {"GetCtrlMode",
     CALL(int16_t v = 9; int16_t r = VYL_MtGetCtrlMode(Ax(2), &v); o = Fmt("%d", v); return r;), 223, 2, "",
     0, "02 00", 0, "2", "VYL_MtGetCtrlMode(0x102,2) = 0\r\n"},
    {"SetPIDPara",
     CALL(TPidPara p{1.5f, 2.0f, 0.5f, 0.0f, 10, -1, 100, {}}; return VYL_MtSetPIDPara(Ax(2), 1, &p);), 224,
     2, "01 00 " + F1_5 + " " + F2 + " " + F0_5 + " 00 00 00 00 0A 00 00 00 FF FF FF FF 64 00 00 00", 0, "",
     0, "", "VYL_MtSetPIDPara(0x102,1,kp=1.50,ki=2.00,kd=0.50,kvff=0.00,il=10,dl=-1,outLmt=100) = 0\r\n"},
    {"GetPIDPara",
     CALL(TPidPara p{}; int16_t r = VYL_MtGetPIDPara(Ax(2), 1, &p); o = Fmt("%g,%d", double(p.kp), p.outLmt);
          return r;),
     225, 2, "01 00", 0, F1_5 + " " + Z(20) + " 64 00 00 00", 0, "1.5,100",
     "VYL_MtGetPIDPara(0x102,1,*) = 0\r\n"},
    {"SetPIDIndex", CALL(return VYL_MtSetPIDIndex(Ax(2), 1);), 226, 2, "01 00", 0, "", 0, "",
     "VYL_MtSetPIDIndex(0x102,1) = 0\r\n"},
    {"GetPIDIndex",
     CALL(int16_t v = 9; int16_t r = VYL_MtGetPIDIndex(Ax(2), &v); o = Fmt("%d", v); return r;), 227, 2, "",
     0, "01 00", 0, "1", "VYL_MtGetPIDIndex(0x102,1) = 0\r\n"},
    {"SetPosErrAction", CALL(return VYL_MtSetPosErrAction(Ax(2), 3);), 1248, 2, "03 00", 0, "", 0, "",
     "VYL_MtSetPosErrAction(0x102,3) = 0\r\n"},
    {"GetPosErrAction",
     CALL(int16_t v = 9; int16_t r = VYL_MtGetPosErrAction(Ax(2), &v); o = Fmt("%d", v); return r;), 1249, 2,
     "", 0, "03 00", 0, "3", "VYL_MtGetPosErrAction(0x102,3)=0\r\n"},
    {"SetMvProtect", CALL(return VYL_SetMvProtect(kDev, 1, 2);), 1147, 0, "01 00 02 00", 0, "", 0, "",
     "VYL_SetMvProtect(0x1,1,2) = 0\r\n"},
    {"DelMvProtect", CALL(return VYL_DelMvProtect(kDev, 1);), 1148, 0, "01 00", 0, "", 0, "",
     "VYL_DelMvProtect(0x1,1) = 0\r\n"},
    {"GetMvProtectSts",
     CALL(int16_t v = 9; int16_t r = VYL_GetMvProtectSts(kDev, 1, &v); o = Fmt("%d", v); return r;), 1149, 0,
     "01 00", 0, "04 00", 0, "4", "VYL_GetMvProtectSts(0x1,1,4) = 0\r\n"},
    {"SetMvProtectMode01Para",
     CALL(TMvProtectPara p{1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5, 2.0, 1, {}};
          return VYL_SetMvProtectMode01Para(kDev, 3, &p);),
     1150, 0,
     "03 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 00 00 08 00 00 00 09 00 00 00 " + D1_5 + " " + D2 +
         " 01 00 " + Z(6),
     0, "", 0, "",
     "VYL_SetMvProtectMode01Para(0x1,3,crd=1,2,ax=3,4,dir=5,6,org=7,mvP=8,sf=9,acc=1.500,v=2.000,stop=1) = "
     "0\r\n"},
    {"GetMvProtectMode01Para",
     CALL(TMvProtectPara p{}; int16_t r = VYL_GetMvProtectMode01Para(kDev, 3, &p);
          o = Fmt("%d,%g", p.crd, p.v); return r;),
     1151, 0, "03 00", 0, "01 00 " + Z(30) + " " + D2 + " " + Z(8), 0, "1,2",
     "VYL_GetMvProtectMode01Para(0x1,3,*) = 0\r\n"},
    {"MoveJog", CALL(return VYL_MtMoveJog(Ax(2), 1.5, 2.0, 0.5, 1, -1);), 1154, 2,
     D1_5 + " " + D2 + " " + D0_5 + " 01 00 FF FF", 0, "", 0, "",
     "VYL_MtMoveJog(0x102,1.500,2.000,0.500,1,-1)=0\r\n"},
    {"MovePtpAbsSends46Bytes", CALL(return VYL_MtMovePtpAbs(Ax(2), 1.0, 2.0, 0.5, 0.0, 12.5, 3, 1000);), 1066,
     2, D1 + " " + D2 + " " + D0_5 + " " + D0 + " " + D12_5 + " 03 00 E8 03 00 00", 0, "", 0, "",
     "VYL_MtMovePtpAbs(0x102,1.00,2.00,0.50,0.00,12.50,3,1000)=0\r\n"},
    {"MovePtpRel", CALL(return VYL_MtMovePtpRel(Ax(2), 1.0, 2.0, 0.5, 0.0, 12.5, 3, -1000);), 1067, 2,
     D1 + " " + D2 + " " + D0_5 + " " + D0 + " " + D12_5 + " 03 00 18 FC FF FF", 0, "", 0, "",
     "VYL_MtMovePtpRel(0x102,1.00,2.00,0.50,0.00,12.50,3,-1000)=0\r\n"},
    {"MovePtpAbsPack8",
     CALL(TPtpPack8 p{}; p.a = 1; p.b = 2; p.acc[0] = 1.0; p.pos[7] = 5;
          return VYL_MtMovePtpAbsPack8(Ax(2), &p);),
     1140, 2, "01 00 02 00 00 00 00 00 " + D1 + " " + Z(356) + " 05 00 00 00", 0, "", 0, "",
     Pack8Log("VYL_MtMovePtpAbsPack8")},
    {"MovePtpRelPack8",
     CALL(TPtpPack8 p{}; p.a = 1; p.b = 2; p.acc[0] = 1.0; p.pos[7] = 5;
          return VYL_MtMovePtpRelPack8(Ax(2), &p);),
     1141, 2, "01 00 02 00 00 00 00 00 " + D1 + " " + Z(356) + " 05 00 00 00", 0, "", 0, "",
     Pack8Log("VYL_MtMovePtpRelPack8")},
    {"MovePtpAbsTwoStage",
     CALL(TTwoStagePara p{}; p.acc = 1.0; p.dec = 2.0; p.startVel = 0.5; p.vel = 12.5; p.tpos = 1000;
          p.smooth = 3; p.dirCode = 2; p.form = 5; p.prm1[0] = 1.0; p.prm1[1] = 2.0; p.prm1[2] = 0.5;
          return VYL_MtMovePtpAbsTwoStage(Ax(2), &p);),
     1174, 2,
     D1 + " " + D2 + " " + D0_5 + " " + D0 + " " + D12_5 +
         " E8 03 00 00 00 00 03 00 02 00 00 00 00 00 05 00 " + D1 + " " + D2 + " " + D0_5 + " " + D0,
     0, "", 0, "",
     "VYL_MtMovePtpAbsTwoStage(0x102,1.00,2.00,0.50,0.00,12.50,tpos=1000,2,0,0,5,prm1=1.00,2.00,0.50,0.00)="
     "0\r\n"},
};

// The case name ends the test name, as in Servo/WireServoTest.SendsDocumentedBytes/GetPIDPara, so
// GoogleTest needs it unique within the table and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Servo, WireServoTest, ::testing::ValuesIn(kServoCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
