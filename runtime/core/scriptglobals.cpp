// The script's globals as packets read and set them (a halted frame's locals first), and the watch text.
#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"

#include <lua.hpp>

#include <string>

namespace kvrt {

// Refuses an overlong name before touching Lua. The lookup runs inside ProtectedCall, so a Lua
// error comes back as a status; whatever that status is, the caller gets kRtMemory, and *text may
// be left as it was.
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
    // Copied because c_str() below needs a terminated string, which a string_view does not
    // promise.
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
        // A global that holds nil counts as missing, so this call can change a global but not
        // create one.
        if (!exists)
            return;
        // The tests look at v with its quotes still on, so quotes force a text: 12 is stored as a
        // number, "12" as a string. lua_stringtonumber pushes the number itself when it succeeds
        // and nothing when it fails, so each path leaves one value to assign.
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

} // namespace kvrt
