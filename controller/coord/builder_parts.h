// Pieces every segment builder starts from: the crd index of a handle, the first two checks, and a
// blank record. Internal to the builders.
#pragma once
#include "builders.h"
#include "crd_state.h"
#include "segment.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace vyl::crd::parts {

// Builders address crd (handle % 16) 1 or 2 of the first device group; -1 for anything else.
inline int BuilderIndex(uint16_t crd) {
    const int i = crd % 16;
    return i == 1 || i == 2 ? i - 1 : -1;
}

// The crd index, then the crd configured for the host, each with the command's own code.
inline int16_t Gate(uint16_t crd, int16_t idxCode, int16_t cfgCode) {
    const int idx = BuilderIndex(crd);
    if (idx < 0)
        return idxCode;
    return Host().cfg[0][idx].configured == 1 ? 0 : cfgCode;
}

// Real arguments must be numbers that every field of the record can carry: NaN, the infinities and
// values beyond the single-precision range (which would become infinite in an f32 field) are refused.
inline bool Finite(double v) {
    return std::fabs(v) <= double(FLT_MAX); // false for NaN
}
inline bool Positive(double v) {
    return v > 0 && Finite(v);
}
inline bool NotNegative(double v) {
    return v >= 0 && Finite(v);
}

// A little-endian field of a caller's record, read at byte offset `at` whatever its alignment.
template <typename T> T At(const uint8_t* rec, int at) {
    T v;
    memcpy(&v, rec + at, sizeof v);
    return v;
}

// 144 zero bytes, defined in another file (crd_state.cpp) on purpose: copied from memory they are a few
// vector moves, where a zero fill the compiler can see becomes a slow string instruction.
extern const SegRecord kZeroRecord;

// 144 zero bytes with the header filled in, written in place: a record assembled elsewhere from small
// stores and then copied whole would wait on those stores.
inline void BlankAt(SegRecord* r, uint16_t kind, uint32_t segNo, uint8_t flow = 0, uint8_t shape = kShapeNone) {
    *r = kZeroRecord;
    r->kind = kind;
    r->segNo = segNo;
    r->shape = shape;
    r->flow = flow;
}
inline SegRecord Blank(uint16_t kind, uint32_t segNo, uint8_t flow = 0, uint8_t shape = kShapeNone) {
    SegRecord r;
    BlankAt(&r, kind, segNo, flow, shape);
    return r;
}

// The records that carry a channel, one value and, for some kinds, a real number.
inline int16_t ChannelValue(uint16_t crd, uint16_t kind, uint32_t segNo, uint16_t channel, int32_t value,
                            double real = 0) {
    SegRecord r = Blank(kind, segNo, 0);
    r.u.chan.channel = channel;
    r.u.chan.value = value;
    r.u.chan.real = real;
    return CrdSegSubmit(crd, &r);
}

} // namespace vyl::crd::parts
