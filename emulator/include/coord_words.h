// Coordinated-motion words of the emulated controller: what each coordinate system was configured with,
// and the stream of segment records it received by command 2003, kept for tests to inspect.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace emu {

class CControllerEmulator;

using SegmentBytes = std::array<uint8_t, 144>;

// One coordinate system (crd 1 or 2) as the emulated controller sees it.
struct CoordCrd {
    std::array<uint8_t, 24> config{}; // TCrdConfig
    std::array<uint8_t, 40> para{};   // TCrdPara
    std::array<uint8_t, 40> ext{};    // TCrdExtPara
    std::array<uint8_t, 56> arcSec{}; // TArcSecSetting
    uint16_t shortLine = 0;
    std::vector<SegmentBytes> stream; // records of command 2003 in arrival order
    std::vector<size_t> frameSizes;   // records carried by each command 2003
    int ends = 0;                     // command 99 received
    int clears = 0;                   // command 96 received
};

// Per-emulator state of the family (an extension of CControllerEmulator).
class CoordWords {
public:
    CoordWords();
    CoordCrd Crd(int crd) const; // a copy; crd 1..2
    void SetConfig(int crd, const std::array<uint8_t, 24>& config);
    void SetPara(int crd, const std::array<uint8_t, 40>& para);

    // Used by the word handlers.
    CoordCrd* Find(int crd) { return crd == 1 || crd == 2 ? &m_crd[crd - 1] : nullptr; }
    std::mutex& Mutex() const { return m_mutex; }

private:
    mutable std::mutex m_mutex;
    CoordCrd m_crd[2];
};

CoordWords& Coord(CControllerEmulator& emulator);

} // namespace emu
