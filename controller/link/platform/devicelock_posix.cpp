// The FIFO hand-off over a futex per waiter. A caller that finds the lock free takes it; otherwise it
// joins the queue and sleeps on its own word until a release grants it the lock. A release with waiters
// keeps the lock held and grants it to the oldest, so a thread that wants the lock again at once cannot
// overtake those already waiting; one wake per hand-over, and none when the waiter had not gone to sleep.
// Only the holder takes waiters off the queue, so the oldest waiter a holder saw (NextJob) is the one its
// release grants.
//
// A waiter's word lives on its stack and may be gone by the time the granting release calls the wake:
// the wake then reaches nobody, or a futex waiter elsewhere that looks at its own word again.
#include "devicelock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vyl::platform {

namespace {

enum WaiterState : uint32_t { kWaiting = 0, kAsleep = 1, kGranted = 2 };

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

void CDeviceLock::Lock(void* job) {
    Waiter me;
    me.job = job;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        if (!m_held) {
            m_held = true;
            return;
        }
        (m_tail ? m_tail->next : m_head) = &me;
        m_tail = &me;
    }
    for (;;) {
        uint32_t s = me.state.load(std::memory_order_acquire);
        if (s == kGranted)
            return;
        if (s == kWaiting && !me.state.compare_exchange_strong(s, kAsleep, std::memory_order_acq_rel))
            continue; // granted meanwhile
        FutexWait(&me.state, kAsleep);
    }
}

void* CDeviceLock::NextJob() {
    std::lock_guard<std::mutex> queue(m_queueMutex);
    return m_head ? m_head->job : nullptr;
}

void CDeviceLock::Unlock() {
    Waiter* next = nullptr;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        next = m_head;
        if (!next) {
            m_held = false;
            return;
        }
        m_head = next->next;
        if (!m_head)
            m_tail = nullptr;
    }
    if (next->state.exchange(kGranted, std::memory_order_acq_rel) == kAsleep)
        FutexWakeOne(&next->state);
}

} // namespace vyl::platform
