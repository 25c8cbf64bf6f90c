// Default options for the programs of a ThreadSanitizer build, linked into each of them so that the first
// race report stops the test however it is started (CTest, test discovery, by hand).
// Exported: the programs are built with hidden visibility, and the sanitizer runtime looks them up.
#include <pthread.h>
#include <setjmp.h>
#include <time.h>

extern "C" {

__attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

// The sanitizer runtime of this compiler does not see pthread_mutex_clocklock (what the standard
// library's timed mutexes call for a steady-clock wait), so it would take every such lock for an unlock
// of a free mutex and every access under it for a race. The same wait through pthread_mutex_timedlock,
// which it does see, with the deadline moved to the real-time clock.
__attribute__((visibility("default"))) int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                                                                   const struct timespec* deadline)
{
    struct timespec at = *deadline;
    if (clock != CLOCK_REALTIME) {
        struct timespec now, real;
        clock_gettime(clock, &now);
        clock_gettime(CLOCK_REALTIME, &real);
        long long ns = (at.tv_sec - now.tv_sec + real.tv_sec) * 1000000000LL + at.tv_nsec - now.tv_nsec +
                       real.tv_nsec;
        at.tv_sec = time_t(ns / 1000000000LL);
        at.tv_nsec = long(ns % 1000000000LL);
    }
    return pthread_mutex_timedlock(mutex, &at);
}

// Lua raises its errors by the checked long jump (__longjmp_chk) of the C library it was built against,
// which this compiler's sanitizer runtime does not see: every error leaves the frames it jumped over on the
// runtime's own call stack, and a script that raises some hundred thousand errors (a pcall in a loop)
// overflows it and crashes the program inside the runtime. The same jump through longjmp, which it sees.
__attribute__((visibility("default"), noreturn)) void __longjmp_chk(struct __jmp_buf_tag env[1], int value)
{
    longjmp(env, value);
}
}
