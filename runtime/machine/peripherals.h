// The controller's peripherals beside the axes and the first 32 general inputs and outputs: further
// input and output groups, input-bit reversal, auxiliary encoders, 64-bit user and system variables,
// extension IO modules, analog channels and serial ports. A per-machine extension (CMachine::Ext); it
// guards its own data. Groups count from 0; group 0 of the general IO is the machine's own.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace kvm {

class CPeripherals {
public:
    static constexpr int kIoGroups = 8; // 32 points each

    // ---- inputs and outputs of groups 1 .. kIoGroups - 1 -------------------------------------------
    uint32_t Outputs(int group) const;
    void SetOutputs(int group, uint32_t mask, uint32_t value);
    uint32_t Wiring(int group) const; // input levels as wired
    void SetWiring(int group, uint32_t value);
    // Reversed inputs read inverted, in every group (group 0 included).
    uint32_t InputReverse(int group) const;
    void SetInputReverse(int bit, bool on);

    // ---- auxiliary encoders, pulses -----------------------------------------------------------------
    int32_t AuxEncoder(int encoder) const;
    void SetAuxEncoder(int encoder, int32_t pos);

    // ---- 64-bit variables ------------------------------------------------------------------------------
    int64_t Var(bool system, uint32_t index) const;
    void SetVar(bool system, uint32_t index, int64_t value);

    // ---- extension IO modules: the input image follows the output image (a loop-back harness) -------
    void ModuleEnable(int module, bool on);
    uint32_t ModuleMask() const;
    void ModuleWrite(int module, int offset, const uint8_t* data, int n);
    void ModuleRead(int module, int offset, uint8_t* data, int n) const;

    // ---- analog channels: an input reads the output of its number -------------------------------------
    int16_t Dac(int channel) const;
    void SetDac(int channel, int16_t value);

    // ---- serial ports: bytes written come back as received (a loop-back plug) -------------------------
    void UartOn(int port, bool on);
    int UartWrite(int port, const uint8_t* data, int n); // bytes taken (0 while the port is off)
    int UartRead(int port, uint8_t* data, int want);     // bytes given
    int UartRxCount(int port) const;
    uint32_t UartRxTotal(int port) const;
    void UartClearRx(int port);

private:
    struct Uart {
        bool on = false;
        std::deque<uint8_t> rx;
        uint32_t total = 0;
    };
    static constexpr int kModuleImage = 256;

    mutable std::mutex m_mutex;
    uint32_t m_outputs[kIoGroups] = {};
    uint32_t m_wiring[kIoGroups] = {};
    uint32_t m_inputReverse[kIoGroups] = {};
    std::map<int, int32_t> m_auxEnc;
    std::map<uint32_t, int64_t> m_vars[2];
    uint32_t m_modules = 0;
    std::map<int, std::vector<uint8_t>> m_moduleImage;
    std::map<int, int16_t> m_dac;
    std::map<int, Uart> m_uarts;
};

} // namespace kvm
