// Round trips of DevCmdQuery against a bare UDP ping-pong with the same frames and the same emulator,
// and exchanges per second from several threads over four emulated controllers. Also counts heap
// allocations made by the calling thread per exchange.
#include "controller_emulator.h"
#include "link/transport.h"
#include "vyl_ziv20.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" void* __libc_malloc(size_t);
static thread_local long t_allocs = 0;
extern "C" void* malloc(size_t n) {
    ++t_allocs;
    return __libc_malloc(n);
}

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSamples = 20000;
constexpr uint16_t kWord = 300;
constexpr int kReply = 16;

struct Stats {
    double median, p99;
};

Stats Summarise(std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

Stats LibraryRoundTrips(uint16_t dev) {
    std::vector<double> us;
    us.reserve(kSamples);
    uint8_t reply[kReply];
    const uint8_t args[4] = {1, 2, 3, 4};
    for (int i = 0; i < kSamples; ++i) {
        auto t0 = Clock::now();
        if (vyl::DevCmdQuery(uint16_t(dev << 8), kWord, args, 4, reply, kReply) != 0)
            abort();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Summarise(us);
}

// The same request bytes, sent and received with one blocking socket and no checks at all.
Stats BareRoundTrips() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(45454);
    inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
    const uint8_t frame[] = {0x08, 0x00, 0x07, 0x00, 0x2C, 0x01, 0x00, 1, 2, 3, 4, 0x46};
    std::vector<double> us;
    us.reserve(kSamples);
    uint8_t rx[1600];
    for (int i = 0; i < kSamples; ++i) {
        auto t0 = Clock::now();
        sendto(s, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (recv(s, rx, sizeof rx, 0) <= 0)
            abort();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    close(s);
    return Summarise(us);
}

double ExchangesPerSecond(int threads, const std::vector<uint16_t>& devs) {
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const uint16_t h = uint16_t(devs[size_t(t) % devs.size()] << 8);
            uint8_t reply[kReply];
            long n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                vyl::DevCmdQuery(h, kWord, nullptr, 0, reply, kReply);
                ++n;
            }
            total += n;
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (auto& th : pool)
        th.join();
    return double(total.load());
}

} // namespace

int main() {
    std::vector<std::unique_ptr<emu::CControllerEmulator>> emus;
    for (int i = 2; i <= 5; ++i) {
        emu::EmulatorConfig c;
        c.ip = "127.0.0." + std::to_string(i);
        c.id = "BENCH" + std::to_string(i);
        emus.emplace_back(new emu::CControllerEmulator(c));
        emus.back()->SetReplySize(kWord, kReply);
        if (!emus.back()->Start())
            return 1;
    }
    VYL_SetCommPara(0, 100000, 3);
    std::vector<uint16_t> devs;
    for (int i = 0; i < 4; ++i) {
        uint16_t h = 0;
        if (VYL_DevOpen(int16_t(i), &h) != 0)
            return 1;
        devs.push_back(h);
    }
    // The bare client talks to 127.0.0.2, which the search lists first.
    LibraryRoundTrips(devs[0]); // warm-up
    BareRoundTrips();
    const long before = t_allocs;
    Stats lib = LibraryRoundTrips(devs[0]);
    const long allocs = t_allocs - before;
    Stats bare = BareRoundTrips();
    printf("round trip (us)       median    p99\n");
    printf("  DevCmdQuery         %7.2f %7.2f\n", lib.median, lib.p99);
    printf("  bare UDP            %7.2f %7.2f\n", bare.median, bare.p99);
    printf("  ratio               %7.2f %7.2f   (target <= 1.30)\n", lib.median / bare.median, lib.p99 / bare.p99);
    printf("heap allocations per exchange in the calling thread: %.3f\n", double(allocs) / kSamples);
    for (int threads : {1, 4, 8})
        printf("exchanges per second, %d thread(s) on 4 devices: %.0f\n", threads, ExchangesPerSecond(threads, devs));
    return 0;
}
