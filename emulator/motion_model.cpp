// The emulated axes and peripherals. A move is a short list of constant-acceleration phases from a start
// state; position and velocity are computed from the clock when asked, so no thread drives the axes.
// A new command first takes the state at that moment as its start, then plans from there.
#include "motion_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emu {

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr double kInstant = 1e9; // an acceleration of 0 or below acts at once

// Keeps every planned rate above zero, so the divisions in the planners are defined. A
// deceleration of 0 from speed 10 gives a phase of 10 / 1e9 = 1e-8 ms.
double Rate(double a) { return a > 0 ? a : kInstant; }
double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

double Ms(CMotionModel::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

// Null for an axis out of range, which makes setters do nothing and getters answer 0. The pointer
// leads into shared state, so callers hold m_mutex for as long as they use it.
CMotionModel::Axis* CMotionModel::At(int axis) { return axis >= 0 && axis < kAxes ? &m_axes[axis] : nullptr; }

// ---- kinematics -------------------------------------------------------------------------------------------

void CMotionModel::Evaluate(const Axis& a, Clock::time_point now, double* p, double* v, bool* moving) const {
    // Elapsed time in ms. A clock value before t0 counts as zero and gives the start state.
    double t = std::max(0.0, Ms(now - a.t0));
    *p = a.p0;
    *v = a.v0;
    for (int i = 0; i < a.nPhases; ++i) {
        // Each phase consumes its share of the elapsed time and hands its final position and speed
        // to the next one.
        const double dt = std::min(t, a.phases[i].ms);
        *p += *v * dt + 0.5 * a.phases[i].acc * dt * dt;
        *v += a.phases[i].acc * dt;
        t -= dt;
        // Time ran out inside this phase. When it ends exactly on the boundary, the loop goes on,
        // so zero-length phases are passed over and a finished last phase falls through to the end
        // state.
        if (t <= 0 && dt < a.phases[i].ms) {
            *moving = true;
            return;
        }
    }
    // A jog has no end: after its ramp it keeps the reached speed for all the time left over.
    // Other moves report the stored end exactly, which drops the rounding error summed over the
    // phases.
    if (a.cruise) {
        *p += *v * t;
        *moving = *v != 0;
        return;
    }
    *p = a.end;
    *v = 0;
    *moving = false;
}

// Turns the state at `now` into the new start and discards the old plan. Evaluate must run first,
// because it needs the old t0, start values and phases that the lines after it overwrite.
void CMotionModel::Settle(Axis& a, Clock::time_point now) {
    double p, v;
    bool moving;
    Evaluate(a, now, &p, &v, &moving);
    a.t0 = now;
    a.p0 = p;
    a.v0 = moving ? v : 0;
    a.nPhases = 0;
    a.cruise = moving && a.cruise;
    a.end = p;
    a.totalMs = 0;
}

// Expects a settled axis: p0 and v0 are current and totalMs is already 0, which the early return
// for a standing axis relies on. With v0 = 8 and dec = 2 the stop takes 4 ms and covers 8 * 4 / 2
// = 16 pulses.
void CMotionModel::PlanStop(Axis& a, double dec) {
    a.cruise = false;
    a.nPhases = 0;
    a.end = a.p0;
    if (a.v0 == 0)
        return;
    const double ms = std::fabs(a.v0) / Rate(dec);
    a.phases[a.nPhases++] = {ms, -Sign(a.v0) * Rate(dec)};
    a.end = a.p0 + a.v0 * ms / 2;
    a.totalMs = ms;
}

// Trapezoid to the target: a stop first when the axis runs the other way or cannot stop in time, then
// accelerate (or slow) to the peak speed, cruise, and decelerate onto the target.
void CMotionModel::PlanPtp(Axis& a) {
    const double vmax = std::fabs(a.vel), acc = Rate(a.ptpAcc), dec = Rate(a.ptpDec);
    a.cruise = false;
    a.nPhases = 0;
    a.end = a.p0;
    // With no phases and no cruise, Evaluate reports the axis standing at p0, so a velocity of 0
    // ends a running move at once.
    if (vmax <= 0)
        return;
    double p = a.p0, v = a.v0;
    double dir = Sign(a.target - p);
    // v * v / (2 * dec) is the stopping distance. At speed 10 with dec 1 it is 50, so a target 30
    // ahead is overrun: the axis stops at 50, and dir flips for the 20 back. A target equal to p
    // gives dir 0 and also stops first if the axis is moving.
    if (v != 0 && (v * dir <= 0 || v * v / (2 * dec) > std::fabs(a.target - p))) {
        const double ms = std::fabs(v) / dec;
        a.phases[a.nPhases++] = {ms, -Sign(v) * dec};
        p += v * ms / 2;
        v = 0;
        dir = Sign(a.target - p);
    }
    const double dist = std::fabs(a.target - p), vs = std::fabs(v);
    // The root is the speed at which accelerating from vs and braking to zero use up exactly dist.
    // From rest with acc = dec = 1 and vmax = 10, a distance of 300 is capped at 10 (phases of 10,
    // 20 and 10 ms), while 64 peaks at 8 and has no cruise.
    const double peak = std::min(vmax, std::sqrt((2 * dist * acc * dec + dec * vs * vs) / (acc + dec)));
    // After the check above the root is never below vs, so peak < vs means vmax was lowered under
    // the current speed, and the first phase slows down instead.
    const double rate1 = peak >= vs ? acc : -dec;
    const double d1 = (peak * peak - vs * vs) / (2 * rate1);
    const double d3 = peak * peak / (2 * dec);
    // A zero peak means zero distance; the test avoids dividing 0 by 0. The max absorbs a small
    // negative remainder from rounding in triangular moves.
    const double cruiseMs = peak > 0 ? std::max(0.0, dist - d1 - d3) / peak : 0;
    // With the leading stop a move takes up to four phases, which the phases array has to hold.
    a.phases[a.nPhases++] = {(peak - vs) / rate1, rate1 * dir};
    a.phases[a.nPhases++] = {cruiseMs, 0};
    a.phases[a.nPhases++] = {peak / dec, -dec * dir};
    a.end = a.target;
    a.totalMs = 0;
    for (int i = 0; i < a.nPhases; ++i)
        a.totalMs += a.phases[i].ms;
}

void CMotionModel::PlanJog(Axis& a) {
    // Speeding up means the same direction and at least the same magnitude. A reversal from 5 to
    // -5 has a negative product, so jogDec governs the whole change of 10, through zero and up
    // again.
    const bool speedUp = std::fabs(a.vel) >= std::fabs(a.v0) && a.vel * a.v0 >= 0;
    const double rate = Rate(speedUp ? a.jogAcc : a.jogDec);
    const double dv = a.vel - a.v0;
    a.nPhases = 0;
    a.phases[a.nPhases++] = {std::fabs(dv) / rate, Sign(dv) * rate};
    a.cruise = true;
    // Covers the ramp only, since the cruise has no end; MoveTimes then shows nothing left once
    // the jog speed is reached.
    a.totalMs = a.phases[0].ms;
}

// ---- axis set-up and motion --------------------------------------------------------------------------------

void CMotionModel::SetPrfMode(int axis, int16_t mode) {
    // This and the parameter setters below only record values; a running move keeps its planned
    // phases until the next Update. Stop reads the mode and decelerations when called, so changing
    // them mid-move does affect how it brakes.
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->mode = mode;
}

void CMotionModel::SetPtpPara(int axis, double acc, double dec) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis)) {
        a->ptpAcc = acc;
        a->ptpDec = dec;
    }
}

void CMotionModel::SetJogPara(int axis, double acc, double dec) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis)) {
        a->jogAcc = acc;
        a->jogDec = dec;
    }
}

void CMotionModel::SetVel(int axis, double vel) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->vel = vel;
}

void CMotionModel::SetTarget(int axis, int32_t pos) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->target = pos;
}

void CMotionModel::SetEstopDec(int axis, double dec) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->estopDec = dec;
}

void CMotionModel::SetServo(int axis, bool on) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->servo = on;
}

// The range test comes before the shift because shifting a 32-bit value by 32 or more is
// undefined. An axis outside it gives an empty mask and nothing happens.
void CMotionModel::Update(int axis) { UpdateMask(axis >= 0 && axis < 32 ? 1u << axis : 0u); }

void CMotionModel::UpdateMask(uint32_t mask) {
    Lock lock(m_mutex);
    // One clock reading serves all selected axes, so they share the same t0 and equal moves stay
    // in step.
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        Axis& a = m_axes[i];
        Settle(a, now);
        // In any other mode the axis is only settled: a jog carries on at the speed it had, and a
        // point-to-point move ends where it was.
        if (a.mode == kModePtp)
            PlanPtp(a);
        else if (a.mode == kModeJog)
            PlanJog(a);
    }
}

void CMotionModel::Stop(int axis) { StopMask(axis >= 0 && axis < 32 ? 1u << axis : 0u); }

void CMotionModel::StopMask(uint32_t mask) {
    Lock lock(m_mutex);
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        Axis& a = m_axes[i];
        Settle(a, now);
        PlanStop(a, a.mode == kModeJog ? a.jogDec : a.ptpDec);
    }
}

void CMotionModel::Estop(int axis) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis)) {
        Settle(*a, Clock::now());
        PlanStop(*a, a->estopDec);
    }
}

void CMotionModel::AbruptStop(int axis) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis)) {
        Settle(*a, Clock::now());
        // Zero speed sends PlanStop through its early return, so the axis holds the settled
        // position without a braking phase.
        a->v0 = 0;
        PlanStop(*a, kInstant);
    }
}

// ---- axis state ---------------------------------------------------------------------------------------------

double CMotionModel::Pos(int axis) {
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    if (!a)
        return 0;
    double p, v;
    bool moving;
    Evaluate(*a, Clock::now(), &p, &v, &moving);
    return p;
}

double CMotionModel::Vel(int axis) {
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    if (!a)
        return 0;
    double p, v;
    bool moving;
    Evaluate(*a, Clock::now(), &p, &v, &moving);
    return v;
}

int32_t CMotionModel::EncPos(int axis) {
    // Pos locks m_mutex itself and std::mutex is not recursive, so it has to return before the
    // lock here is taken.
    const double p = Pos(axis);
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    return a ? int32_t(std::lround(p)) + a->encOffset : 0;
}

uint16_t CMotionModel::Status(int axis) {
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    if (!a)
        return 0;
    double p, v;
    bool moving;
    Evaluate(*a, Clock::now(), &p, &v, &moving);
    // The moving bit is worked out from the clock at each call and added to the stored bits, so
    // ClearStatus cannot remove it from a moving axis.
    return uint16_t(a->stsExtra | (moving ? kStsMoving : 0));
}

bool CMotionModel::Servo(int axis) {
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    return a && a->servo;
}

void CMotionModel::SetPos(int axis, int32_t pos) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis)) {
        // Settling drops the phases, so a running move ends here and the axis stands at pos.
        // encOffset is untouched, and the encoder reading shifts along with the position.
        Settle(*a, Clock::now());
        a->p0 = a->end = pos;
        a->v0 = 0;
        a->cruise = false;
    }
}

void CMotionModel::SetEncPos(int axis, int32_t pos) {
    const double p = Pos(axis);
    Lock lock(m_mutex);
    // Stores the difference, so the encoder follows later moves: setting 100 at position 120 gives
    // -20, and at position 150 EncPos answers 130.
    if (Axis* a = At(axis))
        a->encOffset = pos - int32_t(std::lround(p));
}

void CMotionModel::ClearStatus(int axis, uint16_t bits) {
    Lock lock(m_mutex);
    if (Axis* a = At(axis))
        a->stsExtra = uint16_t(a->stsExtra & ~bits);
}

void CMotionModel::MoveTimes(int axis, double* total, double* left) {
    Lock lock(m_mutex);
    const Axis* a = At(axis);
    *total = a ? a->totalMs : 0;
    *left = a ? std::max(0.0, a->totalMs - Ms(Clock::now() - a->t0)) : 0;
}

// ---- general inputs and outputs -------------------------------------------------------------------------------

void CMotionModel::SetDO(int group, uint32_t value) {
    Lock lock(m_mutex);
    if (group >= 0 && group < kIoGroups)
        m_do[group] = value;
}

uint32_t CMotionModel::DO(int group) {
    Lock lock(m_mutex);
    return group >= 0 && group < kIoGroups ? m_do[group] : 0;
}

void CMotionModel::SetDOBit(int bit, bool on) {
    Lock lock(m_mutex);
    if (bit < 0 || bit >= kIoGroups * 32)
        return;
    // Bits are numbered across the groups: bit 37 is bit 5 of group 1.
    const uint32_t m = 1u << (bit % 32);
    m_do[bit / 32] = on ? (m_do[bit / 32] | m) : (m_do[bit / 32] & ~m);
}

void CMotionModel::SetInputs(int group, uint32_t value) {
    Lock lock(m_mutex);
    if (group >= 0 && group < kIoGroups)
        m_wires[group] = value;
}

void CMotionModel::SetInputReverse(int bit, bool on) {
    Lock lock(m_mutex);
    if (bit < 0 || bit >= kIoGroups * 32)
        return;
    const uint32_t m = 1u << (bit % 32);
    m_diReverse[bit / 32] = on ? (m_diReverse[bit / 32] | m) : (m_diReverse[bit / 32] & ~m);
}

uint32_t CMotionModel::DI(int group) {
    Lock lock(m_mutex);
    // m_wires keeps the raw levels and the reversal is applied on reading, so a changed reversal
    // shows at the next read. Wires 0x5 with reversal 0x1 read as 0x4.
    return group >= 0 && group < kIoGroups ? m_wires[group] ^ m_diReverse[group] : 0;
}

// ---- encoders and variables ------------------------------------------------------------------------------------

void CMotionModel::SetAuxEncPos(int encoder, int32_t pos) {
    Lock lock(m_mutex);
    m_auxEnc[encoder] = pos;
}

int32_t CMotionModel::AuxEncPos(int encoder) {
    Lock lock(m_mutex);
    // A lookup with find leaves the map unchanged, so reading an encoder that was never set
    // answers 0 without creating an entry.
    auto it = m_auxEnc.find(encoder);
    return it == m_auxEnc.end() ? 0 : it->second;
}

void CMotionModel::SetVar(bool system, uint32_t index, int64_t value) {
    Lock lock(m_mutex);
    // System and other variables are kept apart, so the same index can hold a different value in
    // each.
    m_vars[system ? 1 : 0][index] = value;
}

int64_t CMotionModel::Var(bool system, uint32_t index) {
    Lock lock(m_mutex);
    const auto& vars = m_vars[system ? 1 : 0];
    auto it = vars.find(index);
    return it == vars.end() ? 0 : it->second;
}

// ---- IO modules and analog channels ------------------------------------------------------------------------------

void CMotionModel::ModuleEnable(int module, bool on) {
    Lock lock(m_mutex);
    if (module < 0 || module >= 32)
        return;
    m_modules = on ? (m_modules | 1u << module) : (m_modules & ~(1u << module));
}

uint32_t CMotionModel::ModuleMask() {
    Lock lock(m_mutex);
    return m_modules;
}

void CMotionModel::ModuleWrite(int module, int offset, const uint8_t* data, int n) {
    Lock lock(m_mutex);
    auto& image = m_moduleImage[module];
    // The first access gives the image 256 zero bytes; later calls change nothing. Bytes past the
    // end are dropped: 4 bytes at offset 254 store only the first 2.
    image.resize(256, 0);
    for (int i = 0; i < n && offset + i < 256; ++i)
        image[size_t(offset + i)] = data[i];
}

void CMotionModel::ModuleRead(int module, int offset, uint8_t* data, int n) {
    Lock lock(m_mutex);
    auto& image = m_moduleImage[module];
    image.resize(256, 0);
    // Reads the same image that ModuleWrite fills. Positions past its end read as 0, so the
    // caller's buffer receives all n bytes.
    for (int i = 0; i < n; ++i)
        data[i] = offset + i < 256 ? image[size_t(offset + i)] : 0;
}

void CMotionModel::SetDac(int channel, int16_t value) {
    Lock lock(m_mutex);
    m_dac[channel] = value;
}

int16_t CMotionModel::Dac(int channel) {
    Lock lock(m_mutex);
    auto it = m_dac.find(channel);
    return it == m_dac.end() ? 0 : it->second;
}

// ---- serial ports -------------------------------------------------------------------------------------------------

void CMotionModel::UartOn(int port, bool on) {
    Lock lock(m_mutex);
    m_uarts[port].on = on;
}

int CMotionModel::UartWrite(int port, const uint8_t* data, int n) {
    Lock lock(m_mutex);
    Uart& u = m_uarts[port];
    if (!u.on)
        return 0;
    // A port is looped back to itself: what is written becomes its own receive data. A port that
    // is off accepts nothing and reports 0 bytes.
    u.rx.insert(u.rx.end(), data, data + n);
    u.total += uint32_t(n);
    return n;
}

int CMotionModel::UartRead(int port, uint8_t* data, int want) {
    Lock lock(m_mutex);
    Uart& u = m_uarts[port];
    // Takes the oldest bytes first and returns fewer than asked when the buffer is short. The on
    // flag is not consulted, so data received earlier can still be read after the port is turned
    // off.
    const int n = std::min<int>(want, int(u.rx.size()));
    std::copy(u.rx.begin(), u.rx.begin() + n, data);
    u.rx.erase(u.rx.begin(), u.rx.begin() + n);
    return n;
}

int CMotionModel::UartRxCount(int port) {
    Lock lock(m_mutex);
    return int(m_uarts[port].rx.size());
}

uint32_t CMotionModel::UartRxTotal(int port) {
    Lock lock(m_mutex);
    // Counts the bytes accepted by UartWrite; neither reading nor UartClearRx lowers it, and it
    // wraps at 32 bits.
    return m_uarts[port].total;
}

void CMotionModel::UartClearRx(int port) {
    Lock lock(m_mutex);
    m_uarts[port].rx.clear();
}

} // namespace emu
