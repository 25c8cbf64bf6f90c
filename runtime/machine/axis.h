// One axis of the machine model: the record that holds its state and parameters, its status bits, and
// the motion profile it follows. Every unit is pulses and seconds: positions in pulses, velocities in
// pulses/s, accelerations in pulses/s^2. Motion is advanced in one place only (AdvanceAxis in
// axismotion.cpp); whatever changes an axis goes through CMachine, which holds the lock.
//
// Adding a parameter: put the field into the parameter block it belongs to (or a new block) with its
// unit and default, and read it where the motion or the status word needs it. Parameters that play no
// part in motion may also live in a per-machine extension object (CMachine::Ext).
#pragma once
#include <array>
#include <cstdint>

namespace kvm {

// Axis status word, as the script status record and the axis status query carry it.
enum : uint16_t {
    kAxMoving = 0x0001,     // a profile is running
    kAxEnabled = 0x0002,    // drive enabled (servo on)
    kAxMotionErr = 0x0004,  // latched: motion stopped by an error
    kAxHomed = 0x0008,      // homed since the last reset
    kAxArrived = 0x0010,    // the last move reached its target
    kAxHoming = 0x0020,     // a homing sequence runs
    kAxNegHardLmt = 0x0040, // negative limit switch active
    kAxPosHardLmt = 0x0080, // positive limit switch active
    kAxNegSoftLmt = 0x0100, // at or beyond the negative software limit
    kAxPosSoftLmt = 0x0200, // at or beyond the positive software limit
    kAxAlarm = 0x0400,      // latched: drive alarm
    kAxFollowErr = 0x0800,  // latched: following error (never raised by the simulated drive)
    kAxEstop = 0x1000,      // latched: emergency stop
    kAxHomeErr = 0x2000,    // latched: homing failed
};
constexpr uint16_t kAxLatched = kAxMotionErr | kAxAlarm | kAxFollowErr | kAxEstop | kAxHomeErr;

// Special inputs of an axis as the status record shows them (axisIo): raw input levels.
enum : uint16_t {
    kIoNegLimit = 0x1,
    kIoPosLimit = 0x2,
    kIoHome = 0x4,
    kIoAlarm = 0x8,
};

// Motion parameters.
struct TAxisMotionPara {
    double vel = 10000.0;      // default move velocity, pulses/s
    double acc = 100000.0;     // move acceleration, pulses/s^2
    double dec = 100000.0;     // move deceleration, pulses/s^2
    double jogAcc = 100000.0;  // jog acceleration, pulses/s^2
    double jogDec = 100000.0;  // jog deceleration, pulses/s^2
    double estopDec = 1.0e7;   // emergency-stop deceleration, pulses/s^2
    double maxVel = 1.0e8;     // velocity ceiling of every profile, pulses/s
    double maxAcc = 1.0e10;    // acceleration ceiling, pulses/s^2
    double unitPulses = 1.0;   // pulses per user unit (scripts and the status record use user units)
};

// Limits and the meaning of the special inputs. Modes: 0 not used, 1 normally closed (active when the
// input is off), 2 normally open (active when on). Alarm mode: 0 not used, 1 active low, 2 active high.
struct TAxisLimitPara {
    bool softOn = false;
    double softNeg = 0.0; // pulses
    double softPos = 0.0; // pulses
    int negMode = 0;
    int posMode = 0;
    int alarmMode = 0;
};

// Homing. Types follow the controller configuration: 6 no homing needed, 7 the current position becomes
// zero, every other type searches the home switch.
struct THomePara {
    int type = 6;
    int prio = 0;          // axes home in ascending priority groups
    int dir = 0;           // 0 negative, 1 positive (direction of the search when the switch is unknown)
    double hVel = 2000.0;  // search velocity, pulses/s
    double lVel = 1000.0;  // velocity of the offset move, pulses/s
    double acc = 20000.0;  // pulses/s^2
    double offset = 0.0;   // distance moved past the switch before zeroing, pulses
    double maxDist = 0.0;  // longest search travel, pulses; 0 = unbounded
    double switchPos = 0.0; // where the home switch sits on the physical scale, pulses
};

// What the simulated machine does to the axis from outside: switches hit, drive alarm.
struct TAxisWorld {
    bool negHit = false;
    bool posHit = false;
    bool alarm = false;
};

// A piece of constant acceleration.
struct TSegment {
    double dur = 0.0;  // s
    double acc = 0.0;  // pulses/s^2, signed
    double vEnd = 0.0; // velocity at the end, pulses/s (kept exact at segment joins)
};

// A planned profile: segments, then either rest at `target` (snap) or cruise at the last velocity.
struct TProfile {
    std::array<TSegment, 4> seg{};
    int n = 0;
    int cur = 0;
    double into = 0.0;   // time spent in the current segment, s
    bool cruise = false; // jog: keep the final velocity for ever
    double target = 0.0; // rest position when not cruising, pulses
};

enum class EAxisMode : uint8_t { Idle, Jog, Move, Stop, Home };
enum class EHomeStage : uint8_t { None, Search, Offset };

struct TAxis {
    // state
    double pos = 0.0;        // logical position, pulses
    double vel = 0.0;        // pulses/s
    double zeroShift = 0.0;  // logical - physical, pulses
    bool enabled = true;     // drives start enabled, so a script can move at once
    bool configured = false; // touched by the controller configuration
    bool homed = false;
    bool arrived = false;
    uint16_t latched = 0;    // latched error bits
    EAxisMode mode = EAxisMode::Idle;
    EHomeStage homeStage = EHomeStage::None;
    TProfile prof;
    // parameters
    TAxisMotionPara motion;
    TAxisLimitPara limit;
    THomePara home;
    TAxisWorld world;

    double Physical() const { return pos - zeroShift; }
    bool Busy() const { return mode != EAxisMode::Idle; }
};

} // namespace kvm
