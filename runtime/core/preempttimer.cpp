#include "core/preempttimer.h"

#include <lua.hpp>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvrt {

namespace {

int Signal() {
    return SIGRTMIN + 7;
}

void InstallHandler(void (*handler)(int, siginfo_t*, void*)) {
    static std::once_flag once;
    std::call_once(once, [handler] {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = handler;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(Signal(), &sa, nullptr);
    });
}

pid_t ThreadId() {
    thread_local const pid_t tid = pid_t(syscall(SYS_gettid));
    return tid;
}

// The system reuses a thread id once its thread has ended; this token is never reused, so a timer bound to
// an ended thread (whose signals go nowhere) is never taken for the calling thread's.
uint64_t ThreadToken() {
    static std::atomic<uint64_t> next{0};
    thread_local const uint64_t token = ++next;
    return token;
}

} // namespace

CPreemptTimer::CPreemptTimer(Hook hook) : m_hook(hook) {
    InstallHandler([](int sig, siginfo_t* info, void* ctx) { OnSignal(sig, info, ctx); });
}

CPreemptTimer::~CPreemptTimer() {
    Unbind();
}

void CPreemptTimer::OnSignal(int, void* info, void*) {
    auto* self = static_cast<CPreemptTimer*>(static_cast<siginfo_t*>(info)->si_value.sival_ptr);
    if (!self)
        return;
    lua_State* co = self->m_running.load(std::memory_order_acquire);
    if (co)
        lua_sethook(co, self->m_hook, LUA_MASKCOUNT | self->m_baseMask.load(std::memory_order_relaxed), 1);
}

// The timer stays with the thread between slices: creating and deleting one costs more system calls than a
// hand-over of the engine is worth.
bool CPreemptTimer::Bind() {
    // A thread that blocks the signal would never be interrupted: it keeps the count hook instead.
    sigset_t current;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0 || sigismember(&current, Signal())) {
        Unbind();
        return false;
    }
    const pid_t tid = ThreadId();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bound && m_token == ThreadToken())
            return true;
    }
    Unbind();
    std::lock_guard<std::mutex> lock(m_mutex);
    sigevent ev;
    memset(&ev, 0, sizeof ev);
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = Signal();
    ev.sigev_value.sival_ptr = this;
    ev._sigev_un._tid = tid;
    m_bound = timer_create(CLOCK_MONOTONIC, &ev, &m_timer) == 0;
    m_tid = m_bound ? tid : 0;
    m_token = m_bound ? ThreadToken() : 0;
    return m_bound;
}

void CPreemptTimer::Unbind() {
    Disarm();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bound)
        return;
    timer_delete(m_timer);
    m_bound = false;
    m_tid = 0;
    m_token = 0;
}

void CPreemptTimer::Arm(lua_State* co, int64_t us, int baseMask) {
    m_baseMask.store(baseMask, std::memory_order_relaxed);
    m_running.store(co, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bound)
        return;
    itimerspec spec;
    memset(&spec, 0, sizeof spec);
    if (us < 1)
        us = 1;
    spec.it_value.tv_sec = time_t(us / 1000000);
    spec.it_value.tv_nsec = long(us % 1000000) * 1000;
    spec.it_interval.tv_nsec =
        1000000; // again every millisecond until disarmed (a hook that could not yield)
    m_armed = timer_settime(m_timer, 0, &spec, nullptr) == 0;
}

void CPreemptTimer::Quiet() {
    m_running.store(nullptr, std::memory_order_release);
}

void CPreemptTimer::Disarm() {
    Quiet();
    std::lock_guard<std::mutex> lock(m_mutex);
    Stop();
}

void CPreemptTimer::Settle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_token == ThreadToken() && !m_running.load(std::memory_order_acquire))
        Stop();
}

void CPreemptTimer::Stop() {
    if (!m_bound || !m_armed)
        return;
    itimerspec spec;
    memset(&spec, 0, sizeof spec);
    timer_settime(m_timer, 0, &spec, nullptr);
    m_armed = false;
}

// A signal straight to the thread: a timer set to expire at once would first interrupt this processor.
void CPreemptTimer::Poke() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bound || !m_running.load(std::memory_order_acquire))
        return;
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_signo = Signal();
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_ptr = this;
    syscall(SYS_rt_tgsigqueueinfo, getpid(), m_tid, Signal(), &info);
}

} // namespace kvrt
