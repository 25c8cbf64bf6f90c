// The script engine: construction, the Lua state's life, and the services the script libraries call.
#include "core/scriptengine.h"

#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptlib.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kvrt {

CScriptEngine::CScriptEngine(kvm::CMachine& machine) : m_machine(machine) {
    m_tasks.resize(kShellTask + 1);
    for (int i = 0; i <= kShellTask; ++i)
        m_tasks[size_t(i)].id = i;
    NewState();
}

CScriptEngine::~CScriptEngine() {
    if (m_L)
        lua_close(m_L);
    m_L = nullptr;
}

CScriptEngine* CScriptEngine::From(lua_State* L) {
    return *static_cast<CScriptEngine**>(lua_getextraspace(L));
}

int CScriptEngine::Panic(lua_State* L) {
    From(L)->m_broken = true;
    throw std::runtime_error("script engine: error outside a protected call");
}

void CScriptEngine::RecoverIfBroken() {
    if (!m_broken)
        return;
    const bool active = m_state.Active();
    NewState(); // also clears the flag
    if (active) {
        m_machine.ApplyStopAction();
        SetState(ERunState::Aborted);
    }
    m_errCode = kRtMemory;
    Print("run error " + std::to_string(kRtMemory) + ": the script engine was reset");
}

void CScriptEngine::FailRun(int16_t code, const std::string& why) {
    Print("run error " + std::to_string(code) + ": " + why);
    m_errCode = code;
    if (!m_state.Active())
        return;
    EndAllTasks();
    m_machine.ApplyStopAction();
    SetState(ERunState::Aborted);
}

bool CScriptEngine::OwnsThread(const lua_State* co) const {
    if (!co || co == m_L)
        return co != nullptr;
    for (const TTask& t : m_tasks)
        if (t.co == co)
            return true;
    return false;
}

void CScriptEngine::CloseState() {
    for (TTask& t : m_tasks) {
        t.co = nullptr;
        t.ref = LUA_NOREF;
        t.st = ETask::Off;
        t.ready = nullptr;
    }
    m_shell.Forget();
    m_haltLocals = LUA_NOREF;
    m_current = m_halted = m_lastRun = m_stepTask = nullptr;
    m_mem.Close(m_L, m_broken);
    m_L = nullptr;
}

void CScriptEngine::NewState() {
    CloseState();
    m_broken = false;
    m_L = lua_newstate(&CScriptMemory::Alloc, &m_mem);
    if (!m_L)
        throw std::bad_alloc();
    *static_cast<CScriptEngine**>(lua_getextraspace(m_L)) = this;
    lua_atpanic(m_L, &CScriptEngine::Panic);
    m_mainBpGeneration = ~uint64_t(0); // a new main chunk
    m_programSource = nullptr;
    static const luaL_Reg kLibs[] = {{LUA_GNAME, luaopen_base},          {LUA_STRLIBNAME, luaopen_string},
                                     {LUA_TABLIBNAME, luaopen_table},    {LUA_MATHLIBNAME, luaopen_math},
                                     {LUA_COLIBNAME, luaopen_coroutine}, {nullptr, nullptr}};
    for (const luaL_Reg* lib = kLibs; lib->func; ++lib) {
        luaL_requiref(m_L, lib->name, lib->func, 1);
        lua_pop(m_L, 1);
    }
    OpenSandbox(m_L);
    OpenScriptLibs(m_L);
}

// ---- run control -------------------------------------------------------------------------------------

bool CScriptEngine::SetState(ERunState to) {
    const ERunState from = m_state.Get();
    if (!m_state.Set(to))
        return false;
    const bool wasActive = from == ERunState::Running || from == ERunState::Halted;
    if (wasActive && !m_state.Active())
        m_machine.StatsRunEnd();
    if (to != ERunState::Halted) {
        m_halted = nullptr;
        DropHaltLocals();
    }
    ApplyHooks();
    return true;
}

int16_t CScriptEngine::Run(bool debug, uint32_t taskMask) {
    if (!HasProgram())
        return kRtNoProgram;
    const ERunState s = m_state.Get();
    if (s == ERunState::Halted) {
        m_debug = debug;
        m_step = EStep::None;
        SetState(ERunState::Running);
        return kRtOk;
    }
    if (s == ERunState::Running) {
        if (debug && !m_debug) {
            m_debug = true;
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
    auto start = [&](lua_State* L) {
        co = lua_newthread(L);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        loaded = luaL_loadbufferx(co, m_program.data(), m_program.size(), kChunkName, "t");
    };
    const int st = ProtectedCall(m_L, 0, start);
    if (st != LUA_OK || loaded != LUA_OK) {
        if (ref != LUA_NOREF)
            luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
        // The program compiled at load: only memory can fail here.
        return st == LUA_ERRMEM || loaded == LUA_ERRMEM ? kRtMemory : kRtBadScript;
    }
    boot.ref = ref;
    boot.co = co;
    boot.st = ETask::Ready;
    boot.line = 0;
    boot.err = 0;
    boot.runCount++;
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
    m_errCode = 0;
    m_curLine = 0;
    m_runStartUs = Now();
    m_machine.StatsRunStart();
    SetState(ERunState::Running);
    return kRtOk;
}

int16_t CScriptEngine::Stop() {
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

// ---- services of the libraries ---------------------------------------------------------------------------

int64_t CScriptEngine::Now() const {
    return m_machine.NowUs();
}

// Slices and quanta count the processor time of the stepping thread: a thread the system keeps waiting
// on a busy machine still gives its scripts the same amount of work per step.
int64_t CScriptEngine::SliceNow() {
    return ThreadProcessorUs();
}

int64_t CScriptEngine::RunTimeMs() const {
    return m_state.Active() ? (Now() - m_runStartUs) / 1000 : 0;
}

void CScriptEngine::LibError(lua_State* L, int16_t code, const char* fmt, ...) {
    m_libErr = code;
    va_list args;
    va_start(args, fmt);
    lua_pushvfstring(L, fmt, args);
    va_end(args);
    lua_error(L);
    abort(); // lua_error does not return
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
