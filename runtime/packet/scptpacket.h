// Script command packets: the byte layout of every request and reply that the tools send to a script
// run-time (over the controller's user-command channel or in process), and the records TScptSts,
// TScptTaskSts and TScptConfig. Builders write a request into a zero-filled 1024-byte buffer and return
// the length to hand to the link; the parser checks a received request against the same layouts. Both
// sides (the tools and the run-time) use this module, so the layouts exist once.
//
// All numbers are little-endian. A reply begins with the u16 status put there by the carrier; the
// packet's own reply data start at byte 2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// TScptSts and TScptTaskSts are part of the flat interface: a C caller declares them too.
#include "kv_scpt_itf.h"

// ---- records ----------------------------------------------------------------------------------------------
#pragma pack(push, 1)

// Auto-run configuration, 64 bytes (body of class 12).
struct TScptConfig {
    uint16_t cfgCode;     // 0 auto-run configuration, 99 set the read-back pass word
    uint16_t serialPrint; // 1 = script print output goes to the serial port
    uint16_t disableDi;   // 0 none, n = general input n - 1 suppresses the auto-run
    uint16_t reserved;
    char runFile[32];     // script file that auto-run starts; empty = no auto-run
    char password[24];    // read-back pass word, NUL-terminated
};

#pragma pack(pop)

static_assert(sizeof(TScptSts) == 736, "TScptSts is 736 bytes");
static_assert(offsetof(TScptSts, axisSts) == 128 && offsetof(TScptSts, axisIo) == 160, "TScptSts axes");
static_assert(offsetof(TScptSts, gpi) == 192 && offsetof(TScptSts, gpo) == 200, "TScptSts IO");
static_assert(offsetof(TScptSts, runSts) == 208 && offsetof(TScptSts, errCode) == 210, "TScptSts run state");
static_assert(offsetof(TScptSts, sysSts) == 212 && offsetof(TScptSts, curLine) == 214, "TScptSts lines");
static_assert(offsetof(TScptSts, errLine) == 216 && offsetof(TScptSts, watchLen) == 218, "TScptSts lengths");
static_assert(offsetof(TScptSts, msgLen) == 220 && offsetof(TScptSts, text) == 224, "TScptSts text");
static_assert(sizeof(TScptTaskSts) == 16, "TScptTaskSts is 16 bytes");
static_assert(offsetof(TScptTaskSts, runCount) == 12, "TScptTaskSts layout");
static_assert(sizeof(TScptConfig) == 64, "TScptConfig is 64 bytes");
static_assert(offsetof(TScptConfig, disableDi) == 4 && offsetof(TScptConfig, runFile) == 8, "TScptConfig");
static_assert(offsetof(TScptConfig, password) == 40, "TScptConfig password");

namespace kvpkt {

constexpr int kPacketSize = 1024;        // every request is built in a buffer of this size
constexpr int kStatusLen = 736;          // class-1 request length
constexpr int kStatusLenCompile = 738;   // class-1 length on the compile link after a failed compile
constexpr int kTransferBlock = 1000;     // data bytes of one download or upload block
constexpr int kMaxModbusRegisters = 126; // registers of one class-14 request
constexpr int kMaxUserVarBytes = 1000;   // data bytes of one class-13 request
constexpr int kMaxGlobalName = 22;       // set a global: name and value text
constexpr int kMaxGlobalValue = 22;
constexpr int kMaxGlobalReadName = 24;   // read a global: name
constexpr int kMaxCondName = 15;         // conditional breakpoint variable
constexpr int kMaxPassword = 15;         // read-back pass word
constexpr int kMaxShellLine = kPacketSize - 3;
constexpr int kMaxWatchList = kPacketSize - 5;
constexpr int kMaxName = kPacketSize - 5; // file names of the 1024-byte forms

enum EClass : uint8_t {
    kClsStatus = 1,
    kClsShell = 2,
    kClsExtCmd = 3,
    kClsRunCtrl = 5,
    kClsDownload = 7,
    kClsUpload = 8,
    kClsDir = 9,
    kClsDelete = 10,
    kClsCompile = 11,
    kClsAutoRun = 12,
    kClsUserVar = 13,
    kClsModbus = 14,
    kClsPassword = 15,
    kClsStats = 16,
};

enum ERunSub : uint8_t {
    kSubRun = 1,
    kSubStop = 2,
    kSubPause = 3,
    kSubDebugRun = 4,
    kSubStepInto = 5,
    kSubSetBp = 6,
    kSubStepOver = 7,
    kSubRemoveBp = 8,
    kSubDisableBps = 9,
    kSubEnableBps = 10,
    kSubClearBps = 11,
    kSubWatchList = 12,
    kSubTakeTaskCfg = 13,
    kSubTakeMcCfg = 14,
    kSubSetGlobal = 15,
    kSubDebugMode = 16,
    kSubCondBp = 17,
    kSubGetGlobal = 18,
    kSubTaskSts = 19,
    kSubRunMask = 20,
    kSubPauseMask = 21,
    kSubResumeMask = 22,
    kSubStopMask = 23,
};

// Phases of the file-transfer command words (second byte).
enum EPhase : uint8_t { kPhaseStart = 0, kPhaseData = 1, kPhaseEnd = 2 };

// Operators of the conditional breakpoint.
enum ECondOp : uint16_t { kOpNone = 0, kOpNe = 1, kOpEq = 2, kOpGt = 3, kOpGe = 4, kOpLt = 5, kOpLe = 6 };

// Field layouts of the run-control sub-codes.
enum class ESubForm : uint8_t {
    Bare,      // nothing after byte 3; length 4
    P1P2,      // i32 p1 at 4, i32 p2 at 8; length 16
    Text,      // text at 4, NUL; length 1024
    SetGlobal, // name at 4, value text at 32; length 64
    CondBp,    // name at 4 (to byte 63), u16 op at 64, f64 value at 68; length 76
    GetGlobal, // name at 4; length 32
    Task,      // u16 task at 4; length 18
    Mask,      // u32 mask at 4; length 8
};

struct TSubRow {
    uint8_t sub;
    ESubForm form;
    uint16_t length;
    bool read; // answered with reply data
};

// The row of a sub-code; any sub-code without a row uses the generic 16-byte form.
const TSubRow& SubRow(uint8_t sub);

// ---- builders: fill `buf` (kPacketSize bytes, zeroed first); return the length, or -1 when refused ------
int BuildStatus(uint8_t* buf, bool compileLink = false);
int BuildShell(uint8_t* buf, std::string_view line);
int BuildExtCmd(uint8_t* buf, uint16_t cmd, int32_t a, int32_t b, int32_t c, int32_t d);
int BuildRunControl(uint8_t* buf, uint8_t sub, int32_t p1 = 0, int32_t p2 = 0); // Bare, P1P2 and unknown subs
int BuildWatchList(uint8_t* buf, std::string_view list);
int BuildSetGlobal(uint8_t* buf, std::string_view name, std::string_view value);
int BuildCondBp(uint8_t* buf, std::string_view name, uint16_t op, double value);
int BuildGetGlobal(uint8_t* buf, std::string_view name);
int BuildTaskSts(uint8_t* buf, uint16_t task);
int BuildTaskMask(uint8_t* buf, uint8_t sub, uint32_t mask);
int BuildDownloadStart(uint8_t* buf, std::string_view target, bool dataFile = false);
int BuildDownloadData(uint8_t* buf, const uint8_t* data, int n, bool dataFile = false);
int BuildDownloadEnd(uint8_t* buf, bool dataFile = false);
int BuildUploadStart(uint8_t* buf, std::string_view name);
int BuildUploadBlock(uint8_t* buf, uint8_t toggle);
int BuildUploadAbort(uint8_t* buf);
int BuildDirStart(uint8_t* buf, std::string_view dir);
int BuildDirBlock(uint8_t* buf, uint8_t toggle);
int BuildDelete(uint8_t* buf, std::string_view name);
int BuildCompile(uint8_t* buf, std::string_view path); // compile link: length path + 4
int BuildLoad(uint8_t* buf, std::string_view name);    // controller: length 1024
int BuildAutoRun(uint8_t* buf, const TScptConfig& cfg);
int BuildUserVar(uint8_t* buf, uint16_t area, bool write, uint16_t type, uint16_t address, uint16_t count,
                 const void* data);
int BuildModbus(uint8_t* buf, bool write, int count, const int16_t* types, const int16_t* offsets,
                const int32_t* values);
int BuildPassword(uint8_t* buf, std::string_view password);
int BuildStats(uint8_t* buf, bool reset);

// Element size of a user-variable type (8, 4, 4, 2), 0 outside 0..3.
int UserVarElementSize(int type);

// ---- parsing a request -----------------------------------------------------------------------------------
enum EParse : int16_t {
    kParseOk = 0,
    kParseUnknown = 5,   // class or sub-code not known
    kParseLength = 100,  // length or counts do not fit the layout
};

struct TRequest {
    uint8_t cls = 0;
    uint8_t sub = 0;      // run-control sub-code
    uint8_t phase = 0;    // file transfer: 0 start, 1 data, 2 end (upload, dir: 1 block request)
    uint8_t variant = 0;  // fourth byte of the command word (0x0B data file, toggle of block requests)
    bool longForm = false;// class 11: the 1024-byte load form
    int32_t p1 = 0, p2 = 0;
    uint16_t cmd = 0;     // class 3
    int32_t args[4] = {0, 0, 0, 0};
    std::string_view text;  // shell line, watch list, file or variable name
    std::string_view value; // global value text
    uint16_t op = 0;        // conditional breakpoint
    double number = 0.0;
    uint16_t task = 0;
    uint32_t mask = 0;
    const uint8_t* data = nullptr; // download data, user-variable write data
    int dataLen = 0;
    TScptConfig config{};
    uint16_t area = 0, write = 0, type = 0, address = 0, count = 0; // class 13 (write, count also class 14)
    const uint8_t* types = nullptr;   // class 14 arrays (u16 / u16 / i32, count each)
    const uint8_t* offsets = nullptr;
    const uint8_t* values = nullptr;
    bool reset = false; // class 16
};

// Checks `req` (len bytes) against the layouts and fills `out`. Texts are bounded by the packet and end
// at their NUL; the views point into `req`.
int16_t ParseRequest(const uint8_t* req, int len, TRequest* out);

// ---- replies -----------------------------------------------------------------------------------------------
inline void PutStatus(uint8_t* reply, int16_t status) {
    reply[0] = uint8_t(status);
    reply[1] = uint8_t(uint16_t(status) >> 8);
}
// Upload block reply: i16 n at 4, n bytes at 6. false when the reply is too short or n is out of range.
bool ReadUploadReply(const uint8_t* reply, int len, int* n, const uint8_t** data);
// Directory block reply: u8 last at 2, NUL-terminated text at 4.
bool ReadDirReply(const uint8_t* reply, int len, bool* last, std::string_view* text);

// Output marks of a status record, in its two reserved bytes at 222 (TScptSts::reserved4): byte 222 holds
// the marks, byte 223 the tag kStsMarkTag, without which the record has no marks at all (a controller that
// leaves the bytes at 0 sends whole lines only). The message of a record with kStsMsgContinues ends in the
// head of a line whose rest begins the next record's message; kStsMsgMore says output still waits.
constexpr uint8_t kStsMarkTag = 0x6B;
constexpr uint8_t kStsMsgContinues = 0x01;
constexpr uint8_t kStsMsgMore = 0x02;
inline uint8_t StsMarks(const TScptSts& sts) {
    return sts.reserved4[1] == kStsMarkTag ? sts.reserved4[0] : 0;
}
inline void SetStsMarks(TScptSts* sts, uint8_t marks) {
    sts->reserved4[0] = marks;
    sts->reserved4[1] = marks ? kStsMarkTag : 0;
}

// Little-endian field access.
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int16_t GetI16(const uint8_t* p) { return int16_t(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace kvpkt
