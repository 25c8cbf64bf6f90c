// Ends a script's quantum without slowing the script down. A count hook costs the interpreter a check on
// every instruction, so tasks run without one; instead a timer sends a real-time signal to the run-time's
// engine thread when the quantum is over, and the signal handler sets a count hook on the running
// coroutine (setting a hook is the one thing the interpreter allows from a signal handler). The hook then
// yields the task at its next instruction and takes itself off again. Another thread may poke the running
// task to have the hook run at once (a packet that waits, a stop): the signal then goes straight to the
// engine thread.
//
// The timer is bound to the first thread that runs a slice (the engine thread) and stays with it while
// that thread runs; slices run on any other thread meanwhile go without it (the count hook that reads the
// clock stands in). Once the engine thread has ended, the next thread to run a slice takes its place. The
// handler reaches nothing of this object: what it needs lives in a slot of a static table that outlives every
// timer, so a signal still queued when a run-time is destroyed finds the slot empty and does nothing.
//
// The signal is SIGRTMIN+7 unless the environment variable KV_SCPT_RT_SIGNAL, read when the first timer
// binds, names another offset from SIGRTMIN (0 to SIGRTMAX-SIGRTMIN), or "off": then no timer is made and
// the count hook does the timer's work.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

struct lua_State;
struct lua_Debug;

namespace kvrt {

// The clock quanta and slices are measured on: the calling thread's processor time, µs
// (preempttimer_posix.cpp: how it meets the timer's clock).
int64_t ThreadProcessorUs();

class CPreemptTimer {
public:
    using Hook = void (*)(lua_State*, lua_Debug*);

    explicit CPreemptTimer(Hook hook);
    ~CPreemptTimer();
    CPreemptTimer(const CPreemptTimer&) = delete;
    CPreemptTimer& operator=(const CPreemptTimer&) = delete;

    // From a thread about to run a slice: true when the timer serves this thread (bound to it now or
    // before); false on any other thread while the engine thread runs, or where the system gives no such
    // timer or signal. Callers that get false fall back to a count hook.
    bool Bind();
    // While `co` runs: after `us` microseconds its hook gets a count event (with `baseMask` kept). Does
    // nothing on any thread but the engine thread.
    void Arm(lua_State* co, int64_t us, int baseMask);
    // While armed: `co` runs now instead (a coroutine it resumed, or back to its resumer). Only the thread
    // that holds the engine arms, follows and disarms, so no lock is needed (the handler runs on it too).
    void Follow(lua_State* co) {
        if (m_running->load(std::memory_order_relaxed))
            m_running->store(co, std::memory_order_release);
    }
    // No coroutine runs: a signal still on its way does nothing, and the timer sends nothing more.
    void Disarm();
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
    void Unbind();

    int m_slot = -1;    // in the handler's table; -1: none (no timer)
    std::atomic<lua_State*> m_noSlot{nullptr}; // stands in for the slot where none was free: stays null
    // The coroutine the handler hooks (in the slot). Never null: Follow runs on every resume and yield of a
    // script's coroutine.
    std::atomic<lua_State*>* m_running = &m_noSlot;
    std::mutex m_mutex; // the timer against a poke from another thread (never taken by the handler)
    timer_t m_timer{};
    bool m_armed = false; // the timer may still send a signal
    int m_tid = 0;        // the engine thread (0: not bound yet)
};

} // namespace kvrt
