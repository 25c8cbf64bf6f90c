// Device and system calls: the user parameter area, battery-backed memory, data collection, identity
// and version queries, upgrade and user-application selection, and the generic command channel. Each
// export is one row of the export mechanism; the two with extra logic are written out after the rows.
#include "lib/export.h"
#include "link/hooks.h"

namespace {

constexpr uint16_t kCmdGetOutputMsg = 1244;
constexpr int kOutputMsgMax = 254;     // message bytes one reply can carry
constexpr int16_t kErrOutputMsg = -21; // the controller claims more bytes than were asked for

// A 16-byte identity as log text; the "%.16s" of its line stops at 16 bytes when no NUL ends it sooner.
inline const char* IdText(const uint8_t* id) {
    return reinterpret_cast<const char*>(id);
}

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT_LOG_FIRST(VYL_SysUpgrade, (uint16_t dev),
                     Send(Dev(dev), 69),
                     "VYL_SysUpgrade(0x%X) = %d\r\n", dev)
VYL_EXPORT_LOG_FIRST(VYL_SysSetUserApp, (uint16_t dev, uint8_t app),
                     Send(Dev(dev), 79, app),
                     "VYL_SysSetUserApp(0x%X,%d) = %d\r\n", dev, app)
// More than 1485 data bytes are refused as an argument error.
VYL_EXPORT_UNLOGGED(VYL_SysUpgradeEx, (uint16_t dev, uint8_t kind, const uint8_t* data, uint32_t n,
                                       uint8_t* reply, uint32_t m),
                    Query(Dev(dev), 80, ToBuf(reply, m), kind, n, m, Rec(data, n))
                        .Within(n, 0, 1485, vyl::kErrArgs))
VYL_EXPORT(VYL_DevSetPara, (uint16_t dev, uint32_t index, uint32_t value),
           Send(Dev(dev), 156, index, value),
           "VYL_DevSetPara(0x%X,%d,%d) = %d\r\n", dev, index, value)
VYL_EXPORT(VYL_DevGetPara, (uint16_t dev, uint32_t index, void* value),
           Query(Dev(dev), 157, To(value, 4), index),
           "VYL_DevGetPara(0x%X,%d) = %d\r\n", dev, index)
VYL_EXPORT(VYL_DevReadID, (uint16_t dev, uint8_t* id),
           Query(Dev(dev), 158, To(id, 16)),
           "VYL_DevReadID(%.16s) = %d\r\n", IdText(id))
VYL_EXPORT(VYL_DevWriteID, (uint16_t dev, const uint8_t* id),
           Send(Dev(dev), 159, Rec(id, 16)),
           "VYL_DevWriteID(%.16s) = %d\r\n", IdText(id))
VYL_EXPORT(VYL_GetVersion, (uint16_t dev, uint8_t* version),
           Query(Dev(dev), 160, To(version, 8)),
           "VYL_GetVersion(0x%X,%d,%d,%d,%d,%d,%d,%d,%d) = %d\r\n", dev, version[0], version[1], version[2],
           version[3], version[4], version[5], version[6], version[7])
VYL_EXPORT(VYL_GetTime, (uint16_t dev, TVYLTime* time),
           Query(Dev(dev), 161, To(time)),
           "VYL_GetTime() = %d\r\n")
VYL_EXPORT(VYL_GetUID, (uint16_t dev, uint8_t* uid),
           Query(Dev(dev), 162, To(uid, 16)),
           "VYL_GetUID() = %d\r\n")

// ---- user parameter area and battery-backed memory: counts outside their range are refused ------------

VYL_EXPORT(VYL_UserParaRd, (uint16_t dev, uint32_t start, uint32_t n, uint8_t* data),
           Query(Dev(dev), 163, ToBuf(data, n), start, n).Within(n, 1, 1000, 21),
           "VYL_UserParaRd() = %d\r\n")
VYL_EXPORT(VYL_UserParaWr, (uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data),
           Send(Dev(dev), 164, start, n, Rec(data, n)).Within(n, 1, 1000, 20),
           "VYL_UserParaWr() = %d\r\n")
VYL_EXPORT(VYL_UserParaWrEx, (uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data),
           Send(Dev(dev), 1113, start, n, Rec(data, n)).Within(n, 1, 1000, 20),
           "VYL_UserParaWrEx(devHandle,%d,%d,*) = %d\r\n", start, n)
VYL_EXPORT(VYL_UserParaRdEx, (uint16_t dev, uint32_t start, uint32_t n, uint8_t* data),
           Query(Dev(dev), 1114, ToBuf(data, n), start, n).Within(n, 1, 1000, 21),
           "VYL_UserParaRdEx(devHandle,%d,%d,*) = %d\r\n", start, n)
VYL_EXPORT(VYL_BackSramWrite, (uint16_t dev, const uint8_t* data, int32_t n, uint32_t address),
           Send(Dev(dev), 165, n, address, Rec(data, n)).Within(n, 1, 1440, 18),
           "VYL_BackSramWrite() = %d\r\n")
VYL_EXPORT(VYL_BackSramRead, (uint16_t dev, uint8_t* data, uint32_t n, uint32_t address),
           Query(Dev(dev), 166, ToBuf(data, n), n, address).Within(n, 1, 1440, 19),
           "VYL_BackSramRead() = %d\r\n")

// ---- data collection -------------------------------------------------------------------------------------

VYL_EXPORT(VYL_GetCollectDataAddr, (uint16_t dev, uint16_t a, uint16_t b, uint32_t* address, uint16_t* count),
           Query(Dev(dev), 172, Unpack(address, count), a, b),
           "VYL_GetCollectDataAddr(0x%X,%d,%d) = %d\r\n", dev, a, b)
VYL_EXPORT(VYL_ConfigCollect, (uint16_t dev, const uint8_t* config, const uint8_t* extra),
           Send(Dev(dev), 173, Rec(config, 52), Rec(extra, 16)),
           "VYL_ConfigCollect(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_CollectOnOff, (uint16_t dev, uint16_t on),
           Send(Dev(dev), 174, on),
           "VYL_CollectOnOff(0x%X,%d) = %d\r\n", dev, on)
VYL_EXPORT(VYL_GetCollectSts, (uint16_t dev, uint16_t* state, uint32_t* count),
           Query(Dev(dev), 175, Unpack(state, count)),
           "VYL_GetCollectSts(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_GetCollectData, (uint16_t dev, int16_t n, void* data),
           Query(Dev(dev), 176, ToBuf(data, n), n).Within(n, 1, 1440, 23),
           "VYL_GetCollectData(0x%X,%d) = %d\r\n", dev, n)
VYL_EXPORT(VYL_ClearCollectSts, (uint16_t dev),
           Send(Dev(dev), 177),
           "VYL_ClearCollectSts(0x%X) = %d\r\n", dev)

// ---- identity, information and debugging -------------------------------------------------------------

VYL_EXPORT(VYL_GetMtLibVersion, (uint16_t dev, char* text),
           Query(Dev(dev), 244, To(text, 64)),
           "VYL_GetMtLibVersion(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_GetCardInfo, (uint16_t dev, uint8_t* info),
           Query(Dev(dev), 245, To(info, 96)),
           "VYL_GetCardInfo(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_DevSelfTest, (uint16_t dev, uint32_t a, uint32_t b),
           Send(Dev(dev), 1175, a, b),
           "VYL_DevSelfTest(0x%X,0x%X,0x%X) = %d\r\n", dev, a, b)
VYL_EXPORT(VYL_DevSetCmdDebugFlag, (uint16_t dev, uint32_t flag),
           Send(Dev(dev), 1176, flag),
           "VYL_DevSetCmdDebugFlag(0x%X,0x%X) = %d\r\n", dev, flag)
VYL_EXPORT(VYL_DevGetCmdDebugFlag, (uint16_t dev, uint32_t* flag),
           Query(Dev(dev), 1177, To(flag)),
           "VYL_DevGetCmdDebugFlag(0x%X,0x%X) = %d\r\n", dev, *flag)
VYL_EXPORT(VYL_DevGetMcInfoFlag, (uint16_t dev, char* text),
           Query(Dev(dev), 1183, To(text, 1000)),
           "VYL_DevGetMcInfoFlag(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_GetCardInfoEx, (uint16_t dev, uint8_t* info),
           Query(Dev(dev), 1242, To(info, 360)),
           "VYL_GetCardInfoEx(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_DevGetSts, (uint16_t dev, uint32_t* status),
           Query(Dev(dev), 1251, To(status)),
           "VYL_DevGetSts(0x%X,0x%X) = %d\r\n", dev, *status)

// ---- the generic command channel: any handle, sent unchanged ---------------------------------------------

VYL_EXPORT_UNLOGGED(VYL_CommonRead, (uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n,
                                     void* reply, int16_t m),
                    Query(handle, 1252, ToBuf(reply, m), subWord, m, Rec(data, n)))
VYL_EXPORT_UNLOGGED(VYL_CommonWrite, (uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n),
                    Send(handle, 1253, subWord, Rec(data, n)))
// clang-format on

// ---- exports with host logic -------------------------------------------------------------------------

VYL_API int16_t VYL_DevReset(uint16_t dev) {
    using namespace vyl::mt;
    const Outcome o = Send(Dev(dev), 1);
    VYL_LOG("VYL_DevReset(0x%X) = %d\r\n", dev, o.status);
    if (o.status == 0)
        vyl::HooksRun(vyl::Hook::DevReset); // the controller dropped its motion state; the host drops its own
    return o.status;
}

// The controller's output messages: at most 254 bytes a call. A reply that claims more than was asked
// for is refused whole, so the caller's buffer never receives more than it offered.
VYL_API int16_t VYL_DevGetOutputMsg(uint16_t dev, uint8_t* buffer, int16_t max, int16_t* count) {
    using namespace vyl::mt;
    if (!buffer || !count)
        return vyl::kErrArgs;
    const int16_t asked = max < kOutputMsgMax ? max : int16_t(kOutputMsgMax);
    uint8_t reply[2 + kOutputMsgMax];
    const Outcome o = Query(Dev(dev), kCmdGetOutputMsg, To(&reply), asked);
    VYL_LOG("VYL_DevGetMsgOutput(0x%X,buf,%d) = %d\r\n", dev, *count, o.status);
    if (o.status != 0)
        return o.status;
    int16_t got;
    memcpy(&got, reply, sizeof got);
    if (got > asked)
        return kErrOutputMsg;
    if (got > 0)
        memcpy(buffer, reply + sizeof got, size_t(got));
    *count = got;
    return 0;
}
