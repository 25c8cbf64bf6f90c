// The controller's peripherals beside the axes.
#include "machine/peripherals.h"

#include <algorithm>

namespace kvm {

namespace {

using Lock = std::lock_guard<std::mutex>;

// Keeps the state of outputs, wiring, encoders, variables, module images, DACs and serial ports,
// with each method here holding the one mutex for its whole body. A single call is therefore
// atomic, but a read followed by a write is not. Setters drop a group or bit out of range, and
// map-backed values need no set-up because a key not yet written reads as 0. Bytes written to a
// serial port queue up for reading from that same port.
bool ValidGroup(int group) {
    return group >= 0 && group < CPeripherals::kIoGroups;
}

// Searches with find because operator[] would insert the missing key and cannot be called on the
// const maps of the getters.
template <typename M, typename K> auto Find(const M& map, const K& key, decltype(map.begin()->second) none) {
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

} // namespace

uint32_t CPeripherals::Outputs(int group) const {
    Lock lock(m_mutex);
    return ValidGroup(group) ? m_outputs[group] : 0;
}

void CPeripherals::SetOutputs(int group, uint32_t mask, uint32_t value) {
    Lock lock(m_mutex);
    // Bits outside the mask keep their state: outputs 0x0F with mask 0x3C and value 0x30 become
    // 0x03 | 0x30 = 0x33.
    if (ValidGroup(group))
        m_outputs[group] = (m_outputs[group] & ~mask) | (value & mask);
}

uint32_t CPeripherals::Wiring(int group) const {
    Lock lock(m_mutex);
    return ValidGroup(group) ? m_wiring[group] : 0;
}

void CPeripherals::SetWiring(int group, uint32_t value) {
    Lock lock(m_mutex);
    if (ValidGroup(group))
        m_wiring[group] = value;
}

uint32_t CPeripherals::InputReverse(int group) const {
    Lock lock(m_mutex);
    return ValidGroup(group) ? m_inputReverse[group] : 0;
}

void CPeripherals::SetInputReverse(int bit, bool on) {
    Lock lock(m_mutex);
    if (bit < 0 || bit >= kIoGroups * 32)
        return;
    // Bits are numbered across the groups: with two groups or more, bit 37 is mask 0x20 in word 1.
    const uint32_t m = 1u << (bit % 32);
    uint32_t& word = m_inputReverse[bit / 32];
    word = on ? (word | m) : (word & ~m);
}

int32_t CPeripherals::AuxEncoder(int encoder) const {
    Lock lock(m_mutex);
    return Find(m_auxEnc, encoder, 0);
}

void CPeripherals::SetAuxEncoder(int encoder, int32_t pos) {
    Lock lock(m_mutex);
    m_auxEnc[encoder] = pos;
}

int64_t CPeripherals::Var(bool system, uint32_t index) const {
    Lock lock(m_mutex);
    return Find(m_vars[system ? 1 : 0], index, 0);
}

void CPeripherals::SetVar(bool system, uint32_t index, int64_t value) {
    Lock lock(m_mutex);
    m_vars[system ? 1 : 0][index] = value;
}

void CPeripherals::ModuleEnable(int module, bool on) {
    Lock lock(m_mutex);
    if (module >= 0 && module < 32)
        m_modules = on ? (m_modules | 1u << module) : (m_modules & ~(1u << module));
}

uint32_t CPeripherals::ModuleMask() const {
    Lock lock(m_mutex);
    return m_modules;
}

void CPeripherals::ModuleWrite(int module, int offset, const uint8_t* data, int n) {
    Lock lock(m_mutex);
    std::vector<uint8_t>& image = m_moduleImage[module];
    // The first write creates the image at full size, zero filled; later calls leave the size
    // alone. ModuleRead indexes up to kModuleImage and relies on this.
    image.resize(kModuleImage, 0);
    // Each byte is checked by itself, so offset -2 with n 5 still stores data[2] to data[4] at 0
    // to 2.
    for (int i = 0; i < n; ++i)
        if (offset + i >= 0 && offset + i < kModuleImage)
            image[size_t(offset + i)] = data[i];
}

void CPeripherals::ModuleRead(int module, int offset, uint8_t* data, int n) const {
    Lock lock(m_mutex);
    auto it = m_moduleImage.find(module);
    for (int i = 0; i < n; ++i) {
        const int at = offset + i;
        data[i] = it != m_moduleImage.end() && at >= 0 && at < kModuleImage ? it->second[size_t(at)] : 0;
    }
}

int16_t CPeripherals::Dac(int channel) const {
    Lock lock(m_mutex);
    return Find(m_dac, channel, int16_t(0));
}

void CPeripherals::SetDac(int channel, int16_t value) {
    Lock lock(m_mutex);
    m_dac[channel] = value;
}

void CPeripherals::UartOn(int port, bool on) {
    Lock lock(m_mutex);
    // Switching a port off keeps its queued bytes, which UartRead still delivers.
    m_uarts[port].on = on;
}

int CPeripherals::UartWrite(int port, const uint8_t* data, int n) {
    Lock lock(m_mutex);
    Uart& u = m_uarts[port];
    if (!u.on || n <= 0)
        return 0;
    u.rx.insert(u.rx.end(), data, data + n);
    // Counts accepted bytes; neither UartRead nor UartClearRx lowers it, unlike the queue size.
    u.total += uint32_t(n);
    return n;
}

int CPeripherals::UartRead(int port, uint8_t* data, int want) {
    Lock lock(m_mutex);
    Uart& u = m_uarts[port];
    // With 4 bytes queued, a want of 10 gives 4; a negative want gives 0 and leaves the queue
    // untouched.
    const int n = std::max(0, std::min<int>(want, int(u.rx.size())));
    std::copy(u.rx.begin(), u.rx.begin() + n, data);
    u.rx.erase(u.rx.begin(), u.rx.begin() + n);
    return n;
}

int CPeripherals::UartRxCount(int port) const {
    Lock lock(m_mutex);
    auto it = m_uarts.find(port);
    return it == m_uarts.end() ? 0 : int(it->second.rx.size());
}

uint32_t CPeripherals::UartRxTotal(int port) const {
    Lock lock(m_mutex);
    auto it = m_uarts.find(port);
    return it == m_uarts.end() ? 0 : it->second.total;
}

void CPeripherals::UartClearRx(int port) {
    Lock lock(m_mutex);
    m_uarts[port].rx.clear();
}

} // namespace kvm
