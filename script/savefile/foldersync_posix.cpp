// The save helpers' operating-system calls on POSIX: fsync on a folder opened read-only, kill(pid, 0), a
// non-blocking open for direct writes.
#include "foldersync.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

bool KvSyncFolder(const QString& folder) {
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int r;
    do
        r = fsync(fd);
    while (r != 0 && errno == EINTR);
    // A file system that cannot sync a folder (EINVAL) keeps its entries by its own rules.
    const bool ok = r == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

bool KvProcessRunning(qint64 pid) {
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

int KvOpenWriteNoWait(const QString& path) {
    // O_NONBLOCK makes the open of a pipe without a reader fail (ENXIO) instead of waiting; the writes
    // afterwards are ordinary blocking ones.
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void KvCloseFd(int fd) {
    close(fd);
}
