// Little-endian packing of command arguments and reply data. The cursor is a byte offset that each
// call advances; callers size their buffers (no bound is checked here).
#pragma once
#include <cstdint>
#include <cstring>

namespace vyl {

// An empty record may come without storage (a null pointer): zero bytes copy nothing.
inline void BufPutBytes(uint8_t* buf, const void* src, uint16_t* cursor, uint16_t n) {
    if (n != 0)
        memcpy(buf + *cursor, src, n);
    *cursor = uint16_t(*cursor + n);
}
inline void BufPutU16(uint8_t* buf, const void* src, uint16_t* cursor) { BufPutBytes(buf, src, cursor, 2); }
inline void BufPutU32(uint8_t* buf, const void* src, uint16_t* cursor) { BufPutBytes(buf, src, cursor, 4); }
inline void BufPutU64(uint8_t* buf, const void* src, uint16_t* cursor) { BufPutBytes(buf, src, cursor, 8); }

inline void BufGetBytes(const uint8_t* buf, void* dst, uint16_t* cursor, uint16_t n) {
    if (n != 0)
        memcpy(dst, buf + *cursor, n);
    *cursor = uint16_t(*cursor + n);
}
inline void BufGetU16(const uint8_t* buf, void* dst, uint16_t* cursor) { BufGetBytes(buf, dst, cursor, 2); }
inline void BufGetU32(const uint8_t* buf, void* dst, uint16_t* cursor) { BufGetBytes(buf, dst, cursor, 4); }

// Value forms of the same routines: the host is little-endian, so a value's bytes are its wire bytes.
template <typename T> inline void BufPut(uint8_t* buf, uint16_t* cursor, T value) {
    static_assert(sizeof(T) <= 8, "scalar values only");
    BufPutBytes(buf, &value, cursor, sizeof(T));
}
template <typename T> inline T BufGet(const uint8_t* buf, uint16_t* cursor) {
    T value;
    BufGetBytes(buf, &value, cursor, sizeof(T));
    return value;
}

} // namespace vyl
