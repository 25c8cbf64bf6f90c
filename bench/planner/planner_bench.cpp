// The look-ahead planner alone, without transport: segments pushed per second for line, mixed arc,
// IO-heavy and adversarial streams at window depths 10 to 4000, with the fit of the cost per push to
// the depth. Heap allocations made while pushing are counted too (there should be none). After the
// table the targets are checked: over a million segments per second at depth 50, a cost per push that
// grows at most linearly with the depth, no allocation per push.
//
// planner_bench --trace prints one planned pass of the mixed arc stream instead: what the controller
// would receive, record by record.
#include "coord/planner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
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

// ---- targets ---------------------------------------------------------------------------------------------

constexpr double kTargetAtDepth50 = 1e6; // segments per second

struct StreamResult {
    double perSecondAt50 = 0;
    double allocsPerPush = 0;
    benchmark::BigO fit = benchmark::oNone;
};

const char* FitName(benchmark::BigO o) {
    switch (o) {
    case benchmark::o1:
        return "O(1)";
    case benchmark::oLogN:
        return "O(log N)";
    case benchmark::oN:
        return "O(N)";
    case benchmark::oNLogN:
        return "O(N log N)";
    case benchmark::oNSquared:
        return "O(N^2)";
    case benchmark::oNCubed:
        return "O(N^3)";
    default:
        return "none";
    }
}

bool AtMostLinear(benchmark::BigO o) {
    return o == benchmark::o1 || o == benchmark::oLogN || o == benchmark::oN;
}

// The console table as usual, with the figures the targets need kept aside.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, StreamResult> streams;

    TargetReporter() : ConsoleReporter(OO_None) {} // plain text: the table is pasted into notes
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            Keep(r);
    }

private:
    void Keep(const Run& r) {
        if (r.error_occurred)
            return;
        StreamResult& s = streams[r.run_name.function_name];
        if (r.report_big_o) {
            s.fit = r.complexity;
        } else if (r.run_type == Run::RT_Iteration && r.run_name.args == "50") {
            s.perSecondAt50 = Counter(r, "items_per_second");
            s.allocsPerPush = Counter(r, "allocs_per_push");
        }
    }
    static double Counter(const Run& r, const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : double(it->second);
    }
};

// Prints the targets; false when one is missed.
bool ReportTargets(const std::map<std::string, StreamResult>& streams) {
    bool all = true;
    printf("\nTargets: > %.0f M segments/s at depth 50; cost per push at most linear in the depth; "
           "no allocation per push\n",
           kTargetAtDepth50 / 1e6);
    printf("%-30s %14s %-6s %-10s %-6s %7s\n", "stream", "depth 50 (M/s)", "", "fit", "", "allocs");
    for (const auto& [name, s] : streams) {
        const bool fast = s.perSecondAt50 > kTargetAtDepth50, linear = AtMostLinear(s.fit);
        const bool lean = s.allocsPerPush == 0;
        all = all && fast && linear && lean;
        printf("%-30s %14.2f %-6s %-10s %-6s %7.2f %s\n", name.c_str(), s.perSecondAt50 / 1e6,
               fast ? "met" : "MISSED", FitName(s.fit), linear ? "met" : "MISSED", s.allocsPerPush,
               lean ? "met" : "MISSED");
    }
    printf("%s\n", all ? "every target met" : "a target was missed");
    return all;
}

// ---- trace -----------------------------------------------------------------------------------------------

struct PrintSink final : PlannerSink {
    int16_t SendBatch(const SegRecord* r, int count) override {
        printf("-- command 2003, %d records\n", count);
        for (int i = 0; i < count; ++i) {
            const SegMotionTail& m = r[i].u.motion.m;
            printf("  seg %3u kind %2u shape %2u  end (%6d,%6d)  length %9.2f  vel %7.2f  velEnd %7.2f\n",
                   r[i].segNo, r[i].kind, r[i].shape, m.endPos[0], m.endPos[1], m.length, double(m.vel),
                   double(m.velEnd));
        }
        return 0;
    }
    double AxisMaxVel(int) override { return 4500.0; }
    void StreamEnded() override { printf("-- stream ended at rest\n"); }
};

int Trace() {
    CrdPlanner planner;
    PrintSink sink;
    if (!planner.Open(10))
        return 1;
    PlannerParams p;
    p.velMax = 1000;
    p.accMax = 100;
    p.axisCount = 2;
    planner.SetParams(p);
    planner.SetSink(&sink);
    printf("Mixed arc stream, window 10, velMax %.0f pulses/ms, accMax %.0f pulses/ms^2\n", double(p.velMax),
           double(p.accMax));
    uint32_t segNo = 1;
    for (SegRecord s : kArcs) {
        s.segNo = segNo++;
        if (const int16_t r = planner.Push(s)) {
            printf("push of segment %u refused: %d\n", s.segNo, r);
            return 1;
        }
    }
    return planner.Flush() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--trace") == 0)
        return Trace();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ReportTargets(reporter.streams); // reported, not enforced: a busy machine must not stop the other benches
    return 0;
}
