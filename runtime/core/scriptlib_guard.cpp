// The sandbox's replacements of standard functions whose own versions could hold the processor beyond any
// hook, or let the script escape its sandbox (print, which writes to the run-time's output, too):
// - setmetatable refuses a metatable with a "__gc" field: finalizers run without hooks, also when the
//   state is closed, so a looping one could never be ended;
// - string.rep fills its result with a few large copies (the library's own loops once per repetition,
//   also when the result is empty);
// - table.insert, table.remove and table.move check in every few thousand moves (a "__len" or a range can
//   claim 2^40 elements), table.sort every few thousand comparisons;
// - load takes text chunks only (a text or a reader function), with the mode and environment arguments
//   honoured;
// - pcall, xpcall and load's reader pass on the error that ends a killed run, so that the script cannot
//   catch it, and xpcall calls no handler then (the coroutine library does the same: see
//   scriptlib_coroutine.cpp).
#include "core/scriptengine.h"
#include "core/scriptlib.h"

#include <lua.hpp>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>

namespace kvrt {

namespace {

constexpr lua_Integer kCheckEvery = 4096; // table moves between two checkpoints

void Checkpoint(lua_State* L) {
    CScriptEngine::From(L)->Checkpoint(L);
}

int SetMetatable(lua_State* L) {
    const int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argexpected(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    if (t == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL)
            return luaL_error(L, "finalizers (__gc) are not available to scripts");
    }
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

int Rep(lua_State* L) {
    size_t l = 0, lsep = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    const char* sep = luaL_optlstring(L, 3, "", &lsep);
    if (n <= 0 || l + lsep == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (l + lsep < l || l + lsep > size_t(INT_MAX) / size_t(n))
        return luaL_error(L, "resulting string too large");
    const size_t unit = l + lsep; // a separator and the text, after the first text
    const size_t total = size_t(n) * l + size_t(n - 1) * lsep;
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, total);
    memcpy(out, s, l);
    if (n > 1) {
        char* rest = out + l;
        const size_t restLen = total - l;
        memcpy(rest, sep, lsep);
        memcpy(rest + lsep, s, l);
        for (size_t done = unit; done < restLen;) { // doubling copies
            const size_t chunk = done < restLen - done ? done : restLen - done;
            memcpy(rest + done, rest, chunk);
            done += chunk;
        }
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

// ---- table functions -------------------------------------------------------------------------------------

enum { kTabRead = 1, kTabWrite = 2, kTabLen = 4 };

bool HasField(lua_State* L, const char* key, int n) {
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or an object whose metatable gives the access needed.
void CheckTable(lua_State* L, int arg, int what) {
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & kTabRead) || HasField(L, "__index", ++n)) &&
        (!(what & kTabWrite) || HasField(L, "__newindex", ++n)) && (!(what & kTabLen) || HasField(L, "__len", ++n)))
        lua_pop(L, n);
    else
        luaL_checktype(L, arg, LUA_TTABLE);
}

lua_Integer Length(lua_State* L, int arg) {
    CheckTable(L, arg, kTabRead | kTabWrite | kTabLen);
    return luaL_len(L, arg);
}

// t[to] = t[from] for one element of a move; a checkpoint now and then.
void MoveOne(lua_State* L, int src, lua_Integer from, int dst, lua_Integer to, lua_Integer count) {
    if (count % kCheckEvery == kCheckEvery - 1)
        Checkpoint(L);
    lua_geti(L, src, from);
    lua_seti(L, dst, to);
}

int Insert(lua_State* L) {
    const lua_Integer e = luaL_intop(+, Length(L, 1), 1); // first empty element
    lua_Integer pos = e;
    switch (lua_gettop(L)) {
    case 2:
        break;
    case 3:
        pos = luaL_checkinteger(L, 2);
        luaL_argcheck(L, lua_Unsigned(pos) - 1u < lua_Unsigned(e), 2, "position out of bounds");
        for (lua_Integer i = e; i > pos; --i)
            MoveOne(L, 1, i - 1, 1, i, e - i);
        break;
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

int Remove(lua_State* L) {
    const lua_Integer size = Length(L, 1);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size)
        luaL_argcheck(L, lua_Unsigned(pos) - 1u <= lua_Unsigned(size), 1, "position out of bounds");
    lua_geti(L, 1, pos);
    for (lua_Integer count = 0; pos < size; ++pos, ++count)
        MoveOne(L, 1, pos + 1, 1, pos, count);
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

int Move(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
    CheckTable(L, 1, kTabRead);
    CheckTable(L, tt, kTabWrite);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        if (t > e || t <= f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ))) { // no overlap to spoil
            for (lua_Integer i = 0; i < n; ++i)
                MoveOne(L, 1, f + i, tt, t + i, i);
        } else {
            for (lua_Integer i = n - 1; i >= 0; --i)
                MoveOne(L, 1, f + i, tt, t + i, i);
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

// ---- table.sort ------------------------------------------------------------------------------------------
// The library's quicksort (median of three, a random pivot for long ranges that split badly), with a
// checkpoint every few thousand comparisons: a large array keeps the processor too long to go unchecked.
// The values stay in the table; the pivot waits on the stack.

using SortIdx = unsigned int;
constexpr SortIdx kRandomPivotFrom = 100u; // ranges at least this long may take a random pivot

struct TSort {
    lua_State* L;
    unsigned comparisons = 0;
};

// t[i] = the value on top, t[j] = the one below it (both popped).
void Set2(lua_State* L, SortIdx i, SortIdx j) {
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

// a < b for the stack values at a and b (negative indices), by the order function when one is given.
bool SortLess(TSort& s, int a, int b) {
    lua_State* L = s.L;
    if (++s.comparisons % kCheckEvery == 0)
        Checkpoint(L);
    if (lua_isnil(L, 2))
        return lua_compare(L, a, b, LUA_OPLT);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool less = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return less;
}

unsigned RandomPivotSeed() {
    return unsigned(clock()) + unsigned(time(nullptr));
}

// Pivot P (on the stack) at a[up - 1]: a[lo .. i - 1] <= P <= a[i + 1 .. up] afterwards; returns i.
SortIdx Partition(TSort& s, SortIdx lo, SortIdx up) {
    lua_State* L = s.L;
    SortIdx i = lo;
    SortIdx j = up - 1;
    for (;;) {
        while (lua_geti(L, 1, ++i), SortLess(s, -1, -2)) {
            if (i == up - 1) // a[i] < P but a[up - 1] == P
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        while (lua_geti(L, 1, --j), SortLess(s, -3, -1)) {
            if (j < i) // j < i but a[j] > P
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        if (j < i) {
            lua_pop(L, 1);
            Set2(L, up - 1, i); // the pivot into its place
            return i;
        }
        Set2(L, i, j);
    }
}

// Puts a[lo], a[p] and a[up] in order; the middle one becomes the pivot.
void OrderThree(TSort& s, SortIdx lo, SortIdx p, SortIdx up) {
    lua_State* L = s.L;
    lua_geti(L, 1, p);
    lua_geti(L, 1, lo);
    if (SortLess(s, -2, -1)) {
        Set2(L, p, lo);
        return;
    }
    lua_pop(L, 1);
    lua_geti(L, 1, up);
    if (SortLess(s, -1, -2))
        Set2(L, p, up);
    else
        lua_pop(L, 2);
}

void AuxSort(TSort& s, SortIdx lo, SortIdx up, unsigned rnd) {
    lua_State* L = s.L;
    while (lo < up) { // the longer part by iteration, the shorter by recursion
        lua_geti(L, 1, lo);
        lua_geti(L, 1, up);
        if (SortLess(s, -1, -2))
            Set2(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1)
            break;
        SortIdx p = (lo + up) / 2;
        if (up - lo >= kRandomPivotFrom && rnd != 0) {
            const SortIdx r4 = (up - lo) / 4;
            p = rnd % (r4 * 2) + (lo + r4);
        }
        OrderThree(s, lo, p, up);
        if (up - lo == 2)
            break;
        lua_geti(L, 1, p);
        lua_pushvalue(L, -1);
        lua_geti(L, 1, up - 1);
        Set2(L, p, up - 1);
        p = Partition(s, lo, up);
        SortIdx n;
        if (p - lo < up - p) {
            AuxSort(s, lo, p - 1, rnd);
            n = p - lo;
            lo = p + 1;
        } else {
            AuxSort(s, p + 1, up, rnd);
            n = up - p;
            up = p - 1;
        }
        if ((up - lo) / 128 > n) // split too unevenly: a random pivot from now on
            rnd = RandomPivotSeed();
    }
}

int Sort(lua_State* L) {
    const lua_Integer n = Length(L, 1);
    if (n > 1) {
        luaL_argcheck(L, n < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2))
            luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        TSort s{L};
        AuxSort(s, 1, SortIdx(n), 0);
    }
    return 0;
}

// ---- load -----------------------------------------------------------------------------------------------

constexpr int kReaderSlot = 5; // keeps the reader's last piece alive while it is read

// The next piece of a chunk from the reader function at index 1.
const char* ReadPiece(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// load(chunk [, name [, mode [, env]]]), chunk a text or a reader function: text chunks only, so
// precompiled code never reaches the VM. No chunk may take the program's name.
int SafeLoad(lua_State* L) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    const char* name = luaL_optstring(L, 2, s ? s : "=(load)");
    if (std::strcmp(name, CScriptEngine::kChunkName) == 0)
        name = "=(load)";
    const char* mode = luaL_optstring(L, 3, "bt");
    const int env = !lua_isnone(L, 4) ? 4 : 0;
    int status = LUA_ERRSYNTAX;
    if (!std::strchr(mode, 't')) {
        lua_pushfstring(L, "attempt to load a text chunk (mode is '%s')", mode);
    } else if (s) {
        status = luaL_loadbufferx(L, s, n, name, "t");
    } else {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, ReadPiece, nullptr, name, "t");
        if (CScriptEngine::From(L)->Killing()) // the reader was stopped: no one may catch that
            return lua_error(L);
    }
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env) { // the environment becomes the chunk's first upvalue, _ENV
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// ---- catching errors ---------------------------------------------------------------------------------------

// The end of pcall and xpcall, also after a yield inside: an error that ends a killed run is passed on.
int FinishCatch(lua_State* L, int status, lua_KContext extra) {
    if (status == LUA_OK || status == LUA_YIELD)
        return lua_gettop(L) - int(extra); // true and the results
    if (CScriptEngine::From(L)->Killing())
        return lua_error(L);
    lua_pushboolean(L, 0);
    lua_pushvalue(L, -2);
    return 2;
}

int Pcall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    return FinishCatch(L, lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, FinishCatch), 0);
}

// The message handler of xpcall: the script's handler, unless the run is being killed (the interpreter
// may call it with hooks off, where a loop could never be ended).
int GuardedHandler(lua_State* L) {
    if (CScriptEngine::From(L)->Killing())
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int Xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, GuardedHandler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2); // true and the function below the function's arguments
    return FinishCatch(L, lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, FinishCatch), 2);
}

// print: the line is built by the interpreter (a __tostring may raise an error), then queued. A print that
// fills the queue while a reader drains it waits for room: a task by giving way, code that cannot yield (a
// callback, a coroutine of the script's own) where it stands, as long as no stop ends the run.
int LuaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            luaL_addchar(&b, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    CScriptEngine* e = CScriptEngine::From(L);
    if (!e->Print(std::string(text, len)))
        return 0;
    COutputQueue& out = e->Output();
    if (e->CanWait(L))
        return e->YieldUntil(L, [&out] { return !out.MustWait(); });
    out.WaitForRoom([e] { return e->Killing(); });
    return 0;
}

const TLibFun kBaseGlobals[] = {
    {"print", LuaPrint, "...",
     "输出一行文本到输出窗口：各参数转为文本，以制表符隔开。"},
    {"load", SafeLoad, "chunk [, name [, mode [, env]]]",
     "把源码编译为一个函数并返回它；chunk 是文本，或逐段返回文本的函数；不接受预编译代码。\n"
     "给出 env 时，它是该函数的全局环境。编译出错时返回 nil 和错误信息。"},
    {"setmetatable", SetMetatable, "table, metatable",
     "为表设置元表并返回该表；元表不得含有 __gc 字段（脚本不能使用终结器）。"},
    {"pcall", Pcall, "f, ...",
     "以保护方式调用 f：返回 true 和 f 的结果，出错时返回 false 和错误信息。\n"
     "运行被停止、或因长时间占用处理器而结束时，这个错误不能被捕获。"},
    {"xpcall", Xpcall, "f, handler, ...",
     "同 pcall；出错时先以错误信息调用 handler，返回 false 和 handler 的结果。\n"
     "运行被停止或结束时不调用 handler，错误不能被捕获。"},
};

} // namespace

TLibRows BaseGlobalRows() {
    return {nullptr, kBaseGlobals, sizeof kBaseGlobals / sizeof kBaseGlobals[0]};
}

void OpenSandbox(lua_State* L) {
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    RegisterLib(L, BaseGlobalRows());
    static const luaL_Reg kString[] = {{"rep", Rep}, {"dump", nullptr}, {nullptr, nullptr}};
    static const luaL_Reg kTable[] = {
        {"insert", Insert}, {"remove", Remove}, {"move", Move}, {"sort", Sort}, {nullptr, nullptr}};
    const struct {
        const char* name;
        const luaL_Reg* functions;
    } kTables[] = {{"string", kString}, {"table", kTable}};
    for (const auto& t : kTables) {
        lua_getglobal(L, t.name);
        for (const luaL_Reg* f = t.functions; f->name; ++f) {
            if (f->func)
                lua_pushcfunction(L, f->func);
            else
                lua_pushnil(L);
            lua_setfield(L, -2, f->name);
        }
        lua_pop(L, 1);
    }
    OpenPatternLib(L);
    OpenCoroutineLib(L);
}

} // namespace kvrt
