// The per-device lock as its callers see it: one holder at a time, every hold runs once, waiters are
// served in the order they came, a caller that takes it again queues behind the others, a caller never
// waits for a later caller's hold, threads on two processors get even shares, the holder sees the oldest
// waiter's job and hands that waiter the lock, and a hold left by an exception frees the lock.
#include "kvtest/wait.h"
#include "link/platform/devicelock.h"
#include "thread_state.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vyl::platform::CDeviceHold;
using vyl::platform::CDeviceLock;
using namespace std::chrono_literals;

namespace {

// Runs `threads` threads that each take the lock `rounds` times; false when they are not all done in time.
bool RunAll(CDeviceLock& lock, int threads, int rounds, const std::function<void()>& inside) {
    std::vector<std::future<void>> done;
    for (int t = 0; t < threads; ++t)
        done.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < rounds; ++i) {
                CDeviceHold hold(lock);
                inside();
            }
        }));
    for (auto& d : done)
        if (d.wait_for(30s) != std::future_status::ready)
            return false;
    return true;
}

TEST(DeviceLock, OneHolderAtATimeAndEveryHoldRunsOnce) {
    for (const int threads : {1, 2, 4, 8, 16}) {
        CDeviceLock lock;
        std::atomic<int> holders{0};
        int maxHolders = 0;
        long count = 0; // plain: only the holder touches it
        ASSERT_TRUE(RunAll(lock, threads, 1000,
                           [&] {
                               const int now = holders.fetch_add(1) + 1;
                               maxHolders = std::max(maxHolders, now);
                               if (++count % 97 == 0)
                                   std::this_thread::sleep_for(50us); // a holder that blocks a while
                               holders.fetch_sub(1);
                           }))
            << threads << " threads";
        EXPECT_EQ(maxHolders, 1) << threads << " threads";
        EXPECT_EQ(count, threads * 1000L) << threads << " threads";
    }
}

using kvtest::WaitUntil;

// Waiters that queued one after another while the lock was held get it in that order, and the first of
// them, wanting it again at once, comes after the rest: no waiter waits for more than the holds of those
// who came before it.
TEST(DeviceLock, WaitersAreServedInTheOrderTheyCame) {
    constexpr int kWaiters = 4;
    CDeviceLock lock;
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::future<void>> waiters;
    lock.Lock();
    for (int w = 0; w < kWaiters; ++w) {
        std::atomic<pid_t> tid{0};
        waiters.push_back(std::async(std::launch::async, [&, w] {
            tid = pid_t(syscall(SYS_gettid));
            for (int again = 0; again < (w == 0 ? 2 : 1); ++again) {
                CDeviceHold hold(lock);
                std::lock_guard<std::mutex> g(orderMutex);
                order.push_back(w);
            }
        }));
        // Queued (asleep in the lock) before the next one starts.
        ASSERT_TRUE(WaitUntil([&] { return tid.load() != 0 && ThreadAsleep(tid.load()); })) << "waiter " << w;
    }
    lock.Unlock();
    for (auto& w : waiters)
        ASSERT_EQ(w.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0}));
}

// A caller whose hold is over returns at once, while a caller that came after it still holds the lock
// for as long as a silent device's tries last: nobody's call waits on another caller's transfer.
TEST(DeviceLock, ACallerDoesNotWaitForALaterCallersLongHold) {
    CDeviceLock lock;
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<pid_t> firstTid{0}, secondTid{0};
    std::atomic<bool> secondHolds{false};
    std::future<void> first, second;
    bool mainHolds = true, letGoSet = false;
    // A failed assertion leaves no thread waiting for ever.
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } cleanup{[&] {
        if (mainHolds)
            lock.Unlock();
        if (!letGoSet)
            letGo.set_value();
    }};
    lock.Lock();
    first = std::async(std::launch::async, [&] {
        firstTid = pid_t(syscall(SYS_gettid));
        CDeviceHold hold(lock);
    });
    ASSERT_TRUE(WaitUntil([&] { return firstTid.load() != 0 && ThreadAsleep(firstTid.load()); }));
    second = std::async(std::launch::async, [&] {
        secondTid = pid_t(syscall(SYS_gettid));
        CDeviceHold hold(lock);
        secondHolds = true;
        released.wait();
    });
    ASSERT_TRUE(WaitUntil([&] { return secondTid.load() != 0 && ThreadAsleep(secondTid.load()); }));
    mainHolds = false;
    lock.Unlock();
    EXPECT_EQ(first.wait_for(20s), std::future_status::ready);
    ASSERT_TRUE(WaitUntil([&] { return secondHolds.load(); }));
    EXPECT_NE(second.wait_for(0s), std::future_status::ready);
    letGoSet = true;
    letGo.set_value();
    EXPECT_EQ(second.wait_for(20s), std::future_status::ready);
}

// Keeps the calling thread on the first two processors it may use while it lives (threads it starts
// inherit them).
class TwoProcessors {
public:
    TwoProcessors() {
        pthread_getaffinity_np(pthread_self(), sizeof m_was, &m_was);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
            if (CPU_ISSET(c, &m_was)) {
                CPU_SET(c, &two);
                ++n;
            }
        pthread_setaffinity_np(pthread_self(), sizeof two, &two);
    }
    ~TwoProcessors() { pthread_setaffinity_np(pthread_self(), sizeof m_was, &m_was); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t m_was;
};

// Four threads that take the lock again as soon as they let it go, on two processors, each hold
// blocking a little as a transfer waits for its answer: once all of them are in, their shares of the
// holds are even.
TEST(DeviceLock, ThreadsOnTwoProcessorsGetEvenShares) {
    constexpr int kThreads = 4;
    constexpr long kCounted = 400;
    TwoProcessors pinned;
    CDeviceLock lock;
    std::atomic<int> arrived{0};
    std::atomic<long> counted{0};
    std::vector<long> holds(kThreads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            bool in = false;
            for (;;) {
                CDeviceHold hold(lock);
                if (!in) {
                    in = true;
                    arrived.fetch_add(1);
                }
                if (arrived.load() < kThreads)
                    continue; // counting starts once every thread takes turns
                if (counted.fetch_add(1) >= kCounted)
                    return;
                ++holds[size_t(t)];
                std::this_thread::sleep_for(20us);
            }
        });
    for (auto& th : pool)
        th.join();
    const auto [fewest, most] = std::minmax_element(holds.begin(), holds.end());
    ASSERT_GT(*most, 0);
    EXPECT_GE(double(*fewest) / double(*most), 0.8)
        << holds[0] << " " << holds[1] << " " << holds[2] << " " << holds[3];
}

// The holder sees the job of the oldest waiter, not of a later one, and its release hands the lock to
// that very waiter, which finds the job as the holder left it; a waiter without a job shows none.
TEST(DeviceLock, TheHolderSeesTheOldestWaitersJobAndHandsItTheLock) {
    struct Job {
        bool started = false; // written by the holder before its release
        bool sawStarted = false;
    };
    CDeviceLock lock;
    std::vector<int> order; // written by holders only
    Job jobs[2];
    std::vector<std::future<void>> waiters;
    lock.Lock();
    EXPECT_EQ(lock.NextJob(), nullptr);
    for (int w = 0; w < 3; ++w) {
        std::atomic<pid_t> tid{0};
        waiters.push_back(std::async(std::launch::async, [&, w] {
            tid = pid_t(syscall(SYS_gettid));
            Job* job = w < 2 ? &jobs[w] : nullptr;
            CDeviceHold hold(lock, job);
            order.push_back(w);
            if (!job)
                return;
            job->sawStarted = job->started;
            if (void* next = lock.NextJob())
                static_cast<Job*>(next)->started = true;
        }));
        ASSERT_TRUE(WaitUntil([&] { return tid.load() != 0 && ThreadAsleep(tid.load()); })) << "waiter " << w;
    }
    ASSERT_EQ(lock.NextJob(), &jobs[0]);
    jobs[0].started = true;
    lock.Unlock();
    for (auto& w : waiters)
        ASSERT_EQ(w.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(jobs[0].sawStarted);
    EXPECT_TRUE(jobs[1].sawStarted); // started by waiter 0 before its release
}

// A hold that ends by an exception frees the lock: the next caller gets it.
TEST(DeviceLock, AHoldLeftByAnExceptionFreesTheLock) {
    CDeviceLock lock;
    EXPECT_THROW(
        {
            CDeviceHold hold(lock);
            throw std::runtime_error("transfer failed");
        },
        std::runtime_error);
    auto other = std::async(std::launch::async, [&] { CDeviceHold hold(lock); });
    EXPECT_EQ(other.wait_for(20s), std::future_status::ready);
}

} // namespace
