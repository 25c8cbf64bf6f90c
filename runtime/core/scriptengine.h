// The script engine: one Lua 5.4 state holding the loaded program, the tasks that run it as coroutines,
// the scheduler that steps them in time slices, and the debugger's control of them.
//
// One file per part: the state's life and the services of the libraries (scriptengine.cpp), its memory
// (scriptmemory.h), the program's compile and load (scriptprogram.cpp), run control (runcontrol.cpp, where
// alone the run state changes), tasks (tasks.cpp), slices (scheduler.cpp), shell lines (shelllines.h),
// globals and the watch (scriptglobals.cpp), the debugger's control (debugcontrol.cpp), and the end of
// quanta and of runs from outside (preemption.cpp).
//
// Scheduling. Scripts run only inside Step (called by the run-time's Main), never inside a packet call,
// so a packet is at most one slice late. A run first runs the boot task: the program's top level, then,
// when taken or never applied, mc_config, hmi_config and task_config. Then the tasks of the task table
// (kvcfg.setprop) start: initialisation tasks (type 1) one after the other by falling priority, then
// every work task (type 0) at once, each as the coroutine of its function taskN_main; the cyclic task
// (number 25) calls tm_task1_main once per period. A task function gets the task's two parameters
// (prm, prm2) as its arguments. A program without task functions is its top level.
// Within a slice the ready tasks are resumed by falling priority, each for a quantum; the preemption
// timer ends a quantum by a count hook that yields (see preempttimer.h); where no such timer exists a
// count hook every kHookCount instructions looks at the clock instead. Library waits (delay, mc.waitaxis ...)
// yield with a wake-up condition. The run ends when no task is left. A coroutine of the script's own runs
// under the same timer: at a quantum's end its hook yields it, and each resume between it and the task
// yields in turn (see scriptlib_coroutine.cpp).
//
// Ending a run from outside. A packet call that waits for the engine, or a stop that cannot wait, pokes the
// preemption timer from its own thread: the running task yields at its next instruction. A stop that
// finds the task unable to yield (inside a call from C, or a coroutine resumed inside one) makes the
// engine "kill" the run: every hook and every long library loop raises an error that the script's pcall,
// xpcall and coroutine.resume pass on, so the run unwinds within one library call. Such a call otherwise
// runs to its end; one that keeps the processor past its slice by kRunawayUs is killed the same way, as a
// run error.
//
// Debugging. A line hook is set only while the debugger needs it: every line while a step or the
// conditional breakpoint runs; with breakpoints only, no hook watches the calls: every function of the
// program starts with a check of its own entry flag (see AddEntryChecks), set only for functions whose
// lines hold a breakpoint, and only while such a function is on a coroutine's stack does that coroutine
// have line, call and return hooks, so a breakpoint in a function that is not running costs a table read
// per call. A plain run runs the program without the checks (the text lua would run); turned into a debug
// run, or where the checks would take the program past one of Lua's limits, a call hook does their work.
// The main chunk counts by its own lines, not those of the functions it defines; another function by its
// line range.
// Hook masks are per coroutine: a task's are worked out from its stack whenever the debugger changes,
// then kept up by its calls and returns (see DebugMask). Without the preemption timer (a count hook every
// kHookCount instructions, which a mask change would restart) breakpoints keep the line hook on throughout.
// Halting yields the task from the hook; while halted nothing but shell lines runs. Step into halts at the
// next line of the halted task, step over at its next line at the same or an outer call depth; while a
// step runs, only that task runs. A line inside a call that cannot yield (a library function's callback)
// cannot halt: the halt waits for the task's next line that can, and the output says so.
// The script's own coroutines are part of the task that resumes them: their hooks follow the debugger
// whenever they are resumed (see OwnLines), a halt in one yields it as a quantum's end does, each resume
// above it yielding in turn, and the task goes on into it where it stood. A step over from a halt in one
// ends on its lines at the same or an outer depth, or anywhere once it has yielded or ended.
#pragma once
#include "core/debugger.h"
#include "core/outputqueue.h"
#include "platform/preempttimer.h"
#include "core/runstate.h"
#include "core/scriptmemory.h"
#include "core/shelllines.h"
#include "core/translator.h"
#include "packet/scptpacket.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace kvm {
class CMachine;
}

namespace kvrt {

constexpr int kTaskCount = 24;  // work and initialisation tasks 1..24
constexpr int kCyclicTask = 25; // the cyclic task
constexpr int kBootTask = 0;    // top level and configuration functions
constexpr int kShellTask = 26;  // shell lines

// A task definition from kvcfg.setprop.
struct TTaskDef {
    bool set = false;
    int type = 0; // 0 work task, 1 initialisation task (cyclic task: period = type * 10000 + prio us)
    int prio = 0;
    int prm = 0, prm2 = 0;
};

// The outcome of a compile: code 0, or kRtSyntax / kRtBadScript with the 1-based line (0 when unknown)
// and a message that ends "at line N" (kRtMemory, or kRtBusy when cancelled, without a line).
struct TCompileResult {
    int16_t code = 0;
    int line = 0;
    std::string message;
};

class CScriptEngine {
public:
    static constexpr int kHookCount = 1000;       // instructions between two looks at the clock
    static constexpr int64_t kQuantumUs = 1000;   // one task's turn within a slice
    // Code that cannot give the processor back (see preemption.cpp) is ended after this much of it.
    static constexpr int64_t kRunawayUs = 60000000;
    static constexpr size_t kMemoryLimit = CScriptMemory::kLimit;
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    // Shell lines waiting behind the one that runs: more are refused (busy) rather than kept.
    static constexpr size_t kMaxShellLines = CShellLines::kMaxWaiting;
    // The program's chunk name: lines of a chunk of that name are the program's lines, for breakpoints
    // and error lines alike, so no chunk the script loads may carry it.
    static constexpr const char* kChunkName = "=script";

    explicit CScriptEngine(kvm::CMachine& machine);
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // ---- program ------------------------------------------------------------------------------------
    // Checks only: nothing is loaded. The translated program text goes to *translated when given. Needs no
    // engine (any thread); a compile ends early, with kRtBusy, once *cancel turns true.
    static TCompileResult Compile(std::string_view file, std::string* translated = nullptr,
                                  const std::atomic<bool>* cancel = nullptr);
    int16_t Load(std::string_view file);                  // replaces the program (stops a run)
    void Install(std::string program);                    // a program Compile translated, as Load does
    // Records a compile or load failure in the status (errCode, errLine, message).
    void ReportCompileError(const TCompileResult& r);
    void ClearCompileError();

    // ---- run control (packet results) ---------------------------------------------------------------
    int16_t Run(bool debug, uint32_t taskMask = 0); // mask 0: every task; also resumes a halted run
    int16_t Stop();
    int16_t Pause();
    int16_t StepInto();
    int16_t StepOver();
    int16_t SetDebugMode(bool on);
    int16_t TakeTaskConfig();
    int16_t TakeMcConfig();
    int16_t RunMask(uint32_t mask);
    int16_t PauseMask(uint32_t mask, bool pause);
    int16_t StopMask(uint32_t mask);
    int16_t Shell(std::string_view line);

    // One slice of script time (microseconds), on the engine thread (the first to run one) with the
    // preemption timer, on any other without it.
    void Step(int64_t sliceUs);

    // ---- from any thread -------------------------------------------------------------------------------
    // A packet call waits for the engine (true) or has it (false): while any waits, a slice gives way.
    void RequestYield(bool waiting);
    // The run must end although a slice holds the engine: the script unwinds at its next chance; the
    // holder of the engine then calls Stop.
    void RequestStop();
    bool Killing() const { return m_kill.load(std::memory_order_acquire) != kKillNone; }
    // With the engine held: replaces a state that saw an unprotected error (see Panic).
    void RecoverIfBroken();
    bool StopRequested() const { return m_kill.load(std::memory_order_acquire) == kKillStop; }
    bool PacketsWaiting() const { return m_yieldRequests.load(std::memory_order_acquire) > 0; }
    // A thread the engine resumes itself (a task's coroutine, the main thread): no script may resume or
    // close it, since script code would then run where neither the timer nor a stop reaches it.
    bool OwnsThread(const lua_State* co) const {
        return co && (co == m_L || (m_current && co == m_current->co) || (m_topShown && OwnsTask(co)));
    }
    // The last step ended with a task still ready to run: a host that runs scripts continuously steps
    // again at once instead of waiting for its next period.
    bool WorkLeft() const { return m_workLeft; }
    // How many library calls scripts have made and output lines they have left: every act of a script
    // outside its own state is one of them, so while this stays the same, nothing a host can observe has
    // moved on.
    uint64_t Effects() const { return m_effects.load(std::memory_order_acquire); }
    // A script calls a library function (on the thread that holds the engine).
    void NoteEffect() { m_effects.store(m_effects.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // ---- debugger ----------------------------------------------------------------------------------
    CDebugger& Debugger() { return m_dbg; }
    void DebuggerChanged(); // breakpoints or condition changed: hooks follow
    int16_t GetGlobal(std::string_view name, std::string* text);
    int16_t SetGlobal(std::string_view name, std::string_view value);

    // ---- status --------------------------------------------------------------------------------------
    int16_t RunSts() const { return m_state.RunSts(); }
    ERunState State() const { return m_state.Get(); }
    int16_t ErrCode() const { return m_errCode; }
    int16_t CurLine() const { return int16_t(m_curLine); }
    int16_t ErrLine() const { return int16_t(m_errLine); }
    std::string WatchText(size_t maxLen);
    COutputQueue& Output() { return m_output; }
    TScptTaskSts TaskStatus(int task) const;
    bool HasProgram() const { return !m_program.text.empty(); }
    const std::string& ProgramName() const { return m_programName; }
    void SetProgramName(std::string name) { m_programName = std::move(name); }

    // ---- services of the script libraries -------------------------------------------------------------
    kvm::CMachine& Machine() { return m_machine; }
    static CScriptEngine* From(lua_State* L);
    using HookFn = void (*)(lua_State*, lua_Debug*);
    static HookFn HookFunction() { return &CScriptEngine::Hook; }
    // Suspends the calling task until `ready` holds (checked before each resume). Use as
    // `return engine->YieldUntil(L, ...)` from a library function.
    int YieldUntil(lua_State* L, std::function<bool()> ready);
    int YieldFor(lua_State* L, int64_t us);
    // Raises a script error (printf-like, as lua_pushfstring) that ends the run with the given code. The
    // interpreter leaves by a long jump: no C++ object with a destructor may be alive in the caller.
    [[noreturn]] void LibError(lua_State* L, int16_t code, const char* fmt, ...);
    // The script's own coroutines (scriptlib_coroutine.cpp). Before co is resumed or closed (mayYield: its
    // resumer can yield, so a quantum's end inside co may yield it for the engine); returns what LeaveOwn
    // gets back after, when the resumer L runs again.
    bool EnterOwn(lua_State* co, bool mayYield) {
        const bool outer = m_ownYields;
        m_ownYields = mayYield && outer;
        if (__builtin_expect(m_debug || m_step != EStep::None, 0)) // kept off a plain run's path
            OwnDebugHook(co);
        if (!(m_timerBound && CPreemptTimer::kSignalsOnTime))
            KeepCountHook(co);
        m_timer.Follow(co);
        return outer;
    }
    void LeaveOwn(lua_State* L, bool outer) {
        m_ownYields = outer;
        m_timer.Follow(L);
        if (__builtin_expect(m_haltDeferred, 0))
            FollowDeferredHalt(L);
    }
    bool Preempted() const { return m_preempted; } // the last yield is the engine's (until the next quantum)
    void SetOwnHook(lua_State* co);
    // L is a task's own thread: the script's top level.
    bool IsTopLevel(const lua_State* L) const { return (m_current && L == m_current->co) || L == m_L; }
    void NoteTopLevelShown() { m_topShown = true; } // a task's thread went to the script
    // Raises a script error when the calling task cannot wait here (call before YieldUntil / YieldFor).
    void CheckCanWait(lua_State* L);
    bool CanWait(lua_State* L) const; // the calling task can wait here (YieldUntil may be used)
    // For library loops that may run long: raises the error that ends the run when it is being killed
    // or when the call has kept the processor too long. Cheap; call every few thousand steps.
    void Checkpoint(lua_State* L);
    int16_t SetTaskDef(int n, const TTaskDef& def);
    int64_t RunTimeMs() const;
    // Output on its way to a status reply: hosts see it, so it counts as an effect. True when the queue
    // is full while a reader drains it (COutputQueue::MustWait).
    bool Print(std::string line) {
        NoteEffect();
        return m_output.Add(std::move(line));
    }

private:
    enum EKill : uint8_t { kKillNone, kKillStop, kKillRunaway };
    enum class ETask : uint8_t { Off, Ready, Waiting, Done };
    enum class EStep : uint8_t { None, Into, Over };
    struct TTask {
        int id = 0;
        lua_State* co = nullptr;
        int ref = -2; // registry reference keeping the coroutine (LUA_NOREF: none)
        ETask st = ETask::Off;
        bool maskPaused = false;
        int line = 0;
        int16_t err = 0;
        uint32_t runCount = 0;
        int64_t wakeUs = 0;
        std::function<bool()> ready;
        int startArgs = 0; // arguments waiting on the coroutine for its first resume
        // The debugger's hooks as its calls and returns keep them (see DebugMask).
        bool hooksKnown = false;
        int debugMask = 0;
        int bpFrames = 0; // frames of functions with a breakpoint on its stack
        // The coroutine of the script's own that a hook yielded for the engine, innermost of the resumes
        // the task's last yield passed up (null: the task yielded itself); alive while the task waits.
        lua_State* inner = nullptr;
    };
    struct TBootStep {
        std::string function; // empty: the program's top level
        int16_t errCode;
    };

    // ---- the state's life (scriptengine.cpp) ---------------------------------------------------------
    void NewState();
    void CloseState();
    // The interpreter raised where nothing catches it (a call of ours left unprotected): the state is
    // given up, the run ends with a memory error, and the failing call leaves by an exception.
    static int Panic(lua_State* L);
    // Ends the run with `code` because the engine's own work on it failed (no memory for a task).
    void FailRun(int16_t code, const std::string& why);
    int64_t Now() const;       // machine time (delays, periods, run time)
    static int64_t SliceNow(); // processor time of the calling thread (slices and quanta)

    // ---- program (scriptprogram.cpp) -----------------------------------------------------------------
    static void* CompileAlloc(void* ud, void* ptr, size_t osize, size_t nsize); // ud: TCompileBudget

    // ---- run control (runcontrol.cpp) ----------------------------------------------------------------
    bool SetState(ERunState to); // the one place the run state changes

    // ---- tasks (tasks.cpp) ---------------------------------------------------------------------------
    bool StartCoroutine(TTask& t, const char* function, int nargs = 0, const int* args = nullptr);
    bool StartTask(int n); // task n's function with its parameters
    void EndTask(TTask& t);
    void EndAllTasks();
    void StartTasks();
    void AdvanceStart();
    void NextBootStep();
    void StartCyclic(int64_t now);
    void CheckRunEnd();
    bool AnyTaskLeft() const;
    TTask* TaskByNumber(int n);
    bool TaskDefined(int n) const;
    bool Selected(int n) const;

    // ---- slices (scheduler.cpp) ----------------------------------------------------------------------
    bool Runnable(const TTask& t, int64_t now);
    void RoundOrder(std::vector<int>* order) const;
    void Resume(TTask& t, int64_t quantumEnd);
    bool Alone(const TTask& t) const; // no other task, cyclic task or shell line may want the processor
    void OnTaskError(TTask& t, int status);
    void OnTaskDone(TTask& t);

    // ---- shell lines (shelllines.cpp) ----------------------------------------------------------------
    void StartShellLine();

    // ---- the debugger's control (debugcontrol.cpp) ---------------------------------------------------
    void Halt(TTask* t, int line);
    void NoteHalt(TTask* t, lua_State* co);
    void DropHaltLocals();
    void ReleaseHaltThread();
    void ApplyHooks();
    // The hooks the preemption timer keeps when it ends a quantum: every debugger hook a coroutine may
    // have at that moment (the count hook it causes puts the exact ones back).
    int BaseMask() const;
    // The debugger's hooks for `co` now: whether a function with a breakpoint is on its stack.
    static constexpr int kLinesMask = 1 << 0 | 1 << 1 | 1 << 2; // calls, returns and lines
    int DebugMask(lua_State* co);
    TTask* TaskOf(lua_State* co);
    void LinesOn(TTask& t);
    void DropStaleLines(TTask& t);
    bool WatchesCalls() const; // breakpoints only: lines follow the calls
    void SetBaseHook(lua_State* co);
    // Changes the debugger's hooks of L, keeping a count hook the timer has set.
    void SetDebugHooks(lua_State* L, int mask);
    bool HoldsBp(lua_State* L, lua_Debug* ar);    // ar filled with "S"
    // The program's own function (the main chunk), ar filled with "S": a plain main chunk, or the function
    // the checked program returns (see AddEntryChecks).
    bool IsProgramFunction(const lua_Debug* ar) const;
    bool LoadCheckedProgram(lua_State* L); // pushes the program with entry checks; false when it cannot
    bool PinProgramSource(lua_State* L, const char* source);
    void OnCallOrReturn(lua_State* L, lua_Debug* ar);
    // A line the debugger must look at: every line while a step or the condition runs, else only a
    // breakpoint's line (a bit test, before the interpreter is asked anything).
    bool LineWanted(int line) const {
        return m_step != EStep::None || (m_debug && (m_dbg.CondActive() || m_dbg.BpHit(line)));
    }
    void OnLine(lua_State* L, lua_Debug* ar);
    bool StepOverEnds(lua_State* L);
    // The debugger's hooks of a coroutine of the script's own (see OwnLines), keeping a count hook.
    void OwnDebugHook(lua_State* co);
    int OwnLines(lua_State* co);
    void TakeHookYieldMark(lua_State* co);
    void DeferHalt(TTask* t, int line);
    void FollowDeferredHalt(lua_State* L);
    static bool IsScriptSource(const char* source) { return source && std::strcmp(source, kChunkName) == 0; }
    int ScriptLine(lua_State* co) const;
    int Depth(lua_State* co) const;
    static bool FrameAt(lua_State* co, int level);
    // Entry flags (see AddEntryChecks). A function's flag is absent until its first check, which learns
    // its line range (OnEntry, the table's __index); it stays absent while the run watches calls and a
    // breakpoint lies in that range, so that OnEntry sees every start, and is false otherwise.
    struct TEntryRange {
        int first = 0; // 0: the main chunk
        int last = -1;
        bool known = false;
    };
    void OpenEntryFlags();
    void UpdateEntryFlags(); // the flags of the known functions follow the breakpoints
    bool EntryArmed(const TEntryRange& r) const {
        return r.first == 0 || m_dbg.BpInLines(r.first, r.last);
    }
    int IdleMask(lua_State* co) const; // no function with a breakpoint on the stack of co
    static int OnEntry(lua_State* L);

    bool OwnsTask(const lua_State* co) const;
    void KeepCountHook(lua_State* co);      // the clock-reading count hook, where no timer serves

    // ---- the end of quanta and of runs from outside (preemption.cpp) ---------------------------------
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnCount(lua_State* L, lua_Debug* ar);
    void OnKill(lua_State* L);
    [[noreturn]] void RaiseKill(lua_State* L);
    void CheckRunaway(lua_State* L, int64_t now);
    bool GiveWay() const;

    kvm::CMachine& m_machine;

    // The state.
    CScriptMemory m_mem; // declared before the state it accounts for, so it outlives it
    lua_State* m_L = nullptr;
    bool m_broken = false; // the state saw a panic and must be replaced

    // The program and the status of its runs.
    TCheckedProgram m_program;  // the program with entry checks (a debug run with breakpoints)
    std::string m_plainProgram; // without them: what lua would run
    std::string m_programName;
    CRunState m_state;
    COutputQueue m_output;
    std::atomic<uint64_t> m_effects{0};
    int16_t m_errCode = 0;
    int m_curLine = 0;
    int m_errLine = 0;

    // Tasks and slices.
    TTaskDef m_defs[kShellTask + 1];
    bool m_taskCfgPending = true;
    bool m_mcCfgPending = true;
    std::vector<TTask> m_tasks; // index = task number (0 boot .. 26 shell)
    std::deque<TBootStep> m_boot;
    int16_t m_bootErr = 0;       // code of a failure of the boot step now running
    std::deque<int> m_initQueue; // initialisation tasks still to run
    bool m_workPending = false;  // work tasks start when the initialisation tasks are done
    bool m_cyclicOn = false;
    int64_t m_cyclicPeriodUs = 0;
    int64_t m_cyclicStartUs = 0;
    int64_t m_cyclicDueUs = 0;
    std::vector<int> m_order; // resume order of the current round, kept so a step does not allocate
    uint32_t m_runMask = 0; // tasks started after the boot (0 = all)
    int64_t m_runStartUs = 0;
    TTask* m_current = nullptr;
    TTask* m_lastRun = nullptr;
    int64_t m_quantumEnd = 0;
    int64_t m_sliceEnd = 0;
    bool m_workLeft = false;
    int m_yieldLine = 0; // line a hook yielded the task at (0: not by a hook, or not in the script)
    lua_State* m_yieldThread = nullptr; // the coroutine of the script's own a hook yielded (m_preempted)
    int16_t m_libErr = 0; // code of a pending library error
    bool m_ownYields = false; // the running coroutine's quantum end can reach the task (see EnterOwn)
    bool m_preempted = false; // a hook yielded a coroutine of the script's own for the engine
    bool m_topShown = false;  // coroutine.running gave the script a task's thread

    CShellLines m_shell;

    // The end of quanta and of runs from outside.
    CPreemptTimer m_timer{&CScriptEngine::Hook};
    bool m_timerBound = false;
    std::atomic<int> m_yieldRequests{0};
    std::atomic<uint8_t> m_kill{kKillNone};

    // The debugger's control.
    CDebugger m_dbg;
    bool m_debug = false; // breakpoints and the condition are honoured
    TTask* m_halted = nullptr; // the task a halt stands in
    int m_haltLocals = -2;     // registry reference of the halted frame's locals
    // The coroutine the halt stands in (a task's, or one of the script's own, then kept alive by the
    // registry reference until the next halt or the run's end, for a step that looks at it).
    lua_State* m_haltThread = nullptr;
    int m_haltThreadRef = -2;
    bool m_haltNow = false;
    int m_haltLine = 0;
    EStep m_step = EStep::None;
    TTask* m_stepTask = nullptr; // null with Into: the next line of any task
    int m_stepDepth = 0;
    lua_State* m_stepThread = nullptr; // step over: the coroutine whose depth m_stepDepth is (null: any)
    bool m_haltDeferred = false; // a halt waits for a line where the task can yield
    // Whether the main chunk has a breakpoint on one of its own lines, for the breakpoints of this
    // generation (another value: not worked out yet).
    bool m_mainHoldsBp = false;
    uint64_t m_mainBpGeneration = ~uint64_t(0);
    const char* m_programSource = nullptr; // the program's chunk name, as its functions carry it
    int m_entryFlags = -2; // registry reference of the flag table
    bool m_entryChecks = false; // the running program checks its entry flags (else a call hook watches)
    std::vector<TEntryRange> m_entryRanges; // by function number
    bool m_entryStale = true;
    bool m_entryWatch = false;
    uint32_t m_entryGeneration = 0;
    lua_State* m_entryLine = nullptr; // lines just went on here: its next instruction's line is looked at
};

} // namespace kvrt
