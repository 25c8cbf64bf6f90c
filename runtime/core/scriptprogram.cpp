// The engine's program: the compile that checks a script (under the run's memory limit, in a state of its
// own) and the load that makes it the program the next run starts.
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "core/translator.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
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

struct TCompileBudget {
    size_t used = 0;
    const std::atomic<bool>* cancel = nullptr;
};

// The compile's text, handed to the parser a piece at a time so that a cancelled compile ends within a
// piece: parsing plain lines allocates seldom, so the allocator alone would see a cancel late.
struct TCompilePieces {
    const char* next = nullptr;
    size_t left = 0;
    const std::atomic<bool>* cancel = nullptr;
};

const char* NextPiece(lua_State*, void* ud, size_t* size) {
    constexpr size_t kPiece = 64u << 10;
    TCompilePieces& p = *static_cast<TCompilePieces*>(ud);
    *size = 0;
    if (p.left == 0 || (p.cancel && p.cancel->load(std::memory_order_relaxed)))
        return nullptr;
    const char* piece = p.next;
    *size = std::min(p.left, kPiece);
    p.next += *size;
    p.left -= *size;
    return piece;
}

} // namespace

void* CScriptEngine::CompileAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    TCompileBudget& b = *static_cast<TCompileBudget*>(ud);
    size_t& used = b.used;
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        used -= old;
        return nullptr;
    }
    // A cancelled compile ends at its next allocation, or its next piece of text (see NextPiece).
    if (nsize > old &&
        (used - old + nsize > kMemoryLimit || (b.cancel && b.cancel->load(std::memory_order_relaxed))))
        return nullptr;
    void* p = realloc(ptr, nsize);
    if (p)
        used = used - old + nsize;
    return p;
}

TCompileResult CScriptEngine::Compile(std::string_view file, std::string* translated,
                                      const std::atomic<bool>* cancel) {
    TCompileResult r;
    if (file.size() > kMaxScriptBytes) {
        r.code = kRtBadScript;
        r.message = "script larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return r;
    }
    // The compile checks what lua would run; a debug run's entry checks come with the run (see Run).
    std::string text = TranslateScript(file);
    // The compile gets the run's memory limit: a script whose compile alone would need more cannot run.
    TCompileBudget budget;
    budget.cancel = cancel;
    lua_State* L = lua_newstate(&CompileAlloc, &budget);
    if (!L) {
        r.code = kRtMemory;
        r.message = "no memory for the compile";
        return r;
    }
    TCompilePieces pieces{text.data(), text.size(), cancel};
    const int st = lua_load(L, &NextPiece, &pieces, kChunkName, "t");
    if (cancel && cancel->load()) {
        r.code = kRtBusy;
        r.message = "compile ended before its end";
    } else if (st == LUA_ERRMEM) {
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
    Install(std::move(program));
    return kRtOk;
}

void CScriptEngine::Install(std::string program) {
    if (m_state.Active())
        Stop();
    m_program = AddEntryChecks(program);
    m_plainProgram = std::move(program);
    NewState();
    SetState(ERunState::Ready);
    m_errCode = 0;
    m_errLine = 0;
    m_curLine = 0;
}

} // namespace kvrt
