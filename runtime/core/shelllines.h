// Shell lines: each line is compiled into the engine's state when it arrives and waits, kept by a registry
// reference, until the engine runs it as the shell task's coroutine. Only a few wait: more are refused
// (busy) rather than kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct lua_State;

namespace kvrt {

class CShellLines {
public:
    static constexpr size_t kMaxWaiting = 4; // lines waiting behind the one that runs

    // Compiles a line into L: kRtOk, kRtBusy, kRtMemory or kRtSyntax (the compiler's message in *error).
    int16_t Add(lua_State* L, std::string_view line, std::string* error);
    bool Waiting() const { return !m_refs.empty(); }
    // Takes the next line off the queue onto a new coroutine of L, which *ref keeps: LUA_OK, else the
    // status of the failure (no memory), which drops the line.
    int StartNext(lua_State* L, lua_State** co, int* ref);
    void Drop(lua_State* L);          // every waiting line
    void Forget() { m_refs.clear(); } // L was closed: the references went with it

private:
    std::deque<int> m_refs; // registry references of the compiled lines
};

} // namespace kvrt
