// The controller's small file system: a folder of the PC stands in for the controller's disk. Every
// name is confined to that folder: relative names (with "/" or "\" as separators) and absolute paths
// inside it are accepted; anything that climbs out, also through a symbolic link, is refused. Names
// whose last part begins with "." are the disk's own (settings) and are neither listed nor reachable
// from outside.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kvm {

enum DiskResult : int {
    kDiskOk = 0,
    kDiskBadName = 1,  // empty, outside the folder, or reserved
    kDiskMissing = 2,  // no such file
    kDiskIo = 3,       // read or write failed
    kDiskTooLarge = 4, // above the size limit given
};

class CVirtualDisk {
public:
    explicit CVirtualDisk(std::string root); // created when missing
    const std::string& Root() const { return m_root; }

    // The native path of a file name, or kDiskBadName.
    int Resolve(const std::string& name, std::string* path) const;
    // The native path of a folder name ("" = the disk itself).
    int ResolveDir(const std::string& name, std::string* path) const;

    int ReadAll(const std::string& name, size_t maxBytes, std::vector<uint8_t>* data) const;
    // Writes through a temporary file in the same folder and a rename, so a file is never half-written.
    int WriteAll(const std::string& name, const uint8_t* data, size_t n);
    int Remove(const std::string& name);
    bool Exists(const std::string& name) const;
    // Regular files of a folder, sorted by name, as "name/size/" pairs.
    int List(const std::string& dir, std::string* listing) const;

    // Internal files of the disk (names that begin with "."), for the run-time's own settings.
    std::string InternalPath(const char* leaf) const { return m_root + "/" + leaf; }

private:
    int Confine(const std::string& name, bool allowRoot, std::string* path) const;

    std::string m_root; // canonical, without a trailing slash
    mutable std::mutex m_mutex;
};

// Writes a file through a temporary sibling and a rename. Returns false on any failure (nothing changed).
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t n);

} // namespace kvm
