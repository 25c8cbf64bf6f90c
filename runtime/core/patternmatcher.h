// Lua's string patterns (the language of string.find, match, gmatch and gsub) matched by backtracking, with
// a checkpoint every few thousand steps.
//
// Algorithm. Match(s, p) walks the pattern item by item: a single-character class ("x", ".", "%a", a set
// "[...]") consumes one byte; "?" tries the item and falls back to skipping it; "*" and "+" take the longest
// run and give back one byte at a time; "-" takes the shortest run and extends it one byte at a time;
// "(" and ")" open and close captures ("()" captures the position), "%b" matches a balanced pair, "%f" a
// frontier, "%1".."%9" a previous capture. Each choice point is one recursion level. The cost is the number
// of Match calls plus the bytes the expansions and the plain search look at; it can grow with the
// subject length to the power of the number of quantified items, or as 2^n for n items "x?" that fail late.
//
// Invariants: the subject and the pattern are counted strings (embedded zeros allowed, nothing is read past
// their ends); captures point into the subject; at most kMaxCaptures captures and kMaxDepth nested levels.
//
// Limits. The checkpoint is the only way out of a long match: it must raise a script error (a long jump),
// so the matcher holds nothing that needs a destructor. Errors use the interpreter's own texts.
#pragma once
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace kvrt {

class CPatternMatcher {
public:
    static constexpr int kMaxCaptures = 32;
    static constexpr int kMaxDepth = 200;
    // Called every kCheckSteps steps; raises a script error to end the match.
    using Checkpoint = void (*)(lua_State* L);

    CPatternMatcher(lua_State* L, const char* s, size_t ls, const char* p, size_t lp, Checkpoint checkpoint);

    // The end of a match of the pattern from p (inside the pattern) starting at s, or null.
    const char* MatchAt(const char* s, const char* p);
    // Pushes the captures of the last match (s..e); without captures the whole match, unless s is null.
    // Returns the number of values pushed.
    int PushCaptures(const char* s, const char* e);
    // Pushes capture i (from 0) of the last match; index 0 of a pattern without captures is the whole match.
    void PushCapture(int i, const char* s, const char* e);

    // The first occurrence of the bytes needle[0..ln) in hay[0..lh), or null.
    const char* FindPlain(const char* hay, size_t lh, const char* needle, size_t ln);

    const char* Subject() const { return m_src; }
    const char* SubjectEnd() const { return m_srcEnd; }

private:
    struct TCapture {
        const char* init;
        ptrdiff_t len; // kUnfinished, kPosition, or the length
    };
    static constexpr ptrdiff_t kUnfinished = -1;
    static constexpr ptrdiff_t kPosition = -2;
    static constexpr uint64_t kCheckSteps = 1u << 14;

    const char* Match(const char* s, const char* p);
    const char* MatchDefault(const char* s, const char* p, const char** nextP);
    const char* MatchEscape(const char* s, const char* p, const char** nextP, bool* handled);
    const char* MaxExpand(const char* s, const char* p, const char* ep);
    const char* MinExpand(const char* s, const char* p, const char* ep);
    const char* StartCapture(const char* s, const char* p, ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchBalance(const char* s, const char* p);
    const char* MatchBackRef(const char* s, int index);
    const char* ClassEnd(const char* p);
    bool SingleMatch(const char* s, const char* p, const char* ep) const;
    bool MatchSet(int c, const char* p, const char* ec) const;
    // Out of line: inlined, its calls into the C library would make every set and class test (the inner
    // loop of a repetition) save and restore registers.
    [[gnu::noinline]] static bool MatchClass(int c, int cl);
    int PatternAt(const char* p) const { return p < m_patEnd ? static_cast<unsigned char>(*p) : 0; }
    void Step(size_t n = 1);

    lua_State* m_L;
    const char* m_src;
    const char* m_srcEnd;
    const char* m_patEnd;
    Checkpoint m_checkpoint;
    uint64_t m_steps = 0;
    int m_depth = 0;
    int m_level = 0;
    TCapture m_capture[kMaxCaptures];
};

} // namespace kvrt
