// runtime_bench: the script run-time against the plain Lua 5.4 interpreter (lua5.4, a process of its
// own) on the same translated script: a CPU-bound script (loops, arithmetic, table work, strings) run
// without breakpoints, and a numeric loop under a debug run with a breakpoint on a line it never reaches,
// measured against the same loop under an empty C line hook (also inside a function), and the loop under a debug run without
// breakpoints against a plain run. A breakpoint in a function that is not running is measured against a
// plain run, on the numeric loop and on a call-heavy script. Medians of interleaved runs. Also prints the
// time to compile a 10,000-line combined script.
//
// The kinds scripts are made of (recursion, coroutines, code inside a coroutine, string building, tables,
// closures) are timed in processor time, a plain run against lua5.4, as the median of the ratios of
// kKindPairs interleaved pairs after one warm-up pair that is not counted. Both sides count the same work:
// - the run-time: the engine thread's processor time from the run request to the run's end; the load
//   before it (new state, libraries, compile) and the freeing of the state (at the next load) are left out;
// - lua5.4: the process's processor time (user + system) running the script, which ends by os.exit without
//   closing its state, less the median processor time of a lua5.4 process running an empty script (its
//   start: program loading, libraries, exit), measured beforehand and printed as a row of its own.
// So neither side pays for starting or for freeing the state; lua5.4 still compiles its short script.
// Other work on the machine still moves a kind's median by several hundredths from one run of the
// benchmark to the next (its pairs' spread shows how much): judge these rows on a quiet machine.
#include "benchtable.h"
#include "childprocess.h"
#include "pinning.h"
#include "core/packethost.h"
#include "core/scriptengine.h"
#include "core/translator.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr int kKindPairs = 15; // the kinds are short: more pairs for a steady median
constexpr int kStartRuns = 21;  // runs of an empty script under lua5.4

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

// A numeric loop; line 7 is never reached.
const char* kLoop = "local x = 0\n"
                    "for i = 1, 3000000 do\n"
                    "  x = (x + i * 3) % 1000003\n"
                    "end\n"
                    "result = x\n"
                    "if result < 0 then\n"
                    "  result = 0\n"
                    "end\n";
constexpr int kNeverReached = 7;

// The loop inside a function; line 7 is in that function and never reached.
const char* kLoopInFunction = "local function run(n)\n"
                              "  local x = 0\n"
                              "  for i = 1, n do\n"
                              "    x = (x + i * 3) % 1000003\n"
                              "  end\n"
                              "  if x < 0 then\n"
                              "    x = 0\n"
                              "  end\n"
                              "  return x\n"
                              "end\n"
                              "result = run(3000000)\n";
constexpr int kInRunningFunction = 7;

// The same loop with a function below it that never runs; line 7 is in that function.
const char* kLoopBesideFunction = "local x = 0\n"
                                  "for i = 1, 3000000 do\n"
                                  "  x = (x + i * 3) % 1000003\n"
                                  "end\n"
                                  "result = x\n"
                                  "function never(a)\n"
                                  "  result = a\n"
                                  "end\n";
constexpr int kInFunctionNeverRun = 7;

// A call-heavy script: a motion-like step calls a clamp and a table-based helper every pass; line 17
// is in a function that never runs.
const char* kCalls = "local function clamp(v, lo, hi)\n"
                     "  if v < lo then return lo elseif v > hi then return hi end\n"
                     "  return v\n"
                     "end\n"
                     "local axis = {pos = 0, vel = 0}\n"
                     "local function step(a, target, dt)\n"
                     "  local v = clamp((target - a.pos) * 4.0, -500, 500)\n"
                     "  a.vel = v\n"
                     "  a.pos = a.pos + v * dt\n"
                     "  return a.pos\n"
                     "end\n"
                     "local acc = 0\n"
                     "for i = 1, 1000000 do acc = acc + step(axis, (i % 1000) * 0.5, 0.001) end\n"
                     "result = acc\n"
                     "function on_fault(code)\n"
                     "  local text = 'fault ' .. code\n"
                     "  result = text\n"
                     "end\n";
constexpr int kInFaultHandler = 17;

// The kinds of program scripts are made of, each timed in processor time against the lua5.4 program.
struct TKind {
    const char* name;
    const char* script;
};

const TKind kKinds[] = {
    {"recursion",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local function ack(m, n)\n"
     "  if m == 0 then return n + 1 elseif n == 0 then return ack(m - 1, 1) end\n"
     "  return ack(m - 1, ack(m, n - 1))\n"
     "end\n"
     "result = fib(27) + ack(2, 2000) + ack(3, 6)\n"},
    {"coroutines",
     "local gen = coroutine.wrap(function() for i = 1, 1500000 do coroutine.yield(i) end end)\n"
     "local s = 0\nfor _ = 1, 1500000 do s = s + gen() end\n"
     "local co = coroutine.create(function(a) while true do a = coroutine.yield(a * 2 % 1000003) end end)\n"
     "for i = 1, 500000 do local _, v = coroutine.resume(co, i) s = s + v end\n"
     "result = s\n"},
    {"code inside a coroutine",
     "result = coroutine.wrap(function()\n"
     "  local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "  local x = 0\n"
     "  for i = 1, 12000000 do x = (x + i * 3) % 1000003 end\n"
     "  return x + fib(27)\n"
     "end)()\n"},
    {"string building",
     "local parts = {}\n"
     "for i = 1, 200000 do parts[#parts + 1] = string.format('%d:%s', i, tostring(i * 0.5)) end\n"
     "local s = table.concat(parts, ',')\n"
     "local t = ''\nfor i = 1, 20000 do t = t .. (i % 10) end\n"
     "local n = 0\nfor w in s:gmatch('[^,]+') do n = n + #w end\n"
     "result = #s + #t + n + #(s:sub(1, 100000):upper():rep(3))\n"},
    {"tables",
     "local t = {}\n"
     "for i = 1, 300000 do t[i] = (i * 7919) % 100003 end\n"
     "table.sort(t)\n"
     "local h = {}\nfor i = 1, 300000 do h['k' .. (i % 50000)] = (h['k' .. (i % 50000)] or 0) + t[i] end\n"
     "local q = {}\nfor i = 1, 200000 do table.insert(q, i) end\n"
     "local s = 0\nwhile #q > 0 do s = s + table.remove(q) end\n"
     "for _, v in pairs(h) do s = s + v end\n"
     "local pts = {}\nfor i = 1, 200000 do pts[i] = {x = i, y = i * 2} end\n"
     "for i = 1, #pts do s = s + pts[i].x * pts[i].y % 7 end\n"
     "result = s\n"},
    {"closures",
     "local function counter() local c = 0 return function(d) c = c + d return c end end\n"
     "local s = 0\n"
     "for i = 1, 300000 do local f = counter() f(i) s = s + f(1) end\n"
     "local adders = {}\nfor i = 1, 1000 do adders[i] = function(x) return x + i end end\n"
     "for r = 1, 2000 do for i = 1, #adders do s = adders[i](s) % 1000003 end end\n"
     "result = s\n"},
};

// Deep recursion: Ackermann's function, and a 5,000-deep recursion run again and again; line 3 of the
// function below them never runs.
const char* kNever = "function never(a)\n"
                     "  result = a\n"
                     "end\n";
constexpr int kInNever = 2;
const char* kAckermann = "local function ack(m, n)\n"
                         "  if m == 0 then return n + 1 end\n"
                         "  if n == 0 then return ack(m - 1, 1) end\n"
                         "  return ack(m - 1, ack(m, n - 1))\n"
                         "end\n"
                         "result = ack(3, 8) + ack(3, 8)\n";
const char* kDeep = "local function down(n)\n"
                    "  if n == 0 then return 0 end\n"
                    "  return 1 + down(n - 1)\n"
                    "end\n"
                    "local s = 0\n"
                    "for i = 1, 1500 do s = s + down(5000) end\n"
                    "result = s\n";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void EmptyHook(lua_State*, lua_Debug*) {}

double ThreadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The translated script in this process's Lua, with an empty hook of the given mask (0: none).
double PlainLua(const std::string& text, int hookMask) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (hookMask)
        lua_sethook(L, EmptyHook, hookMask, 0);
    const auto t0 = Clock::now();
    const bool ok =
        luaL_loadbuffer(L, text.data(), text.size(), "=script") == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK;
    const double s = Seconds(Clock::now() - t0);
    lua_close(L);
    return ok ? s : -1;
}

class CBench {
public:
    CBench() : m_dir(fs::temp_directory_path() / ("kv-rt-bench-" + std::to_string(getpid()))) {
        fs::create_directories(m_dir);
        kvrt::TRuntimeOptions options;
        options.diskRoot = m_dir.string();
        m_rt = std::make_unique<kvrt::CPacketHost>(options);
    }
    ~CBench() {
        m_rt.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The script run by the run-time until it ends; a debug run with `debug`, with a breakpoint on
    // `bpLine` when it is not 0.
    double RunTime(const std::string& script, bool debug = false, int bpLine = 0) {
        m_rt->Disk().WriteAll("bench.bin", reinterpret_cast<const uint8_t*>(script.data()), script.size());
        int n = 0;
        if (m_rt->ReadProc(m_req, kvpkt::BuildLoad(m_req, "bench.bin"), m_reply, sizeof m_reply, &n) != 0)
            return -1;
        m_rt->WriteProc(m_req, kvpkt::BuildRunControl(m_req, kvpkt::kSubClearBps));
        if (bpLine)
            m_rt->WriteProc(m_req, kvpkt::BuildRunControl(m_req, kvpkt::kSubSetBp, bpLine - 1));
        const auto t0 = Clock::now();
        const double cpu0 = ThreadCpu();
        m_rt->WriteProc(m_req, kvpkt::BuildRunControl(m_req, debug ? kvpkt::kSubDebugRun : kvpkt::kSubRun));
        while (m_rt->RunSts() == 2)
            m_rt->Main();
        m_runCpu = ThreadCpu() - cpu0;
        return Seconds(Clock::now() - t0);
    }
    std::string Result() {
        int n = 0;
        m_rt->ReadProc(m_req, kvpkt::BuildGetGlobal(m_req, "result"), m_reply, sizeof m_reply, &n);
        return reinterpret_cast<char*>(m_reply + 2);
    }

    // The translated script run by the lua5.4 program.
    double LuaProcess(const std::string& script) {
        return kvbench::TimeLua(kvrt::TranslateScript(script), m_dir.string());
    }
    // The same in processor time: the run on this thread (from the run request), lua5.4 as a whole process
    // that leaves without closing its state, less `luaStart` (see LuaStartCpu).
    double RunTimeCpu(const std::string& script) { return RunTime(script) < 0 ? -1 : m_runCpu; }
    double LuaProcessCpu(const std::string& script, double luaStart) {
        const double cpu = LuaCpu(kvrt::TranslateScript(script));
        return cpu < 0 ? -1 : cpu - luaStart;
    }
    // The median processor time of a lua5.4 process running an empty script: its start and exit.
    double LuaStartCpu() {
        std::vector<double> runs;
        for (int i = 0; i < kStartRuns; ++i)
            runs.push_back(LuaCpu("result = 0"));
        return kvbench::Summarise(runs).median;
    }
    std::string LuaResult() const { return kvbench::LuaResult(m_dir.string()); }

private:
    double LuaCpu(const std::string& luaText) {
        const std::string file = (m_dir / "kind.lua").string();
        std::ofstream(file) << luaText << "\nio.write(string.format('%.14g', result))\nos.exit(0)\n";
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>("/usr/bin/lua5.4"), const_cast<char*>(file.c_str()), nullptr};
        posix_spawn_file_actions_t out;
        posix_spawn_file_actions_init(&out);
        posix_spawn_file_actions_addopen(&out, 1, (m_dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid, argv[0], &out, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&out);
        if (rc != 0)
            return -1;
        int status = 0;
        rusage ru{};
        if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    }

    fs::path m_dir;
    std::unique_ptr<kvrt::CPacketHost> m_rt;
    uint8_t m_req[kvpkt::kPacketSize], m_reply[kvpkt::kPacketSize];
    double m_runCpu = 0; // processor time of the last run
};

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

void CompileTime() {
    const std::string combined = CombinedScript(10000);
    double best = 1e9;
    int16_t code = 0;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = Clock::now();
        code = kvrt::CScriptEngine::Compile(combined).code;
        best = std::min(best, Seconds(Clock::now() - t0));
    }
    printf("compile of a 10000-line combined script: %.2f ms (result %d)\n", best * 1000.0, code);
}

// Processor time of the calling thread, which runs the run-time's slices.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A breakpoint never reached beside a deep recursion costs the same at any depth: against a plain run, in
// processor time, and the recursion under lua5.4 beside it.
template <class TBench> void DeepRecursionRows(TBench& b) {
    auto cpu = [&](const std::string& script, bool debug, int bpLine) {
        const double t0 = ThreadSeconds();
        return b.RunTime(script, debug, bpLine) < 0 ? -1 : ThreadSeconds() - t0;
    };
    const struct {
        const char* name;
        const char* script;
    } programs[] = {{"recursive Ackermann", kAckermann}, {"5,000-deep recursion", kDeep}};
    for (const auto& p : programs) {
        const std::string withNever = std::string(kNever) + p.script;
        const kvbench::Paired bp = kvbench::Interleave(
            kRounds, [&] { return cpu(withNever, true, kInNever); }, [&] { return cpu(withNever, false, 0); });
        kvbench::Row(std::string(p.name) + ", breakpoint never reached, processor time (plain run)", bp, "s",
                     kvbench::Goal::Max(1.30));
        const kvbench::Paired plain = kvbench::Interleave(
            kRounds, [&] { return b.RunTime(p.script); }, [&] { return b.LuaProcess(p.script); });
        kvbench::Row(std::string(p.name) + ", plain run (lua5.4 process)", plain, "s", kvbench::Goal::Report());
    }
}

} // namespace

int main() {
    // Every measure and its reference (also the lua5.4 processes, which inherit it) on one processor.
    const int cpu = kvbench::WorkProcessor();
    printf("on processor %d%s\n", cpu, kvbench::PinSelf(kvbench::Only(cpu)) ? "" : " (pinning failed)");
    CBench b;
    const kvbench::Paired work = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kWork); }, [&] { return b.LuaProcess(kWork); });
    const bool same = b.Result() == b.LuaResult();
    printf("results: run-time %s, lua5.4 %s%s\n", b.Result().c_str(), b.LuaResult().c_str(),
           same ? "" : "  RESULTS DIFFER");
    kvbench::Row(std::string("CPU-bound script, no breakpoint (lua5.4 process)") +
                     (same ? "" : " RESULTS DIFFER"),
                 work, "s", kvbench::Goal::Max(1.10));
    bool allSame = same;
    const double luaStart = b.LuaStartCpu();
    kvbench::ValueRow("lua5.4 process running an empty script, processor time (taken off its kind rows)",
                      luaStart * 1000.0, "-", "ms", kvbench::Goal::Report());
    for (const TKind& k : kKinds) {
        auto ours = [&] { return b.RunTimeCpu(k.script); };
        auto ref = [&] { return b.LuaProcessCpu(k.script, luaStart); };
        ours(); // the warm-up pair: first runs find caches, heap and page tables cold
        ref();
        const kvbench::Paired p = kvbench::Interleave(kKindPairs, ours, ref);
        const bool kindSame = b.Result() == b.LuaResult();
        allSame = allSame && kindSame;
        kvbench::Row(std::string(k.name) + ", plain run, processor time (lua5.4 process)" +
                         (kindSame ? "" : " RESULTS DIFFER " + b.Result() + " " + b.LuaResult()),
                     p, "s", kvbench::Goal::Max(1.05));
    }

    const std::string loop = kvrt::TranslateScript(kLoop);
    const kvbench::Paired bp = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kLoop, true, kNeverReached); },
        [&] { return PlainLua(loop, LUA_MASKLINE); });
    kvbench::Row("numeric loop, breakpoint never reached (empty C line hook)", bp, "s",
                 kvbench::Goal::Max(1.20));
    // The same in a function, which begins with its entry check.
    const std::string inFunction = kvrt::TranslateScript(kLoopInFunction);
    const kvbench::Paired bpRunning = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kLoopInFunction, true, kInRunningFunction); },
        [&] { return PlainLua(inFunction, LUA_MASKLINE); });
    kvbench::Row("numeric loop in a function, breakpoint in it never reached (empty C line hook)", bpRunning, "s",
                 kvbench::Goal::Max(1.20));
    const kvbench::Paired bare = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kLoop, true, kNeverReached); }, [&] { return b.LuaProcess(kLoop); });
    kvbench::Row("numeric loop, breakpoint never reached (lua5.4 process)", bare, "s",
                 kvbench::Goal::Report());
    const kvbench::Paired idleLoop = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kLoopBesideFunction, true, kInFunctionNeverRun); },
        [&] { return b.RunTime(kLoopBesideFunction); });
    kvbench::Row("numeric loop, breakpoint in a function not running (plain run)", idleLoop, "s",
                 kvbench::Goal::Max(1.30));
    // The mixed CPU-bound script (a recursion, loops, a sort, strings) with the same kind of breakpoint.
    const std::string workBeside = std::string(kWork) + "function never(a)\n  result = a\nend\n";
    const int inNever = int(std::count(workBeside.begin(), workBeside.end(), '\n')) - 1; // "result = a"
    const kvbench::Paired idleWork = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(workBeside, true, inNever); }, [&] { return b.RunTime(workBeside); });
    kvbench::Row("CPU-bound script, breakpoint in a function not running (plain run)", idleWork, "s",
                 kvbench::Goal::Max(1.30));
    const kvbench::Paired idleCalls = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kCalls, true, kInFaultHandler); }, [&] { return b.RunTime(kCalls); });
    kvbench::Row("call-heavy script, breakpoint in a function not running (plain run)", idleCalls, "s",
                 kvbench::Goal::Max(1.30));
    // What any call hook costs this script, whatever it does: the floor of the row above.
    const std::string calls = kvrt::TranslateScript(kCalls);
    const kvbench::Paired callHook = kvbench::Interleave(
        kRounds, [&] { return PlainLua(calls, LUA_MASKCALL); }, [&] { return PlainLua(calls, 0); });
    kvbench::Row("call-heavy script, empty C call hook (no hook)", callHook, "s", kvbench::Goal::Report());
    const kvbench::Paired debug = kvbench::Interleave(
        kRounds, [&] { return b.RunTime(kLoop, true); }, [&] { return b.RunTime(kLoop); });
    kvbench::Row("numeric loop, debug run without breakpoints (plain run)", debug, "s",
                 kvbench::Goal::Max(1.10));
    DeepRecursionRows(b);
    CompileTime();
    return allSame ? 0 : 1;
}
