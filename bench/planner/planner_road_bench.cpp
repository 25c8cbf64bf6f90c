// planner_road_bench: the road a library user's program takes, measured from the outside. This program
// links the shared controller library and includes only its public header: every segment is a call of
// VYL_CrdLineXYZ through the library's exported symbol, with its argument checks, the command-log test, the
// crd look-up, the planner and the hand-out of planned records to the virtual device. The reference is a
// minimal lazy two-pass planner over doubles (referenceplanner.h) on the same random-corner stream, in this
// process. Both at window depth 128, pinned to one processor, medians of interleaved rounds.
#include "benchtable.h"
#include "corners.h"
#include "pinning.h"
#include "referenceplanner.h"
#include "vyl_ziv20.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace plannerbench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;
constexpr int kPushes = 400000;
constexpr int kDepth = 128;
constexpr uint16_t kVirtualDevice = 32767;
constexpr uint16_t kCrd = 0x0101; // crd 1 of the virtual device, planned on the host
constexpr double kVelMax = 1000;  // pulses/ms
constexpr double kAccMax = 100;   // pulses/ms²

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool SetUpCrd(uint16_t* dev) {
    if (VYL_DevOpen(kVirtualDevice, dev) != 0)
        return false;
    TCrdConfig c{};
    c.axCnts = 2;
    c.pAxAry[0] = 0;
    c.pAxAry[1] = 1;
    c.pAxAry[2] = c.pAxAry[3] = -1;
    c.port[0] = c.port[1] = c.port[2] = c.port[3] = -1;
    TCrdPara p{};
    p.synVelMax = kVelMax;
    p.synAccMax = kAccMax;
    TCrdExtPara e{};
    e.T = 1;
    e.event = 1;
    e.lookAheadSwitch = int16_t(kDepth);
    return VYL_CrdConfig(kCrd, &c) == 0 && VYL_CrdSetPara(kCrd, &p) == 0 && VYL_CrdSetExtPara(kCrd, &e) == 0;
}

// Millions of segments per second through the exports (0 when a push is refused).
double ThroughExports(const std::vector<TCorner>& stream) {
    size_t i = 0;
    uint32_t segNo = 0;
    auto next = [&] {
        const TCorner& c = stream[i];
        i = i + 1 == stream.size() ? 0 : i + 1;
        int32_t tgt[2] = {c.x, c.y};
        return VYL_CrdLineXYZ(kCrd, ++segNo, 3, tgt, 0, c.vel, c.acc);
    };
    for (int n = 0; n < kDepth; ++n)
        if (next() != 0)
            return 0;
    const auto t0 = Clock::now();
    for (int n = 0; n < kPushes; ++n)
        if (next() != 0)
            return 0;
    const double s = Seconds(Clock::now() - t0);
    VYL_CrdBufClr(kCrd);
    return kPushes / s / 1e6;
}

double Reference(const std::vector<TCorner>& stream) {
    CReferencePlanner ref(kDepth);
    size_t i = 0;
    auto next = [&] {
        const TCorner& c = stream[i];
        i = i + 1 == stream.size() ? 0 : i + 1;
        ref.Push(c.x, c.y, std::min<double>(c.vel, kVelMax), std::min<double>(c.acc, kAccMax));
    };
    for (int n = 0; n < kDepth; ++n)
        next();
    const auto t0 = Clock::now();
    for (int n = 0; n < kPushes; ++n)
        next();
    const double s = Seconds(Clock::now() - t0);
    if (ref.LastExit2() < 0)
        printf("reference went wrong\n");
    return kPushes / s / 1e6;
}

} // namespace

int main() {
    const int cpu = kvbench::WorkProcessor();
    printf("on processor %d%s\n", cpu, kvbench::PinSelf(kvbench::Only(cpu)) ? "" : " (pinning failed)");
    uint16_t dev = 0;
    if (!SetUpCrd(&dev)) {
        printf("the virtual device's crd could not be set up\n");
        return 1;
    }
    const std::vector<TCorner> corners = CornerPoints();
    const kvbench::Paired p = kvbench::Interleave(
        kRounds, [&] { return ThroughExports(corners); }, [&] { return Reference(corners); });
    kvbench::Row("library user's line exports, depth 128, random corners (two-pass reference)", p, "Mseg/s",
                 kvbench::Goal::Min(1.0));
    VYL_DevClose(&dev);
    return 0;
}
