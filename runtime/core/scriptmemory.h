// The memory of the engine's Lua state: the bytes it holds, the limit a running script stops at, and the
// freeing of a state the engine gives up.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

struct lua_State;

namespace kvrt {

class CScriptMemory {
public:
    static constexpr size_t kLimit = 64u << 20;
    static constexpr size_t kEngineReserve = 4u << 20; // the engine's own allocations beyond the limit

    CScriptMemory() = default;
    ~CScriptMemory();
    CScriptMemory(const CScriptMemory&) = delete;
    CScriptMemory& operator=(const CScriptMemory&) = delete;

    // The state's allocator; ud is the CScriptMemory.
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);
    // While the script runs its allocations stop at kLimit; between script calls the engine may use the
    // reserve.
    void SetScriptRuns(bool on) { m_limit = on ? kLimit : kLimit + kEngineReserve; }
    // Closes L (the state this accounts for) and starts again from nothing. broken: the state saw a panic.
    void Close(lua_State* L, bool broken);
    // Waits at most `us` microseconds for a state that Close hands to a thread of its own to be freed;
    // returns whether none is being freed now. Freeing one takes the allocator's lock again and again,
    // which slows a script running meanwhile by a fifth or more.
    bool WaitFreed(int64_t us);

private:
    static constexpr size_t kCloseLaterFrom = 4u << 20; // states larger than this are freed on m_closer
    static void* FreeAlloc(void* ud, void* ptr, size_t osize, size_t nsize); // a state being closed

    size_t m_used = 0;
    size_t m_limit = kLimit + kEngineReserve; // the bound of m_used now
    std::thread m_closer;
    std::mutex m_closeMutex;
    std::condition_variable m_closed;
    std::atomic<bool> m_closing{false}; // m_closer is freeing a state (set under m_closeMutex)
};

} // namespace kvrt
