// Name confinement and file access of the controller's disk folder.
#include "machine/virtualdisk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvm {

namespace {

// Maps names to native paths below one root folder and works on the files there. A named operation
// first passes through Confine, by way of Resolve or ResolveDir, and goes on only with kDiskOk.
// SplitParts and Normalise work on text alone, while Canonical asks the file system and so settles
// symbolic links. Reading, writing, removing and listing take m_mutex once the name is resolved.
std::vector<std::string> SplitParts(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Lexical normalisation; false when ".." climbs above the start.
bool Normalise(const std::vector<std::string>& in, std::vector<std::string>* out) {
    out->clear();
    for (const std::string& p : in) {
        if (p == ".")
            continue;
        if (p == "..") {
            // "a/../b" gives "b", but "a/../../b" fails at the second "..", where nothing is left
            // to remove.
            if (out->empty())
                return false;
            out->pop_back();
            continue;
        }
        out->push_back(p);
    }
    return true;
}

std::string Canonical(const std::string& path) {
    char buf[PATH_MAX];
    // realpath needs an existing path. For a missing one the result is empty, which makes Confine
    // try the parent.
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool Within(const std::string& path, const std::string& root) {
    // The slash after the prefix keeps siblings out: with root "/d/disk", "/d/disk2/a" shares the
    // prefix but is not within.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t n) {
    const size_t slash = path.rfind('/');
    // The temporary file sits beside the target because rename cannot cross file systems. Its
    // leading dot also hides it from List: "a/b.txt" is written as "a/.b.txt.part~".
    const std::string tmp = slash == std::string::npos ? "." + path + ".part~"
                                                       : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".part~";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = (n == 0 || fwrite(data, 1, n, f) == n) && fflush(f) == 0;
    // fclose comes first so that the handle is released even after a failed write, and because a
    // write error may show only there. The rename runs last, so a failure before it leaves the old
    // file in place.
    if (fclose(f) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

CVirtualDisk::CVirtualDisk(std::string root) {
    // The folder must exist before Canonical can resolve it. An existing folder makes mkdir fail,
    // which is ignored.
    mkdir(root.c_str(), 0777);
    std::string canon = Canonical(root);
    m_root = canon.empty() ? root : canon;
    // Within expects a slash right after the root and Confine adds its own, so a trailing one must
    // go.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

// Confines a name to the disk: separators unified, the path normalised, the result inside the root, and
// the nearest existing ancestor inside the root once symbolic links are followed.
int CVirtualDisk::Confine(const std::string& name, bool allowRoot, std::string* path) const {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    const bool absolute = !n.empty() && n[0] == '/';
    std::vector<std::string> parts;
    if (absolute) {
        std::vector<std::string> all;
        if (!Normalise(SplitParts(n), &all))
            return kDiskBadName;
        std::string joined;
        for (const std::string& p : all)
            joined += "/" + p;
        if (joined.empty())
            joined = "/";
        if (!Within(joined, m_root))
            return kDiskBadName;
        // Leaves the part below the root: with root "/d", "/d/x/../a" was joined to "/d/a" and
        // becomes "/a" here.
        n = joined.substr(m_root.size());
    }
    if (!Normalise(SplitParts(n), &parts))
        return kDiskBadName;
    if (parts.empty() && !allowRoot)
        return kDiskBadName;
    std::string out = m_root;
    for (const std::string& p : parts) {
        // Applies to each part, so a folder that begins with a dot is refused too. SplitParts
        // drops empty parts, so p[0] is a real character.
        if (p[0] == '.')
            return kDiskBadName;
        out += "/" + p;
    }
    // A file yet to be written has no canonical path, so the loop climbs to the nearest path that
    // exists and tests that one. For "/d/new/a.txt" without a folder "new", it ends at "/d". A
    // linked folder that leads outside the root is refused here, although its text looked fine.
    for (std::string probe = out;; probe = Parent(probe)) {
        const std::string real = Canonical(probe);
        if (!real.empty()) {
            if (!Within(real, m_root))
                return kDiskBadName;
            break;
        }
        if (probe.size() <= m_root.size())
            break;
    }
    *path = out;
    return kDiskOk;
}

int CVirtualDisk::Resolve(const std::string& name, std::string* path) const {
    if (name.empty())
        return kDiskBadName;
    return Confine(name, false, path);
}

int CVirtualDisk::ResolveDir(const std::string& name, std::string* path) const {
    return Confine(name, true, path);
}

int CVirtualDisk::ReadAll(const std::string& name, size_t maxBytes, std::vector<uint8_t>* data) const {
    std::string path;
    if (const int r = Resolve(name, &path))
        return r;
    std::lock_guard<std::mutex> lock(m_mutex);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return kDiskMissing;
    // Tested before the buffer is sized, so a file over the limit costs no memory.
    if (size_t(st.st_size) > maxBytes)
        return kDiskTooLarge;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return kDiskIo;
    data->resize(size_t(st.st_size));
    const size_t got = data->empty() ? 0 : fread(data->data(), 1, data->size(), f);
    fclose(f);
    if (got != data->size())
        return kDiskIo;
    return kDiskOk;
}

int CVirtualDisk::WriteAll(const std::string& name, const uint8_t* data, size_t n) {
    std::string path;
    if (const int r = Resolve(name, &path))
        return r;
    std::lock_guard<std::mutex> lock(m_mutex);
    return WriteFileAtomic(path, data, n) ? kDiskOk : kDiskIo;
}

int CVirtualDisk::Remove(const std::string& name) {
    std::string path;
    if (const int r = Resolve(name, &path))
        return r;
    std::lock_guard<std::mutex> lock(m_mutex);
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as missing and is not removed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return kDiskMissing;
    return unlink(path.c_str()) == 0 ? kDiskOk : kDiskIo;
}

bool CVirtualDisk::Exists(const std::string& name) const {
    std::string path;
    struct stat st {};
    return Resolve(name, &path) == kDiskOk && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CVirtualDisk::List(const std::string& dir, std::string* listing) const {
    std::string path;
    if (const int r = ResolveDir(dir, &path))
        return r;
    std::lock_guard<std::mutex> lock(m_mutex);
    DIR* d = opendir(path.c_str());
    if (!d)
        return kDiskMissing;
    std::vector<std::pair<std::string, long long>> files;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        const std::string full = path + "/" + e->d_name;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.emplace_back(e->d_name, static_cast<long long>(st.st_size));
    }
    closedir(d);
    // readdir promises no order. Files "b" of 3 bytes and "a" of 12 bytes are listed as
    // "a/12/b/3/".
    std::sort(files.begin(), files.end());
    listing->clear();
    for (const auto& f : files)
        *listing += f.first + "/" + std::to_string(f.second) + "/";
    return kDiskOk;
}

} // namespace kvm
