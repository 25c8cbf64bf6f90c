// The operating-system calls of the save helpers. A folder's own fsync: after a rename the new name
// reaches the disk only with it, so until then a power cut can bring the old file back although its
// replacement was reported saved.
#pragma once
#include <QString>

// True when the folder's entries are on the disk.
bool KvSyncFolder(const QString& folder);

// False only when no process of that id runs on this machine.
bool KvProcessRunning(qint64 pid);
