// Coordinated-motion words of the emulated controller beyond configuration and the segment stream:
// start, stop and status, override, offsets, SCARA, fly-follow, transforms and double-head parameters.
// Setters are kept per coordinate system so that their getters read them back; the status words report
// what the segment buffer holds (coord_words.h).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace emu {

class CControllerEmulator;

struct CoordRunCrd {
    std::array<uint8_t, 8> overRide{};    // f64 ratio, 1.0 at start
    std::array<uint8_t, 152> scaraMech{}; // TCrdScaraMechPara
    std::map<uint16_t, std::array<uint8_t, 96>> scaraJoint;
    std::array<uint8_t, 16> xyza{};      // f64, i32, i32 of the XYZA parameters
    std::array<uint8_t, 80> flyFollow{}; // TCrdFlyFollowPara
    std::vector<int32_t> offset;         // last offsets set (word 111) or modified (word 1049)
    uint16_t bufLengthFlag = 0;
    uint16_t sdram = 0;
    int starts = 0, stops = 0, estops = 0, deletes = 0;
};

class CoordRunWords {
public:
    CoordRunWords();
    CoordRunCrd Crd(int crd) const; // a copy; crd 1..2

    CoordRunCrd* Find(int crd) { return crd == 1 || crd == 2 ? &m_crd[crd - 1] : nullptr; }
    std::mutex& Mutex() const { return m_mutex; }
    std::array<uint8_t, 12> doubleHead{}; // u32, u32, i16[2], device-wide

private:
    mutable std::mutex m_mutex;
    CoordRunCrd m_crd[2];
};

CoordRunWords& CoordRun(CControllerEmulator& emulator);

} // namespace emu
