// Buffered commands on the host road, end to end: exports -> builders -> look-ahead planner -> command
// 2003 -> the emulated controller, whose received stream must keep the planner's invariants, the order
// and the records the builders made. Also the expanding commands (vortex, lines with accompanying axes,
// line packs, the data pack) and the controller's counters read back after a stream.
#include "coord/builders.h"
#include "coord_run_words.h"
#include "crd_host_fixture.h"
#include "mt_wire.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

using namespace vyl::crd;
using namespace crdtest;

namespace {

// Every test starts from the same state: a three-axis crd with a look-ahead window of ten and an
// empty emulator record. Stream() and the frame lists then hold only what the test itself sent.
class CrdBufferedHostTest : public CrdHostTest {
protected:
    void SetUp() override {
        CrdHostTest::SetUp();
        // Cleared before Configure runs, so every test sets up its crd with jointTrans at 0.
        for (auto& group : Host().cfg)
            for (CrdHostConfig& c : group)
                c.jointTrans = 0;
        Configure(3);
        // Tests rely on the window of ten: a shorter run of commands stays in the planner and
        // sends no command 2003 until VYL_CrdEndMtn flushes it.
        ASSERT_EQ(SetUpLookAhead(10), 0);
        // Must come last, otherwise the frames of the configuration above would count as traffic
        // of the test.
        emu->ClearRecord();
    }

    std::vector<uint16_t> Kinds() const {
        std::vector<uint16_t> out;
        for (const SegRecord& r : Stream())
            out.push_back(r.kind);
        return out;
    }

    // Records travel seven to a frame, and only the last frame may be shorter: 20 records give 7,
    // 7 and 6. An empty list passes, so callers check the stream's size or content themselves.
    void ExpectFramesOfSeven() const {
        const auto sizes = emu::Coord(*emu).FrameSizes(1);
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_TRUE(sizes[i] == 7 || i + 1 == sizes.size()) << "frame " << i << " carries " << sizes[i];
    }
};

// Reachability and velocity bounds over the motion records of a stream that repeats segment numbers.
void ExpectReachable(const std::vector<SegRecord>& records) {
    // The path starts at rest; from then on vS is the end velocity of the motion record before.
    double vS = 0;
    for (const SegRecord& r : records) {
        // Steps and zero-length motions leave vS alone, so the next real motion is measured
        // against the last one that covered distance.
        if (!IsMotionKind(r.kind) || M(r).length <= 0)
            continue;
        const double vE = M(r).velEnd;
        // A change of velocity over a length needs |vE^2 - vS^2| <= 2 * acc * length; fabs covers
        // speeding up and braking alike. From rest at acc 5 over 1000 pulses, vE may reach 100.
        // The relative and absolute slack absorb rounding in the records' values.
        EXPECT_LE(std::fabs(vE * vE - vS * vS), 2 * M(r).acc * M(r).length * (1 + 1e-5) + 1e-3);
        EXPECT_LE(vE, M(r).vel * (1 + 1e-6));
        vS = vE;
    }
    // Checks the last motion record that has a length. A stream without motion passes too, as vS
    // is still 0.
    EXPECT_EQ(vS, 0.0) << "the stream ends at rest";
}

// What the controller received, one record a line (CRD_BUFFERED_SHOW=1 prints it).
void ShowStream(const std::vector<SegRecord>& stream, const std::vector<size_t>& frames) {
    printf("command 2003 frames: %zu, records per frame:", frames.size());
    for (size_t n : frames)
        printf(" %zu", n);
    printf("\n%-5s %-5s %-5s %-24s %9s %9s %9s %9s\n", "segNo", "kind", "shape", "end X,Y,Z", "length", "vel",
           "velEnd", "acc");
    for (const SegRecord& r : stream) {
        // Room for three 32-bit numbers of up to 11 characters, two commas and the terminator, 36
        // bytes in all. Steps have no end position and show a dash.
        char end[40] = "-";
        if (IsMotionKind(r.kind))
            snprintf(end, sizeof end, "%d,%d,%d", M(r).endPos[0], M(r).endPos[1], M(r).endPos[2]);
        if (IsMotionKind(r.kind))
            printf("%-5u %-5u %-5u %-24s %9.1f %9.2f %9.2f %9.2f\n", r.segNo, r.kind, r.shape, end,
                   M(r).length, double(M(r).vel), double(M(r).velEnd), double(M(r).acc));
        else
            printf("%-5u %-5u %-5u %-24s\n", r.segNo, r.kind, r.shape, end);
    }
}

// Targets are absolute, and each command starts where the one before ended, so changing one target
// also changes the geometry of its successor.
TEST_F(CrdBufferedHostTest, ASmallPathOfLinesArcsAndStepsArrivesPlannedAndInOrder) {
    int32_t p1[2] = {1000, 0};
    ASSERT_EQ(VYL_CrdLineXYZ(crd, 1, 3, p1, 0, 50, 5), 0);
    // A quarter circle: the start (1000,0) and the end (2000,1000) both lie 1000 from the centre
    // (1000,1000).
    const int32_t a2[2] = {2000, 1000}, c2[2] = {1000, 1000};
    ASSERT_EQ(VYL_CrdArcCenter(crd, 2, a2, c2, 1, 0, 50, 5), 0);
    ASSERT_EQ(VYL_CrdBufDo(crd, 3, 1, 4, 1), 0);
    // Mask 2 selects Y alone, so the array holds one value and X stays at 2000: the line ends at
    // (2000,2000).
    int32_t p4[1] = {2000};
    ASSERT_EQ(VYL_CrdLineXYZ(crd, 4, 2, p4, 0, 50, 5), 0);
    ASSERT_EQ(VYL_CrdBufDelay(crd, 5, 0, 20), 0);
    // The chord from (2000,2000) to (1000,3000) is about 1414 long, less than twice the radius of
    // 1000, so such an arc exists.
    const int32_t a6[2] = {1000, 3000};
    ASSERT_EQ(VYL_CrdArcRadius(crd, 6, a6, 1000, 1, 0, 50, 5), 0);
    const int32_t ax[1] = {500};
    ASSERT_EQ(VYL_CrdBufAxMove(crd, 7, 0x10, ax, 0, 1), 0);
    int32_t p8[2] = {0, 0};
    ASSERT_EQ(VYL_CrdLineXYZEx(crd, 8, 3, p8, 0, 50, 5, 0), 0);
    EXPECT_TRUE(FramesOf(2003).empty()); // eight records fit the window of ten
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);

    EXPECT_EQ(Kinds(), std::vector<uint16_t>({kSegLine, kSegArcXY, kSegDoBit, kSegLine, kSegDelay, kSegArcXY,
                                              kSegAxMove, kSegLine}));
    const auto words = Words();
    // Checked first because back() on an empty vector is undefined.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words.back(), 99);
    ExpectFramesOfSeven();
    const auto stream = Stream();
    ExpectPlannedStream(stream, true);
    EXPECT_EQ(M(stream[3]).velEnd, 0.0f) << "the line before the delay ends at rest";
    EXPECT_EQ(stream[2].u.doBit.bit, 4) << "a step leaves as the builder made it";
    EXPECT_EQ(M(stream[7]).endPos[0], 0);
    // The host counts all eight commands, the steps as well as the motions.
    EXPECT_EQ(Crd1().f.segCount, 8u);
    if (getenv("CRD_BUFFERED_SHOW"))
        ShowStream(stream, emu::Coord(*emu).FrameSizes(1));
}

TEST_F(CrdBufferedHostTest, ARandomStreamOfBufferedCommandsKeepsEveryInvariant) {
    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> step(-400, 400), pick(0, 9);
    // The current end of the path. Arcs need it as their true start, so each motion branch below
    // has to keep it up to date.
    int32_t x = 0, y = 0;
    uint32_t seg = 1;
    for (int i = 0; i < 160; ++i, ++seg) {
        const int what = pick(rng);
        int16_t r;
        if (what < 6) {
            // Elements of a braced list are evaluated left to right, so x draws its random step
            // before y. Both variables move on to the new target here.
            int32_t t[2] = {x += step(rng) + 1, y += step(rng)};
            const double vel = 20 + pick(rng) * 10;
            const int16_t own = pick(rng) < 3 ? 1 : 0;
            // With own set, the requested end velocity runs from 0 to twice vel (pick 9 gives vel
            // * 2), so the planner also meets requests the line cannot satisfy. Without own, 0 is
            // passed.
            r = VYL_CrdLineXYZEx(crd, seg, 3, t, own ? vel * pick(rng) / 4.5 : 0, vel, 1 + pick(rng), own);
        } else if (what < 8) {
            // A half circle of radius 100 straight up in Y. Its ends lie opposite each other, so
            // both directions, chosen by what being 6 or 7, give a valid arc of equal length.
            const int32_t t[2] = {x, y + 200}, c[2] = {x, y + 100};
            r = VYL_CrdArcCenterEx(crd, seg, t, c, int16_t(what == 6), 0, 30, 2, 0);
            y += 200;
        } else if (what == 8) {
            r = VYL_CrdBufDoEx(crd, seg, 2, 0xFF, uint32_t(i));
        } else {
            r = VYL_CrdBufWaitDI(crd, seg, 3, 1, 10);
        }
        ASSERT_EQ(r, 0) << "segment " << seg;
    }
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    const auto stream = Stream();
    // seg starts at 1 and rises once per command, so this expects 160 records: no command may
    // vanish or expand into several.
    ASSERT_EQ(stream.size(), size_t(seg - 1));
    ExpectFramesOfSeven();
    ExpectPlannedStream(stream, true);
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty stream. Only a
    // motion directly before a wait is checked here.
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i + 1].kind == kSegWaitDi && IsMotionKind(stream[i].kind)) {
            EXPECT_EQ(M(stream[i]).velEnd, 0.0f) << "a wait stops the path, record " << i;
        }
    }
}

// The emulated controller's counters and positions read back what the stream carried.
TEST_F(CrdBufferedHostTest, ControllerCountersReadBackTheReceivedStream) {
    int32_t a[2] = {300, 400}, b[2] = {600, -100};
    ASSERT_EQ(VYL_CrdLineXYZ(crd, 41, 3, a, 0, 50, 5), 0);
    ASSERT_EQ(VYL_CrdBufDo(crd, 42, 1, 0, 1), 0);
    ASSERT_EQ(VYL_CrdLineXYZ(crd, 43, 3, b, 0, 50, 5), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    uint32_t segNo = 0, all = 0, used = 0, free = 0;
    EXPECT_EQ(VYL_CrdGetUserSegNo(crd, &segNo), 0);
    EXPECT_EQ(VYL_CrdGetBufAllCmdCnt(crd, &all), 0);
    EXPECT_EQ(VYL_CrdBufGetUsed(crd, &used), 0);
    EXPECT_EQ(VYL_CrdBufGetFree(crd, &free), 0);
    // The number of the last command received, whereas the count below starts from nothing: three
    // commands, the output step included.
    EXPECT_EQ(segNo, 43u);
    EXPECT_EQ(all, 3u);
    // Only the sum is fixed; the test does not depend on how the buffer is split between used and
    // free.
    EXPECT_EQ(used + free, 4096u);
    int32_t pos[3] = {};
    // The motion has not been started yet: the emulator already reports the end of the received
    // stream as its position.
    EXPECT_EQ(VYL_CrdGetPrfPos(crd, 3, pos), 0);
    EXPECT_EQ(pos[0], 600);
    EXPECT_EQ(pos[1], -100);
    int16_t sts = -1;
    ASSERT_EQ(VYL_CrdStartMtn(crd), 0);
    EXPECT_EQ(VYL_CrdGetSts(crd, &sts), 0);
    EXPECT_EQ(sts, 1);
    ASSERT_EQ(VYL_CrdStopMtn(crd), 0);
    EXPECT_EQ(VYL_CrdGetSts(crd, &sts), 0);
    EXPECT_EQ(sts, 0);
}

// The virtual device plans buffered commands like a controller but sends nothing; in execution-time mode
// the planned stream is timed: each 50-pulse line from rest to rest at acc 1 peaks at sqrt(50) (below its
// vel 10) and takes 2 sqrt(50) ms, and the delay adds its 7 ms.
TEST_F(CrdBufferedHostTest, OnTheVirtualDeviceBufferedCommandsArePlannedAndTimedWithoutFrames) {
    uint16_t vdev = 0;
    ASSERT_EQ(VYL_DevOpen(32767, &vdev), 0);
    // Cleared after the device is open, so the final count of zero covers configuration, planning
    // and timing on the virtual device.
    emu->ClearRecord();
    const uint16_t vcrd = 0x0101;
    TCrdConfig c = Config(2);
    TCrdPara p = Para();
    ASSERT_EQ(VYL_CrdConfig(vcrd, &c), 0);
    ASSERT_EQ(VYL_CrdSetPara(vcrd, &p), 0);
    TCrdExtPara e{};
    e.T = 1;
    e.lookAheadSwitch = 12;
    ASSERT_EQ(VYL_CrdSetExtPara(vcrd, &e), 0);
    ASSERT_EQ(VYL_CrdStartExeTimeCalc(), 0);
    // Absolute targets, so both lines are 50 pulses long.
    int32_t a[1] = {50}, b[1] = {100};
    ASSERT_EQ(VYL_CrdLineXYZ(vcrd, 1, 1, a, 0, 10, 1), 0);
    ASSERT_EQ(VYL_CrdBufDelay(vcrd, 2, 0, 7), 0);
    ASSERT_EQ(VYL_CrdLineXYZ(vcrd, 3, 1, b, 0, 10, 1), 0);
    ASSERT_EQ(VYL_CrdEndMtn(vcrd), 0);
    double t = 0;
    ASSERT_EQ(VYL_CrdGetExeTime(&t), 0);
    // 4 * sqrt(50) is about 28.28; with the delay that makes 35.28, reported as 35.
    EXPECT_EQ(t, std::trunc(7 + 4 * std::sqrt(50.0))); // whole milliseconds
    EXPECT_EQ(emu->FrameCount(), 0u);
}

// ---- expanding commands --------------------------------------------------------------------------------

// The crd stands left of the centre; the target lies on the same ray, two turns and 200 pulses further out.
TEST_F(CrdBufferedHostTest, VortexSpiralsOutFromWhereTheCrdStandsToTheTarget) {
    // The centre is given relative to the start: from (0,0) it lies at (100,0), so the radius
    // grows from 100 to 300, the distance of (-200,0). The third value is the Z target.
    const int32_t off[2] = {100, 0}, tgt[3] = {-200, 0, 500};
    ASSERT_EQ(VYL_CrdVortexCenter(crd, 9, off, tgt, 1, 2.0, 0, 50, 5), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    const auto stream = Stream();
    ASSERT_GT(stream.size(), 20u);
    double prevR = 100, prevX = 0, prevY = 0;
    for (const SegRecord& r : stream) {
        EXPECT_EQ(r.kind, kSegLine);
        // All lines of the spiral share the command's segment number, which is why ExpectReachable
        // checks this stream.
        EXPECT_EQ(r.segNo, 9u);
        const double x = M(r).endPos[0], y = M(r).endPos[1];
        const double radius = std::hypot(x - 100, y);
        // End points are whole pulses, so rounding can shift each by up to about 0.71. Two
        // neighbouring radii can therefore be off by 1.41 together, which the 1.5 allows for.
        EXPECT_GE(radius, prevR - 1.5) << "the spiral widens";
        EXPECT_LT(std::hypot(x - prevX, y - prevY), 60.0) << "no line jumps across the spiral";
        prevR = radius;
        prevX = x;
        prevY = y;
    }
    // The last line must hit the target exactly, whatever rounding happened on the way, or the
    // next command would start from the wrong place.
    EXPECT_EQ(M(stream.back()).endPos[0], -200);
    EXPECT_EQ(M(stream.back()).endPos[2], 500);
    ExpectReachable(stream);
    EXPECT_EQ(Crd1().f.lastTarget[0], -200);
}

TEST_F(CrdBufferedHostTest, LineWithAccompanyingAxesSendsItsAxisRecordFirst) {
    int32_t longLine[3] = {1000, 0, 77}; // crd axes X, Y, then device axis 4
    ASSERT_EQ(VYL_CrdLineXYZD8(crd, 1, 3, 0x10, longLine, 0, 50, 5, 0), 0);
    // Only 5 pulses long in X. Unlike the 1000-pulse line, its axis record comes out as
    // kSegAxMoveEx with wait 1.
    int32_t shortLine[3] = {1005, 0, 88};
    ASSERT_EQ(VYL_CrdLineXYZD8(crd, 2, 3, 0x10, shortLine, 0, 50, 5, 0), 0);
    // The crd target does not change, so this command yields an axis record and no line.
    int32_t still[3] = {1005, 0, 99};
    ASSERT_EQ(VYL_CrdLineXYZD8(crd, 3, 3, 0x10, still, 0, 50, 5, 0), 0);
    int32_t noAxes[2] = {2000, 0};
    ASSERT_EQ(VYL_CrdLineXYZD8(crd, 4, 3, 0, noAxes, 0, 50, 5, 0), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    // Four commands give seven records: two each for the long line, the short line and the line
    // without extra axes, and one for the command that stands still.
    EXPECT_EQ(Kinds(), std::vector<uint16_t>({kSegAxMove, kSegLine, kSegAxMoveEx, kSegLine, kSegAxMoveEx,
                                              kSegAxMove, kSegLine}));
    const auto s = Stream();
    EXPECT_EQ(s[0].u.axMove.wait, 0);
    EXPECT_EQ(s[0].u.axMove.target[0], 77);
    EXPECT_EQ(s[2].u.axMove.wait, 1);
    EXPECT_EQ(s[4].u.axMove.target[0], 99);
    EXPECT_EQ(s[5].u.axMove.count, 0) << "an axis record leads even without extra axes";
    EXPECT_EQ(M(s[1]).velEnd, 0.0f) << "the path waits for the accompanying axes";
}

TEST_F(CrdBufferedHostTest, LinePackStopsAtItsFirstRefusalAndKeepsTheLinesBefore) {
    TCrdLinePack lines[3] = {};
    for (int i = 0; i < 3; ++i) {
        lines[i].segNo = uint32_t(i + 1);
        lines[i].tgtPos[0] = 100 * (i + 1);
        lines[i].vel = 50;
        lines[i].synAcc = 5;
        lines[i].mask = 1;
    }
    // The middle line is refused for its zero velocity. The third is valid, yet must not be sent:
    // the pack ends at the first error and returns that error.
    lines[1].vel = 0;
    EXPECT_EQ(VYL_CrdLineXYZPack(crd, 3, lines), 1160);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    const auto s = Stream();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(M(s[0]).endPos[0], 100);
}

TEST_F(CrdBufferedHostTest, D8PackWidensItsSinglePrecisionValues) {
    TCrdLineD8Pack p[2] = {};
    p[0].segNo = 1;
    p[0].crdMask = 1;
    p[0].tgtPos[0] = 500;
    p[0].vel = 40;
    p[0].synAcc = 4;
    p[1] = p[0];
    p[1].segNo = 2;
    // Target values are packed by mask: with only Y selected, tgtPos[0] holds the Y target, and it
    // shows up in endPos[1] below.
    p[1].crdMask = 2;
    p[1].tgtPos[0] = 700;
    ASSERT_EQ(VYL_CrdLineXYZD8Pack(crd, 2, p), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    EXPECT_EQ(Kinds(), std::vector<uint16_t>({kSegAxMove, kSegLine, kSegAxMove, kSegLine}));
    const auto s = Stream();
    EXPECT_EQ(M(s[1]).endPos[0], 500);
    EXPECT_EQ(M(s[3]).endPos[1], 700);
    EXPECT_EQ(M(s[3]).acc, 4.0f);
}

// ---- the data pack ---------------------------------------------------------------------------------------

// A data-pack stream written field by field in its documented layout.
struct Pack {
    std::vector<uint8_t> bytes;
    // Appends the value's bytes as they lie in memory. The argument's type decides the field
    // width, so the casts at the call sites matter: 0.0 takes eight bytes, int32_t(0) four. A
    // missing cast would shift all fields after it.
    template <typename T> Pack& Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
        return *this;
    }
    Pack& Type(uint16_t t) { return Put(t); }
    // Zero bytes for the gaps in an entry's layout; they count towards its length.
    Pack& Pad(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
};

// One entry of type 0: two bytes of type and 48 of body, 50 in all. After the target come end
// velocity 0, velocity 50, acceleration 5, the XY mask and a zero flag.
Pack& Line3(Pack& p, uint32_t segNo, int32_t x, int32_t y) {
    return p.Type(0)
        .Put(segNo)
        .Put(x)
        .Put(y)
        .Put(int32_t(0))
        .Put(0.0)
        .Put(50.0)
        .Put(5.0)
        .Put(int16_t(3))
        .Put(int16_t(0))
        .Pad(4);
}

// Twenty entries, types 0 to 20 without 15, become 21 records, because type 4 produces both a
// kSegPtpPara and a kSegAxMove. The motions join up, so each arc's geometry depends on the target
// before it.
TEST_F(CrdBufferedHostTest, DataPackReplaysEveryEntryThroughItsBuilder) {
    Pack p;
    Line3(p, 1, 500, 0);
    p.Type(1).Put(uint32_t(2)).Put(uint16_t(1)).Put(uint16_t(6)).Put(uint32_t(1)); // DO bit
    p.Type(2).Put(uint32_t(3)).Put(uint16_t(1)).Put(uint16_t(2)).Put(int32_t(-7)); // output
    p.Type(3).Put(uint32_t(4)).Put(uint16_t(0)).Pad(2).Put(uint32_t(15));          // delay
    p.Type(4)
        .Put(uint32_t(5))
        .Put(uint16_t(5))
        .Put(uint16_t(10))
        .Put(uint16_t(0))
        .Put(uint16_t(1))
        .Put(int32_t(300))
        .Put(2.0)
        .Put(0.5);                                                                   // ptp + axis move
    p.Type(5).Put(uint32_t(6)).Put(uint32_t(3)).Put(uint32_t(0xF)).Put(uint32_t(5)); // DO by mask
    p.Type(6)
        .Put(uint32_t(7))
        .Put(int32_t(700))
        .Put(int32_t(200))
        .Put(int16_t(1))
        .Put(uint8_t(0))
        .Put(uint8_t(0))
        .Put(250.0)
        .Put(0.0)
        .Put(50.0)
        .Put(5.0); // arc by radius
    // A half circle from (700,200) to (900,0): both ends are about 141 from the centre (800,100).
    p.Type(7)
        .Put(uint32_t(8))
        .Put(int32_t(900))
        .Put(int32_t(0))
        .Put(int32_t(800))
        .Put(int32_t(100))
        .Put(int16_t(0))
        .Put(uint8_t(0))
        .Put(uint8_t(0))
        .Put(0.0)
        .Put(50.0)
        .Put(5.0);                                                         // arc by centre
    p.Type(8).Put(uint32_t(9)).Put(int16_t(1)).Pad(2).Put(321.9);          // laser power
    p.Type(9).Put(uint32_t(10)).Put(uint16_t(1)).Put(uint16_t(0));         // laser on
    p.Type(10).Put(uint32_t(11)).Put(int16_t(4)).Put(int16_t(1)).Put(2.5); // laser follow
    p.Type(11)
        .Put(uint32_t(12))
        .Put(int32_t(10))
        .Put(int32_t(20))
        .Put(uint32_t(3))
        .Put(uint32_t(4))
        .Put(uint32_t(5))
        .Put(int16_t(1))
        .Pad(2); // laser parameters
    // This layout differs from type 0: the target and velocities come first and the segment number
    // follows them.
    p.Type(12)
        .Put(int32_t(1000))
        .Put(int32_t(0))
        .Put(int32_t(0))
        .Put(int32_t(0))
        .Put(0.0)
        .Put(50.0)
        .Put(5.0)
        .Put(uint32_t(13))
        .Put(int16_t(1))
        .Put(int16_t(0));                                                                    // four-axis line
    p.Type(13).Put(uint32_t(14)).Put(int32_t(3)).Put(0.5).Put(100.0).Put(int16_t(1)).Pad(6); // gate pulse
    p.Type(14)
        .Put(uint32_t(15))
        .Put(int32_t(5))
        .Put(int32_t(6))
        .Put(int32_t(7))
        .Put(int16_t(1))
        .Pad(2)
        .Put(uint16_t(2))
        .Put(int16_t(1))
        .Put(uint16_t(1))
        .Put(uint16_t(9));                                                             // DO pulse on
    p.Type(16).Put(uint32_t(16)).Put(uint32_t(800)).Put(uint16_t(1)).Put(int16_t(1));  // min frequency
    p.Type(17).Put(uint32_t(17)).Put(uint8_t(1)).Pad(3).Put(0.0).Put(0.0005).Put(3.0); // SHIO parameters
    p.Type(18).Put(uint32_t(18)).Put(uint16_t(1)).Put(int16_t(1));                     // gate on
    p.Type(19).Put(uint32_t(19)).Put(uint32_t(3)).Put(uint32_t(50));                   // encoders
    p.Type(20).Put(uint32_t(20)).Put(uint16_t(2)).Put(uint16_t(1)).Put(int32_t(30));   // wait for input
    // The entries above add up to 520 bytes, type words included.
    ASSERT_LE(p.bytes.size(), 1020u);
    ASSERT_EQ(VYL_CrdBufDataPack(crd, p.bytes.data(), uint16_t(p.bytes.size())), 0);
    // The host takes the pack apart and plans its entries, so the pack itself is not passed on as
    // command 1057.
    EXPECT_TRUE(FramesOf(1057).empty());
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    EXPECT_EQ(Kinds(),
              std::vector<uint16_t>({kSegLine,       kSegDoBit,      kSegOutGroup1,     kSegDelay,
                                     kSegPtpPara,    kSegAxMove,     kSegDoMask,        kSegArcXY,
                                     kSegArcXY,      kSegLaserPower, kSegLaserOnOff,    kSegLaserFollow,
                                     kSegLaserParam, kSegLine,       kSegShioGatePulse, kSegDoBitPulse,
                                     kSegShioMinFrq, kSegShioParam,  kSegShioGateOn,    kSegWaitEncInPos,
                                     kSegWaitDi}));
    const auto s = Stream();
    EXPECT_EQ(s[9].u.chan.value, 321) << "the power is truncated toward zero";
    EXPECT_EQ(s[5].u.axMove.axis[0], 5);
    EXPECT_EQ(s[5].u.axMove.target[0], 300);
    ExpectReachable(s);
}

TEST_F(CrdBufferedHostTest, DataPackStopsAtAnUnknownTypeKeepingTheEntriesBefore) {
    Pack p;
    Line3(p, 1, 500, 0);
    // 20 is the highest known type. The valid line to 900 behind this entry must not reach the
    // stream.
    p.Type(21).Pad(12);
    Line3(p, 2, 900, 0);
    EXPECT_EQ(VYL_CrdBufDataPack(crd, p.bytes.data(), uint16_t(p.bytes.size())), 761);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    ASSERT_EQ(Stream().size(), 1u);
    EXPECT_EQ(M(Stream()[0]).endPos[0], 500);
}

TEST_F(CrdBufferedHostTest, DataPackEntryRunningPastTheDataIsRefusedUnread) {
    Pack p;
    Line3(p, 1, 500, 0);
    const uint16_t whole = uint16_t(p.bytes.size());
    Line3(p, 2, 900, 0);
    // The length covers the first 50-byte entry and 20 bytes of the second. Those bytes are
    // present in memory, but the stated length is what counts, so only the first line is kept.
    EXPECT_EQ(VYL_CrdBufDataPack(crd, p.bytes.data(), uint16_t(whole + 20)), 761);
    // An empty pack succeeds and adds nothing, as the single record below confirms.
    EXPECT_EQ(VYL_CrdBufDataPack(crd, p.bytes.data(), 0), 0);
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    ASSERT_EQ(Stream().size(), 1u);
}

TEST_F(CrdBufferedHostTest, DataPackLogsOneReplayLinePerEntry) {
    Pack p;
    Line3(p, 1, 500, 0);
    // A bare type word. The log steps over its two bytes and still prints the gate entry behind
    // it, although planning stopped here with 761.
    p.Type(99);
    p.Type(18).Put(uint32_t(2)).Put(uint16_t(1)).Put(int16_t(0));
    CrdHostResync(0); // the positions are reread before the log is switched on
    std::string log;
    // Static, because a lambda without captures cannot reach the local log but can use a static
    // pointer.
    static std::string* sink;
    sink = &log;
    vyl::platform::SetDebugSink([](const char* line) { *sink += line; });
    VYL_SetCmdDebug(4, nullptr);
    const int16_t r = VYL_CrdBufDataPack(crd, p.bytes.data(), uint16_t(p.bytes.size()));
    VYL_SetCmdDebug(0, nullptr);
    // The sink points at a local string, so it is removed before the test can return.
    vyl::platform::SetDebugSink(nullptr);
    EXPECT_EQ(r, 761);
    // The call's own line comes first, then the replay lines. Its dataLen of 62 is 50 for the
    // line, 2 for the unknown type and 10 for the gate entry.
    EXPECT_EQ(
        log,
        "VYL_CrdBufDataPack(0x101,dataLen=62)=761\r\n"
        "// tgtPos[0]=500;tgtPos[1]=0;tgtPos[2]=0; VYL_CrdLineXYZEx(0x101,1,3,tgtPos,0.000,50.000,5.000,0);"
        "\r\n"
        "VYL_BufSHIOGateOff(0x101,2,1);\r\n");
}

// Random streams, each in a buffer of exactly its length: a call that answers 0 consumed whole entries of
// known types up to the last byte; any other answer left the stream where it stopped.
TEST_F(CrdBufferedHostTest, RandomDataPacksAreReadOnlyWithinTheirData) {
    // Body length by type, without the two-byte type word: type 0 has the 48 bytes that Line3
    // writes.
    const uint16_t kSizes[21] = {48, 12, 12, 12, 32, 16, 48, 48, 16, 8, 16,
                                 28, 48, 32, 28, 56, 12, 32, 8,  12, 12};
    std::mt19937 rng(5);
    // Types 21 to 23 are unknown to the pack, so some rounds contain entries that must be refused.
    std::uniform_int_distribution<int> type(0, 23), len(0, 3), byte(0, 255);
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data;
        const int entries = 1 + len(rng);
        for (int e = 0; e < entries; ++e) {
            const uint16_t t = uint16_t(type(rng));
            // The type goes in low byte first; the high byte is 0, as types stay below 24.
            data.push_back(uint8_t(t));
            data.push_back(0);
            const size_t n = t < 21 ? kSizes[t] : 8;
            for (size_t i = 0; i < n; ++i)
                data.push_back(uint8_t(byte(rng)));
        }
        // Cuts one to four bytes. The shortest body has eight, so the cut always falls inside the
        // last entry's body and its type word survives.
        if (round % 3 == 0)
            data.resize(data.size() - 1 - size_t(len(rng))); // the last entry runs past the data
        // A vector may own spare memory past its end. A block of the exact size lets a memory
        // checker notice a read even one byte too far.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
        memcpy(exact.get(), data.data(), data.size());
        const int16_t r = VYL_CrdBufDataPack(crd, exact.get(), uint16_t(data.size()));
        if (r != 0)
            continue;
        ++accepted;
        size_t at = 0;
        // Walks the entries by their lengths alone. A single gate entry moves at from 0 to 2 + 8 =
        // 10, which must equal the data's size.
        while (at + 2 <= data.size() && data[at] < 21)
            at += 2 + kSizes[data[at]];
        EXPECT_EQ(at, data.size()) << "round " << round;
    }
    // Without one accepted round the check in the loop would never have run.
    EXPECT_GT(accepted, 0);
    // Empties the buffer of the random commands that were accepted.
    EXPECT_EQ(VYL_CrdBufClr(crd), 0);
}

// ---- setters read back ------------------------------------------------------------------------------------

TEST_F(CrdBufferedHostTest, SettersReadBackThroughTheirGetters) {
    ASSERT_EQ(VYL_CrdSetOverRide(crd, 0.75), 0);
    // Here and below, the read-back variables start out different from the values expected, so a
    // getter that succeeds without writing anything fails the test.
    double ratio = 0;
    EXPECT_EQ(VYL_CrdGetOverRide(crd, &ratio), 0);
    EXPECT_EQ(ratio, 0.75);

    TCrdScaraMechPara mech{};
    mech.arm1Len = 300;
    mech.pitch = 5;
    ASSERT_EQ(VYL_CrdSetScaraMechPara(crd, &mech), 0);
    TCrdScaraMechPara mechBack{};
    EXPECT_EQ(VYL_CrdGetScaraMechPara(crd, &mechBack), 0);
    EXPECT_EQ(mechBack.arm1Len, 300);
    EXPECT_EQ(mechBack.pitch, 5);

    // Different values for the two joints, both set before either is read, show that one joint's
    // parameters do not overwrite the other's.
    TCrdScaraJointPara j1{}, j2{};
    j1.encBits = 17;
    j2.encBits = 23;
    ASSERT_EQ(VYL_CrdSetScaraJiontPara(crd, 1, &j1), 0);
    ASSERT_EQ(VYL_CrdSetScaraJiontPara(crd, 2, &j2), 0);
    TCrdScaraJointPara back{};
    EXPECT_EQ(VYL_CrdGetScaraJiontPara(crd, 1, &back), 0);
    EXPECT_EQ(back.encBits, 17);
    EXPECT_EQ(VYL_CrdGetScaraJiontPara(crd, 2, &back), 0);
    EXPECT_EQ(back.encBits, 23);

    ASSERT_EQ(VYL_CrdSetXYZAPara(crd, 0.25, 10, -20), 0);
    double k = 0;
    int32_t ox = 0, oy = 0;
    EXPECT_EQ(VYL_CrdGetXYZAPara(crd, &k, &ox, &oy), 0);
    EXPECT_EQ(k, 0.25);
    EXPECT_EQ(ox, 10);
    EXPECT_EQ(oy, -20);
    EXPECT_EQ(Host().cfg[0][0].xyzaOffset[1], -20) << "the host keeps what the controller took";

    const int16_t axes[2] = {3, 4};
    ASSERT_EQ(VYL_CrdSetDoubleHeadPara(crd, 11, 22, axes), 0);
    uint32_t a = 0, b = 0;
    int16_t axesBack[2] = {};
    EXPECT_EQ(VYL_CrdGetDoubleHeadPara(crd, &a, &b, axesBack), 0);
    EXPECT_EQ(a, 11u);
    EXPECT_EQ(b, 22u);
    EXPECT_EQ(axesBack[1], 4);

    TArcSecSetting arc{};
    arc.minSecLen = 2;
    arc.arcDiff = 7;
    ASSERT_EQ(VYL_CrdSetArcSecPara(crd, &arc), 0);
    TArcSecSetting arcBack{};
    EXPECT_EQ(VYL_CrdGetArcSecPara(crd, &arcBack), 0);
    EXPECT_EQ(arcBack.arcDiff, 7);

    const int32_t off[2] = {5, -5};
    ASSERT_EQ(VYL_CrdSetOffset(crd, 2, off), 0);
    // The offset is checked directly in the emulated controller, which shows that the values
    // arrived there.
    EXPECT_EQ(emu::CoordRun(*emu).Crd(1).offset, std::vector<int32_t>({5, -5}));
}

} // namespace
