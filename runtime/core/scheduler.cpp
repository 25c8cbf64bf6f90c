// The engine's scheduler: time slices and their rounds, the resume of a task for one quantum, what follows
// when a task ends or fails, and the waits of the libraries.
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <algorithm>

namespace kvrt {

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
    if (m_state.Get() != ERunState::Running && !m_shell.Waiting() && !m_tasks[kShellTask].co)
        return; // nothing may run: no timer, no clock
    // Scripts start once the state a load replaced is freed: running beside its freeing would slow them.
    // The wait is one slice at most, so packets stay as prompt as ever.
    if (!m_mem.WaitFreed(sliceUs)) {
        m_workLeft = true;
        return;
    }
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
    StartShellLine();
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
            // A task alone in the run has nobody to hand its turn to: its quantum is the slice, since each
            // quantum's end costs a walk over its whole call stack (deep recursions feel it).
            Resume(t, Alone(t) ? m_sliceEnd : std::min(m_sliceEnd, SliceNow() + kQuantumUs));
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

bool CScriptEngine::Alone(const TTask& t) const {
    if (m_cyclicOn || m_shell.Waiting())
        return false;
    for (const TTask& other : m_tasks)
        if (other.co && &other != &t)
            return false;
    return true;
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
    if (t.id != kShellTask)
        TakeHookYieldMark(t.co);
    const int nargs = t.startArgs;
    t.startArgs = 0;
    m_mem.SetScriptRuns(true);
    m_ownYields = true; // the task's coroutine yields to the engine itself
    m_preempted = false;
    const int st = lua_resume(t.co, m_L, nargs, &nres);
    m_ownYields = false;
    m_mem.SetScriptRuns(false);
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
        t.inner = m_preempted ? m_yieldThread : nullptr;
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

// ---- waits of the libraries -------------------------------------------------------------------------------

void CScriptEngine::CheckCanWait(lua_State* L) {
    TTask* t = m_current;
    if (!t || L != t->co || !lua_isyieldable(L))
        luaL_error(L, "cannot wait here (inside a coroutine or a callback)");
}

bool CScriptEngine::CanWait(lua_State* L) const {
    return m_current && L == m_current->co && lua_isyieldable(L);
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

} // namespace kvrt
