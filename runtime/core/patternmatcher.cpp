// The backtracking matcher of Lua string patterns; see patternmatcher.h for the algorithm and its limits.
#include "core/patternmatcher.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

namespace kvrt {

namespace {

constexpr char kEsc = '%';

} // namespace

// Both strings are borrowed, not copied, so they must outlive the matcher and any captures still
// to be pushed. The pattern's start is not kept, since each MatchAt call says where to begin.
CPatternMatcher::CPatternMatcher(lua_State* L, const char* s, size_t ls, const char* p, size_t lp,
                                 Checkpoint checkpoint)
    : m_L(L), m_src(s), m_srcEnd(s + ls), m_patEnd(p + lp), m_checkpoint(checkpoint) {}

// The checkpoint runs when the count crosses a multiple of kCheckSteps, not when it lands on one:
// going from 16380 by 10 to 16390 changes the quotient from 0 to 1. One large n calls it once,
// however many multiples it passes.
void CPatternMatcher::Step(size_t n) {
    const uint64_t before = m_steps;
    m_steps += n;
    if (m_checkpoint && before / kCheckSteps != m_steps / kCheckSteps)
        m_checkpoint(m_L);
}

// An error leaves Match by a long jump that skips its --m_depth, so both counters are reset here.
// m_steps carries on, so many short attempts on one matcher still reach the checkpoint.
const char* CPatternMatcher::MatchAt(const char* s, const char* p) {
    m_level = 0;
    m_depth = 0;
    return Match(s, p);
}

// ---- single characters and sets ---------------------------------------------------------------------------

bool CPatternMatcher::MatchClass(int c, int cl) {
    bool res;
    // The lower-case letter picks the test and the case of cl decides at the end whether it is
    // inverted. A byte that names no class returns at once and stands for itself, so "%." matches
    // only a dot.
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = c == 0; break; // an old name of "\0", still understood
    default: return cl == c;
    }
    return std::isupper(cl) ? !res : res;
}

// The set from p ('[') to ec (its ']').
bool CPatternMatcher::MatchSet(int c, const char* p, const char* ec) const {
    // ClassEnd has checked the set: it ends with the ']' at ec, so p[1] may be read up to there.
    bool in = true;
    if (p[1] == '^') {
        in = false;
        ++p;
    }
    // The increment comes first, which steps over '[' or '^' on the first pass.
    while (++p < ec) {
        if (*p == kEsc) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return in;
        } else if (p[1] == '-' && p + 2 < ec) {
            // A '-' right before the closing ']' is no range: in "[a-]" p + 2 equals ec, so 'a'
            // and '-' are each compared as plain bytes. The ends are compared unsigned, so bytes
            // above 127 order correctly.
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p))
                return in;
        } else if (static_cast<unsigned char>(*p) == c) {
            return in;
        }
    }
    return !in;
}

// The end of the single-character class at p.
const char* CPatternMatcher::ClassEnd(const char* p) {
    const char c = *p++;
    if (c == kEsc) {
        if (p >= m_patEnd)
            luaL_error(m_L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c != '[')
        return p;
    // PatternAt gives 0 at the pattern's end, so a pattern that stops after '[' reaches the error
    // below instead of being read past its end.
    if (PatternAt(p) == '^')
        ++p;
    do { // the first byte of a set is taken literally, also ']'
        if (p >= m_patEnd)
            luaL_error(m_L, "malformed pattern (missing ']')");
        // The byte after '%' is skipped as well, so the ']' of "%]" does not close the set.
        if (*p++ == kEsc && p < m_patEnd)
            ++p;
    } while (PatternAt(p) != ']');
    return p + 1;
}

bool CPatternMatcher::SingleMatch(const char* s, const char* p, const char* ep) const {
    // No class matches at the subject's end, which is also what stops the loops of MaxExpand and
    // MinExpand.
    if (s >= m_srcEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.':
        return true;
    case kEsc:
        return MatchClass(c, static_cast<unsigned char>(p[1]));
    case '[':
        return MatchSet(c, p, ep - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

// ---- repetitions -------------------------------------------------------------------------------------------

const char* CPatternMatcher::MaxExpand(const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (SingleMatch(s + i, p, ep))
        ++i;
    // The run is counted in one go because SingleMatch counts nothing. For "a*ab" on "aaab" i
    // reaches 3; the rest "ab" fails at "b", then matches with i at 2.
    Step(size_t(i));
    for (; i >= 0; --i) { // give back one byte at a time
        if (const char* res = Match(s + i, ep + 1))
            return res;
    }
    return nullptr;
}

const char* CPatternMatcher::MinExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
        // The rest of the pattern is tried before each further byte is taken, and those Match
        // calls do the step counting.
        if (const char* res = Match(s, ep + 1))
            return res;
        if (!SingleMatch(s, p, ep))
            return nullptr;
        ++s;
    }
}

// ---- captures ----------------------------------------------------------------------------------------------

const char* CPatternMatcher::StartCapture(const char* s, const char* p, ptrdiff_t what) {
    // The rest of the pattern is matched from inside this call, so a null result means that this
    // capture must be dropped before another alternative is tried.
    if (m_level >= kMaxCaptures)
        luaL_error(m_L, "too many captures");
    m_capture[m_level].init = s;
    m_capture[m_level].len = what;
    ++m_level;
    const char* res = Match(s, p);
    if (!res)
        --m_level;
    return res;
}

const char* CPatternMatcher::EndCapture(const char* s, const char* p) {
    // The innermost open capture is closed. Finished and position captures are passed over, so in
    // "((a)b)" the second ')' closes capture 0.
    int open = m_level - 1;
    while (open >= 0 && m_capture[open].len != kUnfinished)
        --open;
    if (open < 0)
        luaL_error(m_L, "invalid pattern capture");
    m_capture[open].len = s - m_capture[open].init;
    const char* res = Match(s, p);
    // Reopened, so that a later alternative can close it at another place.
    if (!res)
        m_capture[open].len = kUnfinished;
    return res;
}

const char* CPatternMatcher::MatchBackRef(const char* s, int index) {
    const int l = index - '1';
    // "%0" gives l = -1 and is refused, as is a capture that is still open or holds only a
    // position, since both have a negative len.
    if (l < 0 || l >= m_level || m_capture[l].len < 0)
        luaL_error(m_L, "invalid capture index %%%d", l + 1);
    const size_t len = size_t(m_capture[l].len);
    // The remaining length is tested first, so memcmp stays inside the subject. An empty capture
    // matches anywhere.
    if (size_t(m_srcEnd - s) >= len && memcmp(m_capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* CPatternMatcher::MatchBalance(const char* s, const char* p) {
    if (p + 1 >= m_patEnd)
        luaL_error(m_L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m_srcEnd || *s != *p)
        return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    const char* start = s;
    while (++s < m_srcEnd) {
        // The closing byte is tested before the opening one, so with equal delimiters, as in
        // "%b||", the second '|' ends the match instead of nesting.
        if (*s == close) {
            if (--depth == 0) {
                Step(size_t(s - start));
                return s + 1;
            }
        } else if (*s == open) {
            ++depth;
        }
    }
    Step(size_t(s - start));
    return nullptr;
}

// ---- the matcher -------------------------------------------------------------------------------------------

// An escape at p: balance, frontier or back reference. *handled is false for a class such as "%d", which
// the caller treats as a single character.
const char* CPatternMatcher::MatchEscape(const char* s, const char* p, const char** nextP, bool* handled) {
    *handled = true;
    const int what = PatternAt(p + 1);
    if (what == 'b') {
        s = MatchBalance(s, p + 2);
        *nextP = p + 4;
        return s;
    }
    if (what == 'f') {
        p += 2;
        if (PatternAt(p) != '[')
            luaL_error(m_L, "missing '[' after '%%f' in pattern");
        const char* ep = ClassEnd(p);
        // Both ends of the subject count as a zero byte, so "%f[%a]" can match before a first
        // letter and "%f[%z]" at the end. No byte is consumed.
        const int previous = s == m_src ? 0 : static_cast<unsigned char>(s[-1]);
        const int current = s < m_srcEnd ? static_cast<unsigned char>(*s) : 0;
        *nextP = ep;
        return !MatchSet(previous, p, ep - 1) && MatchSet(current, p, ep - 1) ? s : nullptr;
    }
    if (std::isdigit(what)) {
        *nextP = p + 2;
        return MatchBackRef(s, what);
    }
    *handled = false;
    return s;
}

// A single-character class at p with its optional quantifier. Returns the end of the whole match, or s
// with *nextP set when matching goes on at *nextP; null when nothing matches.
const char* CPatternMatcher::MatchDefault(const char* s, const char* p, const char** nextP) {
    const char* ep = ClassEnd(p);
    const int quantifier = PatternAt(ep);
    if (!SingleMatch(s, p, ep)) {
        if (quantifier == '*' || quantifier == '?' || quantifier == '-') { // accepts none
            *nextP = ep + 1;
            return s;
        }
        *nextP = nullptr;
        return nullptr;
    }
    *nextP = nullptr; // the cases below finish the match themselves
    switch (quantifier) {
    case '?':
        // Only taking the byte needs a recursive call; skipping the item goes on in the caller's
        // loop at the same depth.
        if (const char* res = Match(s + 1, ep + 1))
            return res;
        *nextP = ep + 1;
        return s;
    case '+':
        // The first byte is already matched, so starting at s + 1 keeps MaxExpand from giving it
        // back.
        return MaxExpand(s + 1, p, ep);
    case '*':
        return MaxExpand(s, p, ep);
    case '-':
        return MinExpand(s, p, ep);
    default:
        *nextP = ep;
        return s + 1;
    }
}

const char* CPatternMatcher::Match(const char* s, const char* p) {
    // Depth grows with nested calls, not pattern length: plain items without quantifiers are
    // walked by the loop below in a single level.
    if (++m_depth > kMaxDepth)
        luaL_error(m_L, "pattern too complex");
    Step();
    while (s && p < m_patEnd) {
        const char* next = nullptr;
        switch (*p) {
        case '(':
            // StartCapture and EndCapture match all the rest themselves, so next stays null and
            // the loop ends with their result.
            s = PatternAt(p + 1) == ')' ? StartCapture(s, p + 2, kPosition) : StartCapture(s, p + 1, kUnfinished);
            break;
        case ')':
            s = EndCapture(s, p + 1);
            break;
        case '$':
            // '$' is an anchor only as the pattern's last byte; elsewhere it is an ordinary
            // character.
            if (p + 1 == m_patEnd) {
                s = s == m_srcEnd ? s : nullptr;
                break;
            }
            s = MatchDefault(s, p, &next);
            break;
        case kEsc: {
            bool handled = false;
            s = MatchEscape(s, p, &next, &handled);
            if (!handled)
                s = MatchDefault(s, p, &next);
            else if (!s)
                next = nullptr;
            break;
        }
        default:
            s = MatchDefault(s, p, &next);
            break;
        }
        if (!next)
            break; // s is the result
        p = next;
    }
    --m_depth;
    return s;
}

// ---- results -----------------------------------------------------------------------------------------------

void CPatternMatcher::PushCapture(int i, const char* s, const char* e) {
    if (i >= m_level) {
        if (i != 0)
            luaL_error(m_L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(m_L, s, size_t(e - s));
        return;
    }
    const TCapture& c = m_capture[i];
    // A pattern such as "(a" can match to its end with the capture still open, which is reported
    // only here.
    if (c.len == kUnfinished)
        luaL_error(m_L, "unfinished capture");
    // Positions are 1-based: a capture at offset 3 pushes 4.
    if (c.len == kPosition)
        lua_pushinteger(m_L, lua_Integer(c.init - m_src) + 1);
    else
        lua_pushlstring(m_L, c.init, size_t(c.len));
}

int CPatternMatcher::PushCaptures(const char* s, const char* e) {
    const int n = m_level == 0 && s ? 1 : m_level;
    luaL_checkstack(m_L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        PushCapture(i, s, e);
    return n;
}

const char* CPatternMatcher::FindPlain(const char* hay, size_t lh, const char* needle, size_t ln) {
    // This also keeps needle[0] and ln - 1 below valid.
    if (ln == 0)
        return hay;
    if (ln > lh)
        return nullptr;
    // With lh = 5 and ln = 2 the last start is offset 3, so a hit leaves room for the whole needle
    // and memcmp cannot run past hay.
    const char* last = hay + (lh - ln); // the last place the needle may start
    const char* at = hay;
    while (at <= last) {
        const void* hit = memchr(at, needle[0], size_t(last - at) + 1);
        if (!hit)
            return nullptr;
        at = static_cast<const char*>(hit);
        Step(ln);
        if (memcmp(at + 1, needle + 1, ln - 1) == 0)
            return at;
        ++at;
    }
    return nullptr;
}

} // namespace kvrt
