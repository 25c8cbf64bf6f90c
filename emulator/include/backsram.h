// The emulated controller's battery-backed memory: separate regions at the controller's addresses (a
// general area at 0, the auto-run record and the stored run file that the maintenance tools read). An
// access must lie wholly inside one region. Not locked: its owner serialises access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class CBackSram {
public:
    static constexpr uint32_t kGeneralSize = 131072;     // bytes of the general area at address 0
    static constexpr uint32_t kAutoRunRecordAt = 0x1C0000; // 64-byte auto-run record
    static constexpr uint32_t kRunFileAt = 0x1D0000;     // u32 length, then the run file from kRunDataAt
    static constexpr uint32_t kRunDataAt = 0x1D0024;
    static constexpr uint32_t kRunFileMax = 65534;       // longest run file the length word admits
    static constexpr uint16_t kRunFileEnd = 0x3579;      // u16 mark just past the run file's last byte

    CBackSram();

    // The n bytes at address, or null when they do not lie inside one region.
    uint8_t* At(uint32_t address, size_t n);
    const uint8_t* At(uint32_t address, size_t n) const;

    // The auto-run record as the controller keeps it: the 64-byte configuration with bytes 60..63 replaced
    // by 123 plus the sum of bytes 0..59, each read as a signed byte.
    static std::vector<uint8_t> AutoRunRecord(const uint8_t (&config)[64]);
    // The run-file region's bytes for a run file: length word, data at +0x24, end mark. A file longer
    // than kRunFileMax is stored with length 0 (no valid run file).
    static std::vector<uint8_t> RunFile(const std::vector<uint8_t>& data);

private:
    struct TRegion {
        uint32_t base;
        std::vector<uint8_t> bytes;
    };
    std::vector<TRegion> m_regions;
};

} // namespace emu
