// The controller's user-variable area: four typed arrays (64-bit float, 32-bit float, 32-bit integer,
// 16-bit integer) that scripts and the PC read and write. Not locked: the machine model holds it under
// its own lock.
#pragma once
#include <cstdint>
#include <vector>

namespace kvm {

class CUserVars {
public:
    static constexpr int kTypes = 4;
    static constexpr int kElements = 8192; // per type

    CUserVars();
    static int ElementSize(int type); // 8, 4, 4, 2; 0 for a type outside 0..3
    bool InRange(int type, int index, int count) const;

    // Raw little-endian element bytes; false when the range or type is bad.
    bool Read(int type, int index, int count, uint8_t* out) const;
    bool Write(int type, int index, int count, const uint8_t* in);
    // One element as a double (integers convert; a write truncates toward zero and wraps to the width).
    bool Get(int type, int index, double* value) const;
    bool Set(int type, int index, double value);

private:
    std::vector<uint8_t> m_area[kTypes];
};

} // namespace kvm
