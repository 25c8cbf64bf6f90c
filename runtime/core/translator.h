// Turns a script file into Lua text for the engine, line for line: comments of the script language
// ("//" to the end of the line, "/* */" across lines) are dropped outside string literals, and a file that
// begins with the marker "/1/2/0" is first descrambled. Everything else reads as Lua 5.4 reads it: quoted
// strings with every escape ("\z" and an escaped line end may run over lines), long brackets of any level,
// CR, LF, CR LF and LF CR line ends, a first line "#..." skipped and a UTF-8 byte-order mark dropped as the
// lua program does. Every source line keeps its number: a block comment leaves its line ends behind, and
// the marker becomes blanks.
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

// The program as a debug run with breakpoints runs it, made from TranslateScript's text `lua`: a chunk that,
// called with the engine's table of entry flags, returns the program as a function of its own. The table
// lives in that chunk's local `flags` (a name the program's text does not hold anywhere, so no code of
// the program can name it), which the program reaches as an upvalue; the program gets no argument. The
// body of every function begins with `local check = flags[N]` (`check` the name `flags` and "_", N the
// function's number, from 1 in text order): a plain read while the flag is set, a call of the table's
// __index while it is absent. The check stands right before the body's first token, on the line where
// the body's own first instruction is, so that line events and line numbers stay as they were; it is as
// short as it can be (two instructions), since it runs at every call. The program's function has none:
// it starts only once. It ends on line `programEndLine`, where no function of the program ends.
// The checks cost every function one upvalue, one local and one register: a program at one of Lua's
// limits for them may not compile so (the engine then runs the plain text, see TranslateScript).
struct TCheckedProgram {
    std::string text;
    std::string flags;      // the name of the flag table's local
    std::string check;      // the name of each function's local that takes its flag
    int functions = 0;      // functions numbered 1..functions
    int programEndLine = 0; // the line of the end that closes the program's function
};
TCheckedProgram AddEntryChecks(std::string_view lua);

} // namespace kvrt
