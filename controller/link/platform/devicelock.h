// The per-device lock: one holder at a time. Transfers wanted by several threads at once run one after
// another on whichever thread holds the lock, so the device never waits for a thread to wake up.
// See devicelock_posix.cpp.
#pragma once
#include <atomic>
#include <cstdint>

namespace vyl::platform {

class CDeviceLock {
public:
    // A piece of work to run under the lock; it lives on its submitter's stack until Run returns.
    struct Job {
        void (*run)(Job&) = nullptr;
        Job* next = nullptr;            // in the submitted stack, then in the holder's queue
        std::atomic<uint32_t> state{0}; // queued, asleep, done or lead (devicelock_posix.cpp)
    };

    // spinUs: how long the spinning waiter watches the lock before it sleeps. maxRun, runUs: how many
    // jobs one holder runs, and for how long it starts new ones, before it hands the rest to the owner of
    // the oldest; so no caller waits without bound, nor long for others once its own job is done.
    // jobSpinUs: how long the owner of a queued job watches it before it sleeps (a few jobs' time), so
    // that the holder need not wake it.
    explicit CDeviceLock(uint32_t spinUs = 50, uint32_t maxRun = 8, uint32_t runUs = 1000,
                         uint32_t jobSpinUs = 200)
        : m_spinUs(spinUs), m_maxRun(maxRun), m_runUs(runUs), m_jobSpinUs(jobSpinUs) {}
    void Lock();
    void Unlock();
    // Runs job.run under the lock, on this thread or on the thread that holds the lock; returns when it
    // has run.
    void Run(Job& job);
    // Called by the holder while it waits for the device: wakes the owner of a job that finished before,
    // and when the run is at its bound, the next holder, so both wake-ups overlap the device's answer.
    void Waiting();
    // For tests: how many sleeping waiters releases woke, how many waiters sleep now (or are about to),
    // how many times a holder handed its queue on, and how many job owners it had to wake.
    uint64_t Wakes() const { return m_wakes.load(std::memory_order_relaxed); }
    uint32_t Sleepers() const { return m_sleepers.load(std::memory_order_relaxed); }
    uint64_t Handovers() const { return m_handovers.load(std::memory_order_relaxed); }
    uint64_t OwnerWakes() const { return m_ownerWakes.load(std::memory_order_relaxed); }

private:
    bool TryTake();
    bool SpinTake();
    void WakeOwner(Job* job);
    void Sleep();
    void WakeOne();
    bool MayLead();
    void Lead(Job* first);
    void Finish(Job* job);
    Job* Grab();
    void HandOn(Job* queue);

    const uint32_t m_spinUs;
    const uint32_t m_maxRun;
    const uint32_t m_runUs;
    const uint32_t m_jobSpinUs;
    std::atomic<uint32_t> m_locked{0};   // 1 while held
    std::atomic<uint32_t> m_spinner{0};  // 1 while a waiter spins for the lock
    std::atomic<uint32_t> m_sleepers{0}; // waiters asleep, or about to be
    std::atomic<uint32_t> m_seq{0};      // bumped by every wake: the futex word sleepers wait on
    std::atomic<uint32_t> m_pending{0};  // 1 from a wake until a sleeper is back
    std::atomic<uint64_t> m_wakes{0};
    std::atomic<Job*> m_jobs{nullptr};   // submitted and not yet taken, newest first
    std::atomic<uint32_t> m_leads{0};    // owners handed a queue that have not taken the lock yet
    std::atomic<uint64_t> m_handovers{0};
    std::atomic<uint64_t> m_ownerWakes{0};
    // Under the lock:
    Job* m_queue = nullptr;   // the holder's jobs still to run, oldest first
    Job* m_toWake = nullptr;  // a finished job whose owner sleeps, woken at the next wait or release
    bool m_lastOfRun = false; // the job running now is the last this holder runs, its rest not yet handed on
};

} // namespace vyl::platform
