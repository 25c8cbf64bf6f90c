// Helpers of the coordinated-motion tests: segment records built the way the segment builders build
// them, a sink that captures what a planner hands out, and checks over a captured stream.
#pragma once
#include "coord/planner.h"
#include "coord/segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace crdtest {

using vyl::crd::SegRecord;

inline SegRecord Blank(uint16_t kind, uint32_t segNo, uint8_t shape = 0, uint8_t flow = 0) {
    SegRecord s;
    memset(&s, 0, sizeof s);
    s.kind = kind;
    s.segNo = segNo;
    s.shape = shape;
    s.flow = flow;
    return s;
}

inline void SetMotion(SegRecord* s, const std::vector<int32_t>& end, double vel, double acc, double velEnd) {
    s->u.motion.m.vel = float(vel);
    s->u.motion.m.acc = float(acc);
    s->u.motion.m.velEnd = float(velEnd < 0 ? 0 : velEnd);
    for (size_t i = 0; i < 4; ++i)
        s->u.motion.m.endPos[i] = i < end.size() ? end[i] : 0;
}

inline SegRecord Line(uint32_t segNo, std::vector<int32_t> end, double vel, double acc, double velEnd = 0,
                      uint8_t flow = 1) {
    SegRecord s = Blank(vyl::crd::kSegLine, segNo, vyl::crd::kShapeLine, flow);
    SetMotion(&s, end, vel, acc, velEnd);
    return s;
}

// Planar arcs: kind 1 (XY), 28 (YZ), 29 (ZX); `point` is the centre or middle point as X, Y, Z.
inline SegRecord ArcCentre(uint32_t segNo, std::vector<int32_t> end, std::vector<double> centre, bool ccw,
                           double vel, double acc, uint16_t kind = vyl::crd::kSegArcXY,
                           uint8_t shape = vyl::crd::kShapeArcCentreXY) {
    SegRecord s = Blank(kind, segNo, shape, 1);
    s.u.arc.dir = ccw ? 1 : 0;
    for (size_t i = 0; i < 3; ++i)
        s.u.arc.point[i] = i < centre.size() ? centre[i] : 0;
    SetMotion(&s, end, vel, acc, 0);
    return s;
}

inline SegRecord ArcRadius(uint32_t segNo, std::vector<int32_t> end, double radius, bool ccw, double vel,
                           double acc, uint16_t kind = vyl::crd::kSegArcXY,
                           uint8_t shape = vyl::crd::kShapeArcRadiusXY) {
    SegRecord s = Blank(kind, segNo, shape, 1);
    s.u.arc.dir = ccw ? 1 : 0;
    s.u.arc.radius = radius;
    SetMotion(&s, end, vel, acc, 0);
    return s;
}

inline SegRecord ArcMid(uint32_t segNo, std::vector<int32_t> end, std::vector<double> mid, double vel,
                        double acc) {
    SegRecord s = Blank(vyl::crd::kSegArcXY, segNo, vyl::crd::kShapeArcMidXY, 1);
    for (size_t i = 0; i < 3; ++i)
        s.u.arc.point[i] = i < mid.size() ? mid[i] : 0;
    SetMotion(&s, end, vel, acc, 0);
    return s;
}

inline SegRecord Helix(uint32_t segNo, std::vector<int32_t> end, double cx, double cy, bool ccw,
                       double rounds, double vel, double acc) {
    SegRecord s = Blank(vyl::crd::kSegHelix, segNo, vyl::crd::kShapeHelix, 1);
    s.u.helix.dir = ccw ? 1 : 0;
    s.u.helix.centre[0] = cx;
    s.u.helix.centre[1] = cy;
    s.u.helix.rounds = rounds;
    SetMotion(&s, end, vel, acc, 0);
    return s;
}

inline SegRecord Arc3D(uint32_t segNo, std::vector<int32_t> end, std::vector<double> mid, bool circle,
                       double vel, double acc) {
    SegRecord s = Blank(vyl::crd::kSegArc3D, segNo, vyl::crd::kShapeArc3D, 1);
    s.u.arc3d.circle = circle ? 1 : 0;
    for (size_t i = 0; i < 3; ++i)
        s.u.arc3d.mid[i] = mid[i];
    s.u.arc3d.endX = end[0];
    s.u.arc3d.endY = end[1];
    s.u.arc3d.endZ = end[2];
    SetMotion(&s, end, vel, acc, 0);
    return s;
}

inline SegRecord DoBit(uint32_t segNo, int bit = 3, int value = 1) {
    SegRecord s = Blank(vyl::crd::kSegDoBit, segNo, 0, 1);
    s.u.doBit.group = 1;
    s.u.doBit.bit = bit;
    s.u.doBit.value = value;
    return s;
}

inline SegRecord Delay(uint32_t segNo, int64_t ms) {
    SegRecord s = Blank(vyl::crd::kSegDelay, segNo);
    s.u.delay.delayMs = ms;
    return s;
}

inline SegRecord AxMove(uint32_t segNo, uint16_t kind, std::vector<std::pair<int, int32_t>> moves,
                        bool relative = false, bool wait = false) {
    SegRecord s = Blank(kind, segNo);
    s.u.axMove.relative = relative ? 1 : 0;
    s.u.axMove.wait = wait ? 1 : 0;
    s.u.axMove.count = uint8_t(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        s.u.axMove.axis[i] = uint8_t(moves[i].first);
        s.u.axMove.target[i] = moves[i].second;
    }
    return s;
}

// Records handed out by a planner, batch by batch.
struct CaptureSink : vyl::crd::PlannerSink {
    std::vector<SegRecord> records;
    std::vector<int> batches;
    int failures = 0; // the next this many batches are refused with failStatus
    int16_t failStatus = 1;
    double axisVel = 4500.0; // answer of AxisMaxVel
    int axisReads = 0;
    int ends = 0;

    int16_t SendBatch(const SegRecord* const* r, int count) override {
        if (failures > 0) {
            --failures;
            return failStatus;
        }
        for (int i = 0; i < count; ++i)
            records.push_back(*r[i]);
        batches.push_back(count);
        return 0;
    }
    double AxisMaxVel(int) override {
        ++axisReads;
        return axisVel;
    }
    void StreamEnded() override { ++ends; }
};

// Limits far above the test streams unless a test lowers them.
inline vyl::crd::PlannerParams WideParams() {
    vyl::crd::PlannerParams p;
    p.velMax = 100000;
    p.accMax = 100000;
    p.axisCount = 3;
    return p;
}

inline const vyl::crd::SegMotionTail& M(const SegRecord& s) {
    return s.u.motion.m;
}

// The invariants every planned stream keeps; `records` as the controller received them. With the
// crossing gate on (`merged`), a record that stands for a chain of short lines carries the straight
// distance as its length, shorter than the path its velocities were planned over, so reachability is
// not checked then.
inline void ExpectPlannedStream(const std::vector<SegRecord>& records, bool ended, bool merged = false) {
    double vS = 0;
    const SegRecord* prev = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        const SegRecord& r = records[i];
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
        EXPECT_EQ(b[2] | b[3] | b[10] | b[11] | b[12] | b[13] | b[14] | b[15], 0)
            << "reserved bytes, record " << i;
        EXPECT_EQ(r.stamp, 0u) << i;
        EXPECT_EQ(r.flow, 2) << i;
        if (i > 0) {
            EXPECT_GT(r.segNo, records[i - 1].segNo) << "order at record " << i;
        }
        if (!vyl::crd::IsMotionKind(r.kind) || M(r).length <= 0)
            continue;
        for (int at = 112; at < 140; ++at) {
            ASSERT_EQ(b[at], 0) << "work byte " << at << " of record " << i;
        }
        const double vE = M(r).velEnd, a = M(r).acc, L = M(r).length;
        if (!merged) {
            EXPECT_LE(std::fabs(vE * vE - vS * vS), 2 * a * L * (1 + 1e-5) + 1e-3)
                << "reachable, record " << i;
        }
        EXPECT_LE(vE, M(r).vel * (1 + 1e-6)) << "end above own velocity, record " << i;
        if (prev) {
            EXPECT_LE(M(*prev).velEnd, M(r).vel * (1 + 1e-6)) << "end above next velocity, record " << i;
        }
        prev = &r;
        vS = vE;
    }
    if (ended && prev) {
        EXPECT_EQ(M(*prev).velEnd, 0.0f) << "the stream ends at rest";
    }
}

} // namespace crdtest
