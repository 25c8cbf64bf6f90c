// Segment builders: the record each buffered command hands to the planner, byte for byte against the
// record layouts, the refusal codes in their order, and what a refusal leaves behind. Crd 1 of device 1
// plans on the host (depth 10) over axes 0, 1, 2 standing at 1000, 2000, 3000.
#include "coord/builders.h"
#include "crd_host_fixture.h"
#include "mt_wire.h"

#include <cmath>
#include <functional>

using namespace vyl::crd;

namespace {

// Calls the segment builders on a crd that plans on the host and compares, through a tap, the
// record each call passes to its planner. Case tables feed the parameterized tests, which check
// whole records, refusal codes and the handling of bad reals; the remaining tests follow state
// across several calls. The tap and the list it fills outlive a single test, so SetUp empties the
// list and installs the tap, and TearDown removes it. Tests that expect a refusal restart the crd
// first, because they compare its last position with the fixture's starting values.
#define F0_5 "00 00 00 00 00 00 E0 3F"
// The F macros are 8-byte doubles written lowest byte first, M marking a minus: 1.5 is
// 3FF8000000000000, so its text starts with the zero bytes and ends in F8 3F. As string literals
// they join with their neighbours at compile time.
#define F1_5 "00 00 00 00 00 00 F8 3F"
#define F2 "00 00 00 00 00 00 00 40"
#define F3 "00 00 00 00 00 00 08 40"
#define F100 "00 00 00 00 00 00 59 40"
#define FM100 "00 00 00 00 00 00 59 C0"
#define F1000 "00 00 00 00 00 40 8F 40"
#define F1050 "00 00 00 00 00 68 90 40"
#define F1100 "00 00 00 00 00 30 91 40"
#define F1200 "00 00 00 00 00 C0 92 40"
#define F2000 "00 00 00 00 00 40 9F 40"
#define F2050 "00 00 00 00 00 04 A0 40"
#define F2100 "00 00 00 00 00 68 A0 40"
#define F3000 "00 00 00 00 00 70 A7 40"
#define F3100 "00 00 00 00 00 38 A8 40"
// Velocity and acceleration sit in the record as 4-byte floats, not doubles: 50.0f is 42480000 and
// 5.0f is 40A00000. Using an F macro here would write eight bytes and run over the next field.
#define VEL50 "00 00 48 42"
#define ACC5 "00 00 A0 40"
#define SEG7 "07 00 00 00"
// Positions at offset 84 are 32-bit integers, so 1000 is 3E8 and reads E8 03 00 00. The same
// position given as an arc centre is a double and needs F1000 instead.
#define POS1000 "E8 03 00 00"
#define POS2000 "D0 07 00 00"
#define POS3000 "B8 0B 00 00"

// The list is a function-local static because the tap is a plain function pointer and cannot carry
// a fixture object with it. It keeps its content from one test to the next until someone clears
// it.
std::vector<SegRecord>& Tapped() {
    static std::vector<SegRecord> records;
    return records;
}
// Stores a copy, so a test can still read the record after the builder has returned.
void Tap(const SegRecord& r) {
    Tapped().push_back(r);
}

// A record given as (offset, bytes) pieces; every other byte is 0.
using Piece = std::pair<int, std::string>;
// Starts from kSegBytes zeros and lays the pieces over them, a later piece winning where two
// overlap. Offset plus length must stay within kSegBytes, as the copy does not check it. A byte no
// piece names is therefore expected to be 0, which makes each case a statement about the whole
// record.
std::vector<uint8_t> Record(const std::vector<Piece>& pieces) {
    std::vector<uint8_t> out(kSegBytes, 0);
    for (const Piece& p : pieces) {
        const std::vector<uint8_t> b = Hex(p.second);
        std::copy(b.begin(), b.end(), out.begin() + p.first);
    }
    return out;
}

// Takes the raw memory of the record, padding and unused payload included. A builder that left
// such bytes unset would fail the comparison even with every named field right.
std::vector<uint8_t> Bytes(const SegRecord& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + kSegBytes);
}

// Gives each test a three-axis crd with look-ahead running, an empty tap list and an empty frame
// record. The helpers read the crd's own state, so a test can tell a refused call from one that
// was queued or moved the last position.
class BuilderTest : public CrdHostTest {
protected:
    void SetUp() override {
        CrdHostTest::SetUp();
        // The axis positions are set before the crd is configured, since the crd takes its
        // starting position from them. The three values differ so that a swapped axis shows up in
        // the expected bytes.
        axisPos[0] = 1000;
        axisPos[1] = 2000;
        axisPos[2] = 3000;
        Configure(3);
        ASSERT_EQ(SetUpLookAhead(10), 0);
        // Configuring and starting look-ahead may leave traffic and records behind. Clearing both
        // here lets a test claim that its own call sent or queued nothing.
        emu->ClearRecord();
        Tapped().clear();
        SetSegmentTap(&Tap);
    }
    // The tap is installed through a free function and not owned by the fixture, so it has to be
    // taken out here or it would go on filling the list after the test.
    void TearDown() override { SetSegmentTap(nullptr); }
    const int32_t* LastPos() { return Crd1().f.lastTarget; }
    // Brings the crd back to its starting position and drops what was recorded, so that several
    // calls can be checked in one test against the same baseline. The clearing of frames comes
    // after the buffer clear, whose own traffic would otherwise count.
    void Restart() {
        VYL_CrdBufClr(crd); // rereads 1000, 2000, 3000
        emu->ClearRecord();
        Tapped().clear();
    }
    // Holds only when the last position started at 1000, 2000, 3000, so call Restart before the
    // builder under test. It looks at the tap, the segment count, the planner's queue and the last
    // position separately, because a builder could touch one of them and still return the right
    // code.
    void ExpectNothingChanged() {
        EXPECT_TRUE(Tapped().empty());
        EXPECT_EQ(Crd1().f.segCount, 0u);
        EXPECT_EQ(Crd1().planner.Queued(), 0);
        EXPECT_EQ(LastPos()[0], 1000);
        EXPECT_EQ(LastPos()[1], 2000);
        EXPECT_EQ(LastPos()[2], 3000);
        EXPECT_TRUE(FramesOf(2003).empty());
    }
};

// One builder call with the record it must produce. The crd handle is a parameter of the call
// because the tables are built before any fixture exists.
struct RecordCase {
    const char* name;
    std::function<int16_t(uint16_t crd)> call;
    std::vector<Piece> record;
};

// GoogleTest uses this to print the parameter of a failing case; without it the output would be a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const RecordCase& c) {
    return os << c.name;
}

class BuilderRecord : public BuilderTest, public ::testing::WithParamInterface<RecordCase> {};

// The size is asserted before the first record is read, since indexing an empty list is undefined.
// The segment count is checked as well because the tap also sees records that the planner then
// refuses.
TEST_P(BuilderRecord, HandsTheDocumentedRecordToThePlanner) {
    const RecordCase& c = GetParam();
    ASSERT_EQ(c.call(crd), 0);
    ASSERT_EQ(Tapped().size(), 1u);
    EXPECT_EQ(Bytes(Tapped()[0]), Record(c.record));
    EXPECT_EQ(Crd1().f.segCount, 1u);
}

// Motion records: kind, segNo, shape, flow, then the kind's payload; vel 50 and acc 5 unless said.
const RecordCase kMotion[] = {
    {"LineKeepsUnnamedAxesAndZeroesNegativeEnd",
     [](uint16_t h) {
         // Mask 3 names the first two axes, so the end position is 1100 (4C 04), 2200 (98 08) and
         // the current 3000 for the third. The end velocity -1 is stored as 0, which is why no
         // piece covers offset 80.
         int32_t t[2] = {1100, 2200};
         return VYL_CrdLineXYZ(h, 7, 3, t, -1, 50, 5);
     },
     {{0, "00 00 00 00 " SEG7 " 01 01"}, {72, VEL50 " " ACC5}, {84, "4C 04 00 00 98 08 00 00 " POS3000}}},
    {"LineExWithLookaheadDisKeepsItsEndVelocity",
     [](uint16_t h) {
         // Targets are packed in mask order: with mask 4 the only value, 3100, belongs to the
         // third axis. The last argument 1 turns the byte at offset 9 from 1 into 2, and the end
         // velocity 10 appears as a float at offset 80.
         int32_t t[1] = {3100};
         return VYL_CrdLineXYZEx(h, 7, 4, t, 10, 50, 5, 1);
     },
     {{0, "00 00 00 00 " SEG7 " 01 02"},
      {72, VEL50 " " ACC5 " 00 00 20 41"},
      {84, POS1000 " " POS2000 " 1C 0C 00 00"}}},
    {"LineToTheCurrentPositionIsKind17",
     [](uint16_t h) {
         // Both named axes already stand at their targets, so the builder hands over kind 17 with
         // the segment number and nothing else: velocity, acceleration and end position all stay
         // 0.
         int32_t t[2] = {1000, 2000};
         return VYL_CrdLineXYZ(h, 7, 3, t, 0, 50, 5);
     },
     {{0, "11 00 00 00 " SEG7}}},
    {"ArcRadiusXY",
     [](uint16_t h) {
         // The radius keeps its sign, so -100 is stored as the double at offset 56 and not as a
         // magnitude. The direction 1 goes to offset 16 as a 16-bit value.
         int32_t t[2] = {1100, 2100};
         return VYL_CrdArcRadius(h, 7, t, -100, 1, 0, 50, 5);
     },
     {{0, "01 00 00 00 " SEG7 " 02 01"},
      {16, "01 00"},
      {56, FM100},
      {72, VEL50 " " ACC5},
      {84, "4C 04 00 00 34 08 00 00 " POS3000}}},
    {"ArcDirectionKeepsItsLowByteSignExtended",
     [](uint16_t h) {
         // Only the low byte of 0x0180 survives: 0x80 is -128 as a signed byte, and widened to 16
         // bits it becomes FF80, stored as 80 FF.
         int32_t t[2] = {1100, 2100};
         return VYL_CrdArcRadiusEx(h, 7, t, 100, 0x0180, 0, 50, 5, 0);
     },
     {{0, "01 00 00 00 " SEG7 " 02 01"},
      {16, "80 FF"},
      {56, F100},
      {72, VEL50 " " ACC5},
      {84, "4C 04 00 00 34 08 00 00 " POS3000}}},
    {"ArcCentreXYCarriesTheCurrentZ",
     [](uint16_t h) {
         // The centre is absolute and is stored as three doubles from offset 24. The caller gives
         // two of them; the third, 3000, is the crd's current value for the axis outside the
         // plane.
         int32_t t[2] = {1000, 2200}, k[2] = {1000, 2100};
         return VYL_CrdArcCenter(h, 7, t, k, 0, 0, 50, 5);
     },
     {{0, "01 00 00 00 " SEG7 " 03 01"},
      {24, F1000 " " F2100 " " F3000},
      {72, VEL50 " " ACC5},
      {84, POS1000 " 98 08 00 00 " POS3000}}},
    {"ArcCentreYZTakesYAndZAndTheCurrentX",
     [](uint16_t h) {
         // The YZ plane has its own kind, 28, and shape 9. The caller's pair fills the second and
         // third axis, and the first one, 1000, is filled in from the current position in both the
         // centre and the end.
         int32_t t[2] = {2000, 3200}, k[2] = {2000, 3100};
         return VYL_CrdArcCenterYZ(h, 7, t, k, 1, 0, 50, 5);
     },
     {{0, "1C 00 00 00 " SEG7 " 09 01"},
      {16, "01 00"},
      {24, F1000 " " F2000 " " F3100},
      {72, VEL50 " " ACC5},
      {84, POS1000 " " POS2000 " 80 0C 00 00"}}},
    {"ArcRadiusZXTakesZThenX",
     [](uint16_t h) {
         // The pair is read Z first: 3100 ends up in the third position slot and 1100 in the
         // first. Swapping the two would still give a valid arc, to a different point.
         int32_t t[2] = {3100, 1100};
         return VYL_CrdArcRadiusZX(h, 7, t, 100, 0, 0, 50, 5);
     },
     {{0, "1D 00 00 00 " SEG7 " 0A 01"},
      {56, F100},
      {72, VEL50 " " ACC5},
      {84, "4C 04 00 00 " POS2000 " 1C 0C 00 00"}}},
    {"ArcThroughAMiddlePoint",
     [](uint16_t h) {
         // The middle point uses the three doubles from offset 24 that hold the centre in other
         // arcs. Shape 4 tells the two uses apart, so shape and payload have to change together.
         int32_t m[2] = {1050, 2050}, t[2] = {1100, 2000};
         return VYL_CrdArcPPPEx(h, 7, m, t, 0, 50, 5, 1);
     },
     {{0, "01 00 00 00 " SEG7 " 04 02"},
      {24, F1050 " " F2050 " " F3000},
      {72, VEL50 " " ACC5},
      {84, "4C 04 00 00 " POS2000 " " POS3000}}},
    {"Helix",
     [](uint16_t h) {
         // The centre pair is stored just as given, 100 and 0, with no current position added,
         // unlike the absolute centre of the plane arcs. The 2.0 rounds are the double at offset
         // 64.
         int32_t t[3] = {1000, 2000, 3500}, k[2] = {100, 0};
         return VYL_CrdHelixCenter(h, 7, t, k, 1, 2.0, 0, 50, 5);
     },
     {{0, "02 00 00 00 " SEG7 " 06 01"},
      {16, "01 00"},
      {24, F100},
      {64, F2},
      {72, VEL50 " " ACC5},
      {84, POS1000 " " POS2000 " AC 0D 00 00"}}},
    {"Arc3D",
     [](uint16_t h) {
         // The end point is stored twice. Its first axis is a double at offset 48 and the other
         // two are integers at offsets 64 and 68, while offset 84 repeats all three as integers.
         int32_t m[3] = {1100, 2100, 3000}, t[3] = {1200, 2000, 3000};
         return VYL_CrdArc3D(h, 7, m, t, 0, 50, 5);
     },
     {{0, "14 00 00 00 " SEG7 " 07 01"},
      {24, F1100 " " F2100 " " F3000 " " F1200},
      {64, POS2000 " " POS3000},
      {72, VEL50 " " ACC5},
      {84, "B0 04 00 00 " POS2000 " " POS3000}}},
    {"Circle3DCarriesTheCurrentPositionAsItsEnd",
     [](uint16_t h) {
         // The first copy of the end holds the current position and offset 84 the caller's target.
         // Only the first axis shows it, 1000 against 1200, because the other two values are equal
         // in both. The 1 at offset 16 is the other difference from the plain 3D arc.
         int32_t m[3] = {1100, 2100, 3000}, t[3] = {1200, 2000, 3000};
         return VYL_CrdCircle3DEx(h, 7, m, t, 0, 50, 5, 0);
     },
     {{0, "14 00 00 00 " SEG7 " 07 01"},
      {16, "01 00"},
      {24, F1100 " " F2100 " " F3000 " " F1000},
      {64, POS2000 " " POS3000},
      {72, VEL50 " " ACC5},
      {84, "B0 04 00 00 " POS2000 " " POS3000}}},
    {"EllipseIsClosedWithItsStartAngle",
     [](uint16_t h) {
         // An ellipse takes no target, so the end position is the current one. The start lies 100
         // from the centre along the second axis, and the angle stored at offset 40 is pi/2. The
         // byte at offset 9 is 2 here although the call has no look-ahead argument.
         int32_t k[2] = {1000, 2100};
         return VYL_CrdEllipse(h, 7, 0.5, k, 1, 50, 5);
     },
     {{0, "25 00 00 00 " SEG7 " 0C 02"},
      {16, "01 00"},
      {24, F1000 " " F2100 " 18 2D 44 54 FB 21 F9 3F " F0_5},
      {72, VEL50 " " ACC5},
      {84, POS1000 " " POS2000 " " POS3000}}},
};

// GoogleTest needs the generated names to be unique within a suite and made of letters, digits and
// underscores, so choose the name of a new case accordingly.
INSTANTIATE_TEST_SUITE_P(Motion, BuilderRecord, ::testing::ValuesIn(kMotion),
                         [](const auto& info) { return std::string(info.param.name); });

// In these cases the shape byte is 0, and the byte at offset 9 is 1 for some kinds and 0 for
// others. A case without the trailing 00 01 after the segment number asserts that the byte is 0.
// Arguments are often stored in a different order from the call, so read the offsets and not the
// argument list.
const RecordCase kSteps[] = {
    {"DoBitValueIsZeroOrOne",
     [](uint16_t h) { return VYL_CrdBufDo(h, 7, 2, 5, 7); },
     {{0, "03 00 00 00 " SEG7 " 00 01"}, {16, "02 00 00 00 05 00 00 00 01 00 00 00"}}},
    {"DoByMask",
     [](uint16_t h) { return VYL_CrdBufDoEx(h, 7, 1, 0xF0, 0x50); },
     {{0, "16 00 00 00 " SEG7 " 00 01"}, {16, "01 00 00 00 F0 00 00 00 50 00 00 00"}}},
    {"OutGroup1IsKind6",
     [](uint16_t h) { return VYL_CrdBufOut(h, 7, 1, 3, -5); },
     {{0, "06 00 00 00 " SEG7 " 00 01"}, {16, "03 00"}, {24, "FB FF FF FF FF FF FF FF"}}},
    {"OutGroup2IsKind60",
     [](uint16_t h) { return VYL_CrdBufOut(h, 7, 2, 3, 100000); },
     {{0, "3C 00 00 00 " SEG7 " 00 01"}, {16, "03 00"}, {24, "A0 86 01 00 00 00 00 00"}}},
    {"Delay",
     [](uint16_t h) { return VYL_CrdBufDelay(h, 7, 4, 250); },
     {{0, "05 00 00 00 " SEG7}, {16, "04"}, {24, "FA 00 00 00 00 00 00 00"}}},
    {"WaitDIKeepsTheIndexLowByte",
     [](uint16_t h) { return VYL_CrdBufWaitDI(h, 7, 0x1234, 5, 100); },
     {{0, "0B 00 00 00 " SEG7}, {16, "34 00 01 00 64 00 00 00"}}},
    {"Wait",
     [](uint16_t h) { return VYL_CrdBufWait(h, 7, 1, 3, -1, 10); },
     {{0, "30 00 00 00 " SEG7}, {16, "01 00 03 00 FF FF FF FF 0A 00 00 00"}}},
    {"WaitEncInPosition",
     [](uint16_t h) { return VYL_CrdBufWaitEncInPosition(h, 7, 5, 9); },
     {{0, "13 00 00 00 " SEG7}, {16, "05 00 00 00 09 00 00 00"}}},
    {"WaitPosReducesItsFlags",
     [](uint16_t h) { return VYL_CrdBufWaitPos(h, 7, 5, 7, -100, 0, 33); },
     {{0, "23 00 00 00 " SEG7}, {16, "05 00 01 00 00 00 00 00 9C FF FF FF 21 00 00 00"}}},
    {"WaitData",
     [](uint16_t h) { return VYL_CrdBufWaitData(h, 7, 0xDEADBEEF); },
     {{0, "2C 00 00 00 " SEG7}, {20, "EF BE AD DE"}}},
    {"AxMoveWaitingIsKind9",
     [](uint16_t h) {
         // Mask 0x30 names axes 4 and 5, listed from offset 17, with their count 2 at offset 23.
         // Six axis bytes fit before the count and six targets between offsets 28 and 52. The
         // argument 1 gives kind 9 and a 1 at offset 25.
         const int32_t t[2] = {10, -20};
         return VYL_CrdBufAxMove(h, 7, 0x30, t, 1, 0);
     },
     {{0, "09 00 00 00 " SEG7}, {16, "00 04 05 00 00 00 00 02 00 01"}, {28, "0A 00 00 00 EC FF FF FF"}}},
    {"AxMoveRelLastIsKind8",
     [](uint16_t h) {
         // The relative form puts 1 at offset 16, where the absolute one has 0. With the last two
         // arguments 0 and 1 the kind is 8 and offset 25 stays 0.
         const int32_t t[1] = {7};
         return VYL_CrdBufAxMoveRel(h, 7, 0x40, t, 0, 1);
     },
     {{0, "08 00 00 00 " SEG7}, {16, "01 06"}, {23, "01"}, {28, "07 00 00 00"}}},
    {"AxMoveExCarriesItsProfile",
     [](uint16_t h) {
         // The two reals are narrowed to floats at offsets 52 and 56, right behind the six target
         // slots. This is why doubles beyond the float range have to be refused.
         const int32_t t[1] = {500};
         return VYL_CrdBufAxMoveEx(h, 7, 0x08, t, 2.0, 0.5, 1, 0);
     },
     {{0, "17 00 00 00 " SEG7},
      {17, "03"},
      {23, "01 00 01"},
      {28, "F4 01 00 00"},
      {52, "00 00 00 40 00 00 00 3F"}}},
    {"PtpMoveParaDecIsAcc",
     [](uint16_t h) { return VYL_CrdBufSetPtpMovePara(h, 7, 4, 3, 0.5, 10); },
     {{0, "0A 00 00 00 " SEG7}, {16, "04"}, {20, "00 00 40 40"}, {32, "00 00 00 3F 00 00 00 3F 0A 00"}}},
    {"PtpMoveParaEx",
     [](uint16_t h) { return OEM_CrdBufSetPtpMoveParaEx(h, 7, 4, 3, 0.5, 2, 1, 0.5, 200); },
     {{0, "3A 00 00 00 " SEG7},
      {16, "04"},
      {20, "00 00 40 40 00 00 80 3F 00 00 00 3F 00 00 00 40 00 00 00 3F C8 00"}}},
    {"PtpTwoStage",
     [](uint16_t h) {
         // Wide arguments are cut to what the record holds: 0x1234 becomes 34 and 0x101 becomes
         // 01, while 0x11223344 is kept whole at offset 24. The final 5 is reduced to a flag of 1
         // at offset 21.
         return OEM_CrdBufSetPtpTwoStage(h, 7, 0x1234, 0x11223344, 0x101, 2, 3, 4, 1.5, 2, 3, 0.5, 5);
     },
     {{0, "3B 00 00 00 " SEG7},
      {16, "34 01 02 03 04 01"},
      {24, "44 33 22 11"},
      {32, F1_5 " " F2 " " F3 " " F0_5}}},
    {"BeforeAxSyncMove",
     [](uint16_t h) { return VYL_CrdBufBeforeAxSyncMove(h, 7, 6, 1000, 2.5); },
     {{0, "28 00 00 00 " SEG7}, {23, "06"}, {28, POS1000}, {52, "00 00 20 40"}}},
    {"ScaleLimit",
     [](uint16_t h) {
         // The three arrays follow each other without a gap, a from offset 20, b from 32 and c
         // from 44. The second array starts with -5 and -5, which shows that an equal pair of
         // limits is accepted.
         const int32_t a[3] = {1, 2, 9}, b[3] = {-5, -5, 1}, c[3] = {0, 7, 8};
         return VYL_CrdBufSetScaleLimit(h, 7, 3, a, b, c);
     },
     {{0, "26 00 00 00 " SEG7},
      {16, "03 00 00 00 01 00 00 00 02 00 00 00 09 00 00 00 FB FF FF FF FB FF FF FF"},
      {40, "01 00 00 00 00 00 00 00 07 00 00 00 08 00 00 00"}}},
    {"StopOffsetAddsThreeToItsSecondValue",
     [](uint16_t h) { return VYL_CrdBufSetStopOffset(h, 7, 1, 2, 3, 4); },
     {{0, "18 00 00 00 " SEG7 " 00 01"}, {16, "01 00 05 00 03 00 04 00"}}},
    {"ClrStopOffset",
     [](uint16_t h) { return VYL_CrdBufClrStopOffset(h, 7, 9); },
     {{0, "19 00 00 00 " SEG7 " 00 01"}, {16, "09 00"}}},
    {"DoBitPulseEnable",
     [](uint16_t h) { return VYL_CrdBufDoBitPulseEnable(h, 7, 1, 2, 10, 20, 3, 9, 3); },
     {{0, "22 00 00 00 " SEG7 " 00 01"},
      {16, "01 00 02 00 0A 00 00 00 14 00 00 00 03 00 00 00 01 00 03 00 01 00"}}},
    {"DoBitPulseDisable",
     [](uint16_t h) { return VYL_CrdBufDoBitPulseDisable(h, 7, 2); },
     {{0, "22 00 00 00 " SEG7 " 00 01"}, {34, "02 00"}}},
    {"EnableFlyFollow",
     [](uint16_t h) { return VYL_CrdBufEnableFlyFollow(h, 7, 5); },
     {{0, "27 00 00 00 " SEG7}, {16, "05 00"}}},
    {"LeftLenForLaserWaveOff",
     [](uint16_t h) { return VYL_CrdBufSetLeftLenForLaserWaveOff(h, 7, 1.5, 3, 4); },
     {{0, "2A 00 00 00 " SEG7}, {16, "04 00 00 00 03 00 00 00 " F1_5}}},
    {"AxFollowOnOff",
     [](uint16_t h) { return VYL_CrdBufAxFollowOnOff(h, 7, 2, 7, -1); },
     {{0, "2D 00 00 00 " SEG7}, {16, "01 00 02 00 07 00"}}},
    {"FlyFollowLineKeepsAccBeforeVel",
     [](uint16_t h) {
         // The order at offset 72 is the reverse of the motion records: acceleration 0.5 comes
         // first and velocity 2 second. The targets are stored as doubles, although the caller
         // passes integers.
         const int32_t t[2] = {100, -100};
         return VYL_CrdBufFlyFollowLineXY(h, 7, t, 2, 0.5);
     },
     {{0, "2B 00 00 00 " SEG7}, {24, F100 " " FM100}, {72, "00 00 00 3F 00 00 00 40"}}},
    {"Comp2Dimens",
     [](uint16_t h) { return OEM_CrdBufComp2DimensOnOff(h, 7, 1, 2, 1); },
     {{0, "39 00 00 00 " SEG7}, {16, "01 00 02 00 01 00 00 00"}}},
    {"CompareOnOffIsComp2Dimens",
     [](uint16_t h) { return VYL_CrdBufCompareOnOff(h, 7, 1, 2, 0); },
     {{0, "39 00 00 00 " SEG7}, {16, "01 00 02 00"}}},
    {"SecondHeadOn",
     [](uint16_t h) { return VYL_CrdBufSecondHeadSyncMoveOn(h, 7); },
     {{0, "32 00 00 00 " SEG7 " 00 01"}}},
    {"SecondHeadOff",
     [](uint16_t h) { return VYL_CrdBufSecondHeadSyncMoveOff(h, 7); },
     {{0, "33 00 00 00 " SEG7 " 00 01"}}},
    {"LaserParamTableIdx",
     [](uint16_t h) { return OEM_CrdBufLaserSetParamTableIdx(h, 7, 7, 1); },
     {{0, "35 00 00 00 " SEG7}, {16, "01 00 00 00 07 00 00 00"}}},
    {"LaserCrdVelComp",
     [](uint16_t h) { return OEM_CrdBufLaserCrdVelCompOnOff(h, 7, 1, 2, 3); },
     {{0, "36 00 00 00 " SEG7}, {16, "03 00 00 00 01 00 00 00 " F2}}},
    {"LaserOnOff",
     [](uint16_t h) { return CrdSegLaserOnOff(h, 7, 1, 1); },
     {{0, "0E 00 00 00 " SEG7}, {16, "01 00 00 00 01 00 00 00"}}},
    {"LaserPower",
     [](uint16_t h) { return CrdSegLaserPower(h, 7, 500, 0); },
     {{0, "0F 00 00 00 " SEG7}, {20, "F4 01 00 00"}}},
    {"LaserFollow",
     [](uint16_t h) { return CrdSegLaserSetFollow(h, 7, 1.5, 7, 1); },
     {{0, "10 00 00 00 " SEG7}, {16, "01 00 00 00 07 00 00 00 " F1_5}}},
    {"LaserParam",
     [](uint16_t h) {
         // The channel 1 comes last in the call but first in the record, at offset 16, and the
         // five values follow from offset 20. Other laser steps use the same order.
         const uint32_t v[5] = {1, 2, 3, 4, 5};
         return CrdSegLaserSetParam(h, 7, v, 1);
     },
     {{0, "1E 00 00 00 " SEG7 " 00 01"},
      {16, "01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"}}},
    {"LaserTimeArray",
     [](uint16_t h) { return CrdSegLaserTimeArrayExe(h, 7, 11, 0); },
     {{0, "12 00 00 00 " SEG7}, {20, "0B 00 00 00"}}},
    {"ShioParam",
     [](uint16_t h) { return CrdSegSHIOSetParam(h, 7, 0.5, 0.0005, 2.0, 1); },
     {{0, "1F 00 00 00 " SEG7 " 00 01"}, {16, F0_5 " FC A9 F1 D2 4D 62 40 3F " F2 " 01"}}},
    {"ShioGatePulse",
     [](uint16_t h) { return CrdSegSHIOGatePulse(h, 7, 1.5, 2.0, 3, 1); },
     {{0, "20 00 00 00 " SEG7 " 00 01"}, {16, "01 00 00 00 03 00 00 00 " F2 " " F1_5}}},
    {"ShioAxisMask",
     [](uint16_t h) { return CrdSegSHIOChangeAxisMask(h, 7, 0x11, 0); },
     {{0, "21 00 00 00 " SEG7 " 00 01"}, {20, "11 00 00 00"}}},
    {"ShioMinFrq",
     [](uint16_t h) { return CrdSegSHIOMinFrq(h, 7, 1000, 1); },
     {{0, "24 00 00 00 " SEG7 " 00 01"}, {16, F1000}, {40, "01"}}},
    {"ShioGateOn",
     [](uint16_t h) { return CrdSegSHIOGate(h, 7, true); },
     {{0, "0C 00 00 00 " SEG7 " 00 01"}}},
    {"ShioGateOff",
     [](uint16_t h) { return CrdSegSHIOGate(h, 7, false); },
     {{0, "0D 00 00 00 " SEG7 " 00 01"}}},
    {"ShioConfigTakesLowPartsOfItsRecord",
     [](uint16_t h) {
         // The input is read by its own layout and rearranged. The integer 100 becomes a double,
         // 0x106 shrinks to 06, and 0x1234 is kept whole at offset 48. The 3 and the 0.5 of the
         // input do not appear in the record at all.
         const std::vector<uint8_t> shio =
             Hex("01 00 02 00 03 00 34 12 " F0_5 " " F1_5 " 64 00 00 00 05 00 01 00 06 01 00 00 " + Z(12));
         return CrdSegSHIOConfigPara(h, 7, shio.data(), 1);
     },
     {{0, "2E 00 00 00 " SEG7 " 00 01"}, {24, F1_5 " " F100 " 01 01 02 06 00 00 05 00 34 12"}}},
    {"EstopDI",
     [](uint16_t h) { return CrdSegSetEstopDI(h, 7, 3, 12, 1); },
     {{0, "15 00 00 00 " SEG7}, {16, "03 00 01 00 0C 00 00 00"}}},
    {"EstopDIEx",
     [](uint16_t h) { return CrdSegEstopDIExOnOff(h, 7, 1, 1); },
     {{0, "31 00 00 00 " SEG7}, {16, "01 00 01"}}},
    {"IoOnAfterLen",
     [](uint16_t h) { return CrdSegAdvBufIoOnAfterLen(h, 7, 500, 3, 1); },
     {{0, "1A 00 00 00 " SEG7 " 00 01"}, {16, "01 00 03 00 F4 01 00 00"}}},
    {"IoOffBeforeLen",
     [](uint16_t h) { return CrdSegAdvBufIoOffBeforeLen(h, 7, 500, 2); },
     {{0, "1B 00 00 00 " SEG7 " 00 01"}, {16, "02 00 00 00 F4 01 00 00"}}},
    {"StopMtn",
     [](uint16_t h) { return CrdSegBufStopMtn(h, 7, -1); },
     {{0, "2F 00 00 00 " SEG7}, {16, "FF FF"}}},
};

// Runs the same test body as the motion table. A separate prefix keeps the two groups apart in
// test names and filters.
INSTANTIATE_TEST_SUITE_P(Steps, BuilderRecord, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// The object switch turns (px, py) about (cx, cy), adds the offset and takes the head spacing back.
TEST_F(BuilderTest, ObjectSwitchPlacesTheTwoHeadAxesFromTheDoubleHeadParameters) {
    const int16_t axes[2] = {5, 6};
    // The head spacing and the pair of head axes come from this call and not from the switch
    // itself, so it has to run first.
    ASSERT_EQ(VYL_CrdSetDoubleHeadPara(crd, 10, 20, axes), 0);
    ASSERT_EQ(VYL_CrdBufObjectSwitch(crd, 7, 0, 0, 100, 0, 1, 2, 90, 10, 1), 0);
    ASSERT_EQ(Tapped().size(), 1u);
    // X = cos 90° · 100 + 1 - 10 = -8.99.. -> -8; Y = sin 90° · 100 + 2 - 20 = 81.99.. -> 81.
    EXPECT_EQ(Bytes(Tapped()[0]), Record({{0, "17 00 00 00 " SEG7 " 00 01"},
                                          {16, "00 05 06 00 00 00 00 02 00 01"},
                                          {28, "F8 FF FF FF 51 00 00 00"},
                                          {52, "00 00 20 41 00 00 80 3F 01 00 00 00 02 00 00 00"},
                                          {76, "DA 0F C9 3F"}}));
}

// ---- refusals ------------------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::function<int16_t(uint16_t crd)> call;
    int16_t code;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) {
    return os << c.name;
}

class BuilderRefusal : public BuilderTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each case compares the return code and then the crd's state, so a builder must finish its checks
// before it updates the last position or hands anything over.
TEST_P(BuilderRefusal, RefusesBeforeAnythingIsQueuedOrMoved) {
    const RefusalCase& c = GetParam();
    Restart();
    EXPECT_EQ(c.call(crd), c.code);
    ExpectNothingChanged();
}

const RefusalCase kRefusals[] = {
    {"LineMaskEmpty",
     [](uint16_t h) {
         int32_t t[1] = {1};
         return VYL_CrdLineXYZ(h, 1, 0, t, 0, 50, 5);
     },
     9},
    {"LineMaskNineBits",
     [](uint16_t h) {
         // Mask 0x1FF has nine bits while the array holds eight values, so the mask has to be
         // rejected before the targets are read.
         int32_t t[8] = {};
         return VYL_CrdLineXYZ(h, 1, 0x1FF, t, 0, 50, 5);
     },
     9},
    {"LineXYZAFiveAxes",
     [](uint16_t h) {
         int32_t t[5] = {};
         return VYL_CrdLineXYZA(h, 1, 0x1F, t, 0, 50, 5, 0);
     },
     9},
    {"LineVelZero",
     [](uint16_t h) {
         int32_t t[1] = {1};
         return VYL_CrdLineXYZ(h, 1, 1, t, 0, 0, 5);
     },
     1160},
    {"LineVelNaN",
     [](uint16_t h) {
         // Every ordered comparison with NaN is false, so a check written as "velocity at or below
         // the limit" would let it pass. The case keeps the check in a form that NaN fails.
         int32_t t[1] = {1};
         return VYL_CrdLineXYZ(h, 1, 1, t, 0, NAN, 5);
     },
     1160},
    {"LineAccNegative",
     [](uint16_t h) {
         int32_t t[1] = {1};
         return VYL_CrdLineXYZ(h, 1, 1, t, 0, 5, -1);
     },
     1161},
    {"LineLookaheadDisTwo",
     [](uint16_t h) {
         int32_t t[1] = {1};
         return VYL_CrdLineXYZEx(h, 1, 1, t, 0, 5, 1, 2);
     },
     602},
    {"LineTargetOutOfRange",
     [](uint16_t h) {
         // 1073741824 is 2 to the power of 30, the first value above the accepted range. The range
         // is not symmetric: the negative of this number is accepted by a later test.
         int32_t t[1] = {1073741824};
         return VYL_CrdLineXYZ(h, 1, 1, t, 0, 5, 1);
     },
     1226},
    {"LineNullTargets", [](uint16_t h) { return VYL_CrdLineXYZ(h, 1, 1, nullptr, 0, 5, 1); }, -2},
    // A record that names more crd axes than it carries values for is refused, not read past.
    {"LineNamesMoreAxesThanItsTargets",
     [](uint16_t h) {
         // Mask 7 names three axes but the count argument is 2. Without the comparison the third
         // target would be read from beyond the array.
         int32_t t[2] = {1, 2};
         return CrdSegLineXYZ(h, 1, 7, t, 2, 0, 5, 1, 0);
     },
     9},
    {"ArcRadiusVel",
     [](uint16_t h) {
         int32_t t[2] = {1, 1};
         return VYL_CrdArcRadius(h, 1, t, 10, 0, 0, 0, 1);
     },
     1164},
    {"ArcCentreYZAcc",
     [](uint16_t h) {
         int32_t t[2] = {1, 1}, k[2] = {};
         return VYL_CrdArcCenterYZ(h, 1, t, k, 0, 0, 1, 0);
     },
     818},
    {"ArcPPPLookaheadDis",
     [](uint16_t h) {
         int32_t t[2] = {1, 1}, m[2] = {};
         return VYL_CrdArcPPPEx(h, 1, m, t, 0, 1, 1, 3);
     },
     602},
    {"HelixRoundsBeforeVel",
     [](uint16_t h) {
         // Both the rounds and the velocity are 0 here. Getting 1178 fixes the order of the
         // checks: rounds are judged before velocity.
         int32_t t[3] = {}, k[2] = {};
         return VYL_CrdHelixCenter(h, 1, t, k, 0, 0, 0, 0, 1);
     },
     1178},
    {"Arc3DVel",
     [](uint16_t h) {
         int32_t m[3] = {}, t[3] = {};
         return VYL_CrdArc3D(h, 1, m, t, 0, -1, 1);
     },
     673},
    {"EllipseRatio0_04",
     [](uint16_t h) {
         int32_t k[2] = {};
         return VYL_CrdEllipse(h, 1, 0.04, k, 0, 5, 1);
     },
     1169},
    {"EllipseRatio1_01",
     [](uint16_t h) {
         int32_t k[2] = {};
         return VYL_CrdEllipse(h, 1, 1.01, k, 0, 5, 1);
     },
     1169},
    {"VortexTooManyLines",
     [](uint16_t h) {
         // One million rounds would need too many line pieces. The answer is the same code that
         // NaN rounds get.
         const int32_t off[2] = {100, 0}, t[3] = {1000, 2000, 3000};
         return VYL_CrdVortexCenter(h, 1, off, t, 1, 1e6, 0, 50, 5);
     },
     1178},
    {"VortexRoundsNaN",
     [](uint16_t h) {
         const int32_t off[2] = {100, 0}, t[3] = {1000, 2000, 3000};
         return VYL_CrdVortexCenter(h, 1, off, t, 1, NAN, 0, 50, 5);
     },
     1178},
    {"AxMoveNamesACrdAxis",
     [](uint16_t h) {
         // Mask 0x11 names axis 4 and axis 0, and axis 0 belongs to the crd. One such axis is
         // enough to refuse the whole call.
         const int32_t t[2] = {};
         return VYL_CrdBufAxMove(h, 1, 0x11, t, 0, 0);
     },
     1197},
    {"AxMoveSevenAxes",
     [](uint16_t h) {
         const int32_t t[7] = {};
         return VYL_CrdBufAxMove(h, 1, 0xFE, t, 0, 0);
     },
     1197},
    {"DoGroup11", [](uint16_t h) { return VYL_CrdBufDo(h, 1, 11, 0, 1); }, 1181},
    {"DoBit32", [](uint16_t h) { return VYL_CrdBufDo(h, 1, 1, 32, 1); }, 1182},
    {"OutGroup0ValueTooLarge", [](uint16_t h) { return VYL_CrdBufOut(h, 1, 0, 0, 32768); }, 571},
    {"OutGroup3", [](uint16_t h) { return VYL_CrdBufOut(h, 1, 3, 0, 1); }, 1186},
    {"DelayNegative", [](uint16_t h) { return VYL_CrdBufDelay(h, 1, 0, 0x80000000u); }, 1190},
    {"WaitDINegativeTime", [](uint16_t h) { return VYL_CrdBufWaitDI(h, 1, 0, 1, -1); }, 1194},
    {"WaitType2", [](uint16_t h) { return VYL_CrdBufWait(h, 1, 2, 0, 0, 0); }, 1519},
    {"WaitType0Index128", [](uint16_t h) { return VYL_CrdBufWait(h, 1, 0, 128, 0, 0); }, 1193},
    {"WaitType1Index8", [](uint16_t h) { return VYL_CrdBufWait(h, 1, 1, 8, 0, 0); }, 1193},
    {"WaitEncMaskBit8", [](uint16_t h) { return VYL_CrdBufWaitEncInPosition(h, 1, 0x100, 1); }, 665},
    {"WaitEncOverTimeZero", [](uint16_t h) { return VYL_CrdBufWaitEncInPosition(h, 1, 1, 0); }, 666},
    {"WaitPosAxis8", [](uint16_t h) { return VYL_CrdBufWaitPos(h, 1, 8, 0, 0, 0, 0); }, 932},
    {"PtpMoveParaCrdAxis", [](uint16_t h) { return VYL_CrdBufSetPtpMovePara(h, 1, 1, 1, 1, 0); }, 1200},
    {"PtpMoveParaSmooth201", [](uint16_t h) { return VYL_CrdBufSetPtpMovePara(h, 1, 4, 1, 1, 201); }, 1203},
    {"PtpMoveParaExDec",
     [](uint16_t h) { return OEM_CrdBufSetPtpMoveParaEx(h, 1, 4, 1, 1, 0.0001, 0, 0, 0); }, 1588},
    {"ScaleLimitMinAboveMax",
     [](uint16_t h) {
         // The first two entries are the lower and the upper limit, and 5 is above 4. The other
         // two arrays are valid zeros, so the refusal can only come from this pair.
         const int32_t a[3] = {5, 4, 0}, b[3] = {}, c[3] = {};
         return VYL_CrdBufSetScaleLimit(h, 1, 0, a, b, c);
     },
     980},
    {"ScaleLimitNullArray",
     [](uint16_t h) { return VYL_CrdBufSetScaleLimit(h, 1, 0, nullptr, nullptr, nullptr); }, 979},
    {"PulseChannel4", [](uint16_t h) { return VYL_CrdBufDoBitPulseEnable(h, 1, 1, 0, 1, 1, 1, 0, 4); }, 895},
    {"PulseOutCountZero", [](uint16_t h) { return VYL_CrdBufDoBitPulseEnable(h, 1, 1, 0, 1, 1, 0, 0, 0); },
     899},
    {"FlyLineAccTooHigh",
     [](uint16_t h) {
         const int32_t t[2] = {};
         return VYL_CrdBufFlyFollowLineXY(h, 1, t, 1, 4500);
     },
     1421},
    {"AxFollowMaster4", [](uint16_t h) { return VYL_CrdBufAxFollowOnOff(h, 1, 4, 0, 1); }, 1424},
    {"Comp2DimensGroup2", [](uint16_t h) { return OEM_CrdBufComp2DimensOnOff(h, 1, 0, 0, 2); }, 628},
    {"ObjectSwitchVel4500",
     [](uint16_t h) { return VYL_CrdBufObjectSwitch(h, 1, 0, 0, 0, 0, 0, 0, 0, 4500, 1); }, 1000},
    {"LaserOnOffChannel2", [](uint16_t h) { return CrdSegLaserOnOff(h, 1, 1, 2); }, 579},
    {"ShioGateTimeTooLong", [](uint16_t h) { return CrdSegSHIOSetParam(h, 1, 0, 0.001, 2, 0); }, 508},
    {"ShioMaskThreeAxes", [](uint16_t h) { return CrdSegSHIOChangeAxisMask(h, 1, 7, 0); }, 515},
};

INSTANTIATE_TEST_SUITE_P(Codes, BuilderRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Every real argument of a builder, given NaN, an infinity or a value no f32 field can carry: refused with
// the code of its own range check, or -2 where it has none, before anything is queued.
struct NonFiniteCase {
    const char* name;
    std::function<int16_t(uint16_t crd, double bad)> call;
    int16_t code;
};

std::ostream& operator<<(std::ostream& os, const NonFiniteCase& c) {
    return os << c.name;
}

// These arrays are not const because the line builders take a pointer they may write through: with
// the joint transform on, they replace the caller's targets. They are shared by the whole table,
// so a call that changed one would affect the cases after it.
int32_t g_t3[3] = {1100, 2100, 3000}; // targets of the calls below
int32_t g_k2[2] = {1000, 2100};       // a centre or middle point
int32_t g_d8[4] = {1100, 2100, 3000, 5};

// In each entry x stands in for one real and the other arguments pass their checks, so the code
// can be tied to that argument. Keep this when adding an entry, as an earlier failing check would
// hide the one meant.
const NonFiniteCase kNonFinite[] = {
    {"LineVelEnd", [](uint16_t h, double x) { return VYL_CrdLineXYZ(h, 1, 1, g_t3, x, 5, 1); }, 1160},
    {"LineVel", [](uint16_t h, double x) { return VYL_CrdLineXYZ(h, 1, 1, g_t3, 0, x, 1); }, 1160},
    {"LineAcc", [](uint16_t h, double x) { return VYL_CrdLineXYZ(h, 1, 1, g_t3, 0, 5, x); }, 1161},
    {"ArcRadius", [](uint16_t h, double x) { return VYL_CrdArcRadiusEx(h, 1, g_t3, x, 1, 0, 5, 1, 0); }, 1207},
    {"ArcRadiusYZ", [](uint16_t h, double x) { return VYL_CrdArcRadiusYZEx(h, 1, g_t3, x, 1, 0, 5, 1, 0); },
     1207},
    {"ArcCentreVelEnd",
     [](uint16_t h, double x) { return VYL_CrdArcCenterEx(h, 1, g_t3, g_k2, 1, x, 5, 1, 0); }, 1168},
    {"ArcPPPAcc", [](uint16_t h, double x) { return VYL_CrdArcPPPEx(h, 1, g_k2, g_t3, 0, 5, x, 0); }, 1173},
    {"HelixRounds",
     [](uint16_t h, double x) { return VYL_CrdHelixCenterEx(h, 1, g_t3, g_k2, 1, x, 0, 5, 1, 0); }, 1178},
    {"HelixVelEnd",
     [](uint16_t h, double x) { return VYL_CrdHelixCenterEx(h, 1, g_t3, g_k2, 1, 1, x, 5, 1, 0); }, 1176},
    {"Arc3DVelEnd", [](uint16_t h, double x) { return VYL_CrdArc3DEx(h, 1, g_d8, g_t3, x, 5, 1, 0); }, 673},
    {"EllipseVel", [](uint16_t h, double x) { return VYL_CrdEllipse(h, 1, 0.5, g_k2, 1, x, 1); }, 1168},
    {"EllipseRatio", [](uint16_t h, double x) { return VYL_CrdEllipse(h, 1, x, g_k2, 1, 5, 1); }, 1169},
    {"VortexVelEnd",
     [](uint16_t h, double x) { return VYL_CrdVortexCenter(h, 1, g_k2, g_t3, 1, 1, x, 50, 5); }, 1160},
    {"LineD8Vel", [](uint16_t h, double x) { return VYL_CrdLineXYZD8(h, 1, 7, 8, g_d8, 0, x, 1, 0); }, 1160},
    {"AxMoveExVel", [](uint16_t h, double x) { return VYL_CrdBufAxMoveEx(h, 1, 8, g_d8, x, 1, 0, 0); }, -2},
    {"AxMoveExAcc", [](uint16_t h, double x) { return VYL_CrdBufAxMoveEx(h, 1, 8, g_d8, 1, x, 0, 0); }, -2},
    {"PtpVel", [](uint16_t h, double x) { return VYL_CrdBufSetPtpMovePara(h, 1, 4, x, 1, 0); }, 1201},
    {"PtpAcc", [](uint16_t h, double x) { return VYL_CrdBufSetPtpMovePara(h, 1, 4, 1, x, 0); }, 1202},
    {"PtpExDec", [](uint16_t h, double x) { return OEM_CrdBufSetPtpMoveParaEx(h, 1, 4, 1, 1, x, 0, 0, 0); },
     1588},
    {"PtpExVelS", [](uint16_t h, double x) { return OEM_CrdBufSetPtpMoveParaEx(h, 1, 4, 1, 1, 1, x, 0, 0); },
     1589},
    {"PtpExVelE", [](uint16_t h, double x) { return OEM_CrdBufSetPtpMoveParaEx(h, 1, 4, 1, 1, 1, 0, x, 0); },
     1590},
    {"TwoStageValue",
     [](uint16_t h, double x) { return OEM_CrdBufSetPtpTwoStage(h, 1, 0, 0, 0, 0, 0, 0, 1, 2, x, 4, 0); }, -2},
    {"BeforeAxSyncVel", [](uint16_t h, double x) { return VYL_CrdBufBeforeAxSyncMove(h, 1, 4, 0, x); }, 988},
    {"ObjectSwitchAngle",
     [](uint16_t h, double x) { return VYL_CrdBufObjectSwitch(h, 1, 0, 0, 0, 0, 0, 0, x, 5, 1); }, -2},
    {"ObjectSwitchAcc",
     [](uint16_t h, double x) { return VYL_CrdBufObjectSwitch(h, 1, 0, 0, 0, 0, 0, 0, 0, 5, x); }, 1001},
    {"LaserWaveOffLength",
     [](uint16_t h, double x) { return VYL_CrdBufSetLeftLenForLaserWaveOff(h, 1, x, 0, 0); }, 1430},
    {"FlyLineVel", [](uint16_t h, double x) { return VYL_CrdBufFlyFollowLineXY(h, 1, g_k2, x, 1); }, 1420},
    {"LaserFollow", [](uint16_t h, double x) { return CrdSegLaserSetFollow(h, 1, x, 0, 0); }, -2},
    {"ShioDelay", [](uint16_t h, double x) { return CrdSegSHIOSetParam(h, 1, x, 0.0005, 2, 0); }, 509},
    {"ShioGateDistance", [](uint16_t h, double x) { return CrdSegSHIOSetParam(h, 1, 0, 0.0005, x, 0); }, 510},
    {"GatePulseTime", [](uint16_t h, double x) { return CrdSegSHIOGatePulse(h, 1, x, 1, 1, 0); }, 864},
    {"GatePulseFrq", [](uint16_t h, double x) { return CrdSegSHIOGatePulse(h, 1, 0, x, 1, 0); }, 865},
    {"ShioConfigGateTime",
     [](uint16_t h, double x) {
         // Everything else in the structure is zero, so only gtime can cause the refusal. The
         // builder takes the structure as plain bytes, hence the cast.
         TSHIOPara p{};
         p.gtime = x;
         return CrdSegSHIOConfigPara(h, 1, reinterpret_cast<const uint8_t*>(&p), 0);
     },
     -2},
};

class BuilderNonFinite : public BuilderTest, public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(BuilderNonFinite, RefusesNaNInfinityAndValuesBeyondSinglePrecision) {
    // 1e39 is an ordinary double but larger than the biggest float, about 3.4e38. An isfinite test
    // on the double would accept it, and narrowing it would then lose the value. Both infinities
    // are tried because a check on one bound alone catches only one of them.
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 1e39}) {
        SCOPED_TRACE(bad);
        // The crd is restarted for each value, so a failure with one value does not spill into the
        // checks for the next.
        Restart();
        EXPECT_EQ(GetParam().call(crd, bad), GetParam().code);
        ExpectNothingChanged();
    }
}

INSTANTIATE_TEST_SUITE_P(Reals, BuilderNonFinite, ::testing::ValuesIn(kNonFinite),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- positions, planner state, transform ---------------------------------------------------------------

TEST_F(BuilderTest, LowestTargetInRangeIsAccepted) {
    // Minus 2 to the power of 30 is the lowest accepted target, and the last position must take it
    // over unchanged.
    int32_t t[1] = {-1073741824};
    EXPECT_EQ(VYL_CrdLineXYZ(crd, 1, 1, t, 0, 50, 5), 0);
    EXPECT_EQ(LastPos()[0], -1073741824);
}

TEST_F(BuilderTest, ABuilderOfACrdWithoutPlannerQueuesNothingButMovesTheLastPosition) {
    TCrdExtPara off{};
    off.lookAheadSwitch = 1; // look-ahead off: the crd stays configured, its planner is gone
    ASSERT_EQ(VYL_CrdSetExtPara(crd, &off), 0);
    // Sets the first axis to a known start by hand, so that the target 1500 below is certain to be
    // a move.
    Crd1().f.lastTarget[0] = 1000;
    int32_t t[2] = {1500, 2500};
    // Success without a planner means that the last position follows the target while the tap and
    // the segment count stay untouched. Code that reads the last position therefore sees the move
    // either way.
    EXPECT_EQ(CrdSegLineXYZ(crd, 1, 3, t, 2, 0, 50, 5, 0), 0);
    EXPECT_EQ(LastPos()[0], 1500);
    EXPECT_EQ(LastPos()[1], 2500);
    const int32_t k[2] = {1600, 2500};
    EXPECT_EQ(CrdSegArcCenter(crd, 2, ArcPlane::XY, t, k, 1, 0, 50, 5, 0), 0);
    EXPECT_EQ(CrdSegDo(crd, 3, 1, 0, 1), 0);
    EXPECT_TRUE(Tapped().empty());
    EXPECT_EQ(Crd1().f.segCount, 0u);
}

// A push refused by a failed send leaves the last position, so the caller can send the same line again
// and it is not mistaken for a line that does not move.
TEST_F(BuilderTest, ARefusedHandOverLeavesThePositionForTheRetry) {
    // With depth 10, seventeen lines go in without trouble and the eighteenth is the push that has
    // to send. They end at 1000 + 10 * 17 = 1170, which is the position expected after the
    // failure.
    for (int i = 1; i <= 17; ++i) {
        int32_t t[1] = {1000 + 10 * i};
        ASSERT_EQ(VYL_CrdLineXYZ(crd, uint32_t(i), 1, t, 0, 50, 5), 0) << i;
    }
    emu->InjectFault(emu::Fault(emu::FaultKind::Status, 1, 1));
    int32_t t[1] = {1180};
    EXPECT_EQ(VYL_CrdLineXYZ(crd, 18, 1, t, 0, 50, 5), 1);
    EXPECT_EQ(LastPos()[0], 1170);
    EXPECT_EQ(Crd1().f.segCount, 17u);
    t[0] = 1180;
    EXPECT_EQ(VYL_CrdLineXYZ(crd, 18, 1, t, 0, 50, 5), 0);
    // Had the failed call already moved the last position to 1180, the retry would find nothing to
    // do and come out as a line of kind 17, losing the motion.
    EXPECT_EQ(Tapped().back().kind, kSegLine);
    EXPECT_EQ(LastPos()[0], 1180);
    EXPECT_EQ(Crd1().f.segCount, 18u);
}

TEST_F(BuilderTest, ALineThatDoesNotMoveAnswersZeroEvenWhenThePlannerRefusesIt) {
    for (int i = 1; i <= 17; ++i) {
        int32_t t[1] = {1000 + 10 * i};
        ASSERT_EQ(VYL_CrdLineXYZ(crd, uint32_t(i), 1, t, 0, 50, 5), 0) << i;
    }
    emu->InjectFault(emu::Fault(emu::FaultKind::Status, 1, 1));
    // 1170 is where the seventeenth line ended, so this call does not move. The tap still sees its
    // record, but the count stays at 17 and the fault is not reported, as no motion is lost.
    int32_t t[1] = {1170};
    EXPECT_EQ(VYL_CrdLineXYZ(crd, 18, 1, t, 0, 50, 5), 0);
    EXPECT_EQ(Tapped().back().kind, kSegZeroLine);
    EXPECT_EQ(Crd1().f.segCount, 17u);
}

TEST_F(BuilderTest, JointTransformMovesTheCallersLineTargets) {
    ASSERT_EQ(VYL_CrdSetXYZAPara(crd, 0.0, 10, 20), 0);
    emu->ClearRecord();
    ASSERT_EQ(VYL_CrdSetXYZAJointTransCrdPos(crd, 1), 0);
    EXPECT_TRUE(emu->Frames().empty()); // the host keeps it while it plans
    int32_t t[2] = {1100, 2200};
    ASSERT_EQ(VYL_CrdLineXYZ(crd, 1, 3, t, 0, 50, 5), 0);
    // The builder writes the moved targets back into the caller's array: 1100 + 10 = 1110 and 2200
    // + 20 = 2220. A caller that sends the same array again would have the offset added twice.
    EXPECT_EQ(t[0], 1110);
    EXPECT_EQ(t[1], 2220);
    EXPECT_EQ(Tapped()[0].u.motion.m.endPos[0], 1110);
    EXPECT_EQ(Tapped()[0].u.motion.m.endPos[1], 2220);
    EXPECT_EQ(LastPos()[0], 1110);
}

TEST_F(BuilderTest, YZArcNeedsThreeAxes) {
    // Look-ahead is switched off before the crd is configured again with two axes, and then set up
    // anew for the smaller crd.
    TCrdExtPara off{};
    off.lookAheadSwitch = 1;
    ASSERT_EQ(VYL_CrdSetExtPara(crd, &off), 0);
    Configure(2);
    ASSERT_EQ(SetUpLookAhead(10), 0);
    const int32_t t[2] = {1, 1};
    EXPECT_EQ(VYL_CrdArcRadiusYZ(crd, 1, t, 10, 0, 0, 5, 1), 808);
    EXPECT_EQ(VYL_CrdArcCenterZX(crd, 1, t, t, 0, 0, 5, 1), 808);
    int32_t m[3] = {}, e[3] = {};
    // The 3D arc has its own code for too few axes, 675, while the YZ and ZX arcs share 808.
    EXPECT_EQ(VYL_CrdArc3D(crd, 1, m, e, 0, 5, 1), 675);
    EXPECT_TRUE(Tapped().empty());
}

TEST_F(BuilderTest, ObjectSwitchRefusesHeadAxesTheRecordCannotCarry) {
    // The parameter call accepts axis 9, so the check falls to the object switch, which answers
    // with the code the axis moves use for a bad axis.
    const int16_t axes[2] = {9, 1};
    ASSERT_EQ(VYL_CrdSetDoubleHeadPara(crd, 10, 20, axes), 0);
    EXPECT_EQ(VYL_CrdBufObjectSwitch(crd, 7, 0, 0, 100, 0, 1, 2, 90, 10, 1), 1197);
    EXPECT_TRUE(Tapped().empty());
}

// A spiral about the crd's own position never divides by its zero radius: it rises to the target.
TEST_F(BuilderTest, VortexAboutItsOwnStartEnds) {
    // A centre offset of 0, 0 makes the radius zero, and only the third axis has a way to go, from
    // 3000 to 3100. The last record is the one checked, since a spiral may be built from several.
    const int32_t off[2] = {0, 0}, tgt[3] = {1000, 2000, 3100};
    EXPECT_EQ(VYL_CrdVortexCenter(crd, 4, off, tgt, 0, 1.0, 0, 50, 5), 0);
    ASSERT_FALSE(Tapped().empty());
    EXPECT_EQ(Tapped().back().u.motion.m.endPos[2], 3100);
    EXPECT_EQ(LastPos()[2], 3100);
}

TEST_F(BuilderTest, ValueFollowOnTheHostRoadQueuesNothing) {
    EXPECT_EQ(VYL_CrdBufValueFollow(crd, 1, 3), 0);
    EXPECT_TRUE(Tapped().empty());
    EXPECT_TRUE(emu->Frames().empty());
    // This form takes only the value and answers with a code, so the range check can be tested
    // without a crd.
    EXPECT_EQ(CrdSegValueFollow(0x103), 1204);
}

} // namespace
