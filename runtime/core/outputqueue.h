// Script print output on its way to the status record. Lines wait here until a status reply takes them;
// each line is handed out once. A reply takes as many whole lines as fit its room (joined by line feeds);
// a line longer than any room is handed out in pieces. The queue is bounded: when full, the oldest lines
// give way to new ones, and the next reply begins with a line that counts the lines lost before the ones
// it hands out. The script's thread adds while a packet's thread takes: the queue has a lock of its own.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace kvrt {

class COutputQueue {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;

    void Add(std::string line);
    // Removes and returns the text for one reply of at most `room` bytes (empty when nothing waits).
    std::string Take(size_t room);
    bool Empty() const;
    void Clear();
    // The line that stands for lines lost while the queue was full.
    static std::string LostNote(size_t lines);

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
    size_t m_bytes = 0;
    size_t m_lost = 0; // lines dropped (oldest first) since the last reply
};

} // namespace kvrt
