// Download of the combined script and the run and debug commands, through the toolkit's run-time. Compile
// and load errors at a combined-script line are reported at their source file and line.
#include "log.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>

namespace {

constexpr short kErrNoToolkit = 20078; // the toolkit or its run-time is missing
constexpr short kSubStepInto = 5, kSubSetBp = 6, kSubStepOver = 7, kSubRemoveBp = 8;
constexpr short kSubTakeTaskCfg = 13, kSubTakeMcCfg = 14;
constexpr int kStsTextSize = int(sizeof(TScptSts::text));

CScptRunTime* RunTimeOf(CScptToolkit* tk) {
    return tk ? tk->runTime : nullptr;
}

// The run-time's message of a status record: it starts after the watch text and its NUL. Only a text that
// lies wholly inside the record is read (a shorter tail is cut at the record's end).
QString MessageOf(const TScptSts& sts) {
    if (sts.msgLen <= 0 || sts.watchLen < 0 || sts.watchLen >= kStsTextSize - 1)
        return QString();
    const int start = sts.watchLen + 1;
    const int len = std::min<int>(sts.msgLen, kStsTextSize - start);
    const char* p = sts.text + start;
    const int n = int(strnlen(p, size_t(len)));
    return QString::fromLatin1(p, n);
}

// The line number written after "at line " in a run-time message, or 0.
int AtLineNumber(const QString& msg) {
    const int at = msg.indexOf(QLatin1String("at line"));
    if (at < 0)
        return 0;
    int end = at + 8;
    while (end < msg.size() && msg[end] != QLatin1Char(' ') && msg[end] != QLatin1Char('\r') &&
           msg[end] != QLatin1Char('\n'))
        ++end;
    return msg.mid(at + 8, end - (at + 8)).toInt();
}

// The message without its closing " at line <n>": n counts lines of the combined script, which the place
// in front of it already names as a source line.
QString WithoutCombinedLine(QString msg) {
    static const QRegularExpression atLine(QStringLiteral(" at line \\d+(?=\\r?\\n|$)"));
    msg.remove(atLine);
    return msg.trimmed();
}

} // namespace

// "<prefix>：文件<source>,行号：<line>" when the combined line lies in a source, else "<prefix>" with the
// code (or alone when code is below 0); a detail follows either after "：".
void CScptProject::ReportMapped(CScptToolkit* tk, const QString& prefix, int binLine, int code,
                                const QString& detail) {
    if (!tk || !tk->log)
        return;
    const QString tail = detail.isEmpty() ? QString() : QStringLiteral("：") + detail;
    short file = -1, line = -1;
    DbgGetCurLine(binLine, &file, &line);
    if (file >= 0 && file < sorList->size())
        tk->log->AddOutput(prefix + QStringLiteral("：文件") + sorList->at(file) + QStringLiteral(",行号：") +
                           QString::number(line) + tail);
    else if (code >= 0)
        tk->log->AddOutput(prefix + tail, code);
    else
        tk->log->AddOutput(prefix + tail);
}

// Pre-compile errors are reported, not returned: the download goes on.
void CScptProject::ReportPreCompile(CScptToolkit* tk, short r, const TScptSts& sts) {
    if (!tk || !tk->log)
        return;
    const QString preErr = QStringLiteral("程序预编译错误");
    const QString msg = MessageOf(sts);
    // A filled record carries the compile's own code; otherwise the failure is the one of the request (an
    // empty record's code 0 would read as success).
    const int code = r == 1 ? sts.errCode : r;
    if (sts.errLine > 0) {
        ReportMapped(tk, preErr, sts.errLine, r);
        if (!msg.isEmpty())
            tk->log->AddOutput(msg);
        return;
    }
    if (!msg.isEmpty())
        tk->log->AddOutput(msg);
    const int line = AtLineNumber(msg);
    if (line > 0)
        ReportMapped(tk, preErr, line, r);
    tk->log->AddOutput(preErr, code);
}

short CScptProject::Download(QString* err, CScptToolkit* tk) {
    return Download(err, BinFilePath(), prjName + QStringLiteral(".bin"), tk);
}

short CScptProject::Download(QString* /*err*/, QString binFile, QString targetName, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    if (!rt)
        return kErrNoToolkit;
    if (!QFileInfo(binFile).isFile())
        return kPrjErrNoBinFile;
    if (rt->Scpt_GetRtMode() == 1) {
        if (tk->env)
            targetName = tk->env->smDiskDir + prjName + QStringLiteral(".bin");
    } else {
        TScptSts sts;
        std::memset(&sts, 0, sizeof sts);
        const short r = rt->Scpt_BuildBin(binFile, &sts);
        if (r != 0) {
            // The record holds the compile's status only when the compile failed and it could be read.
            if (r != 1)
                std::memset(&sts, 0, sizeof sts);
            ReportPreCompile(tk, r, sts);
        }
    }

    const short rd = rt->Scpt_DownloadFile(binFile, targetName);
    if (rd != 0)
        return rd;
    const short r2 = rt->Scpt_UpdateBinFile(targetName);
    if (r2 != 0) {
        TScptSts sts;
        std::memset(&sts, 0, sizeof sts);
        // The record's message is the compiler's own words; it is read here once, so it is told here too.
        if (rt->Scpt_GetSts(&sts) == 0) {
            const QString msg = MessageOf(sts);
            if (sts.errLine > 0)
                ReportMapped(tk, QStringLiteral("程序下载错误"), sts.errLine, -1, WithoutCombinedLine(msg));
            else if (!msg.isEmpty())
                tk->log->AddOutput(msg);
        }
        return r2;
    }
    if (taskCfgSent == 0) {
        taskCfgSent = 1;
        const short r = rt->Scpt_RunControl(kSubTakeTaskCfg, 0, 0);
        if (r != 0)
            return r;
    }
    if (mcCfgSent == 0) {
        mcCfgSent = 1;
        const short r = rt->Scpt_RunControl(kSubTakeMcCfg, 0, 0);
        if (r != 0)
            return r;
    }
    return kPrjOk;
}

short CScptProject::RunMe(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_Run(0) : kErrNoToolkit;
}

short CScptProject::DebugMe(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_Run(1) : kErrNoToolkit;
}

short CScptProject::PauseRun(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_Stop(0) : kErrNoToolkit;
}

short CScptProject::BreakRun(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_Stop(1) : kErrNoToolkit;
}

short CScptProject::DbgStepInto(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_RunControl(kSubStepInto, 0, 0) : kErrNoToolkit;
}

short CScptProject::DbgStepOver(QString*, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_RunControl(kSubStepOver, 0, 0) : kErrNoToolkit;
}

short CScptProject::DbgSetBp(int file, int line, QString*, CScptToolkit* tk) {
    int bin = -1;
    if (file >= -32768 && file <= 32767 && line >= -32768 && line <= 32767)
        DbgGetBinLine(short(file), short(line), &bin);
    if (bin < 0)
        return 0;
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_RunControl(kSubSetBp, bin - 1, 0) : kErrNoToolkit;
}

short CScptProject::DbgRemoveBp(int file, int line, QString*, CScptToolkit* tk) {
    int bin = -1;
    if (file >= -32768 && file <= 32767 && line >= -32768 && line <= 32767)
        DbgGetBinLine(short(file), short(line), &bin);
    if (bin < 0)
        return short(bin);
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_RunControl(kSubRemoveBp, bin - 1, 0) : kErrNoToolkit;
}

short CScptProject::DbgSetWatchVarList(char* list, CScptToolkit* tk) {
    CScptRunTime* rt = RunTimeOf(tk);
    return rt ? rt->Scpt_SetWatchVarList(list) : kErrNoToolkit;
}
