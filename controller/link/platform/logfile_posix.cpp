// CLogFile on POSIX: O_APPEND writes; a short write is undone with ftruncate to the last whole line.
#include "logfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyl::platform {

CLogFile::OpenResult CLogFile::Open(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return kCannotCreate;
    close(fd);
    fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return kCannotAppend;
    Close();
    m_fd = fd;
    struct stat st;
    m_size = fstat(fd, &st) == 0 ? st.st_size : 0;
    return kOpened;
}

bool CLogFile::Append(const char* line, size_t n) {
    if (m_fd < 0)
        return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(m_fd, line + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += size_t(w);
    }
    if (done == n) {
        m_size += (long long)n;
        return true;
    }
    if (done > 0 && ftruncate(m_fd, off_t(m_size)) != 0) {
        // The part of the line stays; count it so the next line still lands after it.
        m_size += (long long)done;
    }
    return false;
}

void CLogFile::Close() {
    if (m_fd >= 0) {
        fsync(m_fd); // the lines of a closed log outlive a power cut
        close(m_fd);
        m_fd = -1;
    }
    m_size = 0;
}

} // namespace vyl::platform
