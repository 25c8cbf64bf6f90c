// The segment record on the wire: field positions against bytes written by hand from the record layout,
// and the classification of kinds the planner relies on.
#include "crd_test_support.h"
#include "emu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyl::crd;
using namespace crdtest;

namespace {

// Copies the record's raw object bytes in host order, so the expected arrays below hold only on a
// little-endian machine.
std::vector<uint8_t> BytesOf(const SegRecord& s) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(b, b + sizeof s);
}

// Compares the whole 144-byte record, so a stray byte in an unused field fails as well as a
// misplaced one. The segment number 0x01020304 has four different bytes, which shows its order on
// the wire: 04 03 02 01 at offset 4.
TEST(SegmentRecord, LineHasTheDocumentedBytes) {
    SegRecord s = Line(0x01020304, {100, -1, 0, 0x12345678}, 2.0, 0.5, 1.0);
    std::vector<uint8_t> want(144, 0);
    const uint8_t head[] = {0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x01, 0x01};
    memcpy(want.data(), head, sizeof head);
    const uint8_t tail[] = {0x00, 0x00, 0x00, 0x40,  // vel 2.0f at 72
                            0x00, 0x00, 0x00, 0x3F,  // acc 0.5f
                            0x00, 0x00, 0x80, 0x3F,  // velEnd 1.0f
                            0x64, 0x00, 0x00, 0x00,  // X 100
                            0xFF, 0xFF, 0xFF, 0xFF,  // Y -1
                            0x00, 0x00, 0x00, 0x00,  // Z 0
                            0x78, 0x56, 0x34, 0x12}; // A
    // The tail is 28 bytes and covers offsets 72 to 99; everything from 100 to 143 must stay zero.
    memcpy(want.data() + 72, tail, sizeof tail);
    EXPECT_EQ(BytesOf(s), want);
}

// One field of one record: `bytes` is what must stand at `offset`, counted from the start of the
// record, and its length sets how much is compared.
struct FieldCase {
    std::string name;
    SegRecord seg;
    int offset;
    std::vector<uint8_t> bytes;
};

// Axes 2 and 3 land at bytes 17 and 18, their positions 7 and -2 at 28 and 32. Setting offset[1]
// rather than offset[0] also checks the element spacing: the 5 is expected at byte 64.
SegRecord WithOffsets() {
    SegRecord s = AxMove(1, kSegAxMoveEx, {{2, 7}, {3, -2}}, false, true);
    s.u.axMove.vel = 1.0f;
    s.u.axMove.offset[1] = 5;
    s.u.axMove.angle = -2.0f;
    return s;
}

// A negative position shows that the sign fills all four bytes: -3 is FD FF FF FF.
SegRecord WaitPos() {
    SegRecord s = Blank(kSegWaitPos, 1);
    s.u.waitPos.axis = 7;
    s.u.waitPos.arg6 = 1;
    s.u.waitPos.pos = -3;
    return s;
}

// The two bytes of rev1 differ, so a swapped order would show: 0x0102 is expected as 02 01 at
// offsets 46 and 47.
SegRecord ShioConfig() {
    SegRecord s = Blank(kSegShioConfig, 1, 0, 1);
    s.u.shioConfig.channel = 2;
    s.u.shioConfig.rev1 = 0x0102;
    s.u.shioConfig.msk = 3;
    return s;
}

const FieldCase kFields[] = {
    {"RadiusOfArc", ArcRadius(1, {0, 0}, -100.0, true, 1, 1), 56, {0, 0, 0, 0, 0, 0, 0x59, 0xC0}},
    {"DirectionOfArc", ArcRadius(1, {0, 0}, -100.0, true, 1, 1), 16, {0x01, 0x00}},
    {"CentreYOfArc", ArcCentre(1, {0, 0}, {0, 2.0}, true, 1, 1), 32, {0, 0, 0, 0, 0, 0, 0, 0x40}},
    {"HelixRounds", Helix(1, {0, 0, 0}, 1, 0, true, 2.0, 1, 1), 64, {0, 0, 0, 0, 0, 0, 0, 0x40}},
    {"Arc3DEndY", Arc3D(1, {1, 0x0A0B, 0}, {0, 0, 0}, false, 1, 1), 64, {0x0B, 0x0A, 0x00, 0x00}},
    {"DelayValue", Delay(1, 1000), 24, {0xE8, 0x03, 0, 0, 0, 0, 0, 0}},
    {"DoBit", DoBit(1, 9, 1), 16, {0x01, 0, 0, 0, 0x09, 0, 0, 0, 0x01, 0, 0, 0}},
    {"AxisMoveEntries", WithOffsets(), 16, {0x00, 0x02, 0x03, 0, 0, 0, 0,    0x02, 0x00, 0x01,
                                            0,    0,    0x07, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
    {"AxisMoveVelocityAndOffset",
     WithOffsets(),
     52,
     {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0}},
    {"ObjectSwitchAngle", WithOffsets(), 76, {0, 0, 0, 0xC0}},
    {"WaitPosition", WaitPos(), 16, {0x07, 0, 0, 0, 0x01, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF}},
    {"ShioConfigTail", ShioConfig(), 40, {0x02, 0, 0, 0, 0, 0, 0x02, 0x01, 0x03, 0x00}},
};

class SegmentFields : public ::testing::TestWithParam<FieldCase> {};

// Offset plus length must stay within the 144 bytes, since the iterators are not checked.
TEST_P(SegmentFields, LandAtTheirOffsets) {
    const FieldCase& c = GetParam();
    const std::vector<uint8_t> all = BytesOf(c.seg);
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + c.offset, all.begin() + c.offset + long(c.bytes.size())),
              c.bytes);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SegmentFields, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& i) { return i.param.name; });

TEST(SegmentKinds, StoppingKindsAreTheFullList) {
    for (int kind = 0; kind < 64; ++kind) {
        SegRecord s = Blank(uint16_t(kind), 1);
        const bool own = kind == 5 || kind == 11 || kind == 19 || kind == 35 || kind == 43 || kind == 44 ||
                         kind == 45 || kind == 47 || kind == 48;
        EXPECT_EQ(IsStoppingKind(s), own) << "kind " << kind;
    }
    // Kinds 9 and 23 passed the loop above as not stopping when blank, so for them the answer
    // depends on the record's contents and not on the kind alone.
    for (uint16_t kind : {uint16_t(9), uint16_t(23)}) {
        SegRecord s = AxMove(1, kind, {{6, 1}}, false, true);
        EXPECT_TRUE(IsStoppingKind(s)) << kind;
    }
    // The same arguments under kSegAxMove do not stop the stream.
    SegRecord axMove8 = AxMove(1, kSegAxMove, {{6, 1}}, false, true);
    EXPECT_FALSE(IsStoppingKind(axMove8));
    SegRecord twoStage = Blank(kSegPtpTwoStage, 1);
    twoStage.u.twoStage.stop = 1;
    EXPECT_TRUE(IsStoppingKind(twoStage));
}

// Unlike the stopping test, this one depends on the kind number alone, so no record is built.
TEST(SegmentKinds, MotionKindsAreTheMeasuredOnes) {
    for (int kind = 0; kind < 64; ++kind) {
        const bool motion =
            kind == 0 || kind == 1 || kind == 2 || kind == 20 || kind == 28 || kind == 29 || kind == 37;
        EXPECT_EQ(IsMotionKind(uint16_t(kind)), motion) << kind;
    }
}

} // namespace
