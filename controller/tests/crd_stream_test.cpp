// Planned segment streams as the emulated controller receives them: command 2003 framing, the end and
// clear of a stream, failed sends, the execution-time mode, and the invariants of a mixed stream.
#include "coord/sender.h"
#include "crd_host_fixture.h"

#include "kvtest/connect.h"
#include <cmath>
#include <random>

using namespace vyl::crd;
using namespace crdtest;
using emu::Fault;
using emu::FaultKind;

namespace {

class CrdStreamTest : public CrdHostTest {
protected:
    void SetUp() override {
        CrdHostTest::SetUp();
        Configure();
        ASSERT_EQ(SetUpLookAhead(10), 0);
        CrdHostResync(0); // the first builder call rereads the positions
        emu->ClearRecord();
    }
    void PushLines(uint32_t first, uint32_t last) {
        for (uint32_t i = first; i <= last; ++i)
            ASSERT_EQ(Push(Line(i, {int32_t(i * 100), int32_t(i % 2) * 50}, 50, 5)), 0) << "line " << i;
    }
};

TEST_F(CrdStreamTest, FirstFrameLeavesAtTheEighteenthPush) {
    PushLines(1, 17);
    EXPECT_TRUE(FramesOf(2003).empty());
    PushLines(18, 18);
    const auto frames = FramesOf(2003);
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t> args = frames[0].Args();
    ASSERT_EQ(args.size(), 1012u);
    EXPECT_EQ(std::vector<uint8_t>(args.begin(), args.begin() + 4), Bytes({0x07, 0x00, 0xF0, 0x03}));
    EXPECT_EQ(frames[0].HandleByte(), 1);
    const auto stream = Stream();
    ASSERT_EQ(stream.size(), 7u);
    EXPECT_EQ(stream[0].segNo, 1u);
    EXPECT_EQ(stream[6].segNo, 7u);
}

TEST_F(CrdStreamTest, EndAfterThreePushesSendsOneShortFrameThenTheEnd) {
    PushLines(1, 3);
    EXPECT_EQ(VYL_CrdEndMtn(crd), 0);
    EXPECT_EQ(Words(), std::vector<uint16_t>({2003, 99}));
    EXPECT_EQ(FramesOf(2003)[0].Args().size(), 4u + 3 * 144);
    const auto stream = Stream();
    ASSERT_EQ(stream.size(), 3u);
    EXPECT_EQ(M(stream[2]).velEnd, 0.0f);
    EXPECT_EQ(Crd1().f.resync, 1);
    ExpectPlannedStream(stream, true);
}

TEST_F(CrdStreamTest, ControllerStatusOneIsAFailedSend) {
    PushLines(1, 17);
    emu->InjectFault(Fault(FaultKind::Status, 1, 1));
    EXPECT_EQ(Push(Line(18, {1800, 0}, 50, 5)), 1);
    EXPECT_EQ(Crd1().planner.Queued(), 10);
    EXPECT_EQ(Push(Line(18, {1800, 0}, 50, 5)), 0);
    EXPECT_EQ(VYL_CrdEndMtn(crd), 0);
    const auto stream = Stream();
    ASSERT_EQ(stream.size(), 25u); // the refused frame's seven and the eighteen after it: 7 + 18
    // The controller answered 1 but recorded the frame: the records follow again, in order.
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(stream[i].segNo, i + 1);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(stream[7 + i].segNo, i + 1);
}

TEST_F(CrdStreamTest, EndAfterAFailedSendDeliversTheLeftoversFirst) {
    PushLines(1, 3);
    emu->InjectFault(Fault(FaultKind::Status, 1, 5));
    EXPECT_EQ(VYL_CrdEndMtn(crd), 5);
    EXPECT_TRUE(FramesOf(99).empty());
    emu->ClearRecord();
    EXPECT_EQ(VYL_CrdEndMtn(crd), 0);
    EXPECT_EQ(Words(), std::vector<uint16_t>({2003, 99}));
    const auto again = FramesOf(2003);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Args().size(), 4u + 3 * 144);
    EXPECT_EQ(Crd1().f.resync, 1);
}

TEST_F(CrdStreamTest, ClearDropsTheWindowAndRereadsPositions) {
    PushLines(1, 12);
    axisPos[0] = 777;
    emu->ClearRecord();
    EXPECT_EQ(VYL_CrdBufClr(crd), 0);
    EXPECT_EQ(Words(), std::vector<uint16_t>({103, 84, 1155, 96}));
    EXPECT_EQ(Crd1().planner.Queued(), 0);
    EXPECT_EQ(Crd1().planner.OutCount(), 0);
    EXPECT_EQ(Crd1().f.segCount, 0u);
    EXPECT_EQ(Crd1().planner.SentPos()[0], 777);
    EXPECT_EQ(Crd1().f.resync, 1);
    EXPECT_EQ(VYL_CrdEndMtn(crd), 0);
    EXPECT_TRUE(Stream().empty());
}

TEST_F(CrdStreamTest, ExecutionTimeModeTimesInsteadOfSending) {
    ASSERT_EQ(VYL_CrdStartExeTimeCalc(), 0);
    ASSERT_EQ(Push(Line(1, {70, 0}, 10, 1)), 0);
    ASSERT_EQ(Push(Delay(2, 7)), 0);
    ASSERT_EQ(Push(Line(3, {140, 0}, 10, 1)), 0);
    ASSERT_EQ(Push(Delay(4, 7)), 0);
    ASSERT_EQ(Push(Line(5, {210, 0}, 10, 1)), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    double t = 0;
    ASSERT_EQ(VYL_CrdGetExeTime(&t), 0);
    // Each line is too short to reach 10: up to sqrt(70) and down again, 2 sqrt(70) = 16.73 ms. The
    // fractions add up before the total is cut to whole milliseconds: 64, where cutting each record's
    // share would lose two of them (62).
    EXPECT_EQ(t, std::trunc(14 + 6 * std::sqrt(70.0)));
    EXPECT_EQ(t, 64.0);
    EXPECT_TRUE(FramesOf(2003).empty());
    EXPECT_FALSE(Host().exeTimeMode);
}

TEST_F(CrdStreamTest, AxisTimeFloorUsesTheAxisLimitOrItsFallback) {
    emu->InjectFault(Fault(FaultKind::Status, 1, 1201)); // the safety parameters cannot be read
    ASSERT_EQ(Push(AxMove(1, kSegAxMove, {{4, 4500}})), 0);
    EXPECT_DOUBLE_EQ(Crd1().planner.TimeFloor(), 1.0); // 4500 pulses at the fallback 4500 pulses/ms
    emu->SetHandler(27, [](const emu::Command& c, std::vector<uint8_t>& reply) {
        const double maxVel = c.handle == 6 ? 100.0 : 0.0; // axis 5 answers 100, the others 0
        reply.assign(24, 0);
        memcpy(reply.data() + 8, &maxVel, 8);
        return int16_t(0);
    });
    ASSERT_EQ(Push(AxMove(2, kSegAxMove, {{5, 300}})), 0);
    EXPECT_DOUBLE_EQ(Crd1().planner.TimeFloor(), 3.0);
    ASSERT_EQ(Push(AxMove(3, kSegAxMove, {{6, 9000}})), 0);
    EXPECT_DOUBLE_EQ(Crd1().planner.TimeFloor(), 2.0); // a limit of 0 falls back as well
}

TEST_F(CrdStreamTest, MixedStreamKeepsEveryInvariant) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-400, 400), pick(0, 9);
    int32_t x = 0, y = 0;
    uint32_t seg = 1;
    for (int i = 0; i < 150; ++i) {
        const int what = pick(rng);
        int16_t r;
        if (what < 6) {
            x += step(rng);
            y += step(rng);
            // Every third line asks for its own end velocity (flow 2), up to twice what it runs at.
            const double vel = 20 + pick(rng) * 10;
            const bool own = pick(rng) < 3;
            r = Push(Line(seg, {x, y}, vel, 1 + pick(rng), own ? vel * pick(rng) / 4.5 : 0, own ? 2 : 1));
        } else if (what < 8) {
            // A half circle to the left of the current point.
            r = Push(ArcCentre(seg, {x, y + 200}, {double(x), double(y + 100)}, what == 6, 30, 2));
            y += 200;
        } else if (what == 8) {
            r = Push(DoBit(seg));
        } else {
            r = Push(Delay(seg, 2));
        }
        ASSERT_EQ(r, 0) << "segment " << seg;
        ++seg;
    }
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    const auto stream = Stream();
    ASSERT_EQ(stream.size(), size_t(seg - 1));
    const auto sizes = emu::Coord(*emu).FrameSizes(1);
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i] == 7 || i + 1 == sizes.size(), true) << "frame " << i << " carries " << sizes[i];
    ExpectPlannedStream(stream, true);
}

TEST(CrdPackedSender, SevenRecordsFillOneFrameAndTheLimitIsRefused) {
    emu::CControllerEmulator e;
    ASSERT_TRUE(e.Start());
    VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    uint16_t dev = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
    e.ClearRecord();
    SegRecord recs[8];
    for (uint32_t i = 0; i < 8; ++i)
        recs[i] = Line(i + 1, {int32_t(i), 0}, 1, 1);
    const uint16_t crd = uint16_t(dev << 8 | 2);
    EXPECT_EQ(CrdPackedDataSend(crd, recs, 7, 1008), 0);
    EXPECT_EQ(CrdPackedDataSend(crd, recs, 8, 1152), 1);
    EXPECT_EQ(CrdPackedDataSend(crd, recs, 7, 1020), 1);
    EXPECT_EQ(CrdPackedDataSend(crd, recs, 3, 144), 1);
    ASSERT_EQ(e.FrameCount(), 1u);
    const auto f = e.Frames()[0];
    EXPECT_EQ(f.payload.size(), 3u + 1012u);
    EXPECT_EQ(std::vector<uint8_t>(f.payload.begin(), f.payload.begin() + 7),
              Bytes({0xD3, 0x07, 0x02, 0x07, 0x00, 0xF0, 0x03}));
    EXPECT_EQ(emu::Coord(e).Recorded(2).size(), 7u);
}

} // namespace
