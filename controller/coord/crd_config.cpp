// The coordinate-system exports that start, stop and read a crd, move its buffer, set offsets, SCARA,
// fly-follow and the axis transforms. One exchange each, as declarative rows; the counted reads, the
// bounded arrays and the setters that keep a host copy are written out below the rows.
#include "crd_state.h"
#include "hooks.h"
#include "lib/export.h"

using namespace vyl;
using namespace vyl::crd;

// VYL_CrdSetSafePara sends this record with a literal length of 24, so a change of padding or
// fields must stop the build rather than send a cut or overlong record.
static_assert(sizeof(TCrdSafePara) == 24, "TCrdSafePara is 24 bytes");
// The two status-pack reads copy a reply straight into the caller's struct and state no length in
// their rows. These sizes pin the layout the reply is expected to have, and the four-axis pack is
// 20 bytes longer than the three-axis one.
static_assert(sizeof(TCrdStsPack3) == 80 && sizeof(TCrdStsPack4) == 100, "crd status packs");

// clang-format off
VYL_EXPORT(VYL_CrdDelete, (uint16_t crd),
           Send(Crd(crd), 82),
           "VYL_CrdDelete(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdStartMtn, (uint16_t crd),
           Send(Crd(crd), 87),
           "VYL_CrdStartMtn(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdStopMtn, (uint16_t crd),
           Send(Crd(crd), 88),
           "VYL_CrdStopMtn(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdEstopMtn, (uint16_t crd),
           Send(Crd(crd), 89),
           "VYL_CrdEstopMtn(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdGetSts, (uint16_t crd, int16_t* sts),
           Query(Crd(crd), 90, To(sts)),
           "VYL_CrdGetSts(0x%X,0x%X)=%d\r\n", crd, unsigned(uint16_t(*sts)))
VYL_EXPORT(VYL_CrdGetInnerSts, (uint16_t crd, uint32_t* sts),
           Query(Crd(crd), 246, To(static_cast<void*>(sts), 8)),
           "VYL_CrdGetInnerSts(0x%X,0x%X,0x%X)=%d\r\n", crd, sts[0], sts[1])
VYL_EXPORT(VYL_CrdGetVel, (uint16_t crd, double* vel),
           Query(Crd(crd), 92, To(vel)),
           "VYL_CrdGetVel(0x%X,%.2f)=%d\r\n", crd, *vel)
VYL_EXPORT(VYL_CrdSetLeftLenForLaserWaveOff, (uint16_t crd, double len, uint16_t a, uint16_t b),
           Send(Crd(crd), 1160, len, a, b),
           "VYL_CrdSetLeftLenForLaserWaveOff(0x%X,%.3f,%d,%d)=%d\r\n", crd, len, a, b)
VYL_EXPORT(VYL_CrdSetOverRide, (uint16_t crd, double ratio),
           Send(Crd(crd), 93, ratio),
           "VYL_CrdSetOverRide(0x%X,%.3f)=%d\r\n", crd, ratio)
VYL_EXPORT(VYL_CrdGetOverRide, (uint16_t crd, double* ratio),
           Query(Crd(crd), 104, To(ratio)),
           "VYL_CrdGetOverRide(0x%X,%.2f)=%d\r\n", crd, *ratio)
VYL_EXPORT(VYL_CrdBufGetFree, (uint16_t crd, uint32_t* n),
           Query(Crd(crd), 94, To(n)),
           "VYL_CrdBufGetFree(0x%X,%d)=%d\r\n", crd, int(*n))
VYL_EXPORT(VYL_CrdBufGetUsed, (uint16_t crd, uint32_t* n),
           Query(Crd(crd), 95, To(n)),
           "VYL_CrdBufGetUsed(0x%X,%" PRId64 ")=%d\r\n", crd, int64_t(*n))
VYL_EXPORT(VYL_CrdGetBufLeftLength, (uint16_t crd, double* len),
           Query(Crd(crd), 1159, To(len)),
           "VYL_CrdGetBufLeftLength(0x%X,%.2f)=%d\r\n", crd, *len)
VYL_EXPORT(VYL_CrdGetUserSegNo, (uint16_t crd, uint32_t* segNo),
           Query(Crd(crd), 97, To(segNo)),
           "VYL_CrdGetUserSegNo(0x%X,%" PRId64 ")=%d\r\n", crd, int64_t(*segNo))
VYL_EXPORT(VYL_CrdGetBufAllCmdCnt, (uint16_t crd, uint32_t* n),
           Query(Crd(crd), 98, To(n)),
           "VYL_CrdGetBufAllCmdCnt(0x%X,%d)=%d\r\n", crd, int(*n))
VYL_EXPORT(VYL_CrdClrError, (uint16_t crd),
           Send(Crd(crd), 101),
           "VYL_CrdClrError(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_EnableCrdSdram, (uint16_t crd, uint16_t enable),
           Send(Crd(crd), 243, enable),
           "VYL_EnableCrdSdram(0x%X,%d)=%d\r\n", crd, enable)
VYL_EXPORT(VYL_CrdGetStsPack3, (uint16_t crd, TCrdStsPack3* pack),
           Query(Crd(crd), 106, To(pack)),
           "VYL_CrdGetStsPack3(0x%X,config)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdGetStsPack4, (uint16_t crd, TCrdStsPack4* pack),
           Query(Crd(crd), 1142, To(pack)),
           "VYL_CrdGetStsPack4(0x%X,config)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdGetArcSecPara, (uint16_t crd, TArcSecSetting* setting),
           Query(Crd(crd), 108, To(setting)),
           "VYL_CrdGetArcSecPara(0x%X,) = %d\r\n", crd)
VYL_EXPORT(VYL_CrdGotoBreak, (uint16_t crd, double a, double b),
           Send(Crd(crd), 110, a, b),
           "VYL_CrdGotoBreak(0x%X,%.2f,%.2f) = %d\r\n", crd, a, b)
VYL_EXPORT(VYL_CrdSetSafePara, (uint16_t crd, const TCrdSafePara* p),
           Send(Crd(crd), 112, Rec(p, 24)),
           "VYL_CrdSetSafePara(0x%X,estpDec=%.3f,maxVel=%.3f,maxAcc=%.3f)=%d\r\n", crd, p->estpDec, p->maxVel,
           p->maxAcc)
VYL_EXPORT(VYL_CrdSetBufLengthFlag, (uint16_t crd, uint16_t flag),
           Send(Crd(crd), 1072, flag),
           "VYL_CrdSetBufLengthFlag(crdHandle,%d)=%d\r\n", flag)
VYL_EXPORT(VYL_CrdGetBufLength, (uint16_t crd, double* len),
           Query(Crd(crd), 1073, To(len)),
           "VYL_CrdGetBufLength(0x%X,%.2f) = %d\r\n", crd, *len)
VYL_EXPORT(VYL_CrdSetScaraMechPara, (uint16_t crd, const TCrdScaraMechPara* p),
           Send(Crd(crd), 1128, Rec(p, sizeof *p)),
           "VYL_CrdSetScaraMechPara(0x%X,arm1Len=%.2f,arm2Len=%.2f,pitch=%.2f)=%d\r\n", crd, p->arm1Len,
           p->arm2Len, p->pitch)
VYL_EXPORT(VYL_CrdGetScaraMechPara, (uint16_t crd, TCrdScaraMechPara* p),
           Query(Crd(crd), 1129, To(p)),
           "VYL_CrdGetScaraMechPara(0x%X,) = %d\r\n", crd)
VYL_EXPORT(VYL_CrdSetScaraJiontPara, (uint16_t crd, uint16_t joint, const TCrdScaraJointPara* p),
           Send(Crd(crd), 1130, joint, Rec(p, sizeof *p)),
           "VYL_CrdSetScaraJiontPara(0x%X,%d,encBits=%d,zeroPulsePos=%d,posLmt=%.2f,negLmt=%.2f,ratio=%.2f,"
           "maxVel=%.2f,maxAcc=%.2f)=%d\r\n", crd, joint, p->encBits, p->zeroPulsePos, double(p->posLmt),
           double(p->negLmt), double(p->ratio), double(p->maxVel), double(p->maxAcc))
VYL_EXPORT(VYL_CrdGetScaraJiontPara, (uint16_t crd, uint16_t joint, TCrdScaraJointPara* p),
           Query(Crd(crd), 1131, To(p), joint),
           "VYL_CrdGetScaraJiontPara(0x%X,%d) = %d\r\n", crd, joint)
VYL_EXPORT(VYL_CrdDelTransScara, (uint16_t crd),
           Send(Crd(crd), 1133),
           "VYL_CrdDelTransScara(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdSetFlyFollow, (uint16_t crd, const TCrdFlyFollowPara* p),
           Send(Crd(crd), 1134, Rec(p, sizeof *p)),
           "VYL_CrdSetFlyFollow(0x%X,masterAxNo=%d,useEnc=%d,dirReverse=%d,followedAxNo=%d,"
           "posCoe=%.2f)=%d\r\n",
           crd, p->masterAxNo, p->useEnc, p->dirReverse, p->followedAxNo, p->posCoe)
VYL_EXPORT(VYL_CrdDelFlyFollow, (uint16_t crd),
           Send(Crd(crd), 1135),
           "VYL_CrdDelFlyFollow(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdGetFlyFollowUpSts, (uint16_t crd, int16_t* sts),
           Query(Crd(crd), 1163, To(sts)),
           "VYL_CrdGetFlyFollowUpSts(0x%X,0x%X) = %d\r\n", crd, unsigned(uint16_t(*sts)))
VYL_EXPORT(VYL_CrdSetTransXYZA, (uint16_t crd, const int16_t* v),
           Send(Crd(crd), 1178, Rec(v, 8)),
           "VYL_CrdSetTransXYZA(0x%X,%d,%d,%d,%d)=%d\r\n", crd, v[0], v[1], v[2], v[3])
VYL_EXPORT(VYL_CrdDelTransXYZA, (uint16_t crd),
           Send(Crd(crd), 1179),
           "VYL_CrdDelTransXYZA(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdSetXYZAToolCalc, (uint16_t crd, double a, int32_t b, int32_t c, int32_t* out1,
                                    int32_t* out2),
           Query(Crd(crd), 1180, Unpack(out1, out2), a, b, c),
           "VYL_CrdSetXYZAToolCalc(0x%X,%.2f,%d,%d,%d,%d) = %d\r\n", crd, a, b, c, *out1, *out2)
VYL_EXPORT(VYL_CrdGetXYZAPara, (uint16_t crd, double* k, int32_t* ox, int32_t* oy),
           Query(Crd(crd), 1182, Unpack(k, ox, oy)),
           "VYL_CrdGetXYZAPara(0x%X,0x%X) = %d\r\n", crd, unsigned(*ox))
VYL_EXPORT(VYL_CrdSetTransRotate, (uint16_t crd, uint16_t a, double b, int32_t c, int32_t d),
           Send(Crd(crd), 255, a, b, c, d),
           "VYL_CrdSetTransRotate(0x%X,%d,%.2f,%d,%d)=%d\r\n", crd, a, b, c, d)
VYL_EXPORT(VYL_CrdDelTransRotate, (uint16_t crd),
           Send(Crd(crd), 256),
           "VYL_CrdDelTransRotate(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdSetTransPolar, (uint16_t crd, uint16_t a, uint16_t b, double c),
           Send(Crd(crd), 254, a, b, c),
           "VYL_CrdSetTransPolar(0x%X,%d,%d,%.2f)=%d\r\n", crd, a, b, c)
VYL_EXPORT(VYL_CrdRunToPolarPos, (uint16_t crd, double a, double b, double c, double d),
           Send(Crd(crd), 253, a, b, c, d),
           "VYL_CrdRunToPolarPos(0x%X,%.2f,%.2f,%.2f,%.2f)=%d\r\n", crd, a, b, c, d)
VYL_EXPORT(VYL_CrdDelTransPolar, (uint16_t crd),
           Send(Crd(crd), 252),
           "VYL_CrdDelTransPolar(0x%X)=%d\r\n", crd)
VYL_EXPORT(VYL_CrdRunToPolarTheta, (uint16_t crd, double a, double b, uint16_t c),
           Send(Crd(crd), 257, a, b, c),
           "VYL_CrdRunToPolarTheta(0x%X,%.2f,%.2f,%d)=%d\r\n", crd, a, b, c)
// clang-format on

// ---- counted reads and bounded arrays -------------------------------------------------------------------

namespace {

// At four bytes a value, the longest counted read fills 64 bytes of the caller's array.
constexpr int kMaxCountedRead = 16; // values a counted position read returns
// This bounds the offset setters, whose largest array is therefore 16 bytes.
constexpr int kCrdAxes = 4;
// Both offset setters return this code for a count outside 1..4, unlike the position reads, which
// each pass in their own code.
constexpr int16_t kErrOffsetCount = 22;

// Reads `count` i32 values (1..16, else `bad` and nothing sent).
int16_t CountedRead(uint16_t crd, uint16_t word, int16_t count, int32_t* pos, int16_t bad) {
    // The count is tested before the pointer, so a call with count 0 and a null array returns the
    // caller's own code, not kErrArgs. The test also makes the unsigned casts below harmless,
    // since a negative count never reaches them.
    if (count < 1 || count > kMaxCountedRead)
        return bad;
    if (!pos)
        return kErrArgs;
    // The same count sizes the reply buffer and travels as the request's argument, so the two must
    // change together. A count of 3 asks for three values and leaves room for 12 bytes.
    return mt::Query(crd, word, mt::To(pos, uint16_t(4 * count)), uint16_t(count)).Run().status;
}

// [count u16][count i32]: a crd has at most four axes, so 1..4 values travel.
int16_t SendOffsets(uint16_t crd, uint16_t word, int count, const int32_t* offset) {
    // The parameter is a plain int because one caller holds a signed 16-bit count and the other an
    // unsigned one. Both widen without change: -1 stays -1 and 40000 stays 40000, and both are
    // refused here.
    if (count < 1 || count > kCrdAxes)
        return kErrOffsetCount;
    if (!offset)
        return kErrArgs;
    // The array follows its own count in the arguments, and its length is derived from that count:
    // two axes send the word 2 and then 8 bytes. The cast cannot lose anything, as the product is
    // at most 16.
    return mt::Send(crd, word, uint16_t(count), mt::Rec(offset, uint16_t(4 * count))).Run().status;
}

} // namespace

// The caller's array must have room for count values. A count outside 1..16 comes back as 16,
// which is an error code here and not the limit itself. The log line prints the count and status
// but no position, so it can run after a refusal or with a null array.
VYL_API int16_t VYL_CrdGetPrfPos(uint16_t crd, int16_t count, int32_t* pos) {
    const int16_t r = CountedRead(crd, 91, count, pos, 16);
    VYL_LOG("VYL_CrdGetPrfPos(0x%X,%d,0)=%d\r\n", crd, count, r);
    return r;
}

// This read differs from VYL_CrdGetPrfPos in its command word and in its count error, 17, so a
// caller can tell from the code which of the reads refused the count.
VYL_API int16_t VYL_CrdGetEncPos(uint16_t crd, int16_t count, int32_t* pos) {
    const int16_t r = CountedRead(crd, 100, count, pos, 17);
    VYL_LOG("VYL_CrdGetEncPos(0x%X,%d,0)=%d\r\n", crd, count, r);
    return r;
}

// Command word 105 selects this set of positions, and a bad count returns 15. The limit stays 16
// values as in the other two reads, not the four axes that bound the offset setters.
VYL_API int16_t VYL_CrdGetAxisPos(uint16_t crd, int16_t count, int32_t* pos) {
    const int16_t r = CountedRead(crd, 105, count, pos, 15);
    VYL_LOG("VYL_CrdGetAxisPos(0x%X,%d,0)=%d\r\n", crd, count, r);
    return r;
}

// The array comes before the count here, while VYL_CrdSetOffset takes them the other way round;
// both hand SendOffsets the count first. Keep the exported order, since callers depend on it.
VYL_API int16_t VYL_CrdModifyOffset(uint16_t crd, const int32_t* offset, int16_t count) {
    const int16_t r = SendOffsets(crd, 1049, count, offset);
    VYL_LOG("VYL_CrdModifyOffset(0x%X,%d) = %d\r\n", crd, count, r);
    return r;
}

// This shares its checks and argument layout with VYL_CrdModifyOffset and differs in the command
// word, 111 against 1049. Its count is unsigned, so a caller's -1 arrives as 65535 and is refused
// with 22.
VYL_API int16_t VYL_CrdSetOffset(uint16_t crd, uint16_t count, const int32_t* offset) {
    const int16_t r = SendOffsets(crd, 111, count, offset);
    VYL_LOG("VYL_CrdSetOffset(0x%X,%d,) = %d\r\n", crd, count, r);
    return r;
}

// The count is checked against the frame's room before a byte of the caller's array is read.
VYL_API int16_t VYL_CrdSetTransScara(uint16_t crd, uint16_t count, const uint16_t* data) {
    // Starting from the error lets a refused call fall through to the log line and return
    // kErrArgs, with nothing sent.
    int16_t r = kErrArgs;
    // The arguments take two bytes for the count and two for each word, so 10 words need 22 bytes.
    // The sum is done in size_t: a count of 40000 is weighed as 80002 bytes, whereas the 16-bit
    // length in the next line would wrap. A null array is accepted with count 0, when the count
    // travels alone.
    if (2 + 2 * size_t(count) <= size_t(kMaxCommandArgs) && (data || count == 0))
        r = mt::Send(crd, 1132, count, mt::Rec(data, uint16_t(2 * count))).Run().status;
    VYL_LOG("VYL_CrdSetTransScara(0x%X,%d,)=%d\r\n", crd, count, r);
    return r;
}

// ---- setters with a host copy -----------------------------------------------------------------------------

// The host copy is made before sending; its refusal (crd the host does not keep) does not stop the send.
VYL_API int16_t VYL_CrdSetFourthAxisTolTurnVel(uint16_t crd, double vel) {
    // A null result means there is no host record to update, and the function goes straight on to
    // the send.
    if (CrdHost* c = DeviceCrd(crd))
        c->f.turnVel4 = vel;
    // The status returned is the controller's alone. If this send fails, the host copy made above
    // keeps the new velocity, so the copy records what was last asked for, not what was last
    // accepted.
    const int16_t r = mt::Send(crd, 1127, vel).Run().status;
    VYL_LOG("VYL_CrdSetFourthAxisTolTurnVel(0x%X,%.2f)=%d\r\n", crd, vel, r);
    return r;
}

// The order is the reverse of VYL_CrdSetFourthAxisTolTurnVel: the controller is asked first, and
// the host copy follows once it has accepted.
VYL_API int16_t VYL_CrdSetXYZAPara(uint16_t crd, double k, int32_t ox, int32_t oy) {
    const int16_t r = mt::Send(crd, 1181, k, ox, oy).Run().status;
    // A failed send leaves the earlier factor and both offsets in place, so the host keeps a
    // matching set. When the send succeeds but no host configuration is found, the copy is skipped
    // and the call still returns 0.
    if (r == 0)
        if (CrdHostConfig* cfg = DeviceCrdConfig(crd)) {
            cfg->xyzaK = k;
            // Index 0 is the x offset and index 1 the y offset, in the order in which they were
            // sent.
            cfg->xyzaOffset[0] = ox;
            cfg->xyzaOffset[1] = oy;
        }
    VYL_LOG("VYL_CrdSetXYZAPara(0x%X,%.2f,%d,%d)=%d\r\n", crd, k, ox, oy, r);
    return r;
}

// While the host plans, the joint transform is the builders' and the controller is not told.
VYL_API int16_t VYL_CrdSetXYZAJointTransCrdPos(uint16_t crd, uint16_t on) {
    // The planner record is looked at here to choose the route and is not changed; the flag itself
    // lives in the configuration that DeviceCrdConfig returns.
    const CrdHost* planner = PlannerCrd(crd);
    int16_t r;
    // Having a planner record is not enough: its depth must also reach kMinDepth. Below that, the
    // call takes the controller route as if there were no planner. The null test must come first,
    // because the depth is read through the pointer.
    if (planner && planner->f.depth >= kMinDepth) {
        CrdHostConfig* cfg = DeviceCrdConfig(crd);
        if (cfg)
            cfg->jointTrans = on;
        // With nothing sent on this route, success means the flag was stored. A missing
        // configuration is an error here, unlike in VYL_CrdSetXYZAPara, because there the
        // controller had already taken the values.
        r = cfg ? 0 : kErrHostIndex;
    } else {
        // This route leaves the host's jointTrans as it was, so a value stored while the host was
        // planning is not updated by a later call that goes to the controller.
        r = mt::Send(crd, 1184, on).Run().status;
    }
    VYL_LOG("VYL_CrdSetXYZAJointTransCrdPos(0x%X,%d)=%d\r\n", crd, on, r);
    return r;
}
