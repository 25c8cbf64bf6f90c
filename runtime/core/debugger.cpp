/*
 * Keeps the breakpoints, one conditional breakpoint and the watch list, and turns Lua values into
 * text for display. Breakpoints are held as a set, a bit map and a running count, which the
 * setters change together. Variable lookup has two steps: SnapshotLocals stores a halted frame's
 * locals in the registry, and PushVariable reads that table first and the globals after it.
 * WatchText joins what they find through ValueText. Globals and array elements are read raw, so
 * script metamethods do not run.
 */
#include "core/debugger.h"

#include "core/rterrors.h"
#include "packet/scptpacket.h"

#include <kv_scpt_itf.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvrt {

namespace {

constexpr size_t kMaxValueText = 64;

// Stands in a snapshot of locals for a local whose value is nil (a table holds no nil).
char g_nilLocal;

// Splits "pos005[" into ("pos", 5); false for a plain name.
bool SplitElement(std::string_view name, std::string_view* base, lua_Integer* index) {
    if (name.size() < 2 || name.back() != '[')
        return false;
    // Walks back over the digits before the bracket: for "pos005[" d goes from 6 to 3, which
    // leaves "pos" and "005". Base 10 is fixed below so that the leading zeros do not mean octal.
    size_t d = name.size() - 1;
    while (d > 0 && std::isdigit(uint8_t(name[d - 1])))
        --d;
    // "pos[" has no index and "005[" has no name. Both count as plain names, and ValidName then
    // refuses them.
    if (d == name.size() - 1 || d == 0)
        return false;
    *base = name.substr(0, d);
    *index = std::strtoll(std::string(name.substr(d, name.size() - 1 - d)).c_str(), nullptr, 10);
    return true;
}

} // namespace

void CDebugger::CountBp(int line, int delta) {
    for (size_t n = size_t(line); n < m_bpCount.size(); ++n)
        m_bpCount[n] = uint16_t(m_bpCount[n] + delta);
    ++m_generation;
}

// A line already set is ignored: counting it twice would leave m_bpCount too high after the single
// RemoveBp that erases it.
void CDebugger::SetBp(int line) {
    if (line < 1 || line > kMaxBpLine || !m_bps.insert(line).second)
        return;
    m_bpLines.set(size_t(line));
    CountBp(line, 1);
}

// The set holds only lines SetBp accepted, so an unset or out-of-range line returns before it can
// touch the bit map or the counts.
void CDebugger::RemoveBp(int line) {
    if (!m_bps.erase(line))
        return;
    m_bpLines.reset(size_t(line));
    CountBp(line, -1);
}

void CDebugger::ClearBps() {
    m_bps.clear();
    m_bpLines.reset();
    std::fill(m_bpCount.begin(), m_bpCount.end(), uint16_t(0));
    ++m_generation;
}

void CDebugger::PushGlobal(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void CDebugger::SetGlobal(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    // The stack is value, globals table, name, so -3 is the value. The raw set consumes the name
    // and this copy, and the last pop removes the table and the original.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

bool CDebugger::ValidName(std::string_view name) {
    if (name.empty() || !(std::isalpha(uint8_t(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(uint8_t(c)) || c == '_'))
            return false;
    return true;
}

// A refused name or operator leaves the condition already in force unchanged.
int16_t CDebugger::SetCondition(std::string_view name, uint16_t op, double value) {
    if (name.empty() || op == 0) {
        m_condName.clear();
        m_condOp = 0;
        return kRtOk;
    }
    if (!ValidName(name) || name.size() > size_t(kvpkt::kMaxCondName) || op > kvpkt::kOpLe)
        return kRtCondName;
    m_condName = name;
    m_condOp = op;
    m_condValue = value;
    // Starting from false makes a condition that already holds hit at its first evaluation.
    m_condWasTrue = false;
    return kRtOk;
}

// Reports the edge, not the state: for "x > 5" and x running through 4, 6, 7, 3, 8, it returns
// true at 6 and at 8 only.
bool CDebugger::CondHit(lua_State* L) {
    if (!m_condOp)
        return false;
    PushGlobal(L, m_condName.c_str());
    int isNum = 0;
    // Lua also converts a numeric string here. Any other non-number leaves isNum 0, which counts
    // as false and so arms the condition again.
    const double v = lua_tonumberx(L, -1, &isNum);
    lua_pop(L, 1);
    bool now = false;
    if (isNum) {
        switch (m_condOp) {
        case kvpkt::kOpNe:
            now = v != m_condValue;
            break;
        case kvpkt::kOpEq:
            now = v == m_condValue;
            break;
        case kvpkt::kOpGt:
            now = v > m_condValue;
            break;
        case kvpkt::kOpGe:
            now = v >= m_condValue;
            break;
        case kvpkt::kOpLt:
            now = v < m_condValue;
            break;
        case kvpkt::kOpLe:
            now = v <= m_condValue;
            break;
        default:
            break;
        }
    }
    const bool hit = now && !m_condWasTrue;
    m_condWasTrue = now;
    return hit;
}

void CDebugger::SetWatchList(std::string_view list) {
    m_watch.clear();
    size_t start = 0;
    // Empty entries are kept so that values stay in step with names: "a,,b" gives three entries
    // and "a," gives two. An empty list gives none.
    while (start <= list.size() && !list.empty()) {
        const size_t comma = list.find(',', start);
        const size_t end = comma == std::string_view::npos ? list.size() : comma;
        m_watch.emplace_back(list.substr(start, end - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    m_watchWasLocal.assign(m_watch.size(), false);
}

std::string CDebugger::WatchText(lua_State* L, int localsRef, size_t maxLen) {
    std::string out;
    for (size_t i = 0; i < m_watch.size(); ++i) {
        bool local = false;
        PushVariable(L, localsRef, m_watch[i], &local);
        std::string v = ValueText(L, -1);
        // The flag lasts until the next SetWatchList, so a name that was once a local shows the
        // scope mark only while no global of that name has a value.
        if (local)
            m_watchWasLocal[i] = true;
        else if (m_watchWasLocal[i] && lua_isnil(L, -1))
            v = SCPTITF_WATCH_OUT_OF_SCOPE;
        lua_pop(L, 1);
        // Room for this value and "nil" for every one after it keeps the count of values right.
        const size_t rest = (m_watch.size() - i - 1) * 4;
        const size_t sep = i ? 1 : 0;
        // With three watches and maxLen 12, a first value of "123456" needs 6 + 8 bytes and
        // becomes "nil", which needs 3 + 8.
        if (out.size() + sep + v.size() + rest > maxLen)
            v = "nil";
        // Can only happen at the first entry, because each accepted value has already reserved
        // room for the rest. The result is then empty.
        if (out.size() + sep + v.size() + rest > maxLen)
            break;
        if (sep)
            out.push_back(',');
        out += v;
    }
    return out;
}

// Searches from the innermost level outward, passing over C functions and other chunks. The caller
// owns the returned reference and has to release it.
int CDebugger::SnapshotLocals(lua_State* L, lua_State* co, std::string_view hidden) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(co, level, &ar); ++level) {
        if (!lua_getinfo(co, "S", &ar) || std::strcmp(ar.source, "=script") != 0)
            continue;
        lua_newtable(L);
        for (int i = 1;; ++i) {
            const char* local = lua_getlocal(co, &ar, i);
            if (!local)
                break;
            if (local[0] == '(' || hidden == local) { // temporaries, loop state, the engine's own
                // lua_getlocal pushed the value onto the coroutine's stack, so a skipped local
                // must be popped to leave that stack as it was.
                lua_pop(co, 1);
                continue;
            }
            lua_xmove(co, L, 1);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_pushlightuserdata(L, &g_nilLocal);
            }
            lua_setfield(L, -2, local); // a later local of the same name shadows an earlier one
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return LUA_NOREF;
}

// Leaves exactly one value on the stack on every path. An invalid name returns before *local is
// written, so the caller must initialise it.
void CDebugger::PushVariable(lua_State* L, int localsRef, std::string_view name, bool* local) {
    std::string_view base = name;
    lua_Integer index = 0;
    const bool element = SplitElement(name, &base, &index);
    if (!ValidName(base)) {
        lua_pushnil(L);
        return;
    }
    const std::string key(base);
    bool found = false;
    if (localsRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, localsRef);
        lua_getfield(L, -1, key.c_str());
        lua_remove(L, -2);
        found = !lua_isnil(L, -1);
        if (!found) {
            // The marker means the local exists but is nil. It becomes a real nil while found
            // stays true, so a global of the same name remains hidden.
            lua_pop(L, 1);
        } else if (lua_touserdata(L, -1) == &g_nilLocal) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    if (local)
        *local = found;
    if (!found)
        PushGlobal(L, key.c_str());
    // Replaces the array by its element, or by nil when the variable is not a table, to keep the
    // one-value result.
    if (element) {
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, index);
            lua_remove(L, -2);
        } else {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
}

std::string CDebugger::ValueText(lua_State* L, int idx) {
    char buf[48];
    switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return "nil";
    case LUA_TNUMBER:
        // Integers pass through double as well, so 1000000000000000 is shown as "1e+15".
        snprintf(buf, sizeof buf, "%.14g", double(lua_tonumber(L, idx)));
        return buf;
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        // Copies by length because a Lua string may contain zero bytes, which the loop below turns
        // into blanks.
        std::string text(s, n < kMaxValueText ? n : kMaxValueText);
        for (char& c : text) // nothing that separates values or could be taken for the scope mark
            if (c == ',' || c == '\0' || c == SCPTITF_WATCH_OUT_OF_SCOPE[0])
                c = ' ';
        return text;
    }
    default:
        return luaL_typename(L, idx);
    }
}

} // namespace kvrt
