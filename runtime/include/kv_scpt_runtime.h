/* kv_scpt_runtime: the PC-side script run-time. It compiles, runs and debugs scripts and simulates the
 * controller those scripts drive. Callers hand it the script command packets that a controller would get
 * over its user-command channel.
 *
 * The process-wide run-time behind these exports keeps its disk in the folder "korvane/SmDisk" of the
 * user's data folder ($XDG_DATA_HOME, by default ~/.local/share), created when missing. Several links (threads) may call at once: the run-time holds them apart itself. A packet call
 * never waits for a script: a running step gives way to it, and a status read or a stop that finds the
 * script inside one long library call answers from what the run-time last published (a stop ends the run
 * at the script's next chance). No exception leaves an export.
 *
 * Signals. Script tasks are preempted by a real-time signal that the library takes for the whole process:
 * SIGRTMIN+7, with a handler installed the first time a script runs. A host that needs that signal for
 * itself sets the environment variable KV_SCPT_RT_SIGNAL before the first script runs: to another offset
 * from SIGRTMIN (0 to SIGRTMAX-SIGRTMIN), or to "off", which leaves every signal alone (tasks are then
 * preempted by a hook that reads the clock, at some cost in script speed). The signal only ever goes to the
 * thread that steps the run-time (the first to call Scpt_Rt_Main, and once that thread has ended the next);
 * that thread must not block it. Steps run meanwhile on any other thread go without it. */
#ifndef KV_SCPT_RUNTIME_H
#define KV_SCPT_RUNTIME_H

#if defined(KV_SCPT_RUNTIME_BUILD)
#define SCPT_RT_API __attribute__((visibility("default")))
#else
#define SCPT_RT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One step of the run-time: runs the script tasks for one time slice (a few milliseconds; a script inside
 * one library call that cannot pause holds it until the call ends or the run is stopped, at most a minute of
 * processor time, after which it ends as a run error) and advances the simulated machine. Skipped while a packet call keeps the run-time busy. Call it
 * periodically (every 10 ms or so). Returns 0. */
SCPT_RT_API short Scpt_Rt_Main(void);

/* Answers one read packet. `request` holds `length` bytes. The reply gets a u16 status at byte 0 and the
 * packet's reply data from byte 2. On entry *replyLength is the capacity of `reply` in bytes; 0 (or a
 * null replyLength) means a 1024-byte buffer. On return *replyLength is the number of bytes written.
 * Returns the packet's status: 0 success, for a compile (class 11) the compile error, else an error code
 * (5 unknown class or sub-code, 100 length or counts that do not fit the packet). */
SCPT_RT_API short Scpt_Rt_ReadProc(unsigned char* request, short length, unsigned char* reply,
                                   unsigned short* replyLength);

/* Takes one write packet of `length` bytes. Returns 0 or an error code as Scpt_Rt_ReadProc. */
SCPT_RT_API short Scpt_Rt_WriteProc(unsigned char* request, short length);

#ifdef __cplusplus
}
#endif

#endif /* KV_SCPT_RUNTIME_H */
