// Default-filling of the records callers pass across the interface: each record is zero-filled, then
// given its defaults. A table of rows, one per record: its size and the values at their offsets. The
// handle is not used; nothing is sent or logged.
#include "link/transport.h"
#include "vyl_ziv20.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// One default value: its offset and its bytes (the value's own width).
struct Default {
    uint16_t at;
    uint8_t width;
    // Eight bytes hold the widest value, a double or a 64-bit integer; width tells Fill how many
    // of them to copy.
    uint8_t bytes[8];
};

// The type of v decides how many bytes are written, so 16-bit fields must name it: a bare 1 would
// be an int and overwrite the two bytes after the field.
template <typename T> constexpr Default Val(uint16_t at, T v) {
    Default d{at, uint8_t(sizeof(T)), {}};
    uint64_t bits = 0;
    // A double needs its bit pattern, since a plain conversion would keep just the whole number:
    // 0.5 would become 0. Negative integers convert with their sign bits extended, so -1 in 16
    // bits yields FF FF.
    if constexpr (sizeof(T) == 8 && std::is_floating_point<T>::value)
        bits = __builtin_bit_cast(uint64_t, v);
    else
        bits = uint64_t(v);
    // Bytes are stored lowest first: a 32-bit 2000, which is 0x7D0, becomes D0 07 00 00.
    for (size_t i = 0; i < sizeof(T); ++i)
        d.bytes[i] = uint8_t(bits >> (8 * i));
    return d;
}

template <size_t N> int16_t Fill(void* record, size_t size, const Default (&defaults)[N]) {
    if (!record)
        return vyl::kErrArgs;
    auto* p = static_cast<uint8_t*>(record);
    // Clearing must come before the rows are copied, or it would wipe the defaults. Each row's
    // offset plus width must stay within size, which is not checked here.
    memset(p, 0, size);
    for (const Default& d : defaults)
        memcpy(p + d.at, d.bytes, d.width);
    return 0;
}

int16_t Zero(void* record, size_t size) {
    if (!record)
        return vyl::kErrArgs;
    memset(record, 0, size);
    return 0;
}

// clang-format off
constexpr Default kSafe[] = {Val(0, 32767.0), Val(8, 4000.0), Val(16, 32767.0)};
// Eight 16-bit fields from offset 8 start at -1, the last ending at byte 24, the end of the
// record. The first eight bytes stay zero.
constexpr Default kCrdConfig[] = {Val<int16_t>(8, -1), Val<int16_t>(10, -1), Val<int16_t>(12, -1),
                                  Val<int16_t>(14, -1), Val<int16_t>(16, -1), Val<int16_t>(18, -1),
                                  Val<int16_t>(20, -1), Val<int16_t>(22, -1)};
constexpr Default kHome[] = {Val(8, 5.0), Val(16, 2.0), Val(24, 0.5)};
// Seven doubles fill all 56 bytes, so no field of this record is left at zero.
constexpr Default kArcSec[] = {Val(0, 5.0), Val(8, 50.0), Val(16, 1000.0), Val(24, 10000.0), Val(32, 10.0),
                               Val(40, 20.0), Val(48, 50.0)};
constexpr Default kCrdPara[] = {Val<int16_t>(0, 1), Val(24, 10.0), Val(32, 500.0)};
constexpr Default kTimeArray[] = {Val<uint32_t>(8, 2000), Val<uint32_t>(12, 1000)};
// These offsets are outm and msk in the layout CrdSegSHIOConfigPara reads. The gate time stays
// zero, and the caller has to set it.
constexpr Default kShio[] = {Val<int16_t>(2, 1), Val<int16_t>(6, 3)};
constexpr Default kLinearCmp[] = {Val<uint16_t>(0, 1), Val<uint16_t>(2, 1), Val<uint16_t>(4, 1),
                                  Val<uint16_t>(6, 1), Val(8, 100.0)};
constexpr Default kComp2D[] = {Val<uint16_t>(0, 65535), Val<uint16_t>(2, 65535), Val<uint16_t>(4, 65535),
                               Val<uint16_t>(18, 0), Val<uint16_t>(20, 1), Val<uint16_t>(22, 1),
                               Val<uint16_t>(30, 10), Val<uint16_t>(32, 10), Val<uint16_t>(34, 10),
                               Val<uint16_t>(36, 10)};
constexpr Default kPtp[] = {Val(0, 0.5), Val(8, 0.5)};
constexpr Default kJog[] = {Val(0, 0.5), Val(8, 0.5)};
constexpr Default kTime[] = {Val<uint16_t>(0, 2000), Val<uint16_t>(2, 1), Val<uint16_t>(4, 1)};
// clang-format on

} // namespace

VYL_API int16_t VYL_TCrdSafeParaStructInit(uint16_t, TCrdSafePara* p) {
    return Fill(p, 24, kSafe);
}
// This shares its rows with VYL_TCrdSafeParaStructInit, so editing kSafe changes the defaults of
// both records.
VYL_API int16_t VYL_TSafeParaStructInit(uint16_t, TSafePara* p) {
    return Fill(p, 24, kSafe);
}
VYL_API int16_t VYL_TCrdConfigStructInit(uint16_t, TCrdConfig* p) {
    return Fill(p, 24, kCrdConfig);
}
VYL_API int16_t VYL_THomeSettingStructInit(uint16_t, THomeSetting* p) {
    return Fill(p, 56, kHome);
}
VYL_API int16_t VYL_TArcSecSettingStructInit(uint16_t, TArcSecSetting* p) {
    return Fill(p, 56, kArcSec);
}
VYL_API int16_t VYL_TCrdParaStructInit(uint16_t, TCrdPara* p) {
    return Fill(p, 40, kCrdPara);
}
VYL_API int16_t VYL_TCollectCfgStructInit(uint16_t, struct TCollectCfg* p) {
    return Zero(p, 52);
}
VYL_API int16_t VYL_TCollectTrigStructInit(uint16_t, struct TCollectTrig* p) {
    return Zero(p, 16);
}
VYL_API int16_t VYL_TTimeArrayParaStructInit(uint16_t, struct TTimeArrayPara* p) {
    return Fill(p, 32, kTimeArray);
}
VYL_API int16_t VYL_TLaserPowerStructInit(uint16_t, struct TLaserPower* p) {
    return Zero(p, 162);
}
VYL_API int16_t VYL_TSHIOParaStructInit(uint16_t, struct TSHIOPara* p) {
    return Fill(p, 48, kShio);
}
VYL_API int16_t VYL_TLinearCmpParaStructInit(uint16_t, struct TLinearCmpPara* p) {
    return Fill(p, 16, kLinearCmp);
}
// The size must match the table: its last row starts at 36 and is two bytes wide, ending exactly
// at 38.
VYL_API int16_t VYL_TComp2DimensParamStructInit(uint16_t, struct TComp2DimensParam* p) {
    return Fill(p, 38, kComp2D);
}
VYL_API int16_t VYL_TPtpParaStructInit(uint16_t, TPtpPara* p) {
    return Fill(p, 40, kPtp);
}
VYL_API int16_t VYL_TJogParaStructInit(uint16_t, TJogPara* p) {
    return Fill(p, 24, kJog);
}
VYL_API int16_t VYL_TVYLTimeStructInit(uint16_t, TVYLTime* p) {
    return Fill(p, 12, kTime);
}
