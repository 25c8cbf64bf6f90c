// Auto-reset event: a binary semaphore, created signalled, with an optional timed wait.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vyl::platform {

class CAutoEvent {
public:
    // Waits until signalled and takes the signal; timeoutMs 0 waits without limit. False on time-out.
    bool Wait(uint32_t timeoutMs = 0);
    void Signal();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = true;
};

} // namespace vyl::platform
