// A small tmpfs of a test's own, mounted in the private mount namespace that cmake/mountns-run.sh gives each
// case: it can be filled to the last byte or turned read-only without touching the machine's disks.
#pragma once
#include <QString>
#include <QTemporaryDir>

class CSmallDisk {
public:
    ~CSmallDisk();
    // Empty when the disk is mounted, else why it cannot be (no private mount namespace, no rights).
    QString Mount();
    QString Path(const QString& rel) const { return m_dir.path() + "/" + rel; }
    // Writes a filler file until the disk refuses another byte; false when it never did.
    bool Fill();
    // Remounts the disk read-only; false (with errno) when the kernel refuses.
    bool MakeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
