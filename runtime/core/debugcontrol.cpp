// The debugger's control of a run: halts, steps, and the hooks that find breakpoints (see scriptengine.h,
// Debugging). The debugger's own data (breakpoints, condition, locals, values) is in debugger.cpp.
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"

#include <lua.hpp>

#include <new>

namespace kvrt {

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
    if (t) // a pause shows the coroutine of the script's own that the task's last quantum ended in
        NoteHalt(t, t->inner ? t->inner : t->co);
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
    m_stepThread = m_halted ? m_haltThread : nullptr;
    m_stepDepth = m_stepThread ? Depth(m_stepThread) : 0;
    SetState(ERunState::Running);
    return kRtOk;
}

int16_t CScriptEngine::SetDebugMode(bool on) {
    m_debug = on;
    ApplyHooks();
    return kRtOk;
}

void CScriptEngine::DebuggerChanged() {
    ApplyHooks();
}

void CScriptEngine::Halt(TTask* t, int line) {
    m_haltDeferred = false;
    m_step = EStep::None;
    m_stepTask = nullptr;
    if (line > 0)
        m_curLine = line;
    SetState(ERunState::Halted);
    m_halted = t;
}

void CScriptEngine::DropHaltLocals() {
    if (m_haltLocals != LUA_NOREF && m_L)
        luaL_unref(m_L, LUA_REGISTRYINDEX, m_haltLocals);
    m_haltLocals = LUA_NOREF;
}

void CScriptEngine::ReleaseHaltThread() {
    if (m_haltThreadRef != LUA_NOREF && m_L)
        luaL_unref(m_L, LUA_REGISTRYINDEX, m_haltThreadRef);
    m_haltThreadRef = LUA_NOREF;
    m_haltThread = m_stepThread = nullptr;
}

// A halt of task t in coroutine co (the task's own or one of the script's it resumed): the locals are
// read while the frame still stands where it halted, and a coroutine of the script's own is kept alive,
// since a step from here may look at it after the script has let it go. Without memory for them the
// halt shows no locals, and a step over goes on as a step into would.
void CScriptEngine::NoteHalt(TTask* t, lua_State* co) {
    DropHaltLocals();
    ReleaseHaltThread();
    const bool own = co != t->co;
    int locals = LUA_NOREF;
    int thread = LUA_NOREF;
    auto snap = [&](lua_State* S) {
        locals = CDebugger::SnapshotLocals(S, co, m_program.check);
        if (own) {
            if (!lua_checkstack(co, 1)) // a suspended coroutine: the error is raised where it is caught
                luaL_error(S, "no room on the halted coroutine's stack");
            lua_pushthread(co);
            lua_xmove(co, S, 1);
            thread = luaL_ref(S, LUA_REGISTRYINDEX);
        }
    };
    if (ProtectedCall(m_L, 0, snap) != LUA_OK) {
        if (locals != LUA_NOREF)
            luaL_unref(m_L, LUA_REGISTRYINDEX, locals);
        return;
    }
    m_haltLocals = locals;
    m_haltThreadRef = thread;
    m_haltThread = co;
}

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

CScriptEngine::TTask* CScriptEngine::TaskOf(lua_State* co) {
    if (m_current && m_current->co == co)
        return m_current;
    for (TTask& t : m_tasks)
        if (t.co == co)
            return &t;
    return nullptr;
}

// A task's hooks are worked out from its stack once (a walk that costs the square of its depth), then
// kept up by its calls and returns; the preemption timer widens the real mask for a moment, so the kept
// one is what counts.
int CScriptEngine::DebugMask(lua_State* co) {
    if (!WatchesCalls())
        return BaseMask();
    TTask* t = TaskOf(co);
    if (t && t->hooksKnown)
        return t->debugMask;
    int frames = 0;
    lua_Debug ar;
    for (int level = 0; lua_getstack(co, level, &ar); ++level)
        frames += lua_getinfo(co, "S", &ar) && HoldsBp(co, &ar);
    const int mask = frames ? kLinesMask : IdleMask(co);
    if (t) {
        t->bpFrames = frames;
        t->debugMask = mask;
        t->hooksKnown = true;
    }
    return mask;
}

// The function of `ar` has a breakpoint among its lines. A function's lines are its line range; the main
// chunk's range is the whole program, so its own lines are looked up, once per set of breakpoints.
bool CScriptEngine::HoldsBp(lua_State* L, lua_Debug* ar) {
    if (ar->source != m_programSource && !PinProgramSource(L, ar->source))
        return false;
    if (!IsProgramFunction(ar))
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

bool CScriptEngine::IsProgramFunction(const lua_Debug* ar) const {
    return ar->linedefined == 0 || ar->lastlinedefined == m_program.programEndLine;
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

// A count of frames with a breakpoint that a tail call or an error left too high keeps the lines on longer
// than needed. Between quanta, a task whose few frames hold no such function gets its lines off again; a
// deep stack is not walked (its top alone would not tell).
void CScriptEngine::DropStaleLines(TTask& t) {
    constexpr int kLevels = 32;
    lua_Debug ar;
    int level = 0;
    for (; level < kLevels && lua_getstack(t.co, level, &ar); ++level)
        if (lua_getinfo(t.co, "S", &ar) && HoldsBp(t.co, &ar))
            return;
    if (level < kLevels) {
        t.bpFrames = 0;
        t.debugMask = IdleMask(t.co);
    }
}

// The hook a coroutine keeps between quanta: what the debugger needs, and the clock-reading count hook
// only where no preemption timer runs (or its signals may come late).
void CScriptEngine::SetBaseHook(lua_State* co) {
    TTask* t = TaskOf(co);
    if (t && t->hooksKnown && (t->debugMask & LUA_MASKLINE) && WatchesCalls())
        DropStaleLines(*t);
    const bool shell = t && t->id == kShellTask;
    const bool timerOnly = m_timerBound && CPreemptTimer::kSignalsOnTime;
    const int mask = (shell ? 0 : DebugMask(co)) | (timerOnly ? 0 : LUA_MASKCOUNT);
    if (mask)
        lua_sethook(co, &CScriptEngine::Hook, mask, kHookCount);
    else
        lua_sethook(co, nullptr, 0, 0);
}

void CScriptEngine::SetDebugHooks(lua_State* L, int mask) {
    if (TTask* t = TaskOf(L)) {
        t->debugMask = mask;
        t->hooksKnown = true;
    }
    const int count = lua_gethookmask(L) & LUA_MASKCOUNT; // the timer's: the quantum is over
    if (mask | count)
        lua_sethook(L, &CScriptEngine::Hook, mask | count, count ? lua_gethookcount(L) : kHookCount);
    else
        lua_sethook(L, nullptr, 0, 0);
}

void CScriptEngine::ApplyHooks() {
    UpdateEntryFlags();
    for (TTask& t : m_tasks) {
        t.hooksKnown = false;
        if (t.co && t.id != kShellTask)
            SetBaseHook(t.co);
    }
}

// Lines follow the calls: on when a function with a breakpoint starts (its entry check, or a call while
// lines are on), off when the last such function on the stack returns. The task counts such frames; a
// frame a tail call replaces or an error unwinds is not taken off, which keeps the lines on longer and
// costs time only (see DropStaleLines).
void CScriptEngine::OnCallOrReturn(lua_State* L, lua_Debug* ar) {
    TTask* t = TaskOf(L);
    if (!t)
        return; // a coroutine of the script's own, hooked by the timer: the count hook that came with it
                // puts its own hooks back
    if (!WatchesCalls()) { // hooks from before a step or a change of the debugger
        SetDebugHooks(L, DebugMask(L));
        return;
    }
    const bool lines = DebugMask(L) & LUA_MASKLINE;
    switch (ar->event) {
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL:
        if (lua_getinfo(L, "S", ar) && HoldsBp(L, ar))
            LinesOn(*t);
        else if (!lines && m_entryChecks && ar->event == LUA_HOOKCALL)
            SetDebugHooks(L, 0); // the coroutine's first call: the checks take over
        break;
    case LUA_HOOKRET: // the returning function is still at level 0
        if (lines && lua_getinfo(L, "S", ar) && HoldsBp(L, ar) && --t->bpFrames <= 0) {
            t->bpFrames = 0;
            SetDebugHooks(L, IdleMask(L));
        }
        break;
    default:
        break;
    }
}

// A function with a breakpoint starts in task t.
void CScriptEngine::LinesOn(TTask& t) {
    static_assert(kLinesMask == (LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE), "the hooks of lines");
    if (t.debugMask & LUA_MASKLINE) {
        ++t.bpFrames;
        return;
    }
    t.bpFrames = 1;
    SetDebugHooks(t.co, kLinesMask);
}

// ---- entry checks ----------------------------------------------------------------------------------------

// The metatable hides itself: the script can neither read nor replace it. The flags stand in the
// table's array part, which a check reads without a call.
void CScriptEngine::OpenEntryFlags() {
    lua_createtable(m_L, m_program.functions, 0);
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
    CScriptEngine* e = From(L);
    const lua_Integer n = lua_isinteger(L, 2) ? lua_tointeger(L, 2) : -1;
    lua_Debug ar;
    if (n < 1 || n > e->m_program.functions || !lua_getstack(L, 1, &ar) || !lua_getinfo(L, "S", &ar)) {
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
    const bool watched = t && t->id != kShellTask && e->WatchesCalls();
    if (!armed) {
        lua_settop(L, 2);
        lua_pushboolean(L, 0);
        lua_rawset(L, 1);
    } else if (watched && L == t->co && !(e->DebugMask(L) & LUA_MASKLINE) && e->HoldsBp(L, &ar)) {
        e->LinesOn(*e->m_current);
        e->m_entryLine = L;
        lua_sethook(L, &CScriptEngine::Hook, kLinesMask | LUA_MASKCOUNT, 1);
    } else if (watched && L != t->co && !(lua_gethookmask(L) & LUA_MASKLINE) && e->HoldsBp(L, &ar)) {
        // A coroutine of the script's own keeps its lines until its hooks are next worked out (OwnLines).
        e->m_entryLine = L;
        lua_sethook(L, &CScriptEngine::Hook, LUA_MASKLINE | LUA_MASKCOUNT, 1);
    }
    lua_pushboolean(L, 0);
    return 1;
}

// Kept out of the hook, whose common case (a line that is no breakpoint) then needs no stack frame.
// L is the task's coroutine or one of the script's own it resumed (at any depth). A halt in one of the
// script's own yields it as the end of a quantum does: each resume above it yields in turn, up to the
// task, and goes on into the same coroutine when the task runs again.
[[gnu::noinline]] void CScriptEngine::OnLine(lua_State* L, lua_Debug* ar) {
    TTask* t = m_current;
    if (!t || t->id == kShellTask)
        return;
    if (!lua_getinfo(L, "Sl", ar) || !IsScriptSource(ar->source))
        return;
    const int line = ar->currentline;
    if (line == m_program.programEndLine && m_entryChecks && IsProgramFunction(ar))
        return; // the end the checks put after the program's last line: no line of the script
    t->line = line;
    bool halt = false;
    if (m_step == EStep::Into && (!m_stepTask || m_stepTask == t))
        halt = true;
    else if (m_step == EStep::Over && (!m_stepTask || (m_stepTask == t && StepOverEnds(L))))
        halt = true;
    else if (m_debug && m_dbg.BpHit(line))
        halt = true;
    else if (m_debug && m_dbg.CondActive() && m_dbg.CondHit(L))
        halt = true;
    const bool own = L != t->co;
    if (halt && !(lua_isyieldable(L) && (!own || m_ownYields))) {
        DeferHalt(t, line);
    } else if (halt) {
        NoteHalt(t, L);
        m_haltNow = true;
        m_haltLine = line;
        m_yieldLine = line;
        m_yieldThread = L;
        m_preempted = own;
        lua_yield(L, 0);
    }
}

// A step over from a halt in coroutine S ends on a line of S at the same call depth or an outer one, or
// on any line once S no longer runs (it yielded or ended: the line is its resumer's, or later); never
// inside what S called or resumed (S then stands in a call of resume, "normal" to coroutine.status).
bool CScriptEngine::StepOverEnds(lua_State* L) {
    if (!m_stepThread)
        return true;
    if (L == m_stepThread)
        return !FrameAt(L, m_stepDepth);
    return lua_status(m_stepThread) != LUA_OK || !FrameAt(m_stepThread, 0);
}

// A line inside a function that a library function calls (a table.sort comparator, a string.gsub
// callback, or a coroutine resumed inside one): the task cannot yield there, so it halts at its next line
// where it can, as a step into would, and the output says so once.
void CScriptEngine::DeferHalt(TTask* t, int line) {
    if (!m_haltDeferred)
        Print("line " + std::to_string(line) +
              ": the run cannot halt inside a function called by a library function (such as a table.sort "
              "comparator or a string.gsub callback); it halts at the next line where it can");
    m_haltDeferred = true;
    m_step = EStep::Into;
    m_stepTask = t;
}

// A halt waits for a line where the task can yield, and a coroutine that could not take it has handed
// the run back to its resumer L: L's next lines are looked at, whatever hooks it had.
void CScriptEngine::FollowDeferredHalt(lua_State* L) {
    const int mask = lua_gethookmask(L);
    if (!(mask & LUA_MASKLINE))
        lua_sethook(L, &CScriptEngine::Hook, mask | LUA_MASKLINE,
                    mask & LUA_MASKCOUNT ? lua_gethookcount(L) : kHookCount);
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

// A frame stands at `level` (0 the innermost): cheaper than counting the stack, which costs the square of
// its depth.
bool CScriptEngine::FrameAt(lua_State* co, int level) {
    lua_Debug ar;
    return lua_getstack(co, level, &ar) != 0;
}

int CScriptEngine::Depth(lua_State* co) const {
    lua_Debug ar;
    int level = 0;
    while (lua_getstack(co, level, &ar))
        ++level;
    return level;
}

} // namespace kvrt
