// The command log: one text line per export call, to a file, a named pipe or the debugger output.
#pragma once
#include <atomic>
#include <cstdint>

namespace vyl {

enum CmdLogMode : int16_t { kLogOff = 0, kLogTrace = 1, kLogFile = 2, kLogPipe = 3, kLogDebug = 4 };

// The log mode; apart from the log's other state so that every export tests it inline.
extern std::atomic<int16_t> g_cmdLogMode;

// True while the log mode is not 0; exports write their line only then.
inline bool CmdLogOn() {
    return g_cmdLogMode.load(std::memory_order_relaxed) != kLogOff;
}
int16_t CmdLogMode();
void CmdLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int16_t CmdLogSetMode(int16_t mode, const char* name);
void CmdLogClose();
void CmdLogReset(); // mode 0, nothing open; part of LibStateReset (lib/lifetime.h)
void CmdLogRelease(); // library unload, after CmdLogClose: the log's state goes

} // namespace vyl

// Writes an export's log line while the log is on.
#define VYL_LOG(...)                                                                                        \
    do {                                                                                                    \
        if (::vyl::CmdLogOn())                                                                              \
            ::vyl::CmdLogPrintf(__VA_ARGS__);                                                               \
    } while (0)
