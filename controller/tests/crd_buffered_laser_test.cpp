// The buffered laser, high-speed IO, advanced IO, emergency-stop input and stop steps: their own command
// words while the crd's look-ahead is off (crd 1 of device 1, handle 0x101, handle byte 01), and the
// segment builders with nothing sent of their own while the crd plans on the host.
#include "crd_host_fixture.h"
#include "mt_wire.h"

namespace {

using WireLaserBufTest = WireTest;

// One test per row of kBufCases. Each row holds the call, the command word, the expected argument
// bytes, the status the controller answers with, the expected return value and the expected log
// line. Argument order on the wire need not follow the C call: VYL_CrdAdvBufIoOnAfterLen(kCrd, 7,
// 100, 5, 1) sends its last argument first, as 01 00, then 7, 100 and 5, while LaserSetParam and
// SHIOChangeAxisMask put the 7 at the end.
TEST_P(WireLaserBufTest, SendsDocumentedBytes) {
    RunCase(GetParam());
}

// clang-format off
const WireCase kBufCases[] = {
    {"LaserSetFollow", CALL(return VYL_CrdBufLaserSetFollow(kCrd, 7, 1.5, 2, 1);), 1015, 1,
     "07 00 00 00 " + D1_5 + " 02 00 01 00", 0, "", 0, "", "VYL_CrdBufLaserSetFollow(0x101,7,1.500,2,1) = 0\r\n"},
    {"LaserOnOff", CALL(return VYL_CrdBufLaserOnOff(kCrd, 7, 1, 0);), 1020, 1, "07 00 00 00 01 00 00 00", 0, "", 0,
     "", "VYL_CrdBufLaserOnOff(0x101,7,1,0) = 0\r\n"},
    {"LaserPower", CALL(return VYL_CrdBufLaserPower(kCrd, 7, 500, 1);), 1021, 1, "07 00 00 00 F4 01 00 00 01 00", 0,
     "", 0, "", "VYL_CrdBufLaserPower(0x101,7,500,1) = 0\r\n"},
    {"LaserSetParamSendsSegmentLast", CALL(return VYL_CrdBufLaserSetParam(kCrd, 7, 1, 2, 3, 4, 5, 1);), 1092, 1,
     "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 01 00 07 00 00 00", 0, "", 0, "",
     "VYL_CrdBufLaserSetParam(0x101,7,1,2,3,4,5,1) = 0\r\n"},
    {"LaserTimeArrayExe", CALL(return VYL_CrdBufLaserTimeArrayExe(kCrd, 7, 2, 1);), 288, 1,
     "07 00 00 00 02 00 01 00", 0, "", 0, "", "VYL_CrdBufLaserTimeArrayExe(0x101,7,2,1) = 0\r\n"},
    {"SHIOConfigPara",
     CALL(TSHIOPara p{}; p.arry = 1; p.outm = 1; p.msk = 3; p.delay = 0.5;
          return VYL_CrdBufSHIOConfigPara(kCrd, 7, &p, 1);),
     1188, 1, "07 00 00 00 01 00 01 00 00 00 03 00 " + D0_5 + " " + Z(32) + " 01 00", 0, "", 0, "",
     "VYL_CrdBufSHIOConfigPara(0x101,7,arry=1,outm=1,src=0,msk=3,delay=0.5000000,gtime=0.0000000,1) = 0\r\n"},
    {"SHIOChangeAxisMaskSendsSegmentLast", CALL(return VYL_CrdBufSHIOChangeAxisMask(kCrd, 7, 3, 1);), 1111, 1,
     "03 00 01 00 07 00 00 00", 0, "", 0, "", "VYL_CrdBufSHIOChangeAxisMask(0x101,7,3,1) = 0\r\n"},
    {"SHIOGateOn", CALL(return VYL_BufSHIOGateOn(kCrd, 7, 1);), 275, 1, "07 00 00 00 01 00", 0, "", 0, "",
     "VYL_BufSHIOGateOn(0x101,7,1) = 0\r\n"},
    {"SHIOGateOff", CALL(return VYL_BufSHIOGateOff(kCrd, 7, 1);), 276, 1, "07 00 00 00 01 00", 0, "", 0, "",
     "VYL_BufSHIOGateOff(0x101,7,1) = 0\r\n"},
    {"SHIOSetMinFrq", CALL(return VYL_CrdBufSHIOSetMinFrq(kCrd, 7, 1000, 1);), 1152, 1,
     "07 00 00 00 E8 03 00 00 01 00", 0, "", 0, "", "VYL_CrdBufSHIOSetMinFrq(0x101,7,1000,1) = 0\r\n"},
    {"SHIOClrMinFrq", CALL(return VYL_CrdBufSHIOClrMinFrq(kCrd, 7, 1);), 1153, 1, "07 00 00 00 01 00", 0, "", 0, "",
     "VYL_CrdBufSHIOClrMinFrq(0x101,7,1) = 0\r\n"},
    {"SHIOSetParamSends30Bytes", CALL(return VYL_CrdBufSHIOSetParam(kCrd, 7, 0.5, 1.5, 2.0, 1);), 1093, 1,
     "07 00 00 00 " + D0_5 + " " + D1_5 + " " + D2 + " 01 00", 0, "", 0, "",
     "VYL_CrdBufSHIOSetParam(0x101,7,0.5000000,1.5000000,2.000,1) = 0\r\n"},
    {"SHIOGatePulseSends26Bytes", CALL(return VYL_CrdBufSHIOGatePulse(kCrd, 7, 0.5, 2.0, 10, 1);), 1105, 1,
     "07 00 00 00 " + D0_5 + " " + D2 + " 0A 00 00 00 01 00", 0, "", 0, "",
     "VYL_CrdBufSHIOGatePulse(0x101,segNo=7,gateTime=0.500,gateFrq=2.000,outCount=10,1) = 0\r\n"},
    {"AdvBufIoOnAfterLenSendsChannelFirst", CALL(return VYL_CrdAdvBufIoOnAfterLen(kCrd, 7, 100, 5, 1);), 1099, 1,
     "01 00 07 00 00 00 64 00 00 00 05 00 00 00", 0, "", 0, "", "VYL_CrdAdvBufIoOnAfterLen(0x101,7,100,5,1) = 0\r\n"},
    {"AdvBufIoOffBeforeLen", CALL(return VYL_CrdAdvBufIoOffBeforeLen(kCrd, 7, 100, 1);), 1100, 1,
     "01 00 07 00 00 00 64 00 00 00", 0, "", 0, "", "VYL_CrdAdvBufIoOffBeforeLen(0x101,7,100,1) = 0\r\n"},
    {"SetEstopDI", CALL(return VYL_CrdBufSetEstopDI(kCrd, 7, 1, 2, -1);), 1050, 1, "07 00 00 00 01 00 02 00 FF FF", 0,
     "", 0, "", "VYL_CrdBufSetEstopDI(0x101,7,1,2,-1) = 0\r\n"},
    {"EstopDIExOnOff", CALL(return VYL_CrdBufEstopDIExOnOff(kCrd, 7, 1, 1);), 1254, 1, "07 00 00 00 01 00 01 00", 0,
     "", 0, "", "VYL_CrdBufEstopDIExOnOff(0x101,7,1,1) = 0\r\n"},
    {"StopMtn", CALL(return VYL_CrdBufStopMtn(kCrd, 7, -1);), 1214, 1, "07 00 00 00 FF FF", 0, "", 0, "",
     "VYL_CrdBufStopMtn(0x101,7, -1) = 0\r\n"},
    {"ControllerStatusIsReturned", CALL(return VYL_CrdBufLaserOnOff(kCrd, 7, 1, 0);), 1020, 1,
     "07 00 00 00 01 00 00 00", 9, "", 9, "", "VYL_CrdBufLaserOnOff(0x101,7,1,0) = 9\r\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(LaserBuf, WireLaserBufTest, ::testing::ValuesIn(kBufCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- host road ----------------------------------------------------------------------------------------

class LaserBufHostTest : public CrdHostTest {
protected:
    // The order matters: the crd must be configured before look-ahead is switched on, and the
    // record is cleared last so that the tests see only their own traffic.
    void SetUp() override {
        CrdHostTest::SetUp();
        Configure();
        // Fatal on purpose. Without look-ahead the crd would stay on the direct road and the tests
        // below would check the wrong path. A fatal failure in SetUp also makes gtest skip the
        // test body.
        ASSERT_EQ(SetUpLookAhead(10), 0);
        // Drops the frames recorded during setup. Without this, the empty-record check in the
        // refusal test would trip over them.
        emu->ClearRecord();
    }
    // Scans the frames recorded since the last ClearRecord and compares only the command word, not
    // the arguments. An empty record gives false.
    bool Sent(uint16_t word) const {
        for (const auto& f : emu->Frames())
            if (f.Word() == word)
                return true;
        return false;
    }
};

// The same two calls send words 1020 and 1021 in the table above. With look-ahead on they must
// return 0 without either word appearing. The test looks for these words rather than for an empty
// record, so other frames on the wire would not fail it.
TEST_F(LaserBufHostTest, BuilderTakesTheStepAndItsWordIsNotSent) {
    EXPECT_EQ(VYL_CrdBufLaserOnOff(crd, 7, 1, 0), 0);
    EXPECT_EQ(VYL_CrdBufLaserPower(crd, 8, 500, 0), 0);
    EXPECT_FALSE(Sent(1020));
    EXPECT_FALSE(Sent(1021));
}

// Each call has exactly one bad argument, so each return code can be tied to one check.
TEST_F(LaserBufHostTest, BuilderRefusalReachesTheCaller) {
    EXPECT_EQ(VYL_CrdBufLaserOnOff(crd, 7, 2, 0), 578); // on/off outside 0..1
    // On/off is valid here, which leaves the channel as the only reason to refuse.
    EXPECT_EQ(VYL_CrdBufLaserOnOff(crd, 7, 1, 2), 579); // channel outside 0..1
    EXPECT_EQ(VYL_CrdBufStopMtn(crd, 7, 5), 1449);      // crd index not -1, 0 or 1
    // Stricter than Sent(): a refused step may cause no traffic of any kind.
    EXPECT_TRUE(emu->Frames().empty());
}

} // namespace
