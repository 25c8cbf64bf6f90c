// The engine's tasks: their definitions, how a run starts them (the boot steps, the initialisation tasks
// one after the other, then the work tasks and the cyclic task), their end, and their status.
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"

#include <lua.hpp>

#include <algorithm>

namespace kvrt {

namespace {

// The function a task runs: taskN_main, the cyclic task's tm_task1_main.
std::string TaskFunction(int n) {
    return n == kCyclicTask ? "tm_task1_main" : "task" + std::to_string(n) + "_main";
}

} // namespace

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
    // it becomes one of the script's own, with their hook, should the script resume it.
    if (t.co && m_L)
        SetOwnHook(t.co);
    if (t.ref != LUA_NOREF && m_L)
        luaL_unref(m_L, LUA_REGISTRYINDEX, t.ref);
    t.ref = LUA_NOREF;
    t.co = nullptr;
    t.inner = nullptr;
    t.st = t.st == ETask::Off ? ETask::Off : ETask::Done;
    t.ready = nullptr;
    t.maskPaused = false;
    t.hooksKnown = false;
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

int16_t CScriptEngine::SetTaskDef(int n, const TTaskDef& def) {
    if (n >= 1 && n <= kTaskCount) {
        if (def.type < 0 || def.type > 1 || def.prio < 0 || def.prio > kTaskCount)
            return kRtTaskConfig;
    } else if (n == kCyclicTask) {
        const int period = def.type * 10000 + def.prio;
        if (def.type < 0 || def.prio < 0 || period > 1000000)
            return kRtTaskConfig;
    } else {
        return kRtTaskConfig;
    }
    m_defs[n] = def;
    m_defs[n].set = true;
    return kRtOk;
}

TScptTaskSts CScriptEngine::TaskStatus(int n) const {
    TScptTaskSts s{};
    if (n < 1 || n > kCyclicTask)
        return s;
    const TTask& t = m_tasks[size_t(n)];
    const TTaskDef& d = m_defs[n];
    s.type = int16_t(n == kCyclicTask ? 2 : d.type);
    s.prio = int16_t(n == kCyclicTask ? std::min(d.type * 10000 + d.prio, 32767) : d.prio);
    s.curLine = int16_t(t.line);
    s.errCode = t.err;
    s.runCount = t.runCount;
    if (!d.set && !t.co)
        s.runSts = 0;
    else if (!t.co && !(n == kCyclicTask && m_cyclicOn))
        s.runSts = 1;
    else if (t.maskPaused)
        s.runSts = 3;
    else if (m_state.Get() == ERunState::Halted)
        s.runSts = 4;
    else if (t.st == ETask::Waiting || !t.co)
        s.runSts = 5;
    else
        s.runSts = 2;
    return s;
}

} // namespace kvrt
