// Host look-ahead set-up, resync and the coordinate-system exports it rests on, against the emulator.
#include "crd_host_fixture.h"
#include "lib/lifetime.h"
#include "link/hooks.h"

#include "kvtest/connect.h"
#include "kvtest/files.h"
#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vyl::crd;
using namespace crdtest;

namespace {

using kvtest::FileBytes;

// Joins the parts in the order given, so an expected payload can be written field by field.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The parentheses matter: in braces, n and 0 would be read as the elements themselves.
std::vector<uint8_t> Zeros(size_t n) {
    return std::vector<uint8_t>(n, 0);
}

// Command 85 for T = 1.0 with the given switch: [85][crd 1][startVel][T][smoothDec][abDec][switch][event][4].
std::vector<uint8_t> ExtParaFrame(int sw) {
    // The payload is 43 bytes: two for the command, one for the crd and 40 of parameters. The
    // eight bytes ending in F0 3F are the double 1.0. Only the low byte of the switch is filled,
    // which is enough for the 0 and 1 used here.
    return Cat({Bytes({0x55, 0x00, 0x01}), Zeros(8), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), Zeros(16),
                Bytes({sw, 0, 0, 0}), Zeros(4)});
}

using CrdSetupTest = CrdHostTest;

// Axes beyond the configured three go out as -1, that is FF FF, and so do all four ports. In the
// second frame the acceleration comes before the velocity, the reverse of the order Para() takes
// them: 100.0 ends in 59 40 and 1000.0 in 8F 40.
TEST_F(CrdSetupTest, ConfigAndParametersHaveTheDocumentedPayloads) {
    TCrdConfig c = Config(3);
    ASSERT_EQ(VYL_CrdConfig(crd, &c), 0);
    TCrdPara p = Para(1000, 100);
    p.offset[0] = 10;
    ASSERT_EQ(VYL_CrdSetPara(crd, &p), 0);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload, Cat({Bytes({0x51, 0x00, 0x01, 0x03, 0x00}), Zeros(6),
                                      Bytes({0, 0, 1, 0, 2, 0, 0xFF, 0xFF}), std::vector<uint8_t>(8, 0xFF)}));
    EXPECT_EQ(frames[1].payload,
              Cat({Bytes({0x53, 0x00, 0x01, 0x01, 0x00}), Zeros(6), Bytes({0x0A, 0, 0, 0}), Zeros(12),
                   Bytes({0, 0, 0, 0, 0, 0, 0x59, 0x40}), Bytes({0, 0, 0, 0, 0, 0x40, 0x8F, 0x40})}));
}

// A switch of 1 goes to the controller as given. The single frame shows that set-up reads nothing
// back when the host does not plan.
TEST_F(CrdSetupTest, SwitchBelowTwoLeavesTheHostOff) {
    Configure();
    emu->ClearRecord();
    ASSERT_EQ(SetUpLookAhead(1), 0);
    EXPECT_EQ(CrdLookAheadDepth(0), 0);
    EXPECT_FALSE(CrdLookAheadActive(0));
    ASSERT_EQ(emu->FrameCount(), 1u);
    EXPECT_EQ(emu->Frames()[0].payload, ExtParaFrame(1));
}

// Both ends of the range 2 to 9 are raised to a depth of 10. The controller is sent a switch of 0,
// so that only the host plans.
TEST_F(CrdSetupTest, SmallSwitchPlansTenDeepAndSwitchesTheControllerOff) {
    Configure();
    for (int16_t sw : {int16_t(2), int16_t(9)}) {
        emu->ClearRecord();
        TCrdExtPara e{};
        e.T = 1.0;
        e.lookAheadSwitch = sw;
        ASSERT_EQ(VYL_CrdSetExtPara(crd, &e), 0);
        EXPECT_EQ(e.lookAheadSwitch, sw); // the caller's record is unchanged
        EXPECT_EQ(CrdLookAheadDepth(0), 10);
        EXPECT_EQ(Crd1().planner.Depth(), 10); // 1440 bytes of window
        // The three reads come before the write of 85, so a failing read can end the set-up with
        // nothing changed on the controller.
        EXPECT_EQ(Words(), std::vector<uint16_t>({103, 84, 1155, 85}));
        EXPECT_EQ(FramesOf(85).at(0).payload, ExtParaFrame(0));
    }
}

// The getter puts the host depth in place of the controller's switch, so a caller reads back the
// value it set.
TEST_F(CrdSetupTest, ExtParaReportsTheHostDepth) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(200), 0);
    TCrdExtPara e{};
    ASSERT_EQ(VYL_CrdGetExtPara(crd, &e), 0);
    EXPECT_EQ(e.lookAheadSwitch, 200); // the controller holds 0
    EXPECT_DOUBLE_EQ(e.T, 1.0);
}

// A handle is the device number in the high byte and the crd in the low one: 0x0401 is device 4,
// crd 1, and 0x0103 is device 1, crd 3. Both are refused with 40 before any frame is sent.
TEST_F(CrdSetupTest, HandleOfDeviceFourIsRefused) {
    Configure();
    emu->ClearRecord();
    TCrdExtPara e{};
    e.lookAheadSwitch = 50;
    EXPECT_EQ(VYL_CrdSetExtPara(0x0401, &e), 40);
    EXPECT_EQ(VYL_CrdSetExtPara(0x0103, &e), 40);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

TEST_F(CrdSetupTest, SetupTakesPositionsFromTheStatusPack) {
    axisPos[0] = 1000;
    axisPos[1] = 2000;
    axisPos[2] = 3000;
    TCrdConfig c = Config(3);
    c.pAxAry[0] = 2;
    c.pAxAry[1] = 0;
    c.pAxAry[2] = 1;
    ASSERT_EQ(VYL_CrdConfig(crd, &c), 0);
    TCrdPara p = Para();
    p.offset[0] = 100;
    ASSERT_EQ(VYL_CrdSetPara(crd, &p), 0);
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // Positions follow the axis map: crd axis 0 is mapped to entry 2 and so reads 3000. Set-up
    // takes them raw, without the offset of 100, and leaves resync set so that the next builder
    // call reads them again.
    EXPECT_EQ(std::vector<int32_t>(Crd1().planner.SentPos(), Crd1().planner.SentPos() + 3),
              std::vector<int32_t>({3000, 1000, 2000}));
    EXPECT_EQ(Crd1().f.resync, 1);
    // Moving the axis first proves that the resync reads the pack anew: 3500 less the offset 100
    // gives 3400. The resync flag is then cleared.
    axisPos[2] = 3500;
    CrdHostResync(0); // orgFlag 1: positions less the offsets
    EXPECT_EQ(std::vector<int32_t>(Crd1().planner.SentPos(), Crd1().planner.SentPos() + 3),
              std::vector<int32_t>({3400, 1000, 2000}));
    EXPECT_EQ(Crd1().f.lastTarget[0], 3400);
    EXPECT_EQ(Crd1().f.resync, 0);
}

// Each bad record must be refused with its own code, and the host must stay off. In single
// precision 1e-60 becomes 0, so it gets the code of a zero velocity. The not-a-number case matters
// because every ordered comparison with it is false, so a plain test for "zero or less" would let
// it through.
TEST_F(CrdSetupTest, SetupRefusesWhatThePlannerCannotUse) {
    struct Case {
        const char* name;
        int axes;
        int badAxis; // pAxAry[1] when not -1
        double vel, acc;
        int16_t code;
    };
    const Case cases[] = {
        {"no axes", 0, -1, 1000, 100, 1101},
        {"seven axes", 7, -1, 1000, 100, 1101},
        {"axis beyond twelve", 3, 40, 1000, 100, 1102},
        {"zero velocity", 3, -1, 0, 100, 1110},
        {"negative acceleration", 3, -1, 1000, -1, 1109},
        {"velocity lost in single precision", 3, -1, 1e-60, 100, 1110},
        {"acceleration not a number", 3, -1, 1000, std::nan(""), 1109},
    };
    for (const Case& k : cases) {
        TCrdConfig c = Config(3);
        c.axCnts = int16_t(k.axes);
        if (k.badAxis >= 0)
            c.pAxAry[1] = int16_t(k.badAxis);
        TCrdPara p = Para(k.vel, k.acc);
        std::array<uint8_t, 24> cb;
        std::array<uint8_t, 40> pb;
        memcpy(cb.data(), &c, 24);
        memcpy(pb.data(), &p, 40);
        // The records are written straight into the emulator, not through the setter exports, so
        // it is the set-up's own reading that meets the bad values.
        emu::Coord(*emu).SetConfig(1, cb);
        emu::Coord(*emu).SetPara(1, pb);
        emu->ClearRecord();
        EXPECT_EQ(SetUpLookAhead(20), k.code) << k.name;
        EXPECT_EQ(CrdLookAheadDepth(0), 0) << k.name;
        EXPECT_TRUE(FramesOf(85).empty()) << k.name;
        // With no window open, a push is refused with 40 instead of being queued.
        EXPECT_EQ(CrdSegPush(crd, Line(1, {10, 0}, 1, 1)), 40) << k.name;
    }
}

TEST_F(CrdSetupTest, FailingReadIsReturnedAndLeavesTheHostOff) {
    Configure();
    // The reply has its full 40 bytes, so only the status 1111 marks the failure, and the caller
    // gets that code unchanged.
    emu->SetHandler(84, [](const emu::Command&, std::vector<uint8_t>& reply) {
        reply.assign(40, 0);
        return int16_t(1111);
    });
    emu->ClearRecord();
    EXPECT_EQ(SetUpLookAhead(20), 1111);
    EXPECT_EQ(CrdLookAheadDepth(0), 0);
    EXPECT_EQ(Crd1().f.la.accMax, 1000.0);
    // The index counts from 0 and the axis number from 1: entry 11 is axis 12, which on device 1
    // gives 0x010C.
    EXPECT_EQ(Crd1().f.axisHandle[11], uint16_t(dev << 8 | 12));
    EXPECT_TRUE(FramesOf(85).empty());
}

TEST_F(CrdSetupTest, NewerControllerGivesItsProfilePeriod) {
    // The first emulator must be gone before another starts. The status-pack handler from SetUp
    // goes with it, so axisPos plays no part here.
    emu.reset();
    emu::EmulatorConfig cfg;
    cfg.version = "2.4.1";
    StartEmulator(cfg);
    emu->SetHandler(1166, [](const emu::Command&, std::vector<uint8_t>& reply) {
        reply = {0xF4, 0x01}; // 500 microseconds
        return int16_t(0);
    });
    uint16_t d = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &d), 0);
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // The reply F4 01 is 500 microseconds, kept as 0.5 ms both in the host state and in the
    // planner's own parameters.
    EXPECT_DOUBLE_EQ(Crd1().f.periodMs, 0.5);
    EXPECT_DOUBLE_EQ(Crd1().planner.Params().periodMs, 0.5);
}

TEST_F(CrdSetupTest, LookaheadParametersAreKeptWithoutPreprocessing) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // The process id in the name keeps test runs in parallel from sharing a log.
    const std::string path = ::testing::TempDir() + "crd_la_" + std::to_string(getpid()) + ".log";
    ASSERT_EQ(VYL_SetCmdDebug(2, path.c_str()), 0);
    TCrdLookaheadPara la{};
    // A last argument of 1 asks for the defaults, 0 for the values kept by the host.
    ASSERT_EQ(VYL_CrdGetLookaheadPara(crd, &la, 1), 0);
    la.crsEn = 1;
    la.preEn = 1;
    la.preTol = 0.5f;
    ASSERT_EQ(VYL_CrdSetLookaheadPara(crd, &la), 0);
    // Logging is switched off before the file is read, and the file is removed before the checks
    // so that a failed check leaves nothing behind.
    VYL_SetCmdDebug(0, nullptr);
    const std::string log = FileBytes(path);
    unlink(path.c_str());
    EXPECT_NE(
        log.find("VYL_CrdSetLookaheadPara(0x101,accMax=1000.00,lkhSw=200,event=10,T=1.000,crsEn=1,"
                 "crossProp=1.00,centAccEn=0,centAcc=1.00,dvMax[0]=500.00,dvMax[1]=500.00,dvMax[2]=500.00,"
                 "dvMax[3]=500.00,slowAng=5.00,stopAng=180.00,preEn=1,preTol=0.50,preAngMin=0.00,"
                 "preAngMax=0.00)=0\r\n"),
        std::string::npos)
        << log;
    // Logging began after the set-up, so this line comes from the look-ahead setter, which passes
    // T and event on to the controller with a switch of 0.
    EXPECT_NE(log.find("VYL_CrdSetExtPara(0x101,abDec=0.00,lookAheadSwitch=0,smoothDec=0.00,startVel=0.00,"
                       "T=1.00,event=10)=0\r\n"),
              std::string::npos)
        << log;
    TCrdLookaheadPara kept{};
    ASSERT_EQ(VYL_CrdGetLookaheadPara(crd, &kept, 0), 0);
    // The log shows preEn=1 and preTol=0.50 as the caller passed them, yet the kept copy holds 0
    // for both.
    EXPECT_EQ(kept.preEn, 0);
    EXPECT_EQ(kept.preTol, 0.0f);
    EXPECT_EQ(kept.crsEn, 1);
    EXPECT_EQ(kept.stopAng, 180.0);
    EXPECT_EQ(CrdLookAheadDepth(0), 20); // the host depth is kept, not the record's 200
    EXPECT_TRUE(Crd1().planner.Params().crossing);
    EXPECT_EQ(Crd1().planner.Params().stopAng, 180.0);
}

TEST_F(CrdSetupTest, LookaheadDefaultsNeedNoValidHandle) {
    TCrdLookaheadPara la;
    // Filling the record with FF first makes a field the call leaves unwritten show up as -1 or
    // not a number.
    memset(&la, 0xFF, sizeof la);
    ASSERT_EQ(VYL_CrdGetLookaheadPara(0x0F0F, &la, 1), 0);
    EXPECT_EQ(la.lkhSw, 200);
    EXPECT_EQ(la.event, 10);
    EXPECT_EQ(la.crsEn, 0);
    EXPECT_EQ(la.T, 1.0);
    EXPECT_EQ(la.crossProp, 1.0);
    EXPECT_EQ(la.dvMax[3], 500.0);
    EXPECT_EQ(la.preEn, 0);
    // Reading the kept values needs a real crd, so here the handle is checked.
    EXPECT_EQ(VYL_CrdGetLookaheadPara(0x0103, &la, 0), 40);
}

// The setters act on a planner that is already open, with no second set-up.
TEST_F(CrdSetupTest, HostSettersReachThePlanner) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    ASSERT_EQ(VYL_CrdSetIsShortLine(crd, 1), 0);
    ASSERT_EQ(VYL_CrdSetLookAheadCentriAcc(crd, 1, 2.5), 0);
    TArcSecSetting arc{};
    // The arc pushed below starts at 0 with its centre at 100, so its radius is 100, while its end
    // at 215 lies 115 from the centre. The difference of 15 is over the default tolerance of 10
    // and within 20.
    arc.arcDiff = 20.0;
    ASSERT_EQ(VYL_CrdSetArcSecPara(crd, &arc), 0);
    const PlannerParams& p = Crd1().planner.Params();
    EXPECT_TRUE(p.shortLine);
    EXPECT_TRUE(p.centAccEn);
    EXPECT_EQ(p.centAcc, 2.5);
    EXPECT_EQ(p.arcDiff, 20.0);
    // 1075 is 0x0433, sent as 33 04; then come the crd, the enable flag in two bytes and 2.5 as a
    // double.
    EXPECT_EQ(FramesOf(1075).at(0).payload,
              Bytes({0x33, 0x04, 0x01, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x40}));
    // A centre-form arc 15 pulses off passes the wider tolerance.
    EXPECT_EQ(Push(ArcCentre(1, {215, 0}, {100, 0}, true, 10, 10)), 0);
}

TEST_F(CrdSetupTest, FailedSetterKeepsTheHostCopy) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // One reply carries status 1234. The setter returns it, and the planner keeps the value it
    // had.
    emu->InjectFault({emu::FaultKind::Status, 1, 1234});
    EXPECT_EQ(VYL_CrdSetIsShortLine(crd, 1), 1234);
    EXPECT_FALSE(Crd1().planner.Params().shortLine);
}

TEST_F(CrdSetupTest, DeviceResetFreesTheWindowAndLoadsDefaults) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // A record is left waiting in the window, so the reset has something to drop.
    ASSERT_EQ(Push(Line(1, {100, 0}, 10, 1)), 0);
    ASSERT_EQ(VYL_DevReset(dev), 0);
    EXPECT_EQ(CrdLookAheadDepth(0), 0);
    EXPECT_FALSE(Crd1().planner.IsOpen());
    EXPECT_EQ(Crd1().f.shortLine, 1);
    EXPECT_EQ(Crd1().f.la.accMax, 1000.0);
    EXPECT_EQ(Crd1().f.la.centAcc, 1.0);
    EXPECT_EQ(Crd1().f.timeFloorEn, 1);
    EXPECT_EQ(double(Host().cfg[3][1].arcSec.arcDiff), 10.0); // by value: the record is packed
    EXPECT_EQ(CrdSegPush(crd, Line(2, {200, 0}, 10, 1)), 40);
}

TEST_F(CrdSetupTest, UnloadFreesTheWindows) {
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    // The window holds a record when the hook runs; it is dropped, and the later push finds no
    // window and gets 40.
    ASSERT_EQ(Push(Line(1, {100, 0}, 10, 1)), 0);
    vyl::HooksRun(vyl::Hook::Unload); // what the library unload runs after the link detached
    EXPECT_FALSE(Crd1().planner.IsOpen());
    EXPECT_EQ(CrdSegPush(crd, Line(2, {200, 0}, 10, 1)), 40);
    EXPECT_EQ(VYL_CrdEndMtn(crd), 0); // nothing left to plan; the end still reaches the controller
}

// The library-wide reset reaches the host state through the hook coordinated motion registered.
TEST_F(CrdSetupTest, LibraryResetLeavesTheHostStateFresh) {
    uint16_t vdev = 0;
    // Port 32767 opens the virtual device, which the library-wide reset must close along with the
    // planner's window.
    ASSERT_EQ(VYL_DevOpen(32767, &vdev), 0);
    Configure();
    ASSERT_EQ(SetUpLookAhead(20), 0);
    ASSERT_TRUE(vyl::VirtualDevIsOpen());
    vyl::LibStateReset();
    EXPECT_FALSE(vyl::VirtualDevIsOpen());
    EXPECT_FALSE(Crd1().planner.IsOpen());
    EXPECT_EQ(CrdLookAheadDepth(0), 0);
}

// A hook point refuses what it cannot run.
TEST(LibHooks, RefuseANullFunctionOrAnUnknownPoint) {
    EXPECT_FALSE(vyl::HookAdd(vyl::Hook::DevOpening, nullptr));
    // The function is valid here, so it is the point that is refused: Count only marks the end of
    // the list.
    EXPECT_FALSE(vyl::HookAdd(vyl::Hook::Count, [] {}));
    vyl::HooksRun(vyl::Hook::Count); // runs nothing
}

TEST_F(CrdSetupTest, VirtualDevicePlansWithoutFrames) {
    uint16_t vdev = 0;
    ASSERT_EQ(VYL_DevOpen(32767, &vdev), 0);
    EXPECT_TRUE(vyl::VirtualDevIsOpen());
    emu->ClearRecord();
    // The same handle value as the fixture's crd, but with the virtual device open its calls send
    // nothing to the emulator.
    const uint16_t vcrd = 0x0101;
    TCrdConfig c = Config(2);
    TCrdPara p = Para();
    EXPECT_EQ(VYL_CrdConfig(vcrd, &c), 0);
    EXPECT_EQ(VYL_CrdSetPara(vcrd, &p), 0);
    TCrdExtPara e{};
    e.T = 1;
    e.lookAheadSwitch = 12;
    ASSERT_EQ(VYL_CrdSetExtPara(vcrd, &e), 0);
    EXPECT_EQ(CrdLookAheadDepth(0), 12);
    // Thirty lines are more than the depth of 12, so records leave the planner before the end
    // call, and still no frame goes out.
    for (uint32_t i = 1; i <= 30; ++i)
        ASSERT_EQ(Push(Line(i, {int32_t(i * 100), 0}, 100, 10)), 0);
    EXPECT_EQ(VYL_CrdEndMtn(vcrd), 0);
    EXPECT_EQ(VYL_CrdBufClr(vcrd), 0);
    EXPECT_EQ(Crd1().planner.Queued(), 0);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

} // namespace
