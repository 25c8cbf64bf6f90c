// Trapezoidal profiles of one axis, planned from its present position and velocity, and the advance of
// an axis along its profile.
//
// A profile is at most four pieces of constant acceleration. A move first brakes to rest when it heads
// away from its target or cannot stop in time, then accelerates (or brakes down to the ceiling), cruises
// and decelerates to rest exactly on the target. A jog changes velocity (through rest when it reverses)
// and then cruises. A stop brakes to rest. Advancing is exact for any time step: positions follow
// x = x0 + v*t + a*t^2/2 inside a piece, and velocity is set to the planned value at each join, so long
// steps and short steps end in the same place.
#pragma once
#include "machine/axis.h"

namespace kvm {

// Plans a move to `target` (pulses) with the ceiling `vmax` (pulses/s) and the given acceleration and
// deceleration (pulses/s^2, > 0).
void PlanMove(TAxis& a, double target, double vmax, double acc, double dec);
// Plans a change to the signed velocity `v`, then a cruise.
void PlanJog(TAxis& a, double v, double acc, double dec);
// Plans braking to rest with `dec`.
void PlanStop(TAxis& a, double dec);
// Ends all motion where the axis stands.
void HaltNow(TAxis& a);

// Advances the axis along its profile by dt seconds. Returns the time left over after the profile
// ended (>= 0), or a negative value while it still runs. An idle axis returns dt.
double AdvanceProfile(TAxis& a, double dt);

// Stopping distance from velocity v with deceleration dec (pulses).
inline double StopDistance(double v, double dec) { return v * v / (2.0 * dec); }

} // namespace kvm
