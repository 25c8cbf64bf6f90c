// The shipped syntax.tmp lists exactly the functions the run-time registers in a script's state: every
// global function that the standard libraries do not bring or that the run-time replaced, every function
// of mc, kvcfg and mbus, and nothing else. A function is told by its address as tostring shows it.
#include "core/scriptengine.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using Functions = std::map<std::string, std::string>; // name -> tostring of the function

// The global functions of a state with only the sandbox's standard libraries.
Functions StandardGlobals() {
    lua_State* L = luaL_newstate();
    const luaL_Reg libs[] = {{LUA_GNAME, luaopen_base},          {LUA_STRLIBNAME, luaopen_string},
                             {LUA_TABLIBNAME, luaopen_table},    {LUA_MATHLIBNAME, luaopen_math},
                             {LUA_COLIBNAME, luaopen_coroutine}, {nullptr, nullptr}};
    for (const luaL_Reg* lib = libs; lib->func; ++lib) {
        luaL_requiref(L, lib->name, lib->func, 1);
        lua_pop(L, 1);
    }
    Functions names;
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
            const std::string name = lua_tostring(L, -2);
            names[name] = luaL_tolstring(L, -1, nullptr);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    return names;
}

// What the run-time's own state offers a script, as the script itself sees it.
const char kListFunctions[] =
    "for k, v in pairs(_G) do if type(v) == 'function' then print(k .. '=' .. tostring(v)) end end "
    "for _, lib in ipairs({'mc', 'kvcfg', 'mbus'}) do "
    "  for k, v in pairs(_G[lib]) do "
    "    if type(v) == 'function' then print(lib .. '.' .. k .. '=' .. tostring(v)) end "
    "  end "
    "end "
    "print('--end--')";

Functions EngineFunctions() {
    kvm::CMachine machine;
    kvrt::CScriptEngine engine(machine);
    EXPECT_EQ(engine.Shell(kListFunctions), 0);
    std::string out;
    for (int i = 0; i < 100 && out.find("--end--") == std::string::npos; ++i) {
        engine.Step(10000);
        out += engine.Output().Take(64 * 1024).text + "\n";
    }
    Functions names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            names[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return names;
}

// The function names of syntax.tmp's entries, read by the browser's rules.
std::multiset<std::string> ListedFunctions() {
    std::ifstream in(KV_APP_STAGE "/template/syntax.tmp");
    EXPECT_TRUE(in.good());
    std::multiset<std::string> names;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0)
            continue;
        const size_t colon = line.find(':', first);
        if (colon == std::string::npos || colon == first)
            continue;
        names.insert(line.substr(first, line.find('(', first) - first));
    }
    return names;
}

} // namespace

TEST(ShippedSyntaxFile, ListsEveryRegisteredFunctionOnceAndNothingElse) {
    const Functions standard = StandardGlobals();
    std::set<std::string> registered;
    for (const auto& [name, fn] : EngineFunctions()) {
        const auto same = standard.find(name);
        if (name.find('.') != std::string::npos || same == standard.end() || same->second != fn)
            registered.insert(name);
    }
    ASSERT_TRUE(registered.count("mc.moveabs"));
    ASSERT_TRUE(registered.count("mbus.setreg"));
    ASSERT_TRUE(registered.count("print")); // replaced: its output goes to the status record
    ASSERT_FALSE(registered.count("pairs"));

    const std::multiset<std::string> listed = ListedFunctions();
    for (const std::string& name : registered)
        EXPECT_EQ(listed.count(name), 1u) << name << " is registered but listed " << listed.count(name)
                                         << " times";
    for (const std::string& name : listed)
        EXPECT_TRUE(registered.count(name)) << name << " is listed but the run-time does not register it";
}
