// Trapezoidal profile planning and exact advance of one axis (see axismotion.h for the method).
#include "machine/axismotion.h"

#include <algorithm>
#include <cmath>

namespace kvm {

namespace {

// Zero counts as positive here, which does no harm where the result multiplies a speed or a
// distance that is itself zero.
double Sign(double x) { return x < 0 ? -1.0 : 1.0; }

// Collects the pieces of one profile. Push drops pieces of no duration, so the planners can push a
// phase that may turn out empty. Four slots suffice: one braking piece plus the three pieces of
// PlanRestToRest.
struct TPlanner {
    TProfile p;
    void Push(double dur, double acc, double vEnd) {
        if (dur > 0.0 && p.n < int(p.seg.size()))
            p.seg[size_t(p.n++)] = TSegment{dur, acc, vEnd};
    }
};

void Start(TAxis& a, const TProfile& p, EAxisMode mode) {
    a.prof = p;
    a.mode = mode;
    a.arrived = false;
}

// Accelerate from speed u (in the direction dir) over distance d to rest, under the ceiling vmax.
void PlanRestToRest(TPlanner& pl, double dir, double u, double d, double vmax, double acc, double dec) {
    // Already faster than the ceiling: brake down to it first. With u=300, vmax=100, dec=1000 and
    // d=100, x1 is 40, the final braking takes 5, and 55 pulses remain for the cruise.
    if (u > vmax) {
        const double x1 = (u * u - vmax * vmax) / (2.0 * dec);
        const double x2 = std::max(0.0, d - x1 - vmax * vmax / (2.0 * dec));
        pl.Push((u - vmax) / dec, -dir * dec, dir * vmax);
        pl.Push(x2 / vmax, 0.0, dir * vmax);
        pl.Push(vmax / dec, -dir * dec, 0.0);
        return;
    }
    // Peak speed of a triangle: u^2 + 2*acc*x1 = vp^2 = 2*dec*(d - x1).
    const double vp = std::max(u, std::sqrt((d + u * u / (2.0 * acc)) * 2.0 * acc * dec / (acc + dec)));
    // The peak stays under the ceiling, so there is no cruise. With u=0, d=1000 and
    // acc=dec=100000, vp is 10000 pulses/s.
    if (vp <= vmax) {
        pl.Push((vp - u) / acc, dir * acc, dir * vp);
        pl.Push(vp / dec, -dir * dec, 0.0);
        return;
    }
    // Twice that distance under a ceiling of 10000 gives 500 pulses up, 1000 of cruise and 500
    // down, 0.1 s each.
    const double x1 = (vmax * vmax - u * u) / (2.0 * acc);
    const double x2 = std::max(0.0, d - x1 - vmax * vmax / (2.0 * dec));
    pl.Push((vmax - u) / acc, dir * acc, dir * vmax);
    pl.Push(x2 / vmax, 0.0, dir * vmax);
    pl.Push(vmax / dec, -dir * dec, 0.0);
}

} // namespace

void PlanMove(TAxis& a, double target, double vmax, double acc, double dec) {
    TPlanner pl;
    pl.p.target = target;
    double pos = a.pos;
    double v = a.vel;
    double d = target - pos;
    if (v != 0.0) {
        const double sd = StopDistance(v, dec);
        const bool away = d == 0.0 || (v > 0.0) != (d > 0.0);
        // At v=1000 and dec=1000 the axis needs 500 pulses to stop. For a target 300 ahead it
        // therefore brakes to rest at 500 and then plans 200 pulses back.
        if (away || sd > std::fabs(d)) {
            pl.Push(std::fabs(v) / dec, -Sign(v) * dec, 0.0);
            pos += Sign(v) * sd;
            v = 0.0;
            d = target - pos;
        }
    }
    if (d != 0.0)
        PlanRestToRest(pl, Sign(d), std::fabs(v), std::fabs(d), vmax, acc, dec);
    // A move to where the axis already rests starts an empty profile, which ends at the next
    // advance and so still reports arrival.
    Start(a, pl.p, EAxisMode::Move);
}

void PlanJog(TAxis& a, double v, double acc, double dec) {
    if (v == 0.0) {
        PlanStop(a, dec);
        return;
    }
    TPlanner pl;
    pl.p.cruise = true;
    double v0 = a.vel;
    if (v0 != 0.0 && (v0 > 0.0) != (v > 0.0)) {
        pl.Push(std::fabs(v0) / dec, -Sign(v0) * dec, 0.0);
        v0 = 0.0;
    }
    // At equal speeds nothing is pushed and the cruise begins at once.
    if (std::fabs(v) > std::fabs(v0))
        pl.Push((std::fabs(v) - std::fabs(v0)) / acc, Sign(v) * acc, v);
    else if (std::fabs(v) < std::fabs(v0))
        pl.Push((std::fabs(v0) - std::fabs(v)) / dec, -Sign(v) * dec, v);
    Start(a, pl.p, EAxisMode::Jog);
}

void PlanStop(TAxis& a, double dec) {
    TPlanner pl;
    // AdvanceProfile snaps to the target at the end, so it must be the point where the braking
    // comes to rest.
    pl.p.target = a.pos + Sign(a.vel) * StopDistance(a.vel, dec);
    pl.Push(std::fabs(a.vel) / dec, -Sign(a.vel) * dec, 0.0);
    Start(a, pl.p, EAxisMode::Stop);
}

void HaltNow(TAxis& a) {
    a.vel = 0.0;
    a.prof = TProfile{};
    a.mode = EAxisMode::Idle;
}

// Leaves the mode unchanged when the profile ends; the caller has to set it to Idle.
double AdvanceProfile(TAxis& a, double dt) {
    if (a.mode == EAxisMode::Idle)
        return dt;
    TProfile& p = a.prof;
    while (p.cur < p.n && dt > 0.0) {
        const TSegment& s = p.seg[size_t(p.cur)];
        const double left = s.dur - p.into;
        const bool ends = dt >= left - 1e-9; // a nanosecond short of a join counts as reaching it
        const double h = ends ? left : dt;
        a.pos += a.vel * h + 0.5 * s.acc * h * h;
        a.vel += s.acc * h;
        // A piece ending within the tolerance may use slightly more than dt, hence the floor at
        // zero.
        dt = std::max(0.0, dt - h);
        if (ends) {
            a.vel = s.vEnd;
            ++p.cur;
            p.into = 0.0;
        } else {
            p.into += h;
        }
    }
    if (p.cur < p.n)
        return -1.0;
    if (p.cruise) {
        a.pos += a.vel * dt;
        return -1.0;
    }
    a.pos = p.target;
    a.vel = 0.0;
    return dt;
}

} // namespace kvm
