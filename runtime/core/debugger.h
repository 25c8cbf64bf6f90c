// What the debugger knows apart from the tasks: breakpoints (combined-script lines, 1-based), the single
// conditional breakpoint, the watch list, and how a variable named by the tools is found and shown.
//
// Variable names from the tools are lower case; an array element comes as the name, the index printed
// with at least three digits, and "[" ("pos005[" is pos[5]). A halted task's locals hide globals of the
// same name. Values are shown with "%.14g"; a variable without value is "nil", a watched local whose
// function has returned (or that no halt shows now) SCPTITF_WATCH_OUT_OF_SCOPE.
#pragma once
#include <bitset>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace kvrt {

class CDebugger {
public:
    // ---- breakpoints ---------------------------------------------------------------------------------
    // Lines 1..kMaxBpLine. A line of the set is also a bit of a map, which the line hook tests first: a
    // breakpoint never reached costs a bit test per line while its function runs (and the engine hooks
    // lines only then).
    static constexpr int kMaxBpLine = 32767;
    void SetBp(int line);
    void RemoveBp(int line);
    void ClearBps();
    void EnableBps(bool on) {
        m_enabled = on;
        ++m_generation;
    }
    bool BpHit(int line) const {
        return m_enabled && line > 0 && line <= kMaxBpLine && m_bpLines[size_t(line)];
    }
    bool BpsActive() const { return m_enabled && !m_bps.empty(); }
    // A breakpoint lies on one of the lines first..last: two reads of a running count, cheap enough for a
    // hook that runs at every call.
    bool BpInLines(int first, int last) const {
        first = first < 1 ? 1 : first;
        last = last > kMaxBpLine ? kMaxBpLine : last;
        return first <= last && m_bpCount[size_t(last)] != m_bpCount[size_t(first - 1)];
    }
    const std::set<int>& Bps() const { return m_bps; }
    // Changes whenever the breakpoints do: answers worked out from them stay good while it stays the same.
    uint32_t Generation() const { return m_generation; }

    // ---- conditional breakpoint: halts when "name op value" becomes true ------------------------------
    // An empty name or operator 0 removes it. Returns 0 or kRtCondName for a name that is no variable name.
    int16_t SetCondition(std::string_view name, uint16_t op, double value);
    bool CondActive() const { return m_condOp != 0; }
    // Evaluates the condition on the globals of L; true only on the change from false to true.
    bool CondHit(lua_State* L);

    // ---- watch list ------------------------------------------------------------------------------------
    void SetWatchList(std::string_view list);
    // The watch values joined by ",", at most maxLen bytes (values that do not fit become "nil"). A name
    // once found as a local and now neither a local nor a global is out of scope.
    std::string WatchText(lua_State* L, int localsRef, size_t maxLen);

    // Pushes onto L the variable `name` (element names included): the local of that name in the table
    // `localsRef` (a registry reference, LUA_NOREF for none) when there is one (*local set), else the
    // global. Pushes nil when there is none.
    static void PushVariable(lua_State* L, int localsRef, std::string_view name, bool* local = nullptr);
    // A table of the active locals of the innermost script frame of `co` (named after "=script") but
    // the engine's local `hidden`, stored in L's registry; returns its reference (LUA_NOREF when there
    // is no such frame).
    static int SnapshotLocals(lua_State* L, lua_State* co, std::string_view hidden);
    // The text of the value at idx: "%.14g" numbers, true/false, strings (commas become blanks, at most
    // 64 bytes), "nil", or the type name.
    static std::string ValueText(lua_State* L, int idx);
    static bool ValidName(std::string_view name);
    // The plain global `name` (pushed) and its assignment (pops the value): a metatable the script put on
    // its globals is not consulted, so no script code runs in a packet call or a hook.
    static void PushGlobal(lua_State* L, const char* name);
    static void SetGlobal(lua_State* L, const char* name);

private:
    void CountBp(int line, int delta);

    std::set<int> m_bps;
    std::bitset<kMaxBpLine + 1> m_bpLines; // the lines of m_bps
    // m_bpCount[n]: how many breakpoints lie on lines 1..n
    std::vector<uint16_t> m_bpCount = std::vector<uint16_t>(kMaxBpLine + 1, 0);
    uint32_t m_generation = 0;
    bool m_enabled = true;
    std::string m_condName;
    uint16_t m_condOp = 0;
    double m_condValue = 0.0;
    bool m_condWasTrue = false;
    std::vector<std::string> m_watch;
    std::vector<bool> m_watchWasLocal; // by watch entry: found as a local at some halt
};

} // namespace kvrt
