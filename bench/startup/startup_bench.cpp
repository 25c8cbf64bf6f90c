// Korvane's start-up from process start to the painted workbench, less the pauses its start-up sequence
// prescribes. Each run is a process of its own: this program, copied into an application folder staged like
// an installation (the workbench chosen in app.cfg, simulation mode, the example project "multitask" opened
// at start), runs Korvane's own start-up (KorvaneMain) on Qt's offscreen platform with the pauses timed, and
// reports when the workbench has painted for the first time. Prints the phases of the median run: each pause
// and the work after it, the toolkit, the run-time link, the building of the workbench and its first paint.
//
// A last run then connects its simulation link (to the controller-emulator program, as the connect button
// does), stays up idle with its workbench polling the status, and reports the processor time it takes per
// minute (all its threads; the emulator is a process of its own). A second one does the same on the
// controller run-time mode, linked to the same emulator as its controller.
//
// startup_bench --child is that run; startup_bench --child --idle the idle one.
#include "benchtable.h"
#include "childprocess.h"
#include "korvaneapp.h"
#include "scptruntime.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 7;
constexpr int kIdleSettleMs = 3000; // after the first paint: the start-up's own late work ends
constexpr int kIdleMeasureMs = 30000;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the run (child)
// ---------------------------------------------------------------------------------------

// Prints "phase <name> <steady-clock seconds>" lines as the start-up passes its steps.
void Mark(const char* name) {
    printf("phase %s %.6f\n", name, Now());
}

// Processor time of the whole process (every thread), seconds.
double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of this process's threads named `name` (a QThread is named after its class), seconds.
double ThreadSeconds(const std::string& name) {
    double ticks = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm, stat;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        std::getline(std::ifstream(task.path() / "stat"), stat);
        const size_t end = stat.rfind(')');
        if (comm != name || end == std::string::npos)
            continue;
        std::istringstream in(stat.substr(end + 1));
        std::string skip;
        unsigned long long user = 0, system = 0;
        for (int field = 3; field <= 13; ++field) // state .. majflt; then utime and stime
            in >> skip;
        in >> user >> system;
        ticks += double(user + system);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Idle after the paint: connects, settles, then prints "idle <processor seconds> <wall seconds> <processor
// seconds of the simulation link's stepping thread>" and quits.
void MeasureIdle(CScptRunTime* rt) {
    if (!rt || rt->Scpt_Connect(0) != 0) {
        printf("idle connect failed\n");
        fflush(stdout);
        QCoreApplication::quit();
        return;
    }
    QTimer::singleShot(kIdleSettleMs, [] {
        const double cpu = ProcessorSeconds(), wall = Now(), stepper = ThreadSeconds("CVylSim");
        QTimer::singleShot(kIdleMeasureMs, [cpu, wall, stepper] {
            printf("idle %.6f %.6f %.6f\n", ProcessorSeconds() - cpu, Now() - wall,
                   ThreadSeconds("CVylSim") - stepper);
            fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

// Notes the first paint of the workbench's window and reports once the event loop has finished it.
class CPaintWatch : public QObject {
public:
    double paused = 0;
    bool idle = false; // stay up idle after the paint and measure
    CScptRunTime* runTime = nullptr;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_seen && obj->isWidgetType() &&
            static_cast<QWidget*>(obj)->window()->inherits("CScptViewDebug")) {
            m_seen = true;
            QTimer::singleShot(0, [this] {
                Mark("painted");
                printf("paused %.6f\n", paused);
                fflush(stdout);
                if (idle)
                    MeasureIdle(runTime);
                else
                    QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int Child(int argc, char** argv) {
    Mark("main");
    CPaintWatch watch;
    watch.idle = argc > 2 && std::string(argv[2]) == "--idle";
    TStartUpHooks hooks = TStartUpHooks::Defaults();
    const auto pause = hooks.pause;
    // Only the prescribed time is taken off: a pause first lets the event loop paint, and that work (the
    // splash, and the workbench itself in the last pause) belongs to the start-up.
    hooks.pause = [&](int ms) {
        Mark("pause");
        pause(ms);
        watch.paused += ms / 1000.0;
        Mark("resumed");
    };
    const auto makeToolkit = hooks.makeToolkit;
    hooks.makeToolkit = [&] {
        Mark("toolkit");
        CScptToolkit* tk = makeToolkit();
        Mark("toolkit-done");
        return tk;
    };
    const auto scptInit = hooks.scptInit;
    hooks.scptInit = [&](CScptRunTime* rt, int mode, int timeout, int retries) {
        Mark("runtime-link");
        watch.runTime = rt;
        const short r = scptInit(rt, mode, timeout, retries);
        Mark("workbench"); // the link is up: the chosen view is built and shown next
        return r;
    };
    return KorvaneMain(argc, argv, hooks, [&] {
        Mark("application");
        qApp->installEventFilter(&watch);
    });
}

// ---- the parent
// --------------------------------------------------------------------------------------------

// The workbench chosen and the run-time mode: 1 simulation, 0 controller.
void WriteAppCfg(const fs::path& app, int runtimeMode) {
    std::ofstream(app / "config/app.cfg") << "[AppConfig]\nAutoEnterView=2\nRuntimeMode=" << runtimeMode
                                          << "\nDevCommTimeOut=100\nDevCommRetries=2\n";
}

// An application folder of its own: the staged shipped files, this program, the workbench and the example
// project chosen.
fs::path StageAppFolder() {
    const fs::path app = fs::temp_directory_path() / ("kv-startup-" + std::to_string(getpid()));
    fs::remove_all(app);
    fs::copy(KV_APP_STAGE, app, fs::copy_options::recursive);
    for (const char* d : {"temp", "SmDisk", "project", "config/extlib"})
        fs::create_directories(app / d);
    fs::copy_file(kvbench::SelfPath(), app / "korvane");
    WriteAppCfg(app, 1);
    std::ofstream(app / "config/app.prm")
        << "[AppConfig]\nLastProject=" << (app / "example/multitask/multitask.prj").string() << "\n";
    return app;
}

struct Run {
    double beyond = -1; // seconds from the start to the painted workbench, less the pauses
    std::vector<std::pair<std::string, double>> phases;
};

// Shares of one processor while idle: the whole process and its simulation link's stepping thread.
struct IdleShares {
    double process = -1, stepper = -1;
};

Run OneRun(const fs::path& app, bool idle = false, IdleShares* idleShares = nullptr) {
    kvbench::CChildProcess child;
    const double start = Now();
    Run run;
    std::vector<std::string> args = {(app / "korvane").string(), "--child"};
    if (idle)
        args.push_back("--idle");
    if (!child.Start(args))
        return run;
    double painted = -1, paused = 0;
    for (std::string line; !(line = child.WaitLine(kIdleSettleMs + kIdleMeasureMs + 30000)).empty();) {
        std::istringstream in(line);
        std::string kind, name;
        double t = 0;
        in >> kind;
        if (kind == "phase" && in >> name >> t) {
            run.phases.emplace_back(name, t - start);
            if (name == "painted")
                painted = t;
        } else if (kind == "paused") {
            in >> paused;
        } else if (double cpu = 0, wall = 0, stepper = 0;
                   kind == "idle" && in >> cpu >> wall >> stepper && idleShares && wall > 0) {
            *idleShares = {cpu / wall, stepper / wall};
        }
    }
    child.Wait();
    if (painted > 0)
        run.beyond = painted - start - paused;
    return run;
}

void PrintPhases(const Run& run) {
    printf("phases of the median run, seconds from the start of the process:\n");
    double last = 0;
    for (const auto& [name, t] : run.phases) {
        printf("  %-14s %7.3f  (+%.3f)\n", name.c_str(), t, t - last);
        last = t;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child")
        return Child(argc, argv);
    if (!getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1); // without a display: nothing is shown, all is painted
    const fs::path app = StageAppFolder();
    OneRun(app); // warm-up: the file cache
    std::vector<Run> runs;
    std::vector<double> beyond;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(OneRun(app));
        beyond.push_back(runs.back().beyond);
    }
    IdleShares idle, idleOnEmulator;
    {
        kvbench::CChildProcess emulator;
        if (emulator.Start({KV_EMULATOR}) && !emulator.WaitLine(10000).empty()) {
            OneRun(app, true, &idle);
            WriteAppCfg(app, 0);
            OneRun(app, true, &idleOnEmulator);
        }
    }
    fs::remove_all(app);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.beyond < b.beyond; });
    PrintPhases(runs[runs.size() / 2]);
    const bool all = std::none_of(beyond.begin(), beyond.end(), [](double b) { return b < 0; });
    kvbench::ValueRow(std::string("Korvane start-up to the painted workbench, less its pauses") +
                          (all ? "" : " (a run failed)"),
                      beyond, "-", "s", kvbench::Goal::Max(1.0));
    // 0.2 % of one processor is 0.12 s a minute.
    const bool idleMeasured = idle.process >= 0;
    const char* failed = idleMeasured ? "" : " (the run failed)";
    printf("idle: %.3f %% of one processor, the stepping thread %.3f %%\n", idle.process * 100,
           idle.stepper * 100);
    kvbench::ValueRow(std::string("Korvane idle on the simulator, processor time per minute") + failed,
                      idle.process * 60, "-", "s", kvbench::Goal::Max(0.12));
    kvbench::ValueRow(std::string("  of it the simulation link's stepping thread") + failed, idle.stepper * 60,
                      "-", "s", kvbench::Goal::Max(0.012));
    // With a controller the script runs there: what is left here is the poll's own work and its exchanges.
    const bool emulatorMeasured = idleOnEmulator.process >= 0;
    printf("idle on the emulator: %.3f %% of one processor\n", idleOnEmulator.process * 100);
    kvbench::ValueRow(std::string("Korvane idle on the emulator, processor time per minute") +
                          (emulatorMeasured ? "" : " (the run failed)"),
                      idleOnEmulator.process * 60, "-", "s", kvbench::Goal::Report());
    return all && idleMeasured && emulatorMeasured ? 0 : 1;
}
