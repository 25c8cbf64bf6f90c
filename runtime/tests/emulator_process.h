// The controller-emulator program as a child process (of a test or the measuring program): started on a
// loopback address, ready once it prints its "ready" line, ended by SIGTERM with a bound on the wait.
#pragma once
#include <chrono>
#include <climits>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvrt::test {

class CEmulatorProcess {
public:
    CEmulatorProcess() = default;
    CEmulatorProcess(const CEmulatorProcess&) = delete;
    CEmulatorProcess& operator=(const CEmulatorProcess&) = delete;
    ~CEmulatorProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the program found beside the running one; true once it is ready (within 10 s).
    pid_t Pid() const { return m_pid; }
    bool Start(const char* ip = "127.0.0.2") {
        int out[2];
        if (pipe(out) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string exe = ProgramFolder() + "/controller-emulator";
            execl(exe.c_str(), exe.c_str(), "--ip", ip, nullptr);
            _exit(127);
        }
        close(out[1]);
        pollfd pfd{out[0], POLLIN, 0};
        char buf[64] = {};
        const bool ready = poll(&pfd, 1, 10000) == 1 && read(out[0], buf, sizeof buf - 1) > 0;
        close(out[0]);
        return ready && std::string(buf).rfind("ready", 0) == 0;
    }

    // SIGTERM, then the exit status (128 + signal when a signal ended it); -1 when it was still running
    // after `bound` (the destructor then kills it). The wait is on the process's own descriptor, which
    // becomes readable the moment it exits.
    int Terminate(std::chrono::steady_clock::duration bound) {
        kill(m_pid, SIGTERM);
        const int fd = int(syscall(SYS_pidfd_open, m_pid, 0));
        if (fd < 0)
            return -1;
        pollfd pfd{fd, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
        const bool ended = poll(&pfd, 1, int(ms)) == 1;
        close(fd);
        int status = 0;
        if (!ended || waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static std::string ProgramFolder() {
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        const std::string p(path, size_t(n > 0 ? n : 0));
        return p.substr(0, p.rfind('/'));
    }

private:
    pid_t m_pid = -1;
};

} // namespace kvrt::test
