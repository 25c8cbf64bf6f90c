// FIFO writer that never blocks and never lets SIGPIPE reach the host program.
#include "logpipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vyl::platform {

namespace {
// A folder only this user can change: a real folder (not a link), owned by the user, writable by no group
// and no other user. In anything else another user could swap the pipe for one of their own.
bool IsPrivateFolder(const std::string& dir) {
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

// The log shows every command a program sends: only its own user may read it, so the pipe lies in the
// user's private runtime folder and is made 0600. Without one, the user's own cache folder (made 0700)
// stands in, where a reader finds it too, but only while that folder is private; otherwise, or without a
// home, there is no pipe and lines are dropped.
std::string LogPipePath() {
    const char* env = getenv("VYL_CMDLOG_PIPE");
    if (env && *env)
        return env;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/CMD_LOG_Pipe";
    const char* cache = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    std::string dir;
    if (cache && cache[0] == '/')
        dir = cache;
    else if (home && home[0] == '/')
        dir = std::string(home) + "/.cache";
    else
        return std::string();
    mkdir(dir.c_str(), 0700);
    dir += "/korvane";
    mkdir(dir.c_str(), 0700);
    return IsPrivateFolder(dir) ? dir + "/CMD_LOG_Pipe" : std::string();
}

bool CLogPipe::Create() {
    const std::string path = LogPipePath();
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        // A FIFO someone else left there (or a link to one) would hand our commands to them.
        m_created = S_ISFIFO(st.st_mode) && st.st_uid == geteuid();
        if (m_created && (st.st_mode & 077) != 0)
            m_created = chmod(path.c_str(), 0600) == 0;
    } else {
        m_created = mkfifo(path.c_str(), 0600) == 0;
    }
    return m_created;
}

namespace {
// Writes with SIGPIPE blocked in this thread, and swallows a SIGPIPE the write raised.
ssize_t WriteNoSigpipe(int fd, const char* data, size_t n) {
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t r = write(fd, data, n);
    if (r < 0 && errno == EPIPE) {
        timespec zero{};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return r;
}
} // namespace

void CLogPipe::Write(const char* data, size_t n) {
    if (!m_created)
        return;
    if (m_fd < 0) {
        // Fails with ENXIO while no reader has the FIFO open: the line is dropped.
        m_fd = open(LogPipePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return;
    }
    if (WriteNoSigpipe(m_fd, data, n) < 0 && errno == EPIPE) {
        close(m_fd); // the reader went away; reopen when the next one comes
        m_fd = -1;
    }
}

void CLogPipe::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_created = false;
}

} // namespace vyl::platform
