// Script print output on its way to the status record. Lines wait here until a status reply takes them;
// each line is handed out once. A reply takes as many whole lines as fit its room (joined by line feeds);
// a line longer than any room is handed out in pieces. The queue is bounded: when full, further output is
// counted and announced by one line once there is room again.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

namespace kvrt {

class COutputQueue {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;

    void Add(std::string line);
    // Removes and returns the text for one reply of at most `room` bytes (empty when nothing waits).
    std::string Take(size_t room);
    bool Empty() const { return m_lines.empty() && m_dropped == 0; }
    void Clear();

private:
    std::deque<std::string> m_lines;
    size_t m_bytes = 0;
    size_t m_dropped = 0; // lines lost while the queue was full
};

} // namespace kvrt
