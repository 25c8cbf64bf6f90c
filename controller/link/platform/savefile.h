// A file replaced whole or not at all: the new bytes go to a temporary file in the target's folder, every
// write, the flush and the close are checked, and only then is the temporary file renamed over the target
// and the folder fsynced, so a save reported done survives a power cut.
// A symbolic link is followed (the file it names is replaced); a target that is no regular file (a device,
// a pipe) is written directly, since a rename would put a plain file in its place.
#pragma once
#include <cstddef>

namespace vyl::platform {

class CSaveFile {
public:
    CSaveFile() = default;
    ~CSaveFile() { Discard(); }
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    // Makes the temporary file beside path; false when the folder cannot take it (missing, read-only).
    bool Create(const char* path);
    // False once any write came up short; later writes are refused.
    bool Write(const void* data, size_t n);
    // Puts the written bytes in place of the target; false (target untouched) when anything failed.
    bool Commit();
    // Drops the temporary file; the target keeps its old bytes.
    void Discard();

private:
    int m_fd = -1;
    bool m_failed = false;
    char m_path[4096] = {};
    char m_temp[4096 + 16] = {};
};

// Test seam: called with the folder after each rename once its fsync returned (0 or the errno). Null:
// nothing is called.
using FolderSyncSeam = void (*)(const char* folder, int error);
void SetFolderSyncSeam(FolderSyncSeam seam);

} // namespace vyl::platform
