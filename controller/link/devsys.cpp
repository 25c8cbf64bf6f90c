// Device and system calls: the user parameter area, battery-backed memory, data collection, identity
// and version queries, upgrade and user-application selection, and the generic command channel. Each
// export is one row of the table below, run by DevCall; the two with extra logic are written out after it.
#include "../coord/hooks.h"
#include "../include/vyl_ziv20.h"
#include "bufpack.h"
#include "cmdlog.h"
#include "devcall.h"
#include "transport.h"

#include <cstring>

using namespace vyl;

namespace {

// Short names for the table's log values.
constexpr LogSrc D = kLogDev;
// On a LogBefore row this prints 0, because the line is written before the transfer has produced a
// result.
constexpr LogSrc R = kLogResult;
// Reads the numeric half of an argument. A pointer argument leaves that half at 0, so buffer
// contents need LogText16, LogOutU32 or LogOutU8 instead.
constexpr LogSrc A(int arg) { return LogArg(arg); }

// Argument numbers count the export's arguments after the device handle, in call order.
// clang-format off
constexpr DevCallRow kDevReset = Cmd(1)
    .LogAfter("VYL_DevReset(0x%X) = %d\r\n", D, R);
// The line is written ahead of the transfer, so it ends in "= 0" even when the command then fails;
// the real result reaches the caller only as the return value.
constexpr DevCallRow kSysUpgrade = Cmd(69)
    .LogBefore("VYL_SysUpgrade(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kSysSetUserApp = Cmd(79).Sends(U8(0))
    .LogBefore("VYL_SysSetUserApp(0x%X,%d) = %d\r\n", D, A(0), R);
// (kind, data, n, reply, m): no log line; more than 1485 data bytes are refused as an argument error.
constexpr DevCallRow kSysUpgradeEx = Cmd(80).Sends(U8(0), U32(2), U32(4), BytesN(1, 2)).Reads(BytesN(3, 4))
    .Limit(2, 0, 1485, kErrArgs);
// Both values travel as unsigned 32-bit numbers, but "%d" prints them as signed: a value of
// 4294967295 is logged as -1.
constexpr DevCallRow kDevSetPara = Cmd(156).Sends(U32(0), U32(1))
    .LogAfter("VYL_DevSetPara(0x%X,%d,%d) = %d\r\n", D, A(0), A(1), R);
// The reply is Bytes rather than U32, so the query writes straight into the caller's buffer
// without the local unpacking step. The buffer must hold 4 bytes; a null one gives kErrArgs before
// anything is sent or logged.
constexpr DevCallRow kDevGetPara = Cmd(157).Sends(U32(0)).Reads(Bytes(1, 4))
    .LogAfter("VYL_DevGetPara(0x%X,%d) = %d\r\n", D, A(0), R);
// The log copies at most 16 bytes into a terminated local buffer, so an ID that fills all 16 bytes
// needs no terminating zero.
constexpr DevCallRow kDevReadID = Cmd(158).Reads(Bytes(0, 16))
    .LogAfter("VYL_DevReadID(%s) = %d\r\n", LogText16(0), R);
// Exactly 16 bytes are read from the caller whatever the text length, so a shorter ID still needs
// a full 16-byte buffer.
constexpr DevCallRow kDevWriteID = Cmd(159).Sends(Bytes(0, 16))
    .LogAfter("VYL_DevWriteID(%s) = %d\r\n", LogText16(0), R);
// Device, eight version bytes and result make ten log values, which is exactly kRowLogValues; one
// more would not compile. The bytes are read from the caller's buffer, so the line has to come
// after the transfer.
constexpr DevCallRow kGetVersion = Cmd(160).Reads(Bytes(0, 8))
    .LogAfter("VYL_GetVersion(0x%X,%d,%d,%d,%d,%d,%d,%d,%d) = %d\r\n", D,
              LogOutU8(0, 0), LogOutU8(0, 1), LogOutU8(0, 2), LogOutU8(0, 3),
              LogOutU8(0, 4), LogOutU8(0, 5), LogOutU8(0, 6), LogOutU8(0, 7), R);
// The 12 reply bytes land unconverted in the caller's TVYLTime, so the layout of that struct has
// to match the reply.
constexpr DevCallRow kGetTime = Cmd(161).Reads(Bytes(0, 12))
    .LogAfter("VYL_GetTime() = %d\r\n", R);
constexpr DevCallRow kGetUID = Cmd(162).Reads(Bytes(0, 16))
    .LogAfter("VYL_GetUID() = %d\r\n", R);
// (start, n, buffer)
constexpr DevCallRow kUserParaRd = Cmd(163).Sends(U32(0), U32(1)).Reads(BytesN(2, 1)).Limit(1, 1, 1000, 21)
    .LogAfter("VYL_UserParaRd() = %d\r\n", R);
// The limit is tested before packing: n = 1001 returns 20 even with a null buffer, while n = 10
// with a null buffer passes the limit and returns kErrArgs. Neither case writes a log line.
constexpr DevCallRow kUserParaWr = Cmd(164).Sends(U32(0), U32(1), BytesN(2, 1)).Limit(1, 1, 1000, 20)
    .LogAfter("VYL_UserParaWr() = %d\r\n", R);
// (data, n, address) and (buffer, n, address)
constexpr DevCallRow kBackSramWrite = Cmd(165).Sends(U32(1), U32(2), BytesN(0, 1)).Limit(1, 1, 1440, 18)
    .LogAfter("VYL_BackSramWrite() = %d\r\n", R);
// The buffer is argument 0 here, so the fields go out as count, then address. The user parameter
// rows send the start first and the count second.
constexpr DevCallRow kBackSramRead = Cmd(166).Sends(U32(1), U32(2)).Reads(BytesN(0, 1)).Limit(1, 1, 1440, 19)
    .LogAfter("VYL_BackSramRead() = %d\r\n", R);
// (a, b, address*, count*)
constexpr DevCallRow kGetCollectDataAddr = Cmd(172).Sends(U16(0), U16(1)).Reads(U32(2), U16(3))
    .LogAfter("VYL_GetCollectDataAddr(0x%X,%d,%d) = %d\r\n", D, A(0), A(1), R);
// The two blocks are packed back to back, 52 + 16 = 68 bytes, and both pointers must be non-null.
constexpr DevCallRow kConfigCollect = Cmd(173).Sends(Bytes(0, 52), Bytes(1, 16))
    .LogAfter("VYL_ConfigCollect(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kCollectOnOff = Cmd(174).Sends(U16(0))
    .LogAfter("VYL_CollectOnOff(0x%X,%d) = %d\r\n", D, A(0), R);
// (state*, count*)
constexpr DevCallRow kGetCollectSts = Cmd(175).Reads(U16(0), U32(1))
    .LogAfter("VYL_GetCollectSts(0x%X) = %d\r\n", D, R);
// (n, buffer)
constexpr DevCallRow kGetCollectData = Cmd(176).Sends(U16(0)).Reads(BytesN(1, 0)).Limit(0, 1, 1440, 23)
    .LogAfter("VYL_GetCollectData(0x%X,%d) = %d\r\n", D, A(0), R);
constexpr DevCallRow kClearCollectSts = Cmd(177)
    .LogAfter("VYL_ClearCollectSts(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kGetMtLibVersion = Cmd(244).Reads(Bytes(0, 64))
    .LogAfter("VYL_GetMtLibVersion(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kGetCardInfo = Cmd(245).Reads(Bytes(0, 96))
    .LogAfter("VYL_GetCardInfo(0x%X) = %d\r\n", D, R);
// "devHandle" and "*" are literal text in this format, so the device is not among the log values;
// adding D without a matching conversion would stop the build.
constexpr DevCallRow kUserParaWrEx = Cmd(1113).Sends(U32(0), U32(1), BytesN(2, 1)).Limit(1, 1, 1000, 20)
    .LogAfter("VYL_UserParaWrEx(devHandle,%d,%d,*) = %d\r\n", A(0), A(1), R);
constexpr DevCallRow kUserParaRdEx = Cmd(1114).Sends(U32(0), U32(1)).Reads(BytesN(2, 1)).Limit(1, 1, 1000, 21)
    .LogAfter("VYL_UserParaRdEx(devHandle,%d,%d,*) = %d\r\n", A(0), A(1), R);
constexpr DevCallRow kDevSelfTest = Cmd(1175).Sends(U32(0), U32(1))
    .LogAfter("VYL_DevSelfTest(0x%X,0x%X,0x%X) = %d\r\n", D, A(0), A(1), R);
constexpr DevCallRow kDevSetCmdDebugFlag = Cmd(1176).Sends(U32(0))
    .LogAfter("VYL_DevSetCmdDebugFlag(0x%X,0x%X) = %d\r\n", D, A(0), R);
// The flag is printed from the caller's buffer after the transfer; a line written before it would
// show the buffer's old content.
constexpr DevCallRow kDevGetCmdDebugFlag = Cmd(1177).Reads(Bytes(0, 4))
    .LogAfter("VYL_DevGetCmdDebugFlag(0x%X,0x%X) = %d\r\n", D, LogOutU32(0), R);
// The caller's buffer must hold 1000 bytes, since the reply goes directly into it.
constexpr DevCallRow kDevGetMcInfoFlag = Cmd(1183).Reads(Bytes(0, 1000))
    .LogAfter("VYL_DevGetMcInfoFlag(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kGetCardInfoEx = Cmd(1242).Reads(Bytes(0, 360))
    .LogAfter("VYL_GetCardInfoEx(0x%X) = %d\r\n", D, R);
constexpr DevCallRow kDevGetSts = Cmd(1251).Reads(Bytes(0, 4))
    .LogAfter("VYL_DevGetSts(0x%X,0x%X) = %d\r\n", D, LogOutU32(0), R);
// (sub-word, data, n, buffer, m) and (sub-word, data, n): any handle, sent unchanged; no log line.
constexpr DevCallRow kCommonRead = Cmd(1252).HandleAsGiven().Sends(U16(0), U16(4), BytesN(1, 2))
    .Reads(BytesN(3, 4));
// With no Limit, the size is bounded by packing alone: the 2-byte sub-word plus n data bytes must
// fit kMaxCommandArgs, otherwise the call returns kErrArgs.
constexpr DevCallRow kCommonWrite = Cmd(1253).HandleAsGiven().Sends(U16(0), BytesN(1, 2));
// clang-format on

constexpr uint16_t kCmdGetOutputMsg = 1244;
// With the 2-byte count in front, the largest reply is 256 bytes.
constexpr int kOutputMsgMax = 254;     // message bytes one reply can carry
constexpr int16_t kErrOutputMsg = -21; // the controller claims more bytes than were asked for

} // namespace

// ---- exports -----------------------------------------------------------------------------------------

VYL_API int16_t VYL_DevReset(uint16_t dev) {
    const int16_t r = DevCall(kDevReset, dev, {});
    // A failed reset leaves the host planner's state as it was.
    if (r == 0)
        CrdHostReset(); // the controller dropped its motion state, so the host planner drops its own
    return r;
}

VYL_API int16_t VYL_SysUpgrade(uint16_t dev) { return DevCall(kSysUpgrade, dev, {}); }

VYL_API int16_t VYL_SysSetUserApp(uint16_t dev, uint8_t app) { return DevCall(kSysSetUserApp, dev, {app}); }

// The packed order is kind, n, m, then the data, so 1485 data bytes make 1 + 4 + 4 + 1485 = 1494
// argument bytes. With n = 0 the data pointer may be null, and likewise reply with m = 0.
VYL_API int16_t VYL_SysUpgradeEx(uint16_t dev, uint8_t kind, const uint8_t* data, uint32_t n, uint8_t* reply,
                                 uint32_t m) {
    return DevCall(kSysUpgradeEx, dev, {kind, data, n, reply, m});
}

VYL_API int16_t VYL_DevSetPara(uint16_t dev, uint32_t index, uint32_t value) {
    return DevCall(kDevSetPara, dev, {index, value});
}

VYL_API int16_t VYL_DevGetPara(uint16_t dev, uint32_t index, void* value) {
    return DevCall(kDevGetPara, dev, {index, value});
}

VYL_API int16_t VYL_DevReadID(uint16_t dev, uint8_t* id) { return DevCall(kDevReadID, dev, {id}); }

VYL_API int16_t VYL_DevWriteID(uint16_t dev, const uint8_t* id) { return DevCall(kDevWriteID, dev, {id}); }

VYL_API int16_t VYL_GetVersion(uint16_t dev, uint8_t* version) {
    return DevCall(kGetVersion, dev, {version});
}

VYL_API int16_t VYL_GetTime(uint16_t dev, TVYLTime* time) { return DevCall(kGetTime, dev, {time}); }

VYL_API int16_t VYL_GetUID(uint16_t dev, uint8_t* uid) { return DevCall(kGetUID, dev, {uid}); }

VYL_API int16_t VYL_UserParaRd(uint16_t dev, uint32_t start, uint32_t n, uint8_t* data) {
    return DevCall(kUserParaRd, dev, {start, n, data});
}

VYL_API int16_t VYL_UserParaWr(uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data) {
    return DevCall(kUserParaWr, dev, {start, n, data});
}

VYL_API int16_t VYL_UserParaRdEx(uint16_t dev, uint32_t start, uint32_t n, uint8_t* data) {
    return DevCall(kUserParaRdEx, dev, {start, n, data});
}

VYL_API int16_t VYL_UserParaWrEx(uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data) {
    return DevCall(kUserParaWrEx, dev, {start, n, data});
}

// n is signed and CallArg keeps the sign, so -1 falls below the lower limit and returns 18 instead
// of turning into a huge count.
VYL_API int16_t VYL_BackSramWrite(uint16_t dev, const uint8_t* data, int32_t n, uint32_t address) {
    return DevCall(kBackSramWrite, dev, {data, n, address});
}

VYL_API int16_t VYL_BackSramRead(uint16_t dev, uint8_t* data, uint32_t n, uint32_t address) {
    return DevCall(kBackSramRead, dev, {data, n, address});
}

// The 6 reply bytes are read into a local buffer, 4 for address and then 2 for count. Both
// pointers are required, and neither target is written unless the result is 0.
VYL_API int16_t VYL_GetCollectDataAddr(uint16_t dev, uint16_t a, uint16_t b, uint32_t* address,
                                       uint16_t* count) {
    return DevCall(kGetCollectDataAddr, dev, {a, b, address, count});
}

VYL_API int16_t VYL_ConfigCollect(uint16_t dev, const uint8_t* config, const uint8_t* extra) {
    return DevCall(kConfigCollect, dev, {config, extra});
}

VYL_API int16_t VYL_CollectOnOff(uint16_t dev, uint16_t on) { return DevCall(kCollectOnOff, dev, {on}); }

VYL_API int16_t VYL_GetCollectSts(uint16_t dev, uint16_t* state, uint32_t* count) {
    return DevCall(kGetCollectSts, dev, {state, count});
}

// n is a byte count from 1 to 1440; zero, negative or larger values return 23 with nothing sent.
VYL_API int16_t VYL_GetCollectData(uint16_t dev, int16_t n, void* data) {
    return DevCall(kGetCollectData, dev, {n, data});
}

VYL_API int16_t VYL_ClearCollectSts(uint16_t dev) { return DevCall(kClearCollectSts, dev, {}); }

VYL_API int16_t VYL_GetMtLibVersion(uint16_t dev, char* text) {
    return DevCall(kGetMtLibVersion, dev, {text});
}

VYL_API int16_t VYL_GetCardInfo(uint16_t dev, uint8_t* info) { return DevCall(kGetCardInfo, dev, {info}); }

VYL_API int16_t VYL_GetCardInfoEx(uint16_t dev, uint8_t* info) {
    return DevCall(kGetCardInfoEx, dev, {info});
}

VYL_API int16_t VYL_DevSelfTest(uint16_t dev, uint32_t a, uint32_t b) {
    return DevCall(kDevSelfTest, dev, {a, b});
}

VYL_API int16_t VYL_DevSetCmdDebugFlag(uint16_t dev, uint32_t flag) {
    return DevCall(kDevSetCmdDebugFlag, dev, {flag});
}

VYL_API int16_t VYL_DevGetCmdDebugFlag(uint16_t dev, uint32_t* flag) {
    return DevCall(kDevGetCmdDebugFlag, dev, {flag});
}

VYL_API int16_t VYL_DevGetMcInfoFlag(uint16_t dev, char* text) {
    return DevCall(kDevGetMcInfoFlag, dev, {text});
}

VYL_API int16_t VYL_DevGetSts(uint16_t dev, uint32_t* status) { return DevCall(kDevGetSts, dev, {status}); }

// The handle must already be in the form the transport expects, for example dev << 8. Only
// subWord, m and the data are packed; n sets how many data bytes follow but is not sent itself. A
// negative m returns kErrArgs.
VYL_API int16_t VYL_CommonRead(uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n,
                               void* reply, int16_t m) {
    return DevCall(kCommonRead, handle, {subWord, data, n, reply, m});
}

VYL_API int16_t VYL_CommonWrite(uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n) {
    return DevCall(kCommonWrite, handle, {subWord, data, n});
}

// The controller's output messages: at most 254 bytes a call. A reply that claims more than was asked
// for is refused whole, so the caller's buffer never receives more than it offered.
VYL_API int16_t VYL_DevGetOutputMsg(uint16_t dev, uint8_t* buffer, int16_t max, int16_t* count) {
    // This export does not go through DevCall, so it has to check its pointers and shift the
    // device number itself.
    if (!buffer || !count)
        return kErrArgs;
    // A max of 1000 becomes 254, while 100 stays 100.
    const int16_t asked = max < kOutputMsgMax ? max : int16_t(kOutputMsgMax);
    uint8_t args[2];
    uint16_t cursor = 0;
    BufPut<uint16_t>(args, &cursor, uint16_t(asked));
    uint8_t reply[2 + kOutputMsgMax];
    // The query covers the whole 256-byte local buffer whatever was asked; the caller's buffer is
    // filled only after the count has been checked.
    const int16_t r = DevCmdQuery(uint16_t(dev << 8), kCmdGetOutputMsg, args, cursor, reply, sizeof reply);
    VYL_LOG("VYL_DevGetMsgOutput(0x%X,buf,%d) = %d\r\n", dev, *count, r);
    if (r != 0)
        return r;
    // Packing the request left the cursor at 2; it must go back to 0 to read the count at the
    // front of the reply.
    cursor = 0;
    const int16_t got = BufGet<int16_t>(reply, &cursor);
    // Since asked is at most 254, this test also keeps the copy below inside the local reply.
    // Asked 100 and told 120, the call returns -21 with buffer and *count untouched.
    if (got > asked)
        return kErrOutputMsg;
    // Reading the count moved the cursor to 2, where the message bytes begin. An empty message
    // copies nothing but still sets *count to 0.
    if (got > 0)
        memcpy(buffer, reply + cursor, size_t(got));
    *count = got;
    return 0;
}
