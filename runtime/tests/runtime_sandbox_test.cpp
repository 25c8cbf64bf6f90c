// The sandbox's own versions of library functions answer as the interpreter's do: one script prints the
// results of string.find, match, gmatch, gsub and rep, of table.insert, remove, move and sort (ties and
// bad order functions too), and of pcall and xpcall (with yields across them) over a table of cases
// (errors included), run once by the run-time and once by a plain Lua state; the outputs must agree.
#include "rt_test_util.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace {

using kvrt::test::RtFixture;

// The cases: subject, pattern, start (nil: none). Patterns avoid the comment marks of the script language.
const char* kCases = R"LUA(
local cases = {
  {"hello world", "o"}, {"hello world", "o", 6}, {"hello world", "l+"}, {"hello", "l*"}, {"hello", "x*"},
  {"hello", "^h"}, {"hello", "^e"}, {"hello", "o$"}, {"hello$", "o%$"}, {"a.b", "%."}, {"a.b", "."},
  {"  trim me  ", "^%s*(.-)%s*$"}, {"key = value", "(%w+)%s*=%s*(%w+)"}, {"THE (quick) fox", "%((%a+)%)"},
  {"f(a(b)c)d", "%b()"}, {"f(a(b)c", "%b()"}, {"THE (quick) fox", "%f[%a]%a+"}, {"THE (quick) fox", "%f[%A]"},
  {"hello", "()ll()"}, {"abcabc", "(abc)%1"}, {"x=1, y=2", "(%w+)=(%w+)"}, {"[test]", "[%[%]]"},
  {"a-b-c", "[a-c]+"}, {"a]b", "[]]"}, {"a^b", "[%^]"}, {"a^b", "[^a]"}, {"0x1F", "%x+", 3},
  {"ABCdef", "%u+"}, {"ABCdef", "%l+"}, {"a,b;c", "%p"}, {"tab\there", "%c"}, {"a1 b2", "%w%d"},
  {"embedded\0zero", "\0z"}, {"embedded\0zero", "%z"}, {"aaa", "a-"}, {"aaa", "a-$"}, {"aaa", "a?a?a?a?"},
  {"", ""}, {"", "x*"}, {"abc", "", 10}, {"abc", "b", -1}, {"abc", "b", -2}, {"abc", "b", -10},
  {"abc", "c", 4}, {"abc", "", 4}, {"abc", "", 5}, {"hello", "(h)(e)(l)(l)(o)"}, {"hello", "((h)(e))"},
  {"one two  three", "%s*"}, {"one two", "%S+"}, {"x", "[%a-z]"}, {"-", "[a-]"}, {"b", "[a-c-e]"},
  {"aXb", "%f[%u](%u)"}, {"a.b.c", "[.]"}, {"^caret", "^^"}, {"ab", "a*b*c*$"}, {"abab", "(ab)-$"},
}
local bad = {"[a", "%", "(()", "%b", "%bx", "%f", "%fx", "(a)%2", "a)", "(a", "%1", "((((((((((((((((((((((((((((((((a))))))))))))))))))))))))))))))))))"}
local function ser(...)
  local t = table.pack(...)
  for i = 1, t.n do
    local v = t[i]
    t[i] = type(v) == "string" and string.format("%q", v) or type(v) == "table" and "table" or tostring(v)
  end
  return table.concat(t, ",")
end
local function try(f, ...)
  local r = table.pack(pcall(f, ...))
  if r[1] then return ser(table.unpack(r, 2, r.n)) end
  return "E:" .. tostring(r[2])
end
local function all(s, p, init)
  local out = {}
  for a, b, c in string.gmatch(s, p, init) do out[#out + 1] = ser(a, b, c) if #out > 20 then break end end
  return table.concat(out, ";")
end
local function replaced(x) if x == "l" or x == "b" then return false end return "<" .. x .. ">" end
for i, c in ipairs(cases) do
  local s, p, init = c[1], c[2], c[3]
  print(i, try(string.find, s, p, init), try(string.find, s, p, init, true), try(string.match, s, p, init))
  print(i, try(all, s, p, init), try(string.gsub, s, p, "<%0>"), try(string.gsub, s, p, "%1%%", 2))
  print(i, try(string.gsub, s, p, {l = "L", o = 0, a = true}), try(string.gsub, s, p, replaced))
end
for i, p in ipairs(bad) do
  print(i, try(string.find, "a(b)c", p), try(string.gsub, "abc", p, "x"), try(all, "abc", p))
end
print(try(string.gsub, "abc", "b", "%2"), try(string.gsub, "abc", "b", "%x"), try(string.gsub, "abc", "b", "%"))
print(try(string.gsub, "abc", "b", {b = {}}), try(string.gsub, "abc", "b"), try(string.find, "abc"))
print(try(string.gsub, "abc", "(b)()", "%2-%1"), try(string.gsub, "abc", "b", 7), ("x"):rep(3, ","))
for _, r in ipairs({{"ab", 3}, {"ab", 3, "-"}, {"ab", 1, "-"}, {"ab", 0}, {"ab", -1}, {"", 5}, {"", 3, ","}}) do
  print(try(string.rep, r[1], r[2], r[3]))
end
print(try(string.rep, "x", 1 << 40), try(string.rep), try(string.rep, "x", 2.5))
local function show(t) return ser(table.unpack(t, 1, 8)) end
local function edit(f, t, ...) local r = try(f, t, ...) return r .. "|" .. show(t) end
print(edit(table.insert, {1, 2, 3}, 9), edit(table.insert, {1, 2, 3}, 1, 9), edit(table.insert, {1, 2, 3}, 4, 9))
print(edit(table.insert, {1, 2, 3}, 5, 9), edit(table.insert, {1, 2, 3}, 0, 9), edit(table.insert, {1}, 1, 2, 3))
print(edit(table.insert, {}), edit(table.remove, {1, 2, 3}), edit(table.remove, {1, 2, 3}, 1), edit(table.remove, {}))
print(edit(table.remove, {1, 2, 3}, 4), edit(table.remove, {1, 2, 3}, 5), edit(table.remove, {}, 0), edit(table.remove, {1}, -1))
print(edit(table.move, {1, 2, 3}, 1, 3, 2), edit(table.move, {1, 2, 3}, 2, 3, 1), edit(table.move, {1, 2, 3}, 3, 1, 1))
print(try(function() local d = {} table.move({1, 2, 3}, 1, 3, 5, d) return show(d) end), edit(table.move, {1}, 1, 1))
print(edit(table.move, {1}, -1, (1 << 63) - 1, 1), edit(table.move, {1}, 1, 2, (1 << 63) - 1), try(table.insert, 5, 1))
local proxy = setmetatable({}, {__index = function(_, k) return k * 10 end, __newindex = rawset, __len = function() return 3 end})
print(edit(table.insert, proxy, 2, "x"), edit(table.remove, proxy, 1), try(table.move, proxy, 1, 2, 1, {}))
print(pcall(error, "x"), pcall(function(...) return ... end, 1, nil, 3), select("#", pcall(function() end)))
print(xpcall(error, function(e) return "h:" .. tostring(e) end, "y"), xpcall(function(a) return a * 2 end, print, 21))
print(try(pcall), try(xpcall, print), try(xpcall, print, 5), pcall(pcall, error, "z"))
local co = coroutine.wrap(function(a)
  local ok, b = pcall(function(x) return coroutine.yield(x + 1) * 2 end, a)
  local ok2, c = xpcall(function(y) return coroutine.yield(y) end, print, b)
  return ok, ok2, c
end)
print(co(1), co(10), co(7))
local function sorted(t, f) local ok, e = pcall(table.sort, t, f) return ok and ser(table.unpack(t)) or "E:" .. e end
local recs = {}
for i = 1, 300 do recs[i] = {k = (i * 37) % 11, id = i} end
local ok = pcall(table.sort, recs, function(a, b) return a.k < b.k end)
local ids = {} for i = 1, #recs do ids[i] = recs[i].id end
for i = 1, #ids, 50 do print(ok, table.concat(ids, ",", i, i + 49)) end
print(sorted({5, 2, 8, 1, 9, 3}), sorted({"b", "a", "c"}), sorted({3, 1, 2}, function(a, b) return a > b end))
print(sorted({1, "x"}), sorted({3, 2, 1}, 5), sorted({}), sorted({1}), sorted({2, 1}))
print(sorted({5, 4, 3, 2, 1, 6, 7, 8, 9, 10, 11, 12}, function() return true end))
local big = {} for i = 1, 1000 do big[i] = (i * 7919) % 1009 end
print(sorted(big):sub(1, 200), sorted(big):sub(-200))
)LUA";

// Runs the script in a fresh Lua state with the standard libraries and returns its printed lines
// joined by newlines. A compile or run error of the script comes back as text instead of stopping
// the test, so the caller's size check can show it. If the wrapper itself did not compile, the
// result would be the empty string.
std::string RunPlain(const std::string& script) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The wrapper replaces the global print before the script is loaded, so the script, which
    // shares the same globals, prints into a table. Each argument goes through tostring, tabs
    // separate arguments and newlines separate calls, as in print(1, nil), which gives "1", a tab
    // and "nil". The script arrives as the chunk's argument, so its quotes and brackets need no
    // escaping here. The name '=script' matters too: errors that gmatch raises while Lua code
    // iterates carry the chunk name and line, and those texts are part of the comparison.
    const std::string wrapped = "local out = {}\n"
                                "print = function(...)\n"
                                "  local t = table.pack(...)\n"
                                "  for i = 1, t.n do t[i] = tostring(t[i]) end\n"
                                "  out[#out + 1] = table.concat(t, '\\t')\n"
                                "end\n"
                                "local f = assert(load(..., '=script'))\n"
                                "f()\n"
                                "return table.concat(out, '\\n')\n";
    // Stays empty when the wrapper does not load.
    std::string out;
    if (luaL_loadstring(L, wrapped.c_str()) == LUA_OK) {
        // The script is pushed above the compiled wrapper as its single argument, which matches
        // the count of one argument and one result in the call below.
        lua_pushlstring(L, script.data(), script.size());
        // On success the top of the stack is the joined output, on failure the error message.
        // Reading it as a C string does not cut the output at the zero bytes of the
        // "embedded\0zero" cases, because the script prints strings through %q, which writes such
        // a byte as an escape.
        if (lua_pcall(L, 1, 1, 0) == LUA_OK)
            out = lua_tostring(L, -1);
        else
            out = std::string("plain run failed: ") + lua_tostring(L, -1);
    }
    // The text must already be copied into out, since closing the state frees the Lua string it
    // came from.
    lua_close(L);
    return out;
}

// The plain interpreter supplies the expected text, so no result is written down by hand. A new
// case needs only an entry in the script, provided that what it prints does not differ from run to
// run, such as a table's address; that is why ser writes just "table" for tables.
TEST_F(RtFixture, ReplacedLibraryFunctionsAnswerAsTheInterpretersOwn) {
    const std::string expected = RunPlain(kCases);
    // A complete run prints far more than 1000 bytes. An empty or failed plain run is stopped here
    // with its text shown, before it can serve as the reference.
    ASSERT_GT(expected.size(), 1000u) << expected;
    ASSERT_EQ(LoadScript(kCases), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // State 2 is a run in progress, so leaving it means the script has ended, whether normally or
    // with an error. The error code is checked after the messages are collected.
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    std::string got;
    // Each pass reads one status and the message that goes with it. The script prints a few
    // hundred lines at most, so the limit of 1000 only keeps the loop finite if messages never ran
    // out.
    for (int i = 0; i < 1000; ++i) {
        const TScptSts s = Status();
        const std::string m = Message(s);
        // An empty message marks the end of the output. A script line that printed nothing would
        // therefore cut the collection short; the lines of kCases all print some text.
        if (m.empty())
            break;
        // The newline goes between messages and not after the last, as table.concat does in the
        // plain run: "a" and "b" give "a\nb" on both sides.
        got += (got.empty() ? "" : "\n") + m;
    }
    // Checked apart from the text, so that a run that ended with an error is reported as such and
    // not just as missing lines.
    EXPECT_EQ(Status().errCode, 0);
    EXPECT_EQ(got, expected);
}

} // namespace
