// The per-device lock: one holder at a time; a waiter is ready the moment the holder lets go, a release
// wakes at most one sleeper, and the lock passes round the waiters. See devicelock_posix.cpp.
#pragma once
#include <atomic>
#include <cstdint>

namespace vyl::platform {

class CDeviceLock {
public:
    // spinUs: how long the spinning waiter watches the lock before it sleeps.
    explicit CDeviceLock(uint32_t spinUs = 50) : m_spinUs(spinUs) {}
    void Lock();
    void Unlock();
    // For tests: how many sleeping waiters releases woke, and how many waiters sleep now (or are about to).
    uint64_t Wakes() const { return m_wakes.load(std::memory_order_relaxed); }
    uint32_t Sleepers() const { return m_sleepers.load(std::memory_order_relaxed); }

private:
    bool TryTake();
    bool SpinTake();
    void Sleep();
    void WakeOne();

    const uint32_t m_spinUs;
    std::atomic<uint32_t> m_locked{0};   // 1 while held
    std::atomic<uint32_t> m_spinner{0};  // 1 while a waiter spins for the lock
    std::atomic<uint32_t> m_sleepers{0}; // waiters asleep, or about to be
    std::atomic<uint32_t> m_seq{0};      // bumped by every wake: the futex word sleepers wait on
    std::atomic<uint32_t> m_pending{0};  // 1 from a wake until a sleeper is back
    std::atomic<uint64_t> m_wakes{0};
};

} // namespace vyl::platform
