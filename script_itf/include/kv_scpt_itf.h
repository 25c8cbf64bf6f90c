/* kv_scpt_itf: flat C functions that drive a script controller through eight process-wide slots. Each slot
 * holds one toolkit (kept for the life of the process) and one project (renewed at every initialisation).
 * Results: 0 success, 1 bad slot index (or bad type / missing argument), 515 slot not initialised, 516 new
 * pass word too long, -1 connection failed; any other value is the script library's status. */
#ifndef KV_SCPT_ITF_H
#define KV_SCPT_ITF_H

#include <stdint.h>

#if defined(KV_SCPT_ITF_LIBRARY)
#define SCPTITF_API __attribute__((visibility("default")))
#else
#define SCPTITF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The 736-byte status record and the 16-byte task status record, passed through unchanged. */
struct TScptSts;
struct TScptTaskSts;

#define SCPTITF_SLOTS 8
#define SCPTITF_ERR_INDEX 1
#define SCPTITF_ERR_SLOT 515
#define SCPTITF_ERR_PASSWORD 516
#define SCPTITF_ERR_CONNECT (-1)

/* User-variable types. */
#define SCPTITF_VAR_F64 0
#define SCPTITF_VAR_F32 1
#define SCPTITF_VAR_I32 2
#define SCPTITF_VAR_I16 3

/* Run-control commands of ScptItf_RunControl. */
#define SCPTITF_RUN 1
#define SCPTITF_STOP 2
#define SCPTITF_PAUSE 3
#define SCPTITF_HOME 4
#define SCPTITF_ESTOP 5
#define SCPTITF_RESET 6
#define SCPTITF_CLEAR_ERROR 7

SCPTITF_API int ScptItf_CfgAutoRun(uint32_t index, int16_t mode, uint16_t disableDi, int32_t reserved);
SCPTITF_API int ScptItf_Download(uint32_t index, const char* path, int16_t autoRun);
SCPTITF_API int ScptItf_DownloadEx(uint32_t index, const char* path, int16_t autoRun,
                                   const char* newPassword);
SCPTITF_API int ScptItf_GetGlobalNumVarValue(uint32_t index, char* name, double* value);
SCPTITF_API int ScptItf_GetStatus(uint32_t index, struct TScptSts* status);
SCPTITF_API int ScptItf_GetTaskSts(uint32_t index, int16_t task, struct TScptTaskSts* status);
SCPTITF_API int ScptItf_Init(uint32_t index, int16_t device, int32_t linkMode, int32_t timeoutMs,
                             int32_t retries);
SCPTITF_API int ScptItf_InitByHandle(uint32_t index, uint16_t deviceHandle, int32_t linkMode,
                                     int32_t timeoutMs, int32_t retries);
SCPTITF_API int ScptItf_PauseEx(uint32_t index, int32_t taskMask);
SCPTITF_API int ScptItf_ResumeEx(uint32_t index, int32_t taskMask);
SCPTITF_API int ScptItf_RunControl(uint32_t index, uint32_t command);
SCPTITF_API int ScptItf_RunEx(uint32_t index, int32_t taskMask);
SCPTITF_API int ScptItf_SetGlobalNumVarValue(uint32_t index, char* name, double value);
SCPTITF_API int ScptItf_StopTaskMask(uint32_t index, int32_t taskMask);
SCPTITF_API int ScptItf_UserVarRead(uint32_t index, int16_t type, int16_t varIndex, double* value);
SCPTITF_API int ScptItf_UserVarReadEx(uint32_t index, int16_t type, int16_t varIndex, int16_t count,
                                      void* data);
SCPTITF_API int ScptItf_UserVarWrite(uint32_t index, int16_t type, int16_t varIndex, double value);
SCPTITF_API int ScptItf_UserVarWriteEx(uint32_t index, int16_t type, int16_t varIndex, int16_t count,
                                       const void* data);

#ifdef __cplusplus
}
#endif

#endif
