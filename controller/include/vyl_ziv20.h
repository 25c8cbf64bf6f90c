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
VYL_API int16_t VYL_GetMtLibVersion(uint16_t dev, char* text);

/* ---- Error texts --------------------------------------------------------------------------------- */

/* ---- Axis, IO and peripherals -------------------------------------------------------------------- */

/* ---- Coordinated motion -------------------------------------------------------------------------- */

#endif /* VYL_ZIV20_H */
