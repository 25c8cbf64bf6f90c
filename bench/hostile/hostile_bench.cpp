// hostile_bench: the run-time's hosts under the hostile input of the run-time's test tables, measured on the
// in-process run-time (stepped by a thread every 10 ms, as the simulation link does) and on the
// controller-emulator program (over UDP on loopback). Every row runs in a process of its own that a watchdog
// ends when it freezes.
// - Packets: for each odd compile path, the compile's status and answer time and the next status read's
//   time; then every malformed packet of every class (as a read and as a write) with the longest answer
//   and the longest status read after one.
// - Scripts: for each hostile script, the longest status read while it runs (reads every 10 ms for one
//   second), the time from the stop command to a status that no longer shows the run, the time until the
//   next script is loaded and has run to its end, and, on the emulator, the time from SIGTERM (sent while
//   the script runs again) to the program's exit.
// - Big compile: a 16 MB script is compiled (class 11), then loaded, then run, while a second peer reads
//   the status every 10 ms: the compile's answer time and the longest status read during each; on the
//   emulator, the time from SIGTERM, sent while a load of the same script compiles, to the program's exit.
// Usage: hostile_bench [inproc|emulator] [name-filter]
#include "../../runtime/tests/emulator_process.h"
#include "../../runtime/tests/hostile_input.h"
#include "../../runtime/tests/raw_peer.h"
#include "core/packethost.h"
#include "demo/scriptclient.h"
#include "emulator_shutdown.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

std::string Ms(double v) {
    char buf[32];
    if (v < 0)
        return "none";
    snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The packet road of one host.
struct THostRoad {
    std::function<int16_t(const uint8_t*, int)> read; // reply dropped
    std::function<int16_t(const uint8_t*, int)> write;
    std::function<bool(TScptSts*)> status;
    std::function<int16_t(const std::string&, const std::string&)> load; // text, disk name
    std::function<double()> terminate; // ms from SIGTERM to exit (the emulator only; -1: killed)
    std::function<bool(TScptSts*)> peerStatus; // a status read of a second peer, beside the first's packets
    std::function<int16_t(const std::string&, const std::string&)> download; // text, disk name
    // What a compile names for a disk file: the emulator reads its own disk, the in-process run-time the
    // PC's.
    std::function<std::string(const std::string&)> compileName = [](const std::string& n) { return n; };
};

bool StatusBefore(const THostRoad& road, Clock::time_point deadline,
                  const std::function<bool(const TScptSts&)>& pred) {
    TScptSts sts{};
    for (; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(2)))
        if (road.status(&sts) && pred(sts))
            return true;
    return false;
}

double TimedStatus(const THostRoad& road) {
    TScptSts sts{};
    const auto t0 = Clock::now();
    return road.status(&sts) ? MsSince(t0) : -1;
}

// ---- the two hosts ---------------------------------------------------------------------------------------

void WithInProcess(const std::function<std::string(THostRoad&)>& body, std::string* out) {
    const auto dir = std::filesystem::temp_directory_path() / ("kv-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    kvrt::TRuntimeOptions o;
    o.diskRoot = (dir / "disk").string();
    kvrt::CPacketHost rt(o);
    std::atomic<bool> quit{false};
    std::thread stepper([&] {
        while (!quit) {
            rt.Main();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    THostRoad road;
    road.read = [&](const uint8_t* req, int len) {
        uint8_t reply[kvpkt::kPacketSize + 8];
        int n = 0;
        return rt.ReadProc(req, len, reply, int(sizeof reply), &n);
    };
    road.write = [&](const uint8_t* req, int len) { return rt.WriteProc(req, len); };
    road.status = [&](TScptSts* s) {
        uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2];
        int n = 0;
        if (rt.ReadProc(req, kvpkt::BuildStatus(req), reply, int(sizeof reply), &n) != 0)
            return false;
        memcpy(s, reply + 2, sizeof *s);
        return true;
    };
    road.load = [&](const std::string& text, const std::string& name) {
        rt.Disk().WriteAll(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        uint8_t req[kvpkt::kPacketSize];
        return road.read(req, kvpkt::BuildLoad(req, name));
    };
    road.peerStatus = road.status;
    road.compileName = [&](const std::string& name) {
        std::string path;
        return rt.Disk().Resolve(name, &path) == 0 ? path : name;
    };
    road.download = [&](const std::string& text, const std::string& name) {
        return int16_t(rt.Disk().WriteAll(name, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    *out = body(road);
    quit = true;
    stepper.join();
    std::filesystem::remove_all(dir);
}

void WithEmulator(const std::function<std::string(THostRoad&)>& body, std::string* out) {
    kvrt::test::CEmulatorProcess emu;
    uint16_t dev = 0;
    if (!emu.Start() || kvrt::client::OpenFirst(&dev) != 0)
        return;
    VYL_SetCommPara(dev, 2000000, 0); // a read waits up to 2 s: a slower answer is a freeze
    THostRoad road;
    road.read = [&](const uint8_t* req, int len) {
        std::vector<uint8_t> reply(size_t(len) + 2);
        return int16_t(VYL_UserCmdRead(dev, req, uint32_t(len), reply.data(), uint32_t(len)));
    };
    road.write = [&](const uint8_t* req, int len) { return kvrt::client::Write(dev, req, len); };
    road.status = [&](TScptSts* s) { return kvrt::client::Status(dev, s) == 0; };
    road.load = [&](const std::string& text, const std::string& name) {
        return kvrt::client::DownloadAndLoad(dev, text, name);
    };
    kvrt::test::CRawPeer peer;
    road.peerStatus = [&](TScptSts* s) { return peer.Status(s); };
    road.download = [&](const std::string& text, const std::string& name) {
        uint8_t req[kvpkt::kPacketSize];
        int16_t r = road.write(req, kvpkt::BuildDownloadStart(req, name));
        for (size_t off = 0; r == 0 && off < text.size(); off += kvpkt::kTransferBlock) {
            const int n = int(std::min<size_t>(kvpkt::kTransferBlock, text.size() - off));
            r = road.write(
                req, kvpkt::BuildDownloadData(req, reinterpret_cast<const uint8_t*>(text.data()) + off, n));
        }
        return r == 0 ? road.write(req, kvpkt::BuildDownloadEnd(req)) : r;
    };
    road.terminate = [&] {
        VYL_DevClose(&dev);
        const auto t0 = Clock::now();
        const int status = emu.Terminate(std::chrono::seconds(5)); // a shutdown cut short still ends it
        return status == 0 || status == emu::kForcedExit ? MsSince(t0) : -1.0;
    };
    *out = body(road);
}

// ---- what is measured ------------------------------------------------------------------------------------

std::string OddPathRow(THostRoad& road, const kvrt::test::TOddPath& odd) {
    const auto dir = std::filesystem::temp_directory_path() / ("kv-odd-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = kvrt::test::MakeOddPath(odd.name, dir.string());
    uint8_t req[kvpkt::kPacketSize];
    const auto t0 = Clock::now();
    const int16_t st = road.read(req, kvpkt::BuildCompile(req, path));
    const double answer = MsSince(t0);
    const double status = TimedStatus(road);
    std::filesystem::remove_all(dir);
    return std::string("| compile: ") + odd.name + " | " + std::to_string(st) + " | " + Ms(answer) + " | " +
           Ms(status) + " |\n";
}

std::string MalformedRow(THostRoad& road) {
    uint8_t req[kvpkt::kPacketSize];
    road.load("while true do delay(1000) end\n", "idle.bin");
    road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun));
    double answer = 0, status = 0;
    const auto packets = kvrt::test::MalformedPackets();
    for (const std::vector<uint8_t>& p : packets) {
        std::vector<uint8_t> buf = p;
        buf.resize(kvpkt::kPacketSize + 8);
        auto t0 = Clock::now();
        road.read(buf.data(), int(p.size()));
        road.write(buf.data(), int(p.size()));
        answer = std::max(answer, MsSince(t0) / 2);
        status = std::max(status, TimedStatus(road));
    }
    return "| " + std::to_string(packets.size()) + " malformed packets, each as a read and a write | - | " +
           Ms(answer) + " (longest) | " + Ms(status) + " (longest) |\n";
}

std::string ScriptRow(THostRoad& road, const THostileScript& script) {
    uint8_t req[kvpkt::kPacketSize];
    double maxStatus = 0, stopMs = -1, reloadMs = -1;
    int reads = 0;
    TScptSts sts{};
    if (road.load(script.text, "hostile.bin") != 0 || road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun)))
        return std::string("| ") + script.name + " | not started |\n";
    for (const auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
        const auto t0 = Clock::now();
        if (road.status(&sts)) {
            maxStatus = std::max(maxStatus, MsSince(t0));
            ++reads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string seen = std::to_string(sts.runSts) + "/" + std::to_string(sts.errCode);
    const auto stopAt = Clock::now();
    road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubStop));
    if (StatusBefore(road, stopAt + std::chrono::seconds(5), [](const TScptSts& s) { return s.runSts != 2; }))
        stopMs = MsSince(stopAt);
    if (road.load("done = 1\n", "next.bin") == 0 && road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun)) == 0 &&
        StatusBefore(road, stopAt + std::chrono::seconds(10), [](const TScptSts& s) { return s.runSts == 1; }))
        reloadMs = MsSince(stopAt);
    // The host ends on SIGTERM also while the script runs.
    road.read(req, kvpkt::BuildLoad(req, "hostile.bin"));
    road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string term = road.terminate ? Ms(road.terminate()) : "-";
    return std::string("| ") + script.name + " | " + Ms(maxStatus) + " (" + std::to_string(reads) + " reads) | " +
           seen + " | " + Ms(stopMs) + " | " + Ms(reloadMs) + " | " + term + " |\n";
}

// The longest status read of the second peer (and the reads made, failed) while `packet` is answered.
struct TPeerReads {
    double longest = 0;
    int reads = 0, failed = 0;
    std::string Text() const {
        return Ms(longest) + " (longest of " + std::to_string(reads) + " reads, " + std::to_string(failed) +
               " failed)";
    }
};

TPeerReads PeerReadsDuring(THostRoad& road, const std::function<void()>& packet) {
    std::atomic<bool> done{false};
    TPeerReads r;
    std::thread reader([&] {
        TScptSts s{};
        while (!done) { // every read that starts while the packet is answered counts, also one it outlasts
            const auto t0 = Clock::now();
            const bool ok = road.peerStatus(&s);
            r.longest = std::max(r.longest, MsSince(t0));
            ++r.reads;
            r.failed += !ok;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    packet();
    done = true;
    reader.join();
    return r;
}

// A 16 MB script that compiles within the memory limit, compiled while a second peer reads the status;
// then loaded, and run (a run compiles the program into its fresh state again).
std::string BigCompileRow(THostRoad& road) {
    std::string text;
    text.reserve(16u << 20);
    while (text.size() + 16 < (16u << 20))
        text += "x = x + 1\n";
    text = "x = 0\n" + text;
    if (road.download(text, "big.bin") != 0)
        return "| compile of a 16 MB script | not downloaded |\n";
    VYL_SetCommPara(0, 20000000, 0); // one try, answered within 20 s
    uint8_t req[kvpkt::kPacketSize];
    int16_t st = -1;
    double answer = 0;
    const TPeerReads compile = PeerReadsDuring(road, [&] {
        const auto t0 = Clock::now();
        st = road.read(req, kvpkt::BuildCompile(req, road.compileName("big.bin")));
        answer = MsSince(t0);
    });
    int16_t loaded = -1, ran = -1;
    const TPeerReads load = PeerReadsDuring(road, [&] { loaded = road.read(req, kvpkt::BuildLoad(req, "big.bin")); });
    const TPeerReads run =
        PeerReadsDuring(road, [&] { ran = road.write(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun)); });
    StatusBefore(road, Clock::now() + std::chrono::seconds(20), [](const TScptSts& s) { return s.runSts != 2; });
    std::string term = "-";
    if (road.terminate) { // SIGTERM while a second peer's load of it compiles
        kvrt::test::CRawPeer loader;
        loader.Send(req, kvpkt::BuildLoad(req, "big.bin"));
        TScptSts s{};
        road.peerStatus(&s); // answered once the load is under way
        term = Ms(road.terminate());
    }
    return "| compile of a 16 MB script | " + std::to_string(st) + " | " + Ms(answer) + " | " + compile.Text() +
           " |\n| load of it | " + std::to_string(loaded) + " | - | " + load.Text() + " |\n| run of it | " +
           std::to_string(ran) + " | - | " + run.Text() + " |\n| SIGTERM during a load of it | - | " + term +
           " to exit | - |\n";
}

// ---- driver ---------------------------------------------------------------------------------------------

// Runs body on a fresh host in a child process and prints what it returns; a child that outlives 30 s is
// a frozen host.
void Row(const std::string& name, bool emulator, const std::function<std::string(THostRoad&)>& body) {
    int out[2];
    if (pipe(out) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string row;
        if (emulator)
            WithEmulator(body, &row);
        else
            WithInProcess(body, &row);
        ssize_t ignored = write(out[1], row.data(), row.size());
        (void)ignored;
        _exit(0);
    }
    close(out[1]);
    bool ended = false;
    for (const auto end = Clock::now() + std::chrono::seconds(30); !ended && Clock::now() < end;) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    char buf[2048];
    const ssize_t n = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    if (!ended || n <= 0)
        printf("| %s | frozen: the host was killed after 30 s |\n", name.c_str());
    else
        printf("%.*s", int(n), buf);
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool emulator = argc > 1 && std::string(argv[1]) == "emulator";
    const std::string filter = argc > 2 ? argv[2] : "";
    auto wanted = [&](const std::string& name) { return filter.empty() || name.find(filter) != std::string::npos; };
    printf("| packet | status | answer, ms | next status read, ms |\n|---|---|---|---|\n");
    for (const kvrt::test::TOddPath& odd : kvrt::test::kOddPaths)
        if (wanted(odd.name))
            Row(odd.name, emulator, [&](THostRoad& road) { return OddPathRow(road, odd); });
    if (wanted("Malformed"))
        Row("Malformed", emulator, MalformedRow);
    if (wanted("BigCompile"))
        Row("BigCompile", emulator, BigCompileRow);
    printf("\n| script | longest status read, ms | runSts/errCode seen | stop to end, ms | "
           "stop to next script run, ms | SIGTERM to exit, ms |\n|---|---|---|---|---|---|\n");
    for (const THostileScript& s : kvrt::test::kHostileScripts)
        if (wanted(s.name))
            Row(s.name, emulator, [&](THostRoad& road) { return ScriptRow(road, s); });
    return 0;
}
