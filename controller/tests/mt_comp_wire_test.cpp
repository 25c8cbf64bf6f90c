// Wire bytes, results, out-parameters and log lines of the compensation exports that make one exchange.
#include "mt_wire.h"

namespace {

using WireCompTest = WireTest;

// The body runs once for each row of kCompCases, with the row as its parameter, so covering
// another export takes a new row and no new test body. WireCompTest is just an alias of the shared
// fixture WireTest, but googletest builds the suite name from the token written here.
// INSTANTIATE_TEST_SUITE_P below must therefore use the same token, or the table is not attached
// to this test and none of its rows run.
TEST_P(WireCompTest, SendsDocumentedBytes) {
    // A row holds, in order: name, call, function code, index, request bytes, the controller's
    // result and reply bytes, then the expected return value, out text and log. The index is 0 for
    // calls on kDev, logged as 0x1, and 2 for calls on Ax(2), logged as 0x102. The CALL body
    // returns the export's result and puts what it read back into o; a row that leaves o alone
    // expects an empty string. Scalar out-variables start at 9, so one that the export did not
    // fill shows up as 9 and not as a believable 0.
    RunCase(GetParam());
}

// Numbers travel low byte first: -4 is FC FF and the double 100.0 ends in 59 40. Wire order need
// not follow argument order: LinearCompInterval gets 4,1,2,3 but sends 1,3,2,4, and
// Comp2DimensOnoff sends onoff before grp. Z(n) stands for n zero bytes, so v[0] and v[18] with 17
// words between them need Z(34). On code 1252 the second word is the reply length: 3C 00 asks for
// 60 bytes, which the reply fills as 2+22+4+32. Comp2DimensSetData counts points, not values: 2
// points carry 4 integers, and the point lines are logged before the call line.
const WireCase kCompCases[] = {
    {"LinearCompSetParam", CALL(return VYL_LinearCompSetParam(kDev, 1, 2, 3, -4, 100.0, 1);), 1022, 0,
     "01 00 02 00 03 00 FC FF 00 00 00 00 00 00 59 40 01 00", 0, "", 0, "",
     "VYL_LinearCompSetParam(0x1,1,2,3,-4,100.00,1) = 0\r\n"},
    {"LinearCompGetParam",
     CALL(TLinearCmpPara p{}; int16_t r = VYL_LinearCompGetParam(kDev, &p, 1);
          o = Fmt("%d,%d,%d,%d,%g", p.dimens, p.a, p.b, p.c, p.d); return r;),
     1023, 0, "01 00", 0, "02 00 01 00 01 00 01 00 00 00 00 00 00 00 59 40", 0, "2,1,1,1,100",
     "VYL_LinearCompGetParam(0x1,*,1) = 0\r\n"},
    {"LinearCompIntervalSendsInItsOwnOrder",
     CALL(const uint32_t a = 4; return VYL_LinearCompInterval(kDev, &a, 1, 2, 3);), 1025, 0,
     "01 00 00 00 03 00 02 00 00 00 04 00 00 00", 0, "", 0, "",
     "VYL_LinearCompInterval(0x1,4,1,2,3) = 0\r\n"},
    {"LinearCompOnOff", CALL(return VYL_LinearCompOnOff(kDev, 1, 0);), 1026, 0, "01 00 00 00", 0, "", 0, "",
     "VYL_LinearCompOnOff(0x1,1,0) = 0\r\n"},
    {"LinearCompStatus",
     CALL(uint16_t a = 9, b = 9; int16_t r = VYL_LinearCompStatus(kDev, &a, &b, 2); o = Fmt("%d,%d", a, b);
          return r;),
     1027, 0, "02 00", 0, "01 00 05 00", 0, "1,5", "VYL_LinearCompStatus(0x1,1,5,2) = 0\r\n"},
    {"Comp2DimensSetParam",
     CALL(TComp2DimensParam p{}; p.v[0] = 0xFFFF; p.v[18] = 10;
          return VYL_Comp2DimensSetParam(kDev, 1, &p, 2);),
     1028, 0, "01 00 02 00 FF FF " + Z(34) + " 0A 00", 0, "", 0, "",
     "VYL_Comp2DimensSetParam(0x1,1,*,2) = 0\r\n"},
    {"Comp2DimensGetParam",
     CALL(TComp2DimensParam p{}; int16_t r = VYL_Comp2DimensGetParam(kDev, 1, &p, 2);
          o = Fmt("%d,%d", p.v[0], p.v[18]); return r;),
     1029, 0, "01 00 02 00", 0, "07 00 " + Z(34) + " 0A 00", 0, "7,10",
     "VYL_Comp2DimensGetParam(0x1,1,*,2) = 0\r\n"},
    {"Comp2DimensSetParamEx",
     CALL(TComp2DimensParamEx p{}; p.oC = 1; p.oT = 2; p.chnT = 3; p.d1 = 4; p.d2 = 5; p.src = 6; p.lev = 7;
          p.err = 8; p.oZone = 9; p.vib = 10; p.gTm = 11; p.minTm = 12;
          return VYL_Comp2DimensSetParamEx(kDev, 1, &p, 0);),
     1253, 0,
     "0D 00 01 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 00 00 0C 00 00 "
     "00 " +
         Z(32),
     0, "", 0, "",
     "VYL_Comp2DimensSetParamEx(0x1,1,chnT=3,oC=1,oT=2,d1=4,d2=5,gTm=11,src=6,lev=7,err=8,oZone=9,minTm=12,"
     "vib=10,0) = 0\r\n"},
    {"Comp2DimensGetParamEx",
     CALL(TComp2DimensParamEx p{}; int16_t r = VYL_Comp2DimensGetParamEx(kDev, 1, &p, 0);
          o = Fmt("%d,%d", p.oC, p.minTm); return r;),
     1252, 0, "09 00 3C 00 01 00 00 00", 0, "05 00 " + Z(22) + " 07 00 00 00 " + Z(32), 0, "5,7",
     "VYL_Comp2DimensGetParamEx(0x1,1,*,0) = 0\r\n"},
    {"Comp2DimensOnoffSendsOnoffFirst", CALL(return VYL_Comp2DimensOnoff(kDev, 2, 1, 0);), 1031, 0,
     "01 00 02 00 00 00", 0, "", 0, "", "VYL_Comp2DimensOnoff(0x1,grp=2,onoff=1) = 0\r\n"},
    {"Comp2DimensStatus",
     CALL(int16_t a = 9, b = 9; int16_t r = VYL_Comp2DimensStatus(kDev, 1, &a, &b, 2); o = Fmt("%d,%d", a, b);
          return r;),
     1032, 0, "01 00 02 00", 0, "01 00 FF FF", 0, "1,-1", "VYL_Comp2DimensStatus(0x1,1,1,-1,2) = 0\r\n"},
    {"Comp2DimensStatusEx",
     CALL(TComp2DimensStsEx s{}; int16_t r = VYL_Comp2DimensStatusEx(kDev, 1, &s, 0);
          o = Fmt("%d,%d", s.s, s.out); return r;),
     1252, 0, "01 00 20 00 01 00 00 00", 0, "01 00 02 00 03 00 00 00 04 00 00 00 05 00 00 00 " + Z(16), 0,
     "1,5", "VYL_Comp2DimensStatusEx(0x1,1,(s=1,resv=2,free=3,used=4,out=5),0) = 0\r\n"},
    {"Comp2DimensStatusExLogsShortLineOnFailure",
     CALL(TComp2DimensStsEx s{}; return VYL_Comp2DimensStatusEx(kDev, 1, &s, 0);), 1252, 0,
     "01 00 20 00 01 00 00 00", 9, Z(32), 9, "", "VYL_Comp2DimensStatusEx(0x1,1) = 9\r\n"},
    {"CompXDimensSetParam",
     CALL(TCompXDimensPara p{}; p.dimens = 1; p.axMask = 3; p.src = 2; p.outCnts = 1; p.outType[0] = 4;
          p.outIndex[2] = 5; p.errZone = 6; return VYL_CompXDimensSetParam(kDev, &p, 1);),
     1034, 0, "01 00 01 00 03 00 02 00 01 00 04 00 " + Z(14) + " 05 00 " + Z(12) + " 06 00", 0, "", 0, "",
     "VYL_CompXDimensSetParam(0x1,chn=1) = 0\r\n"
     "  dimens=1,axMask=0x3,src=2,outCnts=1,errZone=6 \r\n"
     "  0:outType=4,outChnType=0,outIndex=0,outStLevel=0,outGateTime=0 \r\n"
     "  1:outType=0,outChnType=0,outIndex=0,outStLevel=0,outGateTime=0 \r\n"
     "  2:outType=0,outChnType=0,outIndex=5,outStLevel=0,outGateTime=0 \r\n"},
    {"CompXDimensGetParam",
     CALL(TCompXDimensPara p{}; int16_t r = VYL_CompXDimensGetParam(kDev, &p, 1);
          o = Fmt("%d,%d", p.dimens, p.errZone); return r;),
     1035, 0, "01 00", 0, "02 00 " + Z(36) + " 03 00", 0, "2,3", "VYL_CompXDimensGetParam(0x1,*,1) = 0\r\n"},
    {"CompXDimensOnoff", CALL(return VYL_CompXDimensOnoff(kDev, 1, 2);), 1037, 0, "01 00 02 00", 0, "", 0, "",
     "VYL_CompXDimensOnoff(0x1,1,2) = 0\r\n"},
    {"CompXDimensSetCmpOutMode", CALL(return VYL_CompXDimensSetCmpOutMode(kDev, 3, 1);), 1068, 0,
     "03 00 01 00", 0, "", 0, "", "VYL_CompXDimensSetCmpOutMode(0x1,3,1) = 0\r\n"},
    {"CompXDimensStatus",
     CALL(uint16_t a = 9, b = 9; int16_t r = VYL_CompXDimensStatus(kDev, &a, &b, 1); o = Fmt("%d,%d", a, b);
          return r;),
     1038, 0, "01 00", 0, "02 00 03 00", 0, "2,3", "VYL_CompXDimensStatus(0x1,2,3,1) = 0\r\n"},
    {"EnableLeadScrew", CALL(return VYL_MtEnableLeadScrew(Ax(2), 1);), 1039, 2, "01 00", 0, "", 0, "",
     "VYL_MtEnableLeadScrew(0x102,1) = 0\r\n"},
    {"CompHs1DimensSetParam",
     CALL(TCompHs1DimensPara p{1, 2, 3, 4, 5, 6, 7, 8}; return VYL_CompHs1DimensSetParam(kDev, &p, 1);), 1169,
     0, "01 00 01 00 02 00 03 00 04 05 06 00 00 00 07 00 00 00 08 00 00 00", 0, "", 0, "",
     "VYL_CompHs1DimensSetParam(0x1,chn=1,dir=1,o1Sl=2,o2sl=3,o1w=6,o2w=7,o2d=8)=0\r\n"},
    {"CompHs1DimensGetParam",
     CALL(TCompHs1DimensPara p{}; int16_t r = VYL_CompHs1DimensGetParam(kDev, &p, 1);
          o = Fmt("%d,%d", p.dir, p.o2d); return r;),
     1170, 0, "01 00", 0, "FF FF " + Z(14) + " 09 00 00 00", 0, "-1,9",
     "VYL_CompHs1DimensGetParam(0x1,*,1) = 0\r\n"},
    {"CompHs1DimensSetData",
     CALL(const int32_t d[3] = {1, -2, 3}; return VYL_CompHs1DimensSetData(kDev, d, 3, 1);), 1171, 0,
     "03 00 01 00 01 00 00 00 FE FF FF FF 03 00 00 00", 0, "", 0, "",
     "VYL_CompHs1DimensSetData(0x1,( 1, -2, 3,),3,1)=0\r\n"},
    {"CompHs1DimensOnOff", CALL(return VYL_CompHs1DimensOnOff(kDev, 1, 1);), 1172, 0, "01 00 01 00", 0, "", 0,
     "", "VYL_CompHs1DimensOnOff(0x1,1,1) = 0\r\n"},
    {"CompHs1DimensStatus",
     CALL(int16_t a = 9, b = 9, c = 9, d = 9; int16_t r = VYL_CompHs1DimensStatus(kDev, &a, &b, &c, &d, 1);
          o = Fmt("%d,%d,%d,%d", a, b, c, d); return r;),
     1173, 0, "01 00", 0, "01 00 02 00 03 00 04 00", 0, "1,2,3,4",
     "VYL_CompHs1DimensStatus(0x1,1,2,3,4,1) = 0\r\n"},
    {"SetBacklash", CALL(return VYL_MtSetBacklash(Ax(2), 10, 0.5, -1);), 1106, 2,
     "0A 00 00 00 00 00 00 00 00 00 E0 3F FF FF FF FF", 0, "", 0, "",
     "VYL_MtSetBacklash(0x102,compValue=10,compDelta=0.500,compDir=-1) = 0\r\n"},
    {"GetBacklash",
     CALL(int32_t a = 9, c = 9; double b = 9; int16_t r = VYL_MtGetBacklash(Ax(2), &a, &b, &c);
          o = Fmt("%d,%g,%d", a, b, c); return r;),
     1107, 2, "", 0, "0A 00 00 00 00 00 00 00 00 00 E0 3F FF FF FF FF", 0, "10,0.5,-1",
     "VYL_MtGetBacklash(0x102,10,0.500,-1) = 0\r\n"},
    {"SetAxisDampCompParam", CALL(return VYL_MtSetAxisDampCompParam(Ax(2), 1, 2, 3);), 1250, 2,
     "01 00 02 00 03 00", 0, "", 0, "", "VYL_MtSetAxisDampCompParam(0x102,1,2,3) = 0\r\n"},
    {"Set2DCompensation",
     CALL(const int16_t rec[7] = {1, 2, 3, 4, 5, 6, 7}; return VYL_Set2DCompensation(kDev, rec);), 1253, 0,
     "03 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00", 0, "", 0, "",
     "VYL_Set2DCompensation(0x1,en=1,idx=2,axT0=3,axT0=4,axI0=5,axI1=6,axI2=7) = 0\r\n"},
    {"Get2DCompensationWritesNoLogLine",
     CALL(int16_t rec[7] = {}; int16_t r = VYL_Get2DCompensation(kDev, rec); o = Fmt("%d,%d", rec[0], rec[6]);
          return r;),
     1252, 0, "03 00 0E 00", 0, "01 00 00 00 00 00 00 00 00 00 00 00 07 00", 0, "1,7", ""},
    {"Comp2DimensSetDataLogsEachPoint",
     CALL(const int32_t pos[4] = {1, 2, 3, 4}; return VYL_Comp2DimensSetData(kDev, 1, pos, 2, 0);), 1030, 0,
     "02 00 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00", 0, "", 0, "",
     "pos[0]=1;pos[1]=2;\r\npos[2]=3;pos[3]=4;\r\nVYL_Comp2DimensSetData(0x1,1,pos,2,0) = 0\r\n"},
};

// The generator names each instance after its row, for example
// Comp/WireCompTest.SendsDocumentedBytes/SetBacklash, so inserting a row in the middle does not
// rename the ones after it, as numbered names would. googletest accepts only letters, digits and
// underscores here and rejects duplicates within one instantiation, so a row name must be unique
// in this table and contain no spaces or dashes. The same name may appear in another table,
// because the prefix and suite name differ. ValuesIn takes the size from the array itself, so
// adding or removing a row needs no count to be updated.
INSTANTIATE_TEST_SUITE_P(Comp, WireCompTest, ::testing::ValuesIn(kCompCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
