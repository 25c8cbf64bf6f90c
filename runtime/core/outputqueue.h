// Script print output on its way to the status record. Lines wait here until a status reply takes them;
// each line is handed out once. A reply takes as many whole lines as fit its room (joined by line feeds);
// a line longer than the room is handed out in pieces, and a reply whose last line goes on in the next one
// says so (TTaken::continues), so that the reader can join the pieces into the line again.
//
// The queue keeps kMaxBytes (a line counts its bytes and its line feed), and is full past that. Whoever takes output is a reader;
// one that took within the reader's patience is draining the queue. While a reader drains it, a full queue
// makes the printing task wait (MustWait) instead of losing lines. With nobody reading, the oldest lines
// give way to new ones, and the next reply begins with a line that counts the lines lost. Lines the
// run-time itself adds (run errors) never wait: while a reader drains, they may take the queue to twice
// its size before anything is lost.
//
// The script's thread adds while a packet's thread takes: the queue has a lock of its own.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace kvrt {

class COutputQueue {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;
    // A reader polls about every 200 ms; one that has not taken for this long is gone.
    static constexpr std::chrono::milliseconds kReaderPatience{2000};

    explicit COutputQueue(std::chrono::milliseconds readerPatience = kReaderPatience)
        : m_patience(readerPatience) {}

    struct TTaken {
        std::string text;
        bool continues = false; // the last line of text goes on in the next reply
        bool more = false;      // output still waits after this reply
    };

    // Returns MustWait() as it stands after the line.
    bool Add(std::string line);
    // Removes and returns the text for one reply of at most `room` bytes; a room above 0 counts as a read.
    TTaken Take(size_t room);
    // The queue is full while a reader drains it: a printing task waits until this no longer holds.
    bool MustWait() const;
    // For a task that cannot give the processor back: blocks until MustWait no longer holds or abandon()
    // does (checked every few milliseconds).
    void WaitForRoom(const std::function<bool()>& abandon);
    bool Empty() const;
    void Clear();
    // The line that stands for lines lost while the queue was full.
    static std::string LostNote(size_t lines);

private:
    using Clock = std::chrono::steady_clock;
    bool Draining() const; // with m_mutex held
    bool MustWaitLocked() const { return m_bytes > kMaxBytes && Draining(); }
    void DropOldest();     // with m_mutex held
    // Puts the rest of the line handed out in part into *out; false when only a piece of it fits.
    bool TakeOpenLine(size_t room, std::string* out);
    void FillReply(size_t room, std::string* out); // with m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::deque<std::string> m_lines;
    size_t m_bytes = 0;
    size_t m_lost = 0;    // lines dropped since the last reply
    bool m_open = false;  // the front line was handed out in part; its rest (maybe empty) is still owed
    bool m_read = false;  // some reader has taken
    Clock::time_point m_lastRead;
    const std::chrono::milliseconds m_patience;
};

} // namespace kvrt
