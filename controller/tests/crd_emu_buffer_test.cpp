// The emulated controller's segment buffer under host look-ahead: its counts are those of a fixed buffer,
// a clear empties it, a full one refuses a frame whole, and a started crd runs a stream of any length.
#include "crd_host_fixture.h"

using namespace crdtest;

namespace {

class CrdEmuBufferTest : public CrdHostTest {
protected:
    void SetUp() override {
        CrdHostTest::SetUp();
        Configure(2);
        ASSERT_EQ(SetUpLookAhead(10), 0);
    }

    int16_t Line(uint32_t segNo) {
        int32_t target[2] = {int32_t(segNo % 2) * 1000, int32_t(segNo % 3) * 500};
        return VYL_CrdLineXYZ(crd, segNo, 3, target, 0, 50, 5);
    }

    struct Counts {
        uint32_t used = 0, free = 0, all = 0, segNo = 0;
    };
    Counts Read() {
        Counts c;
        EXPECT_EQ(VYL_CrdBufGetUsed(crd, &c.used), 0);
        EXPECT_EQ(VYL_CrdBufGetFree(crd, &c.free), 0);
        EXPECT_EQ(VYL_CrdGetBufAllCmdCnt(crd, &c.all), 0);
        EXPECT_EQ(VYL_CrdGetUserSegNo(crd, &c.segNo), 0);
        return c;
    }
};

TEST_F(CrdEmuBufferTest, AClearEmptiesTheBuffer) {
    for (uint32_t i = 1; i <= 40; ++i)
        ASSERT_EQ(Line(i), 0) << "line " << i;
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    Counts c = Read();
    EXPECT_EQ(c.used, 40u);
    EXPECT_EQ(c.free, emu::kSegmentBufferRecords - 40);
    EXPECT_EQ(c.all, 40u);
    ASSERT_EQ(VYL_CrdBufClr(crd), 0);
    c = Read();
    EXPECT_EQ(c.used, 0u);
    EXPECT_EQ(c.free, emu::kSegmentBufferRecords);
    EXPECT_EQ(c.all, 0u);
}

// Nothing runs before the start: the frame that no longer fits is refused (1257, no room) and
// stays with the host; after the start the buffer has room again and the stream goes on.
TEST_F(CrdEmuBufferTest, AFullBufferRefusesAFrameWholeUntilTheCrdRuns) {
    uint32_t segNo = 1;
    int16_t r = 0;
    for (; segNo < 2 * emu::kSegmentBufferRecords && (r = Line(segNo)) == 0; ++segNo) {
    }
    EXPECT_EQ(r, 1257);
    const uint32_t whole = emu::kSegmentBufferRecords / 7 * 7; // frames of seven
    Counts c = Read();
    EXPECT_EQ(c.used, whole);
    EXPECT_EQ(c.free, emu::kSegmentBufferRecords - whole);
    EXPECT_EQ(emu::Coord(*emu).Recorded(1).size(), whole);

    ASSERT_EQ(VYL_CrdStartMtn(crd), 0);
    EXPECT_EQ(Read().used, 0u);
    for (; segNo < whole + 100; ++segNo) // the refused line first
        ASSERT_EQ(Line(segNo), 0) << "line " << segNo;
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    c = Read();
    EXPECT_EQ(c.used, 0u) << "a started crd runs each record as it arrives";
    EXPECT_EQ(c.free, emu::kSegmentBufferRecords);
    EXPECT_EQ(c.segNo, segNo - 1);
}

// Past 2^17 lines (where a growing store once stalled the emulator for a whole retry budget) every
// call is answered, the counts stay those of the fixed buffer and the test record keeps only the last
// records, in order.
TEST_F(CrdEmuBufferTest, AStartedCrdRunsAStreamOfAnyLength) {
    ASSERT_EQ(VYL_CrdStartMtn(crd), 0);
    const uint32_t last = (1u << 17) + 7 * 100;
    for (uint32_t i = 1; i <= last; ++i)
        ASSERT_EQ(Line(i), 0) << "line " << i;
    ASSERT_EQ(VYL_CrdEndMtn(crd), 0);
    const Counts c = Read();
    EXPECT_EQ(c.used, 0u);
    EXPECT_EQ(c.free, emu::kSegmentBufferRecords);
    EXPECT_EQ(c.all, last);
    EXPECT_EQ(c.segNo, last);

    const auto kept = Stream();
    ASSERT_EQ(kept.size(), emu::kRecordedSegments);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].segNo, last - emu::kRecordedSegments + 1 + i) << "record " << i;
    EXPECT_EQ(emu::Coord(*emu).FrameSizes(1).size(), emu::kRecordedSegments);
    ASSERT_EQ(VYL_CrdStopMtn(crd), 0);
}

} // namespace
