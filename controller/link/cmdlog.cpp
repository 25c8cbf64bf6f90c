// The command log. One lock keeps each line whole when several threads log at once; switching the mode
// closes the target of the previous mode, so no file stays open behind the pipe and the reverse. A line the
// file cannot take (full disk) is dropped whole, the lines before it stay, and the debugger output says so
// once when dropping starts and again, with the count, when lines reach the file again.
#include "cmdlog.h"

#include "../include/vyl_ziv20.h"
#include "platform/debugout.h"
#include "platform/logfile.h"
#include "platform/logpipe.h"
#include "transport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vyl {

std::atomic<int16_t> g_cmdLogMode{kLogOff};

namespace {

constexpr int kLineMax = 512;

struct CmdLog {
    std::mutex mutex;
    platform::CLogFile file;
    char fileName[64] = {};
    unsigned long dropped = 0; // lines the file could not take since the last one it took
    platform::CLogPipe pipe;
};

CmdLog*& CmdLogSlot() {
    static CmdLog* log = new CmdLog; // outlives every static destructor; released by the library's unload
    return log;
}

CmdLog& L() {
    return *CmdLogSlot();
}

// Closes the file and the pipe; the transport trace goes off only with mode 0 and at unload. Called with
// the lock held.
void CloseTargets(CmdLog& log, bool traceToo = false) {
    log.file.Close();
    log.dropped = 0;
    log.pipe.Close();
    if (traceToo)
        TransportTraceEnable(false);
}

int16_t OpenFile(CmdLog& log, const char* name) {
    char copy[64] = {};
    strncpy(copy, name ? name : "", sizeof copy - 1);
    switch (log.file.Open(copy)) { // a fresh mode 2 starts an empty file
    case platform::CLogFile::kCannotCreate: return 12;
    case platform::CLogFile::kCannotAppend: return 13;
    default: break;
    }
    log.pipe.Close(); // the previous target goes only once the file is there
    log.dropped = 0;
    memcpy(log.fileName, copy, sizeof copy);
    return 0;
}

void WriteFileLine(CmdLog& log, const char* line, size_t n) {
    if (!log.file.IsOpen())
        return;
    char note[160];
    if (!log.file.Append(line, n)) {
        if (log.dropped++ == 0) {
            snprintf(note, sizeof note, "command log: %s cannot take more lines; lines are dropped\r\n",
                     log.fileName);
            platform::DebugOutput(note);
        }
        return;
    }
    if (log.dropped > 0) {
        snprintf(note, sizeof note, "command log: %s takes lines again after %lu dropped\r\n", log.fileName,
                 log.dropped);
        platform::DebugOutput(note);
        log.dropped = 0;
    }
}

void WriteLine(CmdLog& log, const char* line, size_t n) {
    switch (g_cmdLogMode.load()) {
    case kLogFile: WriteFileLine(log, line, n); break;
    case kLogPipe: log.pipe.Write(line, n); break;
    case kLogDebug: platform::DebugOutput(line); break;
    default: break;
    }
}

bool EndsWithCrLf(const char* text) {
    const size_t n = strlen(text);
    return n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n';
}

void VLogPrintf(const char* format, va_list ap) {
    char line[kLineMax];
    int n = vsnprintf(line, sizeof line, format, ap);
    if (n < 0)
        return;
    if (n >= kLineMax) {
        // Over-long lines are cut to the buffer; a line keeps its CR LF so the next one starts on its own.
        n = kLineMax - 1;
        if (EndsWithCrLf(format)) {
            line[n - 2] = '\r';
            line[n - 1] = '\n';
        }
    }
    CmdLog& log = L();
    std::lock_guard<std::mutex> lock(log.mutex);
    WriteLine(log, line, size_t(n));
}

} // namespace

int16_t CmdLogMode() { return g_cmdLogMode.load(); }

void CmdLogPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    VLogPrintf(format, ap);
    va_end(ap);
}

int16_t CmdLogSetMode(int16_t mode, const char* name) {
    CmdLog& log = L();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (mode == g_cmdLogMode.load())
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
    g_cmdLogMode = mode;
    return result;
}

void CmdLogReset() {
    CmdLogClose();
    g_cmdLogMode = kLogOff;
    CmdLog* old = CmdLogSlot();
    CmdLogSlot() = new CmdLog;
    delete old;
}

void CmdLogRelease() {
    g_cmdLogMode = kLogOff;
    delete CmdLogSlot();
    CmdLogSlot() = nullptr;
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
