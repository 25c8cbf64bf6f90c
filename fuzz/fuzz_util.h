// Helpers the fuzz targets share: readers that take a file path read the input from a scratch file, and
// seeds are written with the project's own writers into a corpus folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvfuzz {

// A folder of this process for scratch files, made at first use and removed at exit.
const std::string& ScratchDir();

// The input as a file of the scratch folder, under a name used once (file readers may cache by name),
// removed again when the object goes.
class ScratchFile {
public:
    ScratchFile(const uint8_t* data, size_t size, const char* suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace kvfuzz
