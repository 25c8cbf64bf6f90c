// Packs of buffered lines: up to 20 plain lines, 18 lines with accompanying axes of eight targets or 25
// of four targets in one call. On the host road each record goes through the line builders in order
// and the first refusal ends the pack (the records before it stay queued); otherwise the records travel
// unchanged behind their count.
#include "buffered_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace vyl;
using namespace vyl::crd;

namespace {

constexpr int16_t kErrPackCount = 22;
enum : int16_t { kErrPackRange = 1298, kErrPackHandle = 1299, kErrPackConfig = 1300 };

int16_t PackGate(uint16_t crd, int count, int limit) {
    const int i = crd % 16;
    if (i != 1 && i != 2)
        return kErrPackHandle;
    if (count < 1 || count > limit)
        return kErrPackRange;
    return Host().cfg[0][i - 1].configured == 1 ? 0 : kErrPackConfig;
}

int16_t HostLines(uint16_t crd, int count, const TCrdLinePack* lines) {
    if (const int16_t g = PackGate(crd, count, 20))
        return g;
    for (int k = 0; k < count; ++k) {
        const TCrdLinePack& l = lines[k];
        int32_t t[3] = {l.tgtPos[0], l.tgtPos[1], l.tgtPos[2]};
        if (const int16_t r =
                CrdSegLineXYZ(crd, l.segNo, l.mask, t, 3, l.velEnd, l.vel, l.synAcc, l.lookaheadDis))
            return r;
    }
    return 0;
}

// D8 and D4 records differ only in the number of targets.
template <typename Rec, int N> int16_t HostD8Lines(uint16_t crd, int count, const Rec* lines, int limit) {
    if (const int16_t g = PackGate(crd, count, limit))
        return g;
    for (int k = 0; k < count; ++k) {
        const Rec& l = lines[k];
        int32_t t[N];
        memcpy(t, l.tgtPos, sizeof t);
        if (const int16_t r = CrdSegLineXYZD8(crd, l.segNo, l.crdMask, l.extMask, t, N, l.velEnd, l.vel,
                                              l.synAcc, l.lookaheadDis))
            return r;
    }
    return 0;
}

template <typename Rec> int16_t Packed(uint16_t crd, uint16_t word, int16_t count, const Rec* lines) {
    return mt::Send(crd, word, count, mt::Rec(lines, uint16_t(sizeof(Rec) * size_t(count)))).Run().status;
}

template <typename Rec, int N> void LogD8Lines(uint16_t crd, int count, const Rec* lines) {
    for (int k = 0; k < count && CmdLogOn(); ++k) {
        const Rec& l = lines[k];
        char text[512];
        size_t at = 0;
        const int n =
            std::min(N, __builtin_popcount(l.crdMask & 0xFFu) + __builtin_popcount(l.extMask & 0xFFu));
        for (int i = 0; i < n; ++i)
            at += size_t(snprintf(text + at, sizeof text - at, " tgtPos[%d]=%d;", i, l.tgtPos[i]));
        snprintf(text + at, sizeof text - at,
                 " VYL_CrdLineXYZD8(0x%X,%d,0x%X,0x%X,tgtPos,%.3f,%.3f,%.3f,%d);", crd, l.segNo, l.crdMask,
                 l.extMask, double(l.velEnd), double(l.vel), double(l.synAcc), l.lookaheadDis);
        VYL_LOG("//%s\r\n", text);
    }
}

} // namespace

VYL_API int16_t VYL_CrdLineXYZPack(uint16_t crd, int16_t count, const TCrdLinePack* lines) {
    int16_t r = kErrPackCount;
    if (count >= 1 && count <= 20)
        r = !lines ? kErrArgs : HostRoad(crd) ? HostLines(crd, count, lines) : Packed(crd, 107, count, lines);
    VYL_LOG("VYL_CrdLineXYZPack(0x%X,%d) = %d\r\n", crd, count, r);
    for (int k = 0; r == 0 && k < count; ++k) {
        const TCrdLinePack& l = lines[k];
        VYL_LOG(" //tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;VYL_CrdLineXYZEx(0x%X,%d"
                ",0x%X,tgtPos,%.3f,%.3f,%.3f,%d);\r\n",
                l.tgtPos[0], l.tgtPos[1], l.tgtPos[2], crd, l.segNo, unsigned(uint16_t(l.mask)), l.velEnd,
                l.vel, l.synAcc, l.lookaheadDis);
    }
    return r;
}

namespace {

// The packs of lines with accompanying axes: N targets a record, at most `limit` records.
template <typename Rec, int N>
int16_t D8Pack(const char* name, uint16_t word, int limit, uint16_t crd, int16_t count, const Rec* lines) {
    int16_t r = kErrPackCount;
    if (count >= 1 && count <= limit)
        r = !lines          ? kErrArgs
            : HostRoad(crd) ? HostD8Lines<Rec, N>(crd, count, lines, limit)
                            : Packed(crd, word, count, lines);
    VYL_LOG("%s(0x%X,%d) = %d\r\n", name, crd, count, r);
    if (r == 0)
        LogD8Lines<Rec, N>(crd, count, lines);
    return r;
}

} // namespace

VYL_API int16_t VYL_CrdLineXYZD8Pack(uint16_t crd, int16_t count, const TCrdLineD8Pack* lines) {
    return D8Pack<TCrdLineD8Pack, 8>("VYL_CrdLineXYZD8Pack", 113, 18, crd, count, lines);
}

VYL_API int16_t VYL_CrdLineXYZD4Pack(uint16_t crd, int16_t count, const TCrdLineD4Pack* lines) {
    return D8Pack<TCrdLineD4Pack, 4>("VYL_CrdLineXYZD4Pack", 114, 25, crd, count, lines);
}
