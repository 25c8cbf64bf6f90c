// The firmware upgrade road of the emulated controller: sub-words of the generic write channel that take
// an image in ordered blocks, check it at the end and take its Ver, OEM and Build texts, a restart, and an
// abort.
#include "controller_emulator.h"
#include "device_words.h"
#include "emulator_words.h"

#include "../firmware/include/varno_image.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

// The upgrade state of one emulator. Tests read the outcome on the wire: the version record after the end,
// and the frames of the sub-words.
struct CFirmwareState {
    std::mutex mutex;
    bool open = false;
    uint32_t expected = 0;
    std::vector<uint8_t> buffer;  // the image as it arrives
    std::vector<uint8_t> written; // the last image that passed its check
    int restarts = 0;
    int aborts = 0;
};

namespace {

using namespace varno;

std::string TextOf(const std::vector<uint8_t>& image, uint32_t at) {
    const char* p = reinterpret_cast<const char*>(image.data() + at);
    return std::string(p, strnlen(p, kTextSize));
}

int16_t Begin(CFirmwareState& s, const Command& c) {
    if (c.n != 4)
        return kStsBadSize;
    const uint32_t size = GetLe32(c.args);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.open = false;
    s.buffer.clear();
    if (size <= kHeaderSize || size > kHeaderSize + kMaxBody)
        return kStsBadSize;
    s.open = true;
    s.expected = size;
    s.buffer.reserve(size);
    return 0;
}

int16_t Data(CFirmwareState& s, const Command& c) {
    if (c.n < 5 || c.n > 4 + kBlock)
        return kStsBadSize;
    const uint32_t at = GetLe32(c.args);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open || at != s.buffer.size() || s.buffer.size() + (c.n - 4) > s.expected)
        return kStsOutOfOrder;
    s.buffer.insert(s.buffer.end(), c.args + 4, c.args + c.n);
    return 0;
}

int16_t End(CFirmwareState& s, CControllerEmulator& emu) {
    std::string version, oem, build;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return kStsOutOfOrder;
        s.open = false;
        if (s.buffer.size() != s.expected)
            return kStsIncomplete;
        if (CheckImage(s.buffer.data(), uint32_t(s.buffer.size())) != 0)
            return kStsBadImage;
        s.written = s.buffer;
        version = TextOf(s.written, kVersionAt);
        oem = TextOf(s.written, kOemAt);
        build = TextOf(s.written, kBuildAt);
    }
    emu.SetFirmwareTexts(version, oem, build); // the new firmware reports its own texts from now on
    return 0;
}

void InstallFirmwareWords(CControllerEmulator& emu) {
    CFirmwareState* s = &emu.Ext<CFirmwareState>();
    CDeviceState& device = emu.Ext<CDeviceState>();
    CControllerEmulator* e = &emu;
    device.SetCommonWriteHandler(kSubBegin,
                                 [s](const Command& c, std::vector<uint8_t>&) { return Begin(*s, c); });
    device.SetCommonWriteHandler(kSubData,
                                 [s](const Command& c, std::vector<uint8_t>&) { return Data(*s, c); });
    device.SetCommonWriteHandler(kSubEnd,
                                 [s, e](const Command&, std::vector<uint8_t>&) { return End(*s, *e); });
    device.SetCommonWriteHandler(kSubReset, [s](const Command&, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->restarts;
        return int16_t(0);
    });
    device.SetCommonWriteHandler(kSubAbort, [s](const Command&, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->open = false;
        s->buffer.clear();
        ++s->aborts;
        return int16_t(0);
    });
}

} // namespace

EMU_WORDS(InstallFirmwareWords);

} // namespace emu
