// string.find, string.match, string.gmatch and string.gsub on the run-time's pattern matcher, whose
// checkpoints let a pattern that backtracks without end be ended like any other runaway code. Arguments,
// results and error texts are those of the interpreter's own string library.
#include "core/patternmatcher.h"
#include "core/scriptengine.h"
#include "core/scriptlib.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

namespace kvrt {

namespace {

constexpr const char* kSpecials = "^$*+?.([%-";

void MatchCheckpoint(lua_State* L) {
    CScriptEngine::From(L)->Checkpoint(L);
}

// A start position as the string library reads it: negative counts from the end; 1..len+1 is in range.
size_t StartOffset(lua_Integer pos, size_t len) {
    if (pos > 0)
        return size_t(pos) - 1;
    if (pos == 0 || pos < -lua_Integer(len))
        return 0;
    return size_t(lua_Integer(len) + pos);
}

bool NoSpecials(const char* p, size_t lp) {
    for (size_t i = 0; i < lp; ++i)
        if (p[i] != 0 && std::strchr(kSpecials, p[i]))
            return false;
    return true;
}

int FindAux(lua_State* L, bool find) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const size_t init = StartOffset(luaL_optinteger(L, 3, 1), ls);
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    CPatternMatcher m(L, s, ls, p, lp, &MatchCheckpoint);
    if (find && (lua_toboolean(L, 4) || NoSpecials(p, lp))) {
        if (const char* at = m.FindPlain(s + init, ls - init, p, lp)) {
            lua_pushinteger(L, lua_Integer(at - s) + 1);
            lua_pushinteger(L, lua_Integer(at - s + lp));
            return 2;
        }
    } else {
        const bool anchor = lp > 0 && *p == '^';
        const char* pat = anchor ? p + 1 : p;
        const char* s1 = s + init;
        do {
            if (const char* e = m.MatchAt(s1, pat)) {
                if (!find)
                    return m.PushCaptures(s1, e);
                lua_pushinteger(L, lua_Integer(s1 - s) + 1);
                lua_pushinteger(L, lua_Integer(e - s));
                return m.PushCaptures(nullptr, nullptr) + 2;
            }
        } while (s1++ < m.SubjectEnd() && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L) {
    return FindAux(L, true);
}

int MatchFn(lua_State* L) {
    return FindAux(L, false);
}

// The iterator of gmatch: where it goes on, kept in a userdata (its third upvalue) beside the subject and
// the pattern, whose texts it points into (a string does not move while it is referenced).
struct TGmatch {
    const char* s;
    size_t ls;
    const char* p;
    size_t lp;
    const char* next;      // the next place a match may start
    const char* lastMatch; // the end of the last match (null: none), so that an empty match right after a
                           // match is skipped
};

int GmatchStep(lua_State* L) {
    auto* g = static_cast<TGmatch*>(lua_touserdata(L, lua_upvalueindex(3)));
    CPatternMatcher m(L, g->s, g->ls, g->p, g->lp, &MatchCheckpoint);
    for (const char* at = g->next; at <= g->s + g->ls; ++at) {
        const char* e = m.MatchAt(at, g->p);
        if (!e || e == g->lastMatch)
            continue;
        g->next = g->lastMatch = e;
        return m.PushCaptures(at, e);
    }
    g->next = g->s + g->ls + 1; // none left
    return 0;
}

int Gmatch(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = StartOffset(luaL_optinteger(L, 3, 1), ls);
    if (init > ls)
        init = ls + 1; // no match at all
    lua_settop(L, 2);
    auto* g = static_cast<TGmatch*>(lua_newuserdatauv(L, sizeof(TGmatch), 0));
    *g = TGmatch{s, ls, p, lp, s + init, nullptr};
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// The replacement string (argument 3) of one match: "%0" the match, "%1".."%9" captures, "%%" a "%".
void AddReplacement(lua_State* L, CPatternMatcher& m, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(memchr(news, '%', l))) != nullptr) {
        luaL_addlstring(b, news, size_t(p - news));
        ++p;
        const int c = p < news + l ? static_cast<unsigned char>(*p) : 0;
        if (c == '%') {
            luaL_addchar(b, '%');
        } else if (c == '0') {
            luaL_addlstring(b, s, size_t(e - s));
        } else if (std::isdigit(c)) {
            m.PushCapture(c - '1', s, e);
            luaL_addvalue(b);
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", '%');
        }
        l -= size_t(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Adds the replacement of one match; false when the match is kept as it was.
bool AddValue(lua_State* L, CPatternMatcher& m, luaL_Buffer* b, const char* s, const char* e, int tr) {
    if (tr == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int n = m.PushCaptures(s, e);
        lua_call(L, n, 1);
    } else if (tr == LUA_TTABLE) {
        m.PushCapture(0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacement(L, m, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(b, s, size_t(e - s));
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int Gsub(lua_State* L) {
    size_t srcl = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int tr = lua_type(L, 3);
    const lua_Integer maxN = luaL_optinteger(L, 4, lua_Integer(srcl) + 1);
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    const bool anchor = lp > 0 && *p == '^';
    const char* pat = anchor ? p + 1 : p;
    const char* lastMatch = nullptr;
    lua_Integer n = 0;
    bool changed = false;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    CPatternMatcher m(L, src, srcl, p, lp, &MatchCheckpoint);
    while (n < maxN) {
        const char* e = m.MatchAt(src, pat);
        if (e && e != lastMatch) {
            ++n;
            changed = AddValue(L, m, &b, src, e, tr) || changed;
            src = lastMatch = e;
        } else if (src < m.SubjectEnd()) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, size_t(m.SubjectEnd() - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

void OpenPatternLib(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"find", Find}, {"match", MatchFn}, {"gmatch", Gmatch}, {"gsub", Gsub}, {nullptr, nullptr}};
    lua_getglobal(L, "string");
    luaL_setfuncs(L, kFunctions, 0);
    lua_pop(L, 1);
}

} // namespace kvrt
