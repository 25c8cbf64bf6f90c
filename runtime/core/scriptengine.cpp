// The script engine: program, Lua state and run control. Scheduling and the hook are in scheduler.cpp.
#include "core/scriptengine.h"

#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptlib.h"
#include "core/translator.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kvrt {

namespace {

// "script:12: unexpected symbol" -> line 12, text "unexpected symbol".
void SplitLuaMessage(const std::string& msg, int* line, std::string* text) {
    *line = 0;
    *text = msg;
    const std::string prefix = "script:";
    if (msg.compare(0, prefix.size(), prefix) != 0)
        return;
    char* end = nullptr;
    const long n = std::strtol(msg.c_str() + prefix.size(), &end, 10);
    if (end && *end == ':' && n > 0) {
        *line = int(n);
        *text = std::string(end + 1);
        if (!text->empty() && (*text)[0] == ' ')
            text->erase(0, 1);
    }
}

std::string AtLine(const std::string& text, int line) {
    return line > 0 ? text + " at line " + std::to_string(line) : text;
}

} // namespace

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
    if (m_closer.joinable())
        m_closer.join();
}

CScriptEngine* CScriptEngine::From(lua_State* L) {
    return *static_cast<CScriptEngine**>(lua_getextraspace(L));
}

void* CScriptEngine::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* e = static_cast<CScriptEngine*>(ud);
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        e->m_memUsed -= old;
        return nullptr;
    }
    // The engine's own allocations between script calls (a task's coroutine, a reference) may use a
    // reserve: a script that filled its memory must not make them fail outside a protected call.
    const size_t limit = e->m_scriptAllocs ? kMemoryLimit : kMemoryLimit + kEngineReserve;
    if (nsize > old && e->m_memUsed - old + nsize > limit)
        return nullptr;
    void* p = realloc(ptr, nsize);
    if (p)
        e->m_memUsed = e->m_memUsed - old + nsize;
    return p;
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

namespace {
struct TCompileBudget {
    size_t used = 0;
    const std::atomic<bool>* cancel = nullptr;
};

// The compile's text, handed to the parser a piece at a time so that a cancelled compile ends within a
// piece: parsing plain lines allocates seldom, so the allocator alone would see a cancel late.
struct TCompilePieces {
    const char* next = nullptr;
    size_t left = 0;
    const std::atomic<bool>* cancel = nullptr;
};

const char* NextPiece(lua_State*, void* ud, size_t* size) {
    constexpr size_t kPiece = 64u << 10;
    TCompilePieces& p = *static_cast<TCompilePieces*>(ud);
    *size = 0;
    if (p.left == 0 || (p.cancel && p.cancel->load(std::memory_order_relaxed)))
        return nullptr;
    const char* piece = p.next;
    *size = std::min(p.left, kPiece);
    p.next += *size;
    p.left -= *size;
    return piece;
}
} // namespace

void* CScriptEngine::CompileAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    TCompileBudget& b = *static_cast<TCompileBudget*>(ud);
    size_t& used = b.used;
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        used -= old;
        return nullptr;
    }
    // A cancelled compile ends at its next allocation, or its next piece of text (see NextPiece).
    if (nsize > old &&
        (used - old + nsize > kMemoryLimit || (b.cancel && b.cancel->load(std::memory_order_relaxed))))
        return nullptr;
    void* p = realloc(ptr, nsize);
    if (p)
        used = used - old + nsize;
    return p;
}

void CScriptEngine::CloseState() {
    for (TTask& t : m_tasks) {
        t.co = nullptr;
        t.ref = LUA_NOREF;
        t.st = ETask::Off;
        t.ready = nullptr;
    }
    m_shellRefs.clear();
    m_haltLocals = LUA_NOREF;
    m_current = m_halted = m_lastRun = m_stepTask = nullptr;
    if (m_L && m_memUsed > kCloseLaterFrom && !m_broken) {
        // A large state (a deep recursion stopped, memory filled) takes long to free: it is freed on a
        // thread of its own, with an allocator of its own, while the packet that replaced it is answered.
        lua_setallocf(m_L, &CScriptEngine::FreeAlloc, nullptr);
        if (m_closer.joinable())
            m_closer.join();
        m_closer = std::thread([L = m_L] { lua_close(L); });
    } else if (m_L) {
        lua_close(m_L);
    }
    m_L = nullptr;
    m_memUsed = 0;
}

void* CScriptEngine::FreeAlloc(void*, void* ptr, size_t, size_t nsize) {
    if (nsize == 0) {
        free(ptr);
        return nullptr;
    }
    return realloc(ptr, nsize);
}

void CScriptEngine::NewState() {
    CloseState();
    m_broken = false;
    m_L = lua_newstate(&CScriptEngine::Alloc, this);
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
    OpenEntryFlags();
}

// ---- program ---------------------------------------------------------------------------------------------

TCompileResult CScriptEngine::Compile(std::string_view file, std::string* translated,
                                      const std::atomic<bool>* cancel) {
    TCompileResult r;
    if (file.size() > kMaxScriptBytes) {
        r.code = kRtBadScript;
        r.message = "script larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return r;
    }
    std::string text = TranslateProgram(file);
    // The compile gets the run's memory limit: a script whose compile alone would need more cannot run.
    TCompileBudget budget;
    budget.cancel = cancel;
    lua_State* L = lua_newstate(&CompileAlloc, &budget);
    if (!L) {
        r.code = kRtMemory;
        r.message = "no memory for the compile";
        return r;
    }
    TCompilePieces pieces{text.data(), text.size(), cancel};
    const int st = lua_load(L, &NextPiece, &pieces, kChunkName, "t");
    if (cancel && cancel->load()) {
        r.code = kRtBusy;
        r.message = "compile ended before its end";
    } else if (st == LUA_ERRMEM) {
        r.code = kRtMemory;
        r.message = "script needs more than " + std::to_string(kMemoryLimit >> 20) + " MB to compile";
    } else if (st != LUA_OK) {
        const char* msg = lua_tostring(L, -1);
        std::string body;
        SplitLuaMessage(msg ? msg : "compile error", &r.line, &body);
        r.code = kRtSyntax;
        r.message = AtLine(body, r.line);
    }
    lua_close(L);
    if (translated)
        *translated = std::move(text);
    return r;
}

void CScriptEngine::ReportCompileError(const TCompileResult& r) {
    m_errCode = r.code;
    m_errLine = r.line;
    Print("compile error: " + r.message);
}

void CScriptEngine::ClearCompileError() {
    m_errLine = 0;
    if (!m_state.Active())
        m_errCode = 0;
}

int16_t CScriptEngine::Load(std::string_view file) {
    std::string program;
    const TCompileResult r = Compile(file, &program);
    if (r.code) {
        ReportCompileError(r);
        return r.code;
    }
    Install(std::move(program));
    return kRtOk;
}

void CScriptEngine::Install(std::string program) {
    if (m_state.Active())
        Stop();
    m_program = std::move(program);
    m_plainProgram = WithoutEntryChecks(m_program);
    NewState();
    SetState(ERunState::Ready);
    m_errCode = 0;
    m_errLine = 0;
    m_curLine = 0;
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
        // A plain run runs the program without entry checks; should it turn into a debug run, a call
        // hook does their work.
        const std::string& text = debug ? m_program : m_plainProgram;
        loaded = luaL_loadbufferx(co, text.data(), text.size(), kChunkName, "t");
        if (debug)
            lua_rawgeti(co, LUA_REGISTRYINDEX, m_entryFlags); // the main chunk's argument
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
    boot.startArgs = debug ? 1 : 0;
    m_entryChecks = debug;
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
    for (int ref : m_shellRefs)
        luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
    m_shellRefs.clear();
    EndTask(m_tasks[kShellTask]); // a stop ends a shell line that still runs, too
    if (!m_state.Active())
        return kRtOk;
    EndAllTasks();
    m_machine.StopAll();
    m_step = EStep::None;
    SetState(ERunState::Aborted);
    return kRtOk;
}

int16_t CScriptEngine::Pause() {
    const ERunState s = m_state.Get();
    if (s == ERunState::Halted)
        return kRtOk;
    if (s != ERunState::Running)
        return kRtBadState;
    TTask* t = m_lastRun && m_lastRun->co ? m_lastRun : nullptr;
    for (size_t i = 0; !t && i < m_tasks.size(); ++i)
        if (m_tasks[i].co && m_tasks[i].id != kShellTask)
            t = &m_tasks[i];
    Halt(t, t ? (t->line > 0 ? t->line : ScriptLine(t->co)) : m_curLine);
    if (t) {
        int ref = LUA_NOREF;
        auto snap = [&](lua_State* L) { ref = CDebugger::SnapshotLocals(L, t->co); };
        if (ProtectedCall(m_L, 0, snap) == LUA_OK)
            m_haltLocals = ref; // without memory for them, the halt shows no locals
    }
    return kRtOk;
}

int16_t CScriptEngine::StepInto() {
    if (m_state.Get() != ERunState::Halted)
        return kRtStepNotHalted;
    m_step = EStep::Into;
    m_stepTask = m_halted;
    SetState(ERunState::Running);
    return kRtOk;
}

int16_t CScriptEngine::StepOver() {
    if (m_state.Get() != ERunState::Halted)
        return kRtStepOverNotHalted;
    m_step = EStep::Over;
    m_stepTask = m_halted;
    m_stepDepth = m_halted && m_halted->co ? Depth(m_halted->co) : 0;
    SetState(ERunState::Running);
    return kRtOk;
}

int16_t CScriptEngine::SetDebugMode(bool on) {
    m_debug = on;
    ApplyHooks();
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

int16_t CScriptEngine::Shell(std::string_view line) {
    if (m_shellRefs.size() >= kMaxShellLines)
        return kRtBusy;
    const std::string text = TranslateScript(line);
    const int loaded = luaL_loadbufferx(m_L, text.data(), text.size(), "=shell", "t");
    if (loaded == LUA_ERRMEM) {
        lua_pop(m_L, 1);
        return kRtMemory;
    }
    if (loaded != LUA_OK) {
        const char* msg = lua_tostring(m_L, -1);
        Print(std::string("shell: ") + (msg ? msg : "compile error"));
        lua_pop(m_L, 1);
        return kRtSyntax;
    }
    int ref = LUA_NOREF;
    auto keep = [&](lua_State* L) { ref = luaL_ref(L, LUA_REGISTRYINDEX); };
    if (ProtectedCall(m_L, 1, keep) != LUA_OK)
        return kRtMemory;
    m_shellRefs.push_back(ref);
    return kRtOk;
}

// ---- globals ----------------------------------------------------------------------------------------------

int16_t CScriptEngine::GetGlobal(std::string_view name, std::string* text) {
    if (name.size() > size_t(kvpkt::kMaxGlobalReadName))
        return kRtNameLong;
    const int locals = m_haltLocals;
    auto read = [&](lua_State* L) {
        CDebugger::PushVariable(L, locals, name);
        *text = CDebugger::ValueText(L, -1);
        lua_pop(L, 1);
    };
    return ProtectedCall(m_L, 0, read) == LUA_OK ? int16_t(kRtOk) : int16_t(kRtMemory);
}

int16_t CScriptEngine::SetGlobal(std::string_view name, std::string_view value) {
    if (name.size() > size_t(kvpkt::kMaxGlobalName))
        return kRtNameLong;
    const std::string key(name);
    if (!CDebugger::ValidName(key))
        return kRtNoGlobal;
    const std::string v(value);
    std::string_view text = v; // a quoted text loses its quotes
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    bool exists = false;
    auto set = [&](lua_State* L) {
        CDebugger::PushGlobal(L, key.c_str());
        exists = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!exists)
            return;
        if (v == "true" || v == "false")
            lua_pushboolean(L, v == "true");
        else if (lua_stringtonumber(L, v.c_str()) == 0)
            lua_pushlstring(L, text.data(), text.size());
        CDebugger::SetGlobal(L, key.c_str());
    };
    if (ProtectedCall(m_L, 0, set) != LUA_OK)
        return kRtMemory;
    return exists ? int16_t(kRtOk) : int16_t(kRtNoGlobal);
}

std::string CScriptEngine::WatchText(size_t maxLen) {
    std::string text;
    auto watch = [&](lua_State* L) { text = m_dbg.WatchText(L, m_haltLocals, maxLen); };
    if (ProtectedCall(m_L, 0, watch) != LUA_OK)
        return std::string(); // no memory to show them now; the next refresh tries again
    return text;
}

void CScriptEngine::DebuggerChanged() {
    ApplyHooks();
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
