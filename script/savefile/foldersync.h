// The operating-system calls of the save helpers. A folder's own fsync: after a rename the new name
// reaches the disk only with it, so until then a power cut can bring the old file back although its
// replacement was reported saved.
#pragma once
#include <QString>

// True when the folder's entries are on the disk.
bool KvSyncFolder(const QString& folder);

// False only when no process of that id runs on this machine.
bool KvProcessRunning(qint64 pid);

// A descriptor for writing the existing non-regular file at path (a device, a pipe), or -1. Never waits
// for a pipe's reader: a pipe nobody reads gives -1; the descriptor itself blocks as usual.
int KvOpenWriteNoWait(const QString& path);
void KvCloseFd(int fd);
