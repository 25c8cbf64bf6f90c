// The look-ahead planner alone, without transport: segments pushed per second for line, mixed arc,
// IO-heavy and adversarial streams at window depths 10 to 4000, with the fit of the cost per push to
// the depth. Heap allocations made while pushing are counted too (there should be none).
#include "coord/planner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" void* __libc_malloc(size_t);
static long g_allocs = 0;
extern "C" void* malloc(size_t n) {
    ++g_allocs;
    return __libc_malloc(n);
}

namespace {

using namespace vyl::crd;

// Takes every batch and keeps nothing.
struct NullSink final : PlannerSink {
    long records = 0;
    int16_t SendBatch(const SegRecord*, int count) override {
        records += count;
        return 0;
    }
    double AxisMaxVel(int) override { return 4500.0; }
    void StreamEnded() override {}
};

SegRecord Motion(uint16_t kind, uint8_t shape, int32_t x, int32_t y, float vel, float acc) {
    SegRecord s;
    memset(&s, 0, sizeof s);
    s.kind = kind;
    s.shape = shape;
    s.flow = 1;
    s.u.motion.m.vel = vel;
    s.u.motion.m.acc = acc;
    s.u.motion.m.endPos[0] = x;
    s.u.motion.m.endPos[1] = y;
    return s;
}

SegRecord Line(int32_t x, int32_t y, float vel = 200, float acc = 20) {
    return Motion(kSegLine, kShapeLine, x, y, vel, acc);
}

// A closed loop of 16 lines around a circle of radius 1000: 22.5-degree corners.
std::vector<SegRecord> LineLoop() {
    std::vector<SegRecord> v;
    for (int i = 1; i <= 16; ++i) {
        const double a = 2 * 3.141592653589793 * i / 16;
        v.push_back(
            Line(int32_t(std::lround(1000 * std::cos(a)) - 1000), int32_t(std::lround(1000 * std::sin(a)))));
    }
    return v;
}

// A stadium: lines joined by half circles given by centre, radius and middle point.
std::vector<SegRecord> ArcLoop() {
    std::vector<SegRecord> v;
    v.push_back(Line(1000, 0));
    SegRecord c = Motion(kSegArcXY, kShapeArcCentreXY, 1000, 200, 200, 20);
    c.u.arc.dir = 1;
    c.u.arc.point[0] = 1000;
    c.u.arc.point[1] = 100;
    v.push_back(c);
    v.push_back(Line(0, 200));
    SegRecord m = Motion(kSegArcXY, kShapeArcMidXY, 0, 0, 200, 20);
    m.u.arc.point[0] = -100;
    m.u.arc.point[1] = 100;
    v.push_back(m);
    v.push_back(Line(1000, 0));
    SegRecord r = Motion(kSegArcXY, kShapeArcRadiusXY, 1000, 200, 200, 20);
    r.u.arc.dir = 1;
    r.u.arc.radius = 100;
    v.push_back(r);
    v.push_back(Line(0, 200));
    v.push_back(m);
    return v;
}

// Every line followed by three outputs.
std::vector<SegRecord> IoLoop() {
    std::vector<SegRecord> v;
    for (const SegRecord& l : LineLoop()) {
        v.push_back(l);
        SegRecord d;
        memset(&d, 0, sizeof d);
        d.kind = kSegDoBit;
        d.flow = 1;
        d.u.doBit.group = 1;
        v.push_back(d);
        d.kind = kSegDoMask;
        v.push_back(d);
        d.kind = kSegOutGroup0;
        v.push_back(d);
    }
    return v;
}

// Adversarial: two-pulse lines that are fast but accelerate slowly, 8000 out and 8000 back. Every end
// velocity is bound by stopping at the end of the window, so each hand-out scans the whole window; each
// reversal starts from rest.
std::vector<SegRecord> ShortFromRestLoop() {
    std::vector<SegRecord> v;
    for (int i = 1; i <= 8000; ++i)
        v.push_back(Line(2 * i, 0, 1000, 0.001f));
    for (int i = 7999; i >= 0; --i)
        v.push_back(Line(2 * i, 0, 1000, 0.001f));
    return v;
}

void Run(benchmark::State& state, const std::vector<SegRecord>& loop) {
    const int depth = int(state.range(0));
    CrdPlanner planner;
    NullSink sink;
    if (!planner.Open(depth)) {
        state.SkipWithError("no memory for the window");
        return;
    }
    PlannerParams p;
    p.velMax = 1000;
    p.accMax = 100;
    p.evt = 1;
    p.axisCount = 2;
    planner.SetParams(p);
    planner.SetSink(&sink);
    // Fill the window, then count the allocations of as many pushes again, outside the timing.
    size_t i = 0;
    for (int n = 0; n < depth; ++n, i = (i + 1) % loop.size())
        planner.Push(loop[i]);
    const long before = g_allocs;
    for (int n = 0; n < depth; ++n, i = (i + 1) % loop.size())
        planner.Push(loop[i]);
    state.counters["allocs_per_push"] = double(g_allocs - before) / depth;
    long pushes = 0;
    for (auto _ : state) {
        if (planner.Push(loop[i]) != 0) {
            state.SkipWithError("push refused");
            break;
        }
        i = (i + 1) == loop.size() ? 0 : i + 1;
        ++pushes;
    }
    state.SetItemsProcessed(pushes);
    state.SetComplexityN(depth);
    benchmark::DoNotOptimize(sink.records);
}

const std::vector<SegRecord> kLines = LineLoop();
const std::vector<SegRecord> kArcs = ArcLoop();
const std::vector<SegRecord> kIo = IoLoop();
const std::vector<SegRecord> kShort = ShortFromRestLoop();

void BM_Lines(benchmark::State& s) {
    Run(s, kLines);
}
void BM_MixedArcs(benchmark::State& s) {
    Run(s, kArcs);
}
void BM_IoHeavy(benchmark::State& s) {
    Run(s, kIo);
}
void BM_AdversarialShortFromRest(benchmark::State& s) {
    Run(s, kShort);
}

#define DEPTHS ->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Arg(4000)->Complexity()
BENCHMARK(BM_Lines) DEPTHS;
BENCHMARK(BM_MixedArcs) DEPTHS;
BENCHMARK(BM_IoHeavy) DEPTHS;
BENCHMARK(BM_AdversarialShortFromRest) DEPTHS;

} // namespace

BENCHMARK_MAIN();
