// Reading and writing the fields of a packet or a record the way the controller lays them out: integers
// little-endian, texts NUL-ended in a field of fixed width.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

using Bytes = std::vector<uint8_t>;

// The unsigned integer of width bytes (1 to 4) at at; throws std::out_of_range past the end, so that a
// short packet fails its test instead of reading beyond it.
inline uint32_t Le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(b.at(at + size_t(i))) << (8 * i);
    return v;
}

// Writes v as width bytes at at, growing b with zeros where it is shorter.
inline void PutLe(Bytes& b, size_t at, uint32_t v, int width) {
    if (b.size() < at + size_t(width))
        b.resize(at + size_t(width), 0);
    for (int i = 0; i < width; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The text from at up to its NUL, the field's width or the end of b, whichever comes first.
inline std::string TextAt(const Bytes& b, size_t at, size_t width = std::string::npos) {
    std::string s;
    for (size_t i = at; i - at < width && i < b.size() && b[i] != 0; ++i)
        s += char(b[i]);
    return s;
}

} // namespace kvtest
