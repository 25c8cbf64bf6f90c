// The look-ahead planner against a minimal two-pass planner with the textbook "planned" marker on the
// same streams: the cost of a push at window depth 4,000 against depth 100 on every stream, segments per
// second of the planner alone against the reference at depth 128, and the heap allocations per push. The
// road through the exports is measured from outside the library, by planner_road_bench.
//
// planner_bench --trace prints one planned pass of the mixed arc stream instead: what the controller
// would receive, record by record.
#include "alloccount.h"
#include "benchtable.h"
#include "coord/planner.h"
#include "referenceplanner.h"
#include "streams.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vyl::crd;
using namespace plannerbench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;
constexpr int kPushes = 200000;
constexpr int kThroughputDepth = 128;

// Takes every batch and keeps nothing.
struct NullSink final : PlannerSink {
    long records = 0;
    int16_t SendBatch(const SegRecord* const*, int count) override {
        records += count;
        return 0;
    }
    double AxisMaxVel(int) override { return 4500.0; }
    void StreamEnded() override {}
};

// Both limits are at or above what the streams ask for (at most 1000 pulses/ms and 20 pulses/ms²),
// so neither lowers a record's own values. The reference is clamped to the same pair.
PlannerParams Params() {
    PlannerParams p;
    p.velMax = 1000;
    p.accMax = 100;
    p.evt = 1;
    p.axisCount = 2;
    return p;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---- the planner alone ------------------------------------------------------------------------------------

struct Alone {
    double nsPerPush = 0;
    double allocsPerPush = 0;
};

// Fills a window of `depth`, then times kPushes more; the allocations are counted over the timed pushes.
Alone PlannerAlone(const std::vector<SegRecord>& stream, int depth) {
    // A new planner for each call, so no window or velocity carries over between rounds. A refused
    // open or a refused timed push returns zeros instead of a time.
    CrdPlanner planner;
    NullSink sink;
    if (!planner.Open(depth))
        return {};
    planner.SetParams(Params());
    planner.SetSink(&sink);
    size_t i = 0;
    auto next = [&] {
        const SegRecord& s = stream[i];
        // After the last record the stream starts again at the first, which is then planned as a
        // move from the last end point.
        i = i + 1 == stream.size() ? 0 : i + 1;
        return planner.Push(s);
    };
    // Filling stays outside the clock and the allocation count, so neither includes opening the
    // planner or the pushes into a window that is still filling.
    for (int n = 0; n < depth; ++n)
        next();
    const long a0 = kvbench::ThreadAllocations();
    const auto t0 = Clock::now();
    for (int n = 0; n < kPushes; ++n)
        if (next() != 0)
            return {};
    const double s = Seconds(Clock::now() - t0);
    // 0.02 s for the 200,000 pushes would be 100 ns each.
    return {s * 1e9 / kPushes, double(kvbench::ThreadAllocations() - a0) / kPushes};
}

// ---- the reference ----------------------------------------------------------------------------------------

double ReferenceNsPerPush(const std::vector<SegRecord>& stream, int depth) {
    CReferencePlanner ref(depth);
    size_t i = 0;
    auto next = [&] {
        // Reads the motion part of the union without a look at the kind, so the stream may hold
        // motion records only; the random corners are all lines.
        const SegMotionTail& m = stream[i].u.motion.m;
        i = i + 1 == stream.size() ? 0 : i + 1;
        // The reference has no limits of its own, so the clamp to the planner's limits is done
        // here.
        ref.Push(m.endPos[0], m.endPos[1], std::min(m.vel, Params().velMax),
                 std::min(m.acc, Params().accMax));
    };
    for (int n = 0; n < depth; ++n)
        next();
    const auto t0 = Clock::now();
    for (int n = 0; n < kPushes; ++n)
        next();
    const double s = Seconds(Clock::now() - t0);
    if (ref.LastExit2() < 0)
        printf("reference went wrong\n");
    return s * 1e9 / kPushes;
}

// ---- rows -------------------------------------------------------------------------------------------------

struct Stream {
    const char* name;
    std::vector<SegRecord> records;
};

// A time of 100 ns gives 10 million per second. The zero time of a failed run gives 0 rather than
// a division by zero.
double MillionsPerSecond(double ns) {
    return ns > 0 ? 1e3 / ns : 0;
}

// Raises *allocs to the largest count of any stream and round, so the caller has to set it first.
// Only the runs at depth 4000 feed it.
void DepthRows(const std::vector<Stream>& streams, double* allocs) {
    for (const Stream& s : streams) {
        const kvbench::Paired p = kvbench::Interleave(
            kRounds,
            [&] {
                const Alone a = PlannerAlone(s.records, 4000);
                *allocs = std::max(*allocs, a.allocsPerPush);
                return a.nsPerPush;
            },
            [&] { return PlannerAlone(s.records, 100).nsPerPush; });
        kvbench::Row(std::string("push at depth 4000, ") + s.name + " (depth 100)", p, "ns",
                     kvbench::Goal::Max(1.5));
    }
}

void ThroughputRows(const std::vector<SegRecord>& corners) {
    const kvbench::Paired alone = kvbench::Interleave(
        kRounds, [&] { return MillionsPerSecond(PlannerAlone(corners, kThroughputDepth).nsPerPush); },
        [&] { return MillionsPerSecond(ReferenceNsPerPush(corners, kThroughputDepth)); });
    kvbench::Row("planner alone, depth 128, random corners (two-pass reference)", alone, "Mseg/s",
                 kvbench::Goal::Report());
}

// ---- trace ------------------------------------------------------------------------------------------------

struct PrintSink final : PlannerSink {
    int16_t SendBatch(const SegRecord* const* r, int count) override {
        printf("-- command 2003, %d records\n", count);
        for (int i = 0; i < count; ++i) {
            const SegMotionTail& m = r[i]->u.motion.m;
            printf("  seg %3u kind %2u shape %2u  end (%6d,%6d)  length %9.2f  vel %7.2f  velEnd %7.2f\n",
                   r[i]->segNo, r[i]->kind, r[i]->shape, m.endPos[0], m.endPos[1], m.length, double(m.vel),
                   double(m.velEnd));
        }
        return 0;
    }
    double AxisMaxVel(int) override { return 4500.0; }
    void StreamEnded() override { printf("-- stream ended at rest\n"); }
};

// Returns the program's exit code: 1 when the open, a push or the flush fails.
int Trace() {
    CrdPlanner planner;
    PrintSink sink;
    if (!planner.Open(10))
        return 1;
    PlannerParams p = Params();
    p.evt = 0;
    planner.SetParams(p);
    planner.SetSink(&sink);
    printf("Mixed arc stream, window 10, velMax %.0f pulses/ms, accMax %.0f pulses/ms^2\n", double(p.velMax),
           double(p.accMax));
    uint32_t segNo = 1;
    // Takes a copy of each record, because the stream leaves segNo at 0 and the numbers 1 to 8 are
    // written in here.
    for (SegRecord s : ArcLoop()) {
        s.segNo = segNo++;
        if (const int16_t r = planner.Push(s)) {
            printf("push of segment %u refused: %d\n", s.segNo, r);
            return 1;
        }
    }
    // The eight records do not fill the window of 10, so the planner has to be told that no more
    // will come.
    return planner.Flush() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--trace") == 0)
        return Trace();
    // Random corners stay first: the throughput row below takes streams[0], and its reference
    // plans straight lines only.
    const std::vector<Stream> streams = {{"random corners", RandomCorners()},
                                         {"mixed arcs", ArcLoop()},
                                         {"lines with outputs", IoLoop()},
                                         {"short lines from rest", ShortFromRest()}};
    double allocs = 0;
    DepthRows(streams, &allocs);
    // The bound of 0 leaves no room for rare allocations: one in 200,000 pushes is already
    // 0.000005 per push.
    kvbench::ValueRow("heap allocations per push", allocs, "0", "", kvbench::Goal::Max(0));
    ThroughputRows(streams[0].records);
    return 0;
}
