// The machine model: the simulated controller that the PC-side script run-time and the controller
// emulator both drive. It holds 64 axes moving by trapezoidal profiles, 32 general inputs and outputs,
// the user-variable area, the Modbus tables, the system positions, the stop action after a run error
// and the run statistics.
//
// Every public operation takes the model's lock and first brings motion up to the clock's present
// (Sync), so any reader sees positions as of now; there is no thread of its own. Axis indices are
// 0-based here (the script library and the packets count from 1). Units are pulses and seconds.
// Operations return 0 or a controller code (MachineResult).
#pragma once
#include "machine/axis.h"
#include "machine/machineclock.h"
#include "machine/modbustables.h"
#include "machine/runstats.h"
#include "machine/uservars.h"

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace kvm {

constexpr int kAxisCount = 64;
constexpr int kGeneralIo = 32;
constexpr int kSysPositions = 8;

// Results of the machine's operations (the controller's codes for these cases).
enum MachineResult : int16_t {
    kMcOk = 0,
    kMcBadAxis = 21,        // axis index out of range
    kMcBadIoGroup = 22,     // output group out of range
    kMcBadIoIndex = 23,     // output number out of range
    kMcAxisBusy = 29,       // homing runs on the axis
    kMcHomeAlarm = 30,      // homing refused: drive alarm
    kMcNotEnabled = 31,     // drive not enabled
    kMcHomeFailed = 42,     // homing failed (search travel exceeded)
    kMcNotConfigured = 45,  // homing of the machine: no axis configured
    kMcBadVariable = 48,    // user variable or register out of range
    kMcAxisError = 52,      // an error is latched on the axis: clear it first
    kMcBadValue = 100,      // a value that is not a finite number
};

// A read-out of one axis.
struct TAxisView {
    double pos = 0.0;  // pulses
    double vel = 0.0;  // pulses/s
    double unitPulses = 1.0;
    uint16_t status = 0;
    uint16_t io = 0;   // special input levels (kIoNegLimit ...)
    bool busy = false;
};

// A named machine position: the axes of the mask (bit i = axis index i) take the values in mask order.
struct TSysPos {
    uint32_t axisMask = 0;
    double value[4] = {0, 0, 0, 0}; // user units
};

// What happens after a run error: stop the axes of the mask (mode 0 at once, else braking) and set the
// outputs of the output mask to the given values.
struct TStopAction {
    int mode = 0;
    uint32_t axisMask = 0;
    uint32_t doMask = 0;
    uint32_t doValue = 0;
};

class CMachine {
public:
    explicit CMachine(std::shared_ptr<CMachineClock> clock = nullptr);
    CMachine(const CMachine&) = delete;
    CMachine& operator=(const CMachine&) = delete;

    int64_t NowUs() const { return m_clock->NowUs(); }
    void Sync();
    // Brings motion up to the present, then runs on this clock from its present on (tests replace the
    // steady clock by a manual one before the first command).
    void SetClock(std::shared_ptr<CMachineClock> clock);

    // ---- axes ---------------------------------------------------------------------------------------
    int16_t Enable(int axis, bool on);
    int16_t Jog(int axis, double vel);                // signed pulses/s; jog acceleration
    int16_t MoveTo(int axis, double pos, double vel); // vel <= 0: the axis's default velocity
    int16_t MoveBy(int axis, double dist, double vel);
    int16_t Stop(int axis);                           // brake to rest (also aborts homing)
    int16_t EStop(int axis);                          // brake with the emergency deceleration, latch
    void StopAll();
    void EStopAll();
    int16_t Home(int axis);
    int16_t HomeAll();          // all configured axes, in ascending priority groups
    bool MachineHomed();  // the last HomeAll completed
    int16_t ClearStatus(int axis); // clears the latched bits whose cause is gone
    void ClearAllStatus();
    int16_t SetPosition(int axis, double pos);
    int16_t SetWorld(int axis, const TAxisWorld& world); // switches hit, drive alarm
    int16_t View(int axis, TAxisView* out);
    void Reset(); // stops every axis at once, clears latched errors, homed flags and outputs

    // Runs f(TAxis&) under the lock after a Sync; kMcBadAxis for a bad index. For parameter access.
    template <class F> int16_t WithAxis(int axis, F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!ValidAxis(axis))
            return kMcBadAxis;
        SyncLocked();
        f(m_axes[size_t(axis)]);
        return kMcOk;
    }
    // Runs f() under the lock after a Sync.
    template <class F> auto Locked(F&& f) -> decltype(f()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        SyncLocked();
        return f();
    }

    // ---- configuration after a run error, system positions ------------------------------------------------
    void SetStopAction(const TStopAction& action);
    void ApplyStopAction();
    int16_t SetSysPos(int n, const TSysPos& pos); // n 1..8
    int16_t GetSysPos(int n, TSysPos* pos) const;

    // ---- general inputs and outputs (bit i = number i + 1) ------------------------------------------------
    uint32_t Inputs() const;
    uint32_t Outputs() const;
    void SetInputs(uint32_t mask, uint32_t value);
    void SetOutputs(uint32_t mask, uint32_t value);

    // ---- user variables -------------------------------------------------------------------------------
    int16_t UserVarRead(int type, int index, int count, uint8_t* out) const;
    int16_t UserVarWrite(int type, int index, int count, const uint8_t* in);
    int16_t UserVarGet(int type, int index, double* value) const;
    int16_t UserVarSet(int type, int index, double value);

    // ---- Modbus ------------------------------------------------------------------------------------------
    int16_t ModbusRead(int type, int offset, int32_t* value);
    int16_t ModbusWrite(int type, int offset, int32_t value);
    int16_t SetModbusMap(int n, int varType, int varAddress);
    void SetModbusInit(const TModbusInit& init);
    TModbusInit ModbusInit() const;

    // ---- run statistics --------------------------------------------------------------------------------
    void StatsRecord(int group, int64_t us);
    void StatsRunStart();
    void StatsRunEnd();
    void StatsWords(uint32_t out[CRunStats::kWords], bool reset);

    // Per-machine state of another user of the model, created on first use and kept for the model's life.
    // The object guards its own data (or is used under Locked).
    template <typename T> T& Ext() {
        std::lock_guard<std::mutex> lock(m_extMutex);
        auto& slot = m_ext[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

private:
    static bool ValidAxis(int axis) { return axis >= 0 && axis < kAxisCount; }
    void SyncLocked();
    void AdvanceAxis(TAxis& a, double dt);
    void OnProfileEnd(TAxis& a);
    void CheckWorld(TAxis& a);
    int16_t MotionAllowed(const TAxis& a) const;
    int16_t MoveToLocked(TAxis& a, double pos, double vel);
    void StopLocked(TAxis& a);
    void EStopLocked(TAxis& a);
    int16_t StartHome(TAxis& a);
    void AdvanceHomeAll();
    uint16_t StatusOf(const TAxis& a) const;
    uint16_t IoOf(const TAxis& a) const;
    int32_t MapValue(const TModbusMapEntry& e) const;

    std::shared_ptr<CMachineClock> m_clock;
    mutable std::mutex m_mutex;
    int64_t m_lastUs = 0;
    std::vector<TAxis> m_axes;
    uint32_t m_inputs = 0;
    uint32_t m_outputs = 0;
    TStopAction m_stopAction;
    TSysPos m_sysPos[kSysPositions];
    CUserVars m_userVars;
    CModbusTables m_modbus;
    CRunStats m_stats;

    struct THomeAll {
        bool active = false;
        bool done = false;
        int prio = -1;       // group now homing
        uint64_t group = 0;  // axes of that group
    } m_homeAll;

    std::mutex m_extMutex;
    std::map<std::type_index, std::shared_ptr<void>> m_ext;
};

} // namespace kvm
