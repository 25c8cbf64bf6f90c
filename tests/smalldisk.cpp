// CSmallDisk: mount(2) of a 1 MiB tmpfs on a fresh temporary folder, detached again at the end.
#include "smalldisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr const char* kOptions = "size=1m,mode=0755";
}

CSmallDisk::~CSmallDisk() {
    // m_dir is destroyed after this body and deletes its folder, so the tmpfs has to leave it
    // first. MNT_DETACH works even while files on it are still open.
    if (m_mounted)
        umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
}

QString CSmallDisk::Mount() {
    if (qgetenv("KV_IN_MOUNTNS") != "1")
        return "not in a private mount namespace (the test runs through cmake/mountns-run.sh, which found "
               "none)";
    const QByteArray path = m_dir.path().toLocal8Bit();
    if (!m_dir.isValid() || mount("tmpfs", path.constData(), "tmpfs", 0, kOptions) != 0)
        return QString("tmpfs cannot be mounted: ") + strerror(errno);
    m_mounted = true;
    return QString();
}

bool CSmallDisk::Fill() {
    const int fd = open(Path("filler").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    // n keeps its size after a write that took bytes and halves after one that did not: 4096,
    // 2048, down to 1, then 0 ends the loop.
    for (size_t n = sizeof block; n > 0;) // big blocks first, then single bytes, until nothing fits
        if (write(fd, block, n) <= 0)
            n /= 2;
    // Read before close, which may overwrite the errno left by the last refused write.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

bool CSmallDisk::MakeReadOnly() {
    return mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, kOptions) ==
           0;
}
