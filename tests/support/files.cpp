/*
 * Reads a whole file in binary mode and tells one that does not open from an empty one.
 */
#include "kvtest/files.h"

#include <fstream>
#include <iterator>

namespace kvtest {

std::string FileBytes(const std::string& path, bool* missing) {
    std::ifstream in(path, std::ios::binary);
    if (missing)
        *missing = !in;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kvtest
