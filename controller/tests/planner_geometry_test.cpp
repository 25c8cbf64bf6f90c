// Lengths and refusals of the curved-segment geometry, from hand-computed circles.
#include "coord/geometry.h"
#include "crd_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vyl::crd;
using namespace crdtest;

namespace {

// Runs a table of arcs, helices, 3D arcs and ellipses through MeasureCurve and checks either the
// refusal code or the path length. Helpers such as ArcCentre and ArcRadius build the segment, the
// row adds the start point and tolerance, and one parameterised test does the comparing. Separate
// tests then call PlanarSweep, ChordsCollinear and the chord-point functions directly; the last of
// these first needs a CurveGeom filled by a successful MeasureCurve. Each test builds its own
// inputs, so no state passes between them.
constexpr double kPiD = 3.141592653589793;

struct GeomCase {
    // Used as the test name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    std::string name;
    SegRecord seg;
    std::vector<int32_t> start;
    // Selects between two codes for the same fault: an XY arc that also moves Z gives 1211 when
    // this is true and 1210 when it is false.
    bool windowEmpty;
    int16_t code;
    double length; // expected when code is 0
    // Allowed radius mismatch. With the centre at (100, 0), the start (0, 0) lies 100 away and the
    // end (210, 0) lies 110 away: the difference of 10 passes at 10 and 10.5 but gives 1208 at
    // 9.5.
    double arcDiff = 10.0;
};

class CurveGeometry : public ::testing::TestWithParam<GeomCase> {};

TEST_P(CurveGeometry, LengthOrRefusal) {
    const GeomCase& c = GetParam();
    // Coordinates a row leaves out stay 0, so {0, 0} also means Z = 0. A row may list at most
    // four, the size of this array.
    int32_t start[4] = {};
    for (size_t i = 0; i < c.start.size(); ++i)
        start[i] = c.start[i];
    CurveGeom g{};
    // No row expects a negative length, so a call that returns 0 without writing the length fails.
    double length = -1;
    // Fatal on a mismatch, because the length below means something only when the code is the
    // expected one.
    ASSERT_EQ(MeasureCurve(c.seg, start, c.windowEmpty, c.arcDiff, &g, &length), c.code);
    if (c.code == 0) {
        // The tolerance is relative above a length of 1 and absolute below it: 50 pi, about
        // 157.08, may be off by about 0.00016.
        EXPECT_NEAR(length, c.length, 1e-6 * std::max(1.0, c.length));
    }
}

// Unrolled, a helix is the hypotenuse of its turned length and its rise: two turns at radius 100
// make 400 pi, with a rise of 200.
const double kHelix2 = std::hypot(400 * kPiD, 200.0);
// 1.25 turns at radius 100 make 250 pi, with a rise of 50.
const double kHelix125 = std::hypot(250 * kPiD, 50.0);
// Ramanujan's perimeter of the ellipse with semi-axes 100 and 50.
const double kEllipse = kPiD * 150 * (1 + 3 * (1.0 / 9) / (10 + std::sqrt(4 - 3 * (1.0 / 9))));

// The centre lies 100 from the origin where both rows start, giving one semi-axis; ratio scales
// the other. Ratio 1 is a circle of length 200 pi. Ratio 0.5 gives semi-axes 100 and 50, whose sum
// 150 and squared quotient (50/150)^2 = 1/9 are the figures in kEllipse.
SegRecord Ellipse(double ratio, bool ccw) {
    SegRecord s = Blank(kSegEllipse, 1, kShapeEllipse, 2);
    s.u.ellipse.dir = ccw;
    s.u.ellipse.centre[0] = 100;
    s.u.ellipse.centre[1] = 0;
    s.u.ellipse.ratio = ratio;
    SetMotion(&s, {0, 0, 0, 0}, 100, 1, 0);
    return s;
}

// Lengths are radius times sweep. From (0, 0) to (100, 100) a radius of 100 takes the quarter, 50
// pi, and -100 the three quarters, 150 pi. A radius may fall short of half the chord by the
// tolerance: chord 210 needs 105, so 100 passes, while chord 300 needs 150 and gives 1207. A helix
// must end where its turns lead: 1.25 counter-clockwise turns about (100, 0) from the origin end
// at (100, -100), so (100, 100) gives 1222.
const GeomCase kCases[] = {
    {"QuarterCircleByCentre", ArcCentre(1, {100, 100}, {0, 100}, true, 100, 1), {0, 0}, false, 0, 50 * kPiD},
    {"ThreeQuartersClockwise",
     ArcCentre(1, {100, 100}, {0, 100}, false, 100, 1),
     {0, 0},
     false,
     0,
     150 * kPiD},
    {"FullCircleByCentre", ArcCentre(1, {0, 0}, {100, 0}, true, 100, 1), {0, 0}, false, 0, 200 * kPiD},
    {"ThreePointSemicircle", ArcMid(1, {200, 0}, {100, 100}, 100, 1), {0, 0}, false, 0, 100 * kPiD},
    {"ThreePointWithVerticalChord",
     ArcMid(1, {100, 100}, {0, 100}, 100, 1),
     {0, 0},
     false,
     0,
     kPiD* std::sqrt(5000.0)},
    {"PositiveRadiusTakesQuarter", ArcRadius(1, {100, 100}, 100, true, 100, 1), {0, 0}, false, 0, 50 * kPiD},
    {"NegativeRadiusTakesThreeQuarters",
     ArcRadius(1, {100, 100}, -100, true, 100, 1),
     {0, 0},
     false,
     0,
     150 * kPiD},
    {"PositiveRadiusClockwise", ArcRadius(1, {100, 100}, 100, false, 100, 1), {0, 0}, false, 0, 50 * kPiD},
    {"RadiusShortOfHalfChordWithinTolerance",
     ArcRadius(1, {210, 0}, 100, true, 100, 1),
     {0, 0},
     false,
     0,
     100 * kPiD},
    {"CentreMismatchAtTolerance",
     ArcCentre(1, {210, 0}, {100, 0}, true, 100, 1),
     {0, 0},
     false,
     0,
     110 * kPiD},
    {"CentreMismatchAboveTolerance",
     ArcCentre(1, {210, 0}, {100, 0}, true, 100, 1),
     {0, 0},
     false,
     1208,
     0,
     9.5},
    {"CentreMismatchBelowTolerance",
     ArcCentre(1, {210, 0}, {100, 0}, true, 100, 1),
     {0, 0},
     false,
     0,
     110 * kPiD,
     10.5},
    {"RadiusTooShort", ArcRadius(1, {300, 0}, 100, true, 100, 1), {0, 0}, false, 1207, 0},
    // Half the chord lies within the tolerance of a radius of 0, but such an arc could never move.
    {"ZeroRadiusShortChord", ArcRadius(1, {4, 0}, 0.0, true, 100, 1), {0, 0}, false, 1207, 0},
    {"NegativeZeroRadiusShortChord", ArcRadius(1, {0, 4}, -0.0, false, 100, 1), {0, 0}, false, 1207, 0},
    {"RadiusFullCircle", ArcRadius(1, {0, 0}, 100, true, 100, 1), {0, 0}, false, 1213, 0},
    {"CentreOnStart", ArcCentre(1, {100, 0}, {0, 0}, true, 100, 1), {0, 0}, false, 1214, 0},
    {"MiddleOnStart", ArcMid(1, {200, 0}, {0.5, 0.5}, 100, 1), {0, 0}, false, 1215, 0},
    {"CollinearHorizontal", ArcMid(1, {200, 0}, {100, 0}, 100, 1), {0, 0}, false, 1216, 0},
    {"CollinearVertical", ArcMid(1, {0, 200}, {0, 100}, 100, 1), {0, 0}, false, 1216, 0},
    {"XYArcMovingZFirst", ArcCentre(1, {100, 100, 5}, {0, 100}, true, 100, 1), {0, 0}, true, 1211, 0},
    {"XYArcMovingZQueued", ArcCentre(1, {100, 100, 5}, {0, 100}, true, 100, 1), {0, 0}, false, 1210, 0},
    {"YZArcMovingXFirst",
     ArcRadius(1, {5, 100, 100}, 100, true, 100, 1, kSegArcYZ, kShapeArcRadiusYZ),
     {0, 0},
     true,
     802,
     0},
    {"YZArcMovingXQueued",
     ArcRadius(1, {5, 100, 100}, 100, true, 100, 1, kSegArcYZ, kShapeArcRadiusYZ),
     {0, 0},
     false,
     800,
     0},
    {"ZXArcMovingYFirst",
     ArcRadius(1, {100, 5, 100}, 100, true, 100, 1, kSegArcZX, kShapeArcRadiusZX),
     {0, 0},
     true,
     803,
     0},
    {"ZXArcMovingYQueued",
     ArcRadius(1, {100, 5, 100}, 100, true, 100, 1, kSegArcZX, kShapeArcRadiusZX),
     {0, 0},
     false,
     801,
     0},
    {"YZQuarterByCentre",
     ArcCentre(1, {7, 100, 100}, {7, 0, 100}, true, 100, 1, kSegArcYZ, kShapeArcCentreYZ),
     {7, 0, 0},
     false,
     0,
     50 * kPiD},
    {"ZXQuarterByRadius",
     ArcRadius(1, {100, 0, 100}, 100, true, 100, 1, kSegArcZX, kShapeArcRadiusZX),
     {0, 0},
     false,
     0,
     50 * kPiD},
    {"EndBeyondRange", ArcRadius(1, {1073741824, 0}, 1e9, true, 100, 1), {0, 0}, false, 1212, 0},
    {"HelixTwoTurns", Helix(1, {0, 0, 200}, 100, 0, true, 2.0, 100, 1), {0, 0, 0}, false, 0, kHelix2},
    {"HelixTurnAndAQuarter",
     Helix(1, {100, -100, 50}, 100, 0, true, 1.25, 100, 1),
     {0, 0, 0},
     false,
     0,
     kHelix125},
    {"HelixWholeTurnsEndingElsewhere",
     Helix(1, {0, 10, 200}, 100, 0, true, 2.0, 100, 1),
     {0, 0, 0},
     false,
     1221,
     0},
    {"HelixFractionOffTheArc",
     Helix(1, {100, 100, 50}, 100, 0, true, 1.25, 100, 1),
     {0, 0, 0},
     false,
     1222,
     0},
    {"HelixCentreOnStart", Helix(1, {0, 0, 50}, 0, 0, true, 1.0, 100, 1), {0, 0, 0}, false, 1220, 0},
    {"Arc3DSemicircle", Arc3D(1, {200, 0, 0}, {100, 0, 100}, false, 100, 1), {0, 0, 0}, false, 0, 100 * kPiD},
    {"Arc3DLongWay", Arc3D(1, {100, 0, 100}, {100, 0, -100}, false, 100, 1), {0, 0, 0}, false, 0, 150 * kPiD},
    {"Circle3D", Arc3D(1, {200, 0, 0}, {100, 0, 100}, true, 100, 1), {0, 0, 0}, false, 0, 200 * kPiD},
    {"Arc3DCollinear", Arc3D(1, {200, 200, 200}, {100, 100, 100}, false, 100, 1), {0, 0, 0}, false, 678, 0},
    {"EllipseRoundIsCircle", Ellipse(1.0, true), {0, 0}, false, 0, 200 * kPiD},
    {"EllipseHalfRatio", Ellipse(0.5, false), {0, 0}, false, 0, kEllipse},
};

INSTANTIATE_TEST_SUITE_P(Arcs, CurveGeometry, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GeomCase>& i) { return i.param.name; });

// The sweep comes back positive in both senses; from -90 to 0 degrees it is 90 counter-clockwise
// and the remaining 270 clockwise.
TEST(CurveGeometryParts, SweepFollowsTheTurningSense) {
    EXPECT_NEAR(PlanarSweep(-kPiD / 2, 0, true), kPiD / 2, 1e-12);
    EXPECT_NEAR(PlanarSweep(-kPiD / 2, 0, false), 3 * kPiD / 2, 1e-12);
    // The plain difference is -pi here, so a counter-clockwise sweep has to gain a full turn to
    // become +pi.
    EXPECT_NEAR(PlanarSweep(kPiD, 0, true), kPiD, 1e-12);
}

// The vertical points have no finite slope, so a test that divided by the change in X would break
// on them.
TEST(CurveGeometryParts, CollinearTestNeedsNoSlope) {
    EXPECT_TRUE(ChordsCollinear(0, 0, 0, 100, 0, 300));     // vertical
    EXPECT_TRUE(ChordsCollinear(0, 0, 100, 100, 250, 250)); // diagonal
    EXPECT_FALSE(ChordsCollinear(0, 0, 0, 100, 100, 100));
    // The middle point rises 20 over a chord of 1000, which is a circle of radius (500^2 + 20^2) /
    // 40 = 6260.
    EXPECT_FALSE(ChordsCollinear(0, 0, 500, 20, 1000, 0)); // a shallow arc is an arc
}

TEST(CurveGeometryParts, ChordPointsFollowTheTangent) {
    // Counter-clockwise about (0, 100) from (0, 0): the path leaves along +X and, coming back to
    // (0, 0), arrives from -X.
    const SegRecord arc = ArcCentre(1, {0, 0}, {0, 100}, true, 100, 1);
    int32_t start[4] = {};
    CurveGeom g{};
    double length = 0;
    // Must succeed before the chord-point calls, which read the geometry it writes into g.
    ASSERT_EQ(MeasureCurve(arc, start, false, 10, &g, &length), 0);
    // Start and end of the full circle coincide here, so this one point serves both directions.
    const double at[3] = {0, 0, 0};
    double ahead[3], behind[3];
    ChordPointAhead(g, at, ahead);
    ChordPointBehind(g, at, behind);
    EXPECT_NEAR(ahead[0], 100, 1e-9);
    EXPECT_NEAR(ahead[1], 0, 1e-9);
    // The point behind is where the path comes from, so the chord from it to the origin also heads
    // along +X.
    EXPECT_NEAR(behind[0], -100, 1e-9);
    EXPECT_NEAR(behind[2], 0, 1e-9);
}

} // namespace
