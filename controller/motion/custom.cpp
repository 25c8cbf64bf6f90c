// Customer extensions: single-axis and laser functions on the generic channel, the profile builders that
// turn a two- or three-speed move into the two-stage move, and the data-acquisition exchange with a
// controller-side application over the user-command channel (its own small framed protocol).
#include "lib/export.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Exports customer functions over the controller's generic channel, three builders for multi-speed
// moves and a small request protocol. The builders fill a stage record from the caller's speeds
// and positions and hand it to VYL_MtMovePtpAbsTwoStage; the three-speed one has to send two
// further records before the move. The OEMZK functions assemble a frame, pass it through the
// user-command calls and copy reply fields to the caller only when the status is 0. No state is
// kept here between calls.
static_assert(sizeof(TOemTwoSpeed) == 64 && offsetof(TOemTwoSpeed, hDist) == 48 &&
                  offsetof(TOemTwoSpeed, smth) == 56,
              "TOemTwoSpeed layout");
static_assert(sizeof(TOem3Stage) == 88 && offsetof(TOem3Stage, dist1) == 64 &&
                  offsetof(TOem3Stage, smth) == 80,
              "TOem3Stage layout");
static_assert(sizeof(TOemLaserUnit) == 72 && offsetof(TOemLaserUnit, ovr) == 48 &&
                  offsetof(TOemLaserUnit, fT) == 56,
              "TOemLaserUnit layout");
// t takes bytes 16 to 271, which is 256 bytes or 64 entries of 4 bytes, in step with
// kCompTableEntries.
static_assert(sizeof(TOemCrdVelCompTable) == 528 && offsetof(TOemCrdVelCompTable, t) == 16 &&
                  offsetof(TOemCrdVelCompTable, p) == 272,
              "TOemCrdVelCompTable layout");

namespace {

constexpr int16_t kErrGroupCount = 622; // data groups outside 0..40
constexpr int kGroupBytes = 24;
constexpr int kMaxGroups = 40;
constexpr int kCompTableEntries = 64;

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(OEM_MtStopEx, (uint16_t axis, double dec),
           CommonW(Axis(axis), 33, dec),
           "OEM_MtStopEx(0x%X,%.3f) = %d\r\n", axis, dec)
VYL_EXPORT(OEM_SHIOGetGatePulseSts, (uint16_t dev, uint32_t* a, uint32_t* b, int16_t idx),
           CommonR(Dev(dev), 10, Unpack(a, b), idx),
           "OEM_SHIOGetGatePulseSts(0x%X,%d,%d) = %d\r\n", dev, *a, *b)
VYL_EXPORT(OEM_MtSetMinEventTime, (uint16_t axis, uint16_t a, uint16_t b, uint16_t c, int16_t d),
           CommonW(Axis(axis), 13, a, b, c, d),
           "OEM_MtSetMinEventTime(0x%X,%d,%d,%d,%d) = %d\r\n", axis, a, b, c, d)
VYL_EXPORT(OEM_MtGetMinEventTime, (uint16_t axis, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d),
           CommonR(Axis(axis), 11, Unpack(a, b, c, d)),
           "OEM_MtGetMinEventTime(0x%X) = %d\r\n", axis)
VYL_EXPORT(OEM_LaserSetParamTableIdx, (uint16_t dev, uint16_t a, uint16_t b),
           CommonW(Dev(dev), 18, a, b),
           "OEM_LaserSetParamTableIdx(0x%X,%d,%d) = %d\r\n", dev, a, b)
VYL_EXPORT(OEM_LaserSetParamTableUnit, (uint16_t dev, uint16_t idx, const TOemLaserUnit* u),
           CommonW(Dev(dev), 19, idx, Rec(u, sizeof *u)),
           "OEM_LaserSetParamTableUnit(0x%X,%d,(gtm=%.2f,mf=%d,gd=%d,k=%d,dot=%d,low=%d,acc=%d,dec=%d,yC=%d,"
           "yA=%d,on=%d,off=%d,min=%d,max=%d,sdy=%d,ovr=%.3f,fT=%d) = %d\r\n",
           dev, idx, u->gtm, u->mf, u->gd, u->k, u->dot, u->low, u->acc, u->dec, u->yC, u->yA, u->on, u->off,
           u->min, u->max, u->sdy, u->ovr, u->fT)
VYL_EXPORT(OEM_LaserGetParamTableUnit, (uint16_t dev, uint16_t idx, TOemLaserUnit* u),
           CommonR(Dev(dev), 13, To(u), idx),
           "OEM_LaserGetParamTableUnit(0x%X,%d) = %d\r\n", dev, idx)
VYL_EXPORT(OEM_LaserGetCrdVelCompTable, (uint16_t dev, TOemCrdVelCompTable* t, uint16_t crd),
           CommonR(Dev(dev), 14, To(t), crd),
           "OEM_LaserGetCrdVelCompTable(0x%X,%d) = %d\r\n", dev, crd)
VYL_EXPORT(OEM_LaserCrdVelCompOnOff, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t d),
           CommonW(Dev(dev), 23, a, b, c, d),
           "OEM_LaserCrdVelCompOnoff(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, d)
VYL_EXPORT(OEM_MtGetEstopDITrigSts, (uint16_t axis, int16_t* a, int16_t* b),
           CommonR(Axis(axis), 15, Unpack(a, b)),
           "OEM_MtGetEstopDITrigSts(0x%X,%d,%d) = %d\r\n", axis, *a, *b)
// clang-format on

// One u32 goes for each set bit among bits 0..7 of the mask; higher bits travel in the mask alone. The
// log shows the first two values sent, 0 for a value the mask does not send.
VYL_API int16_t OEM_PtpSync(uint16_t dev, uint16_t mask, const uint32_t* values) {
    using namespace vyl::mt;
    // The count sets how many values are read, and they are packed without gaps. For mask 0x0105
    // bits 0 and 2 count and bit 8 does not, so values[0] and values[1] go as 8 bytes and
    // values[2] is not touched.
    int count = 0;
    for (int bit = 0; bit < 8; ++bit)
        count += mask >> bit & 1;
    if (count > 0 && !values)
        return vyl::kErrArgs;
    const Outcome o = CommonW(Dev(dev), 14, mask, Rec(values, uint16_t(4 * count)));
    VYL_LOG("OEM_PtpSync(0x%X,0x%X,%d,%d) = %d\r\n", dev, mask, count > 0 ? values[0] : 0,
            count > 1 ? values[1] : 0, o.status);
    return o.status;
}

// Passes up to 40 groups of 24 bytes through without looking inside them, 960 bytes at most. The
// range check on count also stops a negative one from wrapping in the uint16_t length.
VYL_API int16_t OEM_Comp2DimensSetDataGroup(uint16_t dev, uint16_t chn, const uint8_t* groups, int16_t count,
                                            int16_t x) {
    using namespace vyl::mt;
    if (count < 0 || count > kMaxGroups)
        return kErrGroupCount;
    if (count > 0 && !groups)
        return vyl::kErrArgs;
    const Outcome o = CommonW(Dev(dev), 15, chn, count, x, Rec(groups, uint16_t(kGroupBytes * count)));
    VYL_LOG("OEM_Comp2DimensSetDataGroup(0x%X,%d,pArrayGroup,%d,%d) = %d\r\n", dev, chn, count, x, o.status);
    return o.status;
}

VYL_API int16_t OEM_LaserSetCrdVelCompTable(uint16_t dev, const TOemCrdVelCompTable* t, uint16_t crd) {
    using namespace vyl::mt;
    const Outcome o = CommonW(Dev(dev), 21, crd, Rec(t, sizeof *t));
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    vyl::CmdLogPrintf("OEM_LaserSetCrdVelCompTable(0x%X,%d,cnt=%d,md=%d,pCompTable) = %d\r\n", dev, crd,
                      t->cnt, t->md, o.status);
    // The whole record is sent whatever cnt says; cnt limits only this listing. The cap at 64
    // keeps a larger cnt from reading past the arrays.
    for (int i = 0; i < std::min<int>(t->cnt, kCompTableEntries); ++i)
        vyl::CmdLogPrintf("  %d:t=%.4f,p=%.4f\r\n", i, double(t->t[i]), double(t->p[i]));
    return o.status;
}

// ---- profile builders -----------------------------------------------------------------------------------
//
// Each fills a zeroed two-stage record and sends it with VYL_MtMovePtpAbsTwoStage. A braking distance
// divides by a deceleration, so a deceleration that is not above zero is refused before anything goes.

namespace {

// The form goes with a different use of the prm1 slots in each builder: slot 1 holds lDist for 5,
// ha for 6 and d3 for 7. Form and slots must change together.
constexpr int16_t kFormHighToLow = 5, kFormLowToHigh = 6, kForm3Stage = 7;
constexpr int16_t kDirForward = 2, kDirBack = 3;
constexpr int32_t kStageContinue = 919;

// Truncates toward zero, held within the i32 range.
int32_t Trunc(double v) {
    // Only NaN differs from itself. It has to be caught here, since clamp would not bring it into
    // range for the cast.
    if (!(v == v))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double to int32_t is
    // undefined. 995.7 gives 995, -995.7 gives -995 and 3e9 gives 2,147,483,647.
    return int32_t(std::clamp(std::trunc(v), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

bool Positive(double v) {
    return v > 0 && std::isfinite(v);
}

// The stage record (48 bytes) on sub-word 20: stage 0 carries dist2, a3 and v3, stage 1 the value 919.
int16_t SetPtpStagePrm(uint16_t axis, uint16_t stage, int32_t dist, double a, double v) {
    using namespace vyl::mt;
    // Fields are copied to fixed byte offsets: dist at 4 to 7, a at 8 to 15, v at 40 to 47. The
    // remaining bytes stay zero.
    uint8_t rec[48] = {};
    memcpy(rec + 4, &dist, 4);
    memcpy(rec + 8, &a, 8);
    memcpy(rec + 40, &v, 8);
    const Outcome o = CommonW(Axis(axis), 20, stage, Rec(rec, sizeof rec));
    VYL_LOG("OEM_MtSetPtpStagePrm(0x%X,%d,pPrm) = %d\r\n", axis, stage, o.status);
    return o.status;
}

} // namespace

// Builds a move that runs at hv towards hDist and carries on at lv to lDist. hd must be positive
// and finite because the braking distance divides by it. The log line is written for a failed move
// too.
VYL_API int16_t OEM_MtPvtMoveHighToLow(uint16_t axis, const TOemTwoSpeed* d) {
    if (!d || !Positive(d->hd))
        return vyl::kErrArgs;
    const double b = 0.5 * d->lv * (d->lv / d->hd); // distance to brake from lv at hd
    TTwoStagePara rec{};
    rec.acc = d->ha;
    rec.dec = d->hd;
    rec.startVel = d->sv;
    rec.vel = d->hv;
    const bool ahead = d->hDist > d->lDist;
    // The target lies past hDist, on the side of lDist, by the braking distance b, so a constant
    // braking at hd that would stop at tpos passes hDist at speed lv. With lv = 100 and hd =
    // 1,000, b is 5: for hDist = 1,000, tpos is 995 when lDist is 400 and 1,005 when lDist is
    // 5,000.
    rec.tpos = Trunc(ahead ? d->hDist - b : d->hDist + b);
    // q is offset by lv to the opposite side of hDist from lDist. Continuing the example, q is
    // 1,100 for lDist = 400, giving kDirBack, and 900 for lDist = 5,000, giving kDirForward.
    const double q = ahead ? d->hDist + d->lv : d->hDist - d->lv;
    rec.prm1[0] = d->lv;
    rec.prm1[1] = double(d->lDist);
    rec.prm1[2] = q;
    rec.prm1[3] = d->lD;
    rec.dirCode = q > d->lDist ? kDirBack : kDirForward;
    rec.form = kFormHighToLow;
    rec.smooth = int16_t(d->smth);
    const int16_t r = VYL_MtMovePtpAbsTwoStage(axis, &rec);
    VYL_LOG("OEM_MtPvtMoveHighToLow(0x%X,sv=%.3f,hv=%.3f,ha=%.3f,hd=%.3f,lv=%.3f,lD=%.3f,hDist=%d,lDist=%d,"
            "smth=%d) = %d\r\n",
            axis, d->sv, d->hv, d->ha, d->hd, d->lv, d->lD, d->hDist, d->lDist, d->smth, r);
    return r;
}

// No braking distance is worked out here, so hd is passed on without the Positive test and tpos is
// hDist unchanged. Here lDist goes in slot 2, and the direction is taken from lDist to hDist.
VYL_API int16_t OEM_MtPvtMoveLowToHigh(uint16_t axis, const TOemTwoSpeed* d) {
    if (!d)
        return vyl::kErrArgs;
    TTwoStagePara rec{};
    rec.acc = d->la;
    rec.dec = d->hd;
    rec.startVel = d->sv;
    rec.vel = d->lv;
    rec.tpos = d->hDist;
    rec.prm1[0] = d->hv;
    rec.prm1[1] = d->ha;
    rec.prm1[2] = double(d->lDist);
    rec.dirCode = d->lDist > d->hDist ? kDirBack : kDirForward;
    rec.form = kFormLowToHigh;
    rec.smooth = int16_t(d->smth);
    const int16_t r = VYL_MtMovePtpAbsTwoStage(axis, &rec);
    VYL_LOG("OEM_MtPvtMoveLowToHigh(0x%X,sv=%.3f,hv=%.3f,ha=%.3f,hd=%.3f,lv=%.3f,la=%.3f,hDist=%d,lDist=%d,"
            "smth=%d) = %d\r\n",
            axis, d->sv, d->hv, d->ha, d->hd, d->lv, d->la, d->hDist, d->lDist, d->smth, r);
    return r;
}

// Needs three successful exchanges in order: stage record 0, stage record 1, then the move. If a
// stage record fails, its status is returned and no move is started.
VYL_API int16_t OEM_MtPvt3Stage(uint16_t axis, const TOem3Stage* d) {
    if (!d || !Positive(d->d1))
        return vyl::kErrArgs;
    const double b = 0.5 * d->v2 * (d->v2 / d->d1);
    TTwoStagePara rec{};
    rec.acc = d->a1;
    rec.dec = d->d1;
    rec.startVel = d->sv;
    rec.vel = d->v1;
    rec.smooth = int16_t(d->smth);
    rec.prm1[0] = d->v2;
    rec.prm1[1] = d->d3;
    rec.prm1[3] = double(d->dist3);
    if (const int16_t s = SetPtpStagePrm(axis, 0, d->dist2, d->a3, d->v3))
        return s;
    const bool beyond = d->dist3 > d->dist1;
    // The same braking shift as in OEM_MtPvtMoveHighToLow, with v2 and d1. For v2 = 200 and d1 =
    // 1,000, b is 20; with dist1 = 1,000 and dist3 = 3,000, tpos is 1,020 and slot 2 is 800. The
    // side is chosen by dist3 alone, and a dist3 equal to dist1 counts as back.
    rec.tpos = Trunc(beyond ? d->dist1 + b : d->dist1 - b);
    rec.prm1[2] = beyond ? d->dist1 - d->v2 : d->dist1 + d->v2;
    rec.dirCode = beyond ? kDirForward : kDirBack;
    rec.form = kForm3Stage;
    if (const int16_t s = SetPtpStagePrm(axis, 1, kStageContinue, 0.0, 0.0))
        return s;
    const int16_t r = VYL_MtMovePtpAbsTwoStage(axis, &rec);
    VYL_LOG("OEM_MtPvt3Stage(0x%X,sv=%.3f,dist1=%d,v1=%.3f,a1=%.3f,d1=%.3f,dist2=%d,v2=%.3f,dist3=%d,v3=%.3f,"
            "a3=%.3f,d3=%.3f,smth=%d) = %d\r\n",
            axis, d->sv, d->dist1, d->v1, d->a1, d->d1, d->dist2, d->v2, d->dist3, d->v3, d->a3, d->d3,
            d->smth, r);
    return r;
}

// ---- data acquisition over the user-command channel -----------------------------------------------------
//
// Frame, both ways: FF A5, body length u16, sub-command u16, two zero bytes, body. These exports write no
// log line.

namespace {

constexpr int kZkHeader = 8;
constexpr int16_t kErrZkLength = 10013; // data length outside 0..1320
constexpr int kZkMaxData = 1320;

// Collects one request in a fixed buffer. Put calls append the body after the space kept for the
// header, and Bytes fills the header in once the body is complete. The body has room for 64 bytes;
// the largest one built here, in OEMZK_SetConfig, takes 48 + 2 + 2 = 52.
class ZkFrame {
public:
    explicit ZkFrame(uint16_t sub) : m_sub(sub) {}
    template <typename T> ZkFrame& Put(T v) {
        vyl::BufPut<T>(m_buf, &m_n, v);
        return *this;
    }
    ZkFrame& PutBytes(const void* p, uint16_t n) {
        vyl::BufPutBytes(m_buf, p, &m_n, n);
        return *this;
    }
    // The request with its header filled in.
    const uint8_t* Bytes() {
        // The length leaves out the header: a frame of 60 bytes announces 52. Bytes does not
        // change m_n, so it does not matter whether a call evaluates Bytes or Size first.
        const uint16_t body = uint16_t(m_n - kZkHeader);
        m_buf[0] = 0xFF;
        m_buf[1] = 0xA5;
        memcpy(m_buf + 2, &body, 2);
        memcpy(m_buf + 4, &m_sub, 2);
        return m_buf;
    }
    uint32_t Size() const { return m_n; }

private:
    uint16_t m_sub;
    // The zero fill supplies header bytes 6 and 7, which Bytes does not write.
    uint8_t m_buf[kZkHeader + 64] = {};
    uint16_t m_n = kZkHeader;
};

int16_t ZkWrite(uint16_t dev, ZkFrame& f) {
    return VYL_UserCmdWrite(dev, f.Bytes(), f.Size());
}

// Exchanges a request for a reply body of m bytes, which lands in body (the header is dropped).
int16_t ZkRead(uint16_t dev, ZkFrame& f, uint8_t* body, int m) {
    // Sized for the longest reply, OEMZK_GetData with n = 1,320: 8 header bytes, 2 for the count
    // and 1,320 of data.
    uint8_t reply[kZkHeader + 2 + kZkMaxData] = {};
    const int16_t r = VYL_UserCmdRead(dev, f.Bytes(), f.Size(), reply, uint32_t(kZkHeader + m));
    // The copy is made even after a failed read, so callers must test the status before using
    // body.
    memcpy(body, reply + kZkHeader, size_t(m));
    return r;
}

} // namespace

VYL_API int16_t OEMZK_SetConfig(uint16_t dev, const uint8_t* cfg, uint16_t x) {
    if (!cfg)
        return vyl::kErrArgs;
    ZkFrame f(1000);
    // The explicit type on Put fixes the field width; a bare 0 would be appended as an int instead
    // of 16 bits.
    f.PutBytes(cfg, 48).Put<uint16_t>(x).Put<uint16_t>(0);
    return ZkWrite(dev, f);
}

VYL_API int16_t OEMZK_GetConfig(uint16_t dev, uint8_t* cfg, uint16_t x) {
    if (!cfg)
        return vyl::kErrArgs;
    ZkFrame f(1001);
    f.Put<uint16_t>(x);
    uint8_t body[48];
    const int16_t r = ZkRead(dev, f, body, sizeof body);
    // cfg keeps its old contents when the read fails.
    if (r == 0)
        memcpy(cfg, body, sizeof body);
    return r;
}

VYL_API int16_t OEMZK_Clear(uint16_t dev, uint16_t x) {
    ZkFrame f(1002);
    f.Put<uint16_t>(x);
    return ZkWrite(dev, f);
}

VYL_API int16_t OEMZK_OnOff(uint16_t dev, uint16_t a, uint16_t b) {
    ZkFrame f(1003);
    f.Put<uint16_t>(a).Put<uint16_t>(b);
    return ZkWrite(dev, f);
}

VYL_API int16_t OEMZK_GetSts(uint16_t dev, uint16_t* s, uint32_t* a, uint32_t* b, uint16_t x) {
    if (!s || !a || !b)
        return vyl::kErrArgs;
    ZkFrame f(1004);
    f.Put<uint16_t>(x);
    uint8_t body[10];
    const int16_t r = ZkRead(dev, f, body, sizeof body);
    if (r == 0) {
        // The reply packs its fields without padding, 2 + 4 + 4 = 10 bytes, so both 32-bit values
        // sit at offsets that are not multiples of four and are taken out with memcpy.
        memcpy(s, body, 2);
        memcpy(a, body + 2, 4);
        memcpy(b, body + 6, 4);
    }
    return r;
}

// The reply body is [count u16][n bytes]; the count is clamped to 0..n, and *count tells how many bytes
// were copied.
VYL_API int16_t OEMZK_GetData(uint16_t dev, int16_t n, uint16_t* count, uint8_t* data, uint16_t x) {
    if (n < 0 || n > kZkMaxData)
        return kErrZkLength;
    if (!count || (n > 0 && !data))
        return vyl::kErrArgs;
    ZkFrame f(1005);
    f.Put<int16_t>(n).Put<uint16_t>(x);
    uint8_t body[2 + kZkMaxData];
    // The two extra bytes make room for the count ahead of the data. On a failed read neither
    // count nor data is written.
    const int16_t r = ZkRead(dev, f, body, n + 2);
    if (r != 0)
        return r;
    uint16_t got;
    memcpy(&got, body, 2);
    // If the reply announces 500 bytes for n = 100, 100 are copied and reported. With n = 0 this
    // gives 0, so a null data pointer is not used.
    got = std::min<uint16_t>(got, uint16_t(n));
    if (got > 0)
        memcpy(data, body + 2, got);
    *count = got;
    return 0;
}

VYL_API int16_t OEMZK_ZeroPos(uint16_t dev, uint16_t a, uint16_t b, uint16_t c) {
    ZkFrame f(1017);
    f.Put<uint16_t>(a).Put<uint16_t>(b).Put<uint16_t>(c);
    return ZkWrite(dev, f);
}
