// Child processes of the benchmarks through posix_spawn.
#include "childprocess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs, reads their output and times them. Start spawns the child with its standard
// output on a pipe or in a file, WaitLine cuts the pipe's bytes into lines, and Wait reaps the
// child and closes the pipe. Stop adds a SIGTERM before that wait and also runs at the beginning
// of Start, so one object holds at most one child. TimeRun wraps a whole run, and TimeLua and
// LuaResult build on it, sharing the file "out" in the given folder.
extern char** environ;

namespace kvbench {

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::string& outFile) {
    Stop();
    int fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes on
    // its standard output stays open.
    if (outFile.empty() && pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outFile.empty())
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end, or WaitLine would never see the end of the output after
    // the child exits.
    if (outFile.empty())
        close(fds[1]);
    if (r != 0) {
        if (fds[0] >= 0)
            close(fds[0]);
        return false;
    }
    m_pid = pid;
    m_pipe = fds[0];
    return true;
}

std::string CChildProcess::WaitLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered text is searched before reading, since one read may bring several lines. An
        // unfinished line stays in m_pending for the next call.
        const size_t nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{m_pipe, POLLIN, 0};
        if (m_pipe < 0 || left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            return "";
        char buf[256];
        const ssize_t n = read(m_pipe, buf, sizeof buf);
        if (n <= 0)
            return "";
        m_pending.append(buf, size_t(n));
    }
}

int CChildProcess::Wait() {
    if (m_pid < 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgetting the pid makes a later Wait or Stop do nothing, rather than act on a number the
    // system may have reused.
    m_pid = -1;
    if (m_pipe >= 0)
        close(m_pipe);
    m_pipe = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CChildProcess::Stop() {
    // The check matters: kill with -1 would signal every process the caller may reach.
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
    Wait();
}

double CChildProcess::TimeRun(const std::vector<std::string>& argv, const std::string& outFile) {
    CChildProcess p;
    const auto t0 = std::chrono::steady_clock::now();
    if (!p.Start(argv, outFile))
        return -1;
    const int status = p.Wait();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return status == 0 ? s : -1;
}

std::string SelfPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

double TimeLua(const std::string& luaText, const std::string& dir) {
    const std::string file = dir + "/plain.lua";
    {
        std::ofstream out(file);
        // The leading newline keeps the added line apart from a last script line that ends in a
        // comment.
        out << luaText << "\nio.write(string.format('%.14g', result))\n";
        // The flush reports a failed write here, and the closing brace closes the file before the
        // interpreter opens it.
        if (!out.flush())
            return -1;
    }
    return CChildProcess::TimeRun({"/usr/bin/lua5.4", file}, dir + "/out");
}

std::string LuaResult(const std::string& dir) {
    std::ifstream in(dir + "/out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace kvbench
