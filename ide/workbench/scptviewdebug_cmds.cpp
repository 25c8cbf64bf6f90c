// The project, build, run and debug commands of the workbench: thin sequences over the project and the
// run-time with fixed guards and log lines.
#include "scptviewdebug.h"

#include "codetext.h"
#include "examplebswdlg.h"
#include "ideprojectview.h"
#include "kvsavefile.h"
#include "log.h"
#include "msgboxseam.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "shellseam.h"
#include "toolsviewdebug.h"
#include "wbask.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <memory>

void CScptViewDebug::LogPlain(const QString& text) {
    toolkit->log->AddLog(text);
}
void CScptViewDebug::LogNormal(const QString& text) {
    toolkit->log->AddLog(false, text);
}
void CScptViewDebug::LogError(const QString& text) {
    toolkit->log->AddLog(true, text);
}
void CScptViewDebug::LogCode(const QString& text, int code) {
    toolkit->log->AddLog(text, code);
}
void CScptViewDebug::Output(const QString& text) {
    toolkit->log->AddOutput(text);
}

// What failed, its code with the code's text, and the words the call gave, if any.
static QString FailureText(const QString& what, int code, const QString& words) {
    return what + CodeText(code) + (words.isEmpty() ? QString() : QStringLiteral("，") + words);
}

bool CScptViewDebug::NeedsProject() {
    if (project)
        return true;
    LogError(QStringLiteral("请先新建或者打开工程..."));
    return false;
}

// The same check in both run-time modes: the poll's view of the link and the run-time's own, so a
// disconnect the poll has not seen yet also counts.
bool CScptViewDebug::NeedsConnection() {
    if (connected && toolkit->runTime->Scpt_IsConnectOk())
        return true;
    LogError(QStringLiteral("请先连接控制器..."));
    return false;
}

// A replaced project stays alive: the panes may still point at it until they are handed the new one.
static CScptProject* Replace(CScptProject*& current, QList<CScptProject*>& old) {
    if (current)
        old.append(current);
    current = new CScptProject;
    return current;
}

void CScptViewDebug::OnPrjOpened() {
    savedPrj.Take(project);
    EnablePrjActions(true);
    prjView->BuildPrjTree(project);
}

void CScptViewDebug::onBswExample() {
    CExampleBswDlg dlg(this);
    dlg.InitUi(toolkit);
    if (CShellModal::Exec(&dlg) != 1)
        return;
    QString file;
    dlg.GetPrjFile(file);
    if (!file.isEmpty() && QFileInfo::exists(file))
        LoadPrj(file);
}

void CScptViewDebug::NewPrj() {
    const QString folder =
        CWbAsk::Folder(this, QStringLiteral("新建工程"), ShellPath(toolkit->env->appDir, "\\project"));
    if (folder.isEmpty())
        return;
    prjView->SaveAllSor();
    CScptProject* p = Replace(project, oldProjects);
    // The new project fills itself: the dialog's values go into this object.
    if (p->PrjNew(folder, p) != 0)
        return;
    CPrjSnapshot onDisk; // the template source is listed in memory only, until the project is saved
    onDisk.Take(p);
    p->PrjAddFile(ShellPath(toolkit->env->shareDir, "\\template\\main.sc"), 1);
    bool readOnly = false;
    LockProject(*p, &readOnly);
    prjView->SetProjectReadOnly(readOnly);
    OnPrjOpened();
    savedPrj = onDisk;
}

void CScptViewDebug::OpenPrj() {
    const QString file =
        CWbAsk::OpenFile(this, QStringLiteral("打开工程"), ShellPath(toolkit->env->appDir, "\\project"),
                         "Project Files(*.prj)");
    LoadPrj(file);
}

void CScptViewDebug::LoadPrj(QString fileName) {
    if (fileName.isEmpty())
        return;
    prjView->SaveAllSor(); // the next project's tree reloads every editor: unsaved edits would be lost
    // A project file that cannot be read is never opened: a save would write the part read over the whole.
    // The project open before stays the current one.
    auto p = std::make_unique<CScptProject>();
    QString why;
    const short r = p->PrjLoad(fileName, &why);
    if (r != 0) {
        LogError(QStringLiteral("工程文件无法读取：") + QDir::toNativeSeparators(fileName) +
                 (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
        return;
    }
    bool readOnly = false;
    if (!LockProject(*p, &readOnly))
        return;
    if (project)
        oldProjects.append(project); // the panes may still point at it until they get the new one
    project = p.release();
    prjView->SetProjectReadOnly(readOnly);
    OnPrjOpened();
}

bool CScptViewDebug::LockProject(const CScptProject& p, bool* readOnly) {
    *readOnly = false;
    const QString name = QDir::cleanPath(p.prjStorePath + "/" + kPrjLockName);
    if (prjLock && prjLock->IsHeld() && prjLock->Path() == name)
        return true; // this instance has it already
    auto lock = std::make_unique<CKvHolderLock>(name);
    const CKvHolderLock::Result r = lock->Take();
    if (r != CKvHolderLock::HeldElsewhere) {
        // A folder that takes no lock file (read-only) has no other writer to lose work to through us.
        prjLock = r == CKvHolderLock::Taken ? std::move(lock) : nullptr;
        return true;
    }
    const auto answer = CMsgBoxSeam::Show(
        this, {QMessageBox::Question, QStringLiteral("工程已打开"),
               QStringLiteral("工程已在另一个实例中打开：\n%1\n是否以只读方式打开？")
                   .arg(QDir::toNativeSeparators(p.PrjFilePath())),
               QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return false;
    *readOnly = true;
    prjLock.reset();
    return true;
}

bool CScptViewDebug::RefuseReadOnly() {
    if (!prjView->IsProjectReadOnly())
        return false;
    LogError(QStringLiteral("工程以只读方式打开，不能保存：") + QDir::toNativeSeparators(project->PrjFilePath()));
    return true;
}

void CScptViewDebug::SavePrj() {
    if (!NeedsProject() || RefuseReadOnly())
        return;
    SaveProjectAndSources();
}

bool CScptViewDebug::SaveProjectAndSources() {
    const bool sourcesSaved = prjView->SaveAllSor();
    const short r = project->PrjSave(project->prjPath);
    if (r != 0) {
        LogCode(QStringLiteral("保存工程错误："), r); // the project file on disk is still the previous one
        return false;
    }
    savedPrj.Take(project);
    RememberProject();
    return sourcesSaved;
}

bool CScptViewDebug::HasUnsavedChanges() const {
    return (prjView && prjView->IsAnyModified()) || savedPrj.Differs(project);
}

// Stores the current project as the one to open next time; a settings file that cannot be written is said.
void CScptViewDebug::RememberProject() {
    if (toolkit->env->SetAppData("LastProject", ShellPath(project->prjPath, "\\" + project->prjName + ".prj")) != 0)
        LogError(QStringLiteral("最近工程无法保存到文件：") + toolkit->env->configDir + "app.prm");
}

void CScptViewDebug::SaveAsPrj() {
    if (!NeedsProject())
        return;
    const QString chosen =
        CWbAsk::Folder(this, QStringLiteral("另存为工程"), ShellPath(toolkit->env->appDir, "\\project"));
    if (chosen.isEmpty())
        return;
    const QString name = project->prjName;
    const QString newContent = ShellPath(chosen, "\\" + name + "\\");
    // The workbench moves to the copy only when all of it is there; otherwise it stays on the original.
    if (!CopyFolder(project->prjStorePath, newContent, true) ||
        KvCopyFile(ShellPath(project->prjPath, "\\" + name + ".prj"), ShellPath(chosen, "\\" + name + ".prj")) !=
            KvSave::Ok) {
        LogError(QStringLiteral("工程另存失败：") + chosen);
        return;
    }
    project->prjPath = chosen;
    project->prjStorePath = newContent;
    const short r = project->PrjSave(chosen);
    if (r != 0)
        LogCode(QStringLiteral("保存工程错误："), r); // the copied project file stands
    project->PrjLoad(ShellPath(chosen, "\\" + name + ".prj"));
    bool readOnly = false;
    prjView->SetProjectReadOnly(!LockProject(*project, &readOnly) || readOnly);
    OnPrjOpened();
    RememberProject();
}

bool CScptViewDebug::CopyFolder(const QString& source, const QString& target, bool overwrite) {
    QDir targetDir(target);
    if (!targetDir.exists() && !QDir().mkpath(target))
        return false;
    // Onto itself there is nothing to copy (removing the "old" copy would delete the source); a target
    // inside the source is not copied into itself again.
    const QString canonicalTarget = QDir(target).canonicalPath();
    if (QDir(source).canonicalPath() == canonicalTarget)
        return true;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if ((entry.isDir() && entry.canonicalFilePath() == canonicalTarget) || entry.fileName() == kPrjLockName)
            continue;
        const QString dest = target + "/" + entry.fileName();
        if (entry.isDir()) {
            if (!CopyFolder(entry.filePath(), dest, overwrite))
                return false;
            continue;
        }
        // A file of the same name is replaced only by a complete copy.
        if ((!overwrite && QFileInfo::exists(dest)) || KvCopyFile(entry.filePath(), dest) != KvSave::Ok)
            return false;
    }
    return true;
}

void CScptViewDebug::BuildPrj() {
    if (!NeedsProject())
        return;
    SavePrj();
    const short encrypted = actEncrypt->isChecked() ? 1 : 0;
    DevCmd(4);
    QString text;
    short r = project->BuildMe(&text, toolkit, encrypted);
    if (r != 0) {
        LogCode(QStringLiteral("预编译错误："), r);
        return;
    }
    LogNormal(QStringLiteral("预编译完成..."));
    // The in-process simulator would take the download even while the IDE shows itself disconnected.
    if (!NeedsConnection())
        return;
    r = toolkit->runTime->Scpt_RunControl(16, 1, 0);
    if (r != 0) {
        LogCode(QStringLiteral("进入Debug模式错误："), r);
        return;
    }
    r = project->Download(&text, toolkit);
    if (r != 0) {
        TScptSts sts;
        std::memset(&sts, 0, sizeof sts);
        // A status without a run error says nothing about this failure: the download's own code is shown.
        if (toolkit->runTime->Scpt_GetSts(&sts) == 0 && sts.errCode != 0)
            LogCode(QStringLiteral("编译下载错误："), sts.errCode);
        else
            LogCode(QStringLiteral("编译下载错误："), r);
        return;
    }
    LogNormal(QStringLiteral("下载完成..."));
    prjView->DebugBpCmd(11);
    ForceStsRefresh();
}

void CScptViewDebug::RunPrj() {
    if (!NeedsProject() || !NeedsConnection())
        return;
    QString text;
    const short r = project->RunMe(&text, toolkit);
    if (r != 0)
        LogError(FailureText(QStringLiteral("运行失败："), r, text));
    else
        LogNormal(QStringLiteral("开始运行..."));
}

void CScptViewDebug::DebugPrj() {
    if (!NeedsProject() || !NeedsConnection())
        return;
    QString text;
    const short r = project->DebugMe(&text, toolkit);
    if (r != 0) {
        LogError(FailureText(QStringLiteral("调试运行失败："), r, text));
        return;
    }
    watchView->EmitWatchVarList();
    LogNormal(QStringLiteral("开始调试运行..."));
}

void CScptViewDebug::StopPrj() {
    if (!NeedsProject())
        return;
    QString text;
    const short r = project->PauseRun(&text, toolkit);
    if (r != 0)
        LogError(QStringLiteral("暂停错误：") + CodeText(r));
}

void CScptViewDebug::BreakPrj() {
    if (!NeedsProject())
        return;
    QString text;
    const short r = project->BreakRun(&text, toolkit);
    if (r != 0)
        LogError(QStringLiteral("停止错误：") + CodeText(r));
}

void CScptViewDebug::DebugStepOver() {
    if (!NeedsProject())
        return;
    QString text;
    const short r = project->DbgStepOver(&text, toolkit);
    if (r != 0)
        LogError(QStringLiteral("单步跳过错误：") + CodeText(r));
}

void CScptViewDebug::DebugStepInto() {
    if (!NeedsProject())
        return;
    QString text;
    const short r = project->DbgStepInto(&text, toolkit);
    if (r != 0)
        LogError(QStringLiteral("单步错误：") + CodeText(r));
}

void CScptViewDebug::WatchVarChanged(QString varList) {
    if (!NeedsProject() || !NeedsConnection())
        return;
    QByteArray bytes = varList.toLatin1();
    project->DbgSetWatchVarList(bytes.data(), toolkit);
}

void CScptViewDebug::DebugBpCmd(int bpCmd) {
    if (!NeedsProject())
        return;
    prjView->DebugBpCmd(bpCmd);
}
