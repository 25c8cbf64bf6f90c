// Debugger output on standard error, converted from GBK to UTF-8.
#include "debugout.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <unistd.h>

namespace vyl::platform {

namespace {
std::atomic<DebugSink> g_sink{nullptr};

void WriteStderr(const char* text) {
    char out[8192];
    size_t inLeft = strlen(text), outLeft = sizeof out - 1;
    char* in = const_cast<char*>(text);
    char* dst = out;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == (iconv_t)-1 || iconv(cd, &in, &inLeft, &dst, &outLeft) == (size_t)-1) {
        // Not valid GBK: pass the bytes through as they are.
        dst = out;
        size_t n = strlen(text) < sizeof out - 1 ? strlen(text) : sizeof out - 1;
        memcpy(out, text, n);
        dst += n;
    }
    if (cd != (iconv_t)-1)
        iconv_close(cd);
    ssize_t ignored = write(STDERR_FILENO, out, size_t(dst - out));
    (void)ignored;
}
} // namespace

void DebugOutput(const char* text) {
    DebugSink sink = g_sink.load();
    if (sink)
        sink(text);
    else
        WriteStderr(text);
}

DebugSink SetDebugSink(DebugSink sink) { return g_sink.exchange(sink); }

} // namespace vyl::platform
