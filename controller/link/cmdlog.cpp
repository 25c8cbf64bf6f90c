// The command log. One lock keeps each line whole when several threads log at once; switching the mode
// closes the target of the previous mode, so no file stays open behind the pipe and the reverse.
#include "cmdlog.h"

#include "../include/vyl_ziv20.h"
#include "platform/debugout.h"
#include "platform/logpipe.h"
#include "transport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vyl {

namespace {

constexpr int kLineMax = 512;

struct CmdLog {
    std::mutex mutex;
    std::atomic<int16_t> mode{kLogOff};
    FILE* file = nullptr;
    char fileName[64] = {};
    platform::CLogPipe pipe;
};

CmdLog& L() {
    static CmdLog* log = new CmdLog; // outlives every static destructor; closed by LibDetach
    return *log;
}

// Closes the file and the pipe; the transport trace goes off only with mode 0 and at unload. Called with
// the lock held.
void CloseTargets(CmdLog& log, bool traceToo = false) {
    if (log.file) {
        fflush(log.file);
        fclose(log.file);
        log.file = nullptr;
    }
    log.pipe.Close();
    if (traceToo)
        TransportTraceEnable(false);
}

int16_t OpenFile(CmdLog& log, const char* name) {
    char copy[64] = {};
    strncpy(copy, name ? name : "", sizeof copy - 1);
    FILE* f = fopen(copy, "wb"); // a fresh mode 2 starts an empty file
    if (!f)
        return 12;
    fclose(f);
    f = fopen(copy, "ab");
    if (!f)
        return 13;
    CloseTargets(log);
    memcpy(log.fileName, copy, sizeof copy);
    log.file = f;
    return 0;
}

void WriteLine(CmdLog& log, const char* line, size_t n) {
    switch (log.mode.load()) {
    case kLogFile:
        if (log.file) {
            fwrite(line, 1, n, log.file);
            fflush(log.file);
        }
        break;
    case kLogPipe: log.pipe.Write(line, n); break;
    case kLogDebug: platform::DebugOutput(line); break;
    default: break;
    }
}

void VLogPrintf(const char* format, va_list ap) {
    char line[kLineMax];
    int n = vsnprintf(line, sizeof line, format, ap);
    if (n < 0)
        return;
    if (n >= kLineMax)
        n = kLineMax - 1; // over-long lines are cut to the buffer
    CmdLog& log = L();
    std::lock_guard<std::mutex> lock(log.mutex);
    WriteLine(log, line, size_t(n));
}

} // namespace

bool CmdLogOn() { return L().mode.load(std::memory_order_relaxed) != kLogOff; }
int16_t CmdLogMode() { return L().mode.load(); }

void CmdLogPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    VLogPrintf(format, ap);
    va_end(ap);
}

int16_t CmdLogSetMode(int16_t mode, const char* name) {
    CmdLog& log = L();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (mode == log.mode.load())
        return 0;
    int16_t result = 0;
    switch (mode) {
    case kLogOff: CloseTargets(log, true); break;
    case kLogTrace:
        CloseTargets(log);
        TransportTraceEnable(true);
        break;
    case kLogFile:
        result = OpenFile(log, name);
        if (result != 0)
            return result; // the mode stays what it was
        break;
    case kLogPipe:
        CloseTargets(log);
        if (!log.pipe.Create())
            result = 14; // the mode still becomes 3; lines go nowhere
        break;
    case kLogDebug: CloseTargets(log); break;
    default:
        CloseTargets(log);
        result = 11;
        break;
    }
    log.mode = mode;
    return result;
}

void CmdLogClose() {
    CmdLog& log = L();
    std::lock_guard<std::mutex> lock(log.mutex);
    CloseTargets(log, true);
}

} // namespace vyl

VYL_API int16_t VYL_SetCmdDebug(int16_t mode, const char* name) { return vyl::CmdLogSetMode(mode, name); }

VYL_API int16_t VYL_GetCmdDebug(uint16_t* mode, void*) {
    if (mode)
        *mode = uint16_t(vyl::CmdLogMode());
    return 0;
}

VYL_API int16_t VYL_UserPrint(const char* format, ...) {
    if (!vyl::CmdLogOn() || !format)
        return 0;
    va_list ap;
    va_start(ap, format);
    vyl::VLogPrintf(format, ap);
    va_end(ap);
    return 0;
}
