/* varno: the firmware-upgrade engine. One upgrade at a time runs on a thread of its own; the caller starts
 * it and then only polls. Every function returns 0 on success. */
#ifndef VARNO_H
#define VARNO_H

#if defined(VARNO_LIBRARY)
#define UD_API __attribute__((visibility("default")))
#else
#define UD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Values of UD_GetStatus. */
#define UD_STS_IDLE 0     /* no upgrade since load */
#define UD_STS_PREPARE 1  /* checking the image and opening the controller */
#define UD_STS_TRANSFER 2 /* sending the image */
#define UD_STS_DONE 3     /* the last upgrade ended without error */
#define UD_STS_FAILED 4   /* the last upgrade ended with the error of UD_GetErr */

/* Values of UD_GetErr (and results of UD_UpdateByNo). */
#define UD_ERR_OK 0
#define UD_ERR_FILE_OPEN 1
#define UD_ERR_FILE_LENGTH 2
#define UD_ERR_FILE_CHK 3
#define UD_ERR_DEVICE_SCAN 4
#define UD_ERR_DEVICE_FOUND 5
#define UD_ERR_DEVICE_OPEN 6
#define UD_ERR_BUSY 7
#define UD_ERR_USER_TERMINATE 8
#define UD_ERR_DEVICE_UNSUPPORT 9
#define UD_ERR_ACK_ERR 10
#define UD_ERR_RESET 11
#define UD_ERR_FILE_READ 12

/* Starts upgrading the controller at index `no` of the device search with the image file at `path` (in the
 * file-system encoding, as the host names its files). 0 = started; UD_ERR_BUSY while an upgrade runs; UD_ERR_FILE_OPEN for a null path. */
UD_API int UD_UpdateByNo(int no, const char* path);
/* The engine's state (UD_STS_*). Non-zero only for a null pointer. */
UD_API int UD_GetStatus(int* status);
/* Progress of the running or last upgrade, 0..100. */
UD_API int UD_GetPercent(int* percent);
/* Error of the last upgrade (UD_ERR_*), 0 = none. */
UD_API int UD_GetErr(int* err);
/* Stops a running upgrade and waits until its thread has ended; nothing when none runs. */
UD_API int UD_UpdateStop(void);

#ifdef __cplusplus
}
#endif

#endif
