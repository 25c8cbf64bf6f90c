// Read-back settings and prepared moves of the machine's axes.
#include "machine/axisparams.h"

namespace kvm {

using Lock = std::lock_guard<std::mutex>;

// A setting that already exists can be overwritten even when the map is full; only a new pair of
// setting and key counts against the limit.
bool CAxisParams::Store(uint32_t setting, const Key& key, std::vector<uint8_t> bytes) {
    Lock lock(m_mutex);
    auto it = m_settings.find({setting, key});
    if (it != m_settings.end()) {
        it->second = std::move(bytes);
        return true;
    }
    if (m_settings.size() >= kMaxSettings)
        return false;
    m_settings.emplace(std::make_pair(setting, key), std::move(bytes));
    return true;
}

// On false, *bytes keeps what it held.
bool CAxisParams::Load(uint32_t setting, const Key& key, std::vector<uint8_t>* bytes) const {
    Lock lock(m_mutex);
    auto it = m_settings.find({setting, key});
    if (it == m_settings.end())
        return false;
    *bytes = it->second;
    return true;
}

void CAxisParams::Erase(uint32_t setting, const Key& key) {
    Lock lock(m_mutex);
    m_settings.erase({setting, key});
}

// Returns a copy taken under the lock. An axis without an entry yields the defaults and gets no
// entry, whereas Prepare creates one.
TPreparedMove CAxisParams::Prepared(int axis) const {
    Lock lock(m_mutex);
    auto it = m_prepared.find(axis);
    return it == m_prepared.end() ? TPreparedMove{} : it->second;
}

// An axis whose offset was not set reads 0, so encoder and logical position agree.
int32_t CAxisParams::EncoderOffset(int axis) const {
    Lock lock(m_mutex);
    auto it = m_encOffset.find(axis);
    return it == m_encOffset.end() ? 0 : it->second;
}

void CAxisParams::SetEncoderOffset(int axis, int32_t offset) {
    Lock lock(m_mutex);
    m_encOffset[axis] = offset;
}

} // namespace kvm
