// The per-device lock: one holder at a time whatever the number of threads, every waiter gets it, a
// release wakes a sleeper only when one sleeps; jobs run once each, in bounded time, their owners woken
// while the holder waits.
#include "link/platform/devicelock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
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

// A job whose work is a function; `ran` counts its runs.
struct TestJob : CDeviceLock::Job {
    std::function<void()> body;
    int ran = 0;
    explicit TestJob(std::function<void()> b) : body(std::move(b)) {
        run = [](CDeviceLock::Job& j) {
            auto& t = static_cast<TestJob&>(j);
            ++t.ran;
            t.body();
        };
    }
};

// Waits until `tid` sleeps in the system, or 10 s have passed.
bool AwaitAsleep(const std::atomic<pid_t>& tid) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(tid != 0 && ThreadAsleep(tid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return ThreadAsleep(tid);
}

// Jobs and plain holders mixed: one at a time, each job runs once and has run when Run returns, and a
// caller runs at most maxRun jobs each time it holds the lock: twice at most in one Run (it found the
// lock free as it queued its job, which another holder then handed back to it).
TEST(DeviceLock, JobsRunOnceOneAtATime) {
    struct Case {
        int threads;
        uint32_t maxRun;
    };
    for (const Case c : {Case{1, 8}, {2, 1}, {4, 8}, {8, 2}, {16, 4}}) {
        CDeviceLock lock(50, c.maxRun);
        std::atomic<int> holders{0};
        int maxHolders = 0;
        long count = 0;              // plain: only the holder touches it
        std::atomic<long> maxOnOneCall{0}, badRuns{0};
        std::vector<std::future<void>> done;
        for (int t = 0; t < c.threads; ++t)
            done.push_back(std::async(std::launch::async, [&, plain = t % 4 == 3] {
                for (int i = 0; i < 2000; ++i) {
                    auto inside = [&] {
                        const int now = holders.fetch_add(1) + 1;
                        maxHolders = std::max(maxHolders, now);
                        ++count;
                        holders.fetch_sub(1);
                    };
                    if (plain) {
                        lock.Lock();
                        inside();
                        lock.Unlock();
                        continue;
                    }
                    static thread_local long onThisThread;
                    onThisThread = 0;
                    TestJob job([&] {
                        inside();
                        ++onThisThread;
                        if (i % 7 == 0)
                            lock.Waiting();
                    });
                    lock.Run(job);
                    if (job.ran != 1)
                        ++badRuns;
                    long m = maxOnOneCall.load();
                    while (onThisThread > m && !maxOnOneCall.compare_exchange_weak(m, onThisThread)) {
                    }
                }
            }));
        for (auto& d : done)
            ASSERT_EQ(d.wait_for(30s), std::future_status::ready) << c.threads << " threads";
        EXPECT_EQ(maxHolders, 1) << c.threads << " threads";
        EXPECT_EQ(count, c.threads * 2000L) << c.threads << " threads";
        EXPECT_EQ(badRuns.load(), 0) << c.threads << " threads";
        EXPECT_LE(maxOnOneCall.load(), 2L * c.maxRun) << c.threads << " threads";
    }
}

// Jobs queued in a known order while threads keep submitting new ones: each queued job runs after the
// older ones and at most a run of newer ones per hand-over before it, however hard the others push.
TEST(DeviceLock, AQueuedJobWaitsForABoundedNumberOfOthers) {
    constexpr int kQueued = 6, kPushers = 4;
    for (const uint32_t maxRun : {1u, 2u, 8u}) {
        CDeviceLock lock(50, maxRun);
        long seq = 0; // jobs run so far; only the holder touches it
        long ranAt[kQueued] = {};
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<TestJob>> queued;
        for (int k = 0; k < kQueued; ++k)
            queued.push_back(std::make_unique<TestJob>([&, k] { ranAt[k] = seq++; }));
        lock.Lock();
        std::vector<std::future<void>> threads;
        for (int k = 0; k < kQueued; ++k) {
            std::atomic<pid_t> tid{0};
            threads.push_back(std::async(std::launch::async, [&, k] {
                tid = pid_t(syscall(SYS_gettid));
                lock.Run(*queued[size_t(k)]);
            }));
            ASSERT_TRUE(AwaitAsleep(tid));
        }
        for (int p = 0; p < kPushers; ++p)
            threads.push_back(std::async(std::launch::async, [&] {
                while (!stop) {
                    TestJob job([&] { ++seq; });
                    lock.Run(job);
                }
            }));
        lock.Unlock();
        for (int k = 0; k < kQueued; ++k)
            ASSERT_EQ(threads[size_t(k)].wait_for(10s), std::future_status::ready);
        stop = true;
        for (auto& t : threads)
            ASSERT_EQ(t.wait_for(10s), std::future_status::ready);
        for (int k = 0; k < kQueued; ++k)
            EXPECT_LE(ranAt[k], k + long(maxRun) * (k / long(maxRun) + 1)) << "run of " << maxRun << ", job " << k;
    }
}

// Jobs that each last whole milliseconds, as on a silent device: a holder starts no other job once its
// run has lasted runUs, so a caller runs at most one job each time it holds the lock, two in one Run.
TEST(DeviceLock, AHolderOfSlowJobsHandsOnSoon) {
    CDeviceLock lock(50, 8, 1000);
    std::atomic<long> maxOnOneCall{0}, jobsRun{0};
    std::vector<std::future<void>> done;
    for (int t = 0; t < 4; ++t)
        done.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < 10; ++i) {
                static thread_local long onThisThread;
                onThisThread = 0;
                TestJob job([&] {
                    ++onThisThread;
                    ++jobsRun;
                    std::this_thread::sleep_for(3ms); // a transfer waiting out its time-out
                });
                lock.Run(job);
                long m = maxOnOneCall.load();
                while (onThisThread > m && !maxOnOneCall.compare_exchange_weak(m, onThisThread)) {
                }
            }
        }));
    for (auto& d : done)
        ASSERT_EQ(d.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(jobsRun.load(), 40);
    EXPECT_LE(maxOnOneCall.load(), 2);
}

// A job submitted while a plain holder has the lock is handed on by its release.
TEST(DeviceLock, ReleaseHandsAWaitingJobOn) {
    CDeviceLock lock;
    lock.Lock();
    std::atomic<pid_t> tid{0};
    TestJob job([] {});
    auto waiter = std::async(std::launch::async, [&] {
        tid = pid_t(syscall(SYS_gettid));
        lock.Run(job);
    });
    ASSERT_TRUE(AwaitAsleep(tid));
    EXPECT_EQ(job.ran, 0);
    lock.Unlock();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(job.ran, 1);
    EXPECT_EQ(lock.Handovers(), 1u);
}

// Three jobs wait, oldest first, each calling Waiting as a transfer does after its send. With runs of
// eight, the first owner runs all three, and the second owner is woken while the third job still holds
// the lock. With runs of one, each holder hands the rest on as it waits, before the lock is free.
TEST(DeviceLock, OwnersAndTheNextHolderWakeWhileTheHolderWaits) {
    struct Case {
        uint32_t maxRun;
        uint64_t handovers[3]; // seen inside each job, after its Waiting
    };
    for (const Case c : {Case{8, {1, 1, 1}}, Case{1, {2, 3, 3}}}) {
        CDeviceLock lock(50, c.maxRun);
        lock.Lock();
        std::atomic<bool> secondBack{false};
        bool sawSecondBack = false;
        uint64_t seen[3] = {};
        std::vector<std::unique_ptr<TestJob>> jobs;
        for (int k = 0; k < 3; ++k)
            jobs.push_back(std::make_unique<TestJob>([&, k] {
                lock.Waiting();
                seen[k] = lock.Handovers();
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (k == 2 && c.maxRun > 1 && !secondBack && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(1ms);
                sawSecondBack = secondBack;
            }));
        std::vector<std::future<void>> owners;
        for (int k = 0; k < 3; ++k) {
            std::atomic<pid_t> tid{0};
            owners.push_back(std::async(std::launch::async, [&, k] {
                tid = pid_t(syscall(SYS_gettid));
                lock.Run(*jobs[size_t(k)]);
                if (k == 1)
                    secondBack = true;
            }));
            ASSERT_TRUE(AwaitAsleep(tid));
        }
        lock.Unlock();
        for (auto& o : owners)
            ASSERT_EQ(o.wait_for(10s), std::future_status::ready);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(jobs[size_t(k)]->ran, 1) << "run of " << c.maxRun << ", job " << k;
            EXPECT_EQ(seen[k], c.handovers[k]) << "run of " << c.maxRun << ", job " << k;
        }
        if (c.maxRun > 1) {
            EXPECT_TRUE(sawSecondBack);
        }
    }
}

// Pins the calling thread, and the threads it starts, to one of its processors while it lives.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof m_was, &m_was);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &m_was)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof m_was, &m_was); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_was;
};

// Owners that watch their jobs, owners that sleep at once and owners that watch and then sleep: each job
// runs once, one at a time, and every owner returns, also when all threads share one processor with
// owners that watch without end; an owner that never sleeps is never woken.
TEST(DeviceLock, WatchingAndSleepingOwnersAllGetTheirJobsRun) {
    constexpr uint32_t kForever = UINT32_MAX;
    struct Case {
        int threads;
        uint32_t jobSpinUs;
        bool oneProcessor;
        int rounds;
    };
    for (const Case c : {Case{4, 0, false, 1000}, {8, 20, false, 1000}, {8, kForever, false, 1000},
                         {4, kForever, true, 200}, {3, 20, true, 200}}) {
        const std::string what = std::to_string(c.threads) + " threads, watch " + std::to_string(c.jobSpinUs) +
                                 (c.oneProcessor ? " us, one processor" : " us");
        std::unique_ptr<OneProcessor> pinned;
        if (c.oneProcessor)
            pinned = std::make_unique<OneProcessor>();
        CDeviceLock lock(50, 8, 1000, c.jobSpinUs);
        std::atomic<int> holders{0};
        int maxHolders = 0;
        long count = 0; // plain: only the holder touches it
        std::atomic<long> badRuns{0};
        std::vector<std::future<void>> done;
        for (int t = 0; t < c.threads; ++t)
            done.push_back(std::async(std::launch::async, [&] {
                for (int i = 0; i < c.rounds; ++i) {
                    TestJob job([&] {
                        const int now = holders.fetch_add(1) + 1;
                        maxHolders = std::max(maxHolders, now);
                        ++count;
                        if (i % 5 == 0) { // a transfer that blocks on the device
                            lock.Waiting();
                            std::this_thread::sleep_for(20us);
                        }
                        holders.fetch_sub(1);
                    });
                    lock.Run(job);
                    if (job.ran != 1)
                        ++badRuns;
                }
            }));
        for (auto& d : done)
            ASSERT_EQ(d.wait_for(30s), std::future_status::ready) << what;
        EXPECT_EQ(maxHolders, 1) << what;
        EXPECT_EQ(count, long(c.threads) * c.rounds) << what;
        EXPECT_EQ(badRuns.load(), 0) << what;
        if (c.jobSpinUs == kForever) {
            EXPECT_EQ(lock.OwnerWakes(), 0u) << what;
        }
    }
}

} // namespace
