// The record default-fillers: each record, handed over full of 0xFF bytes, comes back with every byte
// as its table gives it (defaults where listed, 0 elsewhere), whatever the handle.
#include "mt_wire.h"

#include <cstring>

namespace {

#define F0_5 "00 00 00 00 00 00 E0 3F"
#define F2 "00 00 00 00 00 00 00 40"
#define F5 "00 00 00 00 00 00 14 40"
#define F10 "00 00 00 00 00 00 24 40"
#define F20 "00 00 00 00 00 00 34 40"
#define F50 "00 00 00 00 00 00 49 40"
#define F100 "00 00 00 00 00 00 59 40"
#define F500 "00 00 00 00 00 40 7F 40"
#define F1000 "00 00 00 00 00 40 8F 40"
#define F4000 "00 00 00 00 00 40 AF 40"
#define F10000 "00 00 00 00 00 88 C3 40"
// The value is 0x40DFFFC000000000: the exponent gives 2^14 and the fraction is 1 - 2^-14, so 16384
// * (2 - 2^-14) = 32767.
#define F32767 "00 00 00 00 C0 FF DF 40"

struct DefaultCase {
    const char* name;
    // The record is passed as void* so that fillers for different record types fit in one table.
    int16_t (*fill)(uint16_t handle, void* record);
    size_t size;
    std::string bytes;
};

// The filler is a template argument, so each instantiation is an ordinary function whose address
// fits DefaultCase::fill. The cast is valid only if T is the record type that the filler expects.
template <typename T, int16_t (*F)(uint16_t, T*)> int16_t Call(uint16_t h, void* p) {
    return F(h, static_cast<T*>(p));
}

// The byte strings must add up to the size beside them, padding included: CrdPara is 2 + 22 + 8 +
// 8 = 40.
const DefaultCase kDefaults[] = {
    {"CrdSafePara", Call<TCrdSafePara, VYL_TCrdSafeParaStructInit>, 24, F32767 " " F4000 " " F32767},
    {"SafePara", Call<TSafePara, VYL_TSafeParaStructInit>, 24, F32767 " " F4000 " " F32767},
    {"CrdConfig", Call<TCrdConfig, VYL_TCrdConfigStructInit>, 24,
     Z(8) + " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    {"HomeSetting", Call<THomeSetting, VYL_THomeSettingStructInit>, 56,
     Z(8) + " " F5 " " F2 " " F0_5 " " + Z(24)},
    {"ArcSecSetting", Call<TArcSecSetting, VYL_TArcSecSettingStructInit>, 56,
     F5 " " F50 " " F1000 " " F10000 " " F10 " " F20 " " F50},
    {"CrdPara", Call<TCrdPara, VYL_TCrdParaStructInit>, 40, "01 00 " + Z(22) + " " F10 " " F500},
    {"CollectCfg", Call<TCollectCfg, VYL_TCollectCfgStructInit>, 52, Z(52)},
    {"CollectTrig", Call<TCollectTrig, VYL_TCollectTrigStructInit>, 16, Z(16)},
    {"TimeArrayPara", Call<TTimeArrayPara, VYL_TTimeArrayParaStructInit>, 32,
     Z(8) + " D0 07 00 00 E8 03 00 00 " + Z(16)},
    {"LaserPower", Call<TLaserPower, VYL_TLaserPowerStructInit>, 162, Z(162)},
    {"SHIOPara", Call<TSHIOPara, VYL_TSHIOParaStructInit>, 48, "00 00 01 00 00 00 03 00 " + Z(40)},
    {"LinearCmpPara", Call<TLinearCmpPara, VYL_TLinearCmpParaStructInit>, 16,
     "01 00 01 00 01 00 01 00 " F100},
    // Byte 18 is written as 0 among its neighbours.
    {"Comp2DimensParam", Call<TComp2DimensParam, VYL_TComp2DimensParamStructInit>, 38,
     "FF FF FF FF FF FF " + Z(12) + " 00 00 01 00 01 00 " + Z(6) + " 0A 00 0A 00 0A 00 0A 00"},
    {"PtpPara", Call<TPtpPara, VYL_TPtpParaStructInit>, 40, F0_5 " " F0_5 " " + Z(24)},
    {"JogPara", Call<TJogPara, VYL_TJogParaStructInit>, 24, F0_5 " " F0_5 " " + Z(8)},
    {"VYLTimeIsTheFirstOfJanuary2000", Call<TVYLTime, VYL_TVYLTimeStructInit>, 12,
     "D0 07 01 00 01 00 " + Z(6)},
};

class CrdDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(CrdDefaults, FillsEveryByteWhateverTheHandle) {
    const DefaultCase& c = GetParam();
    const std::vector<uint8_t> expected = Hex(c.bytes);
    // This checks the row itself before the filler runs. It has to stop the test, because the size
    // is used below to allocate and to compare.
    ASSERT_EQ(expected.size(), c.size);
    // The three handles are zero, an ordinary crd handle and the largest 16-bit value; the result
    // must be the same for each.
    for (uint16_t handle : {uint16_t(0), uint16_t(0x101), uint16_t(0xFFFF)}) {
        // Filling with 0xFF exposes a skipped byte wherever the table expects another value,
        // padding included.
        std::vector<uint8_t> record(c.size + 4, 0xFF); // the bytes past the record stay untouched
        EXPECT_EQ(c.fill(handle, record.data()), 0);
        EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + long(c.size)), expected) << handle;
        // This is the first byte after the record, so a filler that writes too far changes it.
        EXPECT_EQ(record[c.size], 0xFF);
    }
}

// Each filler must return -2 for a null record, and must do so before it writes anything.
TEST_P(CrdDefaults, RefusesANullRecord) {
    EXPECT_EQ(GetParam().fill(1, nullptr), -2);
}

INSTANTIATE_TEST_SUITE_P(Records, CrdDefaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
