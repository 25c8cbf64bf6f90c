// A lock over a futex for transfers that take tens of microseconds and may be wanted by several threads.
//
// Jobs (Run): a thread that finds the lock free takes it and runs its job; a thread that finds it held
// puts its job on a stack and watches the job's own word for a few jobs' time, then sleeps on it. The
// holder runs the waiting jobs after its own, oldest first, back to back as one thread would. An owner
// that still watches sees its job done without a system call from the holder (a wake that must reach
// another processor costs the holder more than the device's answer on some virtual machines); one that
// sleeps is woken while the device answers the next job (Waiting), so neither the wake nor the woken
// thread delays the device. Watchers yield now and then, so that on few processors the holder and the
// device's own process still run. After maxRun jobs (or once its run has lasted runUs) the holder hands
// the rest to the owner of the oldest one (the next holder), woken during its last job so that it takes
// the lock the moment it is free; threads that arrive while a handed queue waits for its holder do not
// take the lock before it. So a job waits at most for the jobs already queued and one run of a holder
// that took the lock as it was freed.
//
// Plain holders (Lock): at most one waiter spins, watching the lock; it takes the lock the moment the
// holder lets go. Other waiters sleep. A release that finds sleepers wakes one of them (and no other
// until that one has come back), after the lock is free; the woken waiter becomes the next spinner. A
// spinner gives up after a while (about two transfers; a silent device holds the lock for whole
// time-outs) and sleeps.
//
// Ordering: a sleeper announces itself (sleepers + 1) before it looks whether the lock is still held; a
// release stores the free lock before it reads sleepers. Both sequentially consistent, so either the
// sleeper sees the free lock or the release sees the sleeper; a wake bumps the futex word first, so a
// sleeper that had not yet gone to sleep returns at once. Every thread back from a sleep clears the
// promise of a wake (pending), and so does a release whose wake found nobody asleep, so a release never
// waits on a promise nobody keeps; that release then looks again for sleepers while the lock is free.
// Likewise a submitter pushes its job before it looks at the lock, and a release frees the lock before
// it looks at the stack: either the submitter takes the lock, or the release hands the job on, or a
// handed queue's holder, still to come, will.
#include "devicelock.h"

#include <chrono>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vyl::platform {

namespace {

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Returns how many sleepers it woke (0 or 1).
long FutexWakeOne(std::atomic<uint32_t>* word) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() or `us` microseconds have passed; true when done. Yields every few microseconds so
// that spinning never keeps the thread it waits for off a processor.
template <class Done> bool SpinUntil(uint32_t us, Done done) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kYieldEvery = std::chrono::microseconds(5);
    const auto start = Clock::now();
    auto yielded = start;
    for (int i = 1;; ++i) {
        if (done())
            return true;
        CpuRelax();
        if (i % 64 != 0)
            continue;
        const auto now = Clock::now();
        if (now - start > std::chrono::microseconds(us))
            return false;
        if (now - yielded > kYieldEvery) {
            sched_yield();
            yielded = now;
        }
    }
}

enum JobState : uint32_t { kQueued = 0, kAsleep = 1, kDone = 2, kLead = 3 };

// The jobs of a stack (newest first) oldest first.
CDeviceLock::Job* Reversed(CDeviceLock::Job* j) {
    CDeviceLock::Job* out = nullptr;
    while (j) {
        CDeviceLock::Job* next = j->next;
        j->next = out;
        out = j;
        j = next;
    }
    return out;
}

CDeviceLock::Job* Joined(CDeviceLock::Job* a, CDeviceLock::Job* b) {
    if (!a)
        return b;
    CDeviceLock::Job* end = a;
    while (end->next)
        end = end->next;
    end->next = b;
    return a;
}

} // namespace

void CDeviceLock::Lock() {
    bool woken = false;
    while (!TryTake()) {
        const bool mayspin = woken || m_pending.load(std::memory_order_seq_cst) == 0;
        if (mayspin && m_spinner.exchange(1, std::memory_order_acq_rel) == 0) {
            const bool got = SpinTake();
            m_spinner.store(0, std::memory_order_seq_cst);
            if (got)
                return;
        }
        Sleep();
        m_pending.store(0, std::memory_order_seq_cst);
        woken = true;
    }
}

// Frees the lock; jobs the holder did not run go to a new holder, and so do jobs submitted meanwhile
// unless a handed queue's holder is still to come (it looks at the stack itself).
void CDeviceLock::Unlock() {
    Job* rest = m_queue;
    Job* toWake = m_toWake;
    m_queue = m_toWake = nullptr;
    m_lastOfRun = false;
    m_locked.store(0, std::memory_order_seq_cst);
    WakeOne();
    if (rest || (m_leads.load(std::memory_order_seq_cst) == 0 && m_jobs.load(std::memory_order_seq_cst)))
        HandOn(Joined(rest, Grab()));
    if (toWake)
        WakeOwner(toWake);
}

void CDeviceLock::Run(Job& job) {
    job.next = nullptr;
    job.state.store(kQueued, std::memory_order_relaxed);
    if (MayLead()) {
        Lead(&job);
        return;
    }
    Job* top = m_jobs.load(std::memory_order_relaxed);
    do
        job.next = top;
    while (!m_jobs.compare_exchange_weak(top, &job, std::memory_order_seq_cst, std::memory_order_relaxed));
    // Once: from here on the holder's or a handed queue's release looks after the job.
    if (MayLead())
        Lead(nullptr);
    // A few jobs' time watching, so that the holder seldom has to wake this thread.
    SpinUntil(m_jobSpinUs, [&job] { return job.state.load(std::memory_order_acquire) != kQueued; });
    for (;;) {
        uint32_t s = job.state.load(std::memory_order_acquire);
        if (s == kDone)
            return;
        if (s == kLead) {
            Lock();
            m_leads.fetch_sub(1, std::memory_order_seq_cst);
            Lead(&job);
            return;
        }
        if (s == kQueued && !job.state.compare_exchange_strong(s, kAsleep, std::memory_order_seq_cst))
            continue;
        FutexWait(&job.state, kAsleep);
    }
}

// True when this thread took the free lock while no handed queue waits for its holder.
bool CDeviceLock::MayLead() {
    return m_leads.load(std::memory_order_seq_cst) == 0 && m_locked.load(std::memory_order_seq_cst) == 0 &&
           TryTake();
}

// Holding the lock: runs `first` (with the jobs chained to it), then the submitted jobs, up to maxRun
// and while the run is younger than runUs (a silent device makes every job last whole time-outs).
void CDeviceLock::Lead(Job* first) {
    m_queue = first;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(m_runUs);
    for (uint32_t run = 0; run < m_maxRun; ++run) {
        if (!m_queue)
            m_queue = Grab();
        if (!m_queue || (run > 0 && std::chrono::steady_clock::now() > until))
            break;
        Job* job = m_queue;
        m_queue = job->next;
        m_lastOfRun = run + 1 == m_maxRun;
        job->run(*job);
        if (job != first)
            Finish(job);
    }
    Unlock();
}

// Marks a job run; its owner, if asleep, is woken at the next wait for the device or at the release. A
// wake that comes after the owner has left is harmless: every futex waiter looks at its word again.
void CDeviceLock::Finish(Job* job) {
    if (job->state.exchange(kDone, std::memory_order_seq_cst) != kAsleep)
        return; // the owner sees it without a wake; the job may be gone already
    if (m_toWake)
        WakeOwner(m_toWake);
    m_toWake = job;
}

void CDeviceLock::WakeOwner(Job* job) {
    m_ownerWakes.fetch_add(1, std::memory_order_relaxed);
    FutexWakeOne(&job->state);
}

void CDeviceLock::Waiting() {
    if (m_toWake) {
        WakeOwner(m_toWake);
        m_toWake = nullptr;
    }
    if (m_lastOfRun) {
        Job* rest = Joined(m_queue, Grab());
        m_queue = nullptr;
        if (rest) {
            m_lastOfRun = false; // handed on once; a retry of this job hands nothing more
            HandOn(rest);
        }
    }
}

CDeviceLock::Job* CDeviceLock::Grab() {
    return m_jobs.load(std::memory_order_relaxed) ? Reversed(m_jobs.exchange(nullptr, std::memory_order_seq_cst))
                                                  : nullptr;
}

// Makes the owner of the oldest job the next holder, of that job and of those chained to it.
void CDeviceLock::HandOn(Job* queue) {
    if (!queue)
        return;
    m_leads.fetch_add(1, std::memory_order_seq_cst);
    m_handovers.fetch_add(1, std::memory_order_relaxed);
    if (queue->state.exchange(kLead, std::memory_order_seq_cst) == kAsleep)
        WakeOwner(queue);
}

// While this release holds the promise, other releases wake nobody; so when its wake finds nobody asleep
// (they were all on their way back) it looks again once the promise is withdrawn: a sleeper that went to
// sleep meanwhile would otherwise stay asleep with the lock free.
void CDeviceLock::WakeOne() {
    for (;;) {
        if (m_sleepers.load(std::memory_order_seq_cst) == 0)
            return;
        uint32_t none = 0;
        if (!m_pending.compare_exchange_strong(none, 1, std::memory_order_seq_cst))
            return; // a woken waiter is on its way
        m_seq.fetch_add(1, std::memory_order_seq_cst);
        if (FutexWakeOne(&m_seq) > 0) {
            m_wakes.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Nobody asleep: whoever was on the way sees the new word and is back at once.
        m_pending.store(0, std::memory_order_seq_cst);
        if (m_locked.load(std::memory_order_seq_cst) != 0)
            return; // the holder's release looks again
    }
}

bool CDeviceLock::TryTake() {
    uint32_t free = 0;
    return m_locked.load(std::memory_order_relaxed) == 0 &&
           m_locked.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

// True when the lock came within the spin time.
bool CDeviceLock::SpinTake() {
    return SpinUntil(m_spinUs, [this] { return TryTake(); });
}

// Sleeps while the lock is held, until a release wakes it; returns at once when the lock is free.
void CDeviceLock::Sleep() {
    const uint32_t seq = m_seq.load(std::memory_order_acquire);
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (m_locked.load(std::memory_order_seq_cst) != 0)
        FutexWait(&m_seq, seq);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace vyl::platform
