// Build of the combined script for a generated project of 50 sources of 2,000 lines each, against cat (a
// process of its own) writing the same source bytes into one file; medians of interleaved runs, and the
// peak memory.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "benchtable.h"
#include "childprocess.h"
#include "prjcfgrecords.h"
#include "scptproject.h"

namespace {

constexpr int kSources = 50;
constexpr int kLines = 2000;
constexpr int kRuns = 9;

QByteArray SourceText(int file) {
    QByteArray text;
    for (int i = 0; i < kLines; ++i) {
        switch (i % 4) {
        case 0:
            text += "Function Step" + QByteArray::number(file) + "_" + QByteArray::number(i) + "(A, B)\n";
            break;
        case 1:
            text += "    Local Pos = MC.GetPos(" + QByteArray::number(i % 8) + ") // Current Position\n";
            break;
        case 2:
            // Here the // stands inside a string, after escaped quotes, while the -- behind the
            // call starts a real comment; the line above uses // as a comment.
            text += "    Print(\"Axis \\\"X\\\" at http://Host/\" .. Pos)  -- Trace\n";
            break;
        default:
            text += "End\n";
            break;
        }
    }
    return text;
}

// The high-water mark of this process alone, in KB on Linux. It does not fall when memory is
// freed, and the cat child is not part of it.
long PeakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// cat of every source into one file.
double CatMs(const CScptProject& p, const QString& target) {
    std::vector<std::string> argv = {"/bin/cat"};
    // The sources go to cat in list order, and its output lands in the target file.
    for (const QString& name : *p.sorList)
        argv.push_back((p.prjStorePath + name).toStdString());
    return kvbench::CChildProcess::TimeRun(argv, target.toStdString()) * 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PrjSetAppFolder(dir.path() + "/app");
    CScptProject p;
    p.prjPath = dir.path();
    p.prjName = "bench";
    // The closing slash matters: file names are appended to this path by plain concatenation.
    p.prjStorePath = dir.path() + "/bench/";
    QDir().mkpath(p.prjStorePath + "config");
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    WriteMcCfg(p.prjStorePath + "config/mc.cfg", &mc);
    for (int i = 0; i < kSources; ++i) {
        const QString name = QString("src%1.sc").arg(i + 1);
        // The file is flushed and closed when f goes out of scope at the end of each pass, so
        // every source is complete before the first build.
        QFile f(p.prjStorePath + name);
        f.open(QIODevice::WriteOnly);
        f.write(SourceText(i));
        p.sorList->append(name);
    }

    // Read before the first build, since the peak can only grow and could not be told apart
    // afterwards.
    const long before = PeakKb();
    bool built = true;
    const kvbench::Paired runs = kvbench::Interleave(
        kRuns,
        [&] {
            QElapsedTimer t;
            t.start();
            // One failed build keeps built false, and the && then skips BuildMe in the remaining
            // rounds. Their times would mean nothing, so built is tested before any result is
            // printed.
            built = built && p.BuildMe(nullptr, nullptr, 0) == 0;
            return t.nsecsElapsed() / 1e6;
        },
        [&] { return CatMs(p, p.prjStorePath + "copy.bin"); });
    if (!built) {
        std::fprintf(stderr, "build failed\n");
        return 1;
    }
    // The copy written by cat holds exactly the source bytes, so its size serves as their total.
    std::printf("project build: %d sources x %d lines, %lld source bytes, %lld combined bytes\n", kSources,
                kLines, static_cast<long long>(QFile(p.prjStorePath + "copy.bin").size()),
                static_cast<long long>(QFile(p.BinFilePath()).size()));
    std::printf("peak memory %ld KB (%ld KB before the builds)\n", PeakKb(), before);
    kvbench::Row("project build, 50 x 2000 lines (cat of the sources)", runs, "ms", kvbench::Goal::Max(3.0));
    return 0;
}
