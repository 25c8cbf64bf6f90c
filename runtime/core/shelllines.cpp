// Shell lines: the queue of compiled lines and the engine's shell task that runs them.
#include "core/shelllines.h"

#include "core/luaprotect.h"
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "core/translator.h"

#include <lua.hpp>

namespace kvrt {

// Each path leaves nothing of the line on L unless it is queued: failed loads pop their message,
// and a chunk that compiled goes into the registry, with its reference joining the queue last.
int16_t CShellLines::Add(lua_State* L, std::string_view line, std::string* error) {
    // Checked before any compiling. The running line has already left the queue, so with four
    // waiting behind it the next is refused.
    if (m_refs.size() >= kMaxWaiting)
        return kRtBusy;
    const std::string text = TranslateScript(line);
    const int loaded = luaL_loadbufferx(L, text.data(), text.size(), "=shell", "t");
    if (loaded == LUA_ERRMEM) {
        lua_pop(L, 1);
        return kRtMemory;
    }
    if (loaded != LUA_OK) {
        const char* msg = lua_tostring(L, -1);
        *error = msg ? msg : "compile error";
        lua_pop(L, 1);
        return kRtSyntax;
    }
    int ref = LUA_NOREF;
    // luaL_ref may allocate and raise a memory error, so it runs protected and the failure comes
    // back as a status.
    auto keep = [&](lua_State* S) { ref = luaL_ref(S, LUA_REGISTRYINDEX); };
    if (ProtectedCall(L, 1, keep) != LUA_OK)
        return kRtMemory;
    m_refs.push_back(ref);
    return kRtOk;
}

int CShellLines::StartNext(lua_State* L, lua_State** co, int* ref) {
    // The queue must not be empty here; StartShellLine asks Waiting() first.
    const int line = m_refs.front();
    m_refs.pop_front();
    // *ref is set last, so a failure part way leaves it untouched; *co may be set by then and
    // counts only on LUA_OK.
    auto start = [&](lua_State* S) {
        *co = lua_newthread(S);
        lua_rawgeti(S, LUA_REGISTRYINDEX, line);
        lua_xmove(S, *co, 1);
        *ref = luaL_ref(S, LUA_REGISTRYINDEX);
    };
    const int st = ProtectedCall(L, 0, start);
    // Released on success too: the coroutine's own stack holds the function by then.
    luaL_unref(L, LUA_REGISTRYINDEX, line);
    return st;
}

// L must still be open; after a close, Forget() is the call to use.
void CShellLines::Drop(lua_State* L) {
    for (int ref : m_refs)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    m_refs.clear();
}

int16_t CScriptEngine::Shell(std::string_view line) {
    std::string error;
    const int16_t st = m_shell.Add(m_L, line, &error);
    // Busy and memory refusals are told by the return code alone.
    if (st == kRtSyntax)
        Print("shell: " + error);
    return st;
}

// The next waiting line, when the shell task is free, becomes its coroutine.
void CScriptEngine::StartShellLine() {
    TTask& shell = m_tasks[kShellTask];
    if (shell.co || !m_shell.Waiting())
        return;
    EndTask(shell);
    lua_State* co = nullptr;
    int ref = LUA_NOREF;
    if (m_shell.StartNext(m_L, &co, &ref) == LUA_OK) {
        shell.ref = ref;
        shell.co = co;
        shell.st = ETask::Ready;
        SetBaseHook(co);
    } else {
        Print("shell: not enough memory to run the line");
    }
}

} // namespace kvrt
