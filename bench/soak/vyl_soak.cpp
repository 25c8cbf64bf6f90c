// vyl_soak [calls]: hours of use in minutes. The controller library calls the controller-emulator program
// (a process of its own) with a mix of axis, IO, variable and coordinated-motion calls: lines planned on
// the host into a started crd, its buffer counts, status and positions, the end and clear of the stream.
// It counts failed calls, times every call, and follows the resident memory of the emulator and of itself
// from the end of a warm-up to the end. Default 2,000,000 calls, with the script IDE's link settings
// (100 ms a try, 2 tries), so that an emulator that stalls for a whole budget shows as a failed call.
#include "benchtable.h"
#include "childprocess.h"
#include "kvtest/crd.h"
#include "vyl_ziv20.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kDefaultCalls = 2000000;
constexpr int kLinesPerEnd = 5000; // lines between two ends of the stream
constexpr int kEndsPerClear = 10;  // ends between two clears of the buffer (and starts)
constexpr double kFlatMb = 2.0;    // growth of the emulator's memory still called flat, over the whole run
constexpr int kBucketsPerMs =
    100; // call times are counted in 10 µs steps up to 1 s, in memory fixed at start
constexpr int kBuckets = 1000 * kBucketsPerMs + 1;

// Resident memory of a process in MB (VmRSS), -1 when it cannot be read.
double ResidentMb(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

struct Soak {
    uint16_t dev = 0, crd = 0;
    uint32_t segNo = 0;
    long lines = 0, failed = 0, firstFailedAt = -1;
    int16_t firstFailure = 0;
    std::vector<long> callTimes = std::vector<long>(kBuckets); // calls by time, the last bucket 1 s or more
    double slowestMs = 0;

    // The time below which a share p (0..1) of the calls took, ms.
    double TimeMs(double p) const {
        long total = 0, below = 0;
        for (long n : callTimes)
            total += n;
        for (int b = 0; b < kBuckets; ++b)
            if ((below += callTimes[size_t(b)]) >= p * double(total))
                return double(b + 1) / kBucketsPerMs;
        return slowestMs;
    }

    uint16_t Axis(long i) const { return uint16_t(dev << 8 | (1 + i % 4)); }

    int16_t Line() {
        ++lines;
        int32_t target[2] = {int32_t(lines % 2) * 4000, int32_t(lines % 3) * 2500};
        int16_t r = VYL_CrdLineXYZ(crd, ++segNo, 3, target, 0, 50 + lines % 7, 5);
        if (r == 0 && lines % kLinesPerEnd == 0)
            r = VYL_CrdEndMtn(crd);
        if (r == 0 && lines % (kLinesPerEnd * kEndsPerClear) == 0 && (r = VYL_CrdBufClr(crd)) == 0)
            r = VYL_CrdStartMtn(crd);
        return r;
    }

    // Call i of the mix: six of sixteen are lines, the rest reads and writes of every family.
    int16_t Call(long i) {
        int32_t pos[4] = {};
        int16_t sts = 0;
        uint32_t u = 0;
        int64_t v = 0;
        double d = 0;
        switch (i % 16) {
        case 0:
            return VYL_MtGetPrfPos(Axis(i), pos);
        case 1:
            return VYL_MtGetSts(Axis(i), &sts);
        case 2:
            return VYL_SetDO(dev, 0, uint32_t(i));
        case 3:
            return VYL_GetDI(dev, 0, &u);
        case 4:
            return VYL_SetVar8B(dev, uint32_t(100 + i % 50), i);
        case 5:
            return VYL_GetVar8B(dev, uint32_t(100 + i % 50), &v);
        case 6:
            return VYL_MtSetVel(Axis(i), 10 + double(i % 7));
        case 7:
            return VYL_MtGetVel(Axis(i), &d);
        case 8:
            return VYL_CrdBufGetUsed(crd, &u);
        case 9:
            return VYL_CrdGetSts(crd, &sts);
        case 10:
            return VYL_CrdGetPrfPos(crd, 2, pos);
        default:
            return Line();
        }
    }

    bool SetUp() {
        VYL_SetCommPara(0, 100000, 2);
        if (VYL_DevOpen(0, &dev) != 0 || VYL_CrdOpenEx(dev, 0, &crd) != 0)
            return false;
        kvtest::XyCrd c = kvtest::XyLookAhead(1000, 100, 64);
        return VYL_CrdConfig(crd, &c.config) == 0 && VYL_CrdSetPara(crd, &c.para) == 0 &&
               VYL_CrdSetExtPara(crd, &c.ext) == 0 && VYL_CrdStartMtn(crd) == 0;
    }

    void Run(long from, long to) {
        for (long i = from; i < to; ++i) {
            const auto t0 = Clock::now();
            const int16_t r = Call(i);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ++callTimes[size_t(std::min(ms * kBucketsPerMs, double(kBuckets - 1)))];
            slowestMs = std::max(slowestMs, ms);
            if (r != 0 && failed++ == 0) {
                firstFailedAt = i;
                firstFailure = r;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::max(1000L, std::atol(argv[1])) : kDefaultCalls;
    kvbench::CChildProcess emulator;
    if (!emulator.Start({KV_EMULATOR}) || emulator.WaitLine(10000).empty()) {
        printf("the controller-emulator program did not start\n");
        return 1;
    }
    const std::string emuPid = std::to_string(emulator.Pid()), self = "self";
    Soak soak;
    if (!soak.SetUp()) {
        printf("the emulated controller's crd could not be set up\n");
        return 1;
    }
    const long warmUp = calls / 10;
    const auto t0 = Clock::now();
    soak.Run(0, warmUp);
    const double emuStart = ResidentMb(emuPid), selfStart = ResidentMb(self);
    printf("after %ld calls: emulator %.1f MB, library client %.1f MB\n", warmUp, emuStart, selfStart);
    const long step = std::max(1L, (calls - warmUp) / 10);
    for (long at = warmUp; at < calls; at += step) {
        soak.Run(at, std::min(calls, at + step));
        printf("after %ld calls: emulator %.1f MB, library client %.1f MB, failed %ld\n",
               std::min(calls, at + step), ResidentMb(emuPid), ResidentMb(self), soak.failed);
        fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double emuEnd = ResidentMb(emuPid), selfEnd = ResidentMb(self);
    uint32_t used = 1, free = 0;
    const bool cleared = VYL_CrdBufClr(soak.crd) == 0 && VYL_CrdBufGetUsed(soak.crd, &used) == 0 &&
                         VYL_CrdBufGetFree(soak.crd, &free) == 0 && used == 0;
    VYL_DevClose(&soak.dev);

    const double slowest = soak.slowestMs;
    printf("%ld calls (%ld lines) in %.1f s, %.0f calls/s; failed %ld", calls, soak.lines, seconds,
           calls / seconds, soak.failed);
    if (soak.failed)
        printf(" (first: call %ld, result %d)", soak.firstFailedAt, soak.firstFailure);
    printf("\ncall time: median %.3f ms, 99.9 %% %.3f ms, slowest %.1f ms\n", soak.TimeMs(0.5),
           soak.TimeMs(0.999), slowest);
    printf(
        "emulator memory %.1f -> %.1f MB, library client %.1f -> %.1f MB; after the clear used %u, free %u\n",
        emuStart, emuEnd, selfStart, selfEnd, used, free);
    const std::string n = std::to_string(calls / 1000) + "k";
    kvbench::ValueRow("soak: failed calls of " + n + " mixed calls with coordinated motion",
                      double(soak.failed), "-", "", kvbench::Goal::Max(0));
    kvbench::ValueRow("soak: emulator memory growth after the warm-up, " + n + " calls", emuEnd - emuStart,
                      "-", "MB", kvbench::Goal::Max(kFlatMb));
    kvbench::ValueRow("soak: slowest call", slowest, "-", "ms", kvbench::Goal::Report());
    return soak.failed == 0 && emuEnd - emuStart <= kFlatMb && cleared ? 0 : 1;
}
