// The motion-configuration file: save a controller's per-axis set-up, encoder modes and input/output
// inversion to an INI file and load such a file into a controller, through the axis and IO exports.
#include "motioncfg.h"
#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "ini.h"
#include "platform/savefile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vyl {

namespace {

constexpr int16_t kErrCfgFile = 24;    // file cannot be created, read or parsed
constexpr int16_t kErrCfgMissing = 28; // an axis section or its homeSns key is missing
constexpr int kMaxAxes = 64;
constexpr int kMaxEncoders = 64;
constexpr int kLocalAxisSlots = 16; // extension axes start at index 16
constexpr int kIoBits = 32;

// One axis of the file.
struct AxisConfig {
    // alarmMode is 0 for off, 1 for on with sense 1 and 2 for on with sense 0. The two limit modes
    // are coded by LimitMode, and stepMode packs two flags into the values 0 to 3.
    uint16_t homeSns, alarmMode, posLmtMode, negLmtMode, stepMode, softLmtEnable, filterVel, filterPulse;
    uint16_t estopDiIndex, estopDiSense;
    int32_t softLmtNeg, softLmtPos, maxPosErr;
    TSafePara safe;
    THomeSetting home;
};

// ---- the axes the card reports -----------------------------------------------------------------------

int16_t ReadCardLayout(uint16_t dev, CardLayout* out) {
    // The two counts are taken as 16-bit values from bytes 44 and 46 of the record; memcpy avoids
    // any alignment or aliasing trouble with the byte buffer.
    uint8_t info[96] = {};
    const int16_t r = VYL_GetCardInfo(dev, info);
    if (r != 0)
        return r;
    int16_t axes, encoders;
    memcpy(&axes, info + 44, 2);
    memcpy(&encoders, info + 46, 2);
    *out = PlanCardLayout(dev, axes, encoders);
    return 0;
}

// ---- one axis ---------------------------------------------------------------------------------------------

// Limit mode: 0 off with sense 1, 1 on with sense 1, 2 on with sense 0, 3 off with sense 0.
uint16_t LimitMode(int16_t on, int sense) {
    // Four values are needed so that the sense of a switch that is off survives the file: off with
    // sense 0 is stored as 3, and LimitSwitch turns 3 back into off with sense 0.
    return on ? (sense ? 1 : 2) : (sense ? 0 : 3);
}
// The inverse of LimitMode. A value outside 0 to 3 acts like 3, off with sense 0.
void LimitSwitch(uint16_t mode, int16_t* on, uint16_t* sense) {
    *on = (mode == 1 || mode == 2) ? 1 : 0;
    *sense = (mode == 0 || mode == 1) ? 1 : 0;
}

// The calls form a chain: the first non-zero result skips the rest and is returned. The mode
// fields are still computed then, from zeroed locals, so *c is meaningful only with result 0;
// ReadAll writes no section otherwise.
int16_t AxisConfigRead(uint16_t dev, int axis, AxisConfig* c) {
    uint16_t h = 0;
    int16_t r = VYL_MtOpen(dev, int16_t(axis), &h);
    int16_t on = 0, sense = 0, posOn = 0, negOn = 0, posSns = 0, p = 0, q = 0, swOn = 0;
    uint16_t negSns = 0;
    if (r == 0)
        r = VYL_MtGetEstopDI(h, &c->estopDiIndex, &c->estopDiSense);
    if (r == 0)
        r = VYL_MtGetAlarmOnOff(h, &on);
    if (r == 0)
        r = VYL_MtGetAlarmSns(h, &sense);
    c->alarmMode = on == 0 ? 0 : (sense ? 1 : 2);
    int16_t homeSns = 0;
    if (r == 0)
        r = VYL_MtGetHomeSns(h, &homeSns);
    c->homeSns = uint16_t(homeSns);
    if (r == 0)
        r = VYL_MtGetLmtOnOff(h, &posOn, &negOn);
    if (r == 0)
        r = VYL_MtGetLmtSns(h, &posSns, &negSns);
    c->posLmtMode = LimitMode(posOn, posSns);
    c->negLmtMode = LimitMode(negOn, negSns);
    if (r == 0)
        r = VYL_MtGetStepMode(h, &p, &q);
    // p = 1 with q = 0 gives 2, q = 1 with p = 0 gives 1, and both give 3. AxisConfigWrite takes
    // the value apart the same way, p first in the call.
    c->stepMode = uint16_t((q == 1 ? 1 : 0) + (p == 1 ? 2 : 0));
    if (r == 0)
        r = VYL_MtGetSwLmtOnOff(h, &swOn);
    c->softLmtEnable = swOn == 1 ? 1 : 0;
    if (r == 0)
        r = VYL_MtGetSwLmtValue(h, &c->softLmtPos, &c->softLmtNeg);
    if (r == 0)
        r = VYL_MtGetPosErrLmt(h, &c->maxPosErr);
    if (r == 0)
        r = VYL_MtGetStepFilter(h, &c->filterPulse);
    if (r == 0)
        r = VYL_MtGetAxisVelFilter(h, &c->filterVel);
    if (r == 0)
        r = VYL_MtGetSafePara(h, &c->safe);
    if (r == 0)
        r = VYL_MtGetHomePara(h, &c->home);
    return r;
}

// tolerant: a refused homing record still counts as written (extension axes without homing).
int16_t AxisConfigWrite(uint16_t dev, int axis, const AxisConfig& c, bool tolerant) {
    // The settings go out in the order AxisConfigRead fetches them. The first refusal ends the
    // chain, and what was written before it stays in the controller.
    uint16_t h = 0;
    int16_t posOn, negOn;
    uint16_t posSns, negSns;
    LimitSwitch(c.posLmtMode, &posOn, &posSns);
    LimitSwitch(c.negLmtMode, &negOn, &negSns);
    int16_t r = VYL_MtOpen(dev, int16_t(axis), &h);
    if (r == 0)
        r = VYL_MtSetEstopDI(h, c.estopDiIndex, c.estopDiSense);
    if (r == 0)
        r = VYL_MtAlarmOnOff(h, int16_t(c.alarmMode == 1 || c.alarmMode == 2));
    if (r == 0)
        r = VYL_MtAlarmSns(h, int16_t(c.alarmMode == 1));
    if (r == 0)
        r = VYL_MtHomeSns(h, int16_t(c.homeSns));
    if (r == 0)
        r = VYL_MtLmtOnOff(h, posOn, negOn);
    if (r == 0)
        r = VYL_MtLmtSns(h, posSns, negSns);
    if (r == 0)
        r = VYL_MtSetStepMode(h, uint16_t(c.stepMode == 2 || c.stepMode == 3),
                              uint16_t(c.stepMode == 1 || c.stepMode == 3));
    if (r == 0)
        r = VYL_MtSwLmtOnOff(h, int16_t(c.softLmtEnable != 0));
    // Positive limit first, then negative, as in the matching read; the file lists them the other
    // way round.
    if (r == 0)
        r = VYL_MtSwLmtValue(h, c.softLmtPos, c.softLmtNeg);
    if (r == 0)
        r = VYL_MtSetPosErrLmt(h, c.maxPosErr);
    if (r == 0)
        r = VYL_MtSetStepFilter(h, c.filterPulse);
    if (r == 0)
        r = VYL_MtSetAxisVelFilter(h, c.filterVel);
    if (r == 0)
        r = VYL_MtSetSafePara(h, &c.safe);
    if (r == 0) {
        // The homing record goes last so that tolerant can forgive this one call alone. An earlier
        // failure skips this block and is still returned.
        r = VYL_MtSetHomePara(h, &c.home);
        if (tolerant)
            r = 0;
    }
    return r;
}

// ---- encoders ---------------------------------------------------------------------------------------------

int16_t EncoderModeRead(uint16_t dev, int enc, uint16_t* source, uint16_t* mode) {
    uint16_t w = 0;
    const int16_t r = VYL_GetEncMode(dev, uint16_t(enc), &w);
    if (r != 0)
        return r;
    *source = ((w >> 8) & 3) == 1 ? 0 : 1;
    const bool b12 = w & 0x1000, b14 = w & 0x4000;
    // Bits 10 and 11 give a base mode of 0 to 2, and one more bit raises it by three: bit 12 for
    // bases 0 and 2, bit 14 for base 1. So 17408, bits 10 and 14, is base 1 and mode 4. A base of
    // 3 reads as mode 0.
    switch ((w >> 10) & 3) {
    case 0:
        *mode = b12 ? 3 : 0;
        break;
    case 1:
        *mode = b14 ? 4 : 1;
        break;
    case 2:
        *mode = b12 ? 5 : 2;
        break;
    default:
        *mode = 0;
        break;
    }
    return 0;
}

int16_t EncoderModeWrite(uint16_t dev, int enc, int source, int mode) {
    // The inverse of the switch in EncoderModeRead, indexed by mode, so the two must change
    // together. Entry 5 is 6144, bits 11 and 12, which reads back as base 2 with bit 12 set: mode
    // 5.
    static const uint16_t kModeBits[6] = {0, 1024, 2048, 4096, 17408, 6144};
    // The word is built from zero, so bits outside source and mode are sent as 0. A mode outside 1
    // to 5 sends no mode bits and acts as mode 0.
    uint16_t w = source == 0 ? 256 : 0;
    if (mode >= 1 && mode <= 5)
        w = uint16_t(w + kModeBits[mode]);
    return VYL_SetEncMode(dev, uint16_t(enc), w);
}

// ---- the file
// ------------------------------------------------------------------------------------------------

// Collects the file's text; it reaches the disk only after every value has been read from the controller.
class CfgWriter {
public:
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[128];
        va_list ap;
        va_start(ap, format);
        const int n = vsnprintf(line, sizeof line, format, ap);
        va_end(ap);
        // vsnprintf returns the length the full text would have had, or a negative number on
        // error. The clamp to 0..127 keeps the append inside the buffer and cuts longer text.
        m_text.append(line, size_t(std::clamp(n, 0, int(sizeof line) - 1)));
        m_text.append("\r\n");
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The key names must match those in ReadAxis letter for letter: apart from homeSns, a key that is
// not found loads as 0 without an error. Axis sections count from 1, so axis 0 is [axis1].
void WriteAxis(CfgWriter& w, int axis, const AxisConfig& c) {
    const THomeSetting& hm = c.home;
    w.Line("[axis%d]", axis + 1);
    // The value is held unsigned: -1 from the controller is saved as 65535 and becomes -1 again
    // when AxisConfigWrite casts it back.
    w.Line("homeSns=%d", c.homeSns);
    w.Line("alarmMode=%d", c.alarmMode);
    w.Line("posLmtMode=%d", c.posLmtMode);
    w.Line("negLmtMode=%d", c.negLmtMode);
    w.Line("stepMode=%d", c.stepMode);
    w.Line("softLmtEnable=%d", c.softLmtEnable);
    w.Line("filterVel=%d", c.filterVel);
    w.Line("filterPulse=%d", c.filterPulse);
    w.Line("softLmtNeg=%d", c.softLmtNeg);
    w.Line("softLmtPos=%d", c.softLmtPos);
    w.Line("maxPosErr=%d", c.maxPosErr);
    // The real values keep three decimals: 12.3456 is saved as 12.346 and 0.0004 as 0.000.
    w.Line("estpDec=%.3f", c.safe.estpDec);
    w.Line("maxVel=%.3f", c.safe.maxVel);
    w.Line("maxAcc=%.3f", c.safe.maxAcc);
    w.Line("estopDiIndex=%d", c.estopDiIndex);
    w.Line("estopDiSense=%d", c.estopDiSense);
    w.Line("hm_mode=%d", hm.mode);
    w.Line("hm_dir=%d", hm.dir);
    w.Line("hm_offset=%d", hm.offset);
    w.Line("hm_scan1stVel=%.3f", hm.scan1stVel);
    w.Line("hm_scan2ndVel=%.3f", hm.scan2ndVel);
    w.Line("hm_acc=%.3f", hm.acc);
    w.Line("hm_reScanEn=%d", hm.reScanEn);
    w.Line("hm_homeEdge=%d", hm.homeEdge);
    w.Line("hm_lmtEdge=%d", hm.lmtEdge);
    w.Line("hm_zEdge=%d", hm.zEdge);
    w.Line("hm_iniRetPos=%d", hm.iniRetPos);
    w.Line("hm_retSwOffset=%d", hm.retSwOffset);
    w.Line("hm_safeLen=%d", hm.safeLen);
    w.Line("hm_usePreSetPtpPara=%d", hm.usePreSetPtpPara);
    // A blank line closes the section. It goes through "%s" because compilers can warn about an
    // empty format string.
    w.Line("%s", "");
}

// The calls number the bits from 0, the section names from 1: bit 0 is [gpi1] or [gpo1], bit 31 is
// [gpi32] or [gpo32]. LoadBits uses the same shift.
int16_t SaveBits(uint16_t dev, CfgWriter& w, bool outputs) {
    for (int bit = 0; bit < kIoBits; ++bit) {
        int16_t value = 0;
        const int16_t r = outputs ? VYL_GetDOBitRevs(dev, uint16_t(bit), &value)
                                  : VYL_GetDIBitRevs(dev, uint16_t(bit), &value);
        if (r != 0)
            return r;
        w.Line(outputs ? "[gpo%d]" : "[gpi%d]", bit + 1);
        w.Line("reverse=%d", value);
        w.Line("%s", "");
    }
    return 0;
}

// Reads everything the file holds from the controller into w; 0 or the first failing call's result.
int16_t ReadAll(uint16_t dev, const CardLayout& card, CfgWriter& w) {
    int16_t r = 0;
    for (int axis : card.axes) {
        AxisConfig c{};
        if ((r = AxisConfigRead(dev, axis, &c)) != 0)
            return r;
        WriteAxis(w, axis, c);
    }
    for (int enc = 0; enc < card.encoders; ++enc) {
        uint16_t source = 0, mode = 0;
        if ((r = EncoderModeRead(dev, enc, &source, &mode)) != 0)
            return r;
        // Encoder sections count from 0, unlike the axis and bit sections; Load relies on the same
        // numbering.
        w.Line("[encoder%d]", enc);
        w.Line("encMode=%d", mode);
        w.Line("encSource=%d", source);
        w.Line("%s", "");
    }
    if ((r = SaveBits(dev, w, false)) != 0 || (r = SaveBits(dev, w, true)) != 0)
        return r;
    uint32_t do0 = 0, do1 = 0;
    if ((r = VYL_GetDO(dev, 0, &do0)) != 0 || (r = VYL_GetDO(dev, 1, &do1)) != 0)
        return r;
    w.Line("[DoOutput]");
    // The 32-bit words are printed as signed numbers, so 0xFFFFFFFF appears as -1. Load does not
    // read this section back.
    w.Line("DOGroup0=%d", int32_t(do0));
    w.Line("DOGroup1=%d", int32_t(do1));
    w.Line("%s", "");
    return 0;
}

// The file is replaced only by a complete one: a controller that stops answering, a full disk or a folder
// that cannot be written leaves the previous file byte for byte.
int16_t Save(uint16_t dev, const char* path) {
    // Results of controller calls are passed on unchanged; trouble with the file itself becomes
    // kErrCfgFile.
    CardLayout card;
    int16_t r = ReadCardLayout(dev, &card);
    if (r != 0)
        return r;
    // The file is made once the card is known and before its axes are read, so that a file that cannot be
    // made fails at once; a read that fails drops the temporary file again (the file's destructor).
    platform::CSaveFile file;
    if (!file.Create(path))
        return kErrCfgFile;
    CfgWriter w;
    if ((r = ReadAll(dev, card, w)) != 0)
        return r;
    if (!file.Write(w.Text().data(), w.Text().size()) || !file.Commit())
        return kErrCfgFile;
    return 0;
}

// ---- loading
// ---------------------------------------------------------------------------------------------------

// A key's value as the loader reads it: a 32-byte text, 0 when missing.
class CfgReader {
public:
    // Only the pointers are kept, so the table and the caller's section buffer must outlive the
    // reader.
    CfgReader(const IniTable* t, const char* section) : m_t(t), m_section(section) {}
    // IniGet empties text before it searches, so the number readers below see "" for a missing key
    // and return 0. Without that they would parse an uninitialised buffer.
    int Get(const char* key, char* text) const { return IniGet(m_t, m_section, key, text, 32); }
    long Int(const char* key) const {
        char text[32];
        Get(key, text);
        // Parsing stops at the first character that is no digit, so "12abc" gives 12. The result
        // is then held to the 32-bit range: 4294967295 becomes 2147483647 instead of wrapping to
        // -1.
        const long long v = strtoll(text, nullptr, 10);
        return long(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    }
    double Real(const char* key) const {
        char text[32];
        Get(key, text);
        return atof(text);
    }

private:
    const IniTable* m_t;
    const char* m_section;
};

// A key the section lacks is taken from the lines before the first section, if it stands there,
// and is 0 otherwise. That 0 is sent to the controller like any other value: a missing posLmtMode
// means mode 0, off with sense 1.
void ReadAxis(const CfgReader& in, AxisConfig* c) {
    c->homeSns = uint16_t(in.Int("homeSns"));
    c->alarmMode = uint16_t(in.Int("alarmMode"));
    c->posLmtMode = uint16_t(in.Int("posLmtMode"));
    c->negLmtMode = uint16_t(in.Int("negLmtMode"));
    c->stepMode = uint16_t(in.Int("stepMode"));
    c->softLmtEnable = uint16_t(in.Int("softLmtEnable"));
    c->filterVel = uint16_t(in.Int("filterVel"));
    c->filterPulse = uint16_t(in.Int("filterPulse"));
    c->estopDiIndex = uint16_t(in.Int("estopDiIndex"));
    c->estopDiSense = uint16_t(in.Int("estopDiSense"));
    c->softLmtNeg = int32_t(in.Int("softLmtNeg"));
    c->softLmtPos = int32_t(in.Int("softLmtPos"));
    c->maxPosErr = int32_t(in.Int("maxPosErr"));
    c->safe.estpDec = in.Real("estpDec");
    c->safe.maxVel = in.Real("maxVel");
    c->safe.maxAcc = in.Real("maxAcc");
    THomeSetting& hm = c->home;
    hm.mode = int16_t(in.Int("hm_mode"));
    hm.dir = int16_t(in.Int("hm_dir"));
    hm.offset = int32_t(in.Int("hm_offset"));
    hm.scan1stVel = in.Real("hm_scan1stVel");
    hm.scan2ndVel = in.Real("hm_scan2ndVel");
    hm.acc = in.Real("hm_acc");
    hm.reScanEn = uint8_t(in.Int("hm_reScanEn"));
    hm.homeEdge = uint8_t(in.Int("hm_homeEdge"));
    hm.lmtEdge = uint8_t(in.Int("hm_lmtEdge"));
    hm.zEdge = uint8_t(in.Int("hm_zEdge"));
    hm.iniRetPos = int32_t(in.Int("hm_iniRetPos"));
    hm.retSwOffset = int32_t(in.Int("hm_retSwOffset"));
    hm.safeLen = int32_t(in.Int("hm_safeLen"));
    hm.usePreSetPtpPara = uint8_t(in.Int("hm_usePreSetPtpPara"));
}

// A missing section counts as reverse=0, so a bit the file does not mention is still written. The
// first failing call ends the loop and leaves the remaining bits as they were.
int16_t LoadBits(uint16_t dev, const IniTable* t, bool outputs) {
    for (int bit = 0; bit < kIoBits; ++bit) {
        char section[24];
        snprintf(section, sizeof section, outputs ? "gpo%d" : "gpi%d", bit + 1);
        const uint16_t value = uint16_t(CfgReader(t, section).Int("reverse"));
        const int16_t r = outputs ? VYL_SetDOBitRevs(dev, uint16_t(bit), value)
                                  : VYL_SetDIBitRevs(dev, uint16_t(bit), value);
        if (r != 0)
            return r;
    }
    return 0;
}

// The layout comes from the controller, not the file, so sections for axes it does not report are
// ignored. Nothing is rolled back: if [axis3] is missing on a card without a gap, the settings of
// [axis1] and [axis2] have already been written when kErrCfgMissing is returned.
int16_t Load(uint16_t dev, const IniTable* t) {
    CardLayout card;
    int16_t r = ReadCardLayout(dev, &card);
    if (r != 0)
        return r;
    for (int axis : card.axes) {
        char section[24], text[32];
        snprintf(section, sizeof section, "axis%d", axis + 1);
        const CfgReader in(t, section);
        // This lookup tests for the section and the key at once; the text is not used, since
        // ReadAxis fetches the value again.
        if (in.Get("homeSns", text) != kIniFound)
            return kErrCfgMissing;
        AxisConfig c{};
        ReadAxis(in, &c);
        // Only extension axes of a card with a gap are tolerant. Without a gap, index 16 and up
        // must accept the homing record like the others.
        if ((r = AxisConfigWrite(dev, axis, c, card.gap && axis >= kLocalAxisSlots)) != 0)
            return r;
    }
    if ((r = LoadBits(dev, t, false)) != 0 || (r = LoadBits(dev, t, true)) != 0)
        return r;
    for (int enc = 0; enc < card.encoders; ++enc) {
        char section[24];
        snprintf(section, sizeof section, "encoder%d", enc);
        const CfgReader in(t, section);
        // A missing encoder section is no error: source and mode both read as 0, and the word 256
        // is written.
        if ((r = EncoderModeWrite(dev, enc, int(in.Int("encSource")), int(in.Int("encMode")))) != 0)
            return r;
    }
    return 0;
}

} // namespace

// Gap rule: a card with more than 16 axes may have fewer local axes than slots; the backed variables
// 10000 and 10001 give the local and extension counts, and the extension axes start at slot 16.
CardLayout PlanCardLayout(uint16_t dev, int16_t axes, int16_t encoders) {
    CardLayout card;
    const int count = std::clamp<int>(axes, 0, kMaxAxes);
    card.encoders = std::clamp<int>(encoders, 0, kMaxEncoders);
    int64_t local = 0, ext = 0;
    // The tests run left to right, so a card with up to 16 axes is not asked for the variables.
    // With 20 axes, local 8 and ext 12 the list is 0..7 and 16..27; if a read fails or the counts
    // do not add up, it is 0..19.
    if (count > kLocalAxisSlots && VYL_GetVar8B(dev, 10000, &local) == 0 &&
        VYL_GetVar8B(dev, 10001, &ext) == 0 && local > 0 && local < kLocalAxisSlots && ext > 0 &&
        local + ext == count) {
        card.gap = true;
        for (int i = 0; i < local; ++i)
            card.axes.push_back(i);
        // The second condition stops at index 63: local 8 and ext 56 add up to 64, but only 48
        // slots follow index 15, so 56 axes are listed.
        for (int i = 0; i < ext && kLocalAxisSlots + i < kMaxAxes; ++i)
            card.axes.push_back(kLocalAxisSlots + i);
        return card;
    }
    for (int i = 0; i < count; ++i)
        card.axes.push_back(i);
    return card;
}

} // namespace vyl

VYL_API int16_t VYL_SaveConfigToFile(uint16_t dev, const char* fileName) {
    // An exception, such as a failed allocation, must not leave the exported call; it is reported
    // as a file error.
    try {
        return vyl::Save(dev, fileName);
    } catch (...) {
        return vyl::kErrCfgFile;
    }
}

VYL_API int16_t VYL_LoadConfigFromFile(uint16_t dev, const char* fileName) {
    int16_t r;
    try {
        // A null name, a missing file and a malformed one all give a null table, so the call fails
        // before anything is sent to the controller.
        vyl::IniPtr table = vyl::IniRead(fileName);
        r = table ? vyl::Load(dev, table.get()) : vyl::kErrCfgFile;
    } catch (...) {
        r = vyl::kErrCfgFile;
    }
    // Failures are logged as well as successes. A null name is replaced by an empty string because
    // "%s" needs a valid pointer.
    VYL_LOG("VYL_LoadConfigFromFile(0x%X,%s) = %d\r\n", dev, fileName ? fileName : "", r);
    return r;
}
