// Korvane's start-up from process start to the painted workbench, less the pauses its start-up sequence
// prescribes. Each run is a process of its own: this program, copied into an application folder staged like
// an installation (the workbench chosen in app.cfg, simulation mode, the example project "multitask" opened
// at start), runs Korvane's own start-up (KorvaneMain) on Qt's offscreen platform with the pauses timed, and
// reports when the workbench has painted for the first time. Prints the phases of the median run: each pause
// and the work after it, the toolkit, the run-time link, the building of the workbench and its first paint.
//
// startup_bench --child is that run.
#include "benchtable.h"
#include "childprocess.h"
#include "korvaneapp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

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

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the run (child)
// ---------------------------------------------------------------------------------------

// Prints "phase <name> <steady-clock seconds>" lines as the start-up passes its steps.
void Mark(const char* name) {
    printf("phase %s %.6f\n", name, Now());
}

// Notes the first paint of the workbench's window and reports once the event loop has finished it.
class CPaintWatch : public QObject {
public:
    double paused = 0;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_seen && obj->isWidgetType() &&
            static_cast<QWidget*>(obj)->window()->inherits("CScptViewDebug")) {
            m_seen = true;
            QTimer::singleShot(0, [this] {
                Mark("painted");
                printf("paused %.6f\n", paused);
                fflush(stdout);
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

// An application folder of its own: the staged shipped files, this program, the workbench and the example
// project chosen.
fs::path StageAppFolder() {
    const fs::path app = fs::temp_directory_path() / ("kv-startup-" + std::to_string(getpid()));
    fs::remove_all(app);
    fs::copy(KV_APP_STAGE, app, fs::copy_options::recursive);
    for (const char* d : {"temp", "SmDisk", "project", "config/extlib"})
        fs::create_directories(app / d);
    fs::copy_file(kvbench::SelfPath(), app / "korvane");
    std::ofstream(app / "config/app.cfg")
        << "[AppConfig]\nAutoEnterView=2\nRuntimeMode=1\nDevCommTimeOut=100\n"
           "DevCommRetries=2\n";
    std::ofstream(app / "config/app.prm")
        << "[AppConfig]\nLastProject=" << (app / "example/multitask/multitask.prj").string() << "\n";
    return app;
}

struct Run {
    double beyond = -1; // seconds from the start to the painted workbench, less the pauses
    std::vector<std::pair<std::string, double>> phases;
};

Run OneRun(const fs::path& app) {
    kvbench::CChildProcess child;
    const double start = Now();
    Run run;
    if (!child.Start({(app / "korvane").string(), "--child"}))
        return run;
    double painted = -1, paused = 0;
    for (std::string line; !(line = child.WaitLine(30000)).empty();) {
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
    fs::remove_all(app);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.beyond < b.beyond; });
    PrintPhases(runs[runs.size() / 2]);
    const bool all = std::none_of(beyond.begin(), beyond.end(), [](double b) { return b < 0; });
    kvbench::ValueRow(std::string("Korvane start-up to the painted workbench, less its pauses") +
                          (all ? "" : " (a run failed)"),
                      beyond, "-", "s", kvbench::Goal::Max(1.0));
    return all ? 0 : 1;
}
