// Small Lua programs run by the stock interpreter (lua5.4) and by the run-time: what they print and the
// error that ends them must be the same. The programs use what both have (no io, os or debug), and print
// no addresses.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

namespace {

using kvrt::test::RtFixture;

// One Lua program for the comparison and the name of its test. No expected output is stored,
// because the stock interpreter supplies it when the test runs. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits or underscores.
struct TLuaCase {
    const char* name;
    // Turned into a std::string by its terminating zero, so the text can hold no zero byte of its
    // own.
    const char* program;
};

// Runs a program as lua5.4 runs a chunk named "script", with its printed lines; an error that ends it
// is the last line, "error: <message>".
const char* kDriver = "local f = assert(io.open(arg[1], 'rb'))\n"
                      "local text = f:read('a')\n"
                      "f:close()\n"
                      "local ok, e = pcall(assert(load(text, '=script')))\n"
                      "if not ok then print('error: ' .. tostring(e)) end\n";

// "error: script:3: text" -> "error: text at line 3", as the run-time words a run error.
std::string LuaErrorAsRunError(std::string out) {
    // Only an error on the last line matches, and only if its message is a single line; anything
    // else passes through unchanged.
    static const std::regex kError("error: script:([0-9]+): ([^\n]*)\n$");
    return std::regex_replace(out, kError, "error: $2 at line $1\n");
}

// Gets the output of one program from both interpreters and brings each to the same form: the
// printed lines, then at most one closing line "error: text at line N". Each side undoes only its
// own wording, so a difference that remains is one of behaviour.
class LibraryDiff : public RtFixture, public ::testing::WithParamInterface<TLuaCase> {
protected:
    std::string UnderLua(const std::string& program) {
        // The paths go into the shell command without quotes, so the fixture's directory must have
        // no space in its name.
        const std::string driver = (dir / "driver.lua").string(), file = (dir / "program.lua").string();
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before the interpreter starts.
        std::ofstream(driver) << kDriver;
        std::ofstream(file) << program;
        // The driver prints run errors to standard output. Standard error is merged in for what
        // fails outside its pcall: a program that does not compile stops in the assert, and a
        // missing interpreter is reported by the shell. Either text then shows up in the
        // comparison. A null result means that not even the shell could be started.
        FILE* p = popen(("/usr/bin/lua5.4 " + driver + " " + file + " 2>&1").c_str(), "r");
        if (!p)
            return "lua5.4 did not start";
        std::string out;
        char buf[4096];
        // Reads until the child closes its end, appending by count because a block has no
        // terminating zero.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        // Waits for the child to end. Its exit status is not used; the text alone decides.
        pclose(p);
        return LuaErrorAsRunError(out);
    }
    // The run's printed lines; a run error "run error N: text" becomes "error: text".
    std::string UnderRunTime(const std::string& program) {
        // This and the other early returns give a text in place of the output, so the comparison
        // fails and shows the stage that was not passed.
        if (LoadScript(program) != 0)
            return "load failed: " + DrainMessages();
        if (Sub(kvpkt::kSubRun) != 0)
            return "run refused";
        // Waits for any state other than running (2), since a program that ends in an error is a
        // valid result here too.
        if (!StepUntil([&] { return RunSts() != 2; }, 20000))
            return "still running";
        // With multiline, ^ also matches after a line feed. Without it, an error that follows
        // printed lines would keep its prefix.
        static const std::regex kRunError("^run error [0-9]+: ", std::regex::multiline);
        return std::regex_replace(DrainMessages(), kRunError, "error: ");
    }
};

TEST_P(LibraryDiff, PrintsAndFailsAsLuaDoes) {
    // The stock interpreter goes first: its output is the reference, and it also decides below
    // whether the line number is compared.
    const std::string lua = UnderLua(GetParam().program);
    // Every program must print something or fail, or two empty outputs would count as agreement.
    ASSERT_FALSE(lua.empty());
    std::string ours = UnderRunTime(GetParam().program);
    // Where Lua's message names no line, the run-time's still does.
    static const std::regex kNoLine("error: ([^\n]*)\n$"), kLine(" at line [0-9]+\n$");
    if (std::regex_search(lua, kNoLine) && !std::regex_search(lua, kLine))
        ours = std::regex_replace(ours, kLine, "\n");
    EXPECT_EQ(ours, lua);
}

// Doubled backslashes leave the escape for Lua to decode. The results can be worked out by hand:
// in NestedCoroutinesKeepTheirValues the inner coroutine yields i * 3000000 and the outer adds k,
// which gives 3000001, 6000002 and 9000003.
const TLuaCase kCases[] = {
    // Long work that Lua finishes, finishes.
    {"SortOfAMillionNumbers",
     "local t = {}\nfor i = 1, 1000000 do t[i] = (i * 7919) % 1000003 end\ntable.sort(t)\n"
     "local ok = true\nfor i = 2, #t do if t[i - 1] > t[i] then ok = false end end\nprint(ok, #t, t[1], t[#t])\n"},
    {"SortWithAnOrderFunction",
     "local t = {}\nfor i = 1, 200000 do t[i] = (i * 31) % 200003 end\n"
     "table.sort(t, function(a, b) return a > b end)\nprint(t[1], t[100000], t[200000])\n"},
    {"LongLoopInsideACoroutine",
     "local co = coroutine.create(function() local x = 0 for i = 1, 25000000 do x = x + i % 3 end return x end)\n"
     "print(coroutine.resume(co))\nprint(coroutine.status(co))\n"},
    {"NestedCoroutinesKeepTheirValues",
     "local inner = coroutine.wrap(function() for i = 1, 3 do local x = 0 for j = 1, 3000000 do x = x + 1 end\n"
     "  coroutine.yield(i * x) end end)\n"
     "local outer = coroutine.wrap(function() for k = 1, 3 do coroutine.yield(inner() + k) end end)\n"
     "print(outer(), outer(), outer())\n"},
    // Errors inside a coroutine come back from resume.
    {"ErrorInsideACoroutine",
     "print(coroutine.resume(coroutine.create(function() error('boom') end)))\n"
     "print(coroutine.resume(coroutine.create(function() local t = nil return t.x end)))\n"},
    {"ErrorValueInsideACoroutine",
     "local ok, e = coroutine.resume(coroutine.create(function() error({code = 7}) end))\n"
     "print(ok, type(e), e.code)\n"},
    {"WrapPassesTheErrorOn",
     "local f = coroutine.wrap(function() error('wrapped') end)\nprint(pcall(f))\n"
     "local g = coroutine.wrap(function() return 1 end)\ng()\nprint(pcall(g))\n"},
    {"ResumeOfADeadOrRunningCoroutine",
     "local co = coroutine.create(function() return 1 end)\ncoroutine.resume(co)\nprint(coroutine.resume(co))\n"
     "local self\nself = coroutine.create(function() return coroutine.resume(self) end)\n"
     "print(coroutine.resume(self))\n"},
    {"CloseRunsCloseMethods",
     "local co = coroutine.create(function()\n"
     "  local x <close> = setmetatable({}, {__close = function() print('closed') end})\n"
     "  coroutine.yield(1)\nend)\n"
     "print(coroutine.resume(co))\nprint(coroutine.close(co), coroutine.status(co))\n"
     "print(pcall(coroutine.close, coroutine.running()))\n"},
    {"ValuesPassThroughResumeAndYield",
     "local co = coroutine.create(function(a, b)\n"
     "  print('start', a, b)\n"
     "  local c, d = coroutine.yield(a + b, a - b)\n"
     "  print('got', c, d)\n"
     "  print('e', coroutine.yield())\n"
     "  return 'r1', 'r2', nil\n"
     "end)\n"
     "print(coroutine.resume(co, 5, 3))\nprint(coroutine.status(co))\nprint(coroutine.resume(co, 'x', 'y'))\n"
     "print(coroutine.resume(co, 42, nil))\nprint(coroutine.status(co), coroutine.resume(co))\n"},
    {"StatusSeenFromNestedCoroutines",
     "local outer\nouter = coroutine.create(function()\n"
     "  local inner = coroutine.wrap(function()\n"
     "    print('outer is', coroutine.status(outer), coroutine.isyieldable(), select(2, coroutine.running()))\n"
     "    coroutine.yield('from inner')\n"
     "    return 'inner end'\n"
     "  end)\n"
     "  print(inner(), coroutine.status(outer))\n"
     "  coroutine.yield('from outer')\n"
     "  return inner()\n"
     "end)\n"
     "for _ = 1, 3 do print(coroutine.resume(outer)) print(coroutine.status(outer)) end\n"},
    // The top level is no coroutine.
    {"TopLevelIsNotYieldable",
     "print(coroutine.isyieldable(), select(2, coroutine.running()))\n"
     "print(coroutine.wrap(function() return coroutine.isyieldable(), select(2, coroutine.running()) end)())\n"
     "print(pcall(coroutine.yield, 1))\n"},
    {"StrayYieldEndsTheRun", "print('before')\ncoroutine.yield()\nprint('after')\n"},
    // load.
    {"LoadNamesChunksAsLua",
     "print(load('x = ', 'chunk'))\nprint(load('x = '))\nprint(pcall(load('error(\"boom\")')))\n"
     "print(load('return 1', '=named', 'b'))\nprint(pcall(load('error(\"at\")', '@file.lua')))\n"},
    {"LoadTakesAReaderFunction",
     "local parts, i = {'return ', '1 + ', '2'}, 0\n"
     "print(load(function() i = i + 1 return parts[i] end)())\n"
     "print(load(function() return {} end))\n"
     "local once = false\nlocal f = load(function() if once then return nil end once = true return 'return y' end,\n"
     "  'reader', 't', {y = 5})\nprint(f())\n"
     "print(pcall(load(function() return nil end)))\n"},
    // utf8 and error values.
    {"Utf8Library",
     "print(utf8.char(72, 228, 8364), utf8.len('h\\u{E4}ll\\u{20AC}'), utf8.codepoint('\\u{20AC}'))\n"
     "for p, c in utf8.codes('a\\u{E9}b') do print(p, c) end\n"
     "print(utf8.offset('a\\u{E9}b', 3), utf8.len('\\xff'), #utf8.charpattern)\n"},
    {"ErrorKeepsItsValue",
     "local ok, e = pcall(error, {code = 42})\nprint(ok, type(e), e.code)\n"
     "local ok2, e2 = pcall(function() error(setmetatable({}, {__tostring = function() return 'T' end})) end)\n"
     "print(ok2, tostring(e2))\nprint(select('#', pcall(error)))\nprint(pcall(error, nil))\n"
     "local ok3, e3 = pcall(coroutine.wrap(function() error({code = 9}) end))\nprint(ok3, type(e3), e3.code)\n"},
    {"PatternFunctions",
     "local r = {}\nfor k, v in ('a=1, b=22, c=333'):gmatch('(%w+)=(%w+)') do r[#r + 1] = k .. v end\n"
     "print(table.concat(r, ';'))\n"
     "r = {}\nfor w in ('abc'):gmatch('x*') do r[#r + 1] = '[' .. w .. ']' end\nprint(table.concat(r))\n"
     "r = {}\nfor a, b in ('hello world'):gmatch('()o()') do r[#r + 1] = a .. '-' .. b end\nprint(table.concat(r, ' '))\n"
     "r = {}\nfor w in ('abcabc'):gmatch('a.', 2) do r[#r + 1] = w end\nprint(table.concat(r, ' '))\n"
     "print(('one two'):gsub('(%w+)', '<%1>'))\nprint(('abc'):find('b', 1, true), ('x.y'):match('^(.-)%.(.*)$'))\n"
     "print(pcall(string.gmatch('x', '(')))\n"},
    {"ErrorAtTheTopLevel", "print('one')\nlocal t = nil\nprint(t.x)\n"},
};

// What the run-time leaves out of Lua's library stays out: no files, no system, no debug library, no
// modules, no precompiled code.
TEST_F(RtFixture, SandboxKeepsItsLimits) {
    // Reading an undefined global or a missing field gives nil without an error, so one print
    // covers all eight names. string.dump needs the string table itself to exist.
    ASSERT_EQ(LoadScript("print(io, os, debug, require, package, dofile, loadfile, string.dump)\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    // Eight nils with tabs between them and nothing after: a run error would add its own text and
    // break the match.
    EXPECT_EQ(DrainMessages(), "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\n");
}

// Names each test after its case instead of its index, as in
// Runtime/LibraryDiff.PrintsAndFailsAsLuaDoes/Utf8Library, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Runtime, LibraryDiff, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
