// The command log's named pipe: a FIFO of this user that another of their programs may read.
#pragma once
#include <cstddef>
#include <string>

namespace vyl::platform {

// The FIFO's path: VYL_CMDLOG_PIPE when set (tests run side by side), else CMD_LOG_Pipe in the user's
// runtime folder ($XDG_RUNTIME_DIR), else in the user's cache folder (korvane/CMD_LOG_Pipe) when that
// folder is the user's own and writable by no one else; empty: none.
std::string LogPipePath();

class CLogPipe {
public:
    // Creates the FIFO with mode 0600 (an existing FIFO of this user is reused); false when it cannot be
    // created or the path holds something else, or another user's pipe.
    bool Create();
    // Writes one line in a single write. Dropped while no reader listens; never blocks, never raises SIGPIPE.
    void Write(const char* data, size_t n);
    void Close();
    bool Valid() const { return m_created; }

private:
    bool m_created = false;
    int m_fd = -1;
};

} // namespace vyl::platform
