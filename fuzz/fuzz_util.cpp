// The scratch folder and files of a fuzz target.
#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kvfuzz {

namespace {

std::string MakeScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        abort(); // nothing can be fuzzed without it
    return pattern;
}

void RemoveScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

} // namespace

const std::string& ScratchDir() {
    // Kept to the very end: the exit handler that removes the folder runs after static destructors.
    static const std::string* dir = [] {
        const auto* d = new std::string(MakeScratchDir());
        atexit(RemoveScratchDir);
        return d;
    }();
    return *dir;
}

ScratchFile::ScratchFile(const uint8_t* data, size_t size, const char* suffix) {
    static unsigned long counter = 0;
    m_path = ScratchDir() + "/input-" + std::to_string(++counter) + suffix;
    std::ofstream out(m_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out.flush())
        abort();
}

ScratchFile::~ScratchFile() {
    unlink(m_path.c_str());
}

} // namespace kvfuzz
