// Turns a script file into Lua text for the engine, line for line: comments of the script language
// ("//" to the end of the line, "/* */" across lines) are dropped outside string literals, and a file that
// begins with the marker "/1/2/0" is first descrambled. Every source line keeps its number: a block comment
// leaves its line ends behind, and the marker becomes blanks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kvrt {

constexpr std::string_view kScrambleMarker = "/1/2/0";

bool IsScrambled(std::string_view file);
// The file with the marker replaced by blanks and every byte after it descrambled.
std::string Descramble(std::string_view file);
// Scrambles plain text the way the build does (for tests and tools): marker, then the scrambled bytes.
std::string Scramble(std::string_view plain);

// Script text to Lua text (after descrambling when marked). Lines stay where they are.
std::string TranslateScript(std::string_view file);

// The local through which a program reaches the engine's table of entry flags.
constexpr std::string_view kEntryFlags = "__kv_entry";

// A program as a debug run runs it: as TranslateScript, and the main chunk takes its first argument (the
// engine's flag table) into the local kEntryFlags (declared before the first token), and the body of
// every function begins with `if F[N] then end` (F that local, N the function's number, from 1 in text
// order): a plain read while the flag is set, a call of the table's __index while it is absent. The check
// stands right before the body's first token, on the line where the body's own first instruction is, so
// that line events and line numbers stay as they were; it is as short as it can be, since every
// instruction ahead of a function's code makes each of its line events dearer. The main chunk has none:
// it starts only once.
std::string TranslateProgram(std::string_view file);
// A text TranslateProgram made, without its checks: TranslateScript's text of the same file.
std::string WithoutEntryChecks(std::string_view program);

} // namespace kvrt
