#include "core/outputqueue.h"

namespace kvrt {

void COutputQueue::Add(std::string line) {
    if (m_bytes + line.size() > kMaxBytes) {
        ++m_dropped;
        return;
    }
    if (m_dropped) {
        std::string note = "(" + std::to_string(m_dropped) + " lines of output lost)";
        m_bytes += note.size();
        m_lines.push_back(std::move(note));
        m_dropped = 0;
    }
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
}

std::string COutputQueue::Take(size_t room) {
    std::string out;
    if (room == 0)
        return out;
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

void COutputQueue::Clear() {
    m_lines.clear();
    m_bytes = 0;
    m_dropped = 0;
}

} // namespace kvrt
