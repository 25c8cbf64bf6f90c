// Auto-reset event on the standard library's mutex and condition variable.
#include "event.h"

#include <chrono>

namespace vyl::platform {

bool CAutoEvent::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_signalled; };
    if (timeoutMs == 0)
        m_cond.wait(lock, ready);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    m_signalled = false;
    return true;
}

void CAutoEvent::Signal() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cond.notify_one();
}

} // namespace vyl::platform
