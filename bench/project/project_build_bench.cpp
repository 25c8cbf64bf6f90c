// Build of the combined script for a generated project of 50 sources of 2,000 lines each, timed against a
// plain read-and-write copy of the same source bytes; prints both medians, their ratio and the peak memory.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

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
            text += "    Print(\"Axis \\\"X\\\" at http://Host/\" .. Pos)  -- Trace\n";
            break;
        default:
            text += "End\n";
            break;
        }
    }
    return text;
}

double MedianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long PeakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Reads every source and writes their bytes into one file through a temporary file, as the build does.
qint64 PlainCopy(const CScptProject& p, const QString& target) {
    QByteArray all;
    for (const QString& name : *p.sorList) {
        QFile f(p.prjStorePath + name);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        all += f.readAll();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(all) != all.size() || !out.commit())
        return -1;
    return all.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PrjSetAppFolder(dir.path() + "/app");
    CScptProject p;
    p.prjPath = dir.path();
    p.prjName = "bench";
    p.prjStorePath = dir.path() + "/bench/";
    QDir().mkpath(p.prjStorePath + "config");
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    WriteMcCfg(p.prjStorePath + "config/mc.cfg", &mc);
    for (int i = 0; i < kSources; ++i) {
        const QString name = QString("src%1.sc").arg(i + 1);
        QFile f(p.prjStorePath + name);
        f.open(QIODevice::WriteOnly);
        f.write(SourceText(i));
        p.sorList->append(name);
    }

    const long before = PeakKb();
    std::vector<double> build, copy;
    qint64 bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (p.BuildMe(nullptr, nullptr, 0) != 0) {
            std::fprintf(stderr, "build failed\n");
            return 1;
        }
        build.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        bytes = PlainCopy(p, p.prjStorePath + "copy.bin");
        copy.push_back(t.nsecsElapsed() / 1e6);
    }
    const double b = MedianMs(build), c = MedianMs(copy);
    std::printf("project build: %d sources x %d lines, %lld source bytes, %lld combined bytes\n", kSources,
                kLines, static_cast<long long>(bytes), static_cast<long long>(QFile(p.BinFilePath()).size()));
    std::printf("build %.2f ms, plain copy %.2f ms, ratio %.2f (target <= 3)\n", b, c, b / c);
    std::printf("peak memory %ld KB (%ld KB before the builds)\n", PeakKb(), before);
    return 0;
}
