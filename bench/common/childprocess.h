// A process of our own started by a benchmark: a server it talks to (started, told ready by a first line
// on its standard output, stopped at the end) or a reference program timed from start to exit.
#pragma once
#include <string>
#include <vector>

namespace kvbench {

class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() { Stop(); }

    // Starts argv[0] (a path) with its standard output to `outFile` ("" = a pipe read by WaitLine).
    bool Start(const std::vector<std::string>& argv, const std::string& outFile = "");
    // The next line the child writes on the pipe; "" when it ended or `timeoutMs` passed first.
    std::string WaitLine(int timeoutMs);
    // Waits for the end; returns the exit status (-1 when it did not end normally).
    int Wait();
    int Pid() const { return m_pid; } // -1 before the start
    // SIGTERM, then the wait.
    void Stop();

    // Starts, waits for the end and returns the wall seconds; -1 when it could not start or failed.
    static double TimeRun(const std::vector<std::string>& argv, const std::string& outFile = "/dev/null");

private:
    int m_pid = -1;
    int m_pipe = -1;
    std::string m_pending;
};

// The path of the running program, for starting a helper mode of it.
std::string SelfPath();

// The reference interpreter: `luaText` (a translated script that sets the global `result`) run by the
// lua5.4 program, its files in the folder `dir`; returns the wall seconds (-1: failed). LuaResult gives
// the result the last run wrote, as "%.14g" text.
double TimeLua(const std::string& luaText, const std::string& dir);
std::string LuaResult(const std::string& dir);

} // namespace kvbench
