// Geometry of curved segments for the look-ahead planner.
//
// Every curve is reduced to one description (CurveGeom): a centre, a unit normal about which the path
// turns counter-clockwise, a radius, the angle turned and, for the helix, a lead along its axis. The
// planner needs the path length (pulses) for its velocity passes, the tightest bend for the centripetal
// limit, and a chord point on the tangent at each end for corner angles.
//
// Steps of a planar arc (kinds 1, 28, 29 in the planes XY, YZ, ZX; first and second coordinate in that
// order): the axis outside the plane must not move; the end point must lie within -2^30 .. 2^30 - 1;
// then by form:
//   - middle point: the three points must be distinct (1.0 pulse in both coordinates) and not on one
//     line (sine of the angle between the chords below 0.01); centre = circumcentre; the turning sense
//     follows the points;
//   - centre: the centre must not be the start; start and end distances may differ by arcDiff at most;
//     the radius is the end's distance; start and end closer than 0.001 rad make a full circle;
//   - radius: start and end must differ; half the chord may exceed |r| by arcDiff at most; a radius of 0
//     is refused like a short one (its arc would have no length and a velocity limit of 0, so it could
//     never be run); of the two centres, r > 0 takes the arc of at most π, r < 0 the longer one.
// Length = swept angle x radius. The helix is a centre-form circle about start + offset with
// `rounds` turns: whole turns must end where they began, a fraction must match the arc to the end point
// within 10 pulses; its length combines the XY path 2π·rounds·R with the Z travel. The 3-D arc's centre
// is the circumcentre of start, middle and end (degenerate when |(M-S) x (E-S)|² < 1e-8); its normal
// follows the order start, middle, end. The closed ellipse turns once about its centre with semi-axes
// a = |start - centre| and ratio·a; its length is Ramanujan's perimeter, its tightest bend b²/a.
//
// Angles are radians. What the controller reads of a measured curve goes back into its record
// (WriteBackCurve): a planar arc's centre into its centre fields and its radius, positive, at byte 56;
// a helix's radius at byte 56. Work values (start angle, planar path) stay with the planner, so the
// record's bytes 112..139 leave as 0.
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace vyl::crd {

namespace {

constexpr double kEndMin = -1073741824.0;
constexpr double kEndMax = 1073741823.0;
constexpr double kCosLimit = 0.9999999999999;

struct Plane {
    int a, b, o;                     // first, second and outside axis
    int16_t movedEmpty, movedQueued; // refusal codes of the plane check
};

Plane PlaneOf(uint16_t kind) {
    switch (kind) {
    case kSegArcYZ:
        return {1, 2, 0, 802, kErrYZPlaneMoved};
    case kSegArcZX:
        return {2, 0, 1, 803, kErrZXPlaneMoved};
    default:
        return {0, 1, 2, 1211, kErrXYPlaneMoved};
    }
}

enum class ArcForm { Radius, Centre, Middle, Ellipse };

ArcForm FormOf(uint8_t shape) {
    switch (shape) {
    case kShapeArcRadiusXY:
    case kShapeArcRadiusYZ:
    case kShapeArcRadiusZX:
        return ArcForm::Radius;
    case kShapeArcMidXY:
        return ArcForm::Middle;
    case kShapeEllipse:
        return ArcForm::Ellipse;
    default:
        return ArcForm::Centre;
    }
}

struct P2 {
    double x, y;
};

double Dist(P2 p, P2 q) {
    return std::hypot(q.x - p.x, q.y - p.y);
}
double Angle(P2 p, P2 c) {
    return std::atan2(p.y - c.y, p.x - c.x);
}
double Cross(P2 u, P2 v) {
    return u.x * v.y - u.y * v.x;
}

// Angle from a0 to a1 wrapped into (-π, π].
double WrappedDelta(double a0, double a1) {
    double d = std::remainder(a1 - a0, kTwoPi);
    return d <= -kPi ? d + kTwoPi : d;
}

// A planar circle in its plane's coordinates, before it is placed on the axes.
struct Circle2 {
    P2 centre;
    double radius, sweep;
    bool ccw;
};

int16_t RadiusForm(P2 s, P2 e, double r, bool ccw, double arcDiff, Circle2* out) {
    const double chord = Dist(s, e);
    if (chord == 0.0)
        return kErrRadiusFullCircle;
    const double h = chord / 2, absR = std::fabs(r);
    if (absR == 0.0 || h - absR > arcDiff)
        return kErrRadiusTooShort;
    const P2 mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    if (h - absR >= -0.0001) {
        *out = {mid, absR, PlanarSweep(Angle(s, mid), Angle(e, mid), ccw), ccw};
        return 0;
    }
    const double d = std::sqrt(absR * absR - h * h);
    const P2 n{-(e.y - s.y) / chord, (e.x - s.x) / chord};
    const P2 c1{mid.x + d * n.x, mid.y + d * n.y}, c2{mid.x - d * n.x, mid.y - d * n.y};
    const double s1 = PlanarSweep(Angle(s, c1), Angle(e, c1), ccw);
    const double s2 = PlanarSweep(Angle(s, c2), Angle(e, c2), ccw);
    const bool takeFirst = r > 0 ? s1 <= kPi : s1 > kPi;
    *out = takeFirst ? Circle2{c1, absR, s1, ccw} : Circle2{c2, absR, s2, ccw};
    return 0;
}

int16_t CentreForm(P2 s, P2 e, P2 c, bool ccw, double arcDiff, int16_t centreCode, Circle2* out) {
    const double r1 = Dist(s, c), r2 = Dist(e, c);
    if (r1 < 1e-9)
        return centreCode;
    if (std::fabs(r1 - r2) > arcDiff)
        return kErrCentreMismatch;
    const double a0 = Angle(s, c), a1 = Angle(e, c);
    const bool closed = (s.x == e.x && s.y == e.y) || std::fabs(WrappedDelta(a0, a1)) < 0.001;
    *out = {c, r2, closed ? kTwoPi : PlanarSweep(a0, a1, ccw), ccw};
    return 0;
}

int16_t MiddleForm(P2 s, P2 m, P2 e, Circle2* out) {
    auto close = [](P2 p, P2 q) { return std::fabs(p.x - q.x) < 1.0 && std::fabs(p.y - q.y) < 1.0; };
    if (close(s, m) || close(m, e) || close(s, e))
        return kErrPointsCoincide;
    if (ChordsCollinear(s.x, s.y, m.x, m.y, e.x, e.y))
        return kErrPointsCollinear;
    // Circumcentre relative to the start.
    const P2 u{m.x - s.x, m.y - s.y}, v{e.x - s.x, e.y - s.y};
    const double d = 2 * Cross(u, v);
    const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y;
    const P2 c{s.x + (v.y * uu - u.y * vv) / d, s.y + (u.x * vv - v.x * uu) / d};
    const bool ccw = Cross(u, P2{e.x - m.x, e.y - m.y}) > 0.001;
    *out = {c, Dist(s, c), PlanarSweep(Angle(s, c), Angle(e, c), ccw), ccw};
    return 0;
}

// Places a planar circle on the axes: the outside axis keeps the start's value.
void PlaceCircle(const Circle2& c, const Plane& p, const double start[3], CurveGeom* g) {
    *g = CurveGeom{};
    g->centre[p.a] = c.centre.x;
    g->centre[p.b] = c.centre.y;
    g->centre[p.o] = start[p.o];
    g->normal[p.o] = c.ccw ? 1.0 : -1.0;
    g->radius = c.radius;
    g->sweep = c.sweep;
    g->curvatureRadius = c.radius;
}

bool InRange(double v) {
    return v >= kEndMin && v <= kEndMax;
}

int16_t EllipseCurve(P2 s, P2 c, double ratio, bool ccw, Circle2* circle, double* length, double* bend) {
    const double a = Dist(s, c);
    if (a < 1e-9)
        return kErrCentreOnStart;
    if (!(ratio > 0.0 && ratio <= 1.0))
        return kErrCentreMismatch;
    const double b = ratio * a;
    const double h = (a - b) * (a - b) / ((a + b) * (a + b));
    *length = kPi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
    *bend = b * b / a;
    *circle = {c, a, kTwoPi, ccw};
    return 0;
}

int16_t PlanarArc(const SegRecord& s, const double st[3], const double en[3], bool windowEmpty,
                  double arcDiff, CurveGeom* g, double* length) {
    const Plane p = PlaneOf(s.kind);
    if (en[p.o] != st[p.o])
        return windowEmpty ? p.movedEmpty : p.movedQueued;
    if (!InRange(en[p.a]) || !InRange(en[p.b]))
        return kErrArcEndRange;
    const P2 s2{st[p.a], st[p.b]}, e2{en[p.a], en[p.b]};
    const bool ccw = s.u.arc.dir != 0;
    Circle2 c{};
    int16_t r = 0;
    double ellipseLength = 0, bend = 0;
    switch (FormOf(s.shape)) {
    case ArcForm::Radius:
        r = RadiusForm(s2, e2, s.u.arc.radius, ccw, arcDiff, &c);
        break;
    case ArcForm::Centre:
        r = CentreForm(s2, e2, {s.u.arc.point[p.a], s.u.arc.point[p.b]}, ccw, arcDiff, kErrCentreOnStart, &c);
        break;
    case ArcForm::Middle:
        r = MiddleForm(s2, {s.u.arc.point[p.a], s.u.arc.point[p.b]}, e2, &c);
        break;
    case ArcForm::Ellipse:
        r = EllipseCurve(s2, {s.u.ellipse.centre[0], s.u.ellipse.centre[1]}, s.u.ellipse.ratio,
                         s.u.ellipse.dir != 0, &c, &ellipseLength, &bend);
        break;
    }
    if (r != 0)
        return r;
    PlaceCircle(c, p, st, g);
    *length = c.sweep * c.radius;
    if (s.kind == kSegEllipse) {
        *length = ellipseLength;
        g->curvatureRadius = bend;
    }
    return 0;
}

int16_t Helix(const SegRecord& s, const double st[3], const double en[3], double arcDiff, CurveGeom* g,
              double* length) {
    if (!InRange(en[0]) || !InRange(en[1]))
        return kErrHelixEndRange;
    const P2 s2{st[0], st[1]}, e2{en[0], en[1]};
    const P2 c{st[0] + s.u.helix.centre[0], st[1] + s.u.helix.centre[1]};
    Circle2 circle{};
    const int16_t r = CentreForm(s2, e2, c, s.u.helix.dir != 0, arcDiff, kErrHelixCentre, &circle);
    if (r != 0)
        return r;
    const double rounds = s.u.helix.rounds;
    if (!(rounds > 0.0))
        return kErrHelixLength;
    const double f = rounds - std::trunc(rounds);
    if (std::fabs(f) < 0.001) {
        if (s2.x != e2.x || s2.y != e2.y)
            return kErrHelixEnds;
    } else {
        if (std::fabs(f * kTwoPi * circle.radius - circle.sweep * circle.radius) > 10.0)
            return kErrHelixLength;
    }
    PlaceCircle(circle, PlaneOf(kSegArcXY), st, g);
    g->sweep = kTwoPi * rounds;
    g->planarPath = g->sweep * circle.radius;
    g->lead[2] = (en[2] - st[2]) / g->sweep;
    *length = std::hypot(g->planarPath, en[2] - st[2]);
    return 0;
}

void Sub(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}
double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void Cross3(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

int16_t Arc3D(const SegRecord& s, const double st[3], const double en[3], CurveGeom* g, double* length) {
    const double* mid = s.u.arc3d.mid;
    double a[3], b[3], n[3];
    Sub(mid, st, a);
    Sub(en, st, b);
    Cross3(a, b, n);
    const double nn = Dot(n, n);
    if (nn < 1e-8)
        return kErrArc3DDegenerate;
    // Circumcentre relative to the start: ((|a|² b - |b|² a) x (a x b)) / (2 |a x b|²).
    double w[3], rel[3];
    for (int i = 0; i < 3; ++i)
        w[i] = Dot(a, a) * b[i] - Dot(b, b) * a[i];
    Cross3(w, n, rel);
    *g = CurveGeom{};
    const double norm = std::sqrt(nn);
    for (int i = 0; i < 3; ++i) {
        rel[i] /= 2 * nn;
        g->centre[i] = st[i] + rel[i];
        g->normal[i] = n[i] / norm;
    }
    g->radius = std::sqrt(Dot(rel, rel));
    g->curvatureRadius = g->radius;
    if (s.u.arc3d.circle >= 1) {
        g->sweep = kTwoPi;
    } else {
        double sc[3], ec[3], x[3];
        Sub(st, g->centre, sc);
        Sub(en, g->centre, ec);
        const double c = std::clamp(Dot(sc, ec) / (g->radius * g->radius), -kCosLimit, kCosLimit);
        Cross3(sc, ec, x);
        const double theta = std::acos(c);
        g->sweep = Dot(x, g->normal) >= 0 ? theta : kTwoPi - theta;
    }
    *length = g->radius * g->sweep;
    return 0;
}

// Tangent offset at a point of the curve: normal x (point - centre, taken in the plane of turning)
// plus the lead; its length is the radius for arcs.
void TangentOffset(const CurveGeom& g, const double at[3], double out[3]) {
    double r[3];
    Sub(at, g.centre, r);
    const double along = Dot(r, g.normal);
    for (int i = 0; i < 3; ++i)
        r[i] -= along * g.normal[i];
    Cross3(g.normal, r, out);
    for (int i = 0; i < 3; ++i)
        out[i] += g.lead[i];
}

} // namespace

double PlanarSweep(double a0, double a1, bool ccw) {
    double sweep = a1 - a0;
    if (sweep < 0)
        sweep += kTwoPi;
    return ccw ? sweep : kTwoPi - sweep;
}

// Sine of the angle between the chords start-middle and middle-end; vertical chords need no slope.
bool ChordsCollinear(double sx, double sy, double mx, double my, double ex, double ey) {
    const P2 u{mx - sx, my - sy}, v{ex - mx, ey - my};
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    return std::fabs(Cross(u, v)) < 0.01 * lu * lv;
}

int16_t MeasureCurve(const SegRecord& s, const int32_t start[4], bool windowEmpty, double arcDiff,
                     CurveGeom* g, double* length) {
    const double st[3] = {double(start[0]), double(start[1]), double(start[2])};
    const int32_t* e = s.u.motion.m.endPos;
    const double en[3] = {double(e[0]), double(e[1]), double(e[2])};
    switch (s.kind) {
    case kSegHelix:
        return Helix(s, st, en, arcDiff, g, length);
    case kSegArc3D:
        return Arc3D(s, st, en, g, length);
    default:
        return PlanarArc(s, st, en, windowEmpty, arcDiff, g, length);
    }
}

void WriteBackCurve(SegRecord* s, const CurveGeom& g) {
    switch (s->kind) {
    case kSegArcXY:
    case kSegArcYZ:
    case kSegArcZX:
        for (int i = 0; i < 3; ++i)
            s->u.arc.point[i] = g.centre[i];
        s->u.arc.radius = g.radius;
        break;
    case kSegHelix:
        s->u.helix.radius = g.radius;
        break;
    default:
        break; // the 3-D arc and the ellipse keep what their builders wrote
    }
}

void ChordPointAhead(const CurveGeom& g, const double at[3], double out[3]) {
    double t[3];
    TangentOffset(g, at, t);
    for (int i = 0; i < 3; ++i)
        out[i] = at[i] + t[i];
}

void ChordPointBehind(const CurveGeom& g, const double at[3], double out[3]) {
    double t[3];
    TangentOffset(g, at, t);
    for (int i = 0; i < 3; ++i)
        out[i] = at[i] - t[i];
}

} // namespace vyl::crd
