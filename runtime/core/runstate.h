// The run states of the script run-time and the one place that changes them. Illegal transitions are
// refused (the caller gets false and the state stays).
//
//   NoProgram --load--> Ready --run--> Running <--halt/resume--> Halted
//   Running/Halted --end--> Ended, --stop or run error--> Aborted; Ended/Aborted --run--> Running
//   any state --load--> Ready (a run in progress is stopped first)
#pragma once
#include <cstdint>

namespace kvrt {

enum class ERunState : uint8_t { NoProgram, Ready, Running, Halted, Ended, Aborted };

const char* RunStateName(ERunState s);

class CRunState {
public:
    ERunState Get() const { return m_state; }
    bool Set(ERunState to);
    static bool Allowed(ERunState from, ERunState to);
    // The status record's runSts: 1 stopped, 2 running, 3 stopped by a stop command or an error,
    // 4 halted at a line under the debugger.
    int16_t RunSts() const;
    bool Active() const { return m_state == ERunState::Running || m_state == ERunState::Halted; }

private:
    ERunState m_state = ERunState::NoProgram;
};

} // namespace kvrt
