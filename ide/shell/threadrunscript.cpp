// The two series, as a table: mode 1 prints the controller's four status pages, mode 2 its network and
// memory state. A failure does not stop the series.
#include "threadrunscript.h"

#include "codetext.h"
#include "log.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>

namespace {

struct TSeriesStep {
    int mode;
    const char* command;
    const char* failPrefix;
};

const TSeriesStep kSeries[] = {
    {1, "mc.debugprintsts(1);", "执行出错1:"}, {1, "mc.debugprintsts(2);", "执行出错2:"},
    {1, "mc.debugprintsts(3);", "执行出错3:"}, {1, "mc.debugprintsts(4);", "执行出错4:"},
    {2, "mc.netinfo();", "执行出错1:"},        {2, "meminfo();", "执行出错2:"},
};

} // namespace

QThreadRunScript::QThreadRunScript() : QThread(nullptr) {}

QThreadRunScript::~QThreadRunScript() {
    requestInterruption();
    wait();
}

void QThreadRunScript::Init(CScptToolkit* tk, int m) {
    toolkit = tk;
    mode = m;
}

void QThreadRunScript::run() {
    if (!toolkit || !toolkit->runTime)
        return;
    for (const TSeriesStep& step : kSeries) {
        if (step.mode != mode)
            continue;
        if (isInterruptionRequested())
            return;
        QByteArray command(step.command); // the call takes a writable, NUL-terminated copy
        const short r = toolkit->runTime->Scpt_ShellExe(command.data());
        if (r != 0 && toolkit->log)
            toolkit->log->AddOutput(QString::fromUtf8(step.failPrefix) + CodeText(r));
        Pause();
    }
}

// The pause is slept in short slices so that a stop request never waits for a whole interval.
void QThreadRunScript::Pause() {
    QElapsedTimer t;
    t.start();
    while (!isInterruptionRequested() && t.elapsed() < intervalMs)
        msleep(static_cast<unsigned long>(std::min<qint64>(10, intervalMs - t.elapsed())));
}
