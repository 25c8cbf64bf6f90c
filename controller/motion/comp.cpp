// Compensation tables: linear tables per channel, the two-dimensional grid, the X-dimension table with
// its outputs, lead-screw tables per axis, the high-speed one-dimensional table, backlash and damping.
// Parameter and switch exports are rows; tables longer than one frame are cut into frames by hand below,
// each with the limits the library checks before anything is sent.
#include "lib/export.h"

#include <algorithm>
#include <string>

// Turns calls for compensation tables into numbered exchanges with a motion controller and returns
// the resulting status. Parameters, switches and states take one exchange each, while tables are
// checked against a size limit and, where they can exceed one frame, sent in slices. The linear
// and X-dimension loaders read the channel's parameters back to learn how many values make a
// point, so those parameters have to be set before the data. Writing and reading the 2-D grid
// share one chunk loop. A multi-frame transfer stops at the first non-zero status, with the frames
// before it already sent.
static_assert(sizeof(TLinearCmpPara) == 16 && sizeof(TComp2DimensParam) == 38, "compensation records");
// Records travel as raw bytes, so changed members or padding would shift fields on the wire.
// Checking an inner offset as well as the size catches a shift that leaves the total unchanged.
static_assert(sizeof(TComp2DimensParamEx) == 60 && offsetof(TComp2DimensParamEx, gTm) == 20,
              "TComp2DimensParamEx layout");
static_assert(sizeof(TComp2DimensStsEx) == 32 && sizeof(TCompXDimensPara) == 40, "compensation records");
static_assert(sizeof(TCompHs1DimensPara) == 20 && offsetof(TCompHs1DimensPara, o1w) == 8,
              "TCompHs1DimensPara layout");
static_assert(sizeof(T2DCompTableHeader) == 32 && sizeof(T2DCompTablePoint) == 12, "2-D table records");

namespace {

constexpr int16_t kErr2DimensCount = 622;   // 2-D data count outside 0..128
constexpr int16_t kErrLeadScrewCount = 843; // lead-screw count outside 1..512
constexpr int16_t kErrLeadScrewSpan = 844;  // lead-screw span below 1
// The 14 fixed bytes are the 4-byte n, the 2-byte channel and two 4-byte start positions. 252
// values make 14 + 1,008 = 1,022 bytes; one more would make 1,026 and overrun the frame.
constexpr uint32_t kLinearMaxValues = 252;  // 14 + 4 n bytes within a 1,024-byte frame
constexpr int k2DimensMaxPoints = 128;
constexpr int kXChunk = 128;         // X-dimension points per frame
constexpr int kLeadScrewFrame = 256; // lead-screw entries per frame
// Exactly two frames of kLeadScrewFrame entries. The loader sends at most two, so raising this
// alone would overfill the second.
constexpr int kLeadScrewMax = 512;
constexpr int kHs1MaxValues = 128;
constexpr int k2DTableChunk = 80; // 2-D grid points per frame
// Sent in the field that holds the point count of a data frame, so it must stay above
// k2DTableChunk or the end marker would look like a chunk.
constexpr uint16_t k2DTableEnd = 999;

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_LinearCompSetParam,
           (uint16_t dev, uint16_t dimens, uint16_t a, uint16_t b, int16_t c, double d, int16_t chn),
           Send(Dev(dev), 1022, dimens, a, b, c, d, chn),
           "VYL_LinearCompSetParam(0x%X,%d,%d,%d,%d,%.2f,%d) = %d\r\n", dev, dimens, a, b, c, d, chn)
VYL_EXPORT(VYL_LinearCompGetParam, (uint16_t dev, TLinearCmpPara* p, uint16_t chn),
           Query(Dev(dev), 1023, To(p), chn),
           "VYL_LinearCompGetParam(0x%X,*,%d) = %d\r\n", dev, chn)
VYL_EXPORT(VYL_LinearCompInterval, (uint16_t dev, const uint32_t* a, uint32_t b, uint32_t c, int16_t d),
           Send(Dev(dev), 1025, b, d, c, Rec(a, 4)),
           "VYL_LinearCompInterval(0x%X,%d,%d,%d,%d) = %d\r\n", dev, *a, b, c, d)
VYL_EXPORT(VYL_LinearCompOnOff, (uint16_t dev, uint16_t a, uint16_t b),
           Send(Dev(dev), 1026, a, b),
           "VYL_LinearCompOnOff(0x%X,%d,%d) = %d\r\n", dev, a, b)
VYL_EXPORT(VYL_LinearCompStatus, (uint16_t dev, uint16_t* a, uint16_t* b, int16_t chn),
           Query(Dev(dev), 1027, Unpack(a, b), chn),
           "VYL_LinearCompStatus(0x%X,%d,%d,%d) = %d\r\n", dev, *a, *b, chn)

VYL_EXPORT(VYL_Comp2DimensSetParam, (uint16_t dev, uint16_t chn, const TComp2DimensParam* p, uint16_t x),
           Send(Dev(dev), 1028, chn, x, Rec(p, sizeof *p)),
           "VYL_Comp2DimensSetParam(0x%X,%d,*,%d) = %d\r\n", dev, chn, x)
VYL_EXPORT(VYL_Comp2DimensGetParam, (uint16_t dev, uint16_t chn, TComp2DimensParam* p, uint16_t x),
           Query(Dev(dev), 1029, To(p), chn, x),
           "VYL_Comp2DimensGetParam(0x%X,%d,*,%d) = %d\r\n", dev, chn, x)
VYL_EXPORT(VYL_Comp2DimensSetParamEx, (uint16_t dev, int16_t chn, const TComp2DimensParamEx* p, uint16_t x),
           CommonW(Dev(dev), 13, chn, x, Rec(p, sizeof *p)),
           "VYL_Comp2DimensSetParamEx(0x%X,%d,chnT=%d,oC=%d,oT=%d,d1=%d,d2=%d,gTm=%d,src=%d,lev=%d,err=%d,"
           "oZone=%d,minTm=%d,vib=%d,%d) = %d\r\n",
           dev, chn, p->chnT, p->oC, p->oT, p->d1, p->d2, p->gTm, p->src, p->lev, p->err, p->oZone, p->minTm,
           p->vib, x)
VYL_EXPORT(VYL_Comp2DimensGetParamEx, (uint16_t dev, uint16_t chn, TComp2DimensParamEx* p, uint16_t x),
           CommonR(Dev(dev), 9, To(p), chn, x),
           "VYL_Comp2DimensGetParamEx(0x%X,%d,*,%d) = %d\r\n", dev, chn, x)
VYL_EXPORT(VYL_Comp2DimensOnoff, (uint16_t dev, uint16_t grp, uint16_t onoff, uint16_t x),
           Send(Dev(dev), 1031, onoff, grp, x),
           "VYL_Comp2DimensOnoff(0x%X,grp=%d,onoff=%d) = %d\r\n", dev, grp, onoff)
VYL_EXPORT(VYL_Comp2DimensStatus, (uint16_t dev, uint16_t chn, int16_t* a, int16_t* b, int16_t x),
           Query(Dev(dev), 1032, Unpack(a, b), chn, x),
           "VYL_Comp2DimensStatus(0x%X,%d,%d,%d,%d) = %d\r\n", dev, chn, *a, *b, x)

VYL_EXPORT(VYL_CompXDimensGetParam, (uint16_t dev, TCompXDimensPara* p, uint16_t chn),
           Query(Dev(dev), 1035, To(p), chn),
           "VYL_CompXDimensGetParam(0x%X,*,%d) = %d\r\n", dev, chn)
VYL_EXPORT(VYL_CompXDimensOnoff, (uint16_t dev, uint16_t onOff, uint16_t chn),
           Send(Dev(dev), 1037, onOff, chn),
           "VYL_CompXDimensOnoff(0x%X,%d,%d) = %d\r\n", dev, onOff, chn)
VYL_EXPORT(VYL_CompXDimensSetCmpOutMode, (uint16_t dev, uint16_t outMode, uint16_t chn),
           Send(Dev(dev), 1068, outMode, chn),
           "VYL_CompXDimensSetCmpOutMode(0x%X,%d,%d) = %d\r\n", dev, outMode, chn)
VYL_EXPORT(VYL_CompXDimensStatus, (uint16_t dev, uint16_t* a, uint16_t* b, uint16_t chn),
           Query(Dev(dev), 1038, Unpack(a, b), chn),
           "VYL_CompXDimensStatus(0x%X,%d,%d,%d) = %d\r\n", dev, *a, *b, chn)
VYL_EXPORT(VYL_MtEnableLeadScrew, (uint16_t axis, int16_t on),
           Send(Axis(axis), 1039, on),
           "VYL_MtEnableLeadScrew(0x%X,%d) = %d\r\n", axis, on)

VYL_EXPORT(VYL_CompHs1DimensSetParam, (uint16_t dev, const TCompHs1DimensPara* p, uint16_t chn),
           Send(Dev(dev), 1169, chn, Rec(p, sizeof *p)),
           "VYL_CompHs1DimensSetParam(0x%X,chn=%d,dir=%d,o1Sl=%d,o2sl=%d,o1w=%d,o2w=%d,o2d=%d)=%d\r\n",
           dev, chn, p->dir, p->o1Sl, p->o2sl, p->o1w, p->o2w, p->o2d)
VYL_EXPORT(VYL_CompHs1DimensGetParam, (uint16_t dev, TCompHs1DimensPara* p, uint16_t chn),
           Query(Dev(dev), 1170, To(p), chn),
           "VYL_CompHs1DimensGetParam(0x%X,*,%d) = %d\r\n", dev, chn)
VYL_EXPORT(VYL_CompHs1DimensOnOff, (uint16_t dev, uint16_t a, uint16_t b),
           Send(Dev(dev), 1172, a, b),
           "VYL_CompHs1DimensOnOff(0x%X,%d,%d) = %d\r\n", dev, a, b)
VYL_EXPORT(VYL_CompHs1DimensStatus,
           (uint16_t dev, int16_t* a, int16_t* b, int16_t* c, int16_t* d, int16_t chn),
           Query(Dev(dev), 1173, Unpack(a, b, c, d), chn),
           "VYL_CompHs1DimensStatus(0x%X,%d,%d,%d,%d,%d) = %d\r\n", dev, *a, *b, *c, *d, chn)

VYL_EXPORT(VYL_MtSetBacklash, (uint16_t axis, int32_t compValue, double compDelta, int32_t compDir),
           Send(Axis(axis), 1106, compValue, compDelta, compDir),
           "VYL_MtSetBacklash(0x%X,compValue=%d,compDelta=%.3f,compDir=%d) = %d\r\n",
           axis, compValue, compDelta, compDir)
VYL_EXPORT(VYL_MtGetBacklash, (uint16_t axis, int32_t* compValue, double* compDelta, int32_t* compDir),
           Query(Axis(axis), 1107, Unpack(compValue, compDelta, compDir)),
           "VYL_MtGetBacklash(0x%X,%d,%.3f,%d) = %d\r\n", axis, *compValue, *compDelta, *compDir)
VYL_EXPORT(VYL_MtSetAxisDampCompParam, (uint16_t axis, uint16_t a, uint16_t b, uint16_t c),
           Send(Axis(axis), 1250, a, b, c),
           "VYL_MtSetAxisDampCompParam(0x%X,%d,%d,%d) = %d\r\n", axis, a, b, c)
VYL_EXPORT(VYL_Set2DCompensation, (uint16_t dev, const int16_t* rec),
           CommonW(Dev(dev), 3, Rec(rec, 14)),
           "VYL_Set2DCompensation(0x%X,en=%d,idx=%d,axT0=%d,axT0=%d,axI0=%d,axI1=%d,axI2=%d) = %d\r\n",
           dev, rec[0], rec[1], rec[2], rec[3], rec[4], rec[5], rec[6])
// clang-format on

// The switch record is read without a log line.
VYL_API int16_t VYL_Get2DCompensation(uint16_t dev, int16_t* rec) {
    using namespace vyl::mt;
    // These are the same seven 16-bit values that VYL_Set2DCompensation sends, so rec needs room
    // for seven int16_t.
    return CommonR(Dev(dev), 3, To(rec, 14)).Run().status;
}

// Reads the extended state of a 2-D channel into sts. The fields are logged only with status 0;
// another status gets a shorter line, so old contents of sts do not appear as a reading.
VYL_API int16_t VYL_Comp2DimensStatusEx(uint16_t dev, uint16_t chn, TComp2DimensStsEx* sts, uint16_t x) {
    using namespace vyl::mt;
    const Outcome o = CommonR(Dev(dev), 1, To(sts), chn, x);
    if (o.refused)
        return o.status;
    if (o.status == 0)
        VYL_LOG("VYL_Comp2DimensStatusEx(0x%X,%d,(s=%d,resv=%d,free=%d,used=%d,out=%d),%d) = %d\r\n", dev,
                chn, sts->s, sts->resv, sts->free, sts->used, sts->out, x, o.status);
    else
        VYL_LOG("VYL_Comp2DimensStatusEx(0x%X,%d) = %d\r\n", dev, chn, o.status);
    return o.status;
}

// Sends the X-dimension record, then logs it over several lines. VYL_CompXDimensSetData reads
// dimens back from the controller to decide the width of a point, so this call belongs before the
// data.
VYL_API int16_t VYL_CompXDimensSetParam(uint16_t dev, const TCompXDimensPara* p, uint16_t chn) {
    using namespace vyl::mt;
    const Outcome o = Send(Dev(dev), 1034, chn, Rec(p, sizeof *p));
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    vyl::CmdLogPrintf("VYL_CompXDimensSetParam(0x%X,chn=%d) = %d\r\n", dev, chn, o.status);
    vyl::CmdLogPrintf("  dimens=%d,axMask=0x%X,src=%d,outCnts=%d,errZone=%d \r\n", p->dimens, p->axMask,
                      p->src, p->outCnts, p->errZone);
    for (int i = 0; i < 3; ++i)
        vyl::CmdLogPrintf("  %d:outType=%d,outChnType=%d,outIndex=%d,outStLevel=%d,outGateTime=%d \r\n", i,
                          p->outType[i], p->outChnType[i], p->outIndex[i], p->outStLevel[i],
                          p->outGateTime[i]);
    return o.status;
}

// ---- tables in one frame --------------------------------------------------------------------------------

// The second start position goes only when the channel's table holds two values per point; the channel's
// parameters are read first.
VYL_API int16_t VYL_LinearCompSetData(uint16_t dev, const int32_t* start, const int32_t* table, uint32_t n,
                                      uint16_t chn) {
    using namespace vyl::mt;
    // start is needed even for an empty table because start[0] is sent regardless; table may be
    // null only when n is 0. The limit also keeps 4 * n within the uint16_t length below.
    if (n > kLinearMaxValues || !start || (n > 0 && !table))
        return vyl::kErrArgs;
    TLinearCmpPara para{};
    if (const int16_t r = VYL_LinearCompGetParam(dev, &para, chn))
        return r;
    // start[1] is read for any dimens other than 1, 0 included, so start needs two entries unless
    // the channel is known to be one-dimensional.
    const int32_t start1 = para.dimens == 1 ? 0 : start[1];
    // n counts values, not points: with two values per point, n = 252 carries 126 points.
    // VYL_CompXDimensSetData counts points instead.
    const Outcome o = Send(Dev(dev), 1024, n, chn, start[0], start1, Rec(table, uint16_t(4 * n)));
    VYL_LOG("VYL_LinearCompSetData(0x%X,%d,%d) = %d\r\n", dev, n, chn, o.status);
    return o.status;
}

// Sends up to 128 points in one frame, 8 bytes each as a pair of 32-bit positions. The pairs are
// logged only after a send with status 0; otherwise the status is returned with nothing logged
// here.
VYL_API int16_t VYL_Comp2DimensSetData(uint16_t dev, uint16_t chn, const int32_t* pos, uint16_t n,
                                       int16_t x) {
    using namespace vyl::mt;
    if (n > k2DimensMaxPoints)
        return kErr2DimensCount;
    if (n > 0 && !pos)
        return vyl::kErrArgs;
    const Outcome o = Send(Dev(dev), 1030, n, chn, x, Rec(pos, uint16_t(8 * n)));
    if (o.status != 0 || !vyl::CmdLogOn())
        return o.status;
    for (int i = 0; i < n; ++i)
        vyl::CmdLogPrintf("pos[%d]=%d;pos[%d]=%d;\r\n", 2 * i, pos[2 * i], 2 * i + 1, pos[2 * i + 1]);
    vyl::CmdLogPrintf("VYL_Comp2DimensSetData(0x%X,%d,pos,%d,%d) = %d\r\n", dev, chn, n, x, o.status);
    return 0;
}

// Sends a flat list of up to 128 values in one frame. An empty list is accepted, even with a null
// pointer. Unlike the 2-D loader, this one also logs a failed send, values included.
VYL_API int16_t VYL_CompHs1DimensSetData(uint16_t dev, const int32_t* data, int16_t n, uint16_t chn) {
    using namespace vyl::mt;
    // The lower bound protects the length below: n = -1 would give 4 * -1 = -4, which becomes
    // 65,532 as a uint16_t.
    if (n < 0 || n > kHs1MaxValues || (n > 0 && !data))
        return vyl::kErrArgs;
    const Outcome o = Send(Dev(dev), 1171, n, chn, Rec(data, uint16_t(4 * n)));
    if (vyl::CmdLogOn()) {
        std::string values;
        for (int i = 0; i < n; ++i)
            values += " " + std::to_string(data[i]) + ",";
        vyl::CmdLogPrintf("VYL_CompHs1DimensSetData(0x%X,(%s),%d,%d)=%d\r\n", dev, values.c_str(), n, chn,
                          o.status);
    }
    return o.status;
}

// ---- tables over several frames -------------------------------------------------------------------------

// A start frame, the channel's parameters (one or two values per point), then chunks of 128 points.
VYL_API int16_t VYL_CompXDimensSetData(uint16_t dev, const int32_t* data, int16_t n, uint16_t chn) {
    using namespace vyl::mt;
    if (n < 0 || (n > 0 && !data))
        return vyl::kErrArgs;
    // A frame with count 0 and no points opens the transfer. For n = 0 it is the only data command
    // sent. The log line that follows reports this frame's status, not that of later chunks.
    const Outcome start = Send(Dev(dev), 1036, uint16_t(0), chn);
    VYL_LOG("VYL_CompXDimensSetData(0x%X,%d,%d) = %d\r\n", dev, chn, n, start.status);
    if (start.status != 0)
        return start.status;
    TCompXDimensPara para{};
    if (const int16_t r = VYL_CompXDimensGetParam(dev, &para, chn))
        return r;
    // A dimens below 2 means one value per point, anything else means two. The caller's array must
    // be laid out to match the channel's parameters, or the offsets below step through it with the
    // wrong stride.
    const int perPoint = para.dimens < 2 ? 1 : 2;
    for (int offset = 0; offset < n;) {
        // n and offset count points. With n = 300 and two values per point the chunks are 128, 128
        // and 44 points, read from data[0], data[256] and data[512].
        const int count = std::min(kXChunk, n - offset);
        const Outcome o = Send(Dev(dev), 1036, uint16_t(count), chn,
                               Rec(data + offset * perPoint, uint16_t(4 * perPoint * count)));
        // Chunks sent before a failure are not withdrawn. A repeat call begins again with the
        // count 0 frame.
        if (o.status != 0)
            return o.status;
        offset += count;
    }
    return 0;
}

// Up to 256 entries in the first frame with the caller's span; the rest in a second frame whose span -1
// marks the continuation.
VYL_API int16_t VYL_MtSetLeadScrewCompPara(uint16_t axis, int16_t n, int32_t a, int32_t span,
                                           const int16_t* t1, const int16_t* t2) {
    using namespace vyl::mt;
    if (n < 1 || n > kLeadScrewMax)
        return kErrLeadScrewCount;
    // The caller may not pass -1, since that value has its own meaning in the second frame.
    if (span < 1)
        return kErrLeadScrewSpan;
    if (!t1 || !t2)
        return vyl::kErrArgs;
    // Sends the same index range of both tables, t1's slice and then t2's, so that entries stay
    // paired. The value a is repeated in each frame.
    auto frame = [&](int from, int count, int32_t frameSpan) {
        const uint16_t bytes = uint16_t(2 * count);
        const Outcome o = Send(Axis(axis), 1041, uint16_t(count), a, frameSpan, Rec(t1 + from, bytes),
                               Rec(t2 + from, bytes));
        VYL_LOG("VYL_MtSetLeadScrewCompPara(0x%X,%d,%d,%d,*,*)=%d\r\n", axis, count, a, frameSpan, o.status);
        return o.status;
    };
    // For n = 300 the first frame has 256 entries and the second has 44, starting at index 256.
    // With n = 256 the call ends after the first frame.
    const int first = std::min<int>(n, kLeadScrewFrame);
    const int16_t r = frame(0, first, span);
    if (r != 0 || n <= kLeadScrewFrame)
        return r;
    return frame(kLeadScrewFrame, n - kLeadScrewFrame, -1);
}

namespace {

// Grid points of a header; a negative count stands for an empty grid.
int GridPoints(const T2DCompTableHeader& h) {
    // Each count is held at zero before the multiplication. Clamping the product instead would let
    // two negative counts through, as -2 * -3 = 6 points.
    return std::max<int>(h.cnt0, 0) * std::max<int>(h.cnt1, 0);
}

// Calls step(offset, count) for each chunk of the grid: at least one chunk, even for an empty grid.
template <typename Step> int16_t ForEachChunk(int points, Step step) {
    for (int sent = 0, offset = 0;;) {
        sent += k2DTableChunk;
        const bool last = sent >= points;
        // sent runs ahead by a full chunk, so points - sent is zero or negative on the last pass.
        // For 200 points sent goes 80, 160, 240 and the last count is 80 + (200 - 240) = 40, at
        // offset 160. For 80 points the first pass is already the last; for 0 points step gets
        // offset 0 and count 0.
        const int count = last ? k2DTableChunk + (points - sent) : k2DTableChunk;
        if (const int16_t r = step(offset, count))
            return r;
        offset += count;
        if (last)
            return 0;
    }
}

void Log2DHeader(const char* name, uint16_t dev, uint16_t idx, const T2DCompTableHeader& h, int16_t status) {
    VYL_LOG("%s(0x%X,idx=%d,cnt0=%d,cnt1=%d,ps0=%d,ps1=%d,stp0=%d,stp1=%d) = %d\r\n", name, dev, idx, h.cnt0,
            h.cnt1, h.ps0, h.ps1, h.stp0, h.stp1, status);
}

} // namespace

// Header frame, data frames of 80 points, then the end marker 999 followed by the header again.
VYL_API int16_t VYL_Set2DCompensationTable(uint16_t dev, uint16_t idx, const T2DCompTableHeader* header,
                                           const T2DCompTablePoint* points) {
    using namespace vyl::mt;
    // The header is sent as given, so a negative count is turned away here instead of being
    // clamped as in GridPoints.
    if (!header || header->cnt0 < 0 || header->cnt1 < 0)
        return vyl::kErrArgs;
    const int total = GridPoints(*header);
    if (total > 0 && !points)
        return vyl::kErrArgs;
    // The first field tells the frames apart: 0 here with the header, the number of points with
    // data, and k2DTableEnd at the close.
    const Outcome head = CommonW(Dev(dev), 4, uint16_t(0), idx, Rec(header, sizeof *header));
    Log2DHeader("VYL_Set2DCompensationTable", dev, idx, *header, head.status);
    if (head.status != 0)
        return head.status;
    const int16_t r = ForEachChunk(total, [&](int offset, int count) {
        return CommonW(Dev(dev), 4, uint16_t(count), idx, Rec(points + offset, uint16_t(12 * count)))
            .Run()
            .status;
    });
    // After a failed chunk the end marker is withheld, so a partial table is not closed like a
    // complete one.
    if (r != 0)
        return r;
    return CommonW(Dev(dev), 4, k2DTableEnd, idx, Rec(header, sizeof *header)).Run().status;
}

// The header comes first; the grid it announces is then read in chunks of 80 points. A negative grid
// count from the controller reads no points.
VYL_API int16_t VYL_Get2DCompensationTable(uint16_t dev, uint16_t idx, T2DCompTableHeader* header,
                                           T2DCompTablePoint* points) {
    using namespace vyl::mt;
    // points is required even if the grid turns out empty, since its size is unknown until the
    // header arrives. The array must have room for cnt0 * cnt1 points of that header; no argument
    // passes a capacity.
    if (!header || !points)
        return vyl::kErrArgs;
    const Outcome head = CommonR(Dev(dev), 4, To(header), uint16_t(0), idx);
    Log2DHeader("VYL_Get2DCompensationTable", dev, idx, *header, head.status);
    if (head.status != 0)
        return head.status;
    // A 10 by 20 grid is read as 80, 80 and 40 points. If a chunk fails, its status is returned
    // and the chunks read before it stay in points.
    return ForEachChunk(GridPoints(*header), [&](int offset, int count) {
        return CommonR(Dev(dev), 4, To(points + offset, uint16_t(12 * count)), uint16_t(count), idx)
            .Run()
            .status;
    });
}
