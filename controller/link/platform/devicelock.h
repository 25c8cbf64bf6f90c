// The per-device lock: one transfer at a time on a device, each in its caller's thread. Waiters are served
// in the order they came (a FIFO hand-off: the releasing holder passes the lock straight to the oldest
// waiter), so no caller waits for more than the transfers of those who came before it, and a caller that
// takes the lock again at once queues behind the others. Waiters sleep and nothing spins. Each hand-over
// wakes the next caller, which adds to a shared device's exchange about what the reply's own wake-up costs;
// a next waiter that spun would save that but burn a processor for most of an exchange, and a lock that
// the releasing caller may take again at once saves both but lets one caller make nearly every transfer.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vyl::platform {

class CDeviceLock {
public:
    CDeviceLock() = default;
    CDeviceLock(const CDeviceLock&) = delete;
    CDeviceLock& operator=(const CDeviceLock&) = delete;

    void Lock();
    void Unlock();

private:
    // One waiting caller, on its own stack while it waits.
    struct Waiter {
        std::atomic<uint32_t> state{0}; // waiting, asleep or granted (devicelock_posix.cpp)
        Waiter* next = nullptr;
    };

    std::mutex m_queueMutex; // guards the fields below, held for a few instructions only
    bool m_held = false;
    Waiter* m_head = nullptr; // oldest waiter
    Waiter* m_tail = nullptr;
};

// Holds a device lock for a scope, so that no way out of a transfer leaves it held.
class CDeviceHold {
public:
    explicit CDeviceHold(CDeviceLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CDeviceHold() { m_lock.Unlock(); }
    CDeviceHold(const CDeviceHold&) = delete;
    CDeviceHold& operator=(const CDeviceHold&) = delete;

private:
    CDeviceLock& m_lock;
};

} // namespace vyl::platform
