/* The firmware image file and its road to the controller, shared by the engine and the controller side.
 *
 * Image: a 64-byte header, then the body. All numbers little-endian.
 *   0  magic "KVFW" (4 bytes)
 *   4  body length n (u32), 1..kMaxBody
 *   8  sum of the body bytes (u32, each byte unsigned)
 *   12 reserved (4 bytes, zero)
 *   16 firmware version text (16 bytes, NUL-padded): what the controller reports as Ver after the upgrade
 *   32 OEM text (16 bytes), 48 Build text (16 bytes)
 *
 * Transfer, through the generic write channel (command word 1253) with these sub-words:
 *   kSubBegin [image size u32]          the controller readies its buffer
 *   kSubData  [offset u32][<= kBlock]   one block, in order
 *   kSubEnd   []                        the controller checks the whole image and writes it
 *   kSubReset []                        the controller restarts with the new firmware
 *   kSubAbort []                        the controller drops what it received
 */
#ifndef VARNO_IMAGE_H
#define VARNO_IMAGE_H

#include <stdint.h>

#ifdef __cplusplus
namespace varno {

constexpr char kMagic[4] = {'K', 'V', 'F', 'W'};
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kMaxBody = 16u * 1024u * 1024u;
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kVersionAt = 16, kOemAt = 32, kBuildAt = 48, kTextSize = 16;

constexpr uint16_t kSubBegin = 0x4601;
constexpr uint16_t kSubData = 0x4602;
constexpr uint16_t kSubEnd = 0x4603;
constexpr uint16_t kSubReset = 0x4604;
constexpr uint16_t kSubAbort = 0x4605;

// Controller statuses of the transfer.
constexpr int16_t kStsBadSize = 31;    // image size outside header + 1..kMaxBody
constexpr int16_t kStsOutOfOrder = 32; // block offset is not where the last one ended, or no transfer begun
constexpr int16_t kStsBadImage = 33;   // magic, length or sum wrong at the end
constexpr int16_t kStsIncomplete = 34; // end before the whole image arrived

inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 0 when the image holds together, else which check failed: 1 magic, 2 length, 3 sum.
inline int CheckImage(const uint8_t* image, uint32_t size) {
    if (size < kHeaderSize || image[0] != 'K' || image[1] != 'V' || image[2] != 'F' || image[3] != 'W')
        return 1;
    const uint32_t n = GetLe32(image + 4);
    if (n < 1 || n > kMaxBody || size - kHeaderSize != n)
        return 2;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += image[kHeaderSize + i];
    return sum == GetLe32(image + 8) ? 0 : 3;
}

} // namespace varno
#endif

#endif
