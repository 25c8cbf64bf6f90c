// The line-preserving translator. It reads the text as Lua's own lexer does, so that Lua's literals and
// comments (quoted strings with their escapes, long brackets, "--" comments) pass through untouched and
// comment markers or function headers inside them stay text.
#include "core/translator.h"

#include <cctype>

namespace kvrt {

namespace {

// The build's additive key; the position runs on over the whole file.
constexpr uint8_t kKey[12] = {0x5a, 0x13, 0xc7, 0x08, 0xe2, 0x91, 0x3d, 0x6b, 0xa4, 0xf0, 0x27, 0x8e};
constexpr int kKeyOffset = 15;

bool LineEnd(char c) {
    return c == '\n' || c == '\r';
}

// White space as Lua's lexer knows it (the C locale's, whatever the process's locale is).
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IdentChar(char c) {
    return std::isalnum(uint8_t(c)) || c == '_';
}

// The index after the line end at s[i] ("\n", "\r", "\r\n" and "\n\r" are one each, as Lua counts them).
size_t AfterLineEnd(std::string_view s, size_t i) {
    const char c = s[i++];
    return i < s.size() && LineEnd(s[i]) && s[i] != c ? i + 1 : i;
}

size_t FindLineEnd(std::string_view s, size_t i) {
    while (i < s.size() && !LineEnd(s[i]))
        ++i;
    return i;
}

// Level of a long bracket "[==[" at s[i] (number of "="), or -1.
int LongBracketLevel(std::string_view s, size_t i) {
    if (i >= s.size() || s[i] != '[')
        return -1;
    size_t j = i + 1;
    while (j < s.size() && s[j] == '=')
        ++j;
    return j < s.size() && s[j] == '[' ? int(j - i - 1) : -1;
}

// Copies a long bracket starting at s[i] to its close (or the end); returns the index after it.
size_t CopyLong(std::string_view s, size_t i, int level, std::string* out) {
    const std::string close = "]" + std::string(size_t(level), '=') + "]";
    const size_t end = s.find(close, i + size_t(level) + 2);
    const size_t stop = end == std::string_view::npos ? s.size() : end + close.size();
    out->append(s.substr(i, stop - i));
    return stop;
}

// Copies a quoted string starting at s[i]. An escape takes the byte after "\", an escaped line end the
// whole of it, "\z" all white space after it; an unescaped line end ends an unfinished string (Lua
// reports it). Other escapes ("\x", "\u{...}", "\ddd") hold no quote or line end, so one byte will do.
size_t CopyQuoted(std::string_view s, size_t i, std::string* out) {
    const char q = s[i];
    size_t j = i + 1;
    while (j < s.size() && s[j] != q && !LineEnd(s[j])) {
        if (s[j] != '\\' || j + 1 >= s.size()) {
            ++j;
        } else if (LineEnd(s[j + 1])) {
            j = AfterLineEnd(s, j + 1);
        } else if (s[j + 1] == 'z') {
            j += 2;
            while (j < s.size() && Space(s[j]))
                ++j;
        } else {
            j += 2;
        }
    }
    if (j < s.size() && s[j] == q)
        ++j;
    out->append(s.substr(i, j - i));
    return j;
}

// Skips a block comment at s[i] ("/*"), keeping its line ends as they are; returns the index after "*/".
size_t SkipBlockComment(std::string_view s, size_t i, std::string* out) {
    size_t j = i + 2;
    while (j < s.size() && !(s[j] == '*' && j + 1 < s.size() && s[j + 1] == '/')) {
        if (LineEnd(s[j]))
            out->push_back(s[j]);
        ++j;
    }
    out->push_back(' '); // tokens either side stay apart
    return j < s.size() ? j + 2 : s.size();
}

// Where the file's text starts for Lua: past a byte-order mark, and past a first line "#..." up to its
// "\n" (which stays, so lines keep their numbers), as the lua program loads a file. `from` is where the
// file's own text begins (after the scramble marker).
size_t TextStart(std::string_view s, size_t from) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    size_t i = s.substr(from, kBom.size()) == kBom ? from + kBom.size() : from;
    if (i < s.size() && s[i] == '#') {
        const size_t lf = s.find('\n', i);
        i = lf == std::string_view::npos ? s.size() : lf;
    }
    return i;
}

// Where a function's header stands: after "function", in its parameter list, or past it, with the entry
// check still to come before the body's first token.
enum class EHeader { None, Name, Params, Body };

// The walk over the text: Script turns script text into Lua text, Checks puts the entry checks into Lua
// text (and counts the functions).
enum class EMode { Script, Checks };

struct TWalk {
    std::string_view s;
    EMode mode;
    std::string flags;       // Checks: the flag table's name
    std::string check;       // Checks: the name of the local that takes a function's flag
    std::string* out;
    int functions = 0;
};

void Walk(TWalk& w, size_t i) {
    const std::string_view s = w.s;
    std::string& out = *w.out;
    const bool checks = w.mode == EMode::Checks;
    EHeader header = EHeader::None;
    while (i < s.size()) {
        const char c = s[i];
        const char n = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool scriptComment = !checks && c == '/' && (n == '/' || n == '*');
        const bool comment = (c == '-' && n == '-') || scriptComment;
        if (header == EHeader::Body && !comment && !Space(c)) {
            out.append("local " + w.check + " = " + w.flags + "[" + std::to_string(++w.functions) + "] ");
            header = EHeader::None;
        }
        if (c == '"' || c == '\'') {
            i = CopyQuoted(s, i, &out);
        } else if (c == '[' && LongBracketLevel(s, i) >= 0) {
            i = CopyLong(s, i, LongBracketLevel(s, i), &out);
        } else if (c == '-' && n == '-') {
            const int level = LongBracketLevel(s, i + 2);
            if (level >= 0) {
                out.append("--");
                i = CopyLong(s, i + 2, level, &out);
            } else {
                const size_t stop = FindLineEnd(s, i);
                out.append(s.substr(i, stop - i));
                i = stop;
            }
        } else if (scriptComment && n == '/') {
            i = FindLineEnd(s, i);
        } else if (scriptComment) {
            i = SkipBlockComment(s, i, &out);
        } else if (IdentChar(c)) { // a name, keyword or number, whole
            size_t j = i;
            while (j < s.size() && IdentChar(s[j]))
                ++j;
            const std::string_view word = s.substr(i, j - i);
            out.append(word);
            if (checks && word == "function")
                header = EHeader::Name;
            i = j;
        } else {
            if (header == EHeader::Name && c == '(')
                header = EHeader::Params;
            else if (header == EHeader::Params && c == ')')
                header = EHeader::Body;
            out.push_back(c);
            ++i;
        }
    }
}

// Lines of the text as Lua counts them.
int CountLines(std::string_view s) {
    int lines = 1;
    for (size_t i = FindLineEnd(s, 0); i < s.size(); i = FindLineEnd(s, AfterLineEnd(s, i)))
        ++lines;
    return lines;
}

} // namespace

bool IsScrambled(std::string_view file) {
    return file.substr(0, kScrambleMarker.size()) == kScrambleMarker;
}

std::string Descramble(std::string_view file) {
    std::string out(file);
    if (!IsScrambled(file))
        return out;
    for (size_t i = 0; i < kScrambleMarker.size(); ++i)
        out[i] = ' ';
    size_t k = 0;
    for (size_t i = kScrambleMarker.size(); i < out.size(); ++i) {
        out[i] = char(uint8_t(uint8_t(out[i]) - kKey[k] - kKeyOffset));
        k = (k + 1) % sizeof kKey;
    }
    return out;
}

std::string Scramble(std::string_view plain) {
    std::string out(kScrambleMarker);
    size_t k = 0;
    for (char c : plain) {
        out.push_back(char(uint8_t(kKey[k] + kKeyOffset + uint8_t(c))));
        k = (k + 1) % sizeof kKey;
    }
    return out;
}

std::string TranslateScript(std::string_view file) {
    const std::string plain = Descramble(file);
    const size_t from = IsScrambled(file) ? kScrambleMarker.size() : 0;
    std::string out(plain, 0, from);
    out.reserve(plain.size());
    TWalk w{plain, EMode::Script, std::string(), std::string(), &out};
    Walk(w, TextStart(plain, from));
    return out;
}

TCheckedProgram AddEntryChecks(std::string_view lua) {
    TCheckedProgram p;
    p.flags = "__kv_entry";
    for (int k = 1; lua.find(p.flags) != std::string_view::npos; ++k)
        p.flags = "__kv_entry" + std::to_string(k);
    p.check = p.flags + "_"; // absent too
    p.text = "local " + p.flags + " = ... return function(...) ";
    p.text.reserve(p.text.size() + lua.size() + lua.size() / 4 + 8);
    TWalk w{lua, EMode::Checks, p.flags, p.check, &p.text};
    Walk(w, 0);
    p.functions = w.functions;
    // The end goes on a line without code of the program: the empty last line, else a line of its own.
    p.programEndLine = CountLines(lua);
    const bool lastLineEmpty = !lua.empty() && LineEnd(lua.back());
    if (!lastLineEmpty) {
        p.text.push_back('\n');
        ++p.programEndLine;
    }
    p.text.append("end");
    return p;
}

} // namespace kvrt
