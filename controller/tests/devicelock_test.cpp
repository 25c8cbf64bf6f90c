// The per-device lock: one holder at a time whatever the number of threads, every waiter gets it, and a
// release wakes a sleeper only when one sleeps.
#include "link/platform/devicelock.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using vyl::platform::CDeviceLock;
using namespace std::chrono_literals;

namespace {

// Runs `threads` threads that each take the lock `rounds` times; false when they are not all done in time.
bool RunAll(CDeviceLock& lock, int threads, int rounds, const std::function<void()>& inside) {
    std::vector<std::future<void>> done;
    for (int t = 0; t < threads; ++t)
        done.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < rounds; ++i) {
                lock.Lock();
                inside();
                lock.Unlock();
            }
        }));
    for (auto& d : done)
        if (d.wait_for(30s) != std::future_status::ready)
            return false;
    return true;
}

TEST(DeviceLock, OneHolderAtATimeAndEveryWaiterGetsIt) {
    for (const int threads : {1, 2, 4, 8, 16}) {
        CDeviceLock lock;
        std::atomic<int> holders{0};
        int maxHolders = 0;
        long count = 0; // plain: only the holder touches it
        ASSERT_TRUE(RunAll(lock, threads, 2000,
                           [&] {
                               const int now = holders.fetch_add(1) + 1;
                               maxHolders = std::max(maxHolders, now);
                               ++count;
                               if (count % 97 == 0)
                                   std::this_thread::sleep_for(
                                       50us); // now and then a holder that keeps it a while
                               holders.fetch_sub(1);
                           }))
            << threads << " threads";
        EXPECT_EQ(maxHolders, 1) << threads << " threads";
        EXPECT_EQ(count, threads * 2000L) << threads << " threads";
    }
}

// Holders that block for a while, as a transfer does, with many threads waiting: every round completes.
TEST(DeviceLock, BlockingHoldersNeverStrandTheWaiters) {
    for (const int threads : {3, 8}) {
        CDeviceLock lock;
        std::atomic<long> rounds{0};
        ASSERT_TRUE(RunAll(lock, threads, 300,
                           [&] {
                               std::this_thread::sleep_for(20us);
                               rounds.fetch_add(1);
                           }))
            << threads << " threads";
        EXPECT_EQ(rounds.load(), threads * 300L);
    }
}

TEST(DeviceLock, ReleaseWithoutWaitersWakesNobody) {
    CDeviceLock lock;
    for (int i = 0; i < 1000; ++i) {
        lock.Lock();
        lock.Unlock();
    }
    EXPECT_EQ(lock.Wakes(), 0u);
}

// True when the thread sleeps in the system (state S), read from its stat line.
bool ThreadAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// A waiter that the holder keeps waiting past its spin goes to sleep; the release wakes it, once.
TEST(DeviceLock, ReleaseWakesTheSleeperOnce) {
    CDeviceLock lock;
    lock.Lock();
    std::atomic<pid_t> tid{0};
    auto waiter = std::async(std::launch::async, [&] {
        tid = pid_t(syscall(SYS_gettid));
        lock.Lock();
        lock.Unlock();
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(lock.Sleepers() == 1 && ThreadAsleep(tid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(lock.Sleepers(), 1u);
    ASSERT_TRUE(ThreadAsleep(tid));
    lock.Unlock();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lock.Wakes(), 1u);
}

} // namespace
