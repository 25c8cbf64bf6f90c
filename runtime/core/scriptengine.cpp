// The script engine: construction, the Lua state's life, and the services the script libraries call.
#include "core/scriptengine.h"

#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptlib.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdlib>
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

bool CScriptEngine::OwnsTask(const lua_State* co) const {
    for (const TTask& t : m_tasks)
        if (t.co == co)
            return true;
    return false;
}

void CScriptEngine::CloseState() {
    for (TTask& t : m_tasks) {
        t.co = t.inner = nullptr;
        t.ref = LUA_NOREF;
        t.st = ETask::Off;
        t.ready = nullptr;
    }
    m_shell.Forget();
    m_haltLocals = m_haltThreadRef = LUA_NOREF;
    m_current = m_halted = m_lastRun = m_stepTask = nullptr;
    m_haltThread = m_stepThread = m_yieldThread = nullptr;
    m_mem.Close(m_L, m_broken);
    m_L = nullptr;
}

void CScriptEngine::NewState() {
    CloseState();
    m_broken = false;
    m_topShown = false;
    m_L = lua_newstate(&CScriptMemory::Alloc, &m_mem);
    if (!m_L)
        throw std::bad_alloc();
    *static_cast<CScriptEngine**>(lua_getextraspace(m_L)) = this;
    lua_atpanic(m_L, &CScriptEngine::Panic);
    m_mainBpGeneration = ~uint64_t(0); // a new main chunk
    m_programSource = nullptr;
    static const luaL_Reg kLibs[] = {{LUA_GNAME, luaopen_base},          {LUA_STRLIBNAME, luaopen_string},
                                     {LUA_TABLIBNAME, luaopen_table},    {LUA_MATHLIBNAME, luaopen_math},
                                     {LUA_COLIBNAME, luaopen_coroutine}, {LUA_UTF8LIBNAME, luaopen_utf8},
                                     {nullptr, nullptr}};
    for (const luaL_Reg* lib = kLibs; lib->func; ++lib) {
        luaL_requiref(m_L, lib->name, lib->func, 1);
        lua_pop(m_L, 1);
    }
    OpenSandbox(m_L);
    OpenScriptLibs(m_L);
    OpenEntryFlags();
    lua_gc(m_L, LUA_GCGEN, 0, 0); // the collector the lua5.4 program runs scripts with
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

} // namespace kvrt
