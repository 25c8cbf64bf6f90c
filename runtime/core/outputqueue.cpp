// The bounded queue of script print output (see outputqueue.h).
#include "core/outputqueue.h"

#include <iterator>

namespace kvrt {

namespace {
constexpr std::chrono::milliseconds kRoomCheck{5}; // a blocked print looks at its abandon condition this often
} // namespace

std::string COutputQueue::LostNote(size_t lines) {
    return "(" + std::to_string(lines) + " lines of output lost)";
}

bool COutputQueue::Draining() const {
    return m_read && Clock::now() - m_lastRead < m_patience;
}

// The oldest line gives way; a line already handed out in part loses its rest, but its end is still owed
// to the reader (as an empty rest), so that the next line does not run on from it.
void COutputQueue::DropOldest() {
    ++m_lost;
    if (m_open && !m_lines.front().empty()) {
        m_bytes -= m_lines.front().size();
        m_lines.front().clear();
        return;
    }
    const auto victim = m_open ? std::next(m_lines.begin()) : m_lines.begin();
    m_bytes -= victim->size() + 1;
    m_lines.erase(victim);
}

bool COutputQueue::Add(std::string line) {
    if (line.size() >= kMaxBytes)
        line.resize(kMaxBytes - 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes += line.size() + 1;
    m_lines.push_back(std::move(line));
    if (m_bytes <= kMaxBytes)
        return false;
    const bool draining = Draining();
    const size_t limit = draining ? 2 * kMaxBytes : kMaxBytes;
    // The newest line always stays, and so does the owed end of a line handed out in part.
    const auto droppable = [this] {
        return m_lines.size() > (m_open && m_lines.front().empty() ? 2u : 1u);
    };
    while (m_bytes > limit && droppable())
        DropOldest();
    return draining;
}

bool COutputQueue::TakeOpenLine(size_t room, std::string* out) {
    std::string& head = m_lines.front();
    if (head.size() <= room) {
        *out = std::move(head);
        m_bytes -= out->size() + 1;
        m_lines.pop_front();
        m_open = false;
        return true;
    }
    *out = head.substr(0, room);
    head.erase(0, room);
    m_bytes -= room;
    return false;
}

// Fills one reply: the rest of a line handed out in part, the count of lost lines, whole lines, and when
// not even the first line fits, that line's head.
void COutputQueue::FillReply(size_t room, std::string* out) {
    bool started = false; // the reply holds something (maybe an empty end of a line): a line feed follows
    if (m_open) {
        if (!TakeOpenLine(room, out))
            return;
        started = true;
    }
    const auto fits = [&](size_t n) { return out->size() + (started ? 1 : 0) + n <= room; };
    const auto append = [&](const std::string& s) {
        if (started)
            out->push_back('\n');
        *out += s;
        started = true;
    };
    if (m_lost) {
        const std::string note = LostNote(m_lost);
        if (!fits(note.size()))
            return;
        append(note);
        m_lost = 0;
    }
    while (!m_lines.empty() && fits(m_lines.front().size())) {
        append(m_lines.front());
        m_bytes -= m_lines.front().size() + 1;
        m_lines.pop_front();
    }
    if (!started && !m_lines.empty() && room > 0) {
        m_open = true;
        TakeOpenLine(room, out);
    }
}

COutputQueue::TTaken COutputQueue::Take(size_t room) {
    TTaken t;
    bool madeRoom = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (room > 0) {
            m_read = true;
            m_lastRead = Clock::now();
        }
        const size_t before = m_bytes;
        FillReply(room, &t.text);
        madeRoom = m_bytes < before;
        t.continues = m_open;
        t.more = !m_lines.empty() || m_lost;
    }
    if (madeRoom)
        m_roomMade.notify_all();
    return t;
}

bool COutputQueue::MustWait() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return MustWaitLocked();
}

void COutputQueue::WaitForRoom(const std::function<bool()>& abandon) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (MustWaitLocked() && !abandon())
        m_roomMade.wait_for(lock, kRoomCheck);
}

bool COutputQueue::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.empty() && m_lost == 0;
}

void COutputQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool owed = m_open;
    m_lines.clear();
    m_bytes = 0;
    m_lost = 0;
    if (owed) { // the reader still waits for the end of the line it has a piece of
        m_lines.emplace_back();
        m_bytes = 1;
    }
}

} // namespace kvrt
