// Segment builders that move axes outside the path or expand one command into several records: the
// accompanying axis moves, the line with accompanying axes and the vortex.
//
// Vortex: a spiral about a centre given relative to the start, from the start's radius to the target's
// over 2π·rounds, rising linearly to the target's Z. It is cut into three-axis lines whose velocity
// keeps the centripetal acceleration within synAcc (v = sqrt(r·synAcc), at most vel) and whose angle
// step is v / r radians, then a last line to the target. The angle is measured from the start's own
// direction about the centre, so the first line begins where the crd stands.
#include "builders.h"

#include "builder_parts.h"
#include "crd_state.h"

#include <cmath>
#include <cstring>

namespace vyl::crd {

namespace {

using namespace parts;

constexpr int kMaxAccompanyAxes = 6;
constexpr int kDeviceAxisBits = 8;        // accompanying axes are device axes 0..7
constexpr double kShortLinePulses = 10.0; // a line shorter than this waits for its accompanying axes

uint8_t CrdAxisBits(const CrdHostConfig& cfg) {
    uint8_t bits = 0;
    for (int i = 0; i < cfg.axisCount && i < 4; ++i)
        if (cfg.axisIndex[i] < kDeviceAxisBits)
            bits = uint8_t(bits | 1u << cfg.axisIndex[i]);
    return bits;
}

struct AxMoveArgs {
    uint16_t kind;
    bool relative;
    bool withProfile; // velocity and acceleration carried
    double vel, acc;
    int16_t wait;
};

int16_t AxMoveBuilder(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count,
                      const AxMoveArgs& a) {
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return 1195;
    const CrdHostConfig& cfg = Host().cfg[0][idx];
    if (cfg.configured != 1)
        return 1196;
    const unsigned axes = mask & 0xFFu;
    const int n = __builtin_popcount(axes);
    if ((axes & CrdAxisBits(cfg)) || n > kMaxAccompanyAxes)
        return kErrAccompanyAxes;
    if (n > count || (n > 0 && !tgt))
        return kErrAxisMask;
    if (a.withProfile && (!Finite(a.vel) || !Finite(a.acc)))
        return kErrArgs;
    SegRecord r = Blank(a.kind, segNo);
    SegAxMove& m = r.u.axMove;
    m.relative = a.relative ? 1 : 0;
    m.wait = a.wait != 0 ? 1 : 0;
    for (int axis = 0, k = 0; axis < kDeviceAxisBits; ++axis)
        if (axes & (1u << axis)) {
            m.axis[k] = uint8_t(axis);
            m.target[k] = tgt[k];
            ++k;
        }
    m.count = uint8_t(n);
    if (a.withProfile) {
        m.vel = float(a.vel);
        m.acc = float(a.acc);
    }
    return CrdSegSubmit(crd, &r);
}

} // namespace

int16_t CrdSegAxMove(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count, int16_t wait,
                     uint16_t last) {
    const uint16_t kind = last != 0 ? kSegAxMove : kSegAxMoveWait;
    return AxMoveBuilder(crd, segNo, mask, tgt, count, {kind, false, false, 0, 0, wait});
}

int16_t CrdSegAxMoveRel(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count,
                        int16_t wait, uint16_t last) {
    const uint16_t kind = last != 0 ? kSegAxMove : kSegAxMoveWait;
    return AxMoveBuilder(crd, segNo, mask, tgt, count, {kind, true, false, 0, 0, wait});
}

int16_t CrdSegAxMoveEx(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgt, int count, double vel,
                       double acc, int16_t wait, uint16_t last) {
    const uint16_t kind = last != 0 ? kSegAxMove : kSegAxMoveEx;
    return AxMoveBuilder(crd, segNo, mask, tgt, count, {kind, false, true, vel, acc, wait});
}

// ---- line with accompanying axes -----------------------------------------------------------------------

namespace {

// Squared distance of the named crd axes from the last commanded position, pulses².
double PathDistance2(int idx, uint32_t crdMask, const int32_t* tgt) {
    const CrdHostConfig& cfg = Host().cfg[0][idx];
    const int32_t* pos = Host().crd[0][idx].f.lastTarget;
    double d2 = 0;
    for (int i = 0, k = 0; i < kDeviceAxisBits; ++i) {
        if (!((crdMask >> i) & 1u))
            continue;
        if (i < cfg.axisCount && i < 4) {
            const double d = double(tgt[k]) - pos[i];
            d2 += d * d;
        }
        ++k;
    }
    return d2;
}

} // namespace

// The accompanying axes leave first. A path that does not move, or moves less than 10 pulses, waits for
// them (kind 23, wait flag 1); a longer line runs alongside (kind 8).
int16_t CrdSegLineXYZD8(uint16_t crd, uint32_t segNo, uint32_t crdMask, uint32_t extMask, const int32_t* tgt,
                        int count, double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return 1158;
    const int nc = __builtin_popcount(crdMask & 0xFFu), ne = __builtin_popcount(extMask & 0xFFu);
    if (nc + ne > count || !tgt)
        return kErrAxisMask;
    // Reals that are not numbers are refused before the accompanying axes are queued.
    if (!Finite(velEnd) || !Finite(vel))
        return 1160;
    if (!Finite(synAcc))
        return 1161;
    CrdHostResync(idx);
    const double d2 = PathDistance2(idx, crdMask, tgt);
    const bool alongside = d2 >= kShortLinePulses * kShortLinePulses;
    const int16_t a = alongside
                          ? CrdSegAxMoveEx(crd, segNo, uint16_t(extMask), tgt + nc, ne, vel, synAcc, 0, 1)
                          : CrdSegAxMoveEx(crd, segNo, uint16_t(extMask), tgt + nc, ne, vel, synAcc, 1, 0);
    if (a != 0 || d2 == 0)
        return a;
    int32_t line[kDeviceAxisBits];
    memcpy(line, tgt, sizeof(int32_t) * size_t(nc));
    return CrdSegLineXYZ(crd, segNo, int16_t(crdMask & 0xFFu), line, nc, velEnd, vel, synAcc, lookaheadDis);
}

// ---- vortex
// ------------------------------------------------------------------------------------------------

namespace {

struct Spiral {
    double cx, cy, z0; // centre, start height
    double r0, dr, dz; // start radius, radius and height change per radian
    double a0;         // direction of the start from the centre, radians
    double total;      // angle to turn, radians
    double sign;       // +1 counter-clockwise, -1 clockwise
};

// The next angle step from `angle` (radians turned so far): v / r with v = min(sqrt(r·a), vel). Below
// one pulse the radius counts as one, so a spiral about its own start still turns and moves.
double SpiralStep(const Spiral& s, double angle, double vel, double synAcc, float* v) {
    const double r = std::fmax(std::fabs(angle * s.dr + s.r0), 1.0);
    const double vr = std::fmin(std::sqrt(r * synAcc), vel);
    *v = float(vr);
    return vr / r;
}

int SpiralLines(const Spiral& s, double vel, double synAcc) {
    int n = 0;
    float v;
    for (double angle = kPi / 180; n <= kVortexMaxLines; ++n) {
        angle += SpiralStep(s, angle, vel, synAcc, &v);
        if (angle >= s.total)
            break;
    }
    return n;
}

} // namespace

int16_t CrdSegVortex(uint16_t crd, uint32_t segNo, const int32_t centOffset[2], const int32_t tgt[3],
                     int16_t dir, double rounds, double velEnd, double vel, double synAcc) {
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return 1174;
    if (!centOffset || !tgt)
        return kErrArgs;
    if (!Positive(vel) || !Finite(velEnd))
        return 1160; // the codes of the lines it becomes
    if (!Positive(synAcc))
        return 1161;
    if (!std::isfinite(rounds))
        return kErrVortexRounds;
    CrdHostResync(idx);
    const int32_t* S = Host().crd[0][idx].f.lastTarget;
    Spiral s{};
    s.cx = double(S[0]) + centOffset[0];
    s.cy = double(S[1]) + centOffset[1];
    s.z0 = S[2];
    s.total = 2 * kPi * rounds;
    s.r0 = std::hypot(s.cx - S[0], s.cy - S[1]);
    s.a0 = std::atan2(S[1] - s.cy, S[0] - s.cx);
    s.sign = dir != 0 ? 1.0 : -1.0;
    const double r1 = std::hypot(s.cx - tgt[0], s.cy - tgt[1]);
    if (s.total > 0) {
        s.dr = (r1 - s.r0) / s.total;
        s.dz = (tgt[2] - s.z0) / s.total;
        if (SpiralLines(s, vel, synAcc) > kVortexMaxLines)
            return kErrVortexRounds;
    }
    float v = 0;
    for (double angle = kPi / 180; s.total > 0;) {
        angle += SpiralStep(s, angle, vel, synAcc, &v);
        if (angle >= s.total)
            break;
        const double r = angle * s.dr + s.r0, t = s.a0 + s.sign * angle;
        int32_t p[3] = {int32_t(s.cx + r * std::cos(t)), int32_t(s.cy + r * std::sin(t)),
                        int32_t(s.z0 + angle * s.dz)};
        if (const int16_t e = CrdSegLineXYZ(crd, segNo, 7, p, 3, v, v, synAcc, 0))
            return e;
    }
    int32_t last[3] = {tgt[0], tgt[1], tgt[2]};
    return CrdSegLineXYZ(crd, segNo, 7, last, 3, velEnd, vel, synAcc, 0);
}

} // namespace vyl::crd
