// The line-preserving translator. It copies Lua's own literals and comments through untouched (quoted
// strings with escapes, long brackets, "--" comments), so that comment markers inside them stay text.
#include "core/translator.h"

#include <cctype>

namespace kvrt {

namespace {

// The build's additive key; the position runs on over the whole file.
constexpr uint8_t kKey[12] = {0x5a, 0x13, 0xc7, 0x08, 0xe2, 0x91, 0x3d, 0x6b, 0xa4, 0xf0, 0x27, 0x8e};
constexpr int kKeyOffset = 15;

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

// Copies a quoted string starting at s[i]; an unfinished string ends at the line end (Lua reports it).
size_t CopyQuoted(std::string_view s, size_t i, std::string* out) {
    const char q = s[i];
    size_t j = i + 1;
    while (j < s.size() && s[j] != q && s[j] != '\n') {
        if (s[j] == '\\' && j + 1 < s.size())
            ++j; // an escaped quote or line end belongs to the string
        ++j;
    }
    if (j < s.size() && s[j] == q)
        ++j;
    out->append(s.substr(i, j - i));
    return j;
}

// Skips a block comment at s[i] ("/*"), keeping its line ends; returns the index after "*/".
size_t SkipBlockComment(std::string_view s, size_t i, std::string* out) {
    size_t j = i + 2;
    while (j < s.size() && !(s[j] == '*' && j + 1 < s.size() && s[j + 1] == '/')) {
        if (s[j] == '\n')
            out->push_back('\n');
        ++j;
    }
    out->push_back(' '); // tokens either side stay apart
    return j < s.size() ? j + 2 : s.size();
}

bool IdentChar(char c) {
    return std::isalnum(uint8_t(c)) || c == '_';
}

std::string EntryCheck(int n) {
    return "if " + std::string(kEntryFlags) + "[" + std::to_string(n) + "] then end ";
}

// Where a function's header stands: after "function", in its parameter list, or past it, with the entry
// check still to come before the body's first token.
enum class EHeader { None, Name, Params, Body };

std::string Declaration() {
    return "local " + std::string(kEntryFlags) + " = ... ";
}

// Plain: script to Lua. Checks: the same with the entry checks. Strip: a text made with them, back to the
// plain one (the same walk finds them where it put them).
enum class EMode { Plain, Checks, Strip };

// Where the walk would put a piece: it is put there, or, stripping, left out when it stands there.
void Piece(EMode mode, const std::string& piece, std::string_view s, size_t* i, std::string* out) {
    if (mode == EMode::Checks)
        out->append(piece);
    else if (mode == EMode::Strip && s.substr(*i, piece.size()) == piece)
        *i += piece.size();
}

std::string Translate(std::string_view file, EMode mode) {
    const std::string plain = mode == EMode::Strip ? std::string(file) : Descramble(file);
    const std::string_view s = plain;
    std::string out;
    out.reserve(s.size() + (mode == EMode::Checks ? s.size() / 4 + 64 : 0));
    const bool entryChecks = mode != EMode::Plain;
    EHeader header = EHeader::None;
    int functions = 0;
    bool declare = entryChecks; // the local, before the first token
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const char n = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool scriptComment = mode != EMode::Strip && c == '/' && (n == '/' || n == '*');
        const bool comment = (c == '-' && n == '-') || scriptComment;
        if (!comment && !std::isspace(uint8_t(c)) && (declare || header == EHeader::Body)) {
            if (declare)
                Piece(mode, Declaration(), s, &i, &out);
            if (header == EHeader::Body)
                Piece(mode, EntryCheck(++functions), s, &i, &out);
            declare = false;
            header = EHeader::None;
            if (i >= s.size())
                break;
            continue; // the token after what was left out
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
                const size_t eol = s.find('\n', i);
                const size_t stop = eol == std::string_view::npos ? s.size() : eol;
                out.append(s.substr(i, stop - i));
                i = stop;
            }
        } else if (scriptComment && n == '/') {
            const size_t eol = s.find('\n', i);
            i = eol == std::string_view::npos ? s.size() : eol;
        } else if (scriptComment) {
            i = SkipBlockComment(s, i, &out);
        } else if (IdentChar(c)) { // a name, keyword or number, whole
            size_t j = i;
            while (j < s.size() && IdentChar(s[j]))
                ++j;
            const std::string_view word = s.substr(i, j - i);
            out.append(word);
            if (entryChecks && word == "function")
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
    return out;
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
    return Translate(file, EMode::Plain);
}

std::string TranslateProgram(std::string_view file) {
    return Translate(file, EMode::Checks);
}

std::string WithoutEntryChecks(std::string_view program) {
    return Translate(program, EMode::Strip);
}

} // namespace kvrt
