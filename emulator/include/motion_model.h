// The emulated controller's axes and peripherals: trapezoidal point-to-point moves and jogs evaluated at
// the moment they are asked about, general inputs and outputs, auxiliary encoders, 64-bit variables, IO
// modules, analog channels and serial ports. The word handlers of motion_words.cpp decode frames and call
// this interface only, so the state can move onto a shared machine model without touching the wire side.
//
// Units: positions in pulses, velocities in pulses per millisecond, accelerations in pulses per
// millisecond squared, times in milliseconds.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace emu {

// Bits of the axis status word.
enum : uint16_t { kStsMoving = 0x0001, kStsError = 0x0004 };

class CMotionModel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kAxes = 64;
    static constexpr int kIoGroups = 8;
    enum Mode : int16_t { kModePtp = 0, kModeJog = 1 };

    // ---- axis set-up ---------------------------------------------------------------------------------
    void SetPrfMode(int axis, int16_t mode);
    void SetPtpPara(int axis, double acc, double dec);
    void SetJogPara(int axis, double acc, double dec);
    void SetVel(int axis, double vel); // point-to-point speed, or the signed jog velocity
    void SetTarget(int axis, int32_t pos);
    void SetEstopDec(int axis, double dec);
    void SetServo(int axis, bool on);

    // ---- axis motion ---------------------------------------------------------------------------------
    void Update(int axis); // starts the prepared move of the axis's profile mode
    void UpdateMask(uint32_t mask);
    void Stop(int axis);   // decelerates with the mode's deceleration
    void StopMask(uint32_t mask);
    void Estop(int axis);  // decelerates with the emergency-stop deceleration
    void AbruptStop(int axis);

    // ---- axis state ----------------------------------------------------------------------------------
    double Pos(int axis);
    double Vel(int axis);
    int32_t EncPos(int axis);
    uint16_t Status(int axis);
    bool Servo(int axis);
    void SetPos(int axis, int32_t pos); // profile and encoder follow; the encoder keeps its offset
    void SetEncPos(int axis, int32_t pos);
    void ClearStatus(int axis, uint16_t bits);
    void MoveTimes(int axis, double* total, double* left); // of the current move

    // ---- general inputs and outputs -------------------------------------------------------------------
    void SetDO(int group, uint32_t value);
    uint32_t DO(int group);
    void SetDOBit(int bit, bool on);
    void SetInputs(int group, uint32_t value); // what the wiring feeds in
    void SetInputReverse(int bit, bool on);
    uint32_t DI(int group); // wiring with the reversed bits inverted

    // ---- auxiliary encoders ------------------------------------------------------------------------------
    void SetAuxEncPos(int encoder, int32_t pos);
    int32_t AuxEncPos(int encoder);

    // ---- variables ----------------------------------------------------------------------------------------
    void SetVar(bool system, uint32_t index, int64_t value);
    int64_t Var(bool system, uint32_t index);

    // ---- IO modules: the input image follows the output image, as through a loop-back harness ----------
    void ModuleEnable(int module, bool on);
    uint32_t ModuleMask();
    void ModuleWrite(int module, int offset, const uint8_t* data, int n);
    void ModuleRead(int module, int offset, uint8_t* data, int n);

    // ---- analog: each ADC channel reads the DAC channel of its number -----------------------------------
    void SetDac(int channel, int16_t value);
    int16_t Dac(int channel);

    // ---- serial ports: bytes written come back as received, as through a loop-back plug -----------------
    void UartOn(int port, bool on);
    int UartWrite(int port, const uint8_t* data, int n); // bytes taken
    int UartRead(int port, uint8_t* data, int want);     // bytes given
    int UartRxCount(int port);
    uint32_t UartRxTotal(int port);
    void UartClearRx(int port);

private:
    struct Phase {
        double ms;
        double acc;
    };
    struct Axis {
        int16_t mode = kModePtp;
        double ptpAcc = 0.5, ptpDec = 0.5, jogAcc = 0.5, jogDec = 0.5;
        double vel = 0, estopDec = 32767.0;
        int32_t target = 0;
        bool servo = false;
        uint16_t stsExtra = 0;
        int32_t encOffset = 0;
        // The running profile: start state, phases, then rest at `end` or (jog) cruise on.
        Clock::time_point t0;
        double p0 = 0, v0 = 0;
        Phase phases[4] = {};
        int nPhases = 0;
        bool cruise = false;
        double end = 0;
        double totalMs = 0;
    };
    struct Uart {
        bool on = false;
        std::deque<uint8_t> rx;
        uint32_t total = 0;
    };

    Axis* At(int axis);
    void Settle(Axis& a, Clock::time_point now); // makes the state at `now` the profile's start
    void Evaluate(const Axis& a, Clock::time_point now, double* p, double* v, bool* moving) const;
    void PlanPtp(Axis& a);
    void PlanJog(Axis& a);
    void PlanStop(Axis& a, double dec);

    std::mutex m_mutex;
    Axis m_axes[kAxes];
    uint32_t m_do[kIoGroups] = {};
    uint32_t m_wires[kIoGroups] = {};
    uint32_t m_diReverse[kIoGroups] = {};
    std::map<int, int32_t> m_auxEnc;
    std::map<uint32_t, int64_t> m_vars[2];
    uint32_t m_modules = 0;
    std::map<int, std::vector<uint8_t>> m_moduleImage;
    std::map<int, int16_t> m_dac;
    std::map<int, Uart> m_uarts;
};

} // namespace emu
