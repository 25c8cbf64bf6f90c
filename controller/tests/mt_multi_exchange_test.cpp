// Exports that make more than one exchange or hold host logic: tables cut into frames, the 2-D grid
// upload and download, the multi-axis straight-line move, the customer profile builders and the
// data-acquisition frames. Expected bytes and values are worked out by hand from the documented layouts.
#include "mt_wire.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Base of the tests that look at single frames. SetUp opens the device, the test installs canned
// answers with Reply, calls an export and then compares the recorded frames. The expected lists
// assume that opening leaves nothing in the recording, so index 0 is the first frame of the export
// under test.
class FramesTest : public EmuTest {
protected:
    void SetUp() override {
        // Has to come first, as opening needs what the base class sets up. If the ASSERT after it
        // fails, gtest skips the test body, so no test runs on a device that did not open.
        EmuTest::SetUp();
        ASSERT_EQ(OpenFirst(), kDev);
    }
    // Command words in the order sent. Comparing the whole list also catches an extra, missing or
    // swapped exchange, which a look at one frame would not.
    std::vector<uint16_t> Words() const {
        std::vector<uint16_t> w;
        for (const auto& f : emu->Frames())
            w.push_back(f.Word());
        return w;
    }
    // Gives the same answer to each frame with this word until the handler is replaced. Data and
    // status are captured by copy because the handler runs later, after this function's parameters
    // are gone.
    void Reply(uint16_t word, std::vector<uint8_t> data, int16_t status = 0) {
        emu->SetHandler(word, [data, status](const emu::Command&, std::vector<uint8_t>& out) {
            out = data;
            return status;
        });
    }
    // Low byte first. Neither this nor I32 checks the length, so a test has to assert the size of
    // the bytes before it picks values out of them.
    static uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
    static int32_t I32(const std::vector<uint8_t>& b, size_t at) {
        int32_t v;
        // Copying instead of casting the pointer matters because fields can sit at odd places for
        // an int32, such as offsets 2 and 6 in the lead-screw frame.
        memcpy(&v, b.data() + at, 4);
        return v;
    }
};

// ---- linear table -----------------------------------------------------------------------------------

TEST_F(FramesTest, LinearTableLeavesSecondStartOutForOneValuePerPoint) {
    // The first word of this answer is the number of values per point. With 1, the export sends
    // zeros where the second start, 20, would stand, so the table still begins at offset 14.
    Reply(1023, Hex("01 00 01 00 01 00 01 00 00 00 00 00 00 00 59 40"));
    const int32_t start[2] = {10, 20}, table[2] = {5, 6};
    ASSERT_EQ(VYL_LinearCompSetData(kDev, start, table, 2, 1), 0);
    ASSERT_EQ(Words(), (std::vector<uint16_t>{1023, 1024}));
    EXPECT_EQ(emu->Frames()[1].Args(),
              Hex("02 00 00 00 01 00 0A 00 00 00 00 00 00 00 05 00 00 00 06 00 00 00"));
}

// With 2 values per point the second start, 20 (14 hex), fills its place. The count is not
// multiplied here: count 1 sends the single table value 5, unlike the X-dimension table, which
// sends pairs.
TEST_F(FramesTest, LinearTableSendsSecondStartForTwoValuesPerPoint) {
    Reply(1023, Hex("02 00 01 00 01 00 01 00 00 00 00 00 00 00 59 40"));
    const int32_t start[2] = {10, 20}, table[1] = {5};
    ASSERT_EQ(VYL_LinearCompSetData(kDev, start, table, 1, 0), 0);
    EXPECT_EQ(emu->Frames()[1].Args(), Hex("01 00 00 00 00 00 0A 00 00 00 14 00 00 00 05 00 00 00"));
}

// The parameter read comes before the upload, so its status 5 is returned and word 1024 is never
// sent.
TEST_F(FramesTest, LinearTableParameterFailureSendsNoTable) {
    Reply(1023, Hex(Z(16)), 5);
    const int32_t start[2] = {10, 20}, table[1] = {5};
    EXPECT_EQ(VYL_LinearCompSetData(kDev, start, table, 1, 0), 5);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1023}));
}

// ---- X-dimension table --------------------------------------------------------------------------------

TEST_F(FramesTest, XDimensTableOf129PointsGoesAs128ThenOne) {
    Reply(1035, Hex("01 00 " + Z(38)));
    std::vector<int32_t> data(129);
    for (int i = 0; i < 129; ++i)
        data[size_t(i)] = i + 1;
    ASSERT_EQ(VYL_CompXDimensSetData(kDev, data.data(), 129, 2), 0);
    // A start frame with count 0 goes first, then the parameter read that tells the values per
    // point, then the chunks. 129 points need two chunks, 128 + 1.
    ASSERT_EQ(Words(), (std::vector<uint16_t>{1036, 1035, 1036, 1036}));
    const auto frames = emu->Frames();
    EXPECT_EQ(frames[0].Args(), Hex("00 00 02 00"));
    const auto first = frames[2].Args(), last = frames[3].Args();
    // Four bytes of head, count and the call's last argument, then 128 points of 4 bytes: 516 in
    // all.
    ASSERT_EQ(first.size(), 4u + 512u);
    EXPECT_EQ(U16(first, 0), 128);
    EXPECT_EQ(I32(first, 4), 1);
    EXPECT_EQ(I32(first, 4 + 127 * 4), 128);
    EXPECT_EQ(last, Hex("01 00 02 00 81 00 00 00"));
}

// The limit itself: 128 points fill one chunk, and no empty chunk follows.
TEST_F(FramesTest, XDimensTableOf128PointsIsOneChunk) {
    Reply(1035, Hex("01 00 " + Z(38)));
    std::vector<int32_t> data(128, 7);
    ASSERT_EQ(VYL_CompXDimensSetData(kDev, data.data(), 128, 0), 0);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1036, 1035, 1036}));
}

TEST_F(FramesTest, XDimensTableWithTwoValuesPerPointSendsPairs) {
    Reply(1035, Hex("02 00 " + Z(38)));
    const int32_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(VYL_CompXDimensSetData(kDev, data, 2, 0), 0);
    // The count stays in points: 2 points of two values send 02 00 and four integers.
    EXPECT_EQ(emu->Frames()[2].Args(), Hex("02 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"));
}

// No points means no chunk, so the null table pointer is not read, but the start frame and the
// parameter read still take place.
TEST_F(FramesTest, XDimensEmptyTableSendsTheStartFrameOnly) {
    Reply(1035, Hex("01 00 " + Z(38)));
    ASSERT_EQ(VYL_CompXDimensSetData(kDev, nullptr, 0, 0), 0);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1036, 1035}));
}

// ---- lead screw ---------------------------------------------------------------------------------------

TEST_F(FramesTest, LeadScrewOf300EntriesGoesAs256ThenContinuation) {
    std::vector<int16_t> t1(300), t2(300);
    for (int i = 0; i < 300; ++i) {
        t1[size_t(i)] = int16_t(i);
        t2[size_t(i)] = int16_t(-i);
    }
    ASSERT_EQ(VYL_MtSetLeadScrewCompPara(Ax(2), 300, 5, 100, t1.data(), t2.data()), 0);
    const auto frames = emu->Frames();
    ASSERT_EQ(Words(), (std::vector<uint16_t>{1041, 1041}));
    const auto a = frames[0].Args(), b = frames[1].Args();
    // A 10-byte head, then 2 bytes of t1 and 2 of t2 per entry. Each frame holds its whole t1 part
    // before its t2 part, so where t2 starts depends on the entries in that frame: offset 522 for
    // 256 entries, 98 for 44.
    ASSERT_EQ(a.size(), 10u + 4u * 256u);
    EXPECT_EQ(U16(a, 0), 256);
    EXPECT_EQ(I32(a, 2), 5);
    EXPECT_EQ(I32(a, 6), 100);
    EXPECT_EQ(int16_t(U16(a, 10 + 2 * 256)), 0); // t2 starts after the 256 t1 entries
    ASSERT_EQ(b.size(), 10u + 4u * 44u);
    EXPECT_EQ(U16(b, 0), 44);
    EXPECT_EQ(I32(b, 2), 5);
    // The second frame carries -1 where the first carried 100, which marks it as the continuation;
    // the 5 is repeated.
    EXPECT_EQ(I32(b, 6), -1);
    EXPECT_EQ(U16(b, 10), 256);                    // t1[256]
    EXPECT_EQ(int16_t(U16(b, 10 + 2 * 44)), -256); // t2[256]
}

TEST_F(FramesTest, LeadScrewFirstFrameFailureSendsNoSecond) {
    Reply(1041, {}, 3);
    std::vector<int16_t> t(300);
    EXPECT_EQ(VYL_MtSetLeadScrewCompPara(Ax(2), 300, 5, 100, t.data(), t.data()), 3);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1041}));
}

// ---- 2-D grid -----------------------------------------------------------------------------------------

TEST_F(FramesTest, TwoDTableOf160PointsGoesAsHeaderTwoChunksAndEnd) {
    T2DCompTableHeader h{};
    h.cnt0 = 16;
    h.cnt1 = 10;
    h.ps0 = 7;
    std::vector<T2DCompTablePoint> pts(160);
    pts[80].data[0] = 0xAB;
    ASSERT_EQ(VYL_Set2DCompensationTable(kDev, 3, &h, pts.data()), 0);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 4u);
    // Second word of each frame: 0 marks the header, 80 is a full chunk of points, and 999 marks
    // the end. Header and end take 6 + 32 = 38 bytes, a chunk 6 + 80 * 12 = 966.
    const uint16_t counts[4] = {0, 80, 80, 999};
    const size_t sizes[4] = {38, 966, 966, 38};
    for (int i = 0; i < 4; ++i) {
        const auto a = frames[size_t(i)].Args();
        EXPECT_EQ(frames[size_t(i)].Word(), 1253);
        ASSERT_EQ(a.size(), sizes[i]);
        EXPECT_EQ(U16(a, 0), 4);
        EXPECT_EQ(U16(a, 2), counts[i]);
        EXPECT_EQ(U16(a, 4), 3);
    }
    EXPECT_EQ(frames[0].Args(), Hex("04 00 00 00 03 00 10 00 0A 00 07 00 00 00 " + Z(24)));
    // Point 80 opens the second chunk, so its marker AB sits right after the 6-byte head.
    EXPECT_EQ(frames[2].Args()[6], 0xAB);
    EXPECT_EQ(frames[3].Args(), Hex("04 00 E7 03 03 00 10 00 0A 00 07 00 00 00 " + Z(24)));
}

// Even without points a chunk goes out between header and end: six bytes with count 0, and the
// null pointer is left unread.
TEST_F(FramesTest, TwoDTableOfNoPointsSendsAnEmptyChunk) {
    T2DCompTableHeader h{};
    ASSERT_EQ(VYL_Set2DCompensationTable(kDev, 0, &h, nullptr), 0);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].Args(), Hex("04 00 00 00 00 00"));
}

// The controller answers a header of cnt0 x cnt1 points, then chunks whose points carry their index.
void ServeGrid(emu::CControllerEmulator& e, int16_t cnt0, int16_t cnt1) {
    // Holds 0 until the header has been sent, then 1 plus the number of points sent. It lives
    // behind a shared pointer because the handler outlives this function and its by-value captures
    // are const.
    auto served = std::make_shared<int>(0);
    e.SetHandler(1252, [=](const emu::Command& c, std::vector<uint8_t>& out) -> int16_t {
        uint16_t count;
        memcpy(&count, c.args + 4, 2);
        out.clear();
        // A count of 0 means the header just for the first request; later it is an empty chunk and
        // gets no data.
        if (count == 0 && *served == 0) {
            out = Hex("00 00 00 00 " + Z(28));
            memcpy(out.data(), &cnt0, 2);
            memcpy(out.data() + 2, &cnt1, 2);
            *served = 1;
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> point(12, 0);
            // After the header the counter is 1, so the first chunk starts at index 0; after 80
            // points it is 81 and the next starts at 80. One byte holds the index, enough for
            // grids of up to 256 points.
            point[0] = uint8_t(*served - 1 + i);
            out.insert(out.end(), point.begin(), point.end());
        }
        *served += count;
        return 0;
    });
}

TEST_F(FramesTest, TwoDTableDownloadReadsTheGridTheHeaderAnnounces) {
    ServeGrid(*emu, 2, 50);
    T2DCompTableHeader h{};
    std::vector<T2DCompTablePoint> pts(100);
    ASSERT_EQ(VYL_Get2DCompensationTable(kDev, 1, &h, pts.data()), 0);
    EXPECT_EQ(h.cnt0, 2);
    EXPECT_EQ(h.cnt1, 50);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].Args(), Hex("04 00 C0 03 50 00 01 00")); // 80 points of 12 bytes
    EXPECT_EQ(frames[2].Args(), Hex("04 00 F0 00 14 00 01 00")); // the last 20
    EXPECT_EQ(pts[0].data[0], 0);
    EXPECT_EQ(pts[79].data[0], 79);
    EXPECT_EQ(pts[80].data[0], 80);
    EXPECT_EQ(pts[99].data[0], 99);
}

// Both counts are negative, so their plain product would be 25 points for an array of one. The
// export has to ask for zero points and leave the marker 77 in place.
TEST_F(FramesTest, TwoDTableDownloadOfNegativeGridReadsNoPoints) {
    ServeGrid(*emu, -5, -5);
    T2DCompTableHeader h{};
    T2DCompTablePoint pts[1];
    pts[0].data[0] = 0x77;
    ASSERT_EQ(VYL_Get2DCompensationTable(kDev, 1, &h, pts), 0);
    EXPECT_EQ(pts[0].data[0], 0x77);
    ASSERT_EQ(emu->Frames().size(), 2u);
    EXPECT_EQ(emu->Frames()[1].Args(), Hex("04 00 00 00 00 00 01 00"));
}

// ---- multi-axis straight-line move on the emulated axes ----------------------------------------------

double Vel(int axis) {
    // Takes a zero-based axis, while Ax counts from 1. It asks through an export, so look at the
    // recorded frames before calling it.
    double v = -1;
    EXPECT_EQ(VYL_MtGetVel(Ax(axis + 1), &v), 0);
    return v;
}

double Acc(int axis) {
    TPtpPara p{};
    EXPECT_EQ(VYL_MtGetPtpPara(Ax(axis + 1), &p), 0);
    return p.acc;
}

TEST_F(FramesTest, MultiMoveScalesEachAxisByItsShareOfThePath) {
    // A 3-4-5 triangle: from 0 the path is 5000 long, the axes' shares are 0.6 and 0.8, and path
    // speed 100 becomes 60 and 80. The acceleration of 1.0 is split the same way.
    const int32_t targets[2] = {3000, 4000};
    ASSERT_EQ(VYL_MtMultiMoveAbs(kDev, 0x3, 1.0, 1.0, 0, 0, 100, 0, targets), 0);
    const auto frames = emu->Frames();
    EXPECT_EQ(frames.back().Word(), 1005);
    EXPECT_EQ(frames.back().HandleByte(), 1);
    EXPECT_EQ(frames.back().Args(), Hex("03 00 00 00"));
    EXPECT_NEAR(Vel(0), 60, 1e-9);
    EXPECT_NEAR(Vel(1), 80, 1e-9);
    EXPECT_NEAR(Acc(0), 0.6, 1e-9);
    EXPECT_NEAR(Acc(1), 0.8, 1e-9);
}

TEST_F(FramesTest, MultiMoveSlowsThePathForAnAxisWithALowerLimit) {
    // The second axis would need 80 but is limited to 40, so the whole path runs at half speed and
    // the first axis drops from 60 to 30. Slowing one axis alone would bend the line.
    const TSafePara slow{10, 40, 10000};
    ASSERT_EQ(VYL_MtSetSafePara(Ax(2), &slow), 0);
    const int32_t targets[2] = {3000, 4000};
    ASSERT_EQ(VYL_MtMultiMoveAbs(kDev, 0x3, 1.0, 1.0, 0, 0, 100, 0, targets), 0);
    EXPECT_NEAR(Vel(0), 30, 1e-9);
    EXPECT_NEAR(Vel(1), 40, 1e-9);
}

TEST_F(FramesTest, MultiMoveLeavesAnAxisAtItsTargetButUsesItsEntry) {
    // Axis 0 is already at its target and keeps speed 0, yet it uses up targets[0] and stays in
    // the mask 7; skipping its entry would shift the other targets by one axis.
    const int32_t targets[3] = {0, 3000, 4000};
    ASSERT_EQ(VYL_MtMultiMoveAbs(kDev, 0x7, 1.0, 1.0, 0, 0, 100, 0, targets), 0);
    EXPECT_EQ(emu->Frames().back().Args(), Hex("07 00 00 00"));
    EXPECT_NEAR(Vel(0), 0, 1e-9);
    EXPECT_NEAR(Vel(1), 60, 1e-9);
    EXPECT_NEAR(Vel(2), 80, 1e-9);
}

TEST_F(FramesTest, MultiMoveWithEveryTargetReachedSendsNoSetUp) {
    const int32_t targets[2] = {0, 0};
    ASSERT_EQ(VYL_MtMultiMoveAbs(kDev, 0x3, 1.0, 1.0, 0, 0, 100, 0, targets), 0);
    // Words 28 and 27 go out once per axis, and the export returns 0 without set-up or start
    // frame.
    EXPECT_EQ(Words(), (std::vector<uint16_t>{28, 27, 28, 27}));
}

// ---- customer profile builders ------------------------------------------------------------------------

TTwoStagePara SentRecord(const emu::RecordedFrame& f) {
    TTwoStagePara rec{};
    const auto a = f.Args();
    EXPECT_EQ(a.size(), sizeof rec);
    // The smaller size limits the copy, so a short frame fails the check above but is not read
    // past its end; the missing members stay zero.
    memcpy(&rec, a.data(), std::min(a.size(), sizeof rec));
    return rec;
}

// The switching point is hDist plus the low-speed braking distance lv * lv / (2 * hd) = 100 / 200
// = 0.5, cut to whole pulses.
TEST_F(FramesTest, HighToLowBrakesBeforeTheLowSpeedStretch) {
    TOemTwoSpeed d{};
    d.sv = 1;
    d.hv = 50;
    d.ha = 2;
    d.hd = 100;
    d.lv = 10;
    d.lD = 3;
    d.hDist = 10000;
    d.lDist = 12000;
    d.smth = 4;
    ASSERT_EQ(OEM_MtPvtMoveHighToLow(Ax(2), &d), 0);
    ASSERT_EQ(Words(), (std::vector<uint16_t>{1174}));
    const TTwoStagePara r = SentRecord(emu->Frames()[0]);
    EXPECT_EQ(r.tpos, 10000); // 10000 + 0.5, truncated
    EXPECT_EQ(r.prm1[0], 10);
    EXPECT_EQ(r.prm1[1], 12000);
    EXPECT_EQ(r.prm1[2], 9990);
    EXPECT_EQ(r.prm1[3], 3);
    EXPECT_EQ(r.dirCode, 2);
    EXPECT_EQ(r.form, 5);
    EXPECT_EQ(r.smooth, 4);
    EXPECT_EQ(r.acc, 2);
    EXPECT_EQ(r.dec, 100);
    EXPECT_EQ(r.startVel, 1);
    EXPECT_EQ(r.vel, 50);
}

// 1e10 squared over 2 * 1 is far outside int32, so the value must be limited before conversion.
// With lDist below hDist the expected end is INT32_MIN.
TEST_F(FramesTest, HighToLowHoldsASwitchingPointBeyondTheRangeAtItsEnd) {
    TOemTwoSpeed d{};
    d.hd = 1;
    d.lv = 1e10; // braking distance 5e19 pulses
    d.hDist = 10;
    d.lDist = 0;
    ASSERT_EQ(OEM_MtPvtMoveHighToLow(Ax(2), &d), 0);
    EXPECT_EQ(SentRecord(emu->Frames()[0]).tpos, INT32_MIN);
}

// Here tpos is hDist itself, with no braking distance added. The low stage fills acc and vel; the
// high stage goes into prm1 as hv, ha and lDist.
TEST_F(FramesTest, LowToHighSwitchesAtTheHighDistance) {
    TOemTwoSpeed d{};
    d.hv = 50;
    d.ha = 2;
    d.hd = 100;
    d.lv = 10;
    d.la = 0.5;
    d.hDist = 5000;
    d.lDist = 8000;
    ASSERT_EQ(OEM_MtPvtMoveLowToHigh(Ax(2), &d), 0);
    const TTwoStagePara r = SentRecord(emu->Frames()[0]);
    EXPECT_EQ(r.tpos, 5000);
    EXPECT_EQ(r.acc, 0.5);
    EXPECT_EQ(r.vel, 10);
    EXPECT_EQ(r.prm1[0], 50);
    EXPECT_EQ(r.prm1[1], 2);
    EXPECT_EQ(r.prm1[2], 8000);
    EXPECT_EQ(r.dirCode, 3);
    EXPECT_EQ(r.form, 6);
}

// Two stage frames with code 14 00 and index 0 and 1 must precede the move. The first carries
// dist2 (DC 05 is 1500), a3 and v3; d3 and dist3 travel in the move record's prm1.
TEST_F(FramesTest, ThreeStageSendsBothStagesThenTheMove) {
    TOem3Stage d{};
    d.v1 = 50;
    d.a1 = 2;
    d.d1 = 100;
    d.v2 = 10;
    d.v3 = 20;
    d.a3 = 1.5;
    d.d3 = 3;
    d.dist1 = 1000;
    d.dist2 = 1500;
    d.dist3 = 2000;
    ASSERT_EQ(OEM_MtPvt3Stage(Ax(2), &d), 0);
    ASSERT_EQ(Words(), (std::vector<uint16_t>{1253, 1253, 1174}));
    const auto frames = emu->Frames();
    EXPECT_EQ(frames[0].Args(), Hex("14 00 00 00 00 00 00 00 DC 05 00 00 00 00 00 00 00 00 F8 3F " + Z(24) +
                                    " 00 00 00 00 00 00 34 40"));
    EXPECT_EQ(frames[1].Args(), Hex("14 00 01 00 00 00 00 00 97 03 00 00 " + Z(40)));
    const TTwoStagePara r = SentRecord(frames[2]);
    EXPECT_EQ(r.tpos, 1000); // 1000 + 0.5, truncated
    EXPECT_EQ(r.prm1[0], 10);
    EXPECT_EQ(r.prm1[1], 3);
    EXPECT_EQ(r.prm1[2], 990);
    EXPECT_EQ(r.prm1[3], 2000);
    EXPECT_EQ(r.dirCode, 2);
    EXPECT_EQ(r.form, 7);
}

// Status 3 on the first stage frame ends the call, so neither the second stage nor the move goes
// out.
TEST_F(FramesTest, ThreeStageStopsAtAFailedStageFrame) {
    Reply(1253, {}, 3);
    TOem3Stage d{};
    d.d1 = 100;
    d.v2 = 10;
    EXPECT_EQ(OEM_MtPvt3Stage(Ax(2), &d), 3);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1253}));
}

// ---- data acquisition over the user-command channel ----------------------------------------------------

// The requests arrive on the emulator's thread; the test reads them through Requests().
struct ZkServer {
    std::vector<uint8_t> body; // the reply body after the 8-byte header, set before Serve
    // Returns a copy made under the lock, so the test can index it while the emulator's thread may
    // still add requests.
    std::vector<std::vector<uint8_t>> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    void Add(const uint8_t* data, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        requests.emplace_back(data, data + n);
    }

private:
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> requests;
};

void Serve(emu::CControllerEmulator& e, std::shared_ptr<ZkServer> s) {
    // The handler holds its own shared pointer, so the server lives as long as the handler does,
    // even after the test's pointer is gone.
    e.SetUserHandler([s](uint8_t, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) -> int16_t {
        s->Add(data, n);
        reply = Hex("FF A5 00 00 00 00 00 00");
        reply.insert(reply.end(), s->body.begin(), s->body.end());
        return 0;
    });
}

TEST_F(FramesTest, ZkConfigGoesInOneFramedRequest) {
    auto s = std::make_shared<ZkServer>();
    Serve(*emu, s);
    uint8_t cfg[48] = {};
    cfg[0] = 0x11;
    cfg[47] = 0x22;
    ASSERT_EQ(OEMZK_SetConfig(kDev, cfg, 5), 0);
    ASSERT_EQ(s->Requests().size(), 1u);
    // FF A5, then the payload length 34 00 = 52 (48 config bytes and a 4-byte value), the command
    // E8 03 00 00 and the payload. The 8 bytes before the payload are not counted in the length.
    EXPECT_EQ(s->Requests()[0], Hex("FF A5 34 00 E8 03 00 00 11 " + Z(46) + " 22 05 00 00 00"));
}

TEST_F(FramesTest, ZkStatusUnpacksTheReplyBody) {
    auto s = std::make_shared<ZkServer>();
    s->body = Hex("01 00 02 00 00 00 03 00 00 00");
    Serve(*emu, s);
    uint16_t st = 9;
    uint32_t a = 9, b = 9;
    ASSERT_EQ(OEMZK_GetSts(kDev, &st, &a, &b, 2), 0);
    EXPECT_EQ(s->Requests()[0], Hex("FF A5 02 00 EC 03 00 00 02 00"));
    EXPECT_EQ(st, 1);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
}

TEST_F(FramesTest, ZkDataCountIsClampedToTheBytesAsked) {
    auto s = std::make_shared<ZkServer>();
    // The body claims 10 bytes but the call asked for 4, so count becomes 4 and the marker 55
    // behind the fourth byte stays.
    s->body = Hex("0A 00 01 02 03 04");
    Serve(*emu, s);
    uint8_t data[5] = {0, 0, 0, 0, 0x55};
    uint16_t count = 9;
    ASSERT_EQ(OEMZK_GetData(kDev, 4, &count, data, 1), 0);
    EXPECT_EQ(s->Requests()[0], Hex("FF A5 04 00 ED 03 00 00 04 00 01 00"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(data[4], 0x55);
}

// A request for zero bytes is still sent, so the null data pointer has to be accepted and count is
// overwritten with 0.
TEST_F(FramesTest, ZkDataOfNoBytesStillAsks) {
    auto s = std::make_shared<ZkServer>();
    s->body = Hex("00 00");
    Serve(*emu, s);
    uint16_t count = 9;
    ASSERT_EQ(OEMZK_GetData(kDev, 0, &count, nullptr, 1), 0);
    EXPECT_EQ(s->Requests().size(), 1u);
    EXPECT_EQ(count, 0);
}

TEST_F(FramesTest, ZkSmallCommandsCarryTheirValues) {
    auto s = std::make_shared<ZkServer>();
    Serve(*emu, s);
    ASSERT_EQ(OEMZK_Clear(kDev, 1), 0);
    ASSERT_EQ(OEMZK_OnOff(kDev, 1, 2), 0);
    ASSERT_EQ(OEMZK_ZeroPos(kDev, 1, 2, 3), 0);
    // Asserted before indexing, because reading a missing request would be out of bounds. The
    // lengths 2, 4 and 6 follow from one, two and three 16-bit values.
    ASSERT_EQ(s->Requests().size(), 3u);
    EXPECT_EQ(s->Requests()[0], Hex("FF A5 02 00 EA 03 00 00 01 00"));
    EXPECT_EQ(s->Requests()[1], Hex("FF A5 04 00 EB 03 00 00 01 00 02 00"));
    EXPECT_EQ(s->Requests()[2], Hex("FF A5 06 00 F9 03 00 00 01 00 02 00 03 00"));
}

} // namespace
