// Regions of the emulated battery-backed memory and the two records the controller keeps there.
#include "backsram.h"

#include <cstring>

namespace emu {

namespace {

struct TRegionRow {
    uint32_t base;
    uint32_t size;
};
// The general area, the auto-run record's region and the run file's region (header, the longest file
// and its end mark).
const TRegionRow kRegions[] = {
    {0, CBackSram::kGeneralSize},
    {CBackSram::kAutoRunRecordAt, 0x10000},
    {CBackSram::kRunFileAt, 0x20000},
};

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

CBackSram::CBackSram() {
    for (const TRegionRow& r : kRegions)
        m_regions.push_back({r.base, std::vector<uint8_t>(r.size, 0)});
}

uint8_t* CBackSram::At(uint32_t address, size_t n) {
    for (TRegion& r : m_regions) {
        if (address < r.base)
            continue;
        const size_t offset = address - r.base;
        if (offset <= r.bytes.size() && n <= r.bytes.size() - offset)
            return r.bytes.data() + offset;
    }
    return nullptr;
}

const uint8_t* CBackSram::At(uint32_t address, size_t n) const {
    return const_cast<CBackSram*>(this)->At(address, n);
}

std::vector<uint8_t> CBackSram::AutoRunRecord(const uint8_t (&config)[64]) {
    std::vector<uint8_t> record(config, config + 64);
    int32_t check = 123;
    for (int i = 0; i < 60; ++i)
        check += int8_t(record[size_t(i)]);
    PutLe(record, 60, uint32_t(check), 4);
    return record;
}

std::vector<uint8_t> CBackSram::RunFile(const std::vector<uint8_t>& data) {
    const uint32_t n = data.size() <= kRunFileMax ? uint32_t(data.size()) : 0;
    std::vector<uint8_t> out(kRunDataAt - kRunFileAt + n + 2, 0);
    PutLe(out, 0, n, 4);
    if (n > 0)
        std::memcpy(out.data() + (kRunDataAt - kRunFileAt), data.data(), n);
    PutLe(out, kRunDataAt - kRunFileAt + n, n > 0 ? kRunFileEnd : 0, 2);
    return out;
}

} // namespace emu
