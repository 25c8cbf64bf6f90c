// The command log's file: opened fresh, then appended to one whole line at a time. A line that does not fit
// (full disk) is cut back out, so the file always ends with the last whole line and keeps every earlier one.
#pragma once
#include <cstddef>

namespace vyl::platform {

class CLogFile {
public:
    enum OpenResult { kOpened, kCannotCreate, kCannotAppend };

    CLogFile() = default;
    ~CLogFile() { Close(); }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates or empties the file, then opens it for appending.
    OpenResult Open(const char* path);
    // Appends the line whole; false (file unchanged) when it could not be written in full.
    bool Append(const char* line, size_t n);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    long long m_size = 0; // bytes of whole lines in the file
};

} // namespace vyl::platform
