// Controller settings of the axes and the device that take no part in the simulated motion but must
// read back as they were written (sensor senses, filters, capture and homing records, bit reversals,
// analog modes ...), and the motion an axis has been prepared for by the controller's commands (profile
// mode, velocity, target) until its start. A per-machine extension (CMachine::Ext); it guards its own data.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kvm {

// What the controller's point-to-point and jog commands prepare before the start of an axis.
struct TPreparedMove {
    int16_t mode = 0;    // profile mode: 0 point-to-point, 1 jog
    double vel = 0.0;    // point-to-point speed, or the signed jog velocity, pulses/s
    double target = 0.0; // point-to-point target, pulses
};

class CAxisParams {
public:
    using Key = std::vector<uint8_t>; // what addresses the setting: axis, bit, channel ...

    // At most this many settings (each setting under each key) are kept.
    static constexpr size_t kMaxSettings = 4096;

    // The bytes a setting was last given; false when it was never set. Store refuses (false) a new
    // setting beyond kMaxSettings.
    bool Store(uint32_t setting, const Key& key, std::vector<uint8_t> bytes);
    bool Load(uint32_t setting, const Key& key, std::vector<uint8_t>* bytes) const;
    void Erase(uint32_t setting, const Key& key);

    TPreparedMove Prepared(int axis) const;
    template <class F> void Prepare(int axis, F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_prepared[axis]);
    }

    // Encoder position = logical position + offset, pulses.
    int32_t EncoderOffset(int axis) const;
    void SetEncoderOffset(int axis, int32_t offset);

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<uint32_t, Key>, std::vector<uint8_t>> m_settings;
    std::map<int, TPreparedMove> m_prepared;
    std::map<int, int32_t> m_encOffset;
};

} // namespace kvm
