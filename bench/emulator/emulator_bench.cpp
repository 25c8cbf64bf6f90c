// emulator_bench: scripts on the controller-emulator program (over UDP on loopback) against the plain Lua
// 5.4 interpreter (lua5.4, a process of its own) on the same translated script, from the run command to
// the status that shows the run ended; and the latency of queries while a script keeps the processor (an
// endless loop) against the same queries to an idle emulator: a status read, which answers from what the
// run-time published, and a variable read, which needs the script engine unless the script has not acted
// outside itself since it was last stopped (then the kept value answers). Medians of interleaved runs.
#include "../../runtime/tests/emulator_process.h"
#include "benchtable.h"
#include "childprocess.h"
#include "pinning.h"
#include "core/translator.h"
#include "demo/scriptclient.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace cl = kvrt::client;

constexpr int kRounds = 5;
constexpr int kQueries = 200; // queries per round of a latency measure

const char* kWork = "// CPU-bound: arithmetic, calls, tables and strings\n"
                    "local function ack(n) if n < 2 then return 1 end return ack(n - 1) + ack(n - 2) end\n"
                    "local sum = 0\n"
                    "for i = 1, 15000000 do sum = (sum + i * i) % 999983 end\n"
                    "local squares = {}\n"
                    "for i = 1, 100000 do squares[i] = i * i % 7919 end\n"
                    "table.sort(squares)\n"
                    "local words = {}\n"
                    "for i = 1, 30000 do words[#words + 1] = string.format('%d', i % 89) end\n"
                    "result = sum + ack(23) + squares[1000] + #table.concat(words, ' ')\n";

const char* kEndless = "n = 0\nwhile true do\n  n = n + 1\nend\n";
// The same with a library call at every turn: a variable read cannot be answered from the values kept when
// the script was last stopped, so each stops it.
const char* kActing = "n = 0\nwhile true do\n  n = n + 1\n  mc.setvar(0, 1, n)\nend\n";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class CBench {
public:
    CBench() : m_dir(fs::temp_directory_path() / ("kv-emu-bench-" + std::to_string(getpid()))) {
        fs::create_directories(m_dir);
    }
    ~CBench() {
        if (m_dev)
            VYL_DevClose(&m_dev);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    bool Start() {
        if (!m_emu.Start() || cl::OpenFirst(&m_dev) != 0)
            return false;
        VYL_SetCommPara(m_dev, 2000000, 0);
        return true;
    }

    pid_t EmulatorPid() const { return m_emu.Pid(); }
    bool Load(const char* script) { return cl::DownloadAndLoad(m_dev, script, "bench.bin") == 0; }

    int RunSts() {
        TScptSts s{};
        return cl::Status(m_dev, &s) == 0 ? s.runSts : -1;
    }

    // From the run command to the first status that no longer shows the run; -1 when the run failed.
    double RunToEnd() {
        const auto t0 = Clock::now();
        if (cl::RunControl(m_dev, kvpkt::kSubRun) != 0)
            return -1;
        TScptSts s{};
        while (cl::Status(m_dev, &s) == 0 && s.runSts == 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds = Seconds(Clock::now() - t0);
        if (s.runSts == 1 && s.errCode == 0)
            return seconds;
        printf("run failed: state %d, error %d\n", s.runSts, s.errCode);
        return -1;
    }

    std::string Global(const char* name) {
        uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2] = {};
        if (cl::Read(m_dev, req, kvpkt::BuildGetGlobal(req, name), reply) != 0)
            return "(failed)";
        return reinterpret_cast<char*>(reply + 2);
    }

    // The median time of kQueries queries, microseconds; with `busy`, while an endless script runs.
    double QueryMedian(bool busy, bool variable) {
        if (busy && cl::RunControl(m_dev, kvpkt::kSubRun) != 0)
            return -1;
        std::vector<double> us;
        for (int i = 0; i < kQueries; ++i) {
            const auto t0 = Clock::now();
            const bool ok = variable ? Global("n") != "(failed)" : RunSts() >= 0;
            us.push_back(ok ? Seconds(Clock::now() - t0) * 1e6 : 1e9);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (busy)
            cl::RunControl(m_dev, kvpkt::kSubStop);
        while (busy && RunSts() == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return kvbench::Summarise(us).median;
    }

    // The translated script run by the lua5.4 program.
    double LuaProcess(const std::string& script) {
        return kvbench::TimeLua(kvrt::TranslateScript(script), m_dir.string());
    }
    std::string LuaResult() const { return kvbench::LuaResult(m_dir.string()); }

private:
    fs::path m_dir;
    kvrt::test::CEmulatorProcess m_emu;
    uint16_t m_dev = 0;
};

} // namespace

int main() {
    CBench b;
    if (!b.Start() || !b.Load(kWork)) {
        kvbench::ValueRow("emulator could not be started or loaded", 1, "0", "", kvbench::Goal::Max(0));
        return 1;
    }
    // The emulator's script thread (the busiest after one run) and the lua5.4 process on one processor;
    // this program and the emulator's other threads on the others.
    const cpu_set_t all = kvbench::Allowed();
    const int cpu = kvbench::WorkProcessor();
    b.RunToEnd();
    const pid_t stepper = kvbench::BusiestThread(b.EmulatorPid());
    const bool pinned = kvbench::PinProcess(b.EmulatorPid(), kvbench::AllBut(all, cpu)) &&
                        kvbench::PinThread(stepper, kvbench::Only(cpu)) &&
                        kvbench::PinSelf(kvbench::AllBut(all, cpu));
    printf("script work on processor %d%s\n", cpu, pinned ? "" : " (pinning failed)");
    const kvbench::Paired work = kvbench::Interleave(
        kRounds, [&] { return b.RunToEnd(); },
        [&] {
            kvbench::CPinnedScope on(kvbench::Only(cpu));
            return b.LuaProcess(kWork);
        });
    kvbench::PinProcess(b.EmulatorPid(), all);
    kvbench::PinSelf(all);
    const std::string ours = b.Global("result");
    const bool same = ours == b.LuaResult();
    printf("results: emulator %s, lua5.4 %s%s\n", ours.c_str(), b.LuaResult().c_str(), same ? "" : "  DIFFER");
    kvbench::Row(std::string("CPU-bound script on the emulator (lua5.4 process)") + (same ? "" : " RESULTS DIFFER"),
                 work, "s", kvbench::Goal::Max(1.20));

    const struct {
        const char* name;
        const char* script;
        bool variable;
        kvbench::Goal goal;
    } queries[] = {
        {"status read during a run (idle emulator)", kEndless, false, kvbench::Goal::Max(1.20)},
        {"variable read during a run (idle emulator)", kEndless, true, kvbench::Goal::Max(1.20)},
        {"variable read, script acting on the machine at every turn (idle emulator)", kActing, true,
         kvbench::Goal::Report()},
    };
    for (const auto& q : queries) {
        b.Load(q.script);
        const kvbench::Paired p = kvbench::Interleave(
            kRounds, [&] { return b.QueryMedian(true, q.variable); },
            [&] { return b.QueryMedian(false, q.variable); });
        kvbench::Row(q.name, p, "us", q.goal);
    }
    return same ? 0 : 1;
}
