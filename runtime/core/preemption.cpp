// The end of a quantum and of a run from outside: the engine's hook, the count hook that yields a task
// when its quantum is over or a packet waits, and the kill that unwinds a run that cannot yield (a stop,
// a runaway).
#include "core/rterrors.h"
#include "core/scriptengine.h"

#include <lua.hpp>

#include <cstdlib>

namespace kvrt {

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
    luaL_error(L, "script kept the processor for more than %d s without a chance to pause it",
               int(kRunawayUs / 1000000));
    abort(); // luaL_error does not return
}

// Work that cannot give the processor back (a callback from a library function, a pattern match, a
// coroutine resumed inside one) keeps the engine: no other task runs, nothing halts, and packets that
// need the engine answer busy. A stop ends it at its next check; where nobody stops it (a controller
// that runs its program alone), the bound ends it as a run error. It lies far beyond any real single
// call (sorting a million values with an order function takes about a second).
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

// ---- the script's own coroutines ----------------------------------------------------------------------------

// A quantum's end inside a coroutine of the script's own reaches the task when every resume from the task
// down to it could yield (EnterOwn): each then passes the engine's yield on to its own resumer.
void CScriptEngine::KeepCountHook(lua_State* co) {
    if (!(lua_gethookmask(co) & LUA_MASKCOUNT))
        lua_sethook(co, &CScriptEngine::Hook, lua_gethookmask(co) | LUA_MASKCOUNT, kHookCount);
}

// Between quanta a coroutine of the script's own needs no hook where the timer serves; elsewhere it
// gets the clock-reading count hook the tasks have. A debug run adds the lines the debugger needs.
void CScriptEngine::SetOwnHook(lua_State* co) {
    const bool timerOnly = m_timerBound && CPreemptTimer::kSignalsOnTime;
    const int mask = (m_debug || m_step != EStep::None ? OwnLines(co) : 0) | (timerOnly ? 0 : LUA_MASKCOUNT);
    if (mask)
        lua_sethook(co, &CScriptEngine::Hook, mask, kHookCount);
    else
        lua_sethook(co, nullptr, 0, 0);
}

// The line hook of a coroutine of the script's own: on wherever the tasks have every line hooked (a step,
// the condition, no entry checks); with breakpoints only, while a function with a breakpoint stands among
// the few innermost frames of its stack, where its entry check turned the lines on (a deep stack keeps
// them: its top alone would not tell). Lines kept on after such a function has returned cost time only.
int CScriptEngine::OwnLines(lua_State* co) {
    if (!(BaseMask() & LUA_MASKLINE))
        return 0;
    if (!WatchesCalls() || !m_entryChecks)
        return LUA_MASKLINE;
    constexpr int kLevels = 32;
    lua_Debug ar;
    int level = 0;
    for (; level < kLevels && lua_getstack(co, level, &ar); ++level)
        if (lua_getinfo(co, "S", &ar) && HoldsBp(co, &ar))
            return LUA_MASKLINE;
    return level < kLevels ? 0 : LUA_MASKLINE;
}

// Before a coroutine of the script's own runs in a debug run: the debugger may have changed since it last
// ran. A count hook the timer or KeepCountHook set stays.
void CScriptEngine::OwnDebugHook(lua_State* co) {
    const int count = lua_gethookmask(co) & LUA_MASKCOUNT;
    const int mask = OwnLines(co) | count;
    if (mask != lua_gethookmask(co)) {
        if (mask)
            lua_sethook(co, &CScriptEngine::Hook, mask, count ? lua_gethookcount(co) : kHookCount);
        else
            lua_sethook(co, nullptr, 0, 0);
    }
    TakeHookYieldMark(co);
}

// A hook that yielded co left a mark on its frame: the interpreter takes the next hook event there for the
// yielded instruction running again and skips it. Where the debugger wants lines and co goes on with
// neither a line nor a count hook, a later line of that frame would be lost (the line a deferred halt or a
// step waits for after a library call), so a count hook takes the mark at once; its call puts the hooks
// back. A frame that stands in a call of a C function (a wait, coroutine.yield) has no mark.
void CScriptEngine::TakeHookYieldMark(lua_State* co) {
    if (lua_gethookmask(co) & (LUA_MASKLINE | LUA_MASKCOUNT) || !(BaseMask() & LUA_MASKLINE) ||
        lua_status(co) != LUA_YIELD)
        return;
    lua_Debug ar;
    if (lua_getstack(co, 0, &ar) && lua_getinfo(co, "S", &ar) && ar.what[0] != 'C')
        lua_sethook(co, &CScriptEngine::Hook, lua_gethookmask(co) | LUA_MASKCOUNT, 1);
}

void CScriptEngine::OnCount(lua_State* L, lua_Debug* ar) {
    TTask* t = m_current;
    if (!t)
        return;
    const bool own = L != t->co; // a coroutine of the script's own
    if (m_entryLine == L) { // the first line of a function with a breakpoint
        m_entryLine = nullptr;
        if (lua_getinfo(L, "l", ar) && LineWanted(ar->currentline)) {
            OnLine(L, ar);
            if (lua_status(L) == LUA_YIELD)
                return; // halted
        }
    }
    if (own)
        SetOwnHook(L);
    if (!GiveWay() && SliceNow() < m_quantumEnd) { // a late signal of an earlier quantum
        if (m_timerBound && !own)
            SetBaseHook(L);
        return;
    }
    if (lua_isyieldable(L) && (!own || m_ownYields)) {
        if (!own)
            SetBaseHook(L);
        if (lua_getinfo(L, "Sl", ar) && IsScriptSource(ar->source) && ar->currentline > 0)
            m_yieldLine = ar->currentline;
        m_preempted = own;
        m_yieldThread = L;
        lua_yield(L, 0);
        return;
    }
    // It cannot yield: it runs on, and the timer's next signal (or the count hook) looks again.
    CheckRunaway(L, SliceNow());
    if (!own)
        SetBaseHook(L);
}

} // namespace kvrt
