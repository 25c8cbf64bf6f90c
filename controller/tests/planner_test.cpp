// The look-ahead planner alone: corner limits, the end-velocity pass, the event limit, stopping kinds,
// the axis time floor, the output buffer and the crossing gate, with hand-computed values.
#include "crd_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vyl::crd;
using namespace crdtest;

namespace {

class PlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(planner.Open(10));
        params = WideParams();
        planner.SetParams(params);
        planner.SetSink(&sink);
    }
    void Use(const PlannerParams& p) {
        params = p;
        planner.SetParams(p);
    }
    void Push(const SegRecord& s) { ASSERT_EQ(planner.Push(s), 0) << "segment " << s.segNo; }
    std::vector<SegRecord> Drain() {
        EXPECT_EQ(planner.Flush(), 0);
        return sink.records;
    }
    // The end velocity planned for the first record of a two-line corner.
    float CornerEnd(std::vector<int32_t> a, std::vector<int32_t> b, double velA = 5000, double velB = 5000) {
        Push(Line(1, a, velA, 100000));
        Push(Line(2, b, velB, 100000));
        auto out = Drain();
        EXPECT_EQ(out.size(), 2u);
        return out.empty() ? -1.0f : M(out[0]).velEnd;
    }

    CrdPlanner planner;
    CaptureSink sink;
    PlannerParams params;
};

// ---- corner limits ----------------------------------------------------------------------------------------

TEST_F(PlannerTest, RightAngleCornerFollowsTheCornerRule) {
    PlannerParams p = WideParams();
    p.dvMax[0] = p.dvMax[1] = p.dvMax[2] = 1e9;
    Use(p);
    EXPECT_NEAR(CornerEnd({1000, 0}, {1000, 1000}), 707.1068, 1e-3); // 1000 / sqrt(2)
}

TEST_F(PlannerTest, RightAngleCornerObeysAxisVelocityJump) {
    EXPECT_NEAR(CornerEnd({1000, 0}, {1000, 1000}), 500.0, 1e-3); // dvMax 500 on X and Y
}

TEST_F(PlannerTest, CollinearLinesPassAtTheSmallerVelocity) {
    EXPECT_NEAR(CornerEnd({1000, 0}, {2000, 0}, 300, 200), 200.0, 1e-4);
}

TEST_F(PlannerTest, TurnBelowSlowAngleKeepsFullVelocity) {
    // About 2.9 degrees: vCorner is the incoming velocity, and the axis jump of 0.05 x 900 stays below 500.
    EXPECT_NEAR(CornerEnd({1000, 0}, {2000, 50}, 900, 1000), 900.0, 1e-3);
}

TEST_F(PlannerTest, TurnAboveStopAngleStops) {
    EXPECT_EQ(CornerEnd({1000, 0}, {0, 100}), 0.0f); // about 174 degrees, above 160
}

TEST_F(PlannerTest, CornerAfterAnArcUsesTheArcsTangent) {
    PlannerParams p = WideParams();
    p.dvMax[0] = p.dvMax[1] = p.dvMax[2] = 1e9;
    Use(p);
    // Quarter circle about (0, 100) ending at (100, 100) heading +Y, then a line along +X: a right angle.
    Push(ArcCentre(1, {100, 100}, {0, 100}, true, 5000, 100000));
    Push(Line(2, {1100, 100}, 5000, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(M(out[0]).velEnd, 707.1068, 1e-3);
}

// ---- end-velocity pass -----------------------------------------------------------------------------------

TEST_F(PlannerTest, CollinearLinesFromRestReachOnlyWhatTheyCanStopFrom) {
    Push(Line(1, {100, 0}, 1000, 1));
    Push(Line(2, {200, 0}, 1000, 1));
    Push(Line(3, {300, 0}, 1000, 1));
    auto out = Drain();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(M(out[0]).velEnd, std::sqrt(200.0), 1e-4);
    EXPECT_NEAR(M(out[1]).velEnd, std::sqrt(200.0), 1e-4);
    EXPECT_EQ(M(out[2]).velEnd, 0.0f);
    ExpectPlannedStream(out, true);
}

// The two-pass form of the hand-out rule: a backward pass lowering each end velocity to what the next
// segment can slow down from, re-checked forward where a segment could not speed up to its end velocity.
// Squared velocities throughout.
double TwoPassHeadEnd(const std::vector<SlotPlan>& w, double startVel2) {
    std::vector<int> motion;
    for (int i = 0; i < int(w.size()); ++i)
        if (w[i].motion)
            motion.push_back(i);
    std::vector<double> v(w.size(), 0);
    for (size_t m = 0; m < motion.size(); ++m) {
        const int i = motion[m];
        bool stopAhead = false;
        const int next = m + 1 < motion.size() ? motion[m + 1] : int(w.size());
        for (int k = i + 1; k < next; ++k)
            stopAhead = stopAhead || w[k].stop;
        const bool last = m + 1 == motion.size();
        v[i] = (last || stopAhead || w[i].flow == 0) ? 0.0 : double(w[i].velEnd) * w[i].velEnd;
    }
    for (int m = int(motion.size()) - 1; m >= 0; --m) {
        const int i = motion[size_t(m)];
        const double d = w[i].twoAL;
        const double vS = m == 0 ? startVel2 : v[motion[size_t(m - 1)]];
        if (d >= std::fabs(v[i] - vS))
            continue;
        if (v[i] <= vS) {
            if (m > 0)
                v[motion[size_t(m - 1)]] = d + v[i];
            continue;
        }
        v[i] = vS + d;
        for (size_t j = size_t(m) + 1; j < motion.size(); ++j) {
            const double reach = v[motion[j - 1]] + w[motion[j]].twoAL;
            if (v[motion[j]] <= reach)
                break;
            v[motion[j]] = reach;
        }
    }
    return v[motion[0]];
}

// A random window entry: motion (with a velocity limit, flow 2 now and then), a stopping kind, or
// another kind.
SlotPlan RandomEntry(std::mt19937& rng, bool motionOnly) {
    std::uniform_real_distribution<double> len(0.5, 400), acc(0.001, 5), vel(0, 300);
    std::uniform_int_distribution<int> kind(0, 9);
    const int k = motionOnly ? 0 : kind(rng);
    SlotPlan p{};
    p.motion = k < 6;
    p.stop = k == 9;
    p.flow = uint8_t(k == 5 ? 2 : 1);
    if (p.motion) {
        p.twoAL = 2 * acc(rng) * len(rng);
        p.velEnd = float(vel(rng));
    }
    return p;
}

double LimitOf(const SlotPlan& p, bool stopAfter) {
    return p.flow == 0 || stopAfter ? 0.0 : double(p.velEnd) * p.velEnd;
}

// Feeds segments to the queue as the planner does: a motion segment's limit once the next one arrives.
class QueueFeeder {
public:
    explicit QueueFeeder(EndVelocityQueue& q) : m_q(q) {}
    void Push(uint64_t seq, const SlotPlan& p) {
        if (!p.motion) {
            m_stopSince = m_stopSince || p.stop;
            return;
        }
        m_q.AddMotion(seq, p.twoAL);
        if (m_havePrev)
            m_q.SetLimit(m_prev, LimitOf(m_prevPlan, m_stopSince));
        m_havePrev = true;
        m_prev = seq;
        m_prevPlan = p;
        m_stopSince = false;
    }

private:
    EndVelocityQueue& m_q;
    bool m_havePrev = false, m_stopSince = false;
    uint64_t m_prev = 0;
    SlotPlan m_prevPlan{};
};

TEST(PlannerEndVelocity, MatchesTheTwoPassForm) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> vel(0, 300);
    std::uniform_int_distribution<int> count(1, 60);
    for (int round = 0; round < 2000; ++round) {
        const int n = count(rng);
        std::vector<SlotPlan> w;
        for (int i = 0; i < n; ++i)
            w.push_back(RandomEntry(rng, i == 0));
        const double startVel = vel(rng) / 10;
        // Sequence numbers from near the end of the ring, so the slots wrap.
        const int depth = n + 7;
        const uint64_t head = uint64_t(depth - 3);
        EndVelocityQueue q;
        ASSERT_TRUE(q.Open(depth));
        QueueFeeder feed(q);
        for (int i = 0; i < n; ++i)
            feed.Push(head + uint64_t(i), w[size_t(i)]);
        const double want = TwoPassHeadEnd(w, startVel * startVel);
        EXPECT_NEAR(q.HeadEnd2(head, startVel * startVel, w[0].twoAL), want, 1e-9 * std::max(1.0, want))
            << "round " << round;
    }
}

// A long stream through windows of random depth: every hand-out against the two-pass form of the window
// it leaves, with limits lowered after they were set (the corner after a curve) and the sums rebased
// many times over.
TEST(PlannerEndVelocity, SlidingWindowMatchesTheTwoPassFormAtEveryHandOut) {
    std::mt19937 rng(18);
    std::uniform_int_distribution<int> depthOf(2, 40), coin(0, 3);
    for (int round = 0; round < 40; ++round) {
        const int depth = depthOf(rng);
        EndVelocityQueue q;
        ASSERT_TRUE(q.Open(depth));
        std::vector<SlotPlan> stream;
        std::vector<uint64_t> motions; // sequence numbers of the motion segments so far
        std::vector<bool> stopAfter;
        uint64_t head = 0;
        double startVel2 = 0;
        auto handOut = [&] {
            const std::vector<SlotPlan> w(stream.begin() + long(head), stream.end());
            if (w[0].motion) {
                const double want = TwoPassHeadEnd(w, startVel2);
                const double got = q.HeadEnd2(head, startVel2, w[0].twoAL);
                ASSERT_NEAR(got, want, 1e-9 * std::max(1.0, want)) << "round " << round << " head " << head;
                startVel2 = got;
            }
            q.Leave(++head);
        };
        for (uint64_t seq = 0; seq < 1500; ++seq) {
            if (seq - head == uint64_t(depth))
                handOut();
            SlotPlan p = RandomEntry(rng, false);
            stream.push_back(p);
            if (!p.motion) {
                if (p.stop && !motions.empty())
                    stopAfter[motions.size() - 1] = true;
                continue;
            }
            q.AddMotion(seq, p.twoAL);
            const size_t m = motions.size();
            if (m >= 2 && motions[m - 2] >= head && coin(rng) == 0) { // lower the limit set last
                SlotPlan& pp = stream[size_t(motions[m - 2])];
                pp.velEnd *= 0.5f;
                q.LowerLimit(motions[m - 2], LimitOf(pp, stopAfter[m - 2]));
            }
            if (m >= 1 && motions[m - 1] >= head)
                q.SetLimit(motions[m - 1], LimitOf(stream[size_t(motions[m - 1])], stopAfter[m - 1]));
            motions.push_back(seq);
            stopAfter.push_back(false);
        }
        while (head < stream.size())
            handOut();
    }
}

// The planner itself over many windows: collinear lines (their limit is the smaller velocity of the two),
// outputs and delays, each record's end velocity against the two-pass form of the window it left.
TEST_F(PlannerTest, LongStreamKeepsTheTwoPassEndVelocitiesAcrossManyWindows) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> len(1, 50), kind(0, 7);
    std::uniform_real_distribution<double> vel(1, 300), acc(0.01, 3);
    std::vector<SegRecord> in;
    std::vector<SlotPlan> plans;
    int32_t x = 0;
    for (uint32_t i = 1; i <= 600; ++i) {
        const int k = i == 1 ? 0 : kind(rng);
        if (k == 6) {
            in.push_back(Delay(i, 1));
            plans.push_back(SlotPlan{0, 0, 0, 1, 1, 0});
        } else if (k == 7) {
            in.push_back(DoBit(i));
            plans.push_back(SlotPlan{0, 0, 0, 1, 0, 0});
        } else {
            const int l = len(rng);
            x += l;
            in.push_back(Line(i, {x}, vel(rng), acc(rng)));
            plans.push_back(SlotPlan{2.0 * double(M(in.back()).acc) * l, M(in.back()).vel, 1, 1, 0, 0});
        }
    }
    // Corner limits of collinear lines: the smaller velocity of the two.
    for (size_t i = 0, prev = SIZE_MAX; i < in.size(); ++i) {
        if (!plans[i].motion)
            continue;
        if (prev != SIZE_MAX)
            plans[prev].velEnd = std::min(plans[prev].velEnd, plans[i].velEnd);
        prev = i;
    }
    for (const SegRecord& s : in)
        Push(s);
    const auto out = Drain();
    ASSERT_EQ(out.size(), in.size());
    double startVel2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!plans[i].motion)
            continue;
        const std::vector<SlotPlan> window(plans.begin() + long(i),
                                           plans.begin() + long(std::min(in.size(), i + 10)));
        const double want = std::sqrt(TwoPassHeadEnd(window, startVel2));
        EXPECT_NEAR(M(out[i]).velEnd, want, 1e-4 * std::max(1.0, want)) << "record " << i;
        startVel2 = double(M(out[i]).velEnd) * M(out[i]).velEnd;
    }
}

TEST_F(PlannerTest, EventLimitKeepsTenMillisecondsOfCruise) {
    EXPECT_NEAR(EventLimitedVel(1000, 1, 0, 0, 100, 10), 27.02, 0.005);
    EXPECT_EQ(EventLimitedVel(1000, 1, 0, 0, 20, 10), 20.0); // never raised
    EXPECT_EQ(EventLimitedVel(1000, 1, 5, 0, 5, 10), 5.0);   // nothing when it starts at its velocity
    PlannerParams p = WideParams();
    p.evt = 10;
    Use(p);
    Push(Line(1, {1000, 0}, 100, 1));
    auto out = Drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(M(out[0]).vel, 27.02, 0.005);
}

TEST_F(PlannerTest, StoppingKindsBringThePathToRest) {
    struct Case {
        const char* name;
        SegRecord between;
        bool stops;
    };
    SegRecord waitData = Blank(kSegWaitData, 2);
    SegRecord follow = Blank(kSegAxFollow, 2);
    SegRecord stopMtn = Blank(kSegStopMtn, 2);
    SegRecord twoStageStop = Blank(kSegPtpTwoStage, 2);
    twoStageStop.u.twoStage.stop = 1;
    const Case cases[] = {
        {"delay", Delay(2, 5), true},
        {"digital output", DoBit(2), false},
        {"wait for data", waitData, true},
        {"axis follow", follow, true},
        {"stop motion", stopMtn, true},
        {"axis move with wait", AxMove(2, kSegAxMoveWait, {{6, 10}}, false, true), true},
        {"axis move without wait", AxMove(2, kSegAxMoveWait, {{6, 10}}), false},
        {"two-stage stop", twoStageStop, true},
    };
    for (const Case& c : cases) {
        CaptureSink s;
        CrdPlanner pl;
        ASSERT_TRUE(pl.Open(10));
        pl.SetParams(WideParams());
        pl.SetSink(&s);
        ASSERT_EQ(pl.Push(Line(1, {1000, 0}, 5000, 100000)), 0);
        ASSERT_EQ(pl.Push(c.between), 0);
        ASSERT_EQ(pl.Push(Line(3, {1000, 1000}, 5000, 100000)), 0);
        ASSERT_EQ(pl.Flush(), 0);
        ASSERT_EQ(s.records.size(), 3u);
        EXPECT_EQ(M(s.records[0]).velEnd == 0.0f, c.stops) << c.name;
        if (!c.stops) {
            EXPECT_NEAR(M(s.records[0]).velEnd, 500.0, 1e-3) << c.name;
        }
    }
}

// ---- flow 2 ---------------------------------------------------------------------------------------------

TEST_F(PlannerTest, FlowTwoKeepsTheCallersEndVelocityInsideTheStream) {
    Push(Line(1, {1000, 0}, 800, 100000, 120, 2));
    Push(Line(2, {1000, 1000}, 800, 100000));
    Push(Line(3, {2000, 1000}, 800, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(M(out[0]).velEnd, 120.0, 1e-4); // not the corner's 500
    EXPECT_NEAR(M(out[1]).velEnd, 500.0, 1e-3);
    ExpectPlannedStream(out, true);
}

// A caller's end velocity is a wish, not a licence: it never takes the path above the segment's own
// velocity, the next segment's, or the crd's limit.
TEST_F(PlannerTest, FlowTwoEndVelocityStaysWithinTheVelocities) {
    PlannerParams p = WideParams();
    p.velMax = 400;
    Use(p);
    Push(Line(1, {1000, 0}, 300, 100000, 350, 2));   // above its own velocity
    Push(Line(2, {2000, 0}, 200, 100000, 900, 2));   // above the next one's and above velMax
    Push(Line(3, {3000, 0}, 1000, 100000, 5000, 2)); // above velMax
    Push(Line(4, {4000, 0}, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(M(out[0]).velEnd, 200.0, 1e-4);
    EXPECT_NEAR(M(out[1]).velEnd, 200.0, 1e-4);
    EXPECT_NEAR(M(out[2]).velEnd, 100.0, 1e-4);
    EXPECT_EQ(M(out[3]).velEnd, 0.0f);
    ExpectPlannedStream(out, true);
}

TEST_F(PlannerTest, FlowTwoStillStopsBeforeADelayAndAtTheEnd) {
    Push(Line(1, {1000, 0}, 800, 100000, 120, 2));
    Push(Delay(2, 3));
    Push(Line(3, {2000, 0}, 800, 100000, 120, 2));
    auto out = Drain();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(M(out[0]).velEnd, 0.0f);
    EXPECT_EQ(M(out[2]).velEnd, 0.0f);
}

// ---- clamp, time floor
// ---------------------------------------------------------------------------------------

TEST_F(PlannerTest, ClampTouchesOnlyMotionRecords) {
    PlannerParams p = WideParams();
    p.velMax = 50;
    p.accMax = 2;
    Use(p);
    SegRecord sw = AxMove(2, kSegAxMoveEx, {{6, 100}, {7, 200}}, false, true);
    sw.u.axMove.centre[1] = 123456; // bytes 72..75
    sw.u.axMove.angle = 1.5e6f;     // bytes 76..79
    Push(Line(1, {1000, 0}, 800, 10));
    Push(sw);
    auto out = Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(M(out[0]).vel, 50.0f);
    EXPECT_EQ(M(out[0]).acc, 2.0f);
    EXPECT_EQ(out[1].u.axMove.centre[1], 123456);
    EXPECT_EQ(out[1].u.axMove.angle, 1.5e6f);
}

TEST_F(PlannerTest, AccompanyingAxisMoveSetsATimeFloor) {
    // 4500 pulses at 4500 pulses/ms: the next motion segment lasts at least 1 ms.
    Push(AxMove(1, kSegAxMove, {{5, 4500}}));
    EXPECT_DOUBLE_EQ(planner.TimeFloor(), 1.0);
    Push(DoBit(2));
    EXPECT_DOUBLE_EQ(planner.TimeFloor(), 1.0); // non-motion segments leave it
    Push(Line(3, {100, 0}, 1000, 100000));
    EXPECT_DOUBLE_EQ(planner.TimeFloor(), 0.0);
    Push(AxMove(4, kSegAxMove, {{5, 2250}}, true)); // relative: 2250 more, 0.5 ms
    EXPECT_DOUBLE_EQ(planner.TimeFloor(), 0.5);
    EXPECT_EQ(sink.axisReads, 1); // the axis limit is read once
    auto out = Drain();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(M(out[2]).vel, 100.0, 1e-4); // 100 pulses in 1 ms
}

TEST_F(PlannerTest, AxisIndicesBeyondTheTrackedAxesAreSkipped) {
    SegRecord s = AxMove(1, kSegAxMove, {{200, 4500}, {3, 900}});
    Push(s);
    EXPECT_DOUBLE_EQ(planner.TimeFloor(), 0.2);
}

// A curve leaves with what the controller reads of it: the centre (X, Y, Z) in a planar arc's centre
// fields and the radius, positive, at byte 56; a helix keeps its relative centre and gains its radius.
// The work values at bytes 112..139 leave as 0. Expected centres are worked out by hand.
struct WriteBackCase {
    const char* name;
    std::vector<SegRecord> push; // the last one is the curve; the start is the origin
    double centre[3];
    double radius;
};
void PrintTo(const WriteBackCase& c, std::ostream* os) {
    *os << c.name;
}

const WriteBackCase kWriteBack[] = {
    // r < 0 takes the 270-degree arc from (0,0) to (100,100): about (100,0), not (0,100).
    {"RadiusLongWay", {ArcRadius(1, {100, 100}, -100, true, 50, 10)}, {100, 0, 0}, 100},
    {"RadiusShortWay", {ArcRadius(1, {100, 100}, 100, true, 50, 10)}, {0, 100, 0}, 100},
    {"MiddlePoint", {ArcMid(1, {200, 0}, {100, 100}, 50, 10)}, {100, 0, 0}, 100},
    {"Centre", {ArcCentre(1, {200, 0}, {100, 0, 0}, false, 50, 10)}, {100, 0, 0}, 100},
    // In YZ from (50,0,0) to (50,100,100): the centre's X is the start's.
    {"RadiusYZ",
     {Line(1, {50, 0, 0}, 50, 10), ArcRadius(2, {50, 100, 100}, 100, true, 50, 10, kSegArcYZ, kShapeArcRadiusYZ)},
     {50, 0, 100},
     100},
};

class CurveWriteBackTest : public PlannerTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(CurveWriteBackTest, ArcLeavesWithCentreAndPositiveRadius) {
    const WriteBackCase& c = GetParam();
    for (const SegRecord& s : c.push)
        Push(s);
    auto out = Drain();
    ASSERT_EQ(out.size(), c.push.size());
    const SegRecord& arc = out.back();
    EXPECT_EQ(arc.shape, c.push.back().shape);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(arc.u.arc.point[i], c.centre[i], 1e-9) << i;
    EXPECT_NEAR(arc.u.arc.radius, c.radius, 1e-9);
    for (int b = 112; b < 140; ++b)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&arc)[b], 0) << b;
}

INSTANTIATE_TEST_SUITE_P(Arcs, CurveWriteBackTest, ::testing::ValuesIn(kWriteBack),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlannerTest, HelixLeavesWithItsRadius) {
    Push(Helix(1, {0, 0, 500}, 100, 0, true, 2.0, 50, 10));
    auto out = Drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].u.helix.radius, 100.0, 1e-9);
    EXPECT_EQ(out[0].u.helix.centre[0], 100.0); // still relative to the start
    EXPECT_EQ(out[0].u.helix.centre[1], 0.0);
    EXPECT_EQ(out[0].u.helix.rounds, 2.0);
    for (int b = 112; b < 140; ++b)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&out[0])[b], 0) << b;
}

// ---- refusals
// ------------------------------------------------------------------------------------------------

TEST_F(PlannerTest, RefusedGeometryLeavesTheWindow) {
    Push(Line(1, {1000, 0}, 500, 100));
    // The end lies 11 pulses further from the centre than the start: above the tolerance of 10.
    EXPECT_EQ(planner.Push(ArcCentre(2, {1211, 0}, {1100, 0}, true, 500, 100)), 1208);
    EXPECT_EQ(planner.Queued(), 1);
    EXPECT_EQ(planner.PlannedPos()[0], 1000);
    Push(Line(3, {2000, 0}, 500, 100));
    auto out = Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].segNo, 1u);
    EXPECT_EQ(out[1].segNo, 3u);
}

TEST_F(PlannerTest, MotionWithoutVelocityIsRefused) {
    EXPECT_EQ(planner.Push(Line(1, {1000, 0}, 0, 100)), kErrBadMotion);
    EXPECT_EQ(planner.Push(Line(1, {1000, 0}, 10, -1)), kErrBadMotion);
    EXPECT_EQ(planner.Queued(), 0);
}

// ---- window and output buffer
// -------------------------------------------------------------------------------

TEST_F(PlannerTest, FullWindowHandsOutOneSegmentPerPushSevenToABatch) {
    for (uint32_t i = 1; i <= 17; ++i) {
        Push(Line(i, {int32_t(i * 100), 0}, 100, 10));
        EXPECT_TRUE(sink.batches.empty()) << "push " << i;
    }
    EXPECT_EQ(planner.OutCount(), 7);
    Push(Line(18, {1800, 0}, 100, 10));
    ASSERT_EQ(sink.batches, std::vector<int>({7}));
    EXPECT_EQ(planner.OutCount(), 1);
    EXPECT_EQ(planner.SentPos()[0], 800); // the end of the eighth segment handed out
    auto out = Drain();
    EXPECT_EQ(sink.batches, std::vector<int>({7, 7, 4}));
    EXPECT_EQ(sink.ends, 1);
    ExpectPlannedStream(out, true);
}

TEST_F(PlannerTest, FailedFinalBatchIsSentByTheNextFlush) {
    Push(Line(1, {100, 0}, 100, 10));
    Push(Line(2, {200, 0}, 100, 10));
    sink.failures = 1;
    EXPECT_EQ(planner.Flush(), 1);
    EXPECT_EQ(planner.Queued(), 0);
    EXPECT_EQ(planner.OutCount(), 2);
    EXPECT_EQ(sink.ends, 0);
    EXPECT_EQ(planner.Flush(), 0);
    EXPECT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.ends, 1);
}

TEST_F(PlannerTest, FailedBatchKeepsTheHeadForTheNextPush) {
    for (uint32_t i = 1; i <= 17; ++i)
        Push(Line(i, {int32_t(i * 100), 0}, 100, 10));
    sink.failures = 1;
    EXPECT_EQ(planner.Push(Line(18, {1800, 0}, 100, 10)), 1); // a status of 1 is a failure
    EXPECT_EQ(planner.Queued(), 10);
    EXPECT_EQ(planner.OutCount(), 7);
    Push(Line(18, {1800, 0}, 100, 10));
    auto out = Drain();
    ASSERT_EQ(out.size(), 18u);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(out[i].segNo, i + 1);
}

// Records written where the planner queues them, through windows whose ring is as tight as it gets, with
// every third batch refused once: each record leaves once, in order, as it was written.
TEST(PlannerWindow, RecordsBuiltInPlaceLeaveIntactWhileBatchesWait) {
    for (int depth : {2, 8, 9, 24}) {
        CrdPlanner planner;
        CaptureSink sink;
        ASSERT_TRUE(planner.Open(depth));
        planner.SetParams(WideParams());
        planner.SetSink(&sink);
        int refusals = 0;
        size_t refusedAt = 0;
        for (uint32_t i = 1; i <= 200; ++i) {
            const size_t sent = sink.batches.size();
            sink.failures = sent % 3 == 2 && sent != refusedAt ? 1 : 0;
            SegRecord& r = planner.Incoming();
            r = Line(i, {int32_t(i * 10), int32_t(i % 2) * 5}, 100, 10);
            int16_t code = planner.Push(r);
            if (code != 0) { // the same record again, copied this time
                ++refusals;
                refusedAt = sent;
                sink.failures = 0;
                code = planner.Push(Line(i, {int32_t(i * 10), int32_t(i % 2) * 5}, 100, 10));
            }
            ASSERT_EQ(code, 0) << "depth " << depth << " segment " << i;
        }
        ASSERT_EQ(planner.Flush(), 0);
        EXPECT_GT(refusals, 0) << "depth " << depth;
        ASSERT_EQ(sink.records.size(), 200u) << "depth " << depth;
        for (uint32_t i = 0; i < 200; ++i) {
            EXPECT_EQ(sink.records[i].segNo, i + 1) << "depth " << depth;
            EXPECT_EQ(M(sink.records[i]).endPos[0], int32_t(i + 1) * 10) << "depth " << depth;
            EXPECT_EQ(sink.records[i].flow, 2) << "depth " << depth;
        }
    }
}

TEST_F(PlannerTest, ClearDropsEverythingUnsent) {
    for (uint32_t i = 1; i <= 12; ++i)
        Push(Line(i, {int32_t(i * 100), 0}, 100, 10));
    planner.Clear();
    EXPECT_EQ(planner.Queued(), 0);
    EXPECT_EQ(planner.OutCount(), 0);
    EXPECT_EQ(planner.StartVel(), 0.0f);
    EXPECT_EQ(planner.Flush(), 0);
    EXPECT_TRUE(sink.records.empty());
}

TEST_F(PlannerTest, HandOutAdvancesTheSentPosition) {
    PlannerParams p = WideParams();
    p.dvMax[0] = p.dvMax[1] = p.dvMax[2] = 1e9;
    Use(p);
    Push(Line(1, {100, 0}, 5000, 100000));
    Push(Line(2, {100, 100}, 5000, 100000));
    for (uint32_t i = 3; i <= 10; ++i)
        Push(DoBit(i));
    Push(Line(11, {200, 100}, 5000, 100000)); // hands out line 1; line 2 is now the head
    EXPECT_EQ(planner.SentPos()[0], 100);
    EXPECT_EQ(planner.SentPos()[1], 0);
    auto out = Drain();
    ASSERT_EQ(out.size(), 11u);
    EXPECT_NEAR(M(out[1]).velEnd, 707.1068, 1e-3); // a right angle at (100, 100)
}

// Random windows, limits and streams of every family of kinds, with and without the crossing gate:
// whatever the settings, what leaves keeps every invariant of a planned stream.
TEST(PlannerRandom, EverySettingKeepsTheInvariants) {
    std::mt19937 rng(11);
    auto uni = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 40; ++round) {
        CrdPlanner planner;
        CaptureSink sink;
        ASSERT_TRUE(planner.Open(2 + pick(40)));
        PlannerParams p;
        p.velMax = float(uni(5, 500));
        p.accMax = float(uni(0.05, 50));
        p.evt = pick(2) ? float(uni(1, 20)) : 0.0f;
        p.cornerT = uni(0.1, 3);
        p.slowAng = uni(0, 20);
        p.stopAng = uni(60, 180);
        p.dvMax[0] = p.dvMax[1] = p.dvMax[2] = uni(1, 600);
        p.centAccEn = pick(2) == 1;
        p.centAcc = uni(0.1, 10);
        p.shortLine = pick(2) == 1;
        p.axisCount = 3;
        p.crossing = round % 2 == 1; // short lines merged; every other round
        p.crossProp = uni(0.2, 1.5);
        planner.SetParams(p);
        planner.SetSink(&sink);
        int32_t x = 0, y = 0;
        for (uint32_t seg = 1; seg <= 120; ++seg) {
            const double vel = uni(1, 800), acc = uni(0.01, 80);
            SegRecord s;
            switch (pick(8)) {
            case 0:
            case 1:
            case 2:
                x += pick(801) - 400;
                y += pick(801) - 400;
                s = pick(3) ? Line(seg, {x, y}, vel, acc) : Line(seg, {x, y}, vel, acc, uni(0, 1000), 2);
                break;
            case 3:
                s = ArcCentre(seg, {x, y + 200}, {double(x), double(y + 100)}, pick(2) == 1, vel, acc);
                y += 200;
                break;
            case 4:
                s = ArcMid(seg, {x + 200, y}, {double(x + 100), double(y + 100)}, vel, acc);
                x += 200;
                break;
            case 5:
                s = Delay(seg, pick(5));
                break;
            case 6:
                s = AxMove(seg, pick(2) ? 8 : 9, {{pick(14), pick(20001) - 10000}}, pick(2) == 1,
                           pick(2) == 1);
                break;
            default:
                s = DoBit(seg);
                break;
            }
            const int16_t r = planner.Push(s);
            ASSERT_EQ(r, 0) << "round " << round << ", segment " << seg;
        }
        ASSERT_EQ(planner.Flush(), 0) << "round " << round;
        for (int b : sink.batches)
            EXPECT_LE(b, kOutBatch);
        ExpectPlannedStream(sink.records, true, p.crossing);
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

// ---- crossing gate ----------------------------------------------------------------------------------------

class CrossingTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        PlannerParams p = WideParams();
        p.crossing = true;
        p.crossProp = 1.0;
        p.periodMs = 1.0;
        p.axisCount = 3;
        Use(p);
    }
};

TEST_F(CrossingTest, ShortLineIsMergedIntoTheNextLine) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000)); // 3 pulses: less than half a period at 100 pulses/ms
    Push(Line(3, {2000, 0}, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].segNo, 1u);
    EXPECT_EQ(out[1].segNo, 3u);
    EXPECT_DOUBLE_EQ(M(out[1]).length, 1000.0); // from the chain's start (1000, 0) to (2000, 0)
}

// The line that leaves in place of a chain runs as fast as the fastest line of the chain, so the line
// before it never ends faster than what follows it runs.
TEST_F(CrossingTest, MergedLineRunsAtTheChainsFastestVelocity) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000)); // held
    Push(Line(3, {2000, 0}, 60, 100000));  // leaves for the chain: 1000 pulses from (1000, 0)
    auto out = Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].segNo, 3u);
    EXPECT_NEAR(M(out[0]).velEnd, 100.0, 1e-4); // planned against the held line
    EXPECT_NEAR(M(out[1]).vel, 100.0, 1e-4);
    ExpectPlannedStream(out, true, true);
}

TEST_F(CrossingTest, HeldLineLeavesAheadOfAnArc) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000));
    Push(ArcCentre(3, {1003, 200}, {1003, 100}, true, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].segNo, 2u);
    EXPECT_EQ(out[2].segNo, 3u);
    EXPECT_EQ(out[1].flow, 2);
}

TEST_F(CrossingTest, HeldLineStopsAheadOfADelay) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000));
    Push(Delay(3, 4));
    Push(Line(4, {2000, 0}, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].segNo, 2u);
    EXPECT_EQ(M(out[1]).velEnd, 0.0f);
    EXPECT_EQ(out[2].segNo, 3u);
}

TEST_F(CrossingTest, HeldLineLeavesAheadOfAnOutput) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000));
    Push(DoBit(3));
    Push(Line(4, {2000, 0}, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i].segNo, i + 1);
}

TEST_F(CrossingTest, ClearDropsTheHeldLine) {
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000));
    for (uint32_t i = 3; i <= 12; ++i)
        Push(Line(i, {int32_t(1003 + (i - 2) * 1000), 0}, 100, 100000)); // the last two hand out 1 and 2
    ASSERT_TRUE(planner.CrossingHeld());
    planner.Clear();
    EXPECT_FALSE(planner.CrossingHeld());
    Push(Line(30, {20000, 0}, 100, 100000));
    EXPECT_EQ(planner.Flush(), 0);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].segNo, 30u);
}

TEST_F(CrossingTest, AbsorbingMeasuresInTheSameProfilePeriods) {
    PlannerParams p = params;
    p.periodMs = 0.1; // half a period at 100 pulses/ms covers 10 pulses
    Use(p);
    Push(Line(1, {1000, 0}, 100, 100000));
    Push(Line(2, {1003, 0}, 100, 100000)); // held
    Push(Line(3, {1050, 0}, 100, 100000)); // 50 pulses from the chain's start: too long to absorb
    Push(Line(4, {3000, 0}, 100, 100000));
    auto out = Drain();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].segNo, 3u);
    EXPECT_DOUBLE_EQ(M(out[1]).length, 50.0);
    EXPECT_EQ(out[2].segNo, 4u);
}

// ---- execution time --------------------------------------------------------------------------------------

TEST(ExecutionTime, TrapezoidAndTriangle) {
    // 0 -> 10 -> 0 at 1 pulse/ms²: 10 ms up and 10 ms down over 50 pulses each; 200 pulses at 10 take 20 ms.
    EXPECT_DOUBLE_EQ(TrapezoidTime(0, 10, 0, 300, 1), 40.0);
    // Too short to reach 10: peak sqrt(50) both ways.
    EXPECT_NEAR(TrapezoidTime(0, 10, 0, 50, 1), 2 * std::sqrt(50.0), 1e-12);
    SegRecord batch[3] = {Line(1, {300, 0}, 10, 1), Delay(0, 7), Line(0, {600, 0}, 10, 1)};
    batch[0].u.motion.m.length = 300;
    batch[2].u.motion.m.length = 300;
    const SegRecord* const gathered[3] = {&batch[0], &batch[1], &batch[2]};
    float vS = 0;
    EXPECT_DOUBLE_EQ(BatchExecutionTime(gathered, 3, &vS), 87.0); // segment number 0 is timed too
}

} // namespace
