// Block depth of script lines.
#include "scptindent.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of small scripts through KvScptIndentLevels and compares the level of every line
// with a literal list. Each row is one parameter of a single test body, and its name serves both
// as the failure message and as the test's suffix, so names must be unique and made of letters,
// digits and underscores.
struct IndentCase {
    const char* name;
    QStringList lines;
    QVector<int> levels;
};

class IndentLevels : public ::testing::TestWithParam<IndentCase> {};

TEST_P(IndentLevels, FollowBlockStructure) {
    EXPECT_EQ(KvScptIndentLevels(GetParam().lines), GetParam().levels) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Script, IndentLevels,
    ::testing::Values(
        IndentCase{"if_else_end", {"if x > 0 then", "a = 1", "else", "a = 2", "end"}, {0, 1, 0, 1, 0}},
        IndentCase{"elseif", {"if a then", "x()", "elseif b then", "y()", "end"}, {0, 1, 0, 1, 0}},
        IndentCase{"nested_function_while",
                   {"function f(a)", "while a > 0 do", "a = a - 1", "end", "return a", "end", "f(3)"},
                   {0, 1, 2, 1, 1, 0, 0}},
        IndentCase{
            "for_and_repeat", {"for i=0,10,1 do", "repeat", "i = i", "until i", "end"}, {0, 1, 2, 1, 0}},
        IndentCase{"one_line_block_keeps_depth", {"if a then b() end", "c()"}, {0, 0}},
        IndentCase{"keywords_in_strings_and_comments",
                   {"s = \"function then do\" // end", "t = 'end' -- do", "u = 1"},
                   {0, 0, 0}},
        IndentCase{"block_comment_lines_kept", {"/* function", "  if then", "*/", "x = 1"}, {0, -1, -1, 0}},
        IndentCase{"table_constructor", {"t = {", "1,", "2", "}", "z = 0"}, {0, 1, 1, 0, 0}},
        IndentCase{"stray_end_stays_at_zero", {"end", "end", "x = 1"}, {0, 0, 0}},
        IndentCase{"identifier_containing_keyword", {"endless = 1", "doit()", "x = 1"}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<IndentCase>& i) { return std::string(i.param.name); });

} // namespace
