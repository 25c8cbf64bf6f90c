// The translation never changes a program: small Lua programs run by the lua5.4 program and by the
// run-time (a plain run, a debug run, a debug run with a breakpoint it never reaches) print the same and
// end with the same error. Only the script language's "//" and "/* */" comments are not Lua.
#include "lua54_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvrt::test::LuaOutcomeFixture;
using kvrt::test::TScriptOutcome;

// A main chunk with Lua's limit of 200 locals.
std::string MainWith200Locals() {
    std::string s;
    for (int i = 1; i <= 200; ++i)
        s += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return s + "print(v1 + v200)\n";
}

// A function with Lua's limit of 255 upvalues (100 locals of the main chunk, 155 of its maker).
std::string FunctionWith255Upvalues() {
    std::string s, sum = "0";
    for (int i = 1; i <= 100; ++i) {
        s += "local a" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        sum += " + a" + std::to_string(i);
    }
    s += "local function make()\n";
    for (int i = 1; i <= 155; ++i) {
        s += "  local b" + std::to_string(i) + " = 1\n";
        sum += " + b" + std::to_string(i);
    }
    s += "  return function() return " + sum + " end\nend\nprint(make()())\nerror('after')\n";
    return s;
}

const struct {
    const char* name;
    std::string text;
    std::string asLua = ""; // the same program with Lua's comments, where it has the script language's
} kPrograms[] = {
    {"z_escape_runs_over_a_line_end", "s = \"a\\z\n   /* kept */ b\"\nprint(s)\nprint(#s)\n"},
    {"z_escape_before_slashes", "print(\"x\\z\n  // still text\")\nerror('e')\n"},
    {"z_escape_over_crlf_and_a_function_word", "s = 'a\\z\r\n\r\n  function() b'\r\nprint(s)\r\nerror(s)\r\n"},
    {"escaped_crlf_is_one_line_end", "print(\"a\\\r\nb\")\nprint('c\\\n\rd')\nerror('at four')\n"},
    {"escapes_of_every_kind", "print(\"\\x41\\u{48}\\65\\066\\t|\\\\|\\\"|\\'\")\nprint('/* no */ // no')\n"},
    {"crlf_file", "x = 1\r\ny = 2 // two\r\nprint(x + y)\r\nerror('boom')\r\n",
     "x = 1\r\ny = 2 -- two\r\nprint(x + y)\r\nerror('boom')\r\n"},
    {"cr_file", "x = 1\ry = x + 1 /* c\r */\rprint(y)\rerror('cr')", "x = 1\ry = x + 1 --[[ c\r ]]\rprint(y)\rerror('cr')"},
    {"lf_cr_line_ends", "a = 1\n\rprint(a)\n\rerror('lfcr')\n\r"},
    {"long_brackets_of_level_two",
     "s = [==[a]]b // c /* d ]=] ]==] print(s)\nt = [[\n// x]] print(#t)\nerror('lb')\n"},
    {"long_comments", "--[==[ ]] print('no') ]==] print('yes')\n--[[\nprint('no')\n]] error('lc')\n"},
    {"short_comment_ends_at_cr", "print(1) -- c\rprint(2) // d\rerror('sc')", "print(1) -- c\rprint(2) -- d\rerror('sc')"},
    {"shebang_line", "#!/usr/bin/lua5.4 -- print('no')\r\nprint(1)\nerror('x')\n"},
    {"byte_order_mark", "\xEF\xBB\xBF" "print('bom')\nerror('bm')\n"},
    {"main_chunk_has_no_arguments", "print(select('#', ...))\nprint(...)\n"},
    {"engine_names_are_nobodys", "print(__kv_entry)\n__kv_entry = 5\nlocal function f() return 1 end\n"
                                 "print(f(), __kv_entry)\n"},
    {"error_names_locals_and_globals", "local t\nprint(pcall(function() return t.x end))\nprint(g.x)\n"},
    {"main_chunk_returns", "print('r')\nif true then return 1 end\nprint('no')\n"},
    {"syntax_error_line", "x = 1\r\ny = = 2\r\n"},
    {"unfinished_string", "s = 'abc\nprint(s)\n"},
    {"long_string_skips_its_first_line_end", "print(#[[\r\nab]], #[==[\n\rcd]==])\nerror('ls')\n"},
    {"goto_to_the_end_of_the_main_chunk", "for i = 1, 3 do\n  if i == 2 then goto continue end\n  print(i)\n"
                                          "  ::continue::\nend\ngoto done\nprint('no')\n::done::\n"},
    {"to_be_closed_at_the_main_chunks_end",
     "local t <close> = setmetatable({}, {__close = function() print('closed') end})\nprint('body')\n"},
    {"error_levels_point_at_the_caller", "local function f()\n  error('lvl2', 2)\nend\nf()\n"},
    {"varargs_and_methods", "local o = {n = 1}\nfunction o:add(...) return self.n + select('#', ...) end\n"
                            "print(o:add(1, nil, 3))\nlocal function g(...) return ... end\nprint(g(4, 5))\n"},
    {"main_chunk_with_200_locals", MainWith200Locals()},
    {"function_with_255_upvalues", FunctionWith255Upvalues()},
};

class TranslateDiff : public LuaOutcomeFixture {};

TEST_F(TranslateDiff, RunsAsLua54RunsThem) {
    for (const auto& p : kPrograms) {
        const TScriptOutcome lua = kvrt::test::RunWithLua54(p.asLua.empty() ? p.text : p.asLua, dir);
        EXPECT_TRUE(!lua.output.empty() || !lua.error.empty()) << p.name << ": lua5.4 gave nothing";
        EXPECT_EQ(RunInRunTime(p.text, ERun::Plain), lua) << p.name << " (plain run)";
        EXPECT_EQ(RunInRunTime(p.text, ERun::Debug), lua) << p.name << " (debug run)";
        // A breakpoint past the last line: the run watches calls and never halts.
        EXPECT_EQ(RunInRunTime(p.text, ERun::DebugWithBreakpoint, 300), lua) << p.name << " (breakpoint)";
    }
}

} // namespace
