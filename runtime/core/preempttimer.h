// Ends a script's quantum without slowing the script down. A count hook costs the interpreter a check on
// every instruction, so tasks run without one; instead a per-thread timer sends a real-time signal to the
// thread that runs the script when the quantum is over, and the signal handler sets a count hook on the
// running coroutine (setting a hook is the one thing the interpreter allows from a signal handler). The
// hook then yields the task at its next instruction and takes itself off again.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>

struct lua_State;
struct lua_Debug;

namespace kvrt {

class CPreemptTimer {
public:
    using Hook = void (*)(lua_State*, lua_Debug*);

    explicit CPreemptTimer(Hook hook);
    ~CPreemptTimer();
    CPreemptTimer(const CPreemptTimer&) = delete;
    CPreemptTimer& operator=(const CPreemptTimer&) = delete;

    // Binds the timer to the calling thread (once per slice; a slice may run on another thread than the
    // one before). False when the system has no such timer: callers then fall back to a count hook.
    bool Bind();
    void Unbind();
    // While `co` runs: after `us` microseconds its hook gets a count event (with `baseMask` kept).
    void Arm(lua_State* co, int64_t us, int baseMask);
    void Disarm();

private:
    static void OnSignal(int sig, void* info, void* context);

    Hook m_hook;
    std::atomic<lua_State*> m_running{nullptr};
    std::atomic<int> m_baseMask{0};
    timer_t m_timer{};
    bool m_bound = false;
};

} // namespace kvrt
