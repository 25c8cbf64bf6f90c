// The machine model's operations: the lock, the catch-up of motion to the clock, the axis commands with
// their refusals, homing, limits and alarms, and the IO, variable, Modbus and statistics areas.
#include "machine/machine.h"

#include "machine/axismotion.h"

#include <cmath>
#include <ctime>

namespace kvm {

namespace {

bool Finite(double v) { return std::isfinite(v); }

// Level of a limit input from whether the switch is hit: a normally closed switch reads off when hit.
bool LimitLevel(int mode, bool hit) { return mode == 1 ? !hit : hit; }
// Mode 0 ignores the switch. The polarity in modes 1 and 2 changes only the level that IoOf
// reports, not whether the limit acts.
bool LimitActive(int mode, bool hit) { return mode != 0 && hit; }
bool AlarmActive(const TAxis& a) { return a.limit.alarmMode != 0 && a.world.alarm; }

// The direction the axis moves or is about to move: -1, 0 or 1.
int Heading(const TAxis& a) {
    // A moving axis heads where its velocity points. One at rest with a profile just planned has
    // no velocity yet, so the sign of the current piece's acceleration decides. That lets
    // CheckWorld catch a start toward an active limit before the axis has moved.
    if (a.vel != 0.0)
        return a.vel > 0.0 ? 1 : -1;
    if (a.mode == EAxisMode::Idle || a.prof.cur >= a.prof.n)
        return 0;
    const double acc = a.prof.seg[size_t(a.prof.cur)].acc;
    return acc > 0.0 ? 1 : (acc < 0.0 ? -1 : 0);
}

// The limits count only when softPos lies above softNeg; otherwise the target passes unchanged.
// With limits 0 and 5000, a target of 8000 becomes 5000.
double ClampSoft(const TAxis& a, double target) {
    if (!a.limit.softOn || a.limit.softPos <= a.limit.softNeg)
        return target;
    return std::fmin(std::fmax(target, a.limit.softNeg), a.limit.softPos);
}

} // namespace

CMachine::CMachine(std::shared_ptr<CMachineClock> clock)
    : m_clock(clock ? std::move(clock) : SteadyClock()), m_axes(kAxisCount) {
    // Time counts from here, so the first catch-up does not include whatever the clock showed
    // before the machine existed.
    m_lastUs = m_clock->NowUs();
}

// ---- time -----------------------------------------------------------------------------------------------

void CMachine::Sync() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
}

// Motion is first settled on the old clock, then the reference is taken from the new one. The two
// need not share an origin, and mixing their readings would make the axes jump. The clock must not
// be null.
void CMachine::SetClock(std::shared_ptr<CMachineClock> clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    m_clock = std::move(clock);
    m_lastUs = m_clock->NowUs();
}

// Brings all axes up to the present; m_mutex must be held. Axis operations call it before they
// read or change an axis, so that a plan starts from the present position and velocity. A clock
// that runs backwards gives dt=0 and leaves m_lastUs alone, so the same span is not counted twice.
// From 5000000 to 5010000 us, dt is 0.01 s.
void CMachine::SyncLocked() {
    const int64_t now = m_clock->NowUs();
    const double dt = now > m_lastUs ? double(now - m_lastUs) * 1e-6 : 0.0;
    m_lastUs = std::max(now, m_lastUs);
    for (TAxis& a : m_axes)
        AdvanceAxis(a, dt);
    // Runs after all axes have advanced, so that a homing group is judged by where its axes stand
    // now. A group started here begins to move at the next catch-up.
    AdvanceHomeAll();
}

// The one place where an axis moves: limits and alarms first, then the profile, then whatever follows
// the end of a profile (the next homing stage may use the time left over).
void CMachine::AdvanceAxis(TAxis& a, double dt) {
    CheckWorld(a);
    // Homing chains a search and an offset move, and both can end within one long step. The bound
    // is above what that chain needs and keeps the loop finite.
    for (int stage = 0; stage < 4 && a.mode != EAxisMode::Idle; ++stage) {
        const double left = AdvanceProfile(a, dt);
        // Velocity may have changed sign during the step, so the limits are checked against the
        // new heading. If this halts the axis, OnProfileEnd sees the Idle mode and does nothing
        // more.
        CheckWorld(a);
        if (left < 0.0)
            break;
        OnProfileEnd(a);
        dt = left;
    }
}

void CMachine::OnProfileEnd(TAxis& a) {
    // The mode is saved before it is cleared, because it decides what follows. A finished jog or
    // stop just goes idle without setting arrived.
    const EAxisMode mode = a.mode;
    a.mode = EAxisMode::Idle;
    a.prof = TProfile{};
    if (mode == EAxisMode::Move) {
        a.arrived = true;
        return;
    }
    if (mode != EAxisMode::Home)
        return;
    if (a.homeStage == EHomeStage::Search) {
        // switchPos is physical, while pos is logical; adding zeroShift converts it.
        const double toSwitch = a.home.switchPos + a.zeroShift - a.pos;
        // A search that reached the switch was snapped onto it, so the difference is practically
        // zero. With the switch 5000 away and maxDist 3000, the axis rests 2000 short and homing
        // fails.
        if (std::fabs(toSwitch) > 1e-6) { // the search travel ran out before the switch
            a.homeStage = EHomeStage::None;
            a.latched |= kAxHomeErr;
            return;
        }
        a.homeStage = EHomeStage::Offset;
        PlanMove(a, a.pos + a.home.offset, a.home.lVel, a.home.acc, a.home.acc);
        // PlanMove has set Move; without Home restored, the end of the offset would count as an
        // ordinary arrival and the zero would not be set. An offset of 0 gives an empty profile
        // that ends in the next pass of AdvanceAxis.
        a.mode = EAxisMode::Home;
        return;
    }
    a.homeStage = EHomeStage::None;
    // Shifts the zero without moving the axis physically. At pos 1200 with zeroShift 200 the
    // physical position is 1000; afterwards pos is 0, zeroShift is -1000, and Physical() still
    // gives 1000.
    a.zeroShift -= a.pos;
    a.pos = 0.0;
    a.homed = true;
}

// Hard limits stop motion toward them; a drive alarm disables the drive.
void CMachine::CheckWorld(TAxis& a) {
    // Acts once per alarm: the latch bit keeps later calls from repeating it until ClearStatus
    // removes it.
    if (AlarmActive(a) && !(a.latched & kAxAlarm)) {
        a.latched |= kAxAlarm;
        a.enabled = false;
        a.homeStage = EHomeStage::None;
        HaltNow(a);
        return;
    }
    // Only motion toward an active switch is stopped, so an axis standing on a switch can be
    // driven off it once its latched error is cleared.
    const int heading = Heading(a);
    const bool neg = heading < 0 && LimitActive(a.limit.negMode, a.world.negHit);
    const bool pos = heading > 0 && LimitActive(a.limit.posMode, a.world.posHit);
    if (neg || pos) {
        a.latched |= kAxMotionErr;
        if (a.mode == EAxisMode::Home)
            a.latched |= kAxHomeErr;
        a.homeStage = EHomeStage::None;
        HaltNow(a);
    }
}

// ---- axis commands ------------------------------------------------------------------------------------------

int16_t CMachine::MotionAllowed(const TAxis& a) const {
    // Jog, Move and Stop do not block a new command, which is then planned from the present
    // velocity. The drive is tested before the latched errors, so after an alarm the caller gets
    // kMcNotEnabled.
    if (!a.enabled)
        return kMcNotEnabled;
    if (a.latched)
        return kMcAxisError;
    if (a.mode == EAxisMode::Home)
        return kMcAxisBusy;
    return kMcOk;
}

int16_t CMachine::Enable(int axis, bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    // Switching off stops the axis on the spot, without a ramp. Latched errors survive both
    // directions, so enabling alone does not allow motion after an error; ClearStatus is needed
    // too.
    if (!on) {
        a.homeStage = EHomeStage::None;
        HaltNow(a);
        a.enabled = false;
        return kMcOk;
    }
    if (AlarmActive(a))
        return kMcAxisError;
    a.enabled = true;
    return kMcOk;
}

int16_t CMachine::Jog(int axis, double vel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    // This test must precede the clamp: fmin and fmax ignore a NaN operand, so NaN would come out
    // as maxVel, a jog at full speed.
    if (!Finite(vel))
        return kMcBadValue;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    if (const int16_t r = MotionAllowed(a))
        return r;
    const double v = std::fmax(-a.motion.maxVel, std::fmin(vel, a.motion.maxVel));
    if (a.limit.softOn && a.limit.softPos > a.limit.softNeg && v != 0.0) {
        // A jog under software limits is a move to the limit at the jog velocity; at the limit it stays.
        const double limit = v > 0.0 ? a.limit.softPos : a.limit.softNeg;
        // The product is positive only while the limit lies ahead. At pos 6000 with softPos 5000,
        // a jog at +100 gives a negative product and stops, while one at -100 runs toward softNeg.
        if ((limit - a.pos) * v > 0.0) {
            PlanMove(a, limit, std::fabs(v), a.motion.jogAcc, a.motion.jogDec);
            // Replaces the Move set by PlanMove. As a jog, the axis stops with jogDec, does not
            // report arrival at the limit, and does not lend its target to MoveBy.
            a.mode = EAxisMode::Jog;
        } else {
            StopLocked(a);
        }
    } else {
        PlanJog(a, v, a.motion.jogAcc, a.motion.jogDec);
    }
    // A jog toward an active limit switch is halted and latched here, yet the call still returns
    // kMcOk; the error shows in the status word.
    CheckWorld(a);
    return kMcOk;
}

// Expects the lock held and the axis synced. Only the size of vel matters, and 0 selects the
// default velocity; the direction comes from the target.
int16_t CMachine::MoveToLocked(TAxis& a, double pos, double vel) {
    if (!Finite(pos) || !Finite(vel))
        return kMcBadValue;
    if (const int16_t r = MotionAllowed(a))
        return r;
    double v = std::fabs(vel) > 0.0 ? std::fabs(vel) : a.motion.vel;
    v = std::fmin(v, a.motion.maxVel);
    const double acc = std::fmin(a.motion.acc, a.motion.maxAcc);
    const double dec = std::fmin(a.motion.dec, a.motion.maxAcc);
    // A target outside the software limits is shortened to the limit, not refused.
    PlanMove(a, ClampSoft(a, pos), v, acc, dec);
    CheckWorld(a);
    return kMcOk;
}

int16_t CMachine::MoveTo(int axis, double pos, double vel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    return MoveToLocked(m_axes[size_t(axis)], pos, vel);
}

int16_t CMachine::MoveBy(int axis, double dist, double vel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    // Relative to where a running move is going, so that two relative moves add up.
    const double base = a.mode == EAxisMode::Move ? a.prof.target : a.pos;
    // With a move running from 0 to 1000, a further 500 leads to 1500 wherever the axis is at that
    // moment. The finite check in MoveToLocked also covers a sum that overflows.
    return MoveToLocked(a, base + dist, vel);
}

void CMachine::StopLocked(TAxis& a) {
    // A stop already under way is left alone; planning again could replace the steep braking of an
    // emergency stop with the ordinary deceleration.
    if (a.mode == EAxisMode::Idle || a.mode == EAxisMode::Stop)
        return;
    a.homeStage = EHomeStage::None;
    // The mode is read before PlanStop overwrites it, so a jog brakes with its own deceleration
    // and a move or homing with dec.
    PlanStop(a, a.mode == EAxisMode::Jog ? a.motion.jogDec : a.motion.dec);
}

// Latches the error even on an axis at rest, so new motion is refused until ClearStatus. With no
// velocity there is nothing to brake, and a profile that was about to start is dropped.
void CMachine::EStopLocked(TAxis& a) {
    a.homeStage = EHomeStage::None;
    a.latched |= kAxEstop;
    if (a.vel != 0.0)
        PlanStop(a, a.motion.estopDec);
    else
        HaltNow(a);
}

int16_t CMachine::Stop(int axis) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    StopLocked(m_axes[size_t(axis)]);
    return kMcOk;
}

int16_t CMachine::EStop(int axis) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    EStopLocked(m_axes[size_t(axis)]);
    return kMcOk;
}

void CMachine::StopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    // Drops a running homing sequence together with its result; otherwise a later catch-up would
    // go on with it. The same holds in EStopAll.
    m_homeAll = THomeAll{};
    for (TAxis& a : m_axes)
        StopLocked(a);
}

void CMachine::EStopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    m_homeAll = THomeAll{};
    for (TAxis& a : m_axes)
        EStopLocked(a);
}

int16_t CMachine::ClearStatus(int axis) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    // A drive alarm that is still present stays latched. Clearing does not switch the drive back
    // on; after an alarm that takes a call to Enable.
    a.latched = AlarmActive(a) ? uint16_t(kAxAlarm) : uint16_t(0);
    return kMcOk;
}

// Takes no lock here, because ClearStatus locks for each axis and the mutex is not recursive.
// Other callers can therefore get in between two axes.
void CMachine::ClearAllStatus() {
    for (int i = 0; i < kAxisCount; ++i)
        ClearStatus(i);
}

int16_t CMachine::SetPosition(int axis, double pos) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    if (!Finite(pos))
        return kMcBadValue;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    // A running profile holds its target as an absolute logical position, which a shifted scale
    // would falsify.
    if (a.Busy())
        return kMcAxisBusy;
    // Position and shift change by the same amount, so the physical position stays. Setting 500 at
    // pos 100 with shift 0 gives shift 400 and still 100 physically.
    a.zeroShift += pos - a.pos;
    a.pos = pos;
    return kMcOk;
}

int16_t CMachine::SetWorld(int axis, const TAxisWorld& world) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    // The elapsed time is played out under the old switch states; the new ones then take effect at
    // once through CheckWorld.
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    a.world = world;
    CheckWorld(a);
    return kMcOk;
}

// All values come from one catch-up under one lock, so they belong to the same instant. pos and
// vel are in pulses, with unitPulses for the conversion. On a bad axis number, out is not touched.
int16_t CMachine::View(int axis, TAxisView* out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    const TAxis& a = m_axes[size_t(axis)];
    out->pos = a.pos;
    out->vel = a.vel;
    out->unitPulses = a.motion.unitPulses;
    out->status = StatusOf(a);
    out->io = IoOf(a);
    out->busy = a.Busy();
    return kMcOk;
}

// Halts and clears the axes but keeps positions, zero shifts, parameters and the outside world, as
// well as the inputs.
void CMachine::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    for (TAxis& a : m_axes) {
        HaltNow(a);
        a.homeStage = EHomeStage::None;
        a.latched = 0;
        a.homed = false;
        a.arrived = false;
        a.enabled = !AlarmActive(a);
        // With the latches just cleared, an alarm that is still present is latched again here.
        CheckWorld(a);
    }
    m_homeAll = THomeAll{};
    m_outputs = 0;
}

uint16_t CMachine::StatusOf(const TAxis& a) const {
    // Starts from the latched bits; the others are derived afresh from the present state, so they
    // vanish when their cause does.
    uint16_t s = a.latched;
    if (a.mode != EAxisMode::Idle)
        s |= kAxMoving;
    if (a.enabled)
        s |= kAxEnabled;
    if (a.homed)
        s |= kAxHomed;
    if (a.arrived)
        s |= kAxArrived;
    if (a.mode == EAxisMode::Home)
        s |= kAxHoming;
    if (LimitActive(a.limit.negMode, a.world.negHit))
        s |= kAxNegHardLmt;
    if (LimitActive(a.limit.posMode, a.world.posHit))
        s |= kAxPosHardLmt;
    // The comparisons include the limit itself: a move clamped to softPos ends exactly there and
    // shows the bit.
    if (a.limit.softOn && a.limit.softPos > a.limit.softNeg) {
        if (a.pos <= a.limit.softNeg)
            s |= kAxNegSoftLmt;
        if (a.pos >= a.limit.softPos)
            s |= kAxPosSoftLmt;
    }
    return s;
}

// Reports input levels, not whether a limit acts: an untouched normally closed switch reads as on.
uint16_t CMachine::IoOf(const TAxis& a) const {
    uint16_t io = 0;
    if (LimitLevel(a.limit.negMode, a.world.negHit))
        io |= kIoNegLimit;
    if (LimitLevel(a.limit.posMode, a.world.posHit))
        io |= kIoPosLimit;
    // The home switch reads on within half a pulse. The physical position is used, so SetPosition
    // does not shift where the switch appears.
    if (std::fabs(a.Physical() - a.home.switchPos) < 0.5)
        io |= kIoHome;
    if (a.limit.alarmMode == 1 ? !a.world.alarm : a.world.alarm)
        io |= kIoAlarm;
    return io;
}

// ---- homing ---------------------------------------------------------------------------------------------------

int16_t CMachine::StartHome(TAxis& a) {
    // Expects the lock held and the axis synced. The alarm comes first because it also disables
    // the drive; testing enabled first would hide the alarm behind kMcNotEnabled.
    if (AlarmActive(a) || (a.latched & kAxAlarm))
        return kMcHomeAlarm;
    if (!a.enabled)
        return kMcNotEnabled;
    if (a.latched)
        return kMcAxisError;
    // Stays false until the last stage succeeds. AdvanceHomeAll relies on this: an axis that has
    // left the Home mode without homed has failed.
    a.homed = false;
    if (a.home.type == 6) { // nothing to search: the axis counts as homed where it stands
        a.homed = true;
        return kMcOk;
    }
    if (a.home.type == 7) { // the present position becomes zero
        // The axis must be at rest before the zero moves, since a running profile would snap to a
        // target on the old scale.
        HaltNow(a);
        a.zeroShift -= a.pos;
        a.pos = 0.0;
        a.homed = true;
        return kMcOk;
    }
    // Converts the switch position to the logical scale that PlanMove works in.
    double target = a.home.switchPos + a.zeroShift;
    const double d = target - a.pos;
    // Cuts the search short of a switch beyond maxDist; OnProfileEnd then finds the switch not
    // reached and latches the error.
    if (a.home.maxDist > 0.0 && std::fabs(d) > a.home.maxDist)
        target = a.pos + (d > 0.0 ? a.home.maxDist : -a.home.maxDist);
    a.homeStage = EHomeStage::Search;
    PlanMove(a, target, a.home.hVel, a.home.acc, a.home.acc);
    // Home in place of Move makes OnProfileEnd continue with the offset and MotionAllowed refuse
    // other motion meanwhile.
    a.mode = EAxisMode::Home;
    CheckWorld(a);
    return kMcOk;
}

int16_t CMachine::Home(int axis) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ValidAxis(axis))
        return kMcBadAxis;
    SyncLocked();
    TAxis& a = m_axes[size_t(axis)];
    if (a.mode == EAxisMode::Home)
        return kMcAxisBusy;
    return StartHome(a);
}

// Checks all configured axes before starting one, so a refusal leaves the machine as it was. Axes
// the configuration has not touched take no part.
int16_t CMachine::HomeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    bool any = false;
    for (const TAxis& a : m_axes) {
        if (!a.configured)
            continue;
        any = true;
        if (a.mode == EAxisMode::Home)
            return kMcAxisBusy;
        if (AlarmActive(a) || (a.latched & kAxAlarm))
            return kMcHomeAlarm;
        if (!a.enabled)
            return kMcNotEnabled;
        if (a.latched)
            return kMcAxisError;
    }
    if (!any)
        return kMcNotConfigured;
    m_homeAll = THomeAll{};
    m_homeAll.active = true;
    AdvanceHomeAll();
    // The first group starts within this call. The sequence may already be done, if no axis needs
    // motion, or may have failed, for instance when a search heads into an active limit switch.
    return m_homeAll.active || m_homeAll.done ? kMcOk : kMcHomeFailed;
}

bool CMachine::MachineHomed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    // Tells of the sequence begun by HomeAll; homing axes one by one through Home does not set it.
    return m_homeAll.done;
}

// Starts the next priority group once the present one has come to rest; a failure ends the sequence.
// Groups whose axes need no motion complete at once, so several may start in one call.
void CMachine::AdvanceHomeAll() {
    THomeAll& h = m_homeAll;
    while (h.active) {
        for (int i = 0; i < kAxisCount; ++i) {
            // Bit i of the group stands for axis i. On the first pass the group is empty, so the
            // loop goes straight on to choosing a priority.
            if (!(h.group >> i & 1))
                continue;
            const TAxis& a = m_axes[size_t(i)];
            if (a.mode == EAxisMode::Home)
                return;
            // At rest but not homed: stopped, halted by a limit or alarm, or out of search travel.
            // Later groups must not start, since the priorities exist to home these axes first.
            if (!a.homed) {
                h = THomeAll{};
                return;
            }
        }
        // Finds the smallest priority above the present one, so gaps cost nothing: with priorities
        // 0, 0, 2 and 5 the groups run as 0, 2, 5.
        int next = -1;
        for (const TAxis& a : m_axes)
            if (a.configured && a.home.prio > h.prio && (next < 0 || a.home.prio < next))
                next = a.home.prio;
        if (next < 0) {
            h.active = false;
            h.done = true;
            return;
        }
        h.prio = next;
        h.group = 0;
        for (int i = 0; i < kAxisCount; ++i) {
            TAxis& a = m_axes[size_t(i)];
            if (!a.configured || a.home.prio != next)
                continue;
            // The 64-bit one is needed for axes from 31 up, where shifting a plain int would
            // overflow.
            h.group |= uint64_t(1) << i;
            // A refusal ends the sequence, but axes of the group already started go on homing by
            // themselves.
            if (StartHome(a) != kMcOk) {
                h = THomeAll{};
                return;
            }
        }
    }
}

// ---- stop action and system positions ------------------------------------------------------------------

void CMachine::SetStopAction(const TStopAction& action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopAction = action;
}

void CMachine::ApplyStopAction() {
    std::lock_guard<std::mutex> lock(m_mutex);
    SyncLocked();
    const TStopAction& s = m_stopAction;
    // The bound of 32 keeps the shift within a 32-bit axis mask, whatever the number of axes.
    for (int i = 0; i < kAxisCount && i < 32; ++i) {
        if (!(s.axisMask >> i & 1))
            continue;
        TAxis& a = m_axes[size_t(i)];
        a.homeStage = EHomeStage::None;
        // Mode 0 halts on the spot, other modes brake with dec, also for a jog. Unlike an
        // emergency stop, this latches no error, so the axes can move again without ClearStatus.
        if (s.mode == 0 || a.vel == 0.0)
            HaltNow(a);
        else
            PlanStop(a, a.motion.dec);
    }
    // Only outputs named in doMask change: from 1111 with mask 0110 and value 0010 the result is
    // 1011.
    m_outputs = (m_outputs & ~s.doMask) | (s.doValue & s.doMask);
}

int16_t CMachine::SetSysPos(int n, const TSysPos& pos) {
    // Positions are numbered from 1, so n=1 is array element 0.
    if (n < 1 || n > kSysPositions)
        return kMcBadVariable;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sysPos[n - 1] = pos;
    return kMcOk;
}

int16_t CMachine::GetSysPos(int n, TSysPos* pos) const {
    if (n < 1 || n > kSysPositions)
        return kMcBadVariable;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pos = m_sysPos[n - 1];
    return kMcOk;
}

// ---- general IO ----------------------------------------------------------------------------------------------

uint32_t CMachine::Inputs() const {
    // Needs no catch-up, since motion does not alter the inputs.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inputs;
}

uint32_t CMachine::Outputs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputs;
}

void CMachine::SetInputs(uint32_t mask, uint32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inputs = (m_inputs & ~mask) | (value & mask);
}

void CMachine::SetOutputs(uint32_t mask, uint32_t value) {
    // Reading, masking and writing back happen under one lock, so two callers setting different
    // bits do not undo each other.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputs = (m_outputs & ~mask) | (value & mask);
}

// ---- user variables ----------------------------------------------------------------------------------------------

int16_t CMachine::UserVarRead(int type, int index, int count, uint8_t* out) const {
    // The lock covers the whole block of count values, so other calls through the machine cannot
    // change it halfway.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userVars.Read(type, index, count, out) ? kMcOk : kMcBadVariable;
}

int16_t CMachine::UserVarWrite(int type, int index, int count, const uint8_t* in) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userVars.Write(type, index, count, in) ? kMcOk : kMcBadVariable;
}

int16_t CMachine::UserVarGet(int type, int index, double* value) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userVars.Get(type, index, value) ? kMcOk : kMcBadVariable;
}

int16_t CMachine::UserVarSet(int type, int index, double value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userVars.Set(type, index, value) ? kMcOk : kMcBadVariable;
}

// ---- Modbus ------------------------------------------------------------------------------------------------------

int32_t CMachine::MapValue(const TModbusMapEntry& e) const {
    // Called under the lock, after a catch-up. Positions go out in user units times the factor,
    // rounded: 12345 pulses at 1000 per unit with factor 10 give 123. Unknown axes, and values
    // that would not fit an int32_t, read as 0.
    const auto axisScaled = [&](double factor) -> int32_t {
        if (!ValidAxis(e.varAddress))
            return 0;
        const TAxis& a = m_axes[size_t(e.varAddress)];
        const double v = a.pos / a.motion.unitPulses * factor;
        return std::fabs(v) < 2.1e9 ? int32_t(std::lround(v)) : 0;
    };
    const time_t t = time(nullptr);
    struct tm lt {};
    // localtime_r fills a local struct, whereas localtime would use a buffer shared between
    // threads.
    localtime_r(&t, &lt);
    switch (e.varType) {
    case 1: return int32_t(m_inputs);
    case 2: return int32_t(m_outputs);
    case 3: return axisScaled(10.0);
    case 4: return axisScaled(100.0);
    // Digits are packed as hhmmss: 14:05:09 becomes 140509.
    case 5: return lt.tm_hour * 10000 + lt.tm_min * 100 + lt.tm_sec;
    case 6: return (lt.tm_year + 1900) * 10000 + (lt.tm_mon + 1) * 100 + lt.tm_mday;
    default: return 0;
    }
}

int16_t CMachine::ModbusRead(int type, int offset, int32_t* value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A mapped register may show an axis position, so motion is brought up to date first.
    SyncLocked();
    // Runs while the mutex is held, so MapValue must not call a method that locks.
    const auto source = [this](const TModbusMapEntry& e) { return MapValue(e); };
    return m_modbus.Read(type, offset, source, value) ? kMcOk : kMcBadVariable;
}

int16_t CMachine::ModbusWrite(int type, int offset, int32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modbus.Write(type, offset, value) ? kMcOk : kMcBadVariable;
}

int16_t CMachine::SetModbusMap(int n, int varType, int varAddress) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modbus.SetMap(n, varType, varAddress) ? kMcOk : kMcBadVariable;
}

void CMachine::SetModbusInit(const TModbusInit& init) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modbus.SetInit(init);
}

TModbusInit CMachine::ModbusInit() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modbus.Init();
}

// ---- statistics ----------------------------------------------------------------------------------------------------

void CMachine::StatsRecord(int group, int64_t us) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stats.Record(group, us);
}

void CMachine::StatsRunStart() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses the machine's own clock, so run times and simulated motion share one time base.
    m_stats.RunStart(m_clock->NowUs());
}

void CMachine::StatsRunEnd() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stats.RunEnd(m_clock->NowUs());
}

void CMachine::StatsWords(uint32_t out[CRunStats::kWords], bool reset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // One reading serves both the report and the reset, so no time is lost or counted twice
    // between the two periods.
    const int64_t now = m_clock->NowUs();
    m_stats.Words(now, out);
    if (reset)
        m_stats.Reset(now);
}

} // namespace kvm
