// The command log's named pipe: a FIFO at a fixed path that another program may read.
#pragma once
#include <cstddef>

namespace vyl::platform {

// The FIFO's path: VYL_CMDLOG_PIPE when set (tests run side by side), else /tmp/CMD_LOG_Pipe.
const char* LogPipePath();

class CLogPipe {
public:
    // Creates the FIFO (an existing FIFO is reused); false when it cannot be created.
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
