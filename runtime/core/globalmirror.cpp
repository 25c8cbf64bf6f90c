// Kept values of the globals hosts read during a run.
#include "core/globalmirror.h"

#include "core/scriptengine.h"

#include <algorithm>
#include <cstring>

namespace kvrt {

void CGlobalMirror::Refresh(CScriptEngine& engine, bool running) {
    if (m_names.empty())
        return;
    std::vector<TValue> fresh;
    if (running) {
        fresh.resize(m_names.size());
        for (size_t i = 0; i < m_names.size(); ++i) {
            std::string text;
            fresh[i].name = m_names[i];
            fresh[i].st = engine.GetGlobal(m_names[i], &text);
            memcpy(fresh[i].text.data(), text.data(), std::min(text.size(), kText - 1));
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.swap(fresh);
    m_stamp = engine.Effects();
    m_valid = running;
}

void CGlobalMirror::Keep(std::string_view name) {
    if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
        return;
    if (m_names.size() < kNames) {
        m_names.emplace_back(name);
        return;
    }
    m_names[m_oldest] = std::string(name);
    m_oldest = (m_oldest + 1) % kNames;
}

bool CGlobalMirror::Read(std::string_view name, uint64_t effects, int16_t* st,
                         std::array<char, kText>* text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_valid || m_stamp != effects)
        return false;
    for (const TValue& v : m_values) {
        if (v.name == name) {
            *st = v.st;
            *text = v.text;
            return true;
        }
    }
    return false;
}

} // namespace kvrt
