// Fuzzes the translator and the compile behind it with any script file. The translation must keep every
// line where it is (as many line feeds out as the descrambled file holds), the program with entry checks
// must end on the line it names, and whatever compiles plain must compile with the checks too, unless
// the checks take it past one of Lua's limits.
#include "core/scriptengine.h"
#include "core/translator.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Lines as Lua counts them ("\r\n" and "\n\r" are one line end).
int LuaLines(const std::string& s) {
    int lines = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r')
            continue;
        if (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r') && s[i + 1] != s[i])
            ++i;
        ++lines;
    }
    return lines;
}

bool CompilesOrHitsALimit(const std::string& text) {
    lua_State* L = luaL_newstate();
    if (!L)
        return true;
    const int st = luaL_loadbufferx(L, text.data(), text.size(), "=script", "t");
    const char* msg = st == LUA_OK ? "" : lua_tostring(L, -1);
    const bool ok = st == LUA_OK || st == LUA_ERRMEM ||
                    (msg && (std::strstr(msg, "too many") || std::strstr(msg, "overflow")));
    lua_close(L);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string plain = kvrt::Descramble(file);
    const std::string lua = kvrt::TranslateScript(file);
    if (std::count(lua.begin(), lua.end(), '\n') != std::count(plain.begin(), plain.end(), '\n'))
        __builtin_trap();
    const kvrt::TCheckedProgram checked = kvrt::AddEntryChecks(lua);
    if (LuaLines(checked.text) != checked.programEndLine || checked.programEndLine < LuaLines(lua) ||
        lua.find(checked.flags) != std::string::npos)
        __builtin_trap();
    // An error points at a line of the file (the compiler also ends a line at a lone carriage return).
    const kvrt::TCompileResult r = kvrt::CScriptEngine::Compile(file);
    const auto breaks = std::count(plain.begin(), plain.end(), '\n') + std::count(plain.begin(), plain.end(), '\r');
    if (r.line < 0 || r.line > breaks + 1)
        __builtin_trap();
    if (r.code == 0 && size < 4096 && !CompilesOrHitsALimit(checked.text))
        __builtin_trap();
    return 0;
}
