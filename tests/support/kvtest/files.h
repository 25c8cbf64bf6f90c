// A file's bytes, for tests that check what a writer left on disk.
#pragma once
#include <string>

namespace kvtest {

// The whole file; empty when it cannot be read (missing says which).
std::string FileBytes(const std::string& path, bool* missing = nullptr);

} // namespace kvtest
