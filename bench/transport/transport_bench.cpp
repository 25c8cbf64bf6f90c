// The link's exchange against the socket's own cost, and threads sharing one device.
//
// Round trips: VYL_GetDI against the controller-emulator program, and a bare UDP client (one send, one
// blocking receive, no checks) against an echo process of ours that answers its 10-byte frames with 12
// bytes, as the emulator answers that call; each side in turn. Also the library's query against a
// responder of ours that answers every command frame at once, beside the bare client on the same
// responder: the library's own share, without the emulator's. Only exchanges that returned 0 count.
//
// Threads: four callers of VYL_GetDI sharing the emulated device against one caller alone: successful
// calls per second, the process's processor time per call, the fewest over the most calls of one thread,
// and the sleeps per call beyond one caller's (one caller sleeps once per call, for its reply). On two
// processors (the emulator's and one for the callers) and on all, each also with a busy process on every
// callers' processor. The emulator, the echo process and the responders run on one processor, the
// callers on the others.
//
// The length of a try that gets no reply: a second responder answers a frame only at its sixth arrival, so
// each call makes five tries that end at their time-out.
//
// transport_bench --respond [--sixth] runs a responder, --echo the echo process, --spin a busy process.
#include "../../runtime/tests/emulator_process.h"
#include "alloccount.h"
#include "benchtable.h"
#include "childprocess.h"
#include "pinning.h"
#include "link/platform/debugout.h"
#include "link/transport.h"
#include "vyl_ziv20.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr char kAddress[] = "127.0.0.2";
constexpr char kSlowAddress[] = "127.0.0.3";
constexpr char kEmulatorAddress[] = "127.0.0.4";
constexpr char kEchoAddress[] = "127.0.0.5";
constexpr int kDevice = 14;     // the responders stand in for opened controllers in slots the open leaves
constexpr int kSlowDevice = 15;
constexpr int kUnanswered = 5; // tries per call that end at their time-out
constexpr uint32_t kTryTimeoutUs = 10000; // the library's default
constexpr int kTryCalls = 30;
constexpr int kRounds = 9;
constexpr int kThreadRounds = 13; // the thread rows vary most on a shared machine
constexpr int kSamples = 4000;
constexpr auto kRateWindow = std::chrono::milliseconds(300);
constexpr uint16_t kWord = 300;
constexpr int kReply = 16;                             // reply data bytes after the status
constexpr int kReplyFrame = (4 + 2 + kReply + 2) & ~1; // header, status, data, pad and sum
constexpr int kDiRequest = 10;                         // VYL_GetDI: header, word, handle, group and sum
constexpr int kDiReply = 12;                           // header, status, 4 data bytes, pad and sum

uint8_t Sum8(const uint8_t* p, int n) {
    unsigned s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

sockaddr_in CommandAddress(const char* address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(vyl::kCommandPort);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// ---- the responder process --------------------------------------------------------------------------------

// Answers [type][tag]... with [6][tag][len][status 0][zero data][pad][sum]; nothing else. With `sixth`,
// only a frame that came five times before is answered.
int Respond(bool sixth) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = CommandAddress(sixth ? kSlowAddress : kAddress);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        perror("responder");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    uint8_t rx[2048], tx[kReplyFrame] = {};
    tx[0] = 6;
    tx[2] = uint8_t(kReply + 2);
    std::map<std::vector<uint8_t>, int> seen; // how often each recent frame came
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(s, rx, sizeof rx, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 4)
            continue;
        if (sixth) {
            if (seen.size() > 4096)
                seen.clear();
            if (++seen[std::vector<uint8_t>(rx, rx + n)] <= kUnanswered)
                continue;
        }
        tx[1] = rx[1];
        tx[kReplyFrame - 1] = Sum8(tx, kReplyFrame - 1);
        sendto(s, tx, sizeof tx, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

// Answers every datagram with kDiReply bytes and its second byte echoed, nothing more: the peer of the bare
// client.
int Echo() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = CommandAddress(kEchoAddress);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        perror("echo");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    uint8_t rx[2048], tx[kDiReply] = {6};
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(s, rx, sizeof rx, 0, reinterpret_cast<sockaddr*>(&from), &len) < 2)
            continue;
        tx[1] = rx[1];
        sendto(s, tx, sizeof tx, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

// Keeps its processor busy until it is ended: the load of the loaded rows.
int Spin() {
    printf("ready\n");
    fflush(stdout);
    for (volatile unsigned long n = 0;; n = n + 1) {
    }
}

// ---- round trips ------------------------------------------------------------------------------------------

struct Trips {
    double median = 0, p99 = 0;
    long failed = 0, allocs = 0, counted = 0;
};

Trips Summary(std::vector<double>& us, long failed, long allocs) {
    Trips t;
    t.median = kvbench::Summarise(us).median;
    t.p99 = kvbench::Percentile(us, 0.99);
    t.failed = failed;
    t.allocs = allocs;
    t.counted = long(us.size());
    return t;
}

// kSamples round trips of `call` (true when it succeeded), with the heap allocations of this thread.
template <class Call> Trips TimedTrips(Call call) {
    std::vector<double> us;
    us.reserve(kSamples);
    long failed = 0;
    const long before = kvbench::ThreadAllocations();
    for (int i = 0; i < kSamples; ++i) {
        const auto t0 = Clock::now();
        const bool ok = call();
        const auto t1 = Clock::now();
        if (!ok)
            ++failed;
        else
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const long allocs = kvbench::ThreadAllocations() - before;
    return Summary(us, failed, allocs);
}

Trips LibraryTrips() {
    uint8_t reply[kReply];
    const uint8_t args[4] = {1, 2, 3, 4};
    return TimedTrips([&] { return vyl::DevCmdQuery(uint16_t(kDevice << 8), kWord, args, 4, reply, kReply) == 0; });
}

Trips DiTrips(uint16_t dev) {
    return TimedTrips([dev] {
        uint32_t value = 0;
        return VYL_GetDI(dev, 0, &value) == 0;
    });
}

// `frame` sent and a reply of `replySize` bytes received with one blocking socket and no checks at all.
Trips BareTrips(const char* address, const std::vector<uint8_t>& frame, int replySize) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = CommandAddress(address);
    uint8_t rx[1600];
    const Trips t = TimedTrips([&] {
        sendto(s, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return recv(s, rx, sizeof rx, 0) == replySize;
    });
    close(s);
    return t;
}

// The library's request bytes of the responder's query (short form, tag 0).
std::vector<uint8_t> QueryFrame() {
    std::vector<uint8_t> f = {vyl::kFrameQuery, 0, 7, 0, uint8_t(kWord), uint8_t(kWord >> 8), 0, 1, 2, 3, 4, 0};
    f.back() = Sum8(f.data(), int(f.size()) - 1);
    return f;
}

// A frame of VYL_GetDI's size.
std::vector<uint8_t> DiFrame() {
    std::vector<uint8_t> f = {vyl::kFrameQuery, 0, 5, 0, 9, 0, 0, 0, 0, 0};
    f.back() = Sum8(f.data(), kDiRequest - 1);
    return f;
}

// Paired round trips of `ours` and `bare` (reference), their medians and 99th percentiles.
struct TripRows {
    kvbench::Paired median, p99;
    long failed = 0, allocs = 0, counted = 0;
};

template <class Ours, class Bare> TripRows PairedTrips(Ours ours, Bare bare) {
    ours(); // warm-up
    bare();
    std::vector<Trips> a, b;
    TripRows r;
    r.median = kvbench::Interleave(
        kRounds,
        [&] {
            a.push_back(ours());
            return a.back().median;
        },
        [&] {
            b.push_back(bare());
            return b.back().median;
        });
    for (size_t i = 0; i < a.size(); ++i) {
        r.p99.ours.push_back(a[i].p99);
        r.p99.ref.push_back(b[i].p99);
        r.failed += a[i].failed + b[i].failed;
        r.allocs += a[i].allocs;
        r.counted += a[i].counted;
    }
    return r;
}

// ---- the length of an unanswered try ----------------------------------------------------------------

// When each failed try ended, from the library's trace of it.
std::vector<Clock::time_point> g_tryEnds;

void NoteTryEnd(const char* text) {
    if (strncmp(text, "Transfer fail ,", 15) == 0)
        g_tryEnds.push_back(Clock::now());
}

// How far each unanswered try ran past the time-out, in µs: from the call's start or the end of the try
// before it to its own end, as the trace tells.
std::vector<double> TryOvershoots() {
    VYL_SetCommPara(0, kTryTimeoutUs, kUnanswered + 20); // a loaded machine may miss a few answers
    g_tryEnds.reserve(size_t(kTryCalls) * (kUnanswered + 20));
    vyl::platform::SetDebugSink(&NoteTryEnd);
    vyl::TransportTraceEnable(true);
    uint8_t reply[kReply];
    std::vector<double> over;
    for (int i = 0; i < kTryCalls; ++i) {
        g_tryEnds.clear();
        auto start = Clock::now();
        vyl::DevCmdQuery(uint16_t(kSlowDevice << 8), kWord, nullptr, 0, reply, kReply);
        for (const auto end : g_tryEnds) {
            over.push_back(std::chrono::duration<double, std::micro>(end - start).count() - kTryTimeoutUs);
            start = end;
        }
    }
    vyl::TransportTraceEnable(false);
    vyl::platform::SetDebugSink(nullptr);
    return over;
}

// ---- threads sharing one device ---------------------------------------------------------------------------

// One window of `threads` callers on the device: calls per second, the process's processor time per call
// (the emulator is another process), the fewest over the most calls of one thread, and how often a thread
// of the process went to sleep per call (one caller sleeps once, for the reply; callers that share the
// device also sleep for their turn, and each such sleep ends in a wake-up of its own).
struct Shared {
    double rate = 0, cpuUs = 0, fairness = 0, sleeps = 0;
};

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long ProcessSleeps() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_nvcsw;
}

Shared SharedWindow(int threads, uint16_t dev) {
    std::vector<long> counts(size_t(threads), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    const double cpu0 = ProcessCpuSeconds();
    const long sleeps0 = ProcessSleeps();
    const auto t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&stop, dev, &count = counts[size_t(t)]] {
            long n = 0;
            uint32_t value = 0;
            while (!stop.load(std::memory_order_relaxed))
                if (VYL_GetDI(dev, 0, &value) == 0)
                    ++n;
            count = n;
        });
    std::this_thread::sleep_for(kRateWindow);
    stop = true;
    for (auto& th : pool)
        th.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    const long sleeps = ProcessSleeps() - sleeps0;
    long total = 0, fewest = counts[0], most = counts[0];
    for (long c : counts) {
        total += c;
        fewest = std::min(fewest, c);
        most = std::max(most, c);
    }
    Shared s;
    s.rate = double(total) / seconds;
    s.cpuUs = total ? cpu * 1e6 / double(total) : 0;
    s.fairness = most ? double(fewest) / double(most) : 0;
    s.sleeps = total ? double(sleeps) / double(total) : 0;
    return s;
}

// A busy process on each processor of `set` while it lives.
class CLoad {
public:
    explicit CLoad(const cpu_set_t& set) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (!CPU_ISSET(c, &set))
                continue;
            kvbench::CPinnedScope on(kvbench::Only(c));
            m_spinners.emplace_back(new kvbench::CChildProcess);
            if (m_spinners.back()->Start({kvbench::SelfPath(), "--spin"}))
                m_spinners.back()->WaitLine(5000);
        }
    }

private:
    std::vector<std::unique_ptr<kvbench::CChildProcess>> m_spinners;
};

// The thread rows on the callers' processors `callers`; `where` names them in the rows. Judged rows carry
// the goals of the shared device: calls per second, fairness, and at most one sleep per call beyond one
// caller's.
void ThreadRows(int threads, uint16_t dev, const cpu_set_t& callers, const std::string& where, bool judged) {
    kvbench::CPinnedScope on(callers);
    std::vector<Shared> many, one;
    kvbench::Interleave(
        kThreadRounds,
        [&] {
            many.push_back(SharedWindow(threads, dev));
            return many.back().rate;
        },
        [&] {
            one.push_back(SharedWindow(1, dev));
            return one.back().rate;
        });
    kvbench::Paired rate, cpu;
    std::vector<double> fairness, sleeps;
    for (size_t i = 0; i < many.size(); ++i) {
        rate.ours.push_back(many[i].rate);
        rate.ref.push_back(one[i].rate);
        cpu.ours.push_back(many[i].cpuUs);
        cpu.ref.push_back(one[i].cpuUs);
        sleeps.push_back(many[i].sleeps - one[i].sleeps);
        fairness.push_back(many[i].fairness);
    }
    const std::string t = std::to_string(threads) + " threads";
    kvbench::Row("VYL_GetDI calls/s, " + t + " on one device (one thread), " + where, rate, "/s",
                 judged ? kvbench::Goal::Min(0.90) : kvbench::Goal::Report());
    kvbench::Row("processor time per call, " + t + " (one thread), " + where, cpu, "us", kvbench::Goal::Report());
    kvbench::ValueRow("fewest/most calls of one thread, " + t + ", " + where, fairness, "1", "",
                      judged ? kvbench::Goal::Min(0.95) : kvbench::Goal::Report());
    // One caller sleeps once per call; a small margin for the process's other sleeps in the window.
    kvbench::ValueRow("sleeps per call beyond one thread's, " + t + ", " + where, sleeps, "0", "",
                      judged ? kvbench::Goal::Max(1.02) : kvbench::Goal::Report());
}

// The emulator program on its address; true once it is ready.
bool StartEmulator(kvbench::CChildProcess& emulator) {
    const std::string exe = kvrt::test::CEmulatorProcess::ProgramFolder() + "/controller-emulator";
    return emulator.Start({exe, "--ip", kEmulatorAddress}) && emulator.WaitLine(10000).rfind("ready", 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--respond") == 0)
        return Respond(argc > 2 && strcmp(argv[2], "--sixth") == 0);
    if (argc > 1 && strcmp(argv[1], "--echo") == 0)
        return Echo();
    if (argc > 1 && strcmp(argv[1], "--spin") == 0)
        return Spin();
    // The peers on a processor of their own, as a controller is a machine of its own: a reply never
    // reaches a caller on the processor that sent it (where the scheduler happens to put the two together
    // an exchange may cost half, which would decide the thread rows).
    const int cpu = kvbench::WorkProcessor();
    const cpu_set_t all = kvbench::Allowed();
    kvbench::CChildProcess responder, slowResponder, echo, emulator;
    bool started = false;
    {
        kvbench::CPinnedScope on(kvbench::Only(cpu));
        started = responder.Start({kvbench::SelfPath(), "--respond"}) &&
                  slowResponder.Start({kvbench::SelfPath(), "--respond", "--sixth"}) &&
                  echo.Start({kvbench::SelfPath(), "--echo"}) && responder.WaitLine(5000) == "ready" &&
                  slowResponder.WaitLine(5000) == "ready" && echo.WaitLine(5000) == "ready" &&
                  StartEmulator(emulator);
    }
    uint16_t dev = 0;
    const uint8_t emulatorIp[4] = {127, 0, 0, 4};
    if (!started || VYL_DevOpenByIP(emulatorIp, &dev) != 0) {
        fprintf(stderr, "transport_bench: the responders or the emulator did not start\n");
        return 1;
    }
    printf("peers on processor %d, callers on the others%s\n", cpu,
           kvbench::PinSelf(kvbench::AllBut(all, cpu)) ? "" : " (pinning failed)");
    VYL_SetCommPara(dev, 100000, 3);
    in_addr a{};
    inet_pton(AF_INET, kAddress, &a);
    vyl::TransportSetTarget(kDevice, true, a.s_addr); // the responder stands in for an opened controller
    inet_pton(AF_INET, kSlowAddress, &a);
    vyl::TransportSetTarget(kSlowDevice, true, a.s_addr);

    // Two processors (the peers' and one for every caller) and all of them.
    const cpu_set_t callers = kvbench::AllBut(all, cpu);
    cpu_set_t two = kvbench::Only(cpu);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &callers)) {
            two = kvbench::Only(c);
            break;
        }
    const std::string allText = std::to_string(CPU_COUNT(&all)) + " processors";
    long failed = 0;
    for (const auto& [set, where] : {std::pair{two, std::string("2 processors")}, std::pair{callers, allText}}) {
        kvbench::CPinnedScope on(set);
        const TripRows di = PairedTrips([dev] { return DiTrips(dev); },
                                        [] { return BareTrips(kEchoAddress, DiFrame(), kDiReply); });
        kvbench::Row("VYL_GetDI round trip on the emulator, median (bare UDP ping-pong), " + where, di.median, "us",
                     kvbench::Goal::Max(1.10));
        kvbench::Row("VYL_GetDI round trip on the emulator, p99 (bare UDP ping-pong), " + where, di.p99, "us",
                     kvbench::Goal::Report());
        failed += di.failed;
    }
    const TripRows q = PairedTrips(LibraryTrips, [] { return BareTrips(kAddress, QueryFrame(), kReplyFrame); });
    kvbench::Row("query round trip on a responder that answers at once, median (bare UDP ping-pong)", q.median,
                 "us", kvbench::Goal::Max(1.10));
    kvbench::Row("query round trip on a responder that answers at once, p99 (bare UDP ping-pong)", q.p99, "us",
                 kvbench::Goal::Report());
    kvbench::ValueRow("failed exchanges, not counted", double(failed + q.failed), "0", "", kvbench::Goal::Max(0));
    kvbench::ValueRow("heap allocations per exchange", double(q.allocs) / double(q.counted ? q.counted : 1), "0",
                      "", kvbench::Goal::Max(0));

    ThreadRows(4, dev, two, "2 processors", true);
    {
        CLoad load(two);
        ThreadRows(4, dev, two, "2 processors, a busy process beside the callers", true);
    }
    ThreadRows(4, dev, callers, allText, true);
    {
        CLoad load(callers);
        ThreadRows(4, dev, callers, allText + ", a busy process on each callers' processor", true);
    }
    ThreadRows(8, dev, callers, allText, false);
    const std::vector<double> over = TryOvershoots();
    kvbench::ValueRow("unanswered try of 10 ms, past its time-out, median", over, "0", "us",
                      kvbench::Goal::Max(500));
    kvbench::ValueRow("unanswered try of 10 ms, past its time-out, p90", kvbench::Percentile(over, 0.9), "0",
                      "us", kvbench::Goal::Report());
    VYL_DevClose(&dev);
    return 0;
}
