// The preemption timer over a POSIX per-thread timer and a real-time signal.
//
// Two clocks meet here: quanta are measured in the engine thread's processor time (a thread that the
// system keeps waiting has not used its quantum), while the timer runs on the monotonic clock, since
// processor-time timers are only looked at on the system's scheduler tick (several milliseconds). A
// monotonic interval is never shorter than the processor time used in it, so the signal never comes
// late; when it comes early (the thread was kept waiting), the hook finds the quantum not yet over and
// takes itself off, and the timer's repeat brings it back a millisecond later.
#include "platform/preempttimer.h"

#include <lua.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvrt {

namespace {

constexpr int kDefaultSignalOffset = 7;
constexpr int kSlots = 64; // run-times with a timer at once; more run without one

// What the handler needs of one timer. The table is never freed, so a late signal finds a slot that is
// empty (running null) or serves another timer (then its thread id differs, or it is the same engine
// thread and the hook finds its quantum not over).
struct TSlot {
    std::atomic<bool> used{false};
    std::atomic<lua_State*> running{nullptr};
    std::atomic<CPreemptTimer::Hook> hook{nullptr};
    std::atomic<int> baseMask{0};
    std::atomic<pid_t> tid{0};
    std::atomic<bool> setLast{false}; // the previous signal set the hook
};
TSlot g_slots[kSlots];

pid_t ThreadId() {
    return pid_t(syscall(SYS_gettid));
}

// The hook a signal sets is on co and has not run yet.
bool HookWaits(lua_State* co, CPreemptTimer::Hook hook) {
    return lua_gethook(co) == hook && (lua_gethookmask(co) & LUA_MASKCOUNT) && lua_gethookcount(co) == 1;
}

// The signal carries its slot's address, not an index: a process may hold two copies of the run-time (a
// program linked with it statically that also loads it as a shared library), each with its own table,
// and whichever copy installed the handler last serves the signals of both.
//
// Setting a hook marks every frame of the coroutine's call stack, so it takes time in proportion to the
// stack's depth: a deep recursion on a loaded machine can need longer than the timer's repeat. Were every
// signal to set it again, the next signal would already wait when the handler returns and the coroutine
// would never run the instruction that calls its hook (nothing would stop it, ever). A signal that finds
// the hook the previous one set still waiting therefore leaves it as it is, and the coroutine runs on to
// it. Only every other such signal may skip: the interpreter can lose the mark of the running frame to a
// signal that lands while it takes a hook off, and the next signal then sets it again.
void OnSignal(int, siginfo_t* info, void*) {
    TSlot* s = static_cast<TSlot*>(info->si_value.sival_ptr);
    if (!s || s->tid.load(std::memory_order_acquire) != ThreadId())
        return;
    lua_State* co = s->running.load(std::memory_order_acquire);
    CPreemptTimer::Hook hook = s->hook.load(std::memory_order_acquire);
    if (!co || !hook)
        return;
    if (HookWaits(co, hook) && s->setLast.exchange(false, std::memory_order_relaxed))
        return;
    lua_sethook(co, hook, LUA_MASKCOUNT | s->baseMask.load(std::memory_order_relaxed), 1);
    s->setLast.store(true, std::memory_order_relaxed);
}

// The signal, from KV_SCPT_RT_SIGNAL once; 0 when the host turned the timer off or the offset is out of
// range. The handler is installed with it.
int Signal() {
    static const int sig = [] {
        int offset = kDefaultSignalOffset;
        if (const char* v = getenv("KV_SCPT_RT_SIGNAL")) {
            char* end = nullptr;
            const long n = strtol(v, &end, 10);
            offset = end != v && *end == '\0' && n >= 0 && n <= SIGRTMAX - SIGRTMIN ? int(n) : -1;
        }
        if (offset < 0)
            return 0;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        return sigaction(SIGRTMIN + offset, &sa, nullptr) == 0 ? SIGRTMIN + offset : 0;
    }();
    return sig;
}

bool SignalBlocked(int sig) {
    sigset_t current;
    return pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0 || sigismember(&current, sig);
}

// The process's thread `tid` still runs (a thread id is reused only once its thread has ended).
bool ThreadRuns(pid_t tid) {
    return syscall(SYS_tgkill, getpid(), tid, 0) == 0 || errno != ESRCH;
}

int TakeSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (g_slots[i].used.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            return i;
    }
    return -1;
}

} // namespace

int64_t ThreadProcessorUs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

CPreemptTimer::CPreemptTimer(Hook hook) {
    m_slot = TakeSlot();
    if (m_slot >= 0) {
        g_slots[m_slot].hook.store(hook, std::memory_order_release);
        m_running = &g_slots[m_slot].running;
    }
}

CPreemptTimer::~CPreemptTimer() {
    if (m_slot < 0)
        return;
    Unbind();
    g_slots[m_slot].used.store(false, std::memory_order_release);
}

// With m_mutex held, or from the destructor.
void CPreemptTimer::Unbind() {
    TSlot& s = g_slots[m_slot];
    s.running.store(nullptr, std::memory_order_release);
    s.tid.store(0, std::memory_order_release);
    if (m_tid != 0)
        timer_delete(m_timer); // a signal it already queued finds the slot empty
    m_tid = 0;
    m_armed = false;
}

bool CPreemptTimer::Bind() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tid != 0) {
        if (m_tid == ThreadId())
            return true;
        if (ThreadRuns(m_tid))
            return false;
        Unbind(); // the engine thread has ended: the next thread to step is the engine thread
    }
    const int sig = Signal();
    if (m_slot < 0 || sig == 0 || SignalBlocked(sig)) // a thread that blocks it would never be interrupted
        return false;
    sigevent ev;
    memset(&ev, 0, sizeof ev);
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = sig;
    ev.sigev_value.sival_ptr = &g_slots[m_slot];
    ev._sigev_un._tid = ThreadId();
    if (timer_create(CLOCK_MONOTONIC, &ev, &m_timer) != 0)
        return false;
    m_tid = ThreadId();
    g_slots[m_slot].tid.store(m_tid, std::memory_order_release);
    return true;
}

// Only on the engine thread: a slice run elsewhere must get no signal meant for that thread.
void CPreemptTimer::Arm(lua_State* co, int64_t us, int baseMask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tid == 0 || m_tid != ThreadId())
        return;
    TSlot& s = g_slots[m_slot];
    s.baseMask.store(baseMask, std::memory_order_relaxed);
    s.setLast.store(false, std::memory_order_relaxed);
    s.running.store(co, std::memory_order_release);
    if (us < 1)
        us = 1;
    itimerspec spec;
    memset(&spec, 0, sizeof spec);
    spec.it_value.tv_sec = time_t(us / 1000000);
    spec.it_value.tv_nsec = long(us % 1000000) * 1000;
    // Again every millisecond until disarmed: a hook that could not yield, or a signal that came early.
    spec.it_interval.tv_nsec = 1000000;
    m_armed = timer_settime(m_timer, 0, &spec, nullptr) == 0;
}

void CPreemptTimer::Disarm() {
    if (m_slot >= 0)
        g_slots[m_slot].running.store(nullptr, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tid == 0 || !m_armed)
        return;
    itimerspec spec;
    memset(&spec, 0, sizeof spec);
    timer_settime(m_timer, 0, &spec, nullptr);
    m_armed = false;
}

// A signal straight to the engine thread: a timer set to expire at once would first interrupt this
// processor.
void CPreemptTimer::Poke() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tid == 0 || !g_slots[m_slot].running.load(std::memory_order_acquire))
        return;
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_signo = Signal();
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_ptr = &g_slots[m_slot];
    syscall(SYS_rt_tgsigqueueinfo, getpid(), m_tid, Signal(), &info);
}

} // namespace kvrt
