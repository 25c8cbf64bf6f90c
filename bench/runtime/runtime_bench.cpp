// runtime_bench: one CPU-bound script (loops, arithmetic, table work, strings) run by the script run-time
// without breakpoints, stepped in its time slices, against the same translated script run by the plain
// Lua 5.4 interpreter (library, no hooks) in the same process; and the time to compile a 10,000-line
// combined script. Prints the times and their ratios; the target is a ratio within 1.5.
#include "core/scptruntime.h"
#include "core/scriptengine.h"
#include "core/translator.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* kWork = "// CPU-bound work\n"
                    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
                    "local t = {}\n"
                    "for i = 1, 200000 do t[i] = (i * 7) % 1000 end /* fill */\n"
                    "table.sort(t)\n"
                    "local acc = 0.0\n"
                    "for round = 1, 20 do\n"
                    "  for i = 1, #t, 3 do acc = acc + math.sqrt(t[i]) * 0.5 - (i % 7) end\n"
                    "end\n"
                    "local x = 0\n"
                    "for i = 1, 5000000 do x = (x + i * 3) % 1000003 end\n"
                    "local parts = {}\n"
                    "for i = 1, 20000 do parts[#parts + 1] = tostring(i % 97) end\n"
                    "local s = table.concat(parts, ',')\n"
                    "result = acc + fib(24) + #s + x\n";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double PlainLua(const std::string& text, double* result) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const auto t0 = Clock::now();
    if (luaL_loadbuffer(L, text.data(), text.size(), "=script") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        fprintf(stderr, "plain Lua failed: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return -1;
    }
    const double s = Seconds(Clock::now() - t0);
    lua_getglobal(L, "result");
    *result = lua_tonumber(L, -1);
    lua_close(L);
    return s;
}

double RunTime(kvrt::CScptRuntime& rt, const std::string& file, double* result) {
    rt.Disk().WriteAll("bench.bin", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize];
    int n = 0;
    if (rt.ReadProc(req, kvpkt::BuildLoad(req, "bench.bin"), reply, sizeof reply, &n) != 0)
        return -1;
    const auto t0 = Clock::now();
    rt.WriteProc(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun));
    while (rt.RunSts() == 2)
        rt.Main();
    const double s = Seconds(Clock::now() - t0);
    const int len = kvpkt::BuildGetGlobal(req, "result");
    rt.ReadProc(req, len, reply, sizeof reply, &n);
    *result = atof(reinterpret_cast<char*>(reply + 2));
    return s;
}

std::string CombinedScript(int lines) {
    std::string s = "///project infos\n//1\n//bench\n//0\n//0\n//\n//\n///mc\nfunction mc_config()\nend\n";
    int line = 10;
    while (line < lines - 4) {
        s += "function f" + std::to_string(line) + "(a, b) // a note\n";
        s += "  local c = a * 2 + b /* mixed */\n";
        s += "  if c > 10 then print(\"big \" .. c) end\n";
        s += "  return c\nend\n";
        line += 5;
    }
    while (line++ < lines)
        s += "x = 1\n";
    return s;
}

} // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / ("kv-rt-bench-" + std::to_string(getpid()));
    kvrt::TRuntimeOptions options;
    options.diskRoot = dir.string();
    std::filesystem::create_directories(dir);
    kvrt::CScptRuntime rt(options);

    const std::string translated = kvrt::TranslateScript(kWork);
    double plainBest = 1e9, rtBest = 1e9, plainResult = 0, rtResult = 0;
    for (int rep = 0; rep < 3; ++rep) { // best of three, interleaved
        plainBest = std::min(plainBest, PlainLua(translated, &plainResult));
        rtBest = std::min(rtBest, RunTime(rt, kWork, &rtResult));
    }
    // The run-time's value comes back as text with 14 significant digits.
    const bool same = std::fabs(plainResult - rtResult) <= 1e-12 * std::fabs(plainResult) + 1e-9;
    printf("cpu-bound script: plain Lua %.3f s, run-time %.3f s, ratio %.2f (target <= 1.50)%s\n", plainBest,
           rtBest, rtBest / plainBest, same ? "" : "  RESULTS DIFFER");

    const std::string combined = CombinedScript(10000);
    const int lines = int(std::count(combined.begin(), combined.end(), '\n'));
    double compileBest = 1e9;
    int16_t code = 0;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = Clock::now();
        code = kvrt::CScriptEngine::Compile(combined).code;
        compileBest = std::min(compileBest, Seconds(Clock::now() - t0));
    }
    printf("compile of a %d-line combined script: %.2f ms (result %d)\n", lines, compileBest * 1000.0, code);
    std::filesystem::remove_all(dir);
    return same && code == 0 ? 0 : 1;
}
