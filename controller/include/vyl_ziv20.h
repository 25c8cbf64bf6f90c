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

#ifdef __cplusplus
static_assert(sizeof(TDeviceInfo) == 84, "TDeviceInfo is 84 bytes");
static_assert(__builtin_offsetof(TDeviceInfo, ip) == 18, "TDeviceInfo: IP text at byte 18");
#endif

/* ---- Transport ---------------------------------------------------------------------------------- */
/* Every retry of a command keeps its first try's tag, so a retry after a lost reply reaches the controller
   as the same frame again. Whether the controller then runs the command a second time is its firmware's own
   choice: the emulator answers a repeated frame from its reply cache without running it again; a real
   controller may run it twice. A command that must not run twice (a relative move, an increment) is safer
   with a time-out above the path's round trip. */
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
/* Axis handles: VYL_MtOpen gives (device << 8) | (axis + 1), axis 0..63. Positions are in pulses,
 * velocities in pulses per millisecond, accelerations in pulses per millisecond squared. */

#pragma pack(push, 1)

/* Motion protection of one axis. */
typedef struct TSafePara {
    double estpDec; /* emergency-stop deceleration */
    double maxVel;
    double maxAcc;
} TSafePara;

/* Point-to-point profile parameters. */
typedef struct TPtpPara {
    double acc;
    double dec;
    double startVel;
    double endVel;
    int16_t smoothCoef;
    uint8_t reserved[6];
} TPtpPara;

/* Jog profile parameters. */
typedef struct TJogPara {
    double acc;
    double dec;
    double smoothCoef;
} TJogPara;

/* One advanced-capture set-up (VYL_MtSetAdvCaptParam). */
typedef struct TAdvCaptPara {
    int16_t idx;
    int16_t src;
    int16_t trigIdx;
    int16_t flt;
    int32_t trigV;
} TAdvCaptPara;

/* Homing parameters of one axis, passed raw in both directions. */
typedef struct THomeSetting {
    int16_t mode;
    int16_t dir;
    int32_t offset;
    double scan1stVel; /* first (fast) search velocity */
    double scan2ndVel; /* second (slow) search velocity */
    double acc;
    uint8_t reScanEn;
    uint8_t homeEdge;
    uint8_t lmtEdge;
    uint8_t zEdge;
    int32_t iniRetPos;
    int32_t retSwOffset;
    int32_t safeLen;
    uint8_t usePreSetPtpPara; /* 1: use the point-to-point parameters set beforehand */
    uint8_t reserved[7];      /* sent as they stand */
} THomeSetting;

/* Status packs: their inner layout is the controller's, except the two input/output words of the
 * 80-byte pack of VYL_MtGetStsPack. */
typedef struct TAxisStsPack {
    uint8_t data[72];
    uint32_t gpo; /* general outputs */
    uint32_t gpi; /* general inputs */
} TAxisStsPack;
typedef struct TAxisStsPack8 {
    uint8_t data[152];
} TAxisStsPack8;
typedef struct TAxisStsPack12 {
    uint8_t data[224];
} TAxisStsPack12;
typedef struct TAxisStsPack12Ex {
    uint8_t data[388];
} TAxisStsPack12Ex;

/* One extended emergency-stop input (VYL_SetEstopDIEx, VYL_GetEstopDIEx). */
typedef struct TEstopDIEx {
    int16_t ax;   /* axis */
    int16_t tp;   /* input type */
    int16_t idx;  /* input index */
    int16_t filt; /* filter */
    uint32_t sense;
    uint8_t reserved[12];
} TEstopDIEx;

/* Serial port parameters (OEM_DevUartSetPara, OEM_DevUartGetPara). */
typedef struct TUartPara {
    uint32_t bt;  /* baud rate */
    int16_t md;   /* mode */
    int16_t data; /* data bits */
    int16_t stop; /* stop bits */
    int16_t prt;  /* parity */
    int16_t rx;   /* receive buffer length */
    int16_t tx;   /* transmit buffer length */
    uint8_t reserved[8];
} TUartPara;

#pragma pack(pop)

/* Single axis: handles, limits, alarms, servo, capture, status, profile, motion, input/output bits. */
VYL_API int16_t VYL_MtOpen(uint16_t dev, int16_t axis, uint16_t* handle);
VYL_API int16_t VYL_MtClose(uint16_t* handle);
VYL_API int16_t VYL_MtLmtOnOff(uint16_t axis, int16_t pos, int16_t neg);
VYL_API int16_t VYL_MtLmtSns(uint16_t axis, uint16_t pos, uint16_t neg);
VYL_API int16_t VYL_MtGetLmtOnOff(uint16_t axis, int16_t* pos, int16_t* neg);
VYL_API int16_t VYL_MtGetLmtSns(uint16_t axis, int16_t* pos, uint16_t* neg);
VYL_API int16_t VYL_MtAlarmOnOff(uint16_t axis, int16_t on);
VYL_API int16_t VYL_MtAlarmSns(uint16_t axis, int16_t sense);
VYL_API int16_t VYL_MtGetAlarmOnOff(uint16_t axis, int16_t* on);
VYL_API int16_t VYL_MtGetAlarmSns(uint16_t axis, int16_t* sense);
VYL_API int16_t VYL_MtSwLmtOnOff(uint16_t axis, int16_t on);
VYL_API int16_t VYL_MtSwLmtValue(uint16_t axis, int32_t pos, int32_t neg);
VYL_API int16_t VYL_MtGetSwLmtOnOff(uint16_t axis, int16_t* on);
VYL_API int16_t VYL_MtGetSwLmtValue(uint16_t axis, int32_t* pos, int32_t* neg);
VYL_API int16_t VYL_MtSetLmtCfg(uint16_t axis, uint16_t a, uint16_t b, uint16_t c, int16_t d);
VYL_API int16_t VYL_MtSetAlarmCfg(uint16_t axis, uint16_t a, uint16_t b);
VYL_API int16_t VYL_MtSetSafePara(uint16_t axis, const TSafePara* p);
VYL_API int16_t VYL_MtGetSafePara(uint16_t axis, TSafePara* p);
VYL_API int16_t VYL_MtSetSvOn(uint16_t axis);
VYL_API int16_t VYL_MtSetSvOff(uint16_t axis);
VYL_API int16_t VYL_MtSetSvClr(uint16_t axis, int16_t v);
VYL_API int16_t VYL_MtSetCaptSns(uint16_t axis, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_MtGetCaptSns(uint16_t axis, int16_t* a, int16_t* b, int16_t* c);
VYL_API int16_t VYL_MtSetCapt(uint16_t axis);
VYL_API int16_t VYL_MtClrCaptSts(uint16_t axis);
VYL_API int16_t VYL_MtGetCaptPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtSetAdvCaptParam(uint16_t dev, const TAdvCaptPara* p, uint16_t n);
VYL_API int16_t VYL_MtClrAdvCaptSts(uint16_t dev, int16_t idx);
VYL_API int16_t VYL_MtGetAdvCaptPos(uint16_t dev, int16_t* sts, int32_t* pos, int16_t idx);
VYL_API int16_t VYL_MtGetSts(uint16_t axis, int16_t* sts);
VYL_API int16_t VYL_MtClrError(uint16_t axis);
VYL_API int16_t VYL_MtClrErrorEx(uint16_t axis, int16_t v);
VYL_API int16_t VYL_MtClrStsByBits(uint16_t axis, uint16_t bits);
VYL_API int16_t VYL_MtGetStsPack(uint16_t axis, uint16_t n, TAxisStsPack* pack);
VYL_API int16_t VYL_MtGetStsPack8(uint16_t axis, TAxisStsPack8* pack);
VYL_API int16_t VYL_MtGetStsPack12(uint16_t axis, TAxisStsPack12* pack);
VYL_API int16_t VYL_MtGetStsPack12Ex(uint16_t axis, TAxisStsPack12Ex* pack);
VYL_API int16_t VYL_MtGetMotionIO(uint16_t axis, uint32_t* io);
VYL_API int16_t VYL_MtGetMotionIOLogical(uint16_t axis, uint32_t* io);
VYL_API int16_t VYL_MtSetStepMode(uint16_t axis, uint16_t a, uint16_t b);
VYL_API int16_t VYL_MtGetStepMode(uint16_t axis, int16_t* a, int16_t* b);
VYL_API int16_t VYL_MtSetStepFilter(uint16_t axis, uint16_t filter);
VYL_API int16_t VYL_MtGetStepFilter(uint16_t axis, uint16_t* filter);
VYL_API int16_t VYL_MtSetAxisVelFilter(uint16_t axis, uint16_t filter);
VYL_API int16_t VYL_MtGetAxisVelFilter(uint16_t axis, uint16_t* filter);
VYL_API int16_t VYL_MtSetPrfCoe(uint16_t axis, double coe);
VYL_API int16_t VYL_MtGetPrfCoe(uint16_t axis, double* coe);
VYL_API int16_t VYL_MtSetEncCoe(uint16_t axis, double coe);
VYL_API int16_t VYL_MtGetEncCoe(uint16_t axis, double* coe);
VYL_API int16_t VYL_MtPrfConfig(uint16_t axis, uint16_t a, uint16_t b, int32_t c);
VYL_API int16_t VYL_MtGetPrfConfig(uint16_t axis, int16_t* a, int16_t* b, uint32_t* c);
VYL_API int16_t VYL_MtSetPrfMode(uint16_t axis, int16_t mode);
VYL_API int16_t VYL_MtGetPrfMode(uint16_t axis, int16_t* mode);
VYL_API int16_t VYL_MtSetPtpPara(uint16_t axis, const TPtpPara* p);
VYL_API int16_t VYL_MtGetPtpPara(uint16_t axis, TPtpPara* p);
VYL_API int16_t VYL_MtSetJogPara(uint16_t axis, const TJogPara* p);
VYL_API int16_t VYL_MtGetJogPara(uint16_t axis, TJogPara* p);
VYL_API int16_t VYL_MtSetVel(uint16_t axis, double vel);
VYL_API int16_t VYL_MtGetVel(uint16_t axis, double* vel);
VYL_API int16_t VYL_MtGetPrfVel(uint16_t axis, double* vel);
VYL_API int16_t VYL_MtSetPtpTgtPos(uint16_t axis, int32_t pos);
VYL_API int16_t VYL_MtGetPtpTgtPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtGetPrfPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtGetCmdPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtGetEncPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtGetAxisPos(uint16_t axis, int32_t* pos);
VYL_API int16_t VYL_MtZeroPos(uint16_t axis);
VYL_API int16_t VYL_MtSetAxisPos(uint16_t axis, int32_t pos);
VYL_API int16_t VYL_MtSetEncPos(uint16_t axis, int32_t pos);
VYL_API int16_t VYL_MtSetPosErrLmt(uint16_t axis, int32_t limit);
VYL_API int16_t VYL_MtGetPosErrLmt(uint16_t axis, int32_t* limit);
VYL_API int16_t VYL_MtUpdate(uint16_t axis);
VYL_API int16_t VYL_MtUpdateMulti(uint16_t handle, uint32_t mask);
VYL_API int16_t VYL_MtStopMulti(uint16_t handle, uint32_t mask);
VYL_API int16_t VYL_MtStop(uint16_t axis);
VYL_API int16_t VYL_MtEstp(uint16_t axis);
VYL_API int16_t VYL_MtAbruptStop(uint16_t axis);
VYL_API int16_t VYL_MtSetAxisArrivalPara(uint16_t axis, int32_t band, int32_t time);
VYL_API int16_t VYL_MtGetAxisArrivalPara(uint16_t axis, int32_t* band, int32_t* time);
VYL_API int16_t VYL_MtSetEstopDI(uint16_t axis, uint16_t index, uint16_t sense);
VYL_API int16_t VYL_MtGetEstopDI(uint16_t axis, uint16_t* index, uint16_t* sense);
VYL_API int16_t VYL_MtSetEstopDIMask(uint16_t axis, uint32_t a, uint32_t b);
VYL_API int16_t VYL_MtGetEstopDIMask(uint16_t axis, uint32_t* a, uint32_t* b);
VYL_API int16_t VYL_MtSetPtpComparePara(uint16_t axis, uint16_t a, uint32_t b, double c);
VYL_API int16_t VYL_MtGetPtpCompareSts(uint16_t axis, uint16_t* a, uint16_t* b);
VYL_API int16_t VYL_MtGetTrapTime(uint16_t axis, double* t);
VYL_API int16_t VYL_SetDIBitRevs(uint16_t dev, uint16_t bit, uint16_t value);
VYL_API int16_t VYL_GetDIBitRevs(uint16_t dev, uint16_t bit, int16_t* value);
VYL_API int16_t VYL_SetDOBitRevs(uint16_t dev, uint16_t bit, uint16_t value);
VYL_API int16_t VYL_GetDOBitRevs(uint16_t dev, uint16_t bit, int16_t* value);
VYL_API int16_t VYL_SetDOBitAutoReverse(uint16_t dev, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_SetDOBitRevsEx(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value);
VYL_API int16_t VYL_GetDOBitRevsEx(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value);
VYL_API int16_t VYL_SetDIBitRevsEx(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value);
VYL_API int16_t VYL_GetDIBitRevsEx(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value);
VYL_API int16_t VYL_SetDIFilter(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value);
VYL_API int16_t VYL_GetDIFilter(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value);
VYL_API int16_t VYL_SetDioMapping(uint16_t dev, const uint8_t* e);
VYL_API int16_t VYL_GetAllDioMapping(uint16_t dev, uint8_t* table);
VYL_API int16_t VYL_ClrAllDioMapping(uint16_t dev);
VYL_API int16_t VYL_SetPWMPort(uint16_t dev, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_GetPWMPort(uint16_t dev, int16_t* a, int16_t* b, int16_t port);
VYL_API int16_t VYL_SetProfilePeriod(uint16_t dev, uint16_t period);
VYL_API int16_t VYL_GetProfilePeriod(uint16_t dev, uint16_t* period);

/* Homing sensor and parameters. */
VYL_API int16_t VYL_MtHomeSns(uint16_t axis, int16_t sense);
VYL_API int16_t VYL_MtGetHomeSns(uint16_t axis, int16_t* sense);
VYL_API int16_t VYL_MtGetHomePara(uint16_t axis, THomeSetting* p);
VYL_API int16_t VYL_MtSetHomePara(uint16_t axis, const THomeSetting* p);

/* Digital IO, encoders, variables and IO modules (device handle). */
VYL_API int16_t VYL_SetDO(uint16_t dev, uint16_t group, uint32_t value);
VYL_API int16_t VYL_GetDO(uint16_t dev, uint16_t group, uint32_t* value);
VYL_API int16_t VYL_SetDOBit(uint16_t dev, uint16_t bit, uint16_t value);
VYL_API int16_t VYL_SetDOGroup(uint16_t dev, uint32_t value, uint16_t group);
VYL_API int16_t VYL_SetDOGroupEx(uint16_t dev, uint32_t value, uint16_t group, uint16_t extra);
VYL_API int16_t VYL_GetDOGroup(uint16_t dev, uint32_t* value, uint16_t group);
VYL_API int16_t VYL_GetDIGroup(uint16_t dev, uint32_t* value, uint16_t group);
VYL_API int16_t VYL_GetDI(uint16_t dev, uint16_t group, uint32_t* value);
VYL_API int16_t VYL_GetDIBit(uint16_t dev, uint16_t bit, int16_t* value);
VYL_API int16_t VYL_GetDOBit(uint16_t dev, uint16_t bit, int16_t* value);
VYL_API int16_t VYL_GetEncPos(uint16_t dev, uint16_t encoder, int32_t* pos);
VYL_API int16_t VYL_SetEncPos(uint16_t dev, uint16_t encoder, int32_t pos);
VYL_API int16_t VYL_GetEncVel(uint16_t dev, uint16_t encoder, double* vel);
VYL_API int16_t VYL_SetEncMode(uint16_t dev, uint16_t encoder, uint16_t mode);
VYL_API int16_t VYL_GetEncMode(uint16_t dev, uint16_t encoder, uint16_t* mode);
VYL_API int16_t VYL_SetVar8B(uint16_t dev, uint32_t index, int64_t value);
VYL_API int16_t VYL_GetVar8B(uint16_t dev, uint32_t index, int64_t* value);
VYL_API int16_t VYL_SysSetVar8B(uint16_t dev, uint32_t index, int64_t value);
VYL_API int16_t VYL_SysGetVar8B(uint16_t dev, uint32_t index, int64_t* value);
VYL_API int16_t VYL_GetBackedVarGroup1(uint16_t dev, uint8_t* buffer);
VYL_API int16_t VYL_GetBackedVarGroup2(uint16_t dev, uint8_t* buffer);
VYL_API int16_t VYL_SetBackedVarOnOff(uint16_t dev, int16_t on);
VYL_API int16_t VYL_GetBackedVarOnOff(uint16_t dev, int16_t* on);
VYL_API int16_t VYL_GetIOModuleSts(uint16_t dev, uint32_t* sts);
VYL_API int16_t VYL_SetIOModuleEn(uint16_t dev, uint8_t enable);
VYL_API int16_t VYL_IOModuleSetEn(uint16_t dev, uint8_t module, uint16_t enable);
VYL_API int16_t VYL_IOModuleWr8Bit(uint16_t dev, uint8_t module, uint8_t offset, uint8_t value);
VYL_API int16_t VYL_IOModuleWr16Bit(uint16_t dev, uint8_t module, uint8_t offset, uint16_t value);
VYL_API int16_t VYL_IOModuleWr32Bit(uint16_t dev, uint8_t module, uint8_t offset, uint32_t value);
VYL_API int16_t VYL_IOModuleRdOut8Bit(uint16_t dev, uint8_t module, uint8_t offset, uint8_t* value);
VYL_API int16_t VYL_IOModuleRdOut16Bit(uint16_t dev, uint8_t module, uint8_t offset, uint16_t* value);
VYL_API int16_t VYL_IOModuleRdOut32Bit(uint16_t dev, uint8_t module, uint8_t offset, uint32_t* value);
VYL_API int16_t VYL_IOModuleRd8Bit(uint16_t dev, uint8_t module, uint8_t offset, uint8_t* value);
VYL_API int16_t VYL_IOModuleRd16Bit(uint16_t dev, uint8_t module, uint8_t offset, uint16_t* value);
VYL_API int16_t VYL_IOModuleRd32Bit(uint16_t dev, uint8_t module, uint8_t offset, uint32_t* value);
VYL_API int16_t VYL_IOModuleGetType(uint16_t dev, uint8_t module, int16_t* type);

/* Motion-configuration store, DAC/ADC, extended emergency-stop inputs, extended status, serial port
 * (OEM_DevUart: at most 256 bytes per transfer). */
VYL_API int16_t VYL_SaveMotionConfig(uint16_t dev, uint16_t mode);
VYL_API int16_t VYL_SetDacMode(uint16_t dev, uint16_t dac, uint16_t mode);
VYL_API int16_t VYL_GetDacMode(uint16_t dev, uint16_t dac, int16_t* mode);
VYL_API int16_t VYL_SetAdcMode(uint16_t dev, uint16_t adc, uint16_t a, uint16_t b);
VYL_API int16_t VYL_GetAdcMode(uint16_t dev, uint16_t adc, uint16_t* a, uint16_t* b);
VYL_API int16_t VYL_SetDac(uint16_t dev, uint16_t dac, int16_t value);
VYL_API int16_t VYL_GetDac(uint16_t dev, uint16_t dac, int16_t* value);
VYL_API int16_t VYL_GetAdc(uint16_t dev, uint16_t adc, int16_t* value);
VYL_API int16_t VYL_ClrEstopDIEx(uint16_t dev, uint16_t group);
VYL_API int16_t VYL_SetEstopDIEx(uint16_t dev, const TEstopDIEx* rec, int16_t group);
VYL_API int16_t VYL_GetEstopDIEx(uint16_t dev, TEstopDIEx* rec, uint16_t group);
VYL_API int16_t VYL_DevSetStsExCmdEn(uint16_t dev, uint16_t on);
VYL_API int16_t VYL_MtGetStsPackEx(uint16_t axis);
VYL_API int16_t VYL_MtGetStsEx(uint16_t axis, int16_t* sts);
VYL_API int16_t VYL_CrdGetStsEx2(uint16_t crd, int16_t* sts);
VYL_API int16_t OEM_DevUartSetPara(uint16_t dev, const TUartPara* p, uint16_t port);
VYL_API int16_t OEM_DevUartGetPara(uint16_t dev, TUartPara* p, uint16_t port);
VYL_API int16_t OEM_DevUartGetRxLen(uint16_t dev, int16_t* count, uint32_t* value, uint16_t port);
VYL_API int16_t OEM_DevUartClrRx(uint16_t dev, uint16_t port);
VYL_API int16_t OEM_DevUartOnOff(uint16_t dev, uint16_t port, uint16_t on);
VYL_API int16_t OEM_DevUartRead(uint16_t dev, uint8_t* buf, int16_t want, int16_t* got, int16_t port);
VYL_API int16_t OEM_DevUartWrite(uint16_t dev, const uint8_t* data, int16_t len, int16_t* written,
                                 int16_t port);

/* Motion-configuration files (INI form) and the EtherCAT master description. */
VYL_API int16_t VYL_SaveConfigToFile(uint16_t dev, const char* fileName);
VYL_API int16_t VYL_LoadConfigFromFile(uint16_t dev, const char* fileName);
VYL_API int16_t VYL_EcatLoadConfigFromFile(uint16_t dev, const char* fileName, int16_t master);

/* ==== Axis motion, the further families: homing, hand wheel, watchdog, PT buffer, compensation, servo
 * loop, composite moves, customer extensions, EtherCAT, block reads, laser, high-speed IO, PWM, gantry,
 * gear, follow, MultiLine and PVT. ================================================================= */

#pragma pack(push, 1)

/* PT parameters of one axis (48 bytes); the values after the first are the controller's. */
typedef struct TPtPara {
    int32_t dec;
    uint8_t data[44];
} TPtPara;

/* Linear compensation parameters of one channel (16 bytes). */
typedef struct TLinearCmpPara {
    uint16_t dimens; /* 1: one value per table point and one start position; otherwise two */
    uint16_t a, b, c;
    double d;
} TLinearCmpPara;

/* Two-dimensional compensation parameters (38 bytes); the values are the controller's. */
typedef struct TComp2DimensParam {
    uint16_t v[19];
} TComp2DimensParam;

/* Extended two-dimensional compensation parameters (60 bytes). */
typedef struct TComp2DimensParamEx {
    int16_t oC, oT, chnT, d1, d2, src, lev, err, oZone, vib;
    int32_t gTm, minTm;
    uint8_t reserved[32];
} TComp2DimensParamEx;

/* Extended two-dimensional compensation status (32 bytes). */
typedef struct TComp2DimensStsEx {
    int16_t s, resv;
    int32_t free, used, out;
    uint8_t reserved[16];
} TComp2DimensStsEx;

/* X-dimension compensation parameters (40 bytes). */
typedef struct TCompXDimensPara {
    int16_t dimens; /* 1: one value per point; 2 or more: two */
    uint16_t axMask;
    int16_t src;
    uint16_t outCnts;
    int16_t outType[3];
    int16_t outChnType[3];
    uint16_t outIndex[3];
    int16_t outStLevel[3];
    int16_t outGateTime[3];
    int16_t errZone;
} TCompXDimensPara;

/* High-speed one-dimensional compensation parameters (20 bytes). */
typedef struct TCompHs1DimensPara {
    int16_t dir, o1Sl, o2sl;
    uint8_t b0, b1;
    int32_t o1w, o2w, o2d;
} TCompHs1DimensPara;

/* Header of a two-dimensional compensation grid (32 bytes): cnt0 x cnt1 points of 12 bytes follow. */
typedef struct T2DCompTableHeader {
    int16_t cnt0, cnt1; /* grid counts */
    int32_t ps0, ps1;   /* start positions, pulses */
    int32_t stp0, stp1; /* steps, pulses */
    uint8_t reserved[12];
} T2DCompTableHeader;

typedef struct T2DCompTablePoint {
    uint8_t data[12];
} T2DCompTablePoint;

/* Closed-loop DAC settings (6 bytes, the controller's). */
typedef struct TCloseLoopDac {
    uint8_t data[6];
} TCloseLoopDac;

/* One PID set (28 bytes). */
typedef struct TPidPara {
    float kp, ki, kd, kvff;
    int32_t il, dl;
    int16_t outLmt;
    uint8_t reserved[2];
} TPidPara;

/* Motion protection, modes 0 and 1 (48 bytes). */
typedef struct TMvProtectPara {
    int16_t crd, crd2;
    int16_t ax, ax2;
    int16_t dir;
    uint16_t dir2;
    int32_t org, mvP, sf;
    double acc, v;
    int16_t stop;
    uint8_t reserved[6];
} TMvProtectPara;

/* Point-to-point moves of up to eight axes in one frame (376 bytes); entry k belongs to the k-th axis. */
typedef struct TPtpPack8 {
    int16_t a, b;
    uint8_t reserved[4];
    double acc[8], dec[8], sVel[8], eVel[8], maxVel[8];
    int16_t smth[8];
    int32_t pos[8];
} TPtpPack8;

/* Two-stage point-to-point move (88 bytes): the velocity changes at tpos. */
typedef struct TTwoStagePara {
    double acc;      /* first stage */
    double dec;      /* first stage */
    double startVel;
    double value4;   /* 0 in every form this library builds */
    double vel;      /* first stage */
    int32_t tpos;    /* switching position, pulses */
    int16_t zero44;
    int16_t smooth;
    int16_t dirCode; /* 2 or 3 */
    int16_t zero50, zero52;
    int16_t form;
    double prm1[4];  /* second stage */
} TTwoStagePara;

/* Two-speed move description (64 bytes). */
typedef struct TOemTwoSpeed {
    double sv, hv, ha, hd, lv;
    union {
        double lD; /* high-to-low: low deceleration */
        double la; /* low-to-high: low acceleration */
    };
    int32_t hDist, lDist;
    uint16_t smth;
    uint8_t reserved[6];
} TOemTwoSpeed;

/* Three-stage move description (88 bytes). */
typedef struct TOem3Stage {
    double sv, v1, a1, d1, v2, v3, a3, d3;
    int32_t dist1, dist2, dist3;
    uint8_t reserved[4];
    uint16_t smth;
    uint8_t reserved2[6];
} TOem3Stage;

/* One unit of the laser parameter table (72 bytes). */
typedef struct TOemLaserUnit {
    double gtm;
    uint32_t mf;
    int16_t gd, k, dot;
    uint16_t low;
    int16_t acc, dec, yC;
    uint16_t yA;
    uint32_t on, off, min, max, sdy;
    double ovr;
    int16_t fT;
    uint8_t reserved[14];
} TOemLaserUnit;

/* Laser power over coordinate velocity (528 bytes): cnt pairs t[i], p[i]. */
typedef struct TOemCrdVelCompTable {
    uint16_t cnt;
    int16_t md;
    uint8_t reserved[12];
    float t[64];
    float p[64];
} TOemCrdVelCompTable;

/* Drive-side homing parameters of an EtherCAT axis (16 bytes). */
typedef struct TEcatHomePara {
    uint8_t method;
    uint8_t reserved[3];
    uint32_t a, b, c;
} TEcatHomePara;

/* Time-array power profile (162 bytes). */
typedef struct TLaserPower {
    int16_t t[40]; /* times */
    int16_t p[40]; /* powers */
    int16_t count; /* entries used */
} TLaserPower;

/* Time-array parameters (32 bytes). */
typedef struct TTimeArrayPara {
    int16_t pwne, oTp, oCh, revs;
    int32_t perid;
    uint32_t wid, dist, min;
    int16_t src, msk, en;
    uint8_t reserved[2];
} TTimeArrayPara;

/* High-speed IO configuration (48 bytes). */
typedef struct TSHIOPara {
    int16_t arry, outm, src, msk;
    double delay;
    double gtime;
    int32_t dist, rev1, rev2;
    uint8_t reserved[12];
} TSHIOPara;

/* Advanced buffered-IO parameters (52 bytes). */
typedef struct TAdvBufIoPara {
    int16_t oType, oGroup, oIndex, oSns, pulseMode;
    uint8_t reserved[2];
    uint32_t pulseOnTime, pulseOffTime;
    uint8_t reserved2[32];
} TAdvBufIoPara;

/* PVT parameters of one axis (56 bytes). */
typedef struct TPvtPara {
    double eAcc, sAcc;
    uint8_t reserved[16];
    uint32_t md;   /* mode */
    uint32_t loop; /* loop count */
    uint8_t reserved2[16];
} TPvtPara;

#pragma pack(pop)

/* Homing, hand wheel, watchdog, PT buffer (PT push: at most 106 points; PT start: at most 15 axes). */
VYL_API int16_t VYL_MtGetHomeSts(uint16_t axis, int16_t* sts);
VYL_API int16_t VYL_MtGetHomeError(uint16_t axis, uint32_t* error);
VYL_API int16_t VYL_MtHome(uint16_t axis);
VYL_API int16_t VYL_MtTryHome(uint16_t axis);
VYL_API int16_t VYL_MtHomeStop(uint16_t axis);
VYL_API int16_t VYL_ClrHandWheel(uint16_t dev);
VYL_API int16_t VYL_SetHandWheel(uint16_t dev, uint16_t a, double b, double c, double d);
VYL_API int16_t VYL_SetHandWheelInput(uint16_t dev, int16_t input);
VYL_API int16_t VYL_SetHandWheelRatio(uint16_t dev, double ratio);
VYL_API int16_t VYL_SetWatchDog(uint16_t dev, uint32_t a, uint16_t b, uint16_t c, uint32_t d);
VYL_API int16_t VYL_GetWatchDog(uint16_t dev, uint32_t* a, int16_t* b, int16_t* c, uint32_t* d);
VYL_API int16_t VYL_MtPtSetStatic(uint16_t axis, uint16_t a, uint32_t b);
VYL_API int16_t VYL_MtPtGetStatic(uint16_t axis, int16_t* a, uint32_t* b);
VYL_API int16_t VYL_MtPtGetSpace(uint16_t axis, int16_t* a, int16_t* b);
VYL_API int16_t VYL_MtPtPush(uint16_t axis, int16_t n, const double* a, const int32_t* b, const int16_t* c);
VYL_API int16_t VYL_MtPtBufClr(uint16_t axis);
VYL_API int16_t VYL_MtPtStartMtn(uint16_t handle, uint16_t n, const uint16_t* list);
VYL_API int16_t VYL_MtPtStartMtnEx(uint16_t handle, uint16_t a, uint16_t b);
VYL_API int16_t VYL_MtPtSetPara(uint16_t axis, const TPtPara* p);

/* Compensation tables (device handle unless named axis). */
VYL_API int16_t VYL_LinearCompSetParam(uint16_t dev, uint16_t dimens, uint16_t a, uint16_t b, int16_t c,
                                       double d, int16_t chn);
VYL_API int16_t VYL_LinearCompGetParam(uint16_t dev, TLinearCmpPara* p, uint16_t chn);
/* n at most 252 values. */
VYL_API int16_t VYL_LinearCompSetData(uint16_t dev, const int32_t* start, const int32_t* table, uint32_t n,
                                      uint16_t chn);
VYL_API int16_t VYL_LinearCompInterval(uint16_t dev, const uint32_t* a, uint32_t b, uint32_t c, int16_t d);
VYL_API int16_t VYL_LinearCompOnOff(uint16_t dev, uint16_t a, uint16_t b);
VYL_API int16_t VYL_LinearCompStatus(uint16_t dev, uint16_t* a, uint16_t* b, int16_t chn);
VYL_API int16_t VYL_Comp2DimensSetParam(uint16_t dev, uint16_t chn, const TComp2DimensParam* p, uint16_t x);
VYL_API int16_t VYL_Comp2DimensGetParam(uint16_t dev, uint16_t chn, TComp2DimensParam* p, uint16_t x);
VYL_API int16_t VYL_Comp2DimensSetParamEx(uint16_t dev, int16_t chn, const TComp2DimensParamEx* p, uint16_t x);
VYL_API int16_t VYL_Comp2DimensGetParamEx(uint16_t dev, uint16_t chn, TComp2DimensParamEx* p, uint16_t x);
/* pos holds 2n values, n 0..128. */
VYL_API int16_t VYL_Comp2DimensSetData(uint16_t dev, uint16_t chn, const int32_t* pos, uint16_t n, int16_t x);
VYL_API int16_t VYL_Comp2DimensOnoff(uint16_t dev, uint16_t grp, uint16_t onoff, uint16_t x);
VYL_API int16_t VYL_Comp2DimensStatus(uint16_t dev, uint16_t chn, int16_t* a, int16_t* b, int16_t x);
VYL_API int16_t VYL_Comp2DimensStatusEx(uint16_t dev, uint16_t chn, TComp2DimensStsEx* sts, uint16_t x);
VYL_API int16_t VYL_CompXDimensSetParam(uint16_t dev, const TCompXDimensPara* p, uint16_t chn);
VYL_API int16_t VYL_CompXDimensGetParam(uint16_t dev, TCompXDimensPara* p, uint16_t chn);
VYL_API int16_t VYL_CompXDimensSetData(uint16_t dev, const int32_t* data, int16_t n, uint16_t chn);
VYL_API int16_t VYL_CompXDimensOnoff(uint16_t dev, uint16_t onOff, uint16_t chn);
VYL_API int16_t VYL_CompXDimensSetCmpOutMode(uint16_t dev, uint16_t outMode, uint16_t chn);
VYL_API int16_t VYL_CompXDimensStatus(uint16_t dev, uint16_t* a, uint16_t* b, uint16_t chn);
VYL_API int16_t VYL_MtEnableLeadScrew(uint16_t axis, int16_t on);
/* n 1..512 entries in each of t1 and t2; span at least 1. */
VYL_API int16_t VYL_MtSetLeadScrewCompPara(uint16_t axis, int16_t n, int32_t a, int32_t span, const int16_t* t1,
                                           const int16_t* t2);
VYL_API int16_t VYL_CompHs1DimensSetParam(uint16_t dev, const TCompHs1DimensPara* p, uint16_t chn);
VYL_API int16_t VYL_CompHs1DimensGetParam(uint16_t dev, TCompHs1DimensPara* p, uint16_t chn);
VYL_API int16_t VYL_CompHs1DimensSetData(uint16_t dev, const int32_t* data, int16_t n, uint16_t chn);
VYL_API int16_t VYL_CompHs1DimensOnOff(uint16_t dev, uint16_t a, uint16_t b);
VYL_API int16_t VYL_CompHs1DimensStatus(uint16_t dev, int16_t* a, int16_t* b, int16_t* c, int16_t* d,
                                        int16_t chn);
VYL_API int16_t VYL_MtSetBacklash(uint16_t axis, int32_t compValue, double compDelta, int32_t compDir);
VYL_API int16_t VYL_MtGetBacklash(uint16_t axis, int32_t* compValue, double* compDelta, int32_t* compDir);
VYL_API int16_t VYL_MtSetAxisDampCompParam(uint16_t axis, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_Set2DCompensationTable(uint16_t dev, uint16_t idx, const T2DCompTableHeader* header,
                                           const T2DCompTablePoint* points);
/* points must hold cnt0 x cnt1 points of the header the controller returns. */
VYL_API int16_t VYL_Get2DCompensationTable(uint16_t dev, uint16_t idx, T2DCompTableHeader* header,
                                           T2DCompTablePoint* points);
VYL_API int16_t VYL_Set2DCompensation(uint16_t dev, const int16_t* rec);
VYL_API int16_t VYL_Get2DCompensation(uint16_t dev, int16_t* rec);

/* Servo loop, motion protection, one-frame and multi-axis moves. */
VYL_API int16_t VYL_MtSetCloseLoopDac(uint16_t axis, const TCloseLoopDac* p);
VYL_API int16_t VYL_MtGetCloseLoopDac(uint16_t axis, TCloseLoopDac* p);
VYL_API int16_t VYL_MtSetCtrlMode(uint16_t axis, int16_t mode);
VYL_API int16_t VYL_MtGetCtrlMode(uint16_t axis, int16_t* mode);
VYL_API int16_t VYL_MtSetPIDPara(uint16_t axis, uint16_t idx, const TPidPara* p);
VYL_API int16_t VYL_MtGetPIDPara(uint16_t axis, uint16_t idx, TPidPara* p);
VYL_API int16_t VYL_MtSetPIDIndex(uint16_t axis, int16_t idx);
VYL_API int16_t VYL_MtGetPIDIndex(uint16_t axis, int16_t* idx);
VYL_API int16_t VYL_MtSetPosErrAction(uint16_t axis, int16_t action);
VYL_API int16_t VYL_MtGetPosErrAction(uint16_t axis, int16_t* action);
VYL_API int16_t VYL_SetMvProtect(uint16_t dev, uint16_t groupNo, uint16_t mode);
VYL_API int16_t VYL_DelMvProtect(uint16_t dev, uint16_t groupNo);
VYL_API int16_t VYL_GetMvProtectSts(uint16_t dev, uint16_t groupNo, int16_t* sts);
VYL_API int16_t VYL_SetMvProtectMode01Para(uint16_t dev, uint16_t groupNo, const TMvProtectPara* p);
VYL_API int16_t VYL_GetMvProtectMode01Para(uint16_t dev, uint16_t groupNo, TMvProtectPara* p);
VYL_API int16_t VYL_MtMoveJog(uint16_t axis, double a, double b, double c, int16_t d, int16_t e);
VYL_API int16_t VYL_MtMovePtpAbs(uint16_t axis, double acc, double dec, double sVel, double eVel, double maxVel,
                                 int16_t smth, int32_t pos);
VYL_API int16_t VYL_MtMovePtpRel(uint16_t axis, double acc, double dec, double sVel, double eVel, double maxVel,
                                 int16_t smth, int32_t pos);
VYL_API int16_t VYL_MtMovePtpAbsPack8(uint16_t handle, const TPtpPack8* p);
VYL_API int16_t VYL_MtMovePtpRelPack8(uint16_t handle, const TPtpPack8* p);
VYL_API int16_t VYL_MtMovePtpAbsTwoStage(uint16_t axis, const TTwoStagePara* p);
/* Straight-line move of the axes selected by mask (bits 0..15 = axes 0..15); targets holds one entry
 * per selected axis in ascending order. */
VYL_API int16_t VYL_MtMultiMoveAbs(uint16_t dev, int16_t mask, double acc, double dec, double startVel,
                                   double endVel, double maxVel, uint16_t smooth, const int32_t* targets);

/* Customer extensions. */
VYL_API int16_t OEM_MtStopEx(uint16_t axis, double dec);
VYL_API int16_t OEM_PtpSync(uint16_t dev, uint16_t mask, const uint32_t* values);
VYL_API int16_t OEM_SHIOGetGatePulseSts(uint16_t dev, uint32_t* a, uint32_t* b, int16_t idx);
VYL_API int16_t OEM_MtSetMinEventTime(uint16_t axis, uint16_t a, uint16_t b, uint16_t c, int16_t d);
VYL_API int16_t OEM_MtGetMinEventTime(uint16_t axis, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d);
/* count 0..40 groups of 24 bytes. */
VYL_API int16_t OEM_Comp2DimensSetDataGroup(uint16_t dev, uint16_t chn, const uint8_t* groups, int16_t count,
                                            int16_t x);
VYL_API int16_t OEM_LaserSetParamTableIdx(uint16_t dev, uint16_t a, uint16_t b);
VYL_API int16_t OEM_LaserSetParamTableUnit(uint16_t dev, uint16_t idx, const TOemLaserUnit* unit);
VYL_API int16_t OEM_LaserGetParamTableUnit(uint16_t dev, uint16_t idx, TOemLaserUnit* unit);
VYL_API int16_t OEM_LaserSetCrdVelCompTable(uint16_t dev, const TOemCrdVelCompTable* table, uint16_t crd);
VYL_API int16_t OEM_LaserGetCrdVelCompTable(uint16_t dev, TOemCrdVelCompTable* table, uint16_t crd);
VYL_API int16_t OEM_LaserCrdVelCompOnOff(uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t d);
VYL_API int16_t OEM_MtGetEstopDITrigSts(uint16_t axis, int16_t* a, int16_t* b);
VYL_API int16_t OEM_MtPvtMoveHighToLow(uint16_t axis, const TOemTwoSpeed* desc);
VYL_API int16_t OEM_MtPvtMoveLowToHigh(uint16_t axis, const TOemTwoSpeed* desc);
VYL_API int16_t OEM_MtPvt3Stage(uint16_t axis, const TOem3Stage* desc);
/* Data acquisition by the controller-side application (user-command channel; no log line). */
VYL_API int16_t OEMZK_SetConfig(uint16_t dev, const uint8_t* cfg, uint16_t x); /* 48 bytes */
VYL_API int16_t OEMZK_GetConfig(uint16_t dev, uint8_t* cfg, uint16_t x);       /* 48 bytes */
VYL_API int16_t OEMZK_Clear(uint16_t dev, uint16_t x);
VYL_API int16_t OEMZK_OnOff(uint16_t dev, uint16_t a, uint16_t b);
VYL_API int16_t OEMZK_GetSts(uint16_t dev, uint16_t* s, uint32_t* a, uint32_t* b, uint16_t x);
/* n 0..1320 bytes wanted; *count gets the bytes copied to data. */
VYL_API int16_t OEMZK_GetData(uint16_t dev, int16_t n, uint16_t* count, uint8_t* data, uint16_t x);
VYL_API int16_t OEMZK_ZeroPos(uint16_t dev, uint16_t a, uint16_t b, uint16_t c);

/* EtherCAT master, slaves and drive axes. */
VYL_API int16_t VYL_EcatStart(uint16_t dev);
VYL_API int16_t VYL_EcatStop(uint16_t dev);
VYL_API int16_t VYL_EcatGetSts(uint16_t dev, uint16_t* sts);
VYL_API int16_t VYL_EcatGetResource(uint16_t dev, int16_t* a, int16_t* b, int16_t* c);
VYL_API int16_t VYL_EcatIOSetOutput(uint16_t dev, uint16_t devId, const uint8_t* data, uint16_t offset,
                                    int16_t byteCnt);
VYL_API int16_t VYL_EcatIOGetOutput(uint16_t dev, uint16_t devId, uint8_t* data, uint16_t offset,
                                    uint16_t byteCnt);
VYL_API int16_t VYL_EcatIOGetInput(uint16_t dev, uint16_t devId, uint8_t* data, uint16_t offset,
                                   uint16_t byteCnt);
VYL_API int16_t VYL_EcatSdoRead(uint16_t dev, uint16_t devId, uint16_t idx, uint8_t subIdx, uint32_t len,
                                uint8_t* val, uint32_t* result);
VYL_API int16_t VYL_EcatSdoWrite(uint16_t dev, int16_t devId, uint16_t idx, uint8_t subIdx, uint32_t len,
                                 const uint8_t* val, uint32_t* result);
VYL_API int16_t VYL_EcatGetSaveInfo(uint16_t dev, uint16_t a, uint16_t b, uint8_t* info); /* 460 bytes */
VYL_API int16_t VYL_EcatAxisSetMode(uint16_t axis, uint16_t mode);
VYL_API int16_t VYL_EcatAxisGetMode(uint16_t axis, uint8_t* mode);
VYL_API int16_t VYL_EcatAxisGetErrorCode(uint16_t axis, uint16_t* code);
VYL_API int16_t VYL_EcatAxisGetDi(uint16_t axis, uint32_t* di);
VYL_API int16_t VYL_EcatSetHomePara(uint16_t axis, const TEcatHomePara* p);
VYL_API int16_t VYL_EcatGetHomePara(uint16_t axis, TEcatHomePara* p);
VYL_API int16_t VYL_EcatStartHome(uint16_t axis, uint32_t method, double a, double b, double c, double d);
VYL_API int16_t VYL_EcatStopHome(uint16_t axis);
VYL_API int16_t VYL_EcatGetHomeSts(uint16_t axis, uint8_t* sts);

/* Block reads of up to 16 consecutive axes with the controller clock (clk may be null), analog bias
 * and limits, multi-channel voltages, input reversal counters, raw inputs, output mask, repeated
 * capture, interrupt timing, input shaping. */
VYL_API int16_t VYL_MtGetStsMulti(uint16_t axis, uint16_t* sts, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetPrfModeMulti(uint16_t axis, int16_t* mode, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisPrfPosMulti(uint16_t axis, int32_t* pos, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisPrfVelMulti(uint16_t axis, double* vel, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisPrfAccMulti(uint16_t axis, double* acc, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisEncPosMulti(uint16_t axis, int32_t* pos, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisEncVelMulti(uint16_t axis, double* vel, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisEncAccMulti(uint16_t axis, double* acc, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_MtGetAxisErrorMulti(uint16_t axis, int32_t* err, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_GetEncPosMulti(uint16_t dev, uint16_t first, int32_t* pos, int16_t count, uint32_t* clk);
VYL_API int16_t VYL_SetDacBias(uint16_t dev, uint16_t dac, uint16_t bias);
VYL_API int16_t VYL_GetDacBias(uint16_t dev, uint16_t dac, int16_t* bias);
VYL_API int16_t VYL_SetDacLmt(uint16_t dev, uint16_t dac, uint16_t a, uint16_t b);
VYL_API int16_t VYL_GetDacLmt(uint16_t dev, uint16_t dac, uint16_t* a, uint16_t* b);
VYL_API int16_t VYL_GetClock(uint16_t dev, uint32_t* a, uint32_t* b);
VYL_API int16_t VYL_GetDiReverseCount(uint16_t dev, uint16_t a, uint16_t b, uint32_t* revs, int16_t count);
VYL_API int16_t VYL_SetDiReverseCount(uint16_t dev, uint16_t a, uint16_t b, const uint32_t* revs,
                                      int16_t count);
VYL_API int16_t VYL_GetDIRawFlag(uint16_t dev, uint16_t a, uint16_t b, uint16_t raw, uint32_t* value);
VYL_API int16_t VYL_GetDIRaw(uint16_t dev, uint16_t a, uint16_t b, uint32_t* value);
VYL_API int16_t VYL_GetDIEx(uint16_t dev, uint16_t a, uint16_t b, uint32_t* value);
VYL_API int16_t VYL_SetDOMask(uint16_t dev, uint32_t value, uint32_t mask, uint16_t a, int16_t b);
VYL_API int16_t VYL_GetDOEx(uint16_t dev, uint16_t a, uint16_t b, uint32_t* value);
VYL_API int16_t VYL_SetDacVoltageMulti(uint16_t dev, uint16_t first, int16_t count, const double* volts);
VYL_API int16_t VYL_GetAdcVoltageMulti(uint16_t dev, uint16_t first, int16_t count, double* volts);
VYL_API int16_t VYL_GetDacVoltageMulti(uint16_t dev, uint16_t first, int16_t count, double* volts);
VYL_API int16_t VYL_MtSetCaptRepeat(uint16_t axis, uint16_t n);
VYL_API int16_t VYL_MtGetCaptRepeatStatus(uint16_t axis, int16_t* sts);
VYL_API int16_t VYL_MtGetCaptRepeatPosMulti(uint16_t axis, int32_t* pos, uint16_t start, int16_t count);
VYL_API int16_t VYL_GetInterruptTime(uint16_t dev, double* a, double* b);
VYL_API int16_t VYL_GetInterruptTimeMax(uint16_t dev, double* a, double* b);
VYL_API int16_t VYL_CrdGetStsEx(uint16_t crd, int16_t* sts, uint32_t* value);
VYL_API int16_t VYL_MtSetAxisInputShaping(uint16_t axis, uint16_t a, uint16_t b, double c);

/* Laser, high-speed IO, PWM and advanced buffered IO (device handle). */
VYL_API int16_t VYL_SetLaserMode(uint16_t dev, int16_t mode);
VYL_API int16_t VYL_LaserSetMode(uint16_t dev, uint16_t mode, uint16_t ch);
VYL_API int16_t VYL_LaserSetFollowParam(uint16_t dev, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_LaserSetOutputType(uint16_t dev, uint16_t type, uint16_t a, uint32_t b, int16_t ch);
VYL_API int16_t VYL_LaserSetOutputTypeEx(uint16_t dev, uint16_t type, uint16_t a, double b, int16_t ch);
VYL_API int16_t VYL_LaserSetPower(uint16_t dev, uint32_t power, uint16_t ch);
VYL_API int16_t VYL_LaserSetPowerEx(uint16_t dev, double power, uint16_t ch);
VYL_API int16_t VYL_LaserGetPower(uint16_t dev, double* power, uint16_t ch);
VYL_API int16_t VYL_LaserOnOff(uint16_t dev, uint16_t on, uint16_t ch);
VYL_API int16_t VYL_LaserGetOnOff(uint16_t dev, int16_t* on, uint16_t ch);
VYL_API int16_t VYL_LaserSetParam(uint16_t dev, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                  int16_t ch);
VYL_API int16_t VYL_LaserGetParam(uint16_t dev, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d, uint32_t* e,
                                  uint16_t ch);
VYL_API int16_t VYL_LaserSetTimeArrayPower(uint16_t dev, uint16_t ch, const TLaserPower* p);
VYL_API int16_t VYL_LaserTimeArrayExe(uint16_t dev, uint16_t group, uint16_t ch);
VYL_API int16_t VYL_LaserSetTimeArrayPara(uint16_t dev, const TTimeArrayPara* p, uint16_t ch);
/* xCount and yCount 2..10; table holds xCount x yCount values row by row. */
VYL_API int16_t VYL_SetLaserPowerCmpTable(uint16_t dev, uint16_t tableNo, const int32_t* x, const int32_t* y,
                                          int16_t xCount, int16_t yCount, uint32_t powerMin, uint32_t powerMax,
                                          const int32_t* table, int16_t chn);
VYL_API int16_t VYL_StartLaserPowerComp(uint16_t dev, const int16_t* ax, uint16_t chn);
VYL_API int16_t VYL_StopLaserPowerComp(uint16_t dev, uint16_t chn);
VYL_API int16_t VYL_SHIOConfigPara(uint16_t dev, const TSHIOPara* p, uint16_t ch);
VYL_API int16_t VYL_SHIOChangeAxisMask(uint16_t dev, uint16_t mask, uint16_t ch);
VYL_API int16_t VYL_SHIOGateOn(uint16_t dev, uint16_t ch);
VYL_API int16_t VYL_SHIOGateOff(uint16_t dev, uint16_t ch);
VYL_API int16_t VYL_SHIOTriggerOn(uint16_t dev, double a, double b, uint16_t ch);
VYL_API int16_t VYL_SHIOTriggerOnOld(uint16_t dev, double a, double b);
VYL_API int16_t VYL_SHIOTriggerOff(uint16_t dev, uint16_t ch);
VYL_API int16_t VYL_SHIOGatePulse(uint16_t dev, double gateTime, double gateFrq, uint32_t outCount, int16_t ch);
VYL_API int16_t VYL_SHIOEnableMinFrq(uint16_t dev, uint32_t frq, uint16_t ch);
VYL_API int16_t VYL_SHIODisableMinFrq(uint16_t dev, uint16_t ch);
VYL_API int16_t VYL_SetPwmToGate(uint16_t dev, uint16_t a, uint16_t b, uint16_t c);
VYL_API int16_t VYL_PwmPulseOut(uint16_t dev, double a, double b, uint32_t c, int16_t ch);
VYL_API int16_t VYL_AdvBufIoSetParam(uint16_t dev, const TAdvBufIoPara* p, uint16_t ch);
VYL_API int16_t VYL_AdvBufIoGetParam(uint16_t dev, TAdvBufIoPara* p, uint16_t ch);
VYL_API int16_t VYL_AdvBufIoOut(uint16_t dev, uint32_t value, uint16_t ch);
VYL_API int16_t VYL_AdvBufIoGetPulseCnt(uint16_t dev, uint32_t* count, uint16_t ch);

/* Gantry, gear, follow (lists of 0..8 axes), MultiLine, PVT (at most 40 points a block). */
VYL_API int16_t VYL_SetGantryMaster(uint16_t axis, uint16_t group);
VYL_API int16_t VYL_SetGantrySlave(uint16_t axis, uint16_t group, uint16_t option);
VYL_API int16_t VYL_DelGantryGroup(uint16_t axis, uint16_t group);
VYL_API int16_t VYL_MtGearSetDir(uint16_t axis, int16_t dir);
VYL_API int16_t VYL_MtGearGetDir(uint16_t axis, int16_t* dir);
VYL_API int16_t VYL_MtGearSetMaster(uint16_t axis, uint16_t master, uint16_t source);
VYL_API int16_t VYL_MtGearGetMaster(uint16_t axis, int16_t* master, int16_t* source);
VYL_API int16_t VYL_MtGearSetRatio(uint16_t axis, int32_t a, int32_t b, int32_t c);
VYL_API int16_t VYL_MtGearGetRatio(uint16_t axis, int32_t* a, int32_t* b, int32_t* c);
VYL_API int16_t VYL_MtGearStartMtn(uint16_t axis, int16_t count, const uint16_t* list);
VYL_API int16_t VYL_MtFollowSetDir(uint16_t axis, int16_t dir);
VYL_API int16_t VYL_MtFollowGetDir(uint16_t axis, int16_t* dir);
VYL_API int16_t VYL_MtFollowSetMaster(uint16_t axis, uint16_t master, uint16_t source);
VYL_API int16_t VYL_MtFollowGetMaster(uint16_t axis, int16_t* master, int16_t* source);
VYL_API int16_t VYL_MtFollowSetLoopCount(uint16_t axis, uint32_t count);
VYL_API int16_t VYL_MtFollowGetLoopCount(uint16_t axis, uint32_t* count);
VYL_API int16_t VYL_MtFollowSetEvent(uint16_t axis, uint16_t event, uint16_t sense, uint32_t value);
VYL_API int16_t VYL_MtFollowGetEvent(uint16_t axis, int16_t* event, int16_t* sense, uint32_t* value);
VYL_API int16_t VYL_MtFollowGetSpace(uint16_t axis, int16_t* space, uint16_t fifo);
VYL_API int16_t VYL_MtFollowPushData(uint16_t axis, int32_t masterSegment, double slavePos, uint16_t type,
                                     int16_t fifo);
VYL_API int16_t VYL_MtFollowClear(uint16_t axis, uint16_t fifo);
VYL_API int16_t VYL_MtFollowStart(uint16_t axis, int16_t count, const uint16_t* list);
VYL_API int16_t VYL_MtFollowSwitch(uint16_t axis, int16_t count, const uint16_t* list);
VYL_API int16_t VYL_MultiLineOpen(uint16_t dev, uint16_t index, uint16_t* handle);
VYL_API int16_t VYL_MultiLineClose(uint16_t* handle);
VYL_API int16_t VYL_MultiLineSetSysPara(uint16_t handle, const uint16_t* list, int16_t count);
/* list holds 16 entries; *count gets the entries copied (at most 16). */
VYL_API int16_t VYL_MultiLineGetSysPara(uint16_t handle, uint16_t* list, int16_t* count, int16_t* second);
VYL_API int16_t VYL_MultiLineDelete(uint16_t handle);
VYL_API int16_t VYL_MultiLineSetOverRide(uint16_t handle, double ratio);
VYL_API int16_t VYL_MultiLineGetOverRide(uint16_t handle, double* ratio);
VYL_API int16_t VYL_MultiLineStart(uint16_t handle);
VYL_API int16_t VYL_MultiLineStop(uint16_t handle, int16_t mode);
VYL_API int16_t VYL_MultiLineGetUserID(uint16_t handle, uint32_t* id);
VYL_API int16_t VYL_MultiLineGetDataSpace(uint16_t handle, uint32_t* space);
VYL_API int16_t VYL_MultiLineClrData(uint16_t handle);
VYL_API int16_t VYL_MultiLineGetSts(uint16_t handle, int16_t* sts, int16_t* err);
VYL_API int16_t VYL_MultiLineAddMoveData(uint16_t handle, const double* target, double vel, double acc,
                                         double dec, double ve, double b, int32_t userId);
VYL_API int16_t VYL_MultiLineGetPrfVel(uint16_t handle, double* vel);
VYL_API int16_t VYL_MultiLineClrErr(uint16_t handle);
VYL_API int16_t VYL_MtPvtSetPara(uint16_t axis, const TPvtPara* p);
VYL_API int16_t VYL_MtPvtGetPara(uint16_t axis, TPvtPara* p);
VYL_API int16_t VYL_MtPvtBufClr(uint16_t axis);
VYL_API int16_t VYL_MtPvtStartMtn(uint16_t axis, uint16_t count, const uint16_t* list);
VYL_API int16_t VYL_MtPvtData(uint16_t axis, int16_t count, const double* pos, const double* vel,
                              const double* time);
VYL_API int16_t VYL_MtPvtBufGetSpace(uint16_t axis, int16_t* space, int16_t* used);

/* Buffered laser, high-speed IO, advanced IO, emergency-stop input and stop steps of a coordinate system
 * (crd handle): planned on the host while the crd's look-ahead is on, else queued by the controller. */
VYL_API int16_t VYL_CrdBufLaserSetFollow(uint16_t crd, uint32_t segNo, double follow, uint16_t value, int16_t ch);
VYL_API int16_t VYL_CrdBufLaserOnOff(uint16_t crd, uint32_t segNo, uint16_t on, uint16_t ch);
VYL_API int16_t VYL_CrdBufLaserPower(uint16_t crd, uint32_t segNo, uint32_t power, uint16_t ch);
VYL_API int16_t VYL_CrdBufLaserSetParam(uint16_t crd, uint32_t segNo, uint32_t a, uint32_t b, uint32_t c,
                                        uint32_t d, uint32_t e, uint16_t ch);
VYL_API int16_t VYL_CrdBufLaserTimeArrayExe(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t ch);
VYL_API int16_t VYL_CrdBufSHIOConfigPara(uint16_t crd, uint32_t segNo, const TSHIOPara* p, uint16_t ch);
VYL_API int16_t VYL_CrdBufSHIOChangeAxisMask(uint16_t crd, uint32_t segNo, uint16_t mask, uint16_t ch);
VYL_API int16_t VYL_BufSHIOGateOn(uint16_t crd, uint32_t segNo, uint16_t ch);
VYL_API int16_t VYL_BufSHIOGateOff(uint16_t crd, uint32_t segNo, uint16_t ch);
VYL_API int16_t VYL_CrdBufSHIOSetMinFrq(uint16_t crd, uint32_t segNo, uint32_t frq, uint16_t ch);
VYL_API int16_t VYL_CrdBufSHIOClrMinFrq(uint16_t crd, uint32_t segNo, uint16_t ch);
VYL_API int16_t VYL_CrdBufSHIOSetParam(uint16_t crd, uint32_t segNo, double delay, double gateTime,
                                       double gateDistance, int16_t ch);
VYL_API int16_t VYL_CrdBufSHIOGatePulse(uint16_t crd, uint32_t segNo, double gateTime, double gateFrq,
                                        int32_t outCount, uint16_t ch);
VYL_API int16_t VYL_CrdAdvBufIoOnAfterLen(uint16_t crd, uint32_t segNo, uint32_t len, uint32_t value, int16_t ch);
VYL_API int16_t VYL_CrdAdvBufIoOffBeforeLen(uint16_t crd, uint32_t segNo, uint32_t len, uint16_t ch);
VYL_API int16_t VYL_CrdBufSetEstopDI(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t index, int16_t sense);
VYL_API int16_t VYL_CrdBufEstopDIExOnOff(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t on);
VYL_API int16_t VYL_CrdBufStopMtn(uint16_t crd, uint32_t segNo, int16_t crdIdx);

/* ==== end of the further axis-motion families ===================================================== */

/* ---- Coordinated motion -------------------------------------------------------------------------- */
/* A coordinate system (crd) is a group of up to four axes of one controller moving along one path;
 * each device has two. Positions are in pulses, velocities in pulses/ms, accelerations in pulses/ms². */

#pragma pack(push, 1)

/* Crd configuration (24 bytes). */
typedef struct TCrdConfig {
    int16_t axCnts;      /* axes in the crd, 1..4 */
    uint8_t reserved[6];
    int16_t pAxAry[4];   /* device axis (0-based) of crd axes 1..4; -1 by default */
    int16_t port[4];     /* output port of crd axes 1..4; -1 by default */
} TCrdConfig;

/* Crd parameters (40 bytes). */
typedef struct TCrdPara {
    int16_t orgFlag;     /* 1: crd positions are axis positions less `offset` */
    uint8_t reserved[6];
    int32_t offset[4];   /* origin offset of crd axes 1..4, pulses */
    double synAccMax;    /* largest path acceleration, pulses/ms² */
    double synVelMax;    /* largest path velocity, pulses/ms */
} TCrdPara;

/* Arc section settings (56 bytes); the values after arcDiff are the controller's. */
typedef struct TArcSecSetting {
    double minSecLen;
    double arcDiff;      /* arc tolerance, pulses */
    double values[5];
} TArcSecSetting;

/* Extended crd parameters (40 bytes). */
typedef struct TCrdExtPara {
    double startVel;
    double T;               /* time constant of the corner rule, ms */
    double smoothDec;
    double abDec;
    int16_t lookAheadSwitch; /* look-ahead depth in segments; 2 or more: the PC plans (at least 10 deep) */
    uint16_t event;         /* event time of the planner, ms */
    uint8_t reserved[4];
} TCrdExtPara;

/* Look-ahead parameters of the PC planner (160 bytes). */
typedef struct TCrdLookaheadPara {
    int16_t lkhSw;       /* look-ahead depth */
    int16_t centAccEn;   /* non-zero: curves and corners use centAcc */
    int16_t crsEn;       /* 1 or more: short lines are merged (crossing gate) */
    int16_t event;       /* event time, ms */
    double accMax;       /* acceleration of the corner rule, pulses/ms² */
    double T;            /* time constant of the corner rule, ms */
    double slowAng;      /* corners turning less keep full velocity, degrees */
    double stopAng;      /* corners turning more stop, degrees */
    double crossProp;    /* proportion of the crossing gate */
    double centAcc;      /* centripetal acceleration, pulses/ms² */
    double dvMax[4];     /* largest velocity change of crd axes 1..4 at a corner, pulses/ms */
    uint8_t reserved[56];
    int16_t preEn;       /* logged only */
    uint8_t reserved2[2];
    float preAngMin;
    float preAngMax;
    float preTol;
} TCrdLookaheadPara;

#pragma pack(pop)

VYL_API int16_t VYL_CrdConfig(uint16_t crd, TCrdConfig* config);
VYL_API int16_t VYL_CrdGetConfig(uint16_t crd, TCrdConfig* config);
VYL_API int16_t VYL_CrdSetPara(uint16_t crd, TCrdPara* para);
VYL_API int16_t VYL_CrdGetPara(uint16_t crd, TCrdPara* para);
VYL_API int16_t VYL_CrdSetExtPara(uint16_t crd, TCrdExtPara* para);
VYL_API int16_t VYL_CrdGetExtPara(uint16_t crd, TCrdExtPara* para);
VYL_API int16_t VYL_CrdSetLookaheadPara(uint16_t crd, TCrdLookaheadPara* para);
VYL_API int16_t VYL_CrdGetLookaheadPara(uint16_t crd, TCrdLookaheadPara* para, int16_t defaults);
VYL_API int16_t VYL_CrdSetArcSecPara(uint16_t crd, TArcSecSetting* setting);
VYL_API int16_t VYL_CrdSetIsShortLine(uint16_t crd, uint16_t flag);
VYL_API int16_t VYL_CrdSetLookAheadCentriAcc(uint16_t crd, uint16_t enable, double centAcc);
VYL_API int16_t VYL_CrdBufClr(uint16_t crd);
VYL_API int16_t VYL_CrdEndMtn(uint16_t crd);
VYL_API int16_t VYL_CrdStartExeTimeCalc(void);
VYL_API int16_t VYL_CrdGetExeTime(double* time);

/* ---- Coordinated motion: crd status and transforms, record defaults, buffered commands ------------ */
/* Buffered commands go to the PC planner while the crd plans on the host (VYL_CrdSetExtPara with
 * lookAheadSwitch 2 or more), otherwise to the controller's own buffer. segNo is the user's segment
 * number, reported back by VYL_CrdGetUserSegNo while that segment runs. */

#pragma pack(push, 1)

typedef TSafePara TCrdSafePara;

/* SCARA mechanism (152 bytes); the bytes after pitch are the controller's. */
typedef struct TCrdScaraMechPara {
    double arm1Len;
    double arm2Len;
    double pitch;
    uint8_t reserved[128];
} TCrdScaraMechPara;

/* One SCARA joint (96 bytes). */
typedef struct TCrdScaraJointPara {
    int32_t encBits;
    int32_t zeroPulsePos;
    float posLmt;
    float negLmt;
    float ratio;
    float maxVel;
    float maxAcc;
    uint8_t reserved[68];
} TCrdScaraJointPara;

/* Fly-follow set-up (80 bytes). */
typedef struct TCrdFlyFollowPara {
    int16_t masterAxNo;
    int16_t useEnc;
    int16_t dirReverse;
    int16_t followedAxNo;
    double posCoe;
    uint8_t reserved[64];
} TCrdFlyFollowPara;

/* Crd status packs: the controller's layout. */
typedef struct TCrdStsPack3 {
    uint8_t data[80];
} TCrdStsPack3;
typedef struct TCrdStsPack4 {
    uint8_t data[100];
} TCrdStsPack4;

/* One line of VYL_CrdLineXYZPack (48 bytes). */
typedef struct TCrdLinePack {
    uint32_t segNo;
    int32_t tgtPos[3];
    double velEnd;
    double vel;
    double synAcc;
    int16_t mask;
    int16_t lookaheadDis;
    uint8_t reserved[4];
} TCrdLinePack;

/* One line with accompanying axes of VYL_CrdLineXYZD8Pack (56 bytes). */
typedef struct TCrdLineD8Pack {
    uint32_t segNo;
    uint16_t crdMask;  /* crd axes moved (bits 0..7) */
    uint16_t extMask;  /* device axes moved alongside (bits 0..7) */
    int32_t tgtPos[8]; /* crd axes' targets first, then the extra axes' */
    float vel;
    float velEnd;
    float synAcc;
    int16_t lookaheadDis;
    uint8_t reserved[2];
} TCrdLineD8Pack;

/* The same with four targets, of VYL_CrdLineXYZD4Pack (40 bytes). */
typedef struct TCrdLineD4Pack {
    uint32_t segNo;
    uint16_t crdMask;
    uint16_t extMask;
    int32_t tgtPos[4];
    float vel;
    float velEnd;
    float synAcc;
    int16_t lookaheadDis;
    uint8_t reserved[2];
} TCrdLineD4Pack;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TCrdScaraMechPara) == 152 && sizeof(TCrdScaraJointPara) == 96 &&
                  sizeof(TCrdFlyFollowPara) == 80 && __builtin_offsetof(TCrdFlyFollowPara, posCoe) == 8,
              "SCARA and fly-follow records");
static_assert(sizeof(TCrdLinePack) == 48 && __builtin_offsetof(TCrdLinePack, mask) == 40,
              "TCrdLinePack layout");
static_assert(sizeof(TCrdLineD8Pack) == 56 && __builtin_offsetof(TCrdLineD8Pack, vel) == 40 &&
                  __builtin_offsetof(TCrdLineD8Pack, lookaheadDis) == 52,
              "TCrdLineD8Pack layout");
static_assert(sizeof(TCrdLineD4Pack) == 40 && __builtin_offsetof(TCrdLineD4Pack, vel) == 24 &&
                  __builtin_offsetof(TCrdLineD4Pack, lookaheadDis) == 36,
              "TCrdLineD4Pack layout");
#endif

/* Crd start, stop, status, buffer, offsets, SCARA, fly-follow and transforms. Counted reads take 1..16
 * values. */
VYL_API int16_t VYL_CrdSetFourthAxisTolTurnVel(uint16_t crd, double vel);
VYL_API int16_t VYL_CrdDelete(uint16_t crd);
VYL_API int16_t VYL_CrdStartMtn(uint16_t crd);
VYL_API int16_t VYL_CrdStopMtn(uint16_t crd);
VYL_API int16_t VYL_CrdEstopMtn(uint16_t crd);
VYL_API int16_t VYL_CrdGetSts(uint16_t crd, int16_t* sts);
VYL_API int16_t VYL_CrdGetInnerSts(uint16_t crd, uint32_t* sts); /* two words */
VYL_API int16_t VYL_CrdGetPrfPos(uint16_t crd, int16_t count, int32_t* pos);
VYL_API int16_t VYL_CrdGetVel(uint16_t crd, double* vel);
VYL_API int16_t VYL_CrdSetLeftLenForLaserWaveOff(uint16_t crd, double len, uint16_t a, uint16_t b);
VYL_API int16_t VYL_CrdSetOverRide(uint16_t crd, double ratio);
VYL_API int16_t VYL_CrdGetOverRide(uint16_t crd, double* ratio);
VYL_API int16_t VYL_CrdBufGetFree(uint16_t crd, uint32_t* n);
VYL_API int16_t VYL_CrdBufGetUsed(uint16_t crd, uint32_t* n);
VYL_API int16_t VYL_CrdGetBufLeftLength(uint16_t crd, double* len);
VYL_API int16_t VYL_CrdGetUserSegNo(uint16_t crd, uint32_t* segNo);
VYL_API int16_t VYL_CrdGetBufAllCmdCnt(uint16_t crd, uint32_t* n);
VYL_API int16_t VYL_CrdGetEncPos(uint16_t crd, int16_t count, int32_t* pos);
VYL_API int16_t VYL_CrdClrError(uint16_t crd);
VYL_API int16_t VYL_EnableCrdSdram(uint16_t crd, uint16_t enable);
VYL_API int16_t VYL_CrdGetAxisPos(uint16_t crd, int16_t count, int32_t* pos);
VYL_API int16_t VYL_CrdGetStsPack3(uint16_t crd, TCrdStsPack3* pack);
VYL_API int16_t VYL_CrdGetStsPack4(uint16_t crd, TCrdStsPack4* pack);
VYL_API int16_t VYL_CrdGetArcSecPara(uint16_t crd, TArcSecSetting* setting);
VYL_API int16_t VYL_CrdModifyOffset(uint16_t crd, const int32_t* offset, int16_t count);
VYL_API int16_t VYL_CrdGotoBreak(uint16_t crd, double a, double b);
VYL_API int16_t VYL_CrdSetOffset(uint16_t crd, uint16_t count, const int32_t* offset);
VYL_API int16_t VYL_CrdSetSafePara(uint16_t crd, const TCrdSafePara* para);
VYL_API int16_t VYL_CrdSetBufLengthFlag(uint16_t crd, uint16_t flag);
VYL_API int16_t VYL_CrdGetBufLength(uint16_t crd, double* len);
VYL_API int16_t VYL_CrdSetScaraMechPara(uint16_t crd, const TCrdScaraMechPara* para);
VYL_API int16_t VYL_CrdGetScaraMechPara(uint16_t crd, TCrdScaraMechPara* para);
VYL_API int16_t VYL_CrdSetScaraJiontPara(uint16_t crd, uint16_t joint, const TCrdScaraJointPara* para);
VYL_API int16_t VYL_CrdGetScaraJiontPara(uint16_t crd, uint16_t joint, TCrdScaraJointPara* para);
VYL_API int16_t VYL_CrdSetTransScara(uint16_t crd, uint16_t count, const uint16_t* data);
VYL_API int16_t VYL_CrdDelTransScara(uint16_t crd);
VYL_API int16_t VYL_CrdSetFlyFollow(uint16_t crd, const TCrdFlyFollowPara* para);
VYL_API int16_t VYL_CrdDelFlyFollow(uint16_t crd);
VYL_API int16_t VYL_CrdGetFlyFollowUpSts(uint16_t crd, int16_t* sts);
VYL_API int16_t VYL_CrdSetTransXYZA(uint16_t crd, const int16_t* values); /* four values */
VYL_API int16_t VYL_CrdDelTransXYZA(uint16_t crd);
VYL_API int16_t VYL_CrdSetXYZAToolCalc(uint16_t crd, double a, int32_t b, int32_t c, int32_t* out1,
                                       int32_t* out2);
VYL_API int16_t VYL_CrdSetXYZAPara(uint16_t crd, double k, int32_t ox, int32_t oy);
VYL_API int16_t VYL_CrdSetXYZAJointTransCrdPos(uint16_t crd, uint16_t on);
VYL_API int16_t VYL_CrdGetXYZAPara(uint16_t crd, double* k, int32_t* ox, int32_t* oy);
VYL_API int16_t VYL_CrdSetTransRotate(uint16_t crd, uint16_t a, double b, int32_t c, int32_t d);
VYL_API int16_t VYL_CrdDelTransRotate(uint16_t crd);
VYL_API int16_t VYL_CrdSetTransPolar(uint16_t crd, uint16_t a, uint16_t b, double c);
VYL_API int16_t VYL_CrdRunToPolarPos(uint16_t crd, double a, double b, double c, double d);
VYL_API int16_t VYL_CrdDelTransPolar(uint16_t crd);
VYL_API int16_t VYL_CrdRunToPolarTheta(uint16_t crd, double a, double b, uint16_t c);

/* Record defaults: the record is zero-filled, then given its defaults; the handle is not used. Records
 * of other families are filled by size (TCollectCfg 52, TCollectTrig 16, TTimeArrayPara 32,
 * TLaserPower 162, TSHIOPara 48, TLinearCmpPara 16, TComp2DimensParam 38 bytes). */
struct TCollectCfg;
struct TCollectTrig;
struct TTimeArrayPara;
struct TLaserPower;
struct TSHIOPara;
struct TLinearCmpPara;
struct TComp2DimensParam;
VYL_API int16_t VYL_TCrdSafeParaStructInit(uint16_t h, TCrdSafePara* p);
VYL_API int16_t VYL_TSafeParaStructInit(uint16_t h, TSafePara* p);
VYL_API int16_t VYL_TCrdConfigStructInit(uint16_t h, TCrdConfig* p);
VYL_API int16_t VYL_THomeSettingStructInit(uint16_t h, THomeSetting* p);
VYL_API int16_t VYL_TArcSecSettingStructInit(uint16_t h, TArcSecSetting* p);
VYL_API int16_t VYL_TCrdParaStructInit(uint16_t h, TCrdPara* p);
VYL_API int16_t VYL_TCollectCfgStructInit(uint16_t h, struct TCollectCfg* p);
VYL_API int16_t VYL_TCollectTrigStructInit(uint16_t h, struct TCollectTrig* p);
VYL_API int16_t VYL_TTimeArrayParaStructInit(uint16_t h, struct TTimeArrayPara* p);
VYL_API int16_t VYL_TLaserPowerStructInit(uint16_t h, struct TLaserPower* p);
VYL_API int16_t VYL_TSHIOParaStructInit(uint16_t h, struct TSHIOPara* p);
VYL_API int16_t VYL_TLinearCmpParaStructInit(uint16_t h, struct TLinearCmpPara* p);
VYL_API int16_t VYL_TComp2DimensParamStructInit(uint16_t h, struct TComp2DimensParam* p);
VYL_API int16_t VYL_TPtpParaStructInit(uint16_t h, TPtpPara* p);
VYL_API int16_t VYL_TJogParaStructInit(uint16_t h, TJogPara* p);
VYL_API int16_t VYL_TVYLTimeStructInit(uint16_t h, TVYLTime* p);

/* Buffered lines, arcs, helices and packs. Targets hold one value per named axis in rising axis order;
 * the line forms rewrite them in place when the crd's joint transform is on. dir: non-zero counter-
 * clockwise. lookaheadDis 1: the given velEnd is kept. */
VYL_API int16_t VYL_CrdLineXYZ(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                               double vel, double synAcc);
VYL_API int16_t VYL_CrdLineXYZEx(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                                 double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdLineXYZA(uint16_t crd, uint32_t segNo, int16_t mask, int32_t* tgtPos, double velEnd,
                                double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdLineXYZD8(uint16_t crd, uint32_t segNo, uint32_t crdMask, uint32_t extMask,
                                 int32_t* tgtPos, double velEnd, double vel, double synAcc,
                                 uint16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcRadius(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                 int16_t dir, double velEnd, double vel, double synAcc);
VYL_API int16_t VYL_CrdArcRadiusYZ(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                   int16_t dir, double velEnd, double vel, double synAcc);
VYL_API int16_t VYL_CrdArcRadiusZX(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                   int16_t dir, double velEnd, double vel, double synAcc);
VYL_API int16_t VYL_CrdArcRadiusEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                   int16_t dir, double velEnd, double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcRadiusYZEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                     int16_t dir, double velEnd, double vel, double synAcc,
                                     int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcRadiusZXEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double radius,
                                     int16_t dir, double velEnd, double vel, double synAcc,
                                     int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcCenter(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, const int32_t* centPos,
                                 int16_t dir, double velEnd, double vel, double synAcc);
VYL_API int16_t VYL_CrdArcCenterYZ(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                   double synAcc);
VYL_API int16_t VYL_CrdArcCenterZX(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                   double synAcc);
VYL_API int16_t VYL_CrdArcCenterEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                   double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcCenterYZEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                     const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                     double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcCenterZXEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                     const int32_t* centPos, int16_t dir, double velEnd, double vel,
                                     double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArcPPP(uint16_t crd, uint32_t segNo, const int32_t* midPos, const int32_t* tgtPos,
                              double velEnd, double vel, double synAcc);
VYL_API int16_t VYL_CrdArcPPPEx(uint16_t crd, uint32_t segNo, const int32_t* midPos, const int32_t* tgtPos,
                                double velEnd, double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdHelixCenter(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                   const int32_t* centPos, int16_t dir, double rounds, double velEnd,
                                   double vel, double synAcc);
VYL_API int16_t VYL_CrdHelixCenterEx(uint16_t crd, uint32_t segNo, const int32_t* tgtPos,
                                     const int32_t* centPos, int16_t dir, double rounds, double velEnd,
                                     double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdArc3D(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos, double velEnd,
                             double vel, double synAcc);
VYL_API int16_t VYL_CrdArc3DEx(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos, double velEnd,
                               double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdCircle3DEx(uint16_t crd, uint32_t segNo, int32_t* midPos, int32_t* tgtPos,
                                  double velEnd, double vel, double synAcc, int16_t lookaheadDis);
VYL_API int16_t VYL_CrdEllipse(uint16_t crd, uint32_t segNo, double ratio, const int32_t* centPos, int16_t dir,
                               double vel, double synAcc);
VYL_API int16_t VYL_CrdVortexCenter(uint16_t crd, uint32_t segNo, const int32_t* centOffset,
                                    const int32_t* tgtPos, int16_t dir, double rounds, double velEnd,
                                    double vel, double synAcc);
VYL_API int16_t VYL_CrdLineXYZPack(uint16_t crd, int16_t count, const TCrdLinePack* lines);
VYL_API int16_t VYL_CrdLineXYZD8Pack(uint16_t crd, int16_t count, const TCrdLineD8Pack* lines);
VYL_API int16_t VYL_CrdLineXYZD4Pack(uint16_t crd, int16_t count, const TCrdLineD4Pack* lines);

/* Buffered outputs, waits, delays, accompanying axes and steps of the stream. */
VYL_API int16_t VYL_CrdBufDo(uint16_t crd, uint32_t segNo, uint16_t group, int32_t bit, int32_t value);
VYL_API int16_t VYL_CrdBufDoEx(uint16_t crd, uint32_t segNo, uint16_t group, uint32_t mask, uint32_t value);
VYL_API int16_t VYL_CrdBufOut(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel, int32_t value);
VYL_API int16_t VYL_CrdBufDelay(uint16_t crd, uint32_t segNo, uint16_t arg, uint32_t delayMs);
VYL_API int16_t VYL_CrdBufWaitDI(uint16_t crd, uint32_t segNo, uint16_t index, uint16_t level,
                                 int32_t waitTimeInMs);
VYL_API int16_t VYL_CrdBufWait(uint16_t crd, uint32_t segNo, uint16_t type, int16_t index, int32_t value,
                               int32_t waitTimeInMs);
VYL_API int16_t VYL_CrdBufWaitEncInPosition(uint16_t crd, uint32_t segNo, uint32_t axisMask, uint32_t overTime);
VYL_API int16_t VYL_CrdBufWaitPos(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t flag, int32_t pos,
                                  uint16_t flag2, uint32_t value);
VYL_API int16_t VYL_CrdBufWaitData(uint16_t crd, uint32_t segNo, uint32_t value);
VYL_API int16_t VYL_CrdBufAxMove(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                 int16_t wait, uint16_t last);
VYL_API int16_t VYL_CrdBufAxMoveRel(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                    int16_t wait, uint16_t last);
VYL_API int16_t VYL_CrdBufAxMoveEx(uint16_t crd, uint32_t segNo, uint16_t mask, const int32_t* tgtPos,
                                   double vel, double acc, int16_t wait, uint16_t last);
VYL_API int16_t VYL_CrdBufSetPtpMovePara(uint16_t crd, uint32_t segNo, uint16_t axis, double vel, double acc,
                                         int16_t smooth);
VYL_API int16_t OEM_CrdBufSetPtpMoveParaEx(uint16_t crd, uint32_t segNo, uint16_t axis, double vel,
                                           double acc, double dec, double velS, double velE, int16_t smooth);
VYL_API int16_t OEM_CrdBufSetPtpTwoStage(uint16_t crd, uint32_t segNo, uint16_t a, uint32_t b, uint16_t c0,
                                         uint16_t c1, uint16_t c2, uint16_t c3, double d0, double d1,
                                         double d2, double d3, int16_t stop);
VYL_API int16_t VYL_CrdBufBeforeAxSyncMove(uint16_t crd, uint32_t segNo, uint16_t axis, int32_t pos,
                                           double vel);
VYL_API int16_t VYL_CrdBufValueFollow(uint16_t crd, uint32_t segNo, uint16_t value);
VYL_API int16_t VYL_CrdBufSetScaleLimit(uint16_t crd, uint32_t segNo, uint16_t a, const int32_t* l1,
                                        const int32_t* l2, const int32_t* l3);
VYL_API int16_t VYL_CrdBufSetStopOffset(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, uint16_t c,
                                        uint16_t d);
VYL_API int16_t VYL_CrdBufClrStopOffset(uint16_t crd, uint32_t segNo, uint16_t a);
VYL_API int16_t VYL_CrdBufDoBitPulseEnable(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t doIndex,
                                           int32_t highLevelTime, int32_t lowLevelTime, int32_t outCount,
                                           uint16_t flag, uint16_t channel);
VYL_API int16_t VYL_CrdBufDoBitPulseDisable(uint16_t crd, uint32_t segNo, uint16_t channel);
VYL_API int16_t VYL_CrdBufEnableFlyFollow(uint16_t crd, uint32_t segNo, uint16_t value);
VYL_API int16_t VYL_CrdBufSetLeftLenForLaserWaveOff(uint16_t crd, uint32_t segNo, double len, uint16_t a,
                                                    uint16_t b);
VYL_API int16_t VYL_CrdBufAxFollowOnOff(uint16_t crd, uint32_t segNo, uint16_t axMaster, uint16_t value,
                                        int16_t on);
VYL_API int16_t VYL_CrdBufFlyFollowLineXY(uint16_t crd, uint32_t segNo, const int32_t* tgtPos, double vel,
                                          double acc);
VYL_API int16_t VYL_CrdBufObjectSwitch(uint16_t crd, uint32_t segNo, int32_t cx, int32_t cy, int32_t px,
                                       int32_t py, int32_t ox, int32_t oy, double angle, double vel,
                                       double acc);
VYL_API int16_t OEM_CrdBufComp2DimensOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b,
                                           int16_t group);
VYL_API int16_t VYL_CrdBufCompareOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b, int16_t group);
VYL_API int16_t VYL_CrdBufSecondHeadSyncMoveOn(uint16_t crd, uint32_t segNo);
VYL_API int16_t VYL_CrdBufSecondHeadSyncMoveOff(uint16_t crd, uint32_t segNo);
VYL_API int16_t OEM_CrdBufLaserSetParamTableIdx(uint16_t crd, uint32_t segNo, uint16_t index,
                                                uint16_t channel);
VYL_API int16_t OEM_CrdBufLaserCrdVelCompOnOff(uint16_t crd, uint32_t segNo, uint16_t a, uint16_t b,
                                               uint16_t c);
VYL_API int16_t VYL_DoBitPulseEnable(uint16_t dev, uint16_t group, uint16_t doIndex, uint32_t high,
                                     uint32_t low, uint32_t outCount, int16_t flag, int16_t channel);
VYL_API int16_t VYL_DoBitPulseDisable(uint16_t dev, uint16_t channel);
VYL_API int16_t VYL_CrdSetDoubleHeadPara(uint16_t crd, uint32_t a, uint32_t b, const int16_t* axes);
VYL_API int16_t VYL_CrdGetDoubleHeadPara(uint16_t crd, uint32_t* a, uint32_t* b, int16_t* axes);

/* A stream of typed buffered commands (each a u16 type and its record), at most 1020 bytes. */
VYL_API int16_t VYL_CrdBufDataPack(uint16_t crd, const uint8_t* data, uint16_t len);

#endif /* VYL_ZIV20_H */
