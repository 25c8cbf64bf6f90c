// The 200 ms status poll: link watch, status record to every view, and the run-state handler that enables
// the debug actions and reports where a run error happened.
#include "scptviewdebug.h"

#include "ideprojectview.h"
#include "log.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QAction>
#include <QIcon>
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
            actConnect->setIcon(QIcon(":/toolbar/mcConnectOK"));
            LogNormal(QStringLiteral("控制器连接成功..."));
            connected = 1;
        }
        return;
    }
    if (!rt->Scpt_IsConnectOk()) {
        actConnect->setIcon(QIcon(":/toolbar/mcConnectErr"));
        SetRunActions(false);
        LogError(QStringLiteral("控制器断开连接..."));
        connected = 0;
        prjView->SetEditable(true);
        Output(QStringLiteral("控制器断开连接,错误") + QString::number(rt->Scpt_GetErrCode(0)));
        return;
    }
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    if (rt->Scpt_GetSts(&sts) != 0)
        return;
    emit ScptStsChanged(sts);
    UpdateRunSts(sts);
    prjView->UpdateScptSts(sts);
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
    if (!project)
        return;
    short fileIndex = -1, line = -1;
    project->DbgGetCurLine(sts.curLine, &fileIndex, &line);
    if (line < 0)
        return;
    const QString file =
        fileIndex >= 0 && fileIndex < project->sorList->size() ? project->sorList->at(fileIndex) : QString();
    Output(QStringLiteral("可能出错的位置：文件") + file + QStringLiteral(",行号：") + QString::number(line));
}
