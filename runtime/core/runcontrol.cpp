// Run control as packets ask it: start, stop, the configuration a run takes, tasks by mask, and the one
// place the run state changes (SetState).
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <algorithm>

namespace kvrt {

// The old state is read before Set overwrites it, because only leaving Running or Halted for an
// inactive state ends the run's statistics. A refused transition returns before any side effect.
bool CScriptEngine::SetState(ERunState to) {
    const ERunState from = m_state.Get();
    if (!m_state.Set(to))
        return false;
    const bool wasActive = from == ERunState::Running || from == ERunState::Halted;
    if (wasActive && !m_state.Active())
        m_machine.StatsRunEnd();
    // Going on from a halt or ending the run drops what was kept for the halt; only entering
    // Halted keeps it.
    if (to != ERunState::Halted) {
        m_halted = nullptr;
        DropHaltLocals();
    }
    if (!m_state.Active())
        ReleaseHaltThread();
    ApplyHooks();
    return true;
}

// From Halted this continues the same run and ignores taskMask; from Running it can only turn
// debugging on. Any other state goes through NewState and loads the program afresh into the boot
// task.
int16_t CScriptEngine::Run(bool debug, uint32_t taskMask) {
    if (!HasProgram())
        return kRtNoProgram;
    const ERunState s = m_state.Get();
    if (s == ERunState::Halted) {
        m_debug = debug;
        // A step still pending is cancelled, so the run goes on freely.
        m_step = EStep::None;
        SetState(ERunState::Running);
        return kRtOk;
    }
    if (s == ERunState::Running) {
        if (debug && !m_debug) {
            m_debug = true;
            // The state does not change here, so SetState cannot refresh the hooks.
            ApplyHooks();
            return kRtOk;
        }
        return kRtRunning;
    }
    NewState();
    TTask& boot = m_tasks[kBootTask];
    lua_State* co = nullptr;
    int ref = LUA_NOREF;
    int loaded = LUA_OK;
    bool checks = false;
    // Creating the thread and its reference can raise a memory error, so this runs under
    // ProtectedCall and hands its results out through the captured locals.
    auto start = [&](lua_State* L) {
        co = lua_newthread(L);
        // The registry reference keeps the collector from freeing the coroutine.
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        // A plain run runs the program without entry checks; should it turn into a debug run, a call
        // hook does their work, as it does in a debug run of a program the checks would take past Lua's
        // limits.
        checks = debug && LoadCheckedProgram(L);
        if (!checks)
            loaded = luaL_loadbufferx(L, m_plainProgram.data(), m_plainProgram.size(), kChunkName, "t");
        // One value is on top either way: the loaded function, or the error message when the load
        // failed.
        lua_xmove(L, co, 1);
    };
    const int st = ProtectedCall(m_L, 0, start);
    // st holds an error that was raised, loaded one that the load returned; either may leave a
    // reference to release.
    if (st != LUA_OK || loaded != LUA_OK) {
        if (ref != LUA_NOREF)
            luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        // The program compiled at load: only memory can fail here.
        return st == LUA_ERRMEM || loaded == LUA_ERRMEM ? kRtMemory : kRtBadScript;
    }
    boot.ref = ref;
    boot.co = co;
    boot.startArgs = 0;
    m_entryChecks = checks;
    boot.st = ETask::Ready;
    boot.line = 0;
    boot.err = 0;
    boot.runCount++;
    // OnTaskError reports this code for the boot task, so an error in the program's main chunk
    // gives 15; the steps queued below carry their own codes, such as 63 for mc_config.
    m_bootErr = kRtCallError;
    m_boot.clear();
    if (m_mcCfgPending) {
        m_boot.push_back({"mc_config", kRtMcConfig});
        m_boot.push_back({"hmi_config", kRtHmiConfig});
    }
    if (m_taskCfgPending)
        m_boot.push_back({"task_config", kRtTaskConfigRun});
    m_initQueue.clear();
    m_workPending = false;
    m_cyclicOn = false;
    m_runMask = taskMask;
    m_debug = debug;
    m_step = EStep::None;
    m_haltDeferred = false;
    m_errCode = 0;
    m_curLine = 0;
    m_runStartUs = Now();
    m_machine.StatsRunStart();
    // Comes last, so that ApplyHooks runs with the debug and step settings of this run.
    SetState(ERunState::Running);
    return kRtOk;
}

// Leaves one function on the stack when true and nothing when false, so Run can load the plain
// program in its place. An error raised in lua_call passes up to Run's ProtectedCall.
bool CScriptEngine::LoadCheckedProgram(lua_State* L) {
    if (luaL_loadbufferx(L, m_program.text.data(), m_program.text.size(), kChunkName, "t") != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_entryFlags);
    lua_call(L, 1, 1); // the program's function, the table in its upvalue
    return true;
}

int16_t CScriptEngine::Stop() {
    // A stop request left standing would kill the next run at its first hook.
    m_kill.store(kKillNone, std::memory_order_release);
    m_shell.Drop(m_L);
    EndTask(m_tasks[kShellTask]); // a stop ends a shell line that still runs, too
    if (!m_state.Active())
        return kRtOk;
    EndAllTasks();
    m_machine.StopAll();
    m_step = EStep::None;
    SetState(ERunState::Aborted);
    return kRtOk;
}

int16_t CScriptEngine::TakeTaskConfig() {
    if (!HasProgram())
        return kRtNoProgram;
    m_taskCfgPending = true;
    return kRtOk;
}

int16_t CScriptEngine::TakeMcConfig() {
    if (!HasProgram())
        return kRtNoProgram;
    m_mcCfgPending = true;
    return kRtOk;
}

// Bit n-1 selects task n, so mask 5 means tasks 1 and 3. Without an active run the mask starts
// one; otherwise tasks that already have a coroutine are left alone.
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
            // Type 2 with prio 500 gives 20500 us. A period of 100 us or less does not switch the
            // cyclic task on, yet the call still returns kRtOk.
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
    // A pause takes hold only on a task that has a coroutine, except the cyclic one, which may
    // have none between its turns.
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
    // OnTaskDone does not see a task ended here, so the start sequence is moved on by hand, but
    // not before the boot task and its queued steps are through.
    if (m_state.Active() && !m_tasks[kBootTask].co && m_boot.empty())
        AdvanceStart();
    CheckRunEnd();
    return kRtOk;
}

} // namespace kvrt
