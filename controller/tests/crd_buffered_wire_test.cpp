// Buffered commands on the direct road (the crd does not plan on the host): each export sends its own
// command word with its arguments packed in order, and logs its replay line. Crd handle 0x101, segNo 7.
#include "coord/crd_state.h"
#include "mt_wire.h"

namespace {

// The F macros are doubles as they travel: eight bytes, IEEE 754, lowest byte first. 0.5 is
// 0x3FE0000000000000, so its two significant bytes, E0 3F, come last. They are plain literals so
// that the compiler joins neighbouring pieces into one string without a +. None of them ends in a
// space, so a row has to write the " " between two values itself.
#define F0_5 "00 00 00 00 00 00 E0 3F"
#define F1 "00 00 00 00 00 00 F0 3F"
#define F2 "00 00 00 00 00 00 00 40"
#define F10 "00 00 00 00 00 00 24 40"
// Used as the radius in the ArcRadius rows: 50 is 1.5625 times 2 to the 5th, which gives
// 0x4049000000000000.
#define F50 "00 00 00 00 00 00 49 40"
// Eight zero bytes, used both for a double of 0.0 and as plain filler. In LineXYZD8Pack two of
// them stand for the four unset 32-bit targets tgtPos[3] to tgtPos[6], just before the 8 of
// tgtPos[7].
#define Z8 "00 00 00 00 00 00 00 00"
// Segment number 7 as a 32-bit integer, lowest byte first. Unlike the F macros it ends in a space,
// so the next bytes follow directly, as in SEG7 "03 00 64 ...".
#define SEG7 "07 00 00 00 "
// The 24 bytes that the line and arc rows share, in the order of the call's arguments: t, 0, 10, 1
// gives 0.0, 10.0, 1.0. The Ex forms add one more 16-bit value after it, written as " 01 00" or "
// 00 00". The D4 and D8 pack rows can't use this macro, because their records carry 32-bit floats
// with vel ahead of velEnd.
#define V_0_10_1 Z8 " " F10 " " F1 // velEnd 0, vel 10, synAcc 1

// Serves both the parameterised tables and the plain TEST_F checks at the end. The plain tests
// have no parameter, so SetUp must not call GetParam(): gtest aborts when it is read outside a
// TEST_P.
class WireBufferedTest : public WireTest {
protected:
    void SetUp() override {
        // Runs before each test and takes no crd handle. A crd left planning on the host by an
        // earlier test in the same process would otherwise keep its steps from going out under
        // their own command words, and the rows below would fail depending on test order.
        vyl::crd::HostStateReset(); // no host planning: every export takes the direct road
        WireTest::SetUp();
    }
};

// Runs once for each row of kLineCases and once for each row of kStepCases. A row passes only if
// the command word, the argument bytes, the return value and the log text all match, so a change
// to the log format breaks a row just as a change to the packing does.
TEST_P(WireBufferedTest, SendsItsOwnWordOffTheHost) {
    // The status in a row is what the controller answers, and the return value after it is what
    // the export must hand back. Most rows use 0 for both. LineXYZD8FailureLogsItsStatus uses 5
    // for both, which shows that the controller's status is passed through unchanged.
    RunCase(GetParam());
}

// The mask decides how many targets are read and sent. Mask 3 has two bits set, so two 32-bit
// values follow it, with -100 as 9C FF FF FF. In LineXYZ only the low byte counts: 0x0101 travels
// whole as 01 01 but brings one target. VYL_CrdLineXYZD8 counts both masks, so 3 and 0x10 make
// three targets, and it sends them after the fixed part. The log has its own rules: LineXYZ with
// four targets sends its frame yet writes no line, and the ZX and YZ centre forms label targets by
// axis, so ZX prints tgtPos[2] before tgtPos[0].
const WireCase kLineCases[] = {
    {"LineXYZTwoTargets", CALL(int32_t t[2] = {100, -100}; return VYL_CrdLineXYZ(kCrd, 7, 3, t, 0, 10, 1);),
     230, 1, SEG7 "03 00 64 00 00 00 9C FF FF FF " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=100; tgtPos[1]=-100;VYL_CrdLineXYZ(0x101, 7,3,tgtPos,0.00,10.00,1.00);\r\n"},
    {"LineXYZWithFourTargetsWritesNoLine",
     CALL(int32_t t[4] = {1, 2, 3, 4}; return VYL_CrdLineXYZ(kCrd, 7, 0x0F, t, 0, 10, 1);), 230, 1,
     SEG7 "0F 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 " V_0_10_1, 0, "", 0, "", ""},
    {"LineXYZHighMaskBitsDoNotCount",
     CALL(int32_t t[1] = {5}; return VYL_CrdLineXYZ(kCrd, 7, int16_t(0x0101), t, 0, 10, 1);), 230, 1,
     SEG7 "01 01 05 00 00 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=5;VYL_CrdLineXYZ(0x101, 7,257,tgtPos,0.00,10.00,1.00);\r\n"},
    {"LineXYZEx", CALL(int32_t t[1] = {5}; return VYL_CrdLineXYZEx(kCrd, 7, 1, t, 0, 10, 1, 1);), 247, 1,
     SEG7 "01 00 05 00 00 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "tgtPos[0]=5;VYL_CrdLineXYZEx(0x101, 7,1,tgtPos,0.00,10.00,1.00,1);\r\n"},
    {"LineXYZThreeTargetsPrintsThemAll",
     CALL(int32_t t[3] = {1, 2, 3}; return VYL_CrdLineXYZEx(kCrd, 7, 7, t, 0, 10, 1, 0);), 247, 1,
     SEG7 "07 00 01 00 00 00 02 00 00 00 03 00 00 00 " V_0_10_1 " 00 00", 0, "", 0, "",
     "tgtPos[0]=1; tgtPos[1]=2;tgtPos[2]=3;VYL_CrdLineXYZEx(0x101, 7,7,tgtPos,0.00,10.00,1.00,0);\r\n"},
    {"LineXYZA", CALL(int32_t t[4] = {1, 2, 3, 4}; return VYL_CrdLineXYZA(kCrd, 7, 0x0F, t, 0, 10, 1, 0);),
     1112, 1, SEG7 "0F 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 " V_0_10_1 " 00 00", 0, "", 0, "",
     "tgtPos[0]=1; tgtPos[1]=2;tgtPos[2]=3;tgtPos[3]=4;VYL_CrdLineXYZA(0x101, "
     "7,15,tgtPos,0.00,10.00,1.00,0);\r\n"},
    {"LineXYZD8FixedPartFirst",
     CALL(int32_t t[3] = {1, 2, 3}; return VYL_CrdLineXYZD8(kCrd, 7, 3, 0x10, t, 0, 10, 1, 0);), 258, 1,
     SEG7 "03 00 00 00 10 00 00 00 " V_0_10_1 " 00 00 01 00 00 00 02 00 00 00 03 00 00 00", 0, "", 0, "",
     " tgtPos[0]=1; tgtPos[1]=2; tgtPos[2]=3; "
     "VYL_CrdLineXYZD8(0x101,7,0x3,0x10,tgtPos,0.000,10.000,1.000,0);\r\n"},
    {"LineXYZD8FailureLogsItsStatus",
     CALL(int32_t t[1] = {1}; return VYL_CrdLineXYZD8(kCrd, 7, 1, 0, t, 0, 10, 1, 0);), 258, 1,
     SEG7 "01 00 00 00 00 00 00 00 " V_0_10_1 " 00 00 01 00 00 00", 5, "", 5, "", "VYL_CrdLineXYZD8=5\r\n"},
    {"ArcRadius", CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadius(kCrd, 7, t, 50, 1, 0, 10, 1);), 231,
     1, SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=100; tgtPos[1]=200;VYL_CrdArcRadius(0x101,7,tgtPos,50.00,1,0.00,10.00,1.00)=0\r\n"},
    {"ArcRadiusZX", CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadiusZX(kCrd, 7, t, 50, 1, 0, 10, 1);),
     1082, 1, SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=100; tgtPos[1]=200;VYL_CrdArcRadiusZX(0x101,7,tgtPos,50.00,1,0.00,10.00,1.00)=0\r\n"},
    {"ArcRadiusEx",
     CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadiusEx(kCrd, 7, t, 50, 1, 0, 10, 1, 1);), 248, 1,
     SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "tgtPos[0]=100;tgtPos[1]=200;VYL_CrdArcRadiusEx(0x101,7,tgtPos,r=50.00,1,0.00,10.00,1.00,1)=0\r\n"},
    {"ArcRadiusYZEx",
     CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadiusYZEx(kCrd, 7, t, 50, 1, 0, 10, 1, 1);), 1085, 1,
     SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "tgtPos[0]=100;tgtPos[1]=200;VYL_CrdArcRadiusYZEx(0x101,7,tgtPos,50.00,1,0.00,10.00,1.00,1)=0\r\n"},
    {"ArcCenter",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20}; return VYL_CrdArcCenter(kCrd, 7, t, k, 0, 0, 10, 1);),
     232, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 00 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=100; tgtPos[1]=200;centPos[0]=10; "
     "centPos[1]=20;VYL_CrdArcCenter(0x101,7,tgtPos,centPos,0,0.00,"
     "10.00,1.00)=0\r\n"},
    {"ArcCenterZXLabelsZThenX",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20}; return VYL_CrdArcCenterZX(kCrd, 7, t, k, 0, 0, 10, 1);),
     1080, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 00 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[2]=100; tgtPos[0]=200;centPos[2]=10; "
     "centPos[0]=20;VYL_CrdArcCenterZX(0x101,7,tgtPos,centPos,0,0.00,"
     "10.00,1.00)=0\r\n"},
    {"ArcCenterEx",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20};
          return VYL_CrdArcCenterEx(kCrd, 7, t, k, 0, 0, 10, 1, 1);),
     249, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 00 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "tgtPos[0]=100;tgtPos[1]=200;centPos[0]=10;centPos[1]=20;VYL_CrdArcCenterEx(0x101,7,tgtPos,centPos,0,0."
     "00,"
     "10.000000,1.000000,1)=0\r\n"},
    {"ArcCenterYZEx",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20};
          return VYL_CrdArcCenterYZEx(kCrd, 7, t, k, 0, 0, 10, 1, 1);),
     1083, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 00 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "VYL_CrdArcCenterYZEx(0x101,7,(100,200),(10,20),0,velEnd=0.00,10.000000,1.000000,1)=0\r\n"},
    {"ArcPPP", CALL(int32_t m[2] = {1, 2}, t[2] = {3, 4}; return VYL_CrdArcPPP(kCrd, 7, m, t, 0, 10, 1);),
     233, 1, SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 " V_0_10_1, 0, "", 0, "",
     "midPos[0]=1;midPos[1]=2;tgtPos[0]=3;tgtPos[1]=4;VYL_CrdArcPPP(0x101,7,midPos,tgtPos,0.00,10.00,1.00)="
     "0\r\n"},
    {"ArcPPPEx",
     CALL(int32_t m[2] = {1, 2}, t[2] = {3, 4}; return VYL_CrdArcPPPEx(kCrd, 7, m, t, 0, 10, 1, 1);), 250, 1,
     SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 " V_0_10_1 " 01 00", 0, "", 0, "",
     "midPos[0]=1;midPos[1]=2;tgtPos[0]=3;tgtPos[1]=4;VYL_CrdArcPPPEx(0x101,7,midPos,tgtPos,0.00,10.00,1.00,"
     "1)=0\r\n"},
    {"HelixCenter",
     CALL(int32_t t[3] = {1, 2, 3}, k[2] = {4, 5}; return VYL_CrdHelixCenter(kCrd, 7, t, k, 1, 2, 0, 10, 1);),
     234, 1, SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 01 00 " F2 " " V_0_10_1, 0, "",
     0, "",
     "tgtPos[0]=1;tgtPos[1]=2;tgtPos[2]=3;midPos[0]=4;midPos[1]=5;VYL_CrdHelixCenter(0x101,7,tgtPos,midPos,1,"
     "2.000,"
     "0.000,10.000,1.000)=0\r\n"},
    {"HelixCenterEx",
     CALL(int32_t t[3] = {1, 2, 3}, k[2] = {4, 5};
          return VYL_CrdHelixCenterEx(kCrd, 7, t, k, 1, 2, 0, 10, 1, 0);),
     251, 1,
     SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 01 00 " F2 " " V_0_10_1 " 00 00", 0,
     "", 0, "",
     "tgtPos[0]=1;tgtPos[1]=2;tgtPos[2]=3;centPos[0]=4;centPos[1]=5;VYL_CrdHelixCenterEx(0x101,7,tgtPos,"
     "centPos,1,"
     "2.000,0.000,10.000,1.000,0)=0\r\n"},
    {"Arc3D", CALL(int32_t m[3] = {1, 2, 3}, t[3] = {4, 5, 6}; return VYL_CrdArc3D(kCrd, 7, m, t, 0, 10, 1);),
     2001, 1, SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 " V_0_10_1, 0, "",
     0, "",
     "midPos[0]=1;midPos[1]=2;midPos[2]=3;tgtPos[0]=4;tgtPos[1]=5;tgtPos[2]=6;VYL_CrdArc3D(0x101,7,midPos,"
     "tgtPos,"
     "0.00,10.00,1.00)=0\r\n"},
    {"Circle3DEx",
     CALL(int32_t m[3] = {1, 2, 3}, t[3] = {4, 5, 6}; return VYL_CrdCircle3DEx(kCrd, 7, m, t, 0, 10, 1, 1);),
     1161, 1,
     SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 " V_0_10_1 " 01 00", 0, "",
     0, "",
     "midPos[0]=1;midPos[1]=2;midPos[2]=3;tgtPos[0]=4;tgtPos[1]=5;tgtPos[2]=6;VYL_CrdCircle3DEx(0x101,7,"
     "midPos,"
     "tgtPos,0.00,10.00,1.00,1)=0\r\n"},
    {"Ellipse", CALL(int32_t k[2] = {10, 20}; return VYL_CrdEllipse(kCrd, 7, 0.5, k, 1, 10, 1);), 1158, 1,
     SEG7 F0_5 " 0A 00 00 00 14 00 00 00 01 00 " F10 " " F1, 0, "", 0, "",
     "VYL_CrdEllipse(0x101,7,0.500,(10,20),1,10.000,1.000)=0\r\n"},
    {"VortexGoesThroughTheGenericChannel",
     CALL(const int32_t k[2] = {10, 20}, t[3] = {1, 2, 3};
          return VYL_CrdVortexCenter(kCrd, 7, k, t, 1, 2, 0, 10, 1);),
     1253, 1,
     "19 00 " SEG7 "0A 00 00 00 14 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 " F2 " " V_0_10_1, 0,
     "", 0, "",
     "tgtPos[0]=1;tgtPos[1]=2;tgtPos[2]=3;centPos[0]=10;centPos[1]=20;VYL_CrdVortexCenter(0x101,7,tgtPos,"
     "midPos,1,"
     "2.000,0.000,10.000,1.000)=0\r\n"},
    {"LineXYZPackTravelsUnchanged",
     CALL(TCrdLinePack p{}; p.segNo = 7; p.tgtPos[0] = 1; p.tgtPos[1] = 2; p.tgtPos[2] = 3; p.vel = 10;
          p.synAcc = 1; p.mask = 7; return VYL_CrdLineXYZPack(kCrd, 1, &p);),
     107, 1, "01 00 " SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 " V_0_10_1 " 07 00 00 00 00 00 00 00", 0, "",
     0, "",
     "VYL_CrdLineXYZPack(0x101,1) = 0\r\n"
     " //tgtPos[0]=1;tgtPos[1]=2;tgtPos[2]=3;VYL_CrdLineXYZEx(0x101,7,0x7,tgtPos,0.000,10.000,1.000,0);\r\n"},
    {"LineXYZD4Pack",
     CALL(TCrdLineD4Pack p{}; p.segNo = 7; p.crdMask = 3; p.extMask = 0x10; p.tgtPos[0] = 1; p.tgtPos[1] = 2;
          p.tgtPos[2] = 3; p.vel = 10; p.synAcc = 1; return VYL_CrdLineXYZD4Pack(kCrd, 1, &p);),
     114, 1,
     "01 00 " SEG7
     "03 00 10 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 00 00 20 41 00 00 00 00 00 00 80 3F "
     "00 00 00 00",
     0, "", 0, "",
     "VYL_CrdLineXYZD4Pack(0x101,1) = 0\r\n"
     "// tgtPos[0]=1; tgtPos[1]=2; tgtPos[2]=3; "
     "VYL_CrdLineXYZD8(0x101,7,0x3,0x10,tgtPos,0.000,10.000,1.000,0);\r\n"},
    {"LineXYZD8Pack",
     CALL(TCrdLineD8Pack p{}; p.segNo = 7; p.crdMask = 3; p.extMask = 0x10; p.tgtPos[0] = 1; p.tgtPos[1] = 2;
          p.tgtPos[2] = 3; p.tgtPos[7] = 8; p.vel = 10; p.synAcc = 1; p.lookaheadDis = 1;
          return VYL_CrdLineXYZD8Pack(kCrd, 1, &p);),
     113, 1,
     "01 00 " SEG7 "03 00 10 00 01 00 00 00 02 00 00 00 03 00 00 00 " Z8 " " Z8
     " 08 00 00 00 00 00 20 41 00 00 00 00 00 00 80 3F 01 00 00 00",
     0, "", 0, "",
     "VYL_CrdLineXYZD8Pack(0x101,1) = 0\r\n"
     "// tgtPos[0]=1; tgtPos[1]=2; tgtPos[2]=3; "
     "VYL_CrdLineXYZD8(0x101,7,0x3,0x10,tgtPos,0.000,10.000,1.000,1);\r\n"},
    {"LineXYZD8PackRefusedByTheControllerLogsOnlyItsHead",
     CALL(TCrdLineD8Pack p{}; p.segNo = 7; p.crdMask = 1; p.tgtPos[0] = 1; p.vel = 10; p.synAcc = 1;
          return VYL_CrdLineXYZD8Pack(kCrd, 1, &p);),
     113, 1,
     "01 00 " SEG7 "01 00 00 00 01 00 00 00 " Z8 " " Z8 " " Z8
     " 00 00 00 00 00 00 20 41 00 00 00 00 00 00 80 3F "
     "00 00 00 00",
     4, "", 4, "", "VYL_CrdLineXYZD8Pack(0x101,1) = 4\r\n"},
    {"ArcRadiusYZ", CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadiusYZ(kCrd, 7, t, 50, 1, 0, 10, 1);),
     1081, 1, SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[0]=100; tgtPos[1]=200;VYL_CrdArcRadiusYZ(0x101,7,tgtPos,50.00,1,0.00,10.00,1.00)=0\r\n"},
    {"ArcRadiusZXEx",
     CALL(int32_t t[2] = {100, 200}; return VYL_CrdArcRadiusZXEx(kCrd, 7, t, 50, 1, 0, 10, 1, 0);), 1086, 1,
     SEG7 "64 00 00 00 C8 00 00 00 " F50 " 01 00 " V_0_10_1 " 00 00", 0, "", 0, "",
     "tgtPos[0]=100;tgtPos[1]=200;VYL_CrdArcRadiusZXEx(0x101,7,tgtPos,50.00,1,0.00,10.00,1.00,0)=0\r\n"},
    {"ArcCenterYZLabelsYThenZ",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20}; return VYL_CrdArcCenterYZ(kCrd, 7, t, k, 1, 0, 10, 1);),
     1079, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 01 00 " V_0_10_1, 0, "", 0, "",
     "tgtPos[1]=100; tgtPos[2]=200;centPos[1]=10; centPos[2]=20;VYL_CrdArcCenterYZ(0x101,7,tgtPos,centPos,1,"
     "0.00,10.00,1.00)=0\r\n"},
    {"ArcCenterZXEx",
     CALL(int32_t t[2] = {100, 200}, k[2] = {10, 20};
          return VYL_CrdArcCenterZXEx(kCrd, 7, t, k, 0, 0, 10, 1, 0);),
     1084, 1, SEG7 "64 00 00 00 C8 00 00 00 0A 00 00 00 14 00 00 00 00 00 " V_0_10_1 " 00 00", 0, "", 0, "",
     "VYL_CrdArcCenterZXEx(0x101,7,(100,200),(10,20),0,velEnd=0.00,10.000000,1.000000,0)=0\r\n"},
    {"Arc3DEx",
     CALL(int32_t m[3] = {1, 2, 3}, t[3] = {4, 5, 6}; return VYL_CrdArc3DEx(kCrd, 7, m, t, 0, 10, 1, 1);),
     2002, 1,
     SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 " V_0_10_1 " 01 00", 0, "",
     0, "",
     "midPos[0]=1;midPos[1]=2;midPos[2]=3;tgtPos[0]=4;tgtPos[1]=5;tgtPos[2]=6;VYL_CrdArc3DEx(0x101,7,midPos,"
     "tgtPos,0.00,10.00,1.00,1)=0\r\n"},
};

// The row name becomes the last part of the test name, for example
// Lines/WireBufferedTest.SendsItsOwnWordOffTheHost/ArcPPP. gtest accepts only letters, digits and
// underscores there and needs each name to be unique within one instantiation, so a new row needs
// a name of its own with no spaces or dashes. The same test is instantiated again below for the
// step table, which is why the two prefixes, Lines and Steps, must differ.
INSTANTIATE_TEST_SUITE_P(Lines, WireBufferedTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Several exports share command word 1253 and are told apart by a 16-bit code ahead of the segment
// number: 1B 00 for PtpMoveParaEx, 1C 00 for PtpTwoStage, 1A 00 for Comp2DimensOnOff.
// VYL_CrdBufCompareOnOff sends that same 1A 00 form and also logs under the OEM name. The axis
// masks work as in the line table: 0x30 in AxMove has two bits set and takes two targets. Some log
// lines leave arguments out, so LeftLenForLaserWaveOff sends 3 and 4 but prints only 0.500.
// VYL_CrdBufDelay sends 250 as FA 00 00 00 and then two zero bytes.
const WireCase kStepCases[] = {
    {"Do", CALL(return VYL_CrdBufDo(kCrd, 7, 2, 5, 1);), 235, 1, SEG7 "02 00 05 00 00 00 01 00 00 00", 0, "",
     0, "", "VYL_CrdBufDo(0x101,7,2,5,1)=0\r\n"},
    {"DoEx", CALL(return VYL_CrdBufDoEx(kCrd, 7, 2, 0xF0, 0x10);), 1060, 1,
     SEG7 "02 00 F0 00 00 00 10 00 00 00", 0, "", 0, "", "VYL_CrdBufDoEx(0x101,7,2,240,16)=0\r\n"},
    {"Out", CALL(return VYL_CrdBufOut(kCrd, 7, 0, 3, -5);), 242, 1, SEG7 "00 00 03 00 FB FF FF FF", 0, "", 0,
     "", "VYL_CrdBufOut(0x101,7,0,3,-5)=0\r\n"},
    {"DelayAppendsTwoReservedBytes", CALL(return VYL_CrdBufDelay(kCrd, 7, 4, 250);), 236, 1,
     SEG7 "04 00 FA 00 00 00 00 00", 0, "", 0, "", "VYL_CrdBufDelay(0x101,7,4,250)=0\r\n"},
    {"WaitDI", CALL(return VYL_CrdBufWaitDI(kCrd, 7, 3, 1, 100);), 241, 1, SEG7 "03 00 01 00 64 00 00 00", 0,
     "", 0, "", "VYL_CrdBufWaitDI(0x101,7,3,1,100)=0\r\n"},
    {"Wait", CALL(return VYL_CrdBufWait(kCrd, 7, 1, 3, -1, 10);), 1243, 1,
     SEG7 "01 00 03 00 FF FF FF FF 0A 00 00 00", 0, "", 0, "", "VYL_CrdBufWait(0x101,7,1,3,-1,10)=0\r\n"},
    {"WaitEncInPosition", CALL(return VYL_CrdBufWaitEncInPosition(kCrd, 7, 5, 9);), 259, 1,
     SEG7 "05 00 00 00 09 00 00 00", 0, "", 0, "", "VYL_CrdBufWaitEncInPosition(0x101,7,5,9)=0\r\n"},
    {"WaitPos", CALL(return VYL_CrdBufWaitPos(kCrd, 7, 5, 7, -100, 0, 33);), 1143, 1,
     SEG7 "05 00 07 00 9C FF FF FF 00 00 21 00 00 00", 0, "", 0, "",
     "VYL_CrdBufWaitPos(0x101,7,5,7,-100,0,33)=0\r\n"},
    {"WaitData", CALL(return VYL_CrdBufWaitData(kCrd, 7, 9);), 1186, 1, SEG7 "09 00 00 00", 0, "", 0, "",
     "VYL_CrdBufWaitData(0x101,7,9)=0\r\n"},
    {"AxMove", CALL(const int32_t t[2] = {10, -20}; return VYL_CrdBufAxMove(kCrd, 7, 0x30, t, 1, 0);), 238, 1,
     SEG7 "30 00 0A 00 00 00 EC FF FF FF 01 00 00 00", 0, "", 0, "",
     " tgtPos[0]=10; tgtPos[1]=-20; VYL_CrdBufAxMove(0x101,7,0x30,tgtPos,1,0)=0\r\n"},
    {"AxMoveRel", CALL(const int32_t t[1] = {10}; return VYL_CrdBufAxMoveRel(kCrd, 7, 0x20, t, 0, 1);), 2000,
     1, SEG7 "20 00 0A 00 00 00 00 00 01 00", 0, "", 0, "",
     " tgtPos[0]=10; VYL_CrdBufAxMoveRel(0x101,7,0x20,tgtPos,0,1)=0\r\n"},
    {"AxMoveEx", CALL(const int32_t t[1] = {500}; return VYL_CrdBufAxMoveEx(kCrd, 7, 0x08, t, 2, 0.5, 1, 0);),
     1063, 1, SEG7 "08 00 F4 01 00 00 " F2 " " F0_5 " 01 00 00 00", 0, "", 0, "",
     " tgtPos[0]=500; VYL_CrdBufAxMoveEx(0x101,7,0x8,tgtPos,2.000,0.500,1,0)=0\r\n"},
    {"SetPtpMovePara", CALL(return VYL_CrdBufSetPtpMovePara(kCrd, 7, 4, 2, 0.5, 10);), 239, 1,
     SEG7 "04 00 " F2 " " F0_5 " 0A 00", 0, "", 0, "",
     "VYL_CrdBufSetPtpMovePara(0x101,7,4,2.000,0.500,10)=0\r\n"},
    {"PtpMoveParaExGoesThroughTheGenericChannel",
     CALL(return OEM_CrdBufSetPtpMoveParaEx(kCrd, 7, 4, 2, 0.5, 1, 0, 0, 10);), 1253, 1,
     "1B 00 " SEG7 "04 00 " F2 " " F0_5 " " F1 " " Z8 " " Z8 " 0A 00", 0, "", 0, "",
     "OEM_CrdBufSetPtpMoveParaEx(0x101,7,4,2.000,0.500,1.000,0.000,0.000,10)=0\r\n"},
    {"PtpTwoStage", CALL(return OEM_CrdBufSetPtpTwoStage(kCrd, 7, 1, 2, 3, 4, 5, 6, 1, 2, 0.5, 0, 1);), 1253,
     1, "1C 00 " SEG7 "01 00 02 00 00 00 03 00 04 00 05 00 06 00 " F1 " " F2 " " F0_5 " " Z8 " 01 00", 0, "",
     0, "", "OEM_CrdBufSetPtpTwoStage(0x101,7,1,2,3,4,5,6,1.000,2.000,0.500,0.000,1)=0\r\n"},
    {"BeforeAxSyncMove", CALL(return VYL_CrdBufBeforeAxSyncMove(kCrd, 7, 6, 100, 0.5);), 1167, 1,
     SEG7 "06 00 64 00 00 00 " F0_5, 0, "", 0, "", "VYL_CrdBufBeforeAxSyncMove(0x101,7,6,100,0.50)=0\r\n"},
    {"ValueFollow", CALL(return VYL_CrdBufValueFollow(kCrd, 7, 3);), 240, 1, SEG7 "03 00", 0, "", 0, "",
     "VYL_CrdBufValueFollow(0x101,7,3)=0\r\n"},
    {"ScaleLimit",
     CALL(const int32_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
          return VYL_CrdBufSetScaleLimit(kCrd, 7, 2, a, b, c);),
     1162, 1,
     SEG7
     "02 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 "
     "09 00 00 00",
     0, "", 0, "", "VYL_CrdBufSetScaleLimit(0x101,7,2,1,2,3,4,5,6,7,8,9)=0\r\n"},
    {"SetStopOffset", CALL(return VYL_CrdBufSetStopOffset(kCrd, 7, 1, 2, 3, 4);), 1064, 1,
     SEG7 "01 00 02 00 03 00 04 00", 0, "", 0, "", "VYL_CrdBufSetStopOffset(0x101,7,1,2,3,4)=0\r\n"},
    {"ClrStopOffset", CALL(return VYL_CrdBufClrStopOffset(kCrd, 7, 1);), 1065, 1, SEG7 "01 00", 0, "", 0, "",
     "VYL_CrdBufClrStopOffset(0x101,7,1)=0\r\n"},
    {"DoBitPulseEnable", CALL(return VYL_CrdBufDoBitPulseEnable(kCrd, 7, 1, 2, 10, 20, 3, 1, 3);), 1138, 1,
     SEG7 "01 00 02 00 0A 00 00 00 14 00 00 00 03 00 00 00 01 00 03 00", 0, "", 0, "",
     "VYL_CrdBufDoBitPulseEnable(0x101,7,1,2,10,20,3,1,3)=0\r\n"},
    {"DoBitPulseDisable", CALL(return VYL_CrdBufDoBitPulseDisable(kCrd, 7, 2);), 1139, 1, SEG7 "02 00", 0, "",
     0, "", "VYL_CrdBufDoBitPulseDisable(0x101,7,2)=0\r\n"},
    {"EnableFlyFollow", CALL(return VYL_CrdBufEnableFlyFollow(kCrd, 7, 1);), 1164, 1, SEG7 "01 00", 0, "", 0,
     "", "VYL_CrdBufEnableFlyFollow(0x101,7,1)=0\r\n"},
    {"LeftLenForLaserWaveOff", CALL(return VYL_CrdBufSetLeftLenForLaserWaveOff(kCrd, 7, 0.5, 3, 4);), 1245, 1,
     SEG7 F0_5 " 03 00 04 00", 0, "", 0, "", "VYL_CrdBufSetLeftLenForLaserWaveOff(0x101,7,0.500)=0\r\n"},
    {"AxFollowOnOff", CALL(return VYL_CrdBufAxFollowOnOff(kCrd, 7, 2, 7, 1);), 1187, 1,
     SEG7 "02 00 07 00 01 00", 0, "", 0, "", "VYL_CrdBufAxFollowOnOff(0x101,7,2,7,1)=0\r\n"},
    {"FlyFollowLineXY",
     CALL(const int32_t t[2] = {100, -100}; return VYL_CrdBufFlyFollowLineXY(kCrd, 7, t, 2, 0.5);), 1185, 1,
     SEG7 "64 00 00 00 9C FF FF FF " F2 " " F0_5, 0, "", 0, "",
     "VYL_CrdBufFlyFollowLineXY(0x101,7,100,-100,2.00,0.50)=0\r\n"},
    {"ObjectSwitch", CALL(return VYL_CrdBufObjectSwitch(kCrd, 7, 1, 2, 3, 4, 5, 6, 0.5, 2, 1);), 1257, 1,
     SEG7 "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 " F0_5 " " F2 " " F1, 0,
     "", 0, "", "VYL_CrdBufObjectSwitch(0x101,7,1,2,3,4,5,6,0.500,2.000,1.000)=0\r\n"},
    {"Comp2DimensOnOff", CALL(return OEM_CrdBufComp2DimensOnOff(kCrd, 7, 1, 2, 1);), 1253, 1,
     "1A 00 " SEG7 "01 00 02 00 01 00", 0, "", 0, "", "OEM_CrdBufComp2DimensOnOff(0x101,7,1,2,1)=0\r\n"},
    {"CompareOnOffIsComp2DimensOnOff", CALL(return VYL_CrdBufCompareOnOff(kCrd, 7, 1, 2, 0);), 1253, 1,
     "1A 00 " SEG7 "01 00 02 00 00 00", 0, "", 0, "", "OEM_CrdBufComp2DimensOnOff(0x101,7,1,2,0)=0\r\n"},
    {"SecondHeadSyncMoveOn", CALL(return VYL_CrdBufSecondHeadSyncMoveOn(kCrd, 7);), 1259, 1, "07 00 00 00", 0,
     "", 0, "", "VYL_CrdBufSecondHeadSyncMoveOn(0x101,7)=0\r\n"},
    {"SecondHeadSyncMoveOff", CALL(return VYL_CrdBufSecondHeadSyncMoveOff(kCrd, 7);), 1258, 1, "07 00 00 00",
     0, "", 0, "", "VYL_CrdBufSecondHeadSyncMoveOff(0x101,7)=0\r\n"},
    {"LaserSetParamTableIdx", CALL(return OEM_CrdBufLaserSetParamTableIdx(kCrd, 7, 5, 1);), 1253, 1,
     "11 00 " SEG7 "05 00 01 00", 0, "", 0, "", "OEM_CrdBufLaserSetParamTableIdx(0x101,7,5,1)=0\r\n"},
    {"LaserCrdVelCompOnOffLogsItsOwnSpelling", CALL(return OEM_CrdBufLaserCrdVelCompOnOff(kCrd, 7, 1, 2, 3);),
     1253, 1, "16 00 " SEG7 "01 00 02 00 03 00", 0, "", 0, "",
     "OEM_CrdBufLaserCrdVelCompOnoff(0x101,7,1,2,3)=0\r\n"},
    {"ControllerStatusIsReturnedAndLogged", CALL(return VYL_CrdBufDo(kCrd, 7, 2, 5, 1);), 235, 1,
     SEG7 "02 00 05 00 00 00 01 00 00 00", 1181, "", 1181, "", "VYL_CrdBufDo(0x101,7,2,5,1)=1181\r\n"},
    {"DataPackTravelsAsCommand1057",
     CALL(const std::vector<uint8_t> d = Hex("01 00 07 00 00 00 02 00 05 00 01 00 00 00");
          return VYL_CrdBufDataPack(kCrd, d.data(), uint16_t(d.size()));),
     1057, 1, "0E 00 01 00 07 00 00 00 02 00 05 00 01 00 00 00", 0, "", 0, "",
     "VYL_CrdBufDataPack(0x101,dataLen=14)=0\r\n// VYL_CrdBufDo(0x101,7,2,5,0x1);\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Steps, WireBufferedTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks that hold on both roads come first; nothing is sent.
TEST_F(WireBufferedTest, MaskAndCountChecksComeBeforeEitherRoad) {
    // The device has to be open first, so that the codes below come from the argument checks and
    // not from a missing device. Fatal, because nothing after it would mean anything otherwise.
    ASSERT_EQ(OpenFirst(), kDev);
    // Nine entries, because the widest mask tried below, 0x01FF, has nine bits set. Even if a mask
    // check were lost and one target were read per set bit, the read would stay inside the array.
    int32_t t[9] = {};
    // Each vector holds as many records as the largest count passed with it, so a lost count check
    // would show up as a wrong return value rather than as a read past the end.
    std::vector<TCrdLinePack> lines(21);
    // A D8 record takes 56 bytes on the wire in the table above: 4 for the segment, 4 for the two
    // masks, 32 for eight targets and 16 for four floats. Nineteen of them make 1064 bytes, more
    // than the 1020 that the data pack test below accepts.
    std::vector<TCrdLineD8Pack> d8(19);
    // A D4 record has four targets instead of eight and so takes 40 bytes. Twenty-six of them make
    // 1040.
    std::vector<TCrdLineD4Pack> d4(26);
    // An empty mask names no target at all, so it is refused instead of being sent as a line
    // without a destination.
    EXPECT_EQ(VYL_CrdLineXYZ(kCrd, 1, 0, t, 0, 1, 1), 9);
    // All eight bits of the low byte are set here, far more than the four targets that the widest
    // accepted LineXYZ row uses.
    EXPECT_EQ(VYL_CrdLineXYZEx(kCrd, 1, int16_t(0x01FF), t, 0, 1, 1, 0), 9);
    // One bit more than the 0x0F that the LineXYZA row sends with success, so this pins the upper
    // edge at four targets.
    EXPECT_EQ(VYL_CrdLineXYZA(kCrd, 1, 0x1F, t, 0, 1, 1, 0), 9);
    // The pointer is valid and only the count is wrong, so 22 stands for the count. Zero records
    // is an error, not a call that succeeds without doing anything.
    EXPECT_EQ(VYL_CrdLineXYZPack(kCrd, 0, lines.data()), 22);
    // The limit for this record is not simply a matter of frame size. A record is 48 bytes in the
    // LineXYZPack row, so 21 of them make 1008, which would still fit in the 1020 bytes that a
    // data pack may carry.
    EXPECT_EQ(VYL_CrdLineXYZPack(kCrd, 21, lines.data()), 22);
    // The maximum count differs by record type: 19 is refused here, below the 21 used for the
    // plain line records, because these records are larger.
    EXPECT_EQ(VYL_CrdLineXYZD8Pack(kCrd, 19, d8.data()), 22);
    EXPECT_EQ(VYL_CrdLineXYZD4Pack(kCrd, 26, d4.data()), 22);
    // Mask 1 is valid and asks for one target, so the null pointer is the only thing wrong. The
    // answer is a negative code, unlike the positive 9 and 22 above.
    EXPECT_EQ(VYL_CrdLineXYZ(kCrd, 1, 1, nullptr, 0, 1, 1), -2);
    // Covers all the calls above at once: a refused call must not leave even part of a command on
    // the wire.
    EXPECT_TRUE(emu->Frames().empty());
}

// Checks both sides of the size limit. 1021 bytes are turned down on the host, with a log line but
// no frame, and 1020 bytes go out in one frame.
TEST_F(WireBufferedTest, DataPackOf1021BytesIsRefusedWithItsLine) {
    ASSERT_EQ(OpenFirst(), kDev);
    // One byte over the limit. The content is all zeros because only the length matters to this
    // test.
    std::vector<uint8_t> data(1021, 0);
    // The log buffer lives outside the fixture, so text from earlier tests has to go before the
    // exact comparison below.
    Log().clear();
    // The sink goes in before logging is turned on, so that the line written by the refused call
    // ends up in Log().
    vyl::platform::SetDebugSink(&Sink);
    // Turns command logging on. The table rows leave their log checks to RunCase, but this test
    // calls the export directly and has to do the switching itself.
    VYL_SetCmdDebug(4, nullptr);
    // An EXPECT rather than an ASSERT, so that a failure here still reaches the two lines below
    // that put the global log settings back.
    EXPECT_EQ(VYL_CrdBufDataPack(kCrd, data.data(), 1021), 1);
    // Logging and the sink are undone in the reverse order of setup and before the remaining
    // checks, so neither a later failure nor the 1020-byte call adds to the captured text.
    VYL_SetCmdDebug(0, nullptr);
    vyl::platform::SetDebugSink(nullptr);
    // A refused call is logged as well, with its length and the code it returned. The accepted
    // pack in the step table also gets a second line that spells out the step inside it. Here
    // there must be only the one line, and the exact comparison would catch any extra text.
    EXPECT_EQ(Log(), "VYL_CrdBufDataPack(0x101,dataLen=1021)=1\r\n");
    // Has to stand before the 1020-byte call, which does record a frame.
    EXPECT_TRUE(emu->Frames().empty());
    // 1020 bytes still travel.
    EXPECT_EQ(VYL_CrdBufDataPack(kCrd, data.data(), 1020), 0);
    // Fatal, because the next line indexes the first frame and must not do so on an empty record.
    // The count of one also shows that the largest pack isn't split up.
    ASSERT_EQ(emu->Frames().size(), 1u);
    // 1020 data bytes plus the 16-bit length sent ahead of them. The small pack in the step table
    // has the same layout: 0E 00, which is 14, and then its 14 bytes.
    EXPECT_EQ(emu->Frames()[0].Args().size(), 1022u);
}

} // namespace
