// The 200 ms status poll: link watch, status record to every view, the controller's messages to the output
// pane (once, long lines joined again, and further records read while more output waits), and the
// run-state handler that enables the debug actions and reports where a run error happened.
#include "scptviewdebug.h"

#include "codetext.h"
#include "ideprojectview.h"
#include "log.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "kvicon.h"

#include <QAction>
#include <QElapsedTimer>
#include <QIcon>
#include <QRegularExpression>
#include <cstring>

namespace {

// What each run state does to the debug actions and the editors.
struct TRunStateRow {
    short runSts;
    bool debugRun, pause, stop, stepOver, stepInto, editable;
};
const TRunStateRow kRunStates[] = {
    {1, true, false, false, false, false, true},
    {3, true, false, false, false, false, true},
    {2, false, true, true, false, false, false},
    {4, true, false, true, true, true, false},
};

const short kForcedChange = -112;
// Records a poll reads on while the run-time says more output waits: a printing script that waits for the
// output pane goes on at a useful pace, and the tick still ends soon.
const int kOutputReadsPerPoll = 64;
const int kOutputReadMs = 20;
// Polls a run error's position waits for the run-time's own line on it, which normally comes with the
// record that reports the error.
const int kPositionWaitPolls = 5;

} // namespace

void CScptViewDebug::ForceStsRefresh() {
    lastRunSts = kForcedChange;
}

void CScptViewDebug::TimerUpdateSts() {
    if (!toolkit)
        return;
    CScptRunTime* rt = toolkit->runTime;
    if (connected == 0) {
        if (rt->Scpt_IsConnectOk()) {
            actConnect->setIcon(KvIcon(":/toolbar/mcConnectOK"));
            LogNormal(QStringLiteral("控制器连接成功..."));
            connected = 1;
        }
        return;
    }
    if (!rt->Scpt_IsConnectOk()) {
        actConnect->setIcon(KvIcon(":/toolbar/mcConnectErr"));
        SetRunActions(false);
        LogError(QStringLiteral("控制器断开连接..."));
        connected = 0;
        toldRunSts = 0;
        prjView->SetEditable(true);
        outputReader.Reset();
        Output(QStringLiteral("控制器断开连接,错误") + CodeText(rt->Scpt_GetErrCode(0)));
        return;
    }
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    if (rt->Scpt_GetSts(&sts) != 0)
        return;
    emit ScptStsChanged(sts);
    ForwardStsMessage(sts);
    ReadWaitingOutput(rt, sts);
    TellRunState(sts);
    UpdateRunSts(sts);
    if (!pendingPosition.isEmpty() && --pendingPolls <= 0) {
        Output(pendingPosition);
        pendingPosition.clear();
    }
    prjView->UpdateScptSts(sts);
}

// "文件main.sc,行号：5" for a line of the combined script, empty when no source line answers to it.
QString CScptViewDebug::SourceLine(int combinedLine) const {
    if (!project)
        return QString();
    short fileIndex = -1, line = -1;
    project->DbgGetCurLine(short(combinedLine), &fileIndex, &line);
    if (line < 0)
        return QString();
    const QString file =
        fileIndex >= 0 && fileIndex < project->sorList->size() ? project->sorList->at(fileIndex) : QString();
    return QStringLiteral("文件") + file + QStringLiteral(",行号：") + QString::number(line);
}

// "可能出错的位置：文件main.sc,行号：5", or empty.
QString CScptViewDebug::SourcePosition(int combinedLine) const {
    const QString where = SourceLine(combinedLine);
    return where.isEmpty() ? where : QStringLiteral("可能出错的位置：") + where;
}

QString CScptViewDebug::RunStateText(const TScptSts& sts) const {
    switch (sts.runSts) {
    case 1:
        return QStringLiteral("程序已停止");
    case 2:
        return QStringLiteral("程序运行中...");
    case 3:
        return QStringLiteral("程序已终止");
    case 4: {
        const QString where = SourceLine(sts.curLine);
        return where.isEmpty() ? QStringLiteral("程序已暂停") : QStringLiteral("程序暂停于") + where;
    }
    default:
        return QString();
    }
}

// The banner says the state the program is in when it starts, halts (and where) and stops. Between
// stopped states (after the connection, a download) nothing is told: the program did not run.
void CScptViewDebug::TellRunState(const TScptSts& sts) {
    const QString text = RunStateText(sts);
    const int line = sts.runSts == 4 ? sts.curLine : 0;
    if (text.isEmpty() || (sts.runSts == toldRunSts && line == toldLine))
        return;
    auto active = [](short runSts) { return runSts == 2 || runSts == 4; };
    const bool quiet = !active(sts.runSts) && !active(toldRunSts);
    toldRunSts = sts.runSts;
    toldLine = line;
    if (!quiet)
        LogNormal(text);
}

// The record's message goes to the output pane once (a line given in pieces once it is whole).
void CScptViewDebug::ForwardStsMessage(const TScptSts& sts) {
    QString text;
    if (outputReader.Read(sts, &text))
        ForwardOutput(text);
}

// The run-time's line on a run error ("run error 15: ... at line 95", a line of the combined script) is
// told as the error's source position first, then the code with its text and the run-time's words; the
// run-state handler then adds no position of its own.
void CScptViewDebug::ForwardOutput(const QString& text) {
    static const QRegularExpression runError(QStringLiteral("^run error (-?\\d+): (.*) at line (\\d+)$"));
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        const QRegularExpressionMatch m = runError.match(line);
        const QString where = m.hasMatch() ? SourcePosition(m.captured(3).toInt()) : QString();
        if (where.isEmpty())
            continue;
        line = where + QStringLiteral("，运行错误") + CodeText(m.captured(1).toInt()) + QStringLiteral("：") +
               m.captured(2);
        if (pendingPosition.isEmpty())
            runErrorTold = m.captured(3).toInt();
        pendingPosition.clear();
    }
    Output(lines.join('\n'));
}

// The records read here are told to the output pane as one message: the pane's cost is per message more
// than per line.
void CScptViewDebug::ReadWaitingOutput(CScptRunTime* rt, const TScptSts& sts) {
    QElapsedTimer spent;
    spent.start();
    QStringList texts;
    bool more = kvpkt::StsMarks(sts) & kvpkt::kStsMsgMore;
    for (int i = 0; more && i < kOutputReadsPerPoll && spent.elapsed() < kOutputReadMs; ++i) {
        TScptSts next;
        std::memset(&next, 0, sizeof next);
        if (rt->Scpt_GetSts(&next) != 0)
            break;
        QString text;
        if (outputReader.Read(next, &text))
            texts << text;
        more = kvpkt::StsMarks(next) & kvpkt::kStsMsgMore;
    }
    if (!texts.isEmpty())
        ForwardOutput(texts.join('\n'));
}

void CScptViewDebug::UpdateRunSts(TScptSts& sts) {
    if (sts.runSts == lastRunSts)
        return;
    lastRunSts = sts.runSts;
    const TRunStateRow* row = nullptr;
    for (const TRunStateRow& r : kRunStates)
        if (r.runSts == sts.runSts)
            row = &r;
    if (!row)
        return;
    actDebugRun->setEnabled(row->debugRun);
    actPause->setEnabled(row->pause);
    actStop->setEnabled(row->stop);
    actStepOver->setEnabled(row->stepOver);
    actStepInto->setEnabled(row->stepInto);
    prjView->SetEditable(row->editable);

    if ((sts.runSts != 1 && sts.runSts != 3) || sts.errCode == 0)
        return;
    LogCode(QStringLiteral("运行错误:"), sts.errCode);
    const QString where = SourcePosition(sts.curLine);
    if (where.isEmpty() || runErrorTold == sts.curLine) {
        runErrorTold = 0;
        return;
    }
    pendingPosition = where;
    pendingPolls = kPositionWaitPolls;
}
