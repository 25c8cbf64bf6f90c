// The coroutine library as scripts see it: Lua's own functions, with what the engine needs around them.
// - resume and wrap's function tell the engine which coroutine runs, so the preemption timer and a stop
//   reach it; when the quantum ends inside a coroutine of the script's own, its hook yields it for the
//   engine, and the resume that ran it yields its own caller in turn, up to the task, which gives the
//   processor back. The script sees nothing of this: the resume goes on where it was.
// - an error that ends a killed run passes through resume, wrap and close, so the script cannot catch it;
// - a task's own coroutine is the script's top level: it cannot yield, is not yieldable, is the main
//   coroutine to coroutine.running, and no script may resume or close it (one task may hand it to another);
//   its code would run where no stop reaches it.
#include "core/scriptengine.h"
#include "core/scriptlib.h"

#include <lua.hpp>

namespace kvrt {

namespace {

// CScriptEngine::From, inline: a resume is short.
CScriptEngine* Engine(lua_State* L) {
    return *static_cast<CScriptEngine**>(lua_getextraspace(L));
}

// The error of a killed run is passed on, whatever the coroutine made of it.
void PassKill(lua_State* L) {
    if (Engine(L)->Killing()) {
        if (lua_gettop(L) == 0 || lua_type(L, -1) != LUA_TSTRING)
            lua_pushliteral(L, "run stopped");
        lua_error(L);
    }
}

lua_State* CheckCoroutine(lua_State* L, int arg) {
    lua_State* co = lua_tothread(L, arg);
    luaL_argexpected(L, co, arg, "coroutine");
    return co;
}

// Resumes co with the n values on top of L. Returns the number of results moved to L, -1 with an error
// value on top of L, or -2 when co was yielded for the engine (nothing moved): the caller then yields
// too, and the mark stays for the resume above it, up to the task.
int ResumeOnce(lua_State* L, lua_State* co, int narg) {
    CScriptEngine* e = Engine(L);
    if (e->OwnsThread(co)) {
        lua_pushliteral(L, "cannot resume a task of the run");
        return -1;
    }
    if (!lua_checkstack(co, narg)) {
        lua_pushliteral(L, "too many arguments to resume");
        return -1;
    }
    lua_xmove(L, co, narg);
    int nres = 0;
    const bool outer = e->EnterOwn(co, lua_isyieldable(L));
    const int st = lua_resume(co, L, narg, &nres);
    e->LeaveOwn(L, outer);
    if (st == LUA_YIELD && e->Preempted())
        return -2;
    if (st != LUA_OK && st != LUA_YIELD) {
        lua_xmove(co, L, 1);
        PassKill(L);
        return -1;
    }
    PassKill(L);
    if (!lua_checkstack(L, nres + 1)) {
        lua_pop(co, nres);
        lua_pushliteral(L, "too many results to resume");
        return -1;
    }
    lua_xmove(co, L, nres);
    return nres;
}

// ---- resume ------------------------------------------------------------------------------------------------

int ResumeK(lua_State* L, int status, lua_KContext ctx);

// The coroutine co is at index 1; its arguments are the `narg` values on top.
int ResumeFrom(lua_State* L, lua_State* co, int narg) {
    const int r = ResumeOnce(L, co, narg);
    if (r == -2)
        return lua_yieldk(L, 0, 0, ResumeK); // the engine's turn; then on with the same coroutine
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int ResumeK(lua_State* L, int, lua_KContext) {
    lua_settop(L, 1);
    return ResumeFrom(L, lua_tothread(L, 1), 0);
}

int Resume(lua_State* L) {
    return ResumeFrom(L, CheckCoroutine(L, 1), lua_gettop(L) - 1);
}

// ---- wrap --------------------------------------------------------------------------------------------------

int WrapK(lua_State* L, int status, lua_KContext ctx);

// The error value of a resume of co is on top of L: raised again, as wrap does. Out of line, so that the
// call of a wrapped function, which a generator makes for every value, saves no registers for it.
[[gnu::noinline]] int WrapError(lua_State* L, lua_State* co) {
    const int st = lua_status(co);
    if (st != LUA_OK && st != LUA_YIELD) { // an error in the coroutine: its to-be-closed variables close
        CScriptEngine* e = Engine(L);
        const bool outer = e->EnterOwn(co, false);
        const int closed = lua_resetthread(co);
        e->LeaveOwn(L, outer);
        lua_pop(L, 1);
        lua_xmove(co, L, 1);
        PassKill(L);
        if (closed != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) { // where the call was, as Lua says it
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
    }
    return lua_error(L);
}

// The coroutine is the function's upvalue; its arguments are the `narg` values on top.
int WrapFrom(lua_State* L, int narg) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int r = ResumeOnce(L, co, narg);
    if (r == -2)
        return lua_yieldk(L, 0, 0, WrapK);
    return r >= 0 ? r : WrapError(L, co);
}

int WrapK(lua_State* L, int, lua_KContext) {
    lua_settop(L, 0);
    return WrapFrom(L, 0);
}

int Wrapped(lua_State* L) {
    return WrapFrom(L, lua_gettop(L));
}

// ---- the others --------------------------------------------------------------------------------------------

int Create(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    Engine(L)->SetOwnHook(co);
    return 1;
}

int Wrap(lua_State* L) {
    Create(L);
    lua_pushcclosure(L, Wrapped, 1);
    return 1;
}

int Yield(lua_State* L) {
    if (Engine(L)->IsTopLevel(L)) { // as Lua says it, without a position
        lua_pushliteral(L, "attempt to yield from outside a coroutine");
        return lua_error(L);
    }
    return lua_yield(L, lua_gettop(L));
}

int IsYieldable(lua_State* L) {
    lua_State* co = lua_isnone(L, 1) ? L : CheckCoroutine(L, 1);
    lua_pushboolean(L, !Engine(L)->IsTopLevel(co) && lua_isyieldable(co));
    return 1;
}

int Running(lua_State* L) {
    const bool top = Engine(L)->IsTopLevel(L);
    lua_pushthread(L);
    if (top)
        Engine(L)->NoteTopLevelShown();
    lua_pushboolean(L, top);
    return 2;
}

// What coroutine.status says of co, seen from L.
const char* StatusOf(lua_State* L, lua_State* co) {
    if (L == co)
        return "running";
    lua_Debug ar;
    switch (lua_status(co)) {
    case LUA_YIELD:
        return "suspended";
    case LUA_OK:
        return lua_getstack(co, 0, &ar) ? "normal" : lua_gettop(co) == 0 ? "dead" : "suspended";
    default:
        return "dead";
    }
}

// coroutine.close, with its __close methods run where the timer and a stop reach them.
int Close(lua_State* L) {
    lua_State* co = CheckCoroutine(L, 1);
    CScriptEngine* e = Engine(L);
    const char* status = StatusOf(L, co);
    if (status[0] == 'r' || status[0] == 'n')
        return luaL_error(L, "cannot close a %s coroutine", status);
    if (e->OwnsThread(co))
        return luaL_error(L, "cannot close a task of the run");
    const bool outer = e->EnterOwn(co, false);
    const int st = lua_resetthread(co);
    e->LeaveOwn(L, outer);
    if (st == LUA_OK) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_xmove(co, L, 1);
    PassKill(L);
    return 2;
}

} // namespace

void OpenCoroutineLib(lua_State* L) {
    lua_getglobal(L, LUA_COLIBNAME);
    static const luaL_Reg kFunctions[] = {{"resume", Resume},   {"wrap", Wrap},
                                          {"create", Create},   {"yield", Yield},
                                          {"isyieldable", IsYieldable}, {"running", Running},
                                          {"close", Close},     {nullptr, nullptr}};
    luaL_setfuncs(L, kFunctions, 0);
    lua_pop(L, 1);
}

} // namespace kvrt
