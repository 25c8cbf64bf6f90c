// FIFO writer that never blocks and never lets SIGPIPE reach the host program.
#include "logpipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyl::platform {

const char* LogPipePath() {
    const char* env = getenv("VYL_CMDLOG_PIPE");
    return env && *env ? env : "/tmp/CMD_LOG_Pipe";
}

bool CLogPipe::Create() {
    const char* path = LogPipePath();
    struct stat st{};
    if (stat(path, &st) == 0) {
        m_created = S_ISFIFO(st.st_mode);
    } else {
        m_created = mkfifo(path, 0666) == 0;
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
        m_fd = open(LogPipePath(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
