// Buffered lines, arcs, helices, the ellipse, the vortex, lines with accompanying axes and line packs.
// Each export checks what holds on both roads, then either hands its arguments to its segment builder
// (the crd plans on the host) or sends its own command word with the arguments packed in order, and
// logs a line that replays the call.
#include "buffered_export.h"

#include <cstdio>

using namespace vyl;
using namespace vyl::crd;

namespace {

// One axis for each bit of the low mask byte, and so at most eight targets of four bytes in a
// line. VYL_CrdLineXYZA sets a tighter limit of its own.
constexpr int kMaxLineAxes = 8;

// Axes named by a line mask (bits 0..7); the whole mask may set at most `limit` bits.
int LineAxes(int16_t mask, int limit) {
    // The low byte alone gives the number of targets: mask 0x0007 names three axes, so three
    // entries are read from the target array.
    const int axes = CountBits(uint8_t(mask));
    // Bits 8..15 name no target but count against the limit. The mask is made unsigned before the
    // shift so that a set bit 15 isn't treated as a sign. With mask 0x010F, axes is 4 and all is
    // 5: a limit of 8 accepts the line with four targets, a limit of 4 refuses it.
    const int all = axes + CountBits(uint8_t(uint16_t(mask) >> 8));
    // Zero means refused, either because the low byte is empty (mask 0x0100) or because too many
    // bits are set. A usable mask gives at least 1, so the two can't be confused.
    return axes >= 1 && all <= limit ? axes : 0;
}

// Last step of the exports that pack an argument block themselves. A block that reports Bad() is
// answered with kErrArgs and not sent, so the packing code above needs no check after each value.
int16_t Direct(uint16_t crd, uint16_t word, const mt::ArgBlock& block) {
    return block.Bad() ? kErrArgs : DevCmdSend(crd, word, block.Data(), block.Size());
}

// The replay text of the targets: "tgtPos[0]=%d;" then "; tgtPos[1]=%d;" style, as the line exports
// print them (a blank after the first semicolon). Nothing is formatted while the log is off.
void LogLine(const char* name, const int32_t* t, int n, uint16_t crd, uint32_t segNo, int16_t mask,
             double velEnd, double vel, double synAcc, const int16_t* lookaheadDis) {
    if (!CmdLogOn())
        return;
    // Four targets at their longest, such as tgtPos[0]=-2147483648; with 22 characters, take 88
    // characters plus one blank and the closing zero, 90 in all. Allowing more targets in the
    // switch means checking this size again.
    char head[160];
    switch (n) {
    case 1:
        snprintf(head, sizeof head, "tgtPos[0]=%d;", t[0]);
        break;
    case 2:
        snprintf(head, sizeof head, "tgtPos[0]=%d; tgtPos[1]=%d;", t[0], t[1]);
        break;
    case 3:
        snprintf(head, sizeof head, "tgtPos[0]=%d; tgtPos[1]=%d;tgtPos[2]=%d;", t[0], t[1], t[2]);
        break;
    case 4:
        snprintf(head, sizeof head, "tgtPos[0]=%d; tgtPos[1]=%d;tgtPos[2]=%d;tgtPos[3]=%d;", t[0], t[1], t[2],
                 t[3]);
        break;
    // Any other count has no text here. Leaving now also keeps the unfilled head out of the log
    // calls below.
    default:
        return;
    }
    // The pointer says whether the export has a lookaheadDis argument at all: null drops it from
    // the text, while a value of 0 is still printed. Unlike the arc logs, these lines carry no
    // status.
    if (lookaheadDis)
        VYL_LOG("%s%s(0x%X, %d,%d,tgtPos,%.2f,%.2f,%.2f,%d);\r\n", head, name, crd, segNo, mask, velEnd, vel,
                synAcc, *lookaheadDis);
    else
        VYL_LOG("%s%s(0x%X, %d,%d,tgtPos,%.2f,%.2f,%.2f);\r\n", head, name, crd, segNo, mask, velEnd, vel,
                synAcc);
}

// What sets one line export apart from the next. The shared functions below read it, so a further
// line command needs a new LineCall and a thin export, not another copy of the routing.
struct LineCall {
    const char* name;
    uint16_t word;
    // Limit for the set bits of the whole 16-bit mask, passed on to LineAxes.
    int maxAxes;
    bool withDis; // the lookaheadDis argument travels and is logged
    int logged;   // lines with more targets than this are not logged
};

// The line's own command; apart, so that the host road does not set up its argument block.
__attribute__((noinline)) int16_t LineDirect(const LineCall& k, uint16_t crd, uint32_t segNo, int16_t mask,
                                             const int32_t* tgt, int n, double velEnd, double vel,
                                             double synAcc, int16_t lookaheadDis) {
    mt::ArgBlock b;
    // This order is the wire order, so it can't be rearranged for looks. The targets go as one
    // record of four bytes each, 12 bytes for three axes; with at most eight axes it is 32 bytes,
    // and the cast to 16 bits loses nothing.
    mt::PackArgs(b, segNo, mask, mt::Rec(tgt, uint16_t(4 * n)), velEnd, vel, synAcc);
    // Put last, so the commands with and without the distance share everything before it. An
    // export without the argument passes 0 down here, and that 0 is not sent.
    if (k.withDis)
        b.Put(lookaheadDis);
    return Direct(crd, k.word, b);
}

// Either road, then the log line.
__attribute__((noinline)) int16_t LineRouted(const LineCall& k, uint16_t crd, uint32_t segNo, int16_t mask,
                                             int32_t* tgt, int n, double velEnd, double vel, double synAcc,
                                             int16_t lookaheadDis) {
    // The command word and withDis matter on the direct road alone. The builder gets lookaheadDis
    // in both cases, as 0 when the export doesn't take one.
    const int16_t r = HostRoad(crd)
                          ? CrdSegLineXYZ(crd, segNo, mask, tgt, n, velEnd, vel, synAcc, lookaheadDis)
                          : LineDirect(k, crd, segNo, mask, tgt, n, velEnd, vel, synAcc, lookaheadDis);
    // With a limit of 3, a line with five targets is carried out as usual but leaves no text in
    // the log.
    if (n <= k.logged)
        LogLine(k.name, tgt, n, crd, segNo, mask, velEnd, vel, synAcc, k.withDis ? &lookaheadDis : nullptr);
    return r;
}

// The host road with the log off, the streaming case, goes straight to the builder: nothing is kept for
// after it, and nothing is called on the way but the builder (the routed form sets up what is missing).
inline int16_t LineExport(const LineCall& k, uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgt,
                          double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    // The count is taken once and handed down, so the builder, the target record and the log agree
    // on how many targets there are.
    const int n = LineAxes(mask, k.maxAxes);
    // A refused mask is answered before the pointer is looked at. A call with a bad mask and a
    // null target array therefore returns 9.
    if (n == 0)
        return 9;
    if (!tgt)
        return kErrArgs;
    // A false answer from HostRoadNow doesn't settle the road: LineRouted asks HostRoad once more
    // and may still go to the builder. With the log on, the short way is skipped even on the host
    // road, because the log line has to be written after the call.
    if (!CmdLogOn() && HostRoadNow(crd))
        return CrdSegLineXYZ(crd, segNo, mask, tgt, n, velEnd, vel, synAcc, lookaheadDis);
    return LineRouted(k, crd, segNo, mask, tgt, n, velEnd, vel, synAcc, lookaheadDis);
}

} // namespace

// ---- lines
// -------------------------------------------------------------------------------------------------

VYL_API int16_t VYL_CrdLineXYZ(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                               double vel, double synAcc) {
    // Command 230 has no place for a look-ahead distance, so the 0 passed below reaches the host
    // builder and nothing else. Being static and constexpr, the description costs nothing to set
    // up on a call and can be passed by reference.
    static constexpr LineCall k{"VYL_CrdLineXYZ", 230, kMaxLineAxes, false, 3};
    return LineExport(k, crd, segNo, mask, tgtPos, velEnd, vel, synAcc, 0);
}

VYL_API int16_t VYL_CrdLineXYZEx(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                                 double vel, double synAcc, int16_t lookaheadDis) {
    // Same mask limit and log limit as the plain line, but its own command word, and the distance
    // is sent as the last argument and logged.
    static constexpr LineCall k{"VYL_CrdLineXYZEx", 247, kMaxLineAxes, true, 3};
    return LineExport(k, crd, segNo, mask, tgtPos, velEnd, vel, synAcc, lookaheadDis);
}

VYL_API int16_t VYL_CrdLineXYZA(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                                double vel, double synAcc, int16_t lookaheadDis) {
    // At most four mask bits, counted over all 16, and up to four targets logged, so an accepted
    // line is never too long for the log. Mask 0x001F sets five bits and is refused with 9.
    static constexpr LineCall k{"VYL_CrdLineXYZA", 1112, 4, true, 4};
    return LineExport(k, crd, segNo, mask, tgtPos, velEnd, vel, synAcc, lookaheadDis);
}

// ---- line with accompanying axes -------------------------------------------------------------------------

namespace {

// " tgtPos[0]=1; tgtPos[1]=2; VYL_CrdLineXYZD8(...);" as the line and pack logs carry it.
void D8Text(char* out, size_t size, uint16_t crd, uint32_t segNo, uint32_t crdMask, uint32_t extMask,
            const int32_t* tgt, int n, double velEnd, double vel, double synAcc, int lookaheadDis) {
    size_t at = 0;
    out[0] = 0;
    // snprintf returns the length the full text would have had, so after a cut text at can be
    // larger than size. The test has to come before size - at is formed: both are unsigned, and
    // the difference would wrap to a huge room. The same test guards the last print below.
    for (int i = 0; i < n && at < size; ++i)
        at += size_t(snprintf(out + at, size - at, " tgtPos[%d]=%d;", i, tgt[i]));
    if (at < size)
        snprintf(out + at, size - at, " VYL_CrdLineXYZD8(0x%X,%d,0x%X,0x%X,tgtPos,%.3f,%.3f,%.3f,%d);", crd,
                 segNo, crdMask, extMask, velEnd, vel, synAcc, lookaheadDis);
}

// Number of entries in the target array: one for each bit in the low byte of either mask. crdMask
// 0x3 with extMask 0x1 gives 3. Bits above the low bytes are left out of the count but are not
// refused, and the masks travel on as given. The result lies between 0 and 16.
int D8Targets(uint32_t crdMask, uint32_t extMask) {
    return __builtin_popcount(crdMask & 0xFFu) + __builtin_popcount(extMask & 0xFFu);
}

} // namespace

VYL_API int16_t VYL_CrdLineXYZD8(uint16_t crd, uint32_t segNo, uint32_t crdMask, uint32_t extMask,
                                 int32_t* tgtPos, double velEnd, double vel, double synAcc,
                                 uint16_t lookaheadDis) {
    const int n = D8Targets(crdMask, extMask);
    // A null array is accepted when both low bytes are empty, because then no target is read: the
    // record on the direct road has zero bytes and the log loop doesn't run.
    if (n > 0 && !tgtPos)
        return kErrArgs;
    int16_t r;
    if (HostRoad(crd)) {
        // The builder takes the distance as a signed value, the direct road sends it unsigned as
        // the export received it. Up to 32767 both see the same number.
        r = CrdSegLineXYZD8(crd, segNo, crdMask, extMask, tgtPos, n, velEnd, vel, synAcc,
                            int16_t(lookaheadDis));
    } else {
        mt::ArgBlock b;
        // Here the target record comes last, behind the distance, while LineDirect puts it right
        // after the mask. With 16 targets it is 64 bytes long.
        mt::PackArgs(b, segNo, crdMask, extMask, velEnd, vel, synAcc, lookaheadDis,
                     mt::Rec(tgtPos, uint16_t(4 * n)));
        r = Direct(crd, 258, b);
    }
    // A successful call logs the text that replays it, a failed one just its status. The log
    // switch is asked first so that the buffer isn't filled when nobody will read it.
    if (r == 0 && CmdLogOn()) {
        // Sixteen targets at full length take 374 characters, which leaves 138 for the call itself
        // with its closing zero. A longer text, possible with very large speeds, is cut off at the
        // end, not written past the buffer.
        char text[512];
        D8Text(text, sizeof text, crd, segNo, crdMask, extMask, tgtPos, n, velEnd, vel, synAcc, lookaheadDis);
        VYL_LOG("%s\r\n", text);
    } else if (r != 0) {
        VYL_LOG("VYL_CrdLineXYZD8=%d\r\n", r);
    }
    return r;
}

// ---- planar arcs ------------------------------------------------------------------------------------------

namespace {

// What sets one arc export apart from another. The plane is read by the host builder and isn't
// among the packed arguments; on the direct road the command word alone says which plane is meant.
// Plane and word must therefore be changed as a pair.
struct ArcCall {
    ArcPlane plane;
    uint16_t word;
    bool withDis;
};

// Shared road choice of the arcs given by end point and radius. It doesn't log, since the texts
// differ from export to export; the exports do so with the status returned here.
int16_t RadiusArc(const ArcCall& k, uint16_t crd, uint32_t segNo, const int32_t* tgt, double radius,
                  int16_t dir, double velEnd, double vel, double synAcc, int16_t dis) {
    // The exports call this without a check of their own and then test the pointer again before
    // they print from it. A null target thus returns kErrArgs and leaves no log line.
    if (!tgt)
        return kErrArgs;
    if (HostRoad(crd))
        return CrdSegArcRadius(crd, segNo, k.plane, tgt, radius, dir, velEnd, vel, synAcc, dis);
    mt::ArgBlock b;
    // Two coordinates of the target are read, whatever the plane, so the array is indexed within
    // the plane and not by machine axis.
    mt::PackArgs(b, segNo, tgt[0], tgt[1], radius, dir, velEnd, vel, synAcc);
    if (k.withDis)
        b.Put(dis);
    return Direct(crd, k.word, b);
}

// As RadiusArc, with a centre of two coordinates in place of the radius. Both arrays have to be
// present, on the host road as well.
int16_t CentreArc(const ArcCall& k, uint16_t crd, uint32_t segNo, const int32_t* tgt, const int32_t* cent,
                  int16_t dir, double velEnd, double vel, double synAcc, int16_t dis) {
    if (!tgt || !cent)
        return kErrArgs;
    if (HostRoad(crd))
        return CrdSegArcCenter(crd, segNo, k.plane, tgt, cent, dir, velEnd, vel, synAcc, dis);
    mt::ArgBlock b;
    mt::PackArgs(b, segNo, tgt[0], tgt[1], cent[0], cent[1], dir, velEnd, vel, synAcc);
    if (k.withDis)
        b.Put(dis);
    return Direct(crd, k.word, b);
}

} // namespace

// Makes the radius arcs without a look-ahead distance: withDis is false, and the 0 goes to the
// builder but not over the wire. The name is turned into text for the log, so the log can't drift
// from the export.
#define VYL_RADIUS_ARC(name, plane, word)                                                                    \
    VYL_API int16_t name(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius, int16_t dir,    \
                         double velEnd, double vel, double synAcc) {                                         \
        const int16_t r =                                                                                    \
            RadiusArc({plane, word, false}, crd, segNo, tgtPos, radius, dir, velEnd, vel, synAcc, 0);        \
        if (tgtPos)                                                                                          \
            VYL_LOG("tgtPos[0]=%d; tgtPos[1]=%d;" #name "(0x%X,%d"                                           \
                    ",tgtPos,%.2f,%d,%.2f,%.2f,%.2f)=%d\r\n",                                                \
                    tgtPos[0], tgtPos[1], crd, segNo, radius, dir, velEnd, vel, synAcc, r);                  \
        return r;                                                                                            \
    }
VYL_RADIUS_ARC(VYL_CrdArcRadius, ArcPlane::XY, 231)
VYL_RADIUS_ARC(VYL_CrdArcRadiusYZ, ArcPlane::YZ, 1081)
VYL_RADIUS_ARC(VYL_CrdArcRadiusZX, ArcPlane::ZX, 1082)
#undef VYL_RADIUS_ARC

VYL_API int16_t VYL_CrdArcRadiusEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                   int16_t dir, double velEnd, double vel, double synAcc,
                                   int16_t lookaheadDis) {
    // Written out and not made by the macro below, whose text differs: this one prints r= in front
    // of the radius.
    const int16_t r = RadiusArc({ArcPlane::XY, 248, true}, crd, segNo, tgtPos, radius, dir, velEnd, vel,
                                synAcc, lookaheadDis);
    if (tgtPos)
        VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;VYL_CrdArcRadiusEx(0x%X,%d"
                ",tgtPos,r=%.2f,%d,%.2f,%.2f,%.2f,%d)=%d\r\n",
                tgtPos[0], tgtPos[1], crd, segNo, radius, dir, velEnd, vel, synAcc, lookaheadDis, r);
    return r;
}

// The same with the caller's distance, which is sent as the last argument and also logged.
#define VYL_RADIUS_ARC_EX(name, plane, word)                                                                 \
    VYL_API int16_t name(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius, int16_t dir,    \
                         double velEnd, double vel, double synAcc, int16_t lookaheadDis) {                   \
        const int16_t r = RadiusArc({plane, word, true}, crd, segNo, tgtPos, radius, dir, velEnd, vel,       \
                                    synAcc, lookaheadDis);                                                   \
        if (tgtPos)                                                                                          \
            VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;" #name "(0x%X,%d"                                            \
                    ",tgtPos,%.2f,%d,%.2f,%.2f,%.2f,%d)=%d\r\n",                                             \
                    tgtPos[0], tgtPos[1], crd, segNo, radius, dir, velEnd, vel, synAcc, lookaheadDis, r);    \
        return r;                                                                                            \
    }
VYL_RADIUS_ARC_EX(VYL_CrdArcRadiusYZEx, ArcPlane::YZ, 1085)
VYL_RADIUS_ARC_EX(VYL_CrdArcRadiusZXEx, ArcPlane::ZX, 1086)
#undef VYL_RADIUS_ARC_EX

// The plane's coordinates are printed under the names of the axes they stand for.
#define VYL_CENTRE_ARC(name, plane, word, labels)                                                            \
    VYL_API int16_t name(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, const int32_t* centPos,        \
                         int16_t dir, double velEnd, double vel, double synAcc) {                            \
        const int16_t r =                                                                                    \
            CentreArc({plane, word, false}, crd, segNo, tgtPos, centPos, dir, velEnd, vel, synAcc, 0);       \
        if (tgtPos && centPos)                                                                               \
            VYL_LOG(labels #name "(0x%X,%d,tgtPos,centPos,%d,%.2f,%.2f,%.2f)=%d\r\n", tgtPos[0], tgtPos[1],  \
                    centPos[0], centPos[1], crd, segNo, dir, velEnd, vel, synAcc, r);                        \
        return r;                                                                                            \
    }
VYL_CENTRE_ARC(VYL_CrdArcCenter, ArcPlane::XY, 232,
               "tgtPos[0]=%d; tgtPos[1]=%d;centPos[0]=%d; centPos[1]=%d;")
VYL_CENTRE_ARC(VYL_CrdArcCenterYZ, ArcPlane::YZ, 1079,
               "tgtPos[1]=%d; tgtPos[2]=%d;centPos[1]=%d; centPos[2]=%d;")
VYL_CENTRE_ARC(VYL_CrdArcCenterZX, ArcPlane::ZX, 1080,
               "tgtPos[2]=%d; tgtPos[0]=%d;centPos[2]=%d; centPos[0]=%d;")
#undef VYL_CENTRE_ARC

VYL_API int16_t VYL_CrdArcCenterEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                   double synAcc, int16_t lookaheadDis) {
    // The XY form has its own log text: target and centre as assignments, and vel and synAcc with
    // the six decimals of a plain %f.
    const int16_t r = CentreArc({ArcPlane::XY, 249, true}, crd, segNo, tgtPos, centPos, dir, velEnd, vel,
                                synAcc, lookaheadDis);
    if (tgtPos && centPos)
        VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;centPos[0]=%d;centPos[1]=%d;VYL_CrdArcCenterEx(0x%X,%d"
                ",tgtPos,centPos,%d,%.2f,%f,%f,%d)=%d\r\n",
                tgtPos[0], tgtPos[1], centPos[0], centPos[1], crd, segNo, dir, velEnd, vel, synAcc,
                lookaheadDis, r);
    return r;
}

// The log line of these two puts the points in brackets inside the call, in the order target,
// centre, and not as assignments in front of it.
#define VYL_CENTRE_ARC_EX(name, plane, word)                                                                 \
    VYL_API int16_t name(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, const int32_t* centPos,        \
                         int16_t dir, double velEnd, double vel, double synAcc, int16_t lookaheadDis) {      \
        const int16_t r = CentreArc({plane, word, true}, crd, segNo, tgtPos, centPos, dir, velEnd, vel,      \
                                    synAcc, lookaheadDis);                                                   \
        if (tgtPos && centPos)                                                                               \
            VYL_LOG(#name "(0x%X,%d,(%d,%d),(%d,%d),%d,velEnd=%.2f,%f,%f,%d)=%d\r\n", crd, segNo, tgtPos[0], \
                    tgtPos[1], centPos[0], centPos[1], dir, velEnd, vel, synAcc, lookaheadDis, r);           \
        return r;                                                                                            \
    }
VYL_CENTRE_ARC_EX(VYL_CrdArcCenterYZEx, ArcPlane::YZ, 1083)
VYL_CENTRE_ARC_EX(VYL_CrdArcCenterZXEx, ArcPlane::ZX, 1084)
#undef VYL_CENTRE_ARC_EX

// ---- three points, helix, 3-D arc, ellipse, vortex
// ---------------------------------------------------------

namespace {

// The pointer dis carries two facts: whether the export has a distance and what it is. Null
// selects command 233 without a trailing value and gives the builder 0; otherwise the value is
// appended and command 250 is sent. A distance of 0 given by the caller is still sent, with 250.
int16_t ArcPPP(uint16_t crd, uint32_t segNo, const int32_t* mid, const int32_t* tgt, double velEnd,
               double vel, double synAcc, const int16_t* dis) {
    if (!mid || !tgt)
        return kErrArgs;
    if (HostRoad(crd))
        return CrdSegArcPPP(crd, segNo, mid, tgt, velEnd, vel, synAcc, dis ? *dis : 0);
    mt::ArgBlock b;
    // Two coordinates per point, taken from the first two entries of each array; a third entry
    // would be ignored.
    mt::PackArgs(b, segNo, mid[0], mid[1], tgt[0], tgt[1], velEnd, vel, synAcc);
    if (dis)
        b.Put(*dis);
    return Direct(crd, dis ? 250 : 233, b);
}

// Works with dis as ArcPPP does, here choosing between 234 and 251.
int16_t Helix(uint16_t crd, uint32_t segNo, const int32_t* tgt, const int32_t* cent, int16_t dir,
              double rounds, double velEnd, double vel, double synAcc, const int16_t* dis) {
    if (!tgt || !cent)
        return kErrArgs;
    if (HostRoad(crd))
        return CrdSegHelixCenter(crd, segNo, tgt, cent, dir, rounds, velEnd, vel, synAcc, dis ? *dis : 0);
    mt::ArgBlock b;
    // The target is sent as a record of 12 bytes, so tgt must hold three entries, while two are
    // enough for the centre. The extra coordinate is what separates this from the planar arcs.
    mt::PackArgs(b, segNo, mt::Rec(tgt, 12), cent[0], cent[1], dir, rounds, velEnd, vel, synAcc);
    if (dis)
        b.Put(*dis);
    return Direct(crd, dis ? 251 : 234, b);
}

// The word comes from the caller because dis can't choose it here: the arc and the circle with a
// distance both append one, yet have different commands. The circle flag reaches the host builder
// alone; on the direct road the word takes its place, so the two must agree in each export.
int16_t Arc3D(uint16_t crd, uint32_t segNo, int32_t* mid, int32_t* tgt, double velEnd, double vel,
              double synAcc, const int16_t* dis, bool circle, uint16_t word) {
    if (!mid || !tgt)
        return kErrArgs;
    if (HostRoad(crd))
        return CrdSegArc3D(crd, segNo, mid, tgt, velEnd, vel, synAcc, dis ? *dis : 0, circle);
    mt::ArgBlock b;
    // Both points are sent with three coordinates, 12 bytes each, so both arrays must hold three
    // entries.
    mt::PackArgs(b, segNo, mt::Rec(mid, 12), mt::Rec(tgt, 12), velEnd, vel, synAcc);
    if (dis)
        b.Put(*dis);
    return Direct(crd, word, b);
}

} // namespace

VYL_API int16_t VYL_CrdArcPPP(uint16_t crd, uint32_t segNo, const int32_t* midPos, const int32_t* tgtPos,
                              double velEnd, double vel, double synAcc) {
    const int16_t r = ArcPPP(crd, segNo, midPos, tgtPos, velEnd, vel, synAcc, nullptr);
    if (midPos && tgtPos)
        VYL_LOG("midPos[0]=%d;midPos[1]=%d;tgtPos[0]=%d;tgtPos[1]=%d;VYL_CrdArcPPP(0x%X,%d"
                ",midPos,tgtPos,%.2f,%.2f,%.2f)=%d\r\n",
                midPos[0], midPos[1], tgtPos[0], tgtPos[1], crd, segNo, velEnd, vel, synAcc, r);
    return r;
}

VYL_API int16_t VYL_CrdArcPPPEx(uint16_t crd, uint32_t segNo, const int32_t* midPos, const int32_t* tgtPos,
                                double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    // The address of the parameter is enough, as ArcPPP reads the value before it returns.
    const int16_t r = ArcPPP(crd, segNo, midPos, tgtPos, velEnd, vel, synAcc, &lookaheadDis);
    if (midPos && tgtPos)
        VYL_LOG("midPos[0]=%d;midPos[1]=%d;tgtPos[0]=%d;tgtPos[1]=%d;VYL_CrdArcPPPEx(0x%X,%d"
                ",midPos,tgtPos,%.2f,%.2f,%.2f,%d)=%d\r\n",
                midPos[0], midPos[1], tgtPos[0], tgtPos[1], crd, segNo, velEnd, vel, synAcc, lookaheadDis, r);
    return r;
}

VYL_API int16_t VYL_CrdHelixCenter(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double rounds, double velEnd,
                                   double vel, double synAcc) {
    const int16_t r = Helix(crd, segNo, tgtPos, centPos, dir, rounds, velEnd, vel, synAcc, nullptr);
    // Prints three target entries, which Helix has already required. The centre appears in this
    // text as midPos, in the one of VYL_CrdHelixCenterEx as centPos, which matters to whoever
    // searches the logs.
    if (tgtPos && centPos)
        VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;midPos[0]=%d;midPos[1]=%d;VYL_CrdHelixCenter(0x%X,"
                "%d,tgtPos,midPos,%d,%.3f,%.3f,%.3f,%.3f)=%d\r\n",
                tgtPos[0], tgtPos[1], tgtPos[2], centPos[0], centPos[1], crd, segNo, dir, rounds, velEnd, vel,
                synAcc, r);
    return r;
}

VYL_API int16_t VYL_CrdHelixCenterEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                     const int32_t* centPos, int16_t dir, double rounds, double velEnd,
                                     double vel, double synAcc, int16_t lookaheadDis) {
    const int16_t r = Helix(crd, segNo, tgtPos, centPos, dir, rounds, velEnd, vel, synAcc, &lookaheadDis);
    if (tgtPos && centPos)
        VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;centPos[0]=%d;centPos[1]=%d;VYL_CrdHelixCenterEx(0x%"
                "X,%d,tgtPos,centPos,%d,%.3f,%.3f,%.3f,%.3f,%d)=%d\r\n",
                tgtPos[0], tgtPos[1], tgtPos[2], centPos[0], centPos[1], crd, segNo, dir, rounds, velEnd, vel,
                synAcc, lookaheadDis, r);
    return r;
}

// Uses the names midPos, tgtPos, crd, segNo, velEnd, vel and synAcc of the function it stands in.
// The name and fmtTail are joined to the format and must be string literals, and the further
// arguments must match fmtTail and end with the status: ",%d" goes with lookaheadDis, r. It opens
// with a bare if, so it should stand as a statement of its own, not in front of an else.
#define VYL_ARC3D_LOG(name, fmtTail, ...)                                                                    \
    if (midPos && tgtPos)                                                                                    \
    VYL_LOG("midPos[0]=%d;midPos[1]=%d;midPos[2]=%d;tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;" name            \
            "(0x%X,%d,midPos,tgtPos,%.2f,%.2f,%.2f" fmtTail ")=%d\r\n",                                      \
            midPos[0], midPos[1], midPos[2], tgtPos[0], tgtPos[1], tgtPos[2], crd, segNo, velEnd, vel,       \
            synAcc, __VA_ARGS__)

VYL_API int16_t VYL_CrdArc3D(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos, double velEnd,
                             double vel, double synAcc) {
    // Without a distance: null keeps it off the wire, and the log tail is empty, leaving r as the
    // one further argument.
    const int16_t r = Arc3D(crd, segNo, midPos, tgtPos, velEnd, vel, synAcc, nullptr, false, 2001);
    VYL_ARC3D_LOG("VYL_CrdArc3D", "", r);
    return r;
}

VYL_API int16_t VYL_CrdArc3DEx(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos, double velEnd,
                               double vel, double synAcc, int16_t lookaheadDis) {
    const int16_t r = Arc3D(crd, segNo, midPos, tgtPos, velEnd, vel, synAcc, &lookaheadDis, false, 2002);
    VYL_ARC3D_LOG("VYL_CrdArc3DEx", ",%d", lookaheadDis, r);
    return r;
}

VYL_API int16_t VYL_CrdCircle3DEx(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos,
                                  double velEnd, double vel, double synAcc, int16_t lookaheadDis) {
    // Differs from VYL_CrdArc3DEx in two arguments, true for the host builder and 1161 for the
    // direct road. Both say the same thing, each to its own road.
    const int16_t r = Arc3D(crd, segNo, midPos, tgtPos, velEnd, vel, synAcc, &lookaheadDis, true, 1161);
    VYL_ARC3D_LOG("VYL_CrdCircle3DEx", ",%d", lookaheadDis, r);
    return r;
}
#undef VYL_ARC3D_LOG

VYL_API int16_t VYL_CrdEllipse(uint16_t crd, uint32_t segNo, double ratio, const int32_t* centPos,
                               int16_t dir, double vel, double synAcc) {
    // Leaves before the log, which can then read the centre without a second test; a null centre
    // is not logged, as with the arcs.
    if (!centPos)
        return kErrArgs;
    int16_t r;
    if (HostRoad(crd)) {
        r = CrdSegEllipse(crd, segNo, ratio, centPos, dir, vel, synAcc);
    } else {
        // The exchange is built and run in one expression, with no argument block to check. The
        // ellipse takes neither an end speed nor a look-ahead distance, so there is nothing
        // optional to append.
        r = mt::Send(crd, 1158, segNo, ratio, centPos[0], centPos[1], dir, vel, synAcc).Run().status;
    }
    VYL_LOG("VYL_CrdEllipse(0x%X,%d,%.3f,(%d,%d),%d,%.3f,%.3f)=%d\r\n", crd, segNo, ratio, centPos[0],
            centPos[1], dir, vel, synAcc, r);
    return r;
}

VYL_API int16_t VYL_CrdVortexCenter(uint16_t crd, uint32_t segNo, const int32_t* centOffset,
                                    const int32_t* tgtPos, int16_t dir, double rounds, double velEnd,
                                    double vel, double synAcc) {
    // Both arrays are read on either road and by the log line, so one test up here covers them
    // all.
    if (!centOffset || !tgtPos)
        return kErrArgs;
    int16_t r;
    if (HostRoad(crd)) {
        r = CrdSegVortex(crd, segNo, centOffset, tgtPos, dir, rounds, velEnd, vel, synAcc);
    } else {
        // Sent through CommonW with the number 25, not through a command word of its own as the
        // other curves are. The centre offset comes before the target here, and the target is a
        // 12-byte record of three entries. The builder call above takes the two in the same order.
        r = mt::CommonW(crd, 25, segNo, centOffset[0], centOffset[1], mt::Rec(tgtPos, 12), dir, rounds,
                        velEnd, vel, synAcc)
                .Run().status;
    }
    // The log turns the order round and prints the target first. The values shown as centPos are
    // the offsets exactly as the caller passed them.
    VYL_LOG("tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;centPos[0]=%d;centPos[1]=%d;VYL_CrdVortexCenter(0x%X,%d"
            ",tgtPos,midPos,%d,%.3f,%.3f,%.3f,%.3f)=%d\r\n",
            tgtPos[0], tgtPos[1], tgtPos[2], centOffset[0], centOffset[1], crd, segNo, dir, rounds, velEnd,
            vel, synAcc, r);
    return r;
}
