// Typed user-variable arrays.
#include "machine/uservars.h"

#include <cmath>
#include <cstring>

namespace kvm {

// Keeps each array as raw bytes and addresses its elements by type and index. Get and Set convert
// one element to or from a double and go through Read and Write, so the range check sits in those
// two. The constructor sizes and zeroes the areas, which the copies after that check rely on.
CUserVars::CUserVars() {
    for (int t = 0; t < kTypes; ++t)
        m_area[t].assign(size_t(ElementSize(t) * kElements), 0);
}

int CUserVars::ElementSize(int type) {
    static const int sizes[kTypes] = {8, 4, 4, 2};
    return type >= 0 && type < kTypes ? sizes[type] : 0;
}

bool CUserVars::InRange(int type, int index, int count) const {
    // Subtracting count from the limit, not adding it to index, avoids overflow for a large index.
    return ElementSize(type) > 0 && index >= 0 && count >= 0 && index <= kElements - count;
}

bool CUserVars::Read(int type, int index, int count, uint8_t* out) const {
    if (!InRange(type, index, count))
        return false;
    const size_t es = size_t(ElementSize(type));
    memcpy(out, m_area[type].data() + size_t(index) * es, size_t(count) * es);
    return true;
}

bool CUserVars::Write(int type, int index, int count, const uint8_t* in) {
    if (!InRange(type, index, count))
        return false;
    const size_t es = size_t(ElementSize(type));
    memcpy(m_area[type].data() + size_t(index) * es, in, size_t(count) * es);
    return true;
}

bool CUserVars::Get(int type, int index, double* value) const {
    uint8_t b[8];
    if (!Read(type, index, 1, b))
        return false;
    switch (type) {
    case 0: { double d; memcpy(&d, b, 8); *value = d; break; }
    case 1: { float f; memcpy(&f, b, 4); *value = f; break; }
    case 2: { int32_t i; memcpy(&i, b, 4); *value = i; break; }
    default: { int16_t s; memcpy(&s, b, 2); *value = s; break; }
    }
    return true;
}

bool CUserVars::Set(int type, int index, double value) {
    uint8_t b[8];
    const double t = std::isfinite(value) ? std::trunc(value) : 0.0;
    // Larger values would not fit int64_t, so the integer arrays store 0 for them. For type 3,
    // 70000.9 becomes 70000 and keeps its low 16 bits, 4464.
    const int64_t wide = t > 9.2e18 || t < -9.2e18 ? 0 : int64_t(t);
    switch (type) {
    case 0: memcpy(b, &value, 8); break;
    case 1: { float f = float(value); memcpy(b, &f, 4); break; }
    case 2: { int32_t i = int32_t(uint32_t(uint64_t(wide))); memcpy(b, &i, 4); break; }
    case 3: { int16_t s = int16_t(uint16_t(uint64_t(wide))); memcpy(b, &s, 2); break; }
    default: return false;
    }
    return Write(type, index, 1, b);
}

} // namespace kvm
