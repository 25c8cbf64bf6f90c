// KvSyncFolder on POSIX: fsync on the folder opened read-only.
#include "foldersync.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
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
