// The link's exchange against the socket's own cost. A responder process of ours answers every command
// frame with a valid reply of a fixed size; the library's DevCmdQuery and a bare UDP client (one send, one
// blocking receive, no checks) take turns against it with the same frames. Only exchanges that returned
// 0 are counted. Also: four and eight threads sharing one device against one thread alone (exchanges per
// second, the process's processor time per exchange, the fewest over the most exchanges of one thread, and
// the process's sleeps per exchange), on two processors (the responder's and one for the callers) and on
// all; and the heap allocations of the calling thread per exchange. The responder runs on one processor,
// the callers on the others.
//
// The length of a try that gets no reply: a second responder answers a frame only at its sixth arrival, so
// each call makes five tries that end at their time-out.
//
// transport_bench --respond [--sixth] runs a responder.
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
constexpr int kDevice = 1;
constexpr int kSlowDevice = 2;
constexpr int kUnanswered = 5; // tries per call that end at their time-out
constexpr uint32_t kTryTimeoutUs = 10000; // the library's default
constexpr int kTryCalls = 30;
constexpr int kRounds = 9;
constexpr int kSamples = 4000;
constexpr auto kRateWindow = std::chrono::milliseconds(300);
constexpr uint16_t kWord = 300;
constexpr int kReply = 16;                             // reply data bytes after the status
constexpr int kReplyFrame = (4 + 2 + kReply + 2) & ~1; // header, status, data, pad and sum

uint8_t Sum8(const uint8_t* p, int n) {
    unsigned s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

sockaddr_in CommandAddress(const char* address = kAddress) {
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

Trips LibraryTrips() {
    std::vector<double> us;
    us.reserve(kSamples);
    uint8_t reply[kReply];
    const uint8_t args[4] = {1, 2, 3, 4};
    long failed = 0;
    const long before = kvbench::ThreadAllocations();
    for (int i = 0; i < kSamples; ++i) {
        const auto t0 = Clock::now();
        const int16_t r = vyl::DevCmdQuery(uint16_t(kDevice << 8), kWord, args, 4, reply, kReply);
        const auto t1 = Clock::now();
        if (r != 0)
            ++failed;
        else
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const long allocs = kvbench::ThreadAllocations() - before;
    return Summary(us, failed, allocs);
}

// The library's request bytes for the same call (short form, tag 0), sent and received with one blocking
// socket and no checks at all.
Trips BareTrips() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = CommandAddress();
    uint8_t frame[] = {vyl::kFrameQuery, 0, 7, 0, uint8_t(kWord), uint8_t(kWord >> 8), 0, 1, 2, 3, 4, 0};
    frame[sizeof frame - 1] = Sum8(frame, sizeof frame - 1);
    std::vector<double> us;
    us.reserve(kSamples);
    uint8_t rx[1600];
    long failed = 0;
    for (int i = 0; i < kSamples; ++i) {
        const auto t0 = Clock::now();
        sendto(s, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const ssize_t n = recv(s, rx, sizeof rx, 0);
        const auto t1 = Clock::now();
        if (n != kReplyFrame)
            ++failed;
        else
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    close(s);
    return Summary(us, failed, 0);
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

// One window of `threads` callers on the device: exchanges per second, the process's processor time per
// exchange (the responder is another process), the fewest over the most exchanges of one thread, and how
// often a thread of the process went to sleep per exchange (one caller sleeps once, for the reply; callers
// that share the device also sleep for the lock, and each such sleep ends in a wake-up of its own).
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

Shared SharedWindow(int threads) {
    std::vector<long> counts(size_t(threads), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    const double cpu0 = ProcessCpuSeconds();
    const long sleeps0 = ProcessSleeps();
    const auto t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&stop, &count = counts[size_t(t)]] {
            uint8_t reply[kReply];
            long n = 0;
            while (!stop.load(std::memory_order_relaxed))
                if (vyl::DevCmdQuery(uint16_t(kDevice << 8), kWord, nullptr, 0, reply, kReply) == 0)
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

// The thread rows on the callers' processors `callers`; `where` names them in the rows.
bool ThreadRows(int threads, const cpu_set_t& callers, const std::string& where, bool judged) {
    kvbench::CPinnedScope on(callers);
    std::vector<Shared> many, one;
    kvbench::Interleave(
        kRounds,
        [&] {
            many.push_back(SharedWindow(threads));
            return many.back().rate;
        },
        [&] {
            one.push_back(SharedWindow(1));
            return one.back().rate;
        });
    kvbench::Paired rate, cpu, sleeps;
    std::vector<double> fairness;
    for (size_t i = 0; i < many.size(); ++i) {
        rate.ours.push_back(many[i].rate);
        rate.ref.push_back(one[i].rate);
        cpu.ours.push_back(many[i].cpuUs);
        cpu.ref.push_back(one[i].cpuUs);
        sleeps.ours.push_back(many[i].sleeps);
        sleeps.ref.push_back(one[i].sleeps);
        fairness.push_back(many[i].fairness);
    }
    const std::string t = std::to_string(threads) + " threads";
    bool met = kvbench::Row("exchanges/s, " + t + " on one device (one thread), " + where, rate, "/s",
                            judged ? kvbench::Goal::Min(0.90) : kvbench::Goal::Report());
    met &= kvbench::Row("processor time per exchange, " + t + " (one thread), " + where, cpu, "us",
                        judged ? kvbench::Goal::Max(1.5) : kvbench::Goal::Report());
    met &= kvbench::ValueRow("fewest/most exchanges of one thread, " + t + ", " + where, fairness, "1", "",
                             judged ? kvbench::Goal::Min(0.8) : kvbench::Goal::Report());
    kvbench::Row("sleeps per exchange, " + t + " (one thread), " + where, sleeps, "",
                 kvbench::Goal::Report());
    return met;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--respond") == 0)
        return Respond(argc > 2 && strcmp(argv[2], "--sixth") == 0);
    // The responder on a processor of its own, as a controller is a machine of its own: a reply never
    // reaches a caller on the processor that sent it (where the scheduler happens to put the two together
    // an exchange may cost half, which would decide the thread rows).
    const int cpu = kvbench::WorkProcessor();
    const cpu_set_t all = kvbench::Allowed();
    kvbench::CChildProcess responder, slowResponder;
    bool started = false;
    {
        kvbench::CPinnedScope on(kvbench::Only(cpu));
        started = responder.Start({kvbench::SelfPath(), "--respond"}) &&
                  slowResponder.Start({kvbench::SelfPath(), "--respond", "--sixth"});
    }
    if (!started || responder.WaitLine(5000) != "ready" || slowResponder.WaitLine(5000) != "ready") {
        fprintf(stderr, "transport_bench: the responder did not start\n");
        return 1;
    }
    printf("responder on processor %d, callers on the others%s\n", cpu,
           kvbench::PinSelf(kvbench::AllBut(all, cpu)) ? "" : " (pinning failed)");
    in_addr a{};
    inet_pton(AF_INET, kAddress, &a);
    VYL_SetCommPara(0, 100000, 3);
    vyl::TransportSetTarget(kDevice, true, a.s_addr); // the responder stands in for an opened controller
    inet_pton(AF_INET, kSlowAddress, &a);
    vyl::TransportSetTarget(kSlowDevice, true, a.s_addr);

    LibraryTrips(); // warm-up
    BareTrips();
    std::vector<Trips> lib, bare;
    const kvbench::Paired med = kvbench::Interleave(
        kRounds,
        [&] {
            lib.push_back(LibraryTrips());
            return lib.back().median;
        },
        [&] {
            bare.push_back(BareTrips());
            return bare.back().median;
        });
    kvbench::Paired p99;
    long failed = 0, allocs = 0, counted = 0;
    for (size_t i = 0; i < lib.size(); ++i) {
        p99.ours.push_back(lib[i].p99);
        p99.ref.push_back(bare[i].p99);
        failed += lib[i].failed + bare[i].failed;
        allocs += lib[i].allocs;
        counted += lib[i].counted;
    }
    kvbench::Row("query round trip, median (bare UDP ping-pong)", med, "us", kvbench::Goal::Max(1.10));
    kvbench::Row("query round trip, p99 (bare UDP ping-pong)", p99, "us", kvbench::Goal::Report());
    kvbench::ValueRow("failed exchanges, not counted", double(failed), "0", "", kvbench::Goal::Max(0));
    kvbench::ValueRow("heap allocations per exchange", double(allocs) / double(counted ? counted : 1), "0",
                      "", kvbench::Goal::Max(0));
    // Two processors (the responder's and one for every caller) and all of them.
    const cpu_set_t callers = kvbench::AllBut(all, cpu);
    cpu_set_t two = kvbench::Only(cpu);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &callers) && c != cpu) {
            two = kvbench::Only(c);
            break;
        }
    const std::string allText = "all " + std::to_string(CPU_COUNT(&all)) + " processors";
    ThreadRows(4, two, "2 processors", true);
    ThreadRows(4, callers, allText, true);
    ThreadRows(8, callers, allText, false);
    const std::vector<double> over = TryOvershoots();
    kvbench::ValueRow("unanswered try of 10 ms, past its time-out, median", over, "0", "us",
                      kvbench::Goal::Max(500));
    kvbench::ValueRow("unanswered try of 10 ms, past its time-out, p90", kvbench::Percentile(over, 0.9), "0",
                      "us", kvbench::Goal::Report());
    return 0;
}
