// The bounded queue of script print output (see outputqueue.h).
#include "core/outputqueue.h"

namespace kvrt {

std::string COutputQueue::LostNote(size_t lines) {
    return "(" + std::to_string(lines) + " lines of output lost)";
}

void COutputQueue::Add(std::string line) {
    if (line.size() > kMaxBytes)
        line.resize(kMaxBytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
    while (m_bytes > kMaxBytes) { // the newest line always stays
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_lost;
    }
}

std::string COutputQueue::Take(size_t room) {
    std::string out;
    if (room == 0)
        return out;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lost) {
        const std::string note = LostNote(m_lost);
        if (note.size() > room)
            return out;
        out = note;
        m_lost = 0;
    }
    while (!m_lines.empty()) {
        std::string& front = m_lines.front();
        const size_t sep = out.empty() ? 0 : 1;
        if (out.size() + sep + front.size() <= room) {
            if (sep)
                out.push_back('\n');
            out += front;
            m_bytes -= front.size();
            m_lines.pop_front();
            continue;
        }
        if (out.empty()) { // a line longer than the room: hand out its head now
            out = front.substr(0, room);
            front.erase(0, room);
            m_bytes -= room;
        }
        break;
    }
    return out;
}

bool COutputQueue::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.empty() && m_lost == 0;
}

void COutputQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_bytes = 0;
    m_lost = 0;
}

} // namespace kvrt
