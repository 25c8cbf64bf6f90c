// Geometry of the curved segments the look-ahead planner measures: planar arcs by radius, centre or
// middle point, the helix, the three-dimensional arc or circle and the closed ellipse, and the chord
// points that stand for a curve's direction at a corner. Double precision on pulse positions.
#pragma once
#include "segment.h"

#include <cstdint>

namespace vyl::crd {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Refusal codes of the geometry routines.
enum GeomError : int16_t {
    kErrArc3DDegenerate = 678,   // three points of a 3-D arc on one line
    kErrYZPlaneMoved = 800,      // a YZ arc moves X (802 when it opens an empty window)
    kErrZXPlaneMoved = 801,      // a ZX arc moves Y (803 when it opens an empty window)
    kErrRadiusTooShort = 1207,   // radius form: half the chord exceeds the radius
    kErrCentreMismatch = 1208,   // centre form: start and end lie at different distances
    kErrXYPlaneMoved = 1210,     // an XY arc moves Z (1211 when it opens an empty window)
    kErrArcEndRange = 1212,      // end point outside -2^30 .. 2^30 - 1
    kErrRadiusFullCircle = 1213, // radius form cannot describe a full circle
    kErrCentreOnStart = 1214,
    kErrPointsCoincide = 1215, // middle-point form: two of the three points coincide
    kErrPointsCollinear = 1216,
    kErrHelixEndRange = 1218,
    kErrHelixCentre = 1220,
    kErrHelixEnds = 1221,   // whole turns that do not end where they began
    kErrHelixLength = 1222, // fraction of a turn that does not match the arc to the end point
};

// A curve as the planner needs it. The path turns counter-clockwise about `normal`.
struct CurveGeom {
    double centre[3];       // X, Y, Z of the centre, pulses (a helix's centre at its start height)
    double normal[3];       // unit normal of the plane of turning
    double lead[3];         // advance along the axis per radian turned, pulses/rad (helix only)
    double radius;          // distance of the path from the centre, pulses
    double sweep;           // angle turned, radians (2π·rounds for a helix)
    double curvatureRadius; // tightest bend of the path, pulses; the centripetal limit uses it
    double planarPath;      // helix: path in the XY plane, 2π·rounds·radius, pulses
};

// Measures the curved segment `s` that starts at `start` (pulses, axes X..A). windowEmpty selects the
// refusal code of the plane check. Returns 0 and fills `g` and `length` (pulses), or a GeomError.
int16_t MeasureCurve(const SegRecord& s, const int32_t start[4], bool windowEmpty, double arcDiff,
                     CurveGeom* g, double* length);

// Writes what the controller reads of the measured curve `g` into its record: a planar arc's centre
// (X, Y, Z; the axis outside the plane at its start value) and radius, a helix's radius.
void WriteBackCurve(SegRecord* s, const CurveGeom& g);

// Chord points of a corner: one radius along the tangent from `at`, ahead of it for a curve that leaves
// the corner, behind it for a curve that reaches the corner. `at` lies on the curve.
void ChordPointAhead(const CurveGeom& g, const double at[3], double out[3]);
void ChordPointBehind(const CurveGeom& g, const double at[3], double out[3]);

// The routines' parts, for tests.
double PlanarSweep(double a0, double a1, bool ccw);
bool ChordsCollinear(double sx, double sy, double mx, double my, double ex, double ey);

} // namespace vyl::crd
