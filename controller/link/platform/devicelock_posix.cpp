// A lock over a futex for transfers that take tens of microseconds and may be wanted by several threads.
//
// At most one waiter spins, watching the lock; it takes the lock the moment the holder lets go, so the
// device is not idle while a thread wakes up. Other waiters sleep. A release that finds sleepers wakes
// one of them (and no other until that one has come back), after the lock is free, so the wake costs the
// releasing thread and not the device; the woken waiter becomes the next spinner, ready for the next
// release, instead of going back to sleep, and a thread that only now comes back for the lock leaves
// the spinner's place to it. So the lock passes round the waiters. A thread may still take the lock
// while it is free, so a spinner the system has not scheduled never stalls the device. A spinner gives up
// after a while (about two transfers; a silent device holds the lock for whole time-outs) and sleeps.
//
// Ordering: a sleeper announces itself (sleepers + 1) before it looks whether the lock is still held; a
// release stores the free lock before it reads sleepers. Both sequentially consistent, so either the
// sleeper sees the free lock or the release sees the sleeper; a wake bumps the futex word first, so a
// sleeper that had not yet gone to sleep returns at once. Every thread back from a sleep clears the
// promise of a wake (pending), and so does a release whose wake found nobody asleep, so a release never
// waits on a promise nobody keeps; that release then looks again for sleepers while the lock is free.
#include "devicelock.h"

#include <chrono>
#include <linux/futex.h>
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

void CDeviceLock::Unlock() {
    m_locked.store(0, std::memory_order_seq_cst);
    WakeOne();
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(m_spinUs);
    for (int i = 1;; ++i) {
        if (TryTake())
            return true;
        CpuRelax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
            return false;
    }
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
