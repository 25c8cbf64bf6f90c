// Ends a script's quantum without slowing the script down. A count hook costs the interpreter a check on
// every instruction, so tasks run without one; instead a per-thread timer sends a real-time signal to the
// thread that runs the script when the quantum is over, and the signal handler sets a count hook on the
// running coroutine (setting a hook is the one thing the interpreter allows from a signal handler). The
// hook then yields the task at its next instruction and takes itself off again. Another thread may poke
// the running task to have the hook run at once (a packet that waits, a stop): the signal then goes
// straight to the thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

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
    // one before; the timer stays with the thread until another binds it). False when the system has no
    // such timer: callers then fall back to a count hook.
    bool Bind();
    void Unbind();
    // While `co` runs: after `us` microseconds its hook gets a count event (with `baseMask` kept).
    void Arm(lua_State* co, int64_t us, int baseMask);
    // No coroutine runs: a signal still on its way does nothing. The timer itself may still send one.
    void Quiet();
    // Quiet, and the timer sends nothing more.
    void Disarm();
    // After a slice, from the thread that ran it: the timer sends nothing more, unless another thread has
    // taken it over meanwhile (a slice may run on another thread once the engine is handed over).
    void Settle();
    // From any thread: the running coroutine's hook runs as soon as possible (nothing while none runs).
    void Poke();

    // False in a race-checker build: its runtime holds a signal back until the thread next calls into
    // the C library, which a pure script loop never does, so the clock-reading count hook stays on too.
    static constexpr bool kSignalsOnTime =
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif

private:
    static void OnSignal(int sig, void* info, void* context);
    void Stop(); // with m_mutex held

    Hook m_hook;
    std::atomic<lua_State*> m_running{nullptr};
    std::atomic<int> m_baseMask{0};
    std::mutex m_mutex; // the timer against a poke from another thread (never taken by the handler)
    timer_t m_timer{};
    bool m_bound = false;
    bool m_armed = false; // the timer may still send a signal
    int m_tid = 0;        // the thread the timer is bound to
    uint64_t m_token = 0; // and its never-reused token
};

} // namespace kvrt
