/* The standard streams of the interpreter's archive inside the shared run-time.
 *
 * The archive is built for programs, not shared libraries: its references to the C library's stdin, stdout
 * and stderr cannot be resolved from a shared library. The shared run-time therefore holds hidden variables
 * of those names, which its copy of the interpreter uses instead, set to the C library's streams when the
 * library is loaded. Nothing else in the library refers to them (the run-time writes through its own
 * output queue). */
#define _GNU_SOURCE
#include <dlfcn.h>

__attribute__((visibility("hidden"))) void* stdin;
__attribute__((visibility("hidden"))) void* stdout;
__attribute__((visibility("hidden"))) void* stderr;

static void* Stream(const char* name) {
    void** p = (void**)dlsym(RTLD_DEFAULT, name); /* the process's own: ours are not exported */
    return p ? *p : 0;
}

__attribute__((constructor)) static void TakeStreams(void) {
    stdin = Stream("stdin");
    stdout = Stream("stdout");
    stderr = Stream("stderr");
}
