// hostile_bench: runs every hostile script of the run-time's test table on the in-process run-time (stepped
// by a thread every 10 ms, as the simulation link does) and on the controller-emulator program (over UDP
// on loopback), each in a process of its own that a watchdog ends when it freezes. For each script it
// prints: the longest status read while the script runs (reads every 10 ms for one second), the time from
// the stop command to a status that no longer shows the run, the time until the next script loads and has
// run to its end, and, for the emulator, the time from SIGTERM to the program's exit.
// Usage: hostile_bench [inproc|emulator] [name-filter]
#include "../../runtime/tests/emulator_process.h"
#include "../../runtime/tests/hostile_input.h"
#include "core/scptruntime.h"
#include "demo/scriptclient.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using kvrt::test::THostileScript;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What one script did to its host.
struct TFigures {
    double maxStatusMs = 0; // longest status read while it ran
    int reads = 0;
    double stopMs = -1;   // stop command to a status without the run
    double reloadMs = -1; // stop command to the next script loaded and run to its end
    double termMs = -1;   // SIGTERM to exit (emulator)
    int runSts = 0;       // run state seen just before the stop
    int errCode = 0;
};

// The packet road of one host: a status read, a write and a load of a script text.
struct THostRoad {
    std::function<bool(TScptSts*)> status;
    std::function<int16_t(const uint8_t*, int)> write;
    std::function<int16_t(const std::string&, const std::string&)> load;
};

bool StatusBefore(const THostRoad& road, Clock::time_point deadline,
                  const std::function<bool(const TScptSts&)>& pred) {
    TScptSts sts{};
    for (; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(2)))
        if (road.status(&sts) && pred(sts))
            return true;
    return false;
}

TFigures Measure(const THostRoad& road, const THostileScript& script) {
    TFigures f;
    uint8_t req[kvpkt::kPacketSize];
    if (road.load(script.text, "hostile.bin") != 0 || road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun)))
        return f;
    const auto watchEnd = Clock::now() + std::chrono::seconds(1);
    TScptSts sts{};
    while (Clock::now() < watchEnd) {
        const auto t0 = Clock::now();
        if (road.status(&sts)) {
            f.maxStatusMs = std::max(f.maxStatusMs, MsSince(t0));
            ++f.reads;
            f.runSts = sts.runSts;
            f.errCode = sts.errCode;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto stopAt = Clock::now();
    road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubStop));
    if (StatusBefore(road, stopAt + std::chrono::seconds(5), [](const TScptSts& s) { return s.runSts != 2; }))
        f.stopMs = MsSince(stopAt);
    if (road.load("done = 1\n", "next.bin") == 0 && road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun)) == 0 &&
        StatusBefore(road, stopAt + std::chrono::seconds(10), [](const TScptSts& s) { return s.runSts == 1; }))
        f.reloadMs = MsSince(stopAt);
    return f;
}

// ---- in process ------------------------------------------------------------------------------------------

TFigures InProcess(const THostileScript& script) {
    const auto dir = std::filesystem::temp_directory_path() / ("kv-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    kvrt::TRuntimeOptions o;
    o.diskRoot = (dir / "disk").string();
    kvrt::CScptRuntime rt(o);
    std::atomic<bool> quit{false};
    std::thread stepper([&] {
        while (!quit) {
            rt.Main();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    THostRoad road;
    road.status = [&](TScptSts* s) {
        uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2];
        int n = 0;
        if (rt.ReadProc(req, kvpkt::BuildStatus(req), reply, int(sizeof reply), &n) != 0)
            return false;
        memcpy(s, reply + 2, sizeof *s);
        return true;
    };
    road.write = [&](const uint8_t* req, int len) { return rt.WriteProc(req, len); };
    road.load = [&](const std::string& text, const std::string& name) {
        rt.Disk().WriteAll(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2];
        int n = 0;
        return rt.ReadProc(req, kvpkt::BuildLoad(req, name), reply, int(sizeof reply), &n);
    };
    const TFigures f = Measure(road, script);
    quit = true;
    stepper.join();
    std::filesystem::remove_all(dir);
    return f;
}

// ---- the emulator program -------------------------------------------------------------------------------

// Waits for a child up to `ms`; kills it after that. Returns the wait in ms, or -1 when it had to be killed.
double WaitExit(pid_t pid, int ms) {
    const auto t0 = Clock::now();
    while (MsSince(t0) < ms) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return MsSince(t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TFigures OnEmulator(const THostileScript& script) {
    TFigures f;
    kvrt::test::CEmulatorProcess emu;
    uint16_t dev = 0;
    if (!emu.Start() || kvrt::client::OpenFirst(&dev) != 0)
        return f;
    VYL_SetCommPara(dev, 2000000, 0); // a read waits up to 2 s: a slower answer is a freeze
    THostRoad road;
    road.status = [&](TScptSts* s) { return kvrt::client::Status(dev, s) == 0; };
    road.write = [&](const uint8_t* req, int len) { return kvrt::client::Write(dev, req, len); };
    road.load = [&](const std::string& text, const std::string& name) {
        return kvrt::client::DownloadAndLoad(dev, text, name);
    };
    f = Measure(road, script);
    road.load(script.text, "hostile.bin"); // the host ends on SIGTERM also while the script runs
    uint8_t req[kvpkt::kPacketSize];
    road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    VYL_DevClose(&dev);
    const auto t0 = Clock::now();
    if (emu.Terminate(std::chrono::seconds(5)) == 0)
        f.termMs = MsSince(t0);
    return f;
}

// ---- driver ---------------------------------------------------------------------------------------------

std::string Ms(double v) {
    char buf[32];
    if (v < 0)
        return "none";
    snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Runs one script in a child process and prints its row; a child that outlives 30 s is a frozen host.
void Row(const THostileScript& script, bool emulator) {
    int out[2];
    if (pipe(out) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const TFigures f = emulator ? OnEmulator(script) : InProcess(script);
        const std::string row = std::string("| ") + script.name + " | " + Ms(f.maxStatusMs) + " (" +
                                std::to_string(f.reads) + " reads) | " + std::to_string(f.runSts) + "/" +
                                std::to_string(f.errCode) + " | " + Ms(f.stopMs) + " | " + Ms(f.reloadMs) +
                                (emulator ? " | " + Ms(f.termMs) : std::string()) + " |\n";
        ssize_t ignored = write(out[1], row.data(), row.size());
        (void)ignored;
        _exit(0);
    }
    close(out[1]);
    const double waited = WaitExit(pid, 30000);
    char buf[512];
    const ssize_t n = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    if (waited < 0 || n <= 0)
        printf("| %s | frozen: the host was killed after 30 s |\n", script.name);
    else
        printf("%.*s", int(n), buf);
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool emulator = argc > 1 && std::string(argv[1]) == "emulator";
    const std::string filter = argc > 2 ? argv[2] : "";
    printf("| script | longest status read, ms | runSts/errCode while running | stop to end, ms | "
           "stop to next script run, ms |%s\n",
           emulator ? " SIGTERM to exit, ms |" : "");
    printf("|---|---|---|---|---|%s\n", emulator ? "---|" : "");
    for (const THostileScript& s : kvrt::test::kHostileScripts)
        if (filter.empty() || std::string(s.name).find(filter) != std::string::npos)
            Row(s, emulator);
    return 0;
}
