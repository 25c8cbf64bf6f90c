/* kv_scpt_itf: flat C functions that drive a script controller through eight process-wide slots. Each slot
 * holds one toolkit (kept for the life of the process) and one project (renewed at every initialisation).
 * Results: 0 success, 1 bad slot index (or bad type / missing argument), 515 slot not initialised, 516 new
 * pass word too long, -1 connection failed; any other value is the script library's status. */
#ifndef KV_SCPT_ITF_H
#define KV_SCPT_ITF_H

#include <stddef.h>
#include <stdint.h>

#if defined(KV_SCPT_ITF_LIBRARY)
#define SCPTITF_API __attribute__((visibility("default")))
#else
#define SCPTITF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The status records, byte for byte as the controller sends them: little-endian, no padding. */
#pragma pack(push, 1)

/* Script status, 736 bytes (class-1 reply from byte 2). */
struct TScptSts {
    float axisPos[32];     /* axis positions in user units, index = axis number - 1 */
    uint16_t axisSts[16];  /* axis status words */
    uint16_t axisIo[8];    /* special inputs of axes 1..8: bit 0 negative limit, 1 positive, 2 home, 3 alarm */
    uint8_t reserved1[16];
    uint32_t gpi;          /* general inputs, bit i = input i + 1 */
    uint8_t reserved2[4];
    uint32_t gpo;          /* general outputs */
    uint8_t reserved3[4];
    int16_t runSts;        /* 1 stopped, 2 running, 3 stopped by a stop or a run error, 4 halted at a line */
    int16_t errCode;       /* run error code */
    uint16_t sysSts;       /* bit 0 machine homed, bit 1 error */
    int16_t curLine;       /* current line of the combined script (1-based) */
    int16_t errLine;       /* combined-script line of the last compile or load error; 0 when none */
    int16_t watchLen;      /* length of the watch-value text at text[0] */
    int16_t msgLen;        /* length of the message that starts at text[watchLen + 1] */
    uint8_t reserved4[2];  /* output marks when reserved4[1] is 0x6B: reserved4[0] bit 0, the message's last
                            * line goes on in the next record's message; bit 1, more output waits */
    char text[512];        /* watch values joined by ",", NUL, message, NUL */
};

/* Run status of one task, 16 bytes (reply of run-control sub-code 19). The tools pass it through. */
struct TScptTaskSts {
    int16_t runSts;    /* 0 not defined, 1 stopped, 2 running, 3 paused (by mask), 4 halted, 5 waiting */
    int16_t curLine;   /* line the task stands on (1-based), 0 when unknown */
    int16_t errCode;   /* error that ended the task, 0 when none */
    int16_t type;      /* 0 work task, 1 initialisation task, 2 cyclic task */
    int16_t prio;      /* priority 1..24 (cyclic task: its period in units of 10 microseconds, clamped) */
    int16_t reserved;
    uint32_t runCount; /* times the task was started (cyclic task: passes run) */
};

#pragma pack(pop)

typedef struct TScptSts TScptSts;

/* The watch value of a watched local whose function has returned: it has no value now, and its last one
   is no longer current. A string value never holds this byte. */
#define SCPTITF_WATCH_OUT_OF_SCOPE "\x1a"
typedef struct TScptTaskSts TScptTaskSts;

#ifdef __cplusplus
#define SCPTITF_STATIC_ASSERT static_assert
#else
#define SCPTITF_STATIC_ASSERT _Static_assert
#endif
SCPTITF_STATIC_ASSERT(sizeof(struct TScptSts) == 736, "TScptSts is 736 bytes");
SCPTITF_STATIC_ASSERT(offsetof(struct TScptSts, runSts) == 208, "TScptSts run state");
SCPTITF_STATIC_ASSERT(offsetof(struct TScptSts, text) == 224, "TScptSts text");
SCPTITF_STATIC_ASSERT(sizeof(struct TScptTaskSts) == 16, "TScptTaskSts is 16 bytes");
SCPTITF_STATIC_ASSERT(offsetof(struct TScptTaskSts, runCount) == 12, "TScptTaskSts layout");
#undef SCPTITF_STATIC_ASSERT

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
