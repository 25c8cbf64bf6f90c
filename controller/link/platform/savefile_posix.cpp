// CSaveFile on POSIX: mkstemp in the target's folder, write(2) until every byte is taken, fsync, close and
// rename(2), which replaces the target in one step, then fsync on the folder, which makes the new name last.
#include "savefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyl::platform {

namespace {

FolderSyncSeam g_folderSyncSeam = nullptr;

// fsync on the folder of path; 0 or the errno. A file system that cannot sync a folder (EINVAL) keeps its
// entries by its own rules.
int SyncFolderOf(const char* path) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", path);
    char* slash = strrchr(folder, '/');
    if (!slash)
        snprintf(folder, sizeof folder, ".");
    else
        slash[slash == folder ? 1 : 0] = 0;
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    while (fd >= 0 && fsync(fd) != 0) {
        if (errno != EINTR) {
            error = errno == EINVAL ? 0 : errno;
            break;
        }
    }
    if (fd >= 0)
        close(fd);
    if (g_folderSyncSeam)
        g_folderSyncSeam(folder, error);
    return error;
}

} // namespace

void SetFolderSyncSeam(FolderSyncSeam seam) {
    g_folderSyncSeam = seam;
}

bool CSaveFile::Create(const char* path) {
    Discard();
    m_failed = false;
    if (!path || !*path || strlen(path) >= sizeof m_path)
        return false;
    char real[PATH_MAX];
    struct stat old;
    const bool exists = stat(path, &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        m_fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
        return m_fd >= 0;
    }
    snprintf(m_path, sizeof m_path, "%s", exists && realpath(path, real) ? real : path);
    snprintf(m_temp, sizeof m_temp, "%s.XXXXXX", m_path);
    m_fd = mkstemp(m_temp);
    if (m_fd < 0) {
        m_temp[0] = 0;
        return false;
    }
    fchmod(m_fd, exists ? (old.st_mode & 07777) : 0644); // as the old file, or as fopen would have made it
    return true;
}

bool CSaveFile::Write(const void* data, size_t n) {
    if (m_fd < 0 || m_failed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(m_fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            m_failed = true;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool CSaveFile::Commit() {
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && (!m_temp[0] || fsync(m_fd) == 0);
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!m_temp[0]) // written directly
        return ok;
    if (ok && rename(m_temp, m_path) == 0) {
        m_temp[0] = 0;
        return SyncFolderOf(m_path) == 0;
    }
    Discard();
    return false;
}

void CSaveFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_temp[0]) {
        unlink(m_temp);
        m_temp[0] = 0;
    }
}

} // namespace vyl::platform
