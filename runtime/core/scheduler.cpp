// The engine's scheduler: tasks as coroutines, time slices, the hook that ends quanta and halts for the
// debugger, and the end of a run.
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kvrt {

namespace {

// Resume order within a slice: the cyclic task, the boot task, then tasks by falling priority (set up
// when the tasks start), the shell last.
std::string TaskFunction(int n) {
    return n == kCyclicTask ? "tm_task1_main" : "task" + std::to_string(n) + "_main";
}

bool IsScriptSource(const char* source) {
    return source && std::strcmp(source, CScriptEngine::kChunkName) == 0;
}

} // namespace

// ---- tasks ------------------------------------------------------------------------------------------------

bool CScriptEngine::StartCoroutine(TTask& t, const char* function, int nargs, const int* args) {
    EndTask(t);
    if (!m_state.Active())
        return false; // the run ended while it was starting its tasks
    lua_State* co = nullptr;
    int ref = LUA_NOREF;
    auto start = [&](lua_State* L) {
        CDebugger::PushGlobal(L, function);
        if (!lua_isfunction(L, -1))
            return;
        co = lua_newthread(L);
        lua_insert(L, -2);
        lua_xmove(L, co, 1); // the function onto the coroutine
        for (int i = 0; i < nargs; ++i)
            lua_pushinteger(co, args[i]);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    };
    const int st = ProtectedCall(m_L, 0, start);
    if (st != LUA_OK) {
        if (ref != LUA_NOREF)
            luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        FailRun(st == LUA_ERRMEM ? kRtMemory : kRtCallError,
                std::string("cannot start ") + function + ": not enough memory");
        return false;
    }
    if (ref == LUA_NOREF)
        return false; // no such function
    t.startArgs = nargs;
    t.ref = ref;
    t.co = co;
    t.st = ETask::Ready;
    t.ready = nullptr;
    t.wakeUs = 0;
    t.err = 0;
    t.runCount++;
    SetBaseHook(co);
    return true;
}

bool CScriptEngine::StartTask(int n) {
    const int args[2] = {m_defs[n].prm, m_defs[n].prm2};
    return StartCoroutine(m_tasks[size_t(n)], TaskFunction(n).c_str(), 2, args);
}

void CScriptEngine::EndTask(TTask& t) {
    // The script may still hold the coroutine of a task ended while suspended (a task stopped by mask):
    // it becomes one of the script's own, with their clock-reading hook, should the script resume it.
    if (t.co && m_L)
        lua_sethook(t.co, &CScriptEngine::Hook, LUA_MASKCOUNT, kHookCount);
    if (t.ref != LUA_NOREF && m_L)
        luaL_unref(m_L, LUA_REGISTRYINDEX, t.ref);
    t.ref = LUA_NOREF;
    t.co = nullptr;
    t.st = t.st == ETask::Off ? ETask::Off : ETask::Done;
    t.ready = nullptr;
    t.maskPaused = false;
    if (m_stepTask == &t) {
        m_stepTask = nullptr;
        if (m_step == EStep::Over)
            m_step = EStep::Into;
    }
    if (m_halted == &t)
        m_halted = nullptr;
    if (m_lastRun == &t)
        m_lastRun = nullptr;
}

void CScriptEngine::EndAllTasks() {
    for (TTask& t : m_tasks)
        if (t.id != kShellTask)
            EndTask(t);
    m_boot.clear();
    m_initQueue.clear();
    m_workPending = false;
    m_cyclicOn = false;
}

// A task the run starts: the run's task mask holds it (an empty mask holds every task).
bool CScriptEngine::Selected(int n) const {
    return m_runMask == 0 || (m_runMask >> (n - 1) & 1u);
}

bool CScriptEngine::TaskDefined(int n) const {
    if (!m_defs[n].set || (n != kCyclicTask && m_defs[n].prio <= 0))
        return false;
    const std::string name = TaskFunction(n);
    bool fn = false;
    auto look = [&](lua_State* L) {
        CDebugger::PushGlobal(L, name.c_str());
        fn = lua_isfunction(L, -1);
    };
    return ProtectedCall(m_L, 0, look) == LUA_OK && fn;
}

void CScriptEngine::NextBootStep() {
    TTask& boot = m_tasks[kBootTask];
    while (!m_boot.empty()) {
        const TBootStep step = m_boot.front();
        m_boot.pop_front();
        if (step.function == "task_config") {
            for (int n = 1; n <= kCyclicTask; ++n)
                m_defs[n] = TTaskDef{};
            m_taskCfgPending = false;
        }
        if (step.function == "mc_config")
            m_mcCfgPending = false;
        if (StartCoroutine(boot, step.function.c_str())) {
            m_bootErr = step.errCode;
            return;
        }
    }
    EndTask(boot);
    StartTasks();
}

void CScriptEngine::StartTasks() {
    if (!m_state.Active())
        return;
    std::vector<int> init;
    for (int n = 1; n <= kTaskCount; ++n)
        if (Selected(n) && TaskDefined(n) && m_defs[n].type == 1)
            init.push_back(n);
    std::stable_sort(init.begin(), init.end(),
                     [this](int a, int b) { return m_defs[a].prio > m_defs[b].prio; });
    m_initQueue.assign(init.begin(), init.end());
    m_workPending = true;
    AdvanceStart();
}

// Starts the next initialisation task, or, when they are all done, the work tasks and the cyclic task.
void CScriptEngine::AdvanceStart() {
    for (int n = 1; n <= kTaskCount; ++n)
        if (m_tasks[size_t(n)].co && m_defs[n].type == 1)
            return; // an initialisation task still runs
    while (!m_initQueue.empty()) {
        const int n = m_initQueue.front();
        m_initQueue.pop_front();
        if (StartTask(n))
            return;
    }
    if (!m_workPending)
        return;
    m_workPending = false;
    for (int n = 1; n <= kTaskCount; ++n)
        if (Selected(n) && TaskDefined(n) && m_defs[n].type == 0)
            StartTask(n);
    if (Selected(kCyclicTask) && TaskDefined(kCyclicTask)) {
        const TTaskDef& d = m_defs[kCyclicTask];
        m_cyclicPeriodUs = int64_t(d.type) * 10000 + d.prio;
        if (m_cyclicPeriodUs > 100) {
            m_cyclicOn = true;
            m_cyclicDueUs = Now();
        }
    }
}

void CScriptEngine::StartCyclic(int64_t now) {
    TTask& t = m_tasks[kCyclicTask];
    if (!m_cyclicOn || t.co || t.maskPaused || now < m_cyclicDueUs)
        return;
    if (!StartTask(kCyclicTask)) {
        m_cyclicOn = false;
        return;
    }
    m_cyclicStartUs = now;
    m_cyclicDueUs += m_cyclicPeriodUs;
    if (m_cyclicDueUs <= now) // passes that could not run in time are dropped, not caught up
        m_cyclicDueUs = now + m_cyclicPeriodUs;
}

CScriptEngine::TTask* CScriptEngine::TaskByNumber(int n) {
    return n >= 0 && n <= kShellTask ? &m_tasks[size_t(n)] : nullptr;
}

bool CScriptEngine::AnyTaskLeft() const {
    for (const TTask& t : m_tasks)
        if (t.co && t.id != kShellTask)
            return true;
    return m_cyclicOn || !m_boot.empty() || !m_initQueue.empty() || m_workPending;
}

void CScriptEngine::CheckRunEnd() {
    if (m_state.Active() && !AnyTaskLeft())
        SetState(ERunState::Ended);
}

// ---- run-control by task mask -----------------------------------------------------------------------------

int16_t CScriptEngine::RunMask(uint32_t mask) {
    if (mask == 0)
        return kRtNoTask;
    if (!HasProgram())
        return kRtNoProgram;
    if (!m_state.Active())
        return Run(false, mask);
    bool any = false;
    for (int n = 1; n <= kCyclicTask; ++n) {
        if (!(mask >> (n - 1) & 1u) || !TaskDefined(n))
            continue;
        any = true;
        if (n == kCyclicTask) {
            m_cyclicPeriodUs = int64_t(m_defs[n].type) * 10000 + m_defs[n].prio;
            if (!m_cyclicOn && m_cyclicPeriodUs > 100) {
                m_cyclicOn = true;
                m_cyclicDueUs = Now();
            }
        } else if (!m_tasks[size_t(n)].co) {
            StartTask(n);
        }
    }
    return any ? kRtOk : kRtNoTask;
}

int16_t CScriptEngine::PauseMask(uint32_t mask, bool pause) {
    if (mask == 0)
        return kRtNoTask;
    for (int n = 1; n <= kCyclicTask; ++n)
        if (mask >> (n - 1) & 1u)
            m_tasks[size_t(n)].maskPaused = pause && (m_tasks[size_t(n)].co || n == kCyclicTask);
    return kRtOk;
}

int16_t CScriptEngine::StopMask(uint32_t mask) {
    if (mask == 0)
        return kRtNoTask;
    for (int n = 1; n <= kCyclicTask; ++n) {
        if (!(mask >> (n - 1) & 1u))
            continue;
        EndTask(m_tasks[size_t(n)]);
        if (n == kCyclicTask)
            m_cyclicOn = false;
        m_initQueue.erase(std::remove(m_initQueue.begin(), m_initQueue.end(), n), m_initQueue.end());
    }
    if (m_state.Active() && !m_tasks[kBootTask].co && m_boot.empty())
        AdvanceStart();
    CheckRunEnd();
    return kRtOk;
}

// ---- the slice ------------------------------------------------------------------------------------------

bool CScriptEngine::Runnable(const TTask& t, int64_t now) {
    if (!t.co || t.maskPaused)
        return false;
    if (t.id != kShellTask) {
        if (m_state.Get() != ERunState::Running)
            return false;
        if (m_step != EStep::None && m_stepTask && &t != m_stepTask)
            return false;
    }
    if (t.st == ETask::Waiting) {
        if (now < t.wakeUs || (t.ready && !t.ready()))
            return false;
        TTask& w = const_cast<TTask&>(t);
        w.st = ETask::Ready;
        w.ready = nullptr;
    }
    return true;
}

// Resume order of one round: the cyclic task, the boot task, the tasks by falling priority (ties by
// number), the shell.
void CScriptEngine::RoundOrder(std::vector<int>* order) const {
    order->clear();
    order->push_back(kCyclicTask);
    order->push_back(kBootTask);
    for (int n = 1; n <= kTaskCount; ++n)
        if (m_tasks[size_t(n)].co)
            order->push_back(n);
    std::stable_sort(order->begin() + 2, order->end(),
                     [this](int a, int b) { return m_defs[a].prio > m_defs[b].prio; });
    order->push_back(kShellTask);
}

void CScriptEngine::Step(int64_t sliceUs) {
    m_workLeft = false;
    RecoverIfBroken();
    if (m_state.Get() != ERunState::Running && m_shellRefs.empty() && !m_tasks[kShellTask].co)
        return; // nothing may run: no timer, no clock
    const int64_t start = SliceNow();
    const bool bound = m_timer.Bind();
    // The timer's signal must never reach the thread once it does other work: it stops with the step, also
    // when the step leaves by an exception.
    struct TDisarm {
        CPreemptTimer& timer;
        ~TDisarm() { timer.Disarm(); }
    } disarm{m_timer};
    if (bound != m_timerBound) {
        m_timerBound = bound;
        ApplyHooks();
    }
    const bool wasRunning = m_state.Get() == ERunState::Running;
    m_sliceEnd = start + sliceUs;
    TTask& shell = m_tasks[kShellTask];
    if (!shell.co && !m_shellRefs.empty()) {
        EndTask(shell);
        const int line = m_shellRefs.front();
        m_shellRefs.pop_front();
        lua_State* co = nullptr;
        int ref = LUA_NOREF;
        auto start = [&](lua_State* L) {
            co = lua_newthread(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, line);
            lua_xmove(L, co, 1);
            ref = luaL_ref(L, LUA_REGISTRYINDEX);
        };
        const int st = ProtectedCall(m_L, 0, start);
        luaL_unref(m_L, LUA_REGISTRYINDEX, line);
        if (st == LUA_OK) {
            shell.ref = ref;
            shell.co = co;
            shell.st = ETask::Ready;
            SetBaseHook(co);
        } else {
            Print("shell: not enough memory to run the line");
        }
    }
    if (m_state.Get() == ERunState::Running)
        StartCyclic(Now());
    // Rounds: every runnable task gets one quantum per round, in priority order.
    bool ran = true;
    while (ran && !GiveWay() && SliceNow() < m_sliceEnd) {
        ran = false;
        RoundOrder(&m_order);
        for (int id : m_order) {
            TTask& t = m_tasks[size_t(id)];
            if (GiveWay() || SliceNow() >= m_sliceEnd)
                break;
            if (!Runnable(t, Now()))
                continue;
            Resume(t, std::min(m_sliceEnd, SliceNow() + kQuantumUs));
            ran = true;
        }
    }
    m_workLeft = ran; // the slice ran out (or gave way) while tasks still ran
    if (wasRunning) // group 1: script time of one step
        m_machine.StatsRecord(1, SliceNow() - start);
    if (m_kill.load(std::memory_order_acquire) == kKillStop)
        Stop();
    CheckRunEnd();
}

void CScriptEngine::Resume(TTask& t, int64_t quantumEnd) {
    m_current = &t;
    if (t.id != kShellTask)
        m_lastRun = &t;
    m_quantumEnd = quantumEnd;
    m_haltNow = false;
    m_yieldLine = 0;
    m_libErr = 0;
    int nres = 0;
    m_timer.Arm(t.co, quantumEnd - SliceNow(), t.id == kShellTask ? 0 : BaseMask());
    const int nargs = t.startArgs;
    t.startArgs = 0;
    m_scriptAllocs = true;
    const int st = lua_resume(t.co, m_L, nargs, &nres);
    m_scriptAllocs = false;
    m_timer.Disarm(); // the next quantum sets it again
    m_current = nullptr;
    uint8_t killed = kKillRunaway; // a runaway's error has unwound to the task: the kill is over
    m_kill.compare_exchange_strong(killed, kKillNone);
    if (killed == kKillStop && st != LUA_YIELD) { // unwound by a stop, which ends the run after the slice
        if (t.id == kShellTask)
            EndTask(t);
        return;
    }
    if (st == LUA_YIELD) {
        lua_pop(t.co, nres);
        // A frame left by a hook's yield shows the line of the instruction before the one it resumes at.
        const int line = m_yieldLine > 0 ? m_yieldLine : ScriptLine(t.co);
        if (line > 0)
            t.line = line;
        if (t.id != kShellTask && t.line > 0)
            m_curLine = t.line;
        if (m_haltNow)
            Halt(&t, m_haltLine);
        return;
    }
    if (st == LUA_OK)
        OnTaskDone(t);
    else
        OnTaskError(t, st);
}

void CScriptEngine::OnTaskDone(TTask& t) {
    const int id = t.id;
    if (id == kCyclicTask)
        m_machine.StatsRecord(2, Now() - m_cyclicStartUs);
    EndTask(t);
    if (id == kShellTask)
        return;
    if (id == kBootTask)
        NextBootStep();
    else if (id <= kTaskCount && m_defs[id].type == 1)
        AdvanceStart();
}

void CScriptEngine::OnTaskError(TTask& t, int status) {
    // Only a text is read: converting another value could need memory the script used up.
    const char* raw = lua_type(t.co, -1) == LUA_TSTRING ? lua_tostring(t.co, -1) : nullptr;
    std::string msg = raw ? raw : "error object is not a string";
    int line = ScriptLine(t.co);
    // "script:12: text" -> "text at line 12"
    const std::string prefix = "script:";
    if (msg.compare(0, prefix.size(), prefix) == 0) {
        const size_t colon = msg.find(':', prefix.size());
        if (colon != std::string::npos) {
            const int at = std::atoi(msg.c_str() + prefix.size());
            if (at > 0)
                line = at;
            msg = msg.substr(colon + 1);
            if (!msg.empty() && msg[0] == ' ')
                msg.erase(0, 1);
        }
    }
    if (line > 0)
        msg += " at line " + std::to_string(line);
    if (t.id == kShellTask) {
        Print("shell: " + msg);
        EndTask(t);
        return;
    }
    int16_t code = kRtCallError;
    if (status == LUA_ERRMEM)
        code = kRtMemory;
    else if (m_libErr)
        code = m_libErr;
    else if (t.id == kBootTask)
        code = m_bootErr;
    else if (t.id == kCyclicTask)
        code = kRtCyclicTask;
    Print("run error " + std::to_string(code) + ": " + msg);
    m_errCode = code;
    if (line > 0)
        m_curLine = line;
    const int id = t.id;
    EndAllTasks();
    m_tasks[size_t(id)].err = code;
    m_tasks[size_t(id)].line = line;
    m_machine.ApplyStopAction();
    SetState(ERunState::Aborted);
}

void CScriptEngine::DropHaltLocals() {
    if (m_haltLocals != LUA_NOREF && m_L)
        luaL_unref(m_L, LUA_REGISTRYINDEX, m_haltLocals);
    m_haltLocals = LUA_NOREF;
}

void CScriptEngine::Halt(TTask* t, int line) {
    m_step = EStep::None;
    m_stepTask = nullptr;
    if (line > 0)
        m_curLine = line;
    SetState(ERunState::Halted);
    m_halted = t;
}

// ---- waits of the libraries -------------------------------------------------------------------------------

void CScriptEngine::CheckCanWait(lua_State* L) {
    TTask* t = m_current;
    if (!t || L != t->co || !lua_isyieldable(L))
        luaL_error(L, "cannot wait here (inside a coroutine or a callback)");
}

int CScriptEngine::YieldUntil(lua_State* L, std::function<bool()> ready) {
    TTask* t = m_current;
    t->ready = std::move(ready);
    t->wakeUs = 0;
    t->st = ETask::Waiting;
    return lua_yield(L, 0);
}

int CScriptEngine::YieldFor(lua_State* L, int64_t us) {
    CheckCanWait(L);
    TTask* t = m_current;
    t->ready = nullptr;
    t->wakeUs = Now() + std::max<int64_t>(us, 0);
    t->st = ETask::Waiting;
    return lua_yield(L, 0);
}

// ---- hook
// --------------------------------------------------------------------------------------------------

bool CScriptEngine::WatchesCalls() const {
    return m_step == EStep::None && m_debug && !m_dbg.CondActive() && m_dbg.BpsActive() && m_timerBound &&
           CPreemptTimer::kSignalsOnTime;
}

int CScriptEngine::BaseMask() const {
    if (WatchesCalls())
        return LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;
    const bool lines = m_step != EStep::None || (m_debug && (m_dbg.BpsActive() || m_dbg.CondActive()));
    return lines ? LUA_MASKLINE : 0;
}

// Without entry checks a call hook watches every call; with them, only a coroutine's first (its function,
// which may be the main chunk, which has no check).
int CScriptEngine::IdleMask(lua_State* co) const {
    lua_Debug ar;
    return m_entryChecks && lua_getstack(co, 0, &ar) ? 0 : LUA_MASKCALL;
}

int CScriptEngine::DebugMask(lua_State* co, int fromLevel) {
    if (!WatchesCalls())
        return BaseMask();
    return StackHoldsBp(co, fromLevel) ? LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE : IdleMask(co);
}

// The function of `ar` has a breakpoint among its lines. A function's lines are its line range; the main
// chunk's range is the whole program, so its own lines are looked up, once per set of breakpoints.
bool CScriptEngine::HoldsBp(lua_State* L, lua_Debug* ar) {
    if (ar->source != m_programSource && !PinProgramSource(L, ar->source))
        return false;
    if (ar->linedefined > 0)
        return m_dbg.BpInLines(ar->linedefined, ar->lastlinedefined);
    if (m_mainBpGeneration != m_dbg.Generation()) {
        m_mainHoldsBp = false;
        // Pushes the set of lines that hold code (L may be a suspended coroutine: room is made first).
        if (lua_checkstack(L, 2) && lua_getinfo(L, "L", ar)) {
            for (int line : m_dbg.Bps()) {
                m_mainHoldsBp = m_mainHoldsBp || lua_rawgeti(L, -1, line) != LUA_TNIL;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        m_mainBpGeneration = m_dbg.Generation();
    }
    return m_mainHoldsBp;
}

// Short strings are interned: every function of the program carries the one chunk-name string, which is
// kept alive from here on, so that a call hook compares a pointer instead of the text.
bool CScriptEngine::PinProgramSource(lua_State* L, const char* source) {
    if (!IsScriptSource(source) || !lua_checkstack(L, 1))
        return false;
    lua_pushstring(L, kChunkName);
    m_programSource = lua_tostring(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &m_programSource);
    return true;
}

bool CScriptEngine::StackHoldsBp(lua_State* co, int fromLevel) {
    lua_Debug ar;
    for (int level = fromLevel; lua_getstack(co, level, &ar); ++level)
        if (lua_getinfo(co, "S", &ar) && HoldsBp(co, &ar))
            return true;
    return false;
}

// The hook a coroutine keeps between quanta: what the debugger needs, and the clock-reading count hook
// only where no preemption timer runs (or its signals may come late).
void CScriptEngine::SetBaseHook(lua_State* co) {
    TTask* t = m_current;
    const bool shell = t && t->co == co && t->id == kShellTask;
    const bool timerOnly = m_timerBound && CPreemptTimer::kSignalsOnTime;
    const int mask = (shell ? 0 : DebugMask(co)) | (timerOnly ? 0 : LUA_MASKCOUNT);
    if (mask)
        lua_sethook(co, &CScriptEngine::Hook, mask, kHookCount);
    else
        lua_sethook(co, nullptr, 0, 0);
}

void CScriptEngine::SetDebugHooks(lua_State* L, int mask) {
    const int count = lua_gethookmask(L) & LUA_MASKCOUNT; // the timer's: the quantum is over
    if (mask | count)
        lua_sethook(L, &CScriptEngine::Hook, mask | count, count ? lua_gethookcount(L) : kHookCount);
    else
        lua_sethook(L, nullptr, 0, 0);
}

void CScriptEngine::ApplyHooks() {
    UpdateEntryFlags();
    for (TTask& t : m_tasks)
        if (t.co && t.id != kShellTask)
            SetBaseHook(t.co);
}

void CScriptEngine::Hook(lua_State* L, lua_Debug* ar) {
    CScriptEngine* e = From(L);
    if (e->Killing())
        e->OnKill(L);
    else if (ar->event == LUA_HOOKLINE) {
        if (e->LineWanted(ar->currentline))
            e->OnLine(L, ar);
    } else if (ar->event == LUA_HOOKCOUNT)
        e->OnCount(L, ar);
    else
        e->OnCallOrReturn(L, ar);
}

// Lines follow the calls: on when a function with a breakpoint starts (its entry check, or a call while
// lines are on), off when the last such function on the stack returns (or is replaced by a tail call). A
// frame an error unwinds leaves the lines on until the quantum ends, which costs time only.
void CScriptEngine::OnCallOrReturn(lua_State* L, lua_Debug* ar) {
    if (!WatchesCalls()) { // hooks from before a step or a change of the debugger
        SetDebugHooks(L, DebugMask(L));
        return;
    }
    const bool lines = lua_gethookmask(L) & LUA_MASKLINE;
    switch (ar->event) {
    case LUA_HOOKCALL:
        if (!lines && lua_getinfo(L, "S", ar) && HoldsBp(L, ar))
            SetDebugHooks(L, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE);
        else if (!lines && m_entryChecks)
            SetDebugHooks(L, 0); // the coroutine's first call: the checks take over
        break;
    case LUA_HOOKTAILCALL:
        if (lua_getinfo(L, "S", ar) && HoldsBp(L, ar) != lines)
            SetDebugHooks(L, DebugMask(L));
        break;
    case LUA_HOOKRET: // the returning function is still at level 0
        if (lines && lua_getinfo(L, "S", ar) && HoldsBp(L, ar) && !StackHoldsBp(L, 1))
            SetDebugHooks(L, IdleMask(L));
        break;
    default:
        break;
    }
}

// ---- entry checks
// ----------------------------------------------------------------------------------------------

// The metatable hides itself: the script can neither read nor replace it.
void CScriptEngine::OpenEntryFlags() {
    lua_newtable(m_L);
    lua_newtable(m_L);
    lua_pushcfunction(m_L, &CScriptEngine::OnEntry);
    lua_setfield(m_L, -2, "__index");
    lua_pushboolean(m_L, 0);
    lua_setfield(m_L, -2, "__metatable");
    lua_setmetatable(m_L, -2);
    m_entryFlags = luaL_ref(m_L, LUA_REGISTRYINDEX);
    m_entryRanges.clear();
    m_entryStale = true;
    m_entryLine = nullptr;
}

void CScriptEngine::UpdateEntryFlags() {
    const bool watch = WatchesCalls();
    if (!m_L || m_entryFlags == LUA_NOREF ||
        (!m_entryStale && watch == m_entryWatch && m_dbg.Generation() == m_entryGeneration))
        return;
    auto set = [&](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_entryFlags);
        for (size_t n = 0; n < m_entryRanges.size(); ++n) {
            if (!m_entryRanges[n].known)
                continue;
            lua_pushinteger(L, lua_Integer(n));
            if (watch && EntryArmed(m_entryRanges[n]))
                lua_pushnil(L);
            else
                lua_pushboolean(L, 0);
            lua_rawset(L, -3);
        }
    };
    if (ProtectedCall(m_L, 0, set) != LUA_OK)
        return; // no memory now: the next change of hooks tries again
    m_entryStale = false;
    m_entryWatch = watch;
    m_entryGeneration = m_dbg.Generation();
}

// __index(flags, N): function N (the caller) starts, and its flag is absent. Its line range is learned;
// without a breakpoint in it the flag becomes false, else lines go on when the function starts in a task.
// The line it starts on has begun already, so a count hook at the next instruction looks at that line.
int CScriptEngine::OnEntry(lua_State* L) {
    constexpr lua_Integer kMaxFunctions = lua_Integer(1) << 22;
    CScriptEngine* e = From(L);
    const lua_Integer n = lua_isinteger(L, 2) ? lua_tointeger(L, 2) : -1;
    lua_Debug ar;
    if (n < 0 || n >= kMaxFunctions || !lua_getstack(L, 1, &ar) || !lua_getinfo(L, "S", &ar)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    bool armed = true; // a range that cannot be kept is looked at every time
    try {
        if (size_t(n) >= e->m_entryRanges.size())
            e->m_entryRanges.resize(size_t(n) + 1);
        TEntryRange& r = e->m_entryRanges[size_t(n)];
        r = TEntryRange{ar.linedefined, ar.lastlinedefined, true};
        armed = e->WatchesCalls() && e->EntryArmed(r);
    } catch (const std::bad_alloc&) {
    }
    const TTask* t = e->m_current;
    if (!armed) {
        lua_settop(L, 2);
        lua_pushboolean(L, 0);
        lua_rawset(L, 1);
    } else if (t && L == t->co && t->id != kShellTask && e->WatchesCalls() &&
               !(lua_gethookmask(L) & LUA_MASKLINE) && e->HoldsBp(L, &ar)) {
        e->m_entryLine = L;
        lua_sethook(L, &CScriptEngine::Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT, 1);
    }
    lua_pushboolean(L, 0);
    return 1;
}

bool CScriptEngine::GiveWay() const {
    return m_yieldRequests.load(std::memory_order_acquire) > 0 || Killing();
}

void CScriptEngine::RequestYield(bool waiting) {
    m_yieldRequests.fetch_add(waiting ? 1 : -1, std::memory_order_acq_rel);
    if (waiting)
        m_timer.Poke();
}

void CScriptEngine::RequestStop() {
    uint8_t none = kKillNone;
    m_kill.compare_exchange_strong(none, kKillStop, std::memory_order_acq_rel);
    m_timer.Poke();
}

// While a run is being killed: the task yields where it can (a stop), else the error that ends the run
// is raised again, wherever the script caught it.
void CScriptEngine::OnKill(lua_State* L) {
    TTask* t = m_current;
    if (t && L == t->co && lua_isyieldable(L) && m_kill.load(std::memory_order_acquire) == kKillStop) {
        SetBaseHook(L);
        lua_yield(L, 0);
        return;
    }
    lua_sethook(L, &CScriptEngine::Hook, LUA_MASKCOUNT, 1);
    RaiseKill(L);
}

void CScriptEngine::RaiseKill(lua_State* L) {
    if (m_kill.load(std::memory_order_acquire) == kKillStop)
        luaL_error(L, "run stopped");
    m_libErr = kRtCallError;
    luaL_error(L, "script kept the processor for more than %d ms without a chance to pause it",
               int(kRunawayUs / 1000));
    abort(); // luaL_error does not return
}

// Code that keeps the processor long past its slice without a chance to pause it ends as a run error.
void CScriptEngine::CheckRunaway(lua_State* L, int64_t now) {
    if (now > m_sliceEnd + kRunawayUs) {
        uint8_t none = kKillNone;
        m_kill.compare_exchange_strong(none, kKillRunaway, std::memory_order_acq_rel);
        RaiseKill(L);
    }
}

void CScriptEngine::Checkpoint(lua_State* L) {
    if (!m_current)
        return; // not inside a slice (the compile's own state)
    if (Killing())
        RaiseKill(L);
    CheckRunaway(L, SliceNow());
}

void CScriptEngine::OnCount(lua_State* L, lua_Debug* ar) {
    TTask* t = m_current;
    if (!t)
        return;
    if (L != t->co) { // a coroutine of the script's own: it cannot give the processor back
        CheckRunaway(L, SliceNow());
        return;
    }
    if (m_entryLine == L) { // the first line of a function with a breakpoint
        m_entryLine = nullptr;
        if (lua_getinfo(L, "l", ar) && LineWanted(ar->currentline)) {
            OnLine(L, ar);
            if (lua_status(L) == LUA_YIELD)
                return; // halted
        }
    }
    if (!GiveWay() && SliceNow() < m_quantumEnd) { // a late signal of an earlier quantum
        if (m_timerBound)
            SetBaseHook(L);
        return;
    }
    if (lua_isyieldable(L)) {
        SetBaseHook(L);
        if (lua_getinfo(L, "Sl", ar) && IsScriptSource(ar->source) && ar->currentline > 0)
            m_yieldLine = ar->currentline;
        lua_yield(L, 0);
        return;
    }
    CheckRunaway(L, SliceNow());
    // Inside a call that cannot yield: look again soon.
    lua_sethook(L, &CScriptEngine::Hook, DebugMask(L) | LUA_MASKCOUNT, kHookCount);
}

// Kept out of the hook, whose common case (a line that is no breakpoint) then needs no stack frame.
[[gnu::noinline]] void CScriptEngine::OnLine(lua_State* L, lua_Debug* ar) {
    TTask* t = m_current;
    if (!t || L != t->co || t->id == kShellTask)
        return;
    if (!lua_getinfo(L, "Sl", ar) || !IsScriptSource(ar->source))
        return;
    const int line = ar->currentline;
    t->line = line;
    bool halt = false;
    if (m_step == EStep::Into && (!m_stepTask || m_stepTask == t))
        halt = true;
    else if (m_step == EStep::Over && (!m_stepTask || (m_stepTask == t && Depth(L) <= m_stepDepth)))
        halt = true;
    else if (m_debug && m_dbg.BpHit(line))
        halt = true;
    else if (m_debug && m_dbg.CondActive() && m_dbg.CondHit(L))
        halt = true;
    if (halt && lua_isyieldable(L)) {
        // The locals are read here, while the frame still stands on this line.
        DropHaltLocals();
        int ref = LUA_NOREF;
        auto snap = [&](lua_State* S) { ref = CDebugger::SnapshotLocals(S, L); };
        if (ProtectedCall(m_L, 0, snap) == LUA_OK)
            m_haltLocals = ref; // without memory for them, the halt shows no locals
        m_haltNow = true;
        m_haltLine = line;
        m_yieldLine = line;
        lua_yield(L, 0);
    }
}

int CScriptEngine::ScriptLine(lua_State* co) const {
    if (!co)
        return 0;
    lua_Debug ar;
    for (int level = 0; lua_getstack(co, level, &ar); ++level)
        if (lua_getinfo(co, "Sl", &ar) && IsScriptSource(ar.source) && ar.currentline > 0)
            return ar.currentline;
    return 0;
}

int CScriptEngine::Depth(lua_State* co) const {
    lua_Debug ar;
    int level = 0;
    while (lua_getstack(co, level, &ar))
        ++level;
    return level;
}

} // namespace kvrt
