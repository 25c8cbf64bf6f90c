// The engine's program: the compile that checks a script (under the run's memory limit, in a state of its
// own) and the load that makes it the program the next run starts.
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "core/translator.h"

#include <lua.hpp>

#include <cstdlib>
#include <string>

namespace kvrt {

namespace {

// "script:12: unexpected symbol" -> line 12, text "unexpected symbol".
void SplitLuaMessage(const std::string& msg, int* line, std::string* text) {
    *line = 0;
    *text = msg;
    const std::string prefix = "script:";
    if (msg.compare(0, prefix.size(), prefix) != 0)
        return;
    char* end = nullptr;
    const long n = std::strtol(msg.c_str() + prefix.size(), &end, 10);
    if (end && *end == ':' && n > 0) {
        *line = int(n);
        *text = std::string(end + 1);
        if (!text->empty() && (*text)[0] == ' ')
            text->erase(0, 1);
    }
}

std::string AtLine(const std::string& text, int line) {
    return line > 0 ? text + " at line " + std::to_string(line) : text;
}

} // namespace

void* CScriptEngine::CompileAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    size_t& used = *static_cast<size_t*>(ud);
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        used -= old;
        return nullptr;
    }
    if (nsize > old && used - old + nsize > kMemoryLimit)
        return nullptr;
    void* p = realloc(ptr, nsize);
    if (p)
        used = used - old + nsize;
    return p;
}

TCompileResult CScriptEngine::Compile(std::string_view file, std::string* translated) {
    TCompileResult r;
    if (file.size() > kMaxScriptBytes) {
        r.code = kRtBadScript;
        r.message = "script larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return r;
    }
    std::string text = TranslateScript(file);
    // The compile gets the run's memory limit: a script whose compile alone would need more cannot run.
    size_t used = 0;
    lua_State* L = lua_newstate(&CompileAlloc, &used);
    if (!L) {
        r.code = kRtMemory;
        r.message = "no memory for the compile";
        return r;
    }
    const int st = luaL_loadbufferx(L, text.data(), text.size(), kChunkName, "t");
    if (st == LUA_ERRMEM) {
        r.code = kRtMemory;
        r.message = "script needs more than " + std::to_string(kMemoryLimit >> 20) + " MB to compile";
    } else if (st != LUA_OK) {
        const char* msg = lua_tostring(L, -1);
        std::string body;
        SplitLuaMessage(msg ? msg : "compile error", &r.line, &body);
        r.code = kRtSyntax;
        r.message = AtLine(body, r.line);
    }
    lua_close(L);
    if (translated)
        *translated = std::move(text);
    return r;
}

void CScriptEngine::ReportCompileError(const TCompileResult& r) {
    m_errCode = r.code;
    m_errLine = r.line;
    Print("compile error: " + r.message);
}

void CScriptEngine::ClearCompileError() {
    m_errLine = 0;
    if (!m_state.Active())
        m_errCode = 0;
}

int16_t CScriptEngine::Load(std::string_view file) {
    std::string program;
    const TCompileResult r = Compile(file, &program);
    if (r.code) {
        ReportCompileError(r);
        return r.code;
    }
    if (m_state.Active())
        Stop();
    m_program = std::move(program);
    NewState();
    SetState(ERunState::Ready);
    m_errCode = 0;
    m_errLine = 0;
    m_curLine = 0;
    return kRtOk;
}

} // namespace kvrt
