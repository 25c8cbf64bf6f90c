// Kept values of the globals hosts read during a run.
#include "core/globalmirror.h"

#include "core/scriptengine.h"

#include <algorithm>
#include <cstring>

namespace kvrt {

void CGlobalMirror::Refresh(CScriptEngine& engine, bool running) {
    if (m_names.empty()) // only this thread changes the names
        return;
    if (running) {
        m_fresh.resize(m_names.size());
        std::string text;
        for (size_t i = 0; i < m_names.size(); ++i) {
            m_fresh[i].st = engine.GetGlobal(m_names[i], &text);
            m_fresh[i].text.fill(0);
            memcpy(m_fresh[i].text.data(), text.data(), std::min(text.size(), kText - 1));
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (running)
        m_values.swap(m_fresh);
    m_stamp = engine.Effects();
    m_valid = running;
}

void CGlobalMirror::Keep(std::string_view name) {
    if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_valid = false; // the values no longer line up with the names until the next refresh
    if (m_names.size() < kNames) {
        m_names.emplace_back(name);
        return;
    }
    m_names[m_oldest] = std::string(name);
    m_oldest = (m_oldest + 1) % kNames;
}

bool CGlobalMirror::Read(std::string_view name, uint64_t effects, int16_t* st, uint8_t* text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_valid || m_stamp != effects)
        return false;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            *st = m_values[i].st;
            memcpy(text, m_values[i].text.data(), kText);
            return true;
        }
    }
    return false;
}

} // namespace kvrt
