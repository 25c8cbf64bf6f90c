// The per-device lock: one transfer at a time on a device, each in its caller's thread. Waiters are served
// in the order they came (a FIFO hand-off: the releasing holder passes the lock straight to the oldest
// waiter), so no caller waits for more than the transfers of those who came before it, and a caller that
// takes the lock again at once queues behind the others. Waiters sleep and nothing spins.
//
// A waiter may leave a job with its wait: the holder, before it lets go, can look at the oldest waiter's
// job (NextJob) and start it (the transport sends that caller's first try), so that the device works while
// the next caller wakes up instead of waiting for it. The job belongs to its waiter; the holder touches it
// only between NextJob and its Unlock, which hands the lock to that very waiter.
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

    void Lock(void* job = nullptr);
    void Unlock();
    // For the holder: the job of the oldest waiter (nullptr when nobody waits or that waiter left none).
    void* NextJob();

private:
    // One waiting caller, on its own stack while it waits.
    struct Waiter {
        std::atomic<uint32_t> state{0}; // waiting, asleep or granted (devicelock_posix.cpp)
        Waiter* next = nullptr;
        void* job = nullptr;
    };

    std::mutex m_queueMutex; // guards the fields below, held for a few instructions only
    bool m_held = false;
    Waiter* m_head = nullptr; // oldest waiter
    Waiter* m_tail = nullptr;
};

// Holds a device lock for a scope, so that no way out of a transfer leaves it held.
class CDeviceHold {
public:
    explicit CDeviceHold(CDeviceLock& lock, void* job = nullptr) : m_lock(lock) { m_lock.Lock(job); }
    ~CDeviceHold() { m_lock.Unlock(); }
    CDeviceHold(const CDeviceHold&) = delete;
    CDeviceHold& operator=(const CDeviceHold&) = delete;

private:
    CDeviceLock& m_lock;
};

} // namespace vyl::platform
