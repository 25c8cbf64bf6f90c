// The buffered data pack: a caller-built stream of typed buffered commands (each a u16 type and that
// type's record, little-endian) carried in one call. While the crd plans on the host the stream is
// replayed through the segment builders one entry at a time; otherwise it travels unchanged as command
// 1057 and the controller unpacks it. One table row per entry type: its record size, its replay and its
// log line.
#include "builder_parts.h"
#include "builders.h"
#include "crd_state.h"
#include "lib/export.h"

#include <cmath>
#include <cstring>

using namespace vyl;
using namespace vyl::crd;

namespace {

// The longest accepted stream is 1020 bytes, on both roads, because the length is checked before
// the road is chosen. It also keeps the 16-bit stream offsets below far from wrapping.
constexpr uint16_t kPackLimit = 1021; // data lengths from here on are refused
// A backstop only: each step of the log loop moves on by at least the 2-byte type word, so the
// longest accepted stream ends after 510 steps at the latest.
constexpr int kMaxLoggedEntries = 1000;
// The first code comes from the export itself, before a road is chosen. The other three come from
// the host replay; on the other road the caller gets the status of the exchange instead.
enum : int16_t { kErrPackTooLong = 1, kErrPackHandle = 759, kErrPackConfig = 760, kErrPackType = 761 };

using parts::At;

// Records start with their segment number, with one exception: the four-axis line keeps it at
// offset 40, so Line4 and LogLine4 read it there and must not use this helper.
uint32_t SegNo(const uint8_t* r) {
    return At<uint32_t>(r, 0);
}

// A real argument that has to become a 32-bit integer: truncated, saturated at the type's ends.
int32_t Truncate(double v) {
    // The comparison is negated so that NaN, which fails every comparison, lands in this branch
    // together with the values at or below the lower end. NaN becomes 0, the others INT32_MIN.
    if (!(v > -2147483648.0))
        return std::isnan(v) ? 0 : INT32_MIN;
    // Converting a double outside the range of int32_t is undefined in C++, so the upper end is
    // tested before the cast. 3e9 gives 2147483647 and -2.7 gives -2.
    return v < 2147483647.0 ? int32_t(v) : INT32_MAX;
}

// There is no refusal for an unknown plane: every byte other than 0 and 1 means ZX. PlaneName
// follows the same rule, so the log names the plane that was replayed; change the two together.
ArcPlane PlaneOf(uint8_t p) {
    return p == 0 ? ArcPlane::XY : p == 1 ? ArcPlane::YZ : ArcPlane::ZX;
}

const char* PlaneName(uint8_t p, const char* xy, const char* yz, const char* zx) {
    return p == 0 ? xy : p == 1 ? yz : zx;
}

// ---- replays -------------------------------------------------------------------------------------------

int16_t Line3(uint16_t c, const uint8_t* r) {
    // The targets are gathered into an array because the builder takes a pointer and a count. The
    // two 16-bit fields sit behind the doubles, at 40 and 42, and the last four bytes of the 48
    // are not read.
    int32_t t[3] = {At<int32_t>(r, 4), At<int32_t>(r, 8), At<int32_t>(r, 12)};
    return CrdSegLineXYZ(c, SegNo(r), At<int16_t>(r, 40), t, 3, At<double>(r, 16), At<double>(r, 24),
                         At<double>(r, 32), At<int16_t>(r, 42));
}
int16_t DoBit(uint16_t c, const uint8_t* r) {
    // The value is read unsigned and cast to the builder's signed type, which keeps the bit
    // pattern: 0xFFFFFFFF arrives as -1.
    return CrdSegDo(c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6), int32_t(At<uint32_t>(r, 8)));
}
int16_t Out(uint16_t c, const uint8_t* r) {
    return CrdSegOut(c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6), At<int32_t>(r, 8));
}
int16_t Delay(uint16_t c, const uint8_t* r) {
    return CrdSegDelay(c, SegNo(r), At<uint16_t>(r, 4), At<uint32_t>(r, 8));
}
int16_t PtpMove(uint16_t c, const uint8_t* r) {
    const uint16_t axis = At<uint16_t>(r, 4);
    // One record becomes two builder calls, first the motion parameters of the axis and then its
    // move. If the second is refused, nothing here takes the first one back.
    if (const int16_t e =
            CrdSegSetPtpMovePara(c, SegNo(r), axis, At<double>(r, 16), At<double>(r, 24), At<int16_t>(r, 6)))
        return e; // an axis beyond 7 stops here, before it could form a mask
    const int32_t target = At<int32_t>(r, 12);
    // The move builder wants an axis mask with a target for each axis in it, so the axis number
    // becomes a single bit and the count is 1. Axis 3 gives mask 0x0008.
    return CrdSegAxMove(c, SegNo(r), uint16_t(1u << axis), &target, 1, At<int16_t>(r, 8),
                        At<uint16_t>(r, 10));
}
int16_t DoMask(uint16_t c, const uint8_t* r) {
    const uint32_t group = At<uint32_t>(r, 4);
    // The record holds the group in 32 bits but the builder takes 16. Saturating keeps a large
    // number out of range: a plain cast would turn 0x10001 into group 1, whereas this passes
    // 0xFFFF.
    return CrdSegDoEx(c, SegNo(r), uint16_t(group > 0xFFFF ? 0xFFFF : group), At<uint32_t>(r, 8),
                      At<uint32_t>(r, 12));
}
int16_t ArcRadius(uint16_t c, const uint8_t* r) {
    const int32_t t[2] = {At<int32_t>(r, 4), At<int32_t>(r, 8)};
    // The plane is the last byte before the doubles, at 15, and the byte at 14 is the builder's
    // last argument. In the centre form the second point pushes the same pair to 23 and 22.
    return CrdSegArcRadius(c, SegNo(r), PlaneOf(r[15]), t, At<double>(r, 16), At<int16_t>(r, 12),
                           At<double>(r, 24), At<double>(r, 32), At<double>(r, 40), r[14]);
}
int16_t ArcCentre(uint16_t c, const uint8_t* r) {
    const int32_t t[2] = {At<int32_t>(r, 4), At<int32_t>(r, 8)};
    const int32_t k[2] = {At<int32_t>(r, 12), At<int32_t>(r, 16)};
    return CrdSegArcCenter(c, SegNo(r), PlaneOf(r[23]), t, k, At<int16_t>(r, 20), At<double>(r, 24),
                           At<double>(r, 32), At<double>(r, 40), r[22]);
}
int16_t LaserPower(uint16_t c, const uint8_t* r) {
    // The power travels as a double and is cut to an integer first. A negative one then wraps in
    // the unsigned cast: -1.5 becomes -1 and reaches the builder as 0xFFFFFFFF.
    return CrdSegLaserPower(c, SegNo(r), uint32_t(Truncate(At<double>(r, 8))), At<uint16_t>(r, 4));
}
int16_t LaserOnOff(uint16_t c, const uint8_t* r) {
    return CrdSegLaserOnOff(c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6));
}
int16_t LaserFollow(uint16_t c, const uint8_t* r) {
    return CrdSegLaserSetFollow(c, SegNo(r), At<double>(r, 8), At<uint16_t>(r, 4), At<int16_t>(r, 6));
}
int16_t LaserParam(uint16_t c, const uint8_t* r) {
    const uint32_t v[5] = {At<uint32_t>(r, 4), At<uint32_t>(r, 8), At<uint32_t>(r, 12), At<uint32_t>(r, 16),
                           At<uint32_t>(r, 20)};
    return CrdSegLaserSetParam(c, SegNo(r), v, At<uint16_t>(r, 24));
}
int16_t Line4(uint16_t c, const uint8_t* r) {
    // Four targets fill the first 16 bytes, so the segment number moves behind the doubles to 40
    // and the two 16-bit fields that Line3 has at 40 and 42 follow at 44 and 46.
    int32_t t[4] = {At<int32_t>(r, 0), At<int32_t>(r, 4), At<int32_t>(r, 8), At<int32_t>(r, 12)};
    return CrdSegLineXYZA(c, At<uint32_t>(r, 40), At<int16_t>(r, 44), t, 4, At<double>(r, 16),
                          At<double>(r, 24), At<double>(r, 32), At<int16_t>(r, 46));
}
int16_t GatePulse(uint16_t c, const uint8_t* r) {
    return CrdSegSHIOGatePulse(c, SegNo(r), At<double>(r, 8), At<double>(r, 16), At<int32_t>(r, 4),
                               At<uint16_t>(r, 24));
}
int16_t BitPulse(uint16_t c, const uint8_t* r) {
    // One entry type covers both switching on and switching off. The field at 22 decides: zero and
    // negative values disable, and then the channel at 20 is the only other setting used.
    if (At<int16_t>(r, 22) < 1)
        return CrdSegDoBitPulseDisable(c, SegNo(r), At<uint16_t>(r, 20));
    return CrdSegDoBitPulseEnable(c, SegNo(r), At<uint16_t>(r, 24), At<uint16_t>(r, 26), At<int32_t>(r, 4),
                                  At<int32_t>(r, 8), At<int32_t>(r, 12), At<uint16_t>(r, 16),
                                  At<uint16_t>(r, 20));
}
int16_t LineD8(uint16_t c, const uint8_t* r) {
    int32_t t[8];
    // The eight targets lie at 8 to 39. They are copied as bytes because the record is a plain
    // byte buffer with no promise of int32_t alignment.
    memcpy(t, r + 8, sizeof t);
    // The floats are not passed in record order: the one at 44 goes first, then 40, then 48.
    // LogLineD8 prints them in the same order.
    return CrdSegLineXYZD8(c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6), t, 8, At<float>(r, 44),
                           At<float>(r, 40), At<float>(r, 48), At<int16_t>(r, 52));
}
int16_t MinFrq(uint16_t c, const uint8_t* r) {
    // Setting and clearing share one builder. A field at 10 below 1 means clear and is passed on
    // as frequency 0, whatever the record holds at 4.
    const uint32_t f = At<int16_t>(r, 10) < 1 ? 0 : At<uint32_t>(r, 4);
    return CrdSegSHIOMinFrq(c, SegNo(r), f, At<uint16_t>(r, 8));
}
int16_t ShioParam(uint16_t c, const uint8_t* r) {
    return CrdSegSHIOSetParam(c, SegNo(r), At<double>(r, 8), At<double>(r, 16), At<double>(r, 24), r[4]);
}
int16_t Gate(uint16_t c, const uint8_t* r) {
    // Zero and negative values both mean off; LogGate makes the same split when it picks the name
    // to print.
    return CrdSegSHIOGate(c, SegNo(r), At<int16_t>(r, 6) >= 1);
}
int16_t WaitEnc(uint16_t c, const uint8_t* r) {
    return CrdSegWaitEncInPosition(c, SegNo(r), At<uint32_t>(r, 4), At<uint32_t>(r, 8));
}
int16_t WaitDi(uint16_t c, const uint8_t* r) {
    return CrdSegWaitDI(c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6), At<int32_t>(r, 8));
}

// ---- log lines -----------------------------------------------------------------------------------------

void LogLine3(uint16_t c, const uint8_t* r) {
    VYL_LOG("// tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d; VYL_CrdLineXYZEx(0x%X,%d"
            ",%d,tgtPos,%.3f,%.3f,%.3f,%d);\r\n",
            At<int32_t>(r, 4), At<int32_t>(r, 8), At<int32_t>(r, 12), c, SegNo(r), At<int16_t>(r, 40),
            At<double>(r, 16), At<double>(r, 24), At<double>(r, 32), At<int16_t>(r, 42));
}
void LogDo(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufDo(0x%X,%d,%d,%d,0x%X);\r\n", c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6),
            At<uint32_t>(r, 8));
}
void LogOut(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufOut(0x%X,%d,%d,%d,0x%X);\r\n", c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6),
            At<uint32_t>(r, 8));
}
void LogDelay(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufDelay(0x%X,%d,%d,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4), At<int32_t>(r, 8));
}
void LogPtpMove(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufSetPtpMovePara(0x%X,%d,%d,%.3f,%.3f,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4),
            At<double>(r, 16), At<double>(r, 24), At<int16_t>(r, 6));
    // Entries are logged even when their replay was refused or the controller unpacked them, so
    // any axis number can arrive here. A shift by 32 or more is undefined, hence the test; such an
    // axis prints mask 0.
    VYL_LOG("// tgtPos[0]=%d;VYL_CrdBufAxMove(0x%X,%d,0x%X,tgtPos,%d,%d);\r\n", At<int32_t>(r, 12), c,
            SegNo(r), At<uint16_t>(r, 4) < 32 ? 1u << At<uint16_t>(r, 4) : 0u, At<uint16_t>(r, 8),
            At<uint16_t>(r, 10));
}
void LogDoMask(uint16_t c, const uint8_t* r) {
    // Prints the group as the record holds it, not the saturated one that DoMask passes on: 70000
    // is logged as 70000 although the builder receives 65535.
    VYL_LOG("// VYL_CrdBufDoEx(0x%X,%d,%d,0x%X,0x%X);\r\n", c, SegNo(r), int(At<uint32_t>(r, 4)),
            At<uint32_t>(r, 8), At<uint32_t>(r, 12));
}
void LogArcRadius(uint16_t c, const uint8_t* r) {
    VYL_LOG("// tgtPos[0]=%d;tgtPos[1]=%d;%s(0x%X,%d,tgtPos,%.2f,%d,%.3f,%.3f,%.3f,%d);\r\n",
            At<int32_t>(r, 4), At<int32_t>(r, 8),
            PlaneName(r[15], "VYL_CrdArcRadiusEx", "VYL_CrdArcRadiusYZEx", "VYL_CrdArcRadiusZXEx"), c,
            SegNo(r), At<double>(r, 16), At<int16_t>(r, 12), At<double>(r, 24), At<double>(r, 32),
            At<double>(r, 40), r[14]);
}
void LogArcCentre(uint16_t c, const uint8_t* r) {
    VYL_LOG("// tgtPos[0]=%d;tgtPos[1]=%d;centPos[0]=%d;centPos[1]=%d;%s(0x%X,%d"
            ",tgtPos,centPos,%d,%.3f,%.3f,%.3f,%d);\r\n",
            At<int32_t>(r, 4), At<int32_t>(r, 8), At<int32_t>(r, 12), At<int32_t>(r, 16),
            PlaneName(r[23], "VYL_CrdArcCenterEx", "VYL_CrdArcCenterYZEx", "VYL_CrdArcCenterZXEx"), c,
            SegNo(r), At<int16_t>(r, 20), At<double>(r, 24), At<double>(r, 32), At<double>(r, 40), r[22]);
}
void LogLaserPower(uint16_t c, const uint8_t* r) {
    // Uses the same truncation as the replay but prints it signed, so a power of -1.5 reads as -1
    // in the log.
    VYL_LOG("// VYL_CrdBufLaserPower(0x%X,%d,%d,%d);\r\n", c, SegNo(r), Truncate(At<double>(r, 8)),
            At<int16_t>(r, 4));
}
void LogLaserOnOff(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufLaserOnOff(0x%X,%d,%d,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4),
            At<uint16_t>(r, 6));
}
void LogLaserFollow(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufLaserSetFollow(0x%X,%d,%.3f,%d,%d);\r\n", c, SegNo(r), At<double>(r, 8),
            At<int16_t>(r, 4), At<int16_t>(r, 6));
}
void LogLaserParam(uint16_t c, const uint8_t* r) {
    VYL_LOG("// VYL_CrdBufLaserSetParam(0x%X,%d,%d,%d,%d,%d,%d,%d);\r\n", c, SegNo(r), At<int32_t>(r, 4),
            At<int32_t>(r, 8), At<int32_t>(r, 12), At<int32_t>(r, 16), At<int32_t>(r, 20),
            At<int16_t>(r, 24));
}
void LogLine4(uint16_t c, const uint8_t* r) {
    VYL_LOG("// tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;tgtPos[3]=%d; VYL_CrdLineXYZEx(0x%X,%d"
            ",%d,tgtPos,%.3f,%.3f,%.3f,%d);\r\n",
            At<int32_t>(r, 0), At<int32_t>(r, 4), At<int32_t>(r, 8), At<int32_t>(r, 12), c,
            At<uint32_t>(r, 40), At<int16_t>(r, 44), At<double>(r, 16), At<double>(r, 24), At<double>(r, 32),
            At<int16_t>(r, 46));
}
void LogGatePulse(uint16_t c, const uint8_t* r) {
    VYL_LOG("VYL_CrdBufSHIOGatePulse(0x%X,%d,%.3f,%.3f,%d,%d);\r\n", c, SegNo(r), At<double>(r, 8),
            At<double>(r, 16), At<int32_t>(r, 4), At<int16_t>(r, 24));
}
void LogBitPulse(uint16_t c, const uint8_t* r) {
    // Must test the same field in the same way as BitPulse, or the log would name the opposite
    // call.
    if (At<int16_t>(r, 22) < 1)
        VYL_LOG("VYL_CrdBufDoBitPulseDisable(0x%X,%d);\r\n", c, At<uint16_t>(r, 20));
    else
        VYL_LOG("VYL_CrdBufDoBitPulseEnable(0x%X,%d,%d,%d,%d,%d,%d,%d,%d);\r\n", c, SegNo(r),
                At<uint16_t>(r, 24), At<uint16_t>(r, 26), At<int32_t>(r, 4), At<int32_t>(r, 8),
                At<int32_t>(r, 12), At<int16_t>(r, 16), At<uint16_t>(r, 20));
}
void LogLineD8(uint16_t c, const uint8_t* r) {
    int32_t t[8];
    memcpy(t, r + 8, sizeof t);
    VYL_LOG("// tgtPos[0]=%d;tgtPos[1]=%d;tgtPos[2]=%d;tgtPos[3]=%d;tgtPos[4]=%d;tgtPos[5]=%d;tgtPos[6]=%d;"
            "tgtPos[7]=%d;VYL_CrdLineXYZD8(0x%X,%d,tgtPos,0x%X,0x%X,%.3f,%.3f,%.3f,%d);\r\n",
            t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], c, SegNo(r), At<uint16_t>(r, 4),
            At<uint16_t>(r, 6), double(At<float>(r, 44)), double(At<float>(r, 40)), double(At<float>(r, 48)),
            At<int16_t>(r, 52));
}
void LogMinFrq(uint16_t c, const uint8_t* r) {
    if (At<int16_t>(r, 10) < 1)
        VYL_LOG("VYL_CrdBufSHIOClrMinFrq(crdHandle,%d,%d);\r\n", SegNo(r), At<uint16_t>(r, 8));
    else
        VYL_LOG("VYL_CrdBufSHIOSetMinFrq(0x%X,%d,%d,%d);\r\n", c, SegNo(r), int(At<uint32_t>(r, 4)),
                At<uint16_t>(r, 8));
}
void LogShioParam(uint16_t c, const uint8_t* r) {
    VYL_LOG("VYL_CrdBufSHIOSetParam(0x%X,%d,%.3f,%.3f,%.3f,%d);\r\n", c, SegNo(r), At<double>(r, 8),
            At<double>(r, 16), At<double>(r, 24), r[4]);
}
void LogGate(uint16_t c, const uint8_t* r) {
    if (At<int16_t>(r, 6) < 1)
        VYL_LOG("VYL_BufSHIOGateOff(0x%X,%d,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4));
    else
        VYL_LOG("VYL_BufSHIOGateOn(0x%X,%d,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4));
}
void LogWaitEnc(uint16_t c, const uint8_t* r) {
    VYL_LOG("VYL_CrdBufWaitEncInPosition(0x%X,%d,0x%X,%d);\r\n", c, SegNo(r), At<uint32_t>(r, 4),
            int(At<uint32_t>(r, 8)));
}
void LogWaitDi(uint16_t c, const uint8_t* r) {
    VYL_LOG("VYL_CrdBufWaitDI(0x%X,%d,%d,%d,%d);\r\n", c, SegNo(r), At<uint16_t>(r, 4), At<uint16_t>(r, 6),
            At<int32_t>(r, 8));
}

// ---- the entry types -----------------------------------------------------------------------------------

struct EntryType {
    // It must cover every offset that the replay and the log function of the row read, because
    // EntryAt checks the stream against this number alone. It must also fit the 64-byte buffer in
    // Dispatch; the largest is 56.
    uint16_t size; // record bytes after the type word
    // Returns 0 to let the stream go on; anything else stops it and becomes the result of the
    // whole pack.
    int16_t (*replay)(uint16_t crd, const uint8_t* record);
    // Gets a pointer straight into the caller's stream, not the copy a replay gets, so it can
    // start at any address and must be read with At or memcpy.
    void (*log)(uint16_t crd, const uint8_t* record);
};

// clang-format off
constexpr EntryType kTypes[] = {
    {48, Line3, LogLine3},         {12, DoBit, LogDo},             {12, Out, LogOut},
    {12, Delay, LogDelay},         {32, PtpMove, LogPtpMove},      {16, DoMask, LogDoMask},
    {48, ArcRadius, LogArcRadius}, {48, ArcCentre, LogArcCentre},  {16, LaserPower, LogLaserPower},
    {8, LaserOnOff, LogLaserOnOff}, {16, LaserFollow, LogLaserFollow}, {28, LaserParam, LogLaserParam},
    {48, Line4, LogLine4},         {32, GatePulse, LogGatePulse},  {28, BitPulse, LogBitPulse},
    {56, LineD8, LogLineD8},       {12, MinFrq, LogMinFrq},        {32, ShioParam, LogShioParam},
    {8, Gate, LogGate},            {12, WaitEnc, LogWaitEnc},      {12, WaitDi, LogWaitDi},
};
// clang-format on
constexpr uint16_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// The entry at `at`: its type and record, or null when the stream ends inside it.
const EntryType* EntryAt(const uint8_t* data, uint16_t len, uint16_t at, uint16_t* type) {
    // In this case the type is left untouched. Both callers therefore set it to 0 beforehand.
    if (at + 2 > len)
        return nullptr;
    *type = At<uint16_t>(data, at);
    // The type word is the index into the table, so its range has to be tested before the size is
    // looked up. The type is already stored by then, which lets a caller tell an unknown type from
    // an entry cut short.
    if (*type >= kTypeCount || at + 2 + kTypes[*type].size > len)
        return nullptr;
    return &kTypes[*type];
}

// Replays the stream entry by entry; the first refusal ends it and the entries before it stay queued.
// An unknown type, or an entry that runs past the data, is refused with 761 before any of it is read.
int16_t Dispatch(uint16_t crd, const uint8_t* data, uint16_t len) {
    // The low four bits of the handle number the crd from 1, and the configuration is indexed from
    // 0: handle 0x102 gives 2 and looks at entry 1.
    const int i = crd % 16;
    if (i != 1 && i != 2)
        return kErrPackHandle;
    if (Host().cfg[0][i - 1].configured != 1)
        return kErrPackConfig;
    // The stream has to end exactly on an entry boundary. An Out entry followed by a Gate entry
    // moves the offset from 0 to 14 to 24; a single stray byte after that is refused with 761. An
    // empty stream succeeds.
    for (uint16_t at = 0; at < len;) {
        uint16_t type = 0;
        const EntryType* e = EntryAt(data, len, at, &type);
        if (!e)
            return kErrPackType;
        // The copy below has no bounds check of its own and relies on the table sizes; a new entry
        // type with a longer record needs a larger buffer.
        uint8_t record[64];
        memcpy(record, data + at + 2, e->size);
        if (const int16_t r = e->replay(crd, record))
            return r;
        // The cast cannot lose anything, as EntryAt has already shown that this sum is within the
        // length.
        at = uint16_t(at + 2 + e->size);
    }
    return 0;
}

// Lists what the caller passed, not what was carried out: it does not know the result, so entries
// behind a refused one are printed too.
void LogEntries(uint16_t crd, const uint8_t* data, uint16_t len) {
    uint16_t at = 0;
    for (int n = 0; n < kMaxLoggedEntries && at + 2 <= len; ++n) {
        uint16_t type = 0;
        const EntryType* e = EntryAt(data, len, at, &type);
        if (!e && type < kTypeCount)
            return; // the stream ends inside this entry
        if (e)
            e->log(crd, data + at + 2);
        // The size of an unknown type is not known, so only its type word is skipped and the next
        // word is tried as a type. Lines after such an entry may therefore be record bytes read as
        // entries. Dispatch stops at this point instead.
        at = uint16_t(at + 2 + (e ? e->size : 0));
    }
}

} // namespace

VYL_API int16_t VYL_CrdBufDataPack(uint16_t crd, const uint8_t* data, uint16_t len) {
    if (len >= kPackLimit) {
        VYL_LOG("VYL_CrdBufDataPack(0x%X,dataLen=%d)=1\r\n", crd, len);
        return kErrPackTooLong;
    }
    // A null pointer is accepted with length 0, as there is nothing to read then. This refusal
    // writes no log line, unlike the one for length.
    if (len > 0 && !data)
        return kErrArgs;
    int16_t r;
    // The road is chosen once for the whole pack, so its entries cannot be split between the host
    // and the controller.
    if (CrdLookAheadActive((crd & 0xF) - 1))
        r = Dispatch(crd, data, len);
    else
        r = mt::Send(crd, 1057, len, mt::Rec(data, len)).Run().status;
    VYL_LOG("VYL_CrdBufDataPack(0x%X,dataLen=%d)=%d\r\n", crd, len, r);
    // Checked first so that the stream is not decoded again for nobody when the command log is
    // off.
    if (CmdLogOn() && len > 0)
        LogEntries(crd, data, len);
    return r;
}
