/* vyl_ziv20: the controller library. Flat C exports over UDP to network motion controllers.
 *
 * Every export returns a 16-bit status: 0 for success, a negative code for a transport failure, the
 * controller's code otherwise; VYL_GetErrDesc turns any code into its text. Handles: a device is a
 * slot 1..15; an axis or coordinate system is (device << 8) | (index + 1). Records are packed and
 * little-endian. */
#ifndef VYL_ZIV20_H
#define VYL_ZIV20_H

#include <stdint.h>

#ifdef __cplusplus
#define VYL_EXTERN_C extern "C"
#else
#define VYL_EXTERN_C extern
#endif
#define VYL_API VYL_EXTERN_C __attribute__((visibility("default")))

#pragma pack(push, 1)

/* One controller found by the device search. */
typedef struct TDeviceInfo {
    uint16_t index;  /* position in the search result, the argument of VYL_DevOpen */
    char id[16];     /* controller ID, NUL-ended when shorter than 16 */
    char ip[64];     /* dotted decimal address */
    uint16_t reserved;
} TDeviceInfo;

#pragma pack(pop)

/* ---- Transport ---------------------------------------------------------------------------------- */
VYL_API int16_t VYL_SetCommPara(uint16_t handle, uint32_t recvTimeoutUs, uint32_t retries);
VYL_API int16_t VYL_SetDebugErrorEn(uint16_t handle, uint16_t enable);

/* ---- Device search, device table and handles ----------------------------------------------------- */
VYL_API int16_t VYL_DevSearch(uint32_t mode, uint16_t* count, TDeviceInfo* list);
VYL_API int16_t VYL_DevOpen(int16_t index, uint16_t* handle);
VYL_API int16_t VYL_DevOpenByIP(const uint8_t address[4], uint16_t* handle);
VYL_API int16_t VYL_DevOpenByID(const char* id, uint16_t* handle);
VYL_API int16_t VYL_DevClose(uint16_t* handle);
VYL_API int16_t VYL_DevIndexCheck(void);
VYL_API int16_t VYL_CrdOpenEx(uint16_t devHandle, int16_t crd, uint16_t* crdHandle);
VYL_API int16_t VYL_CrdOpen(uint16_t devHandle, uint16_t* crdHandle);
VYL_API int16_t VYL_CrdClose(uint16_t* crdHandle);

/* ---- Command log --------------------------------------------------------------------------------- */
VYL_API int16_t VYL_SetCmdDebug(int16_t mode, const char* name);
VYL_API int16_t VYL_GetCmdDebug(uint16_t* mode, void* unused);
VYL_API int16_t VYL_UserPrint(const char* format, ...);

/* ---- Device and system calls, user-command channel ------------------------------------------------- */
/* dev is a device handle (1..15). Buffers of fixed size: ID and UID 16 bytes, version record 8,
 * firmware version text 64 (texts at 0, 16 and 32), card information 96 (i16 axis count at byte 44,
 * i16 encoder count at 46), extended card information 360, controller information text 1000. Their
 * contents are the controller's; the library moves the bytes. */
#pragma pack(push, 1)

/* The controller's clock, as VYL_GetTime reads it. */
typedef struct TVYLTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
} TVYLTime;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TVYLTime) == 12, "TVYLTime is 12 bytes");
#endif

/* User-command channel and raw data: the caller's bytes are the whole frame payload. */
VYL_API int16_t VYL_UserCmdWrite(uint16_t dev, const uint8_t* data, uint32_t n);
VYL_API int16_t VYL_UserCmdRead(uint16_t dev, const uint8_t* data, uint32_t n, void* reply, uint32_t m);
VYL_API int16_t VYL_UserCmd(uint16_t dev, const uint8_t* data, uint32_t n, void* reply, uint32_t m);
VYL_API int16_t VYL_DataTransfer(uint16_t dev, const uint8_t* data, uint32_t n);

/* Reset, upgrade, user application, device parameters. */
VYL_API int16_t VYL_DevReset(uint16_t dev);
VYL_API int16_t VYL_SysUpgrade(uint16_t dev);
VYL_API int16_t VYL_SysSetUserApp(uint16_t dev, uint8_t app);
/* n < 1486 data bytes; m reply bytes. */
VYL_API int16_t VYL_SysUpgradeEx(uint16_t dev, uint8_t kind, const uint8_t* data, uint32_t n, uint8_t* reply,
                                 uint32_t m);
VYL_API int16_t VYL_DevSetPara(uint16_t dev, uint32_t index, uint32_t value);
VYL_API int16_t VYL_DevGetPara(uint16_t dev, uint32_t index, void* value); /* 4 bytes */
VYL_API int16_t VYL_DevSelfTest(uint16_t dev, uint32_t a, uint32_t b);
VYL_API int16_t VYL_DevSetCmdDebugFlag(uint16_t dev, uint32_t flag);
VYL_API int16_t VYL_DevGetCmdDebugFlag(uint16_t dev, uint32_t* flag);
VYL_API int16_t VYL_DevGetSts(uint16_t dev, uint32_t* status);
/* At most min(max, 254) bytes of the controller's output messages; *count gets their number. */
VYL_API int16_t VYL_DevGetOutputMsg(uint16_t dev, uint8_t* buffer, int16_t max, int16_t* count);

/* Identity and version. */
VYL_API int16_t VYL_DevReadID(uint16_t dev, uint8_t* id);
VYL_API int16_t VYL_DevWriteID(uint16_t dev, const uint8_t* id);
VYL_API int16_t VYL_GetVersion(uint16_t dev, uint8_t* version);
VYL_API int16_t VYL_GetTime(uint16_t dev, TVYLTime* time);
VYL_API int16_t VYL_GetUID(uint16_t dev, uint8_t* uid);
VYL_API int16_t VYL_GetMtLibVersion(uint16_t dev, char* text);
VYL_API int16_t VYL_GetCardInfo(uint16_t dev, uint8_t* info);
VYL_API int16_t VYL_GetCardInfoEx(uint16_t dev, uint8_t* info);
VYL_API int16_t VYL_DevGetMcInfoFlag(uint16_t dev, char* text);

/* User parameter area (n 1..1000) and battery-backed memory (n 1..1440). */
VYL_API int16_t VYL_UserParaRd(uint16_t dev, uint32_t start, uint32_t n, uint8_t* data);
VYL_API int16_t VYL_UserParaWr(uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data);
VYL_API int16_t VYL_UserParaRdEx(uint16_t dev, uint32_t start, uint32_t n, uint8_t* data);
VYL_API int16_t VYL_UserParaWrEx(uint16_t dev, uint32_t start, uint32_t n, const uint8_t* data);
VYL_API int16_t VYL_BackSramWrite(uint16_t dev, const uint8_t* data, int32_t n, uint32_t address);
VYL_API int16_t VYL_BackSramRead(uint16_t dev, uint8_t* data, uint32_t n, uint32_t address);

/* Data collection: configuration 52 bytes plus 16 extra bytes; VYL_GetCollectData n 1..1440. */
VYL_API int16_t VYL_GetCollectDataAddr(uint16_t dev, uint16_t a, uint16_t b, uint32_t* address,
                                       uint16_t* count);
VYL_API int16_t VYL_ConfigCollect(uint16_t dev, const uint8_t* config, const uint8_t* extra);
VYL_API int16_t VYL_CollectOnOff(uint16_t dev, uint16_t on);
VYL_API int16_t VYL_GetCollectSts(uint16_t dev, uint16_t* state, uint32_t* count);
VYL_API int16_t VYL_GetCollectData(uint16_t dev, int16_t n, void* data);
VYL_API int16_t VYL_ClearCollectSts(uint16_t dev);

/* Generic command channel: any handle (device, axis or coordinate system), sent unchanged; the
 * sub-word selects the operation inside the controller. */
VYL_API int16_t VYL_CommonRead(uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n,
                               void* reply, int16_t m);
VYL_API int16_t VYL_CommonWrite(uint16_t handle, uint16_t subWord, const uint8_t* data, uint16_t n);

/* Calls that send nothing. VYL_GetDllVersion writes "Ethernet:Mmm dd yyyy hh:mm:ss" (30 bytes with the
 * NUL). The asynchronous calls do nothing and return 0; the auto-return calls do nothing and return -1. */
VYL_API int16_t VYL_GetDllVersion(char* text);
VYL_API int16_t VYL_GetLastErr(void);
VYL_API int16_t VYL_SetErrCodeMode(uint16_t mode);
VYL_API int16_t VYL_DevAsynCommClr(uint16_t dev);
VYL_API int16_t VYL_DevAsynCommSet(uint16_t dev, uint32_t value);
VYL_API int16_t VYL_DevAsynGetSts(uint16_t dev, void* record, void* position);
VYL_API int16_t VYL_DevAsynAbsMoveType1(int16_t axis, float a, float b, float c);
VYL_API int16_t VYL_DevAsynSetDoBit(uint16_t dev, uint16_t bit, uint16_t value);
VYL_API int16_t VYL_DevAutoRtnSet(uint16_t dev, uint32_t a, uint32_t b, uint32_t c);
VYL_API int16_t VYL_DevAutoRtnClr(uint16_t dev);
VYL_API int16_t VYL_DevAutoRtnSyn(uint16_t dev, uint32_t value);
VYL_API int16_t VYL_DevAutoRtnGet(uint16_t dev, void* a, void* b);

/* ---- Error texts --------------------------------------------------------------------------------- */
/* Copies the code's text (GBK, NUL-ended, empty for an unknown code) into text, which must hold 84
 * bytes. Always 0. */
VYL_API int16_t VYL_GetErrDesc(int16_t code, char* text);

/* ---- Axis, IO and peripherals -------------------------------------------------------------------- */

/* ---- Coordinated motion -------------------------------------------------------------------------- */

#endif /* VYL_ZIV20_H */
