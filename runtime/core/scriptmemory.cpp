// Memory accounting of the engine's Lua state.
#include "core/scriptmemory.h"

#include <lua.hpp>

#include <chrono>
#include <cstdlib>

namespace kvrt {

CScriptMemory::~CScriptMemory() {
    if (m_closer.joinable())
        m_closer.join();
}

// Called for every block the interpreter takes or gives back: kept short, with the limit worked out
// beforehand (SetScriptRuns) and the count updated before free so that nothing is kept across that call.
void* CScriptMemory::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* m = static_cast<CScriptMemory*>(ud);
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        m->m_used -= old;
        free(ptr);
        return nullptr;
    }
    // The engine's own allocations between script calls (a task's coroutine, a reference) may use a
    // reserve: a script that filled its memory must not make them fail outside a protected call.
    if (nsize > old && m->m_used - old + nsize > m->m_limit)
        return nullptr;
    void* p = realloc(ptr, nsize);
    if (p)
        m->m_used += nsize - old;
    return p;
}

void CScriptMemory::Close(lua_State* L, bool broken) {
    if (L && m_used > kCloseLaterFrom && !broken) {
        // A large state (a deep recursion stopped, memory filled) takes long to free: it is freed on a
        // thread of its own, with an allocator of its own, while the packet that replaced it is answered.
        lua_setallocf(L, &CScriptMemory::FreeAlloc, nullptr);
        if (m_closer.joinable())
            m_closer.join();
        {
            const std::lock_guard<std::mutex> lock(m_closeMutex);
            m_closing = true;
        }
        m_closer = std::thread([this, L] {
            lua_close(L);
            const std::lock_guard<std::mutex> lock(m_closeMutex);
            m_closing = false;
            m_closed.notify_all();
        });
    } else if (L) {
        lua_close(L);
    }
    m_used = 0;
}

bool CScriptMemory::WaitFreed(int64_t us) {
    if (!m_closing.load(std::memory_order_acquire))
        return true; // the common case, on every step: no lock, no clock
    std::unique_lock<std::mutex> lock(m_closeMutex);
    return m_closed.wait_for(lock, std::chrono::microseconds(us), [this] { return !m_closing; });
}

void* CScriptMemory::FreeAlloc(void*, void* ptr, size_t, size_t nsize) {
    if (nsize == 0) {
        free(ptr);
        return nullptr;
    }
    return realloc(ptr, nsize);
}

} // namespace kvrt
