// The modal editors of the project: properties, controller configuration, tasks and the HMI register map.
// They run in the dialog frame; the project changes only when the dialog was accepted.
#include "dlgcontain.h"
#include "prjhmieditor.h"
#include "prjpaths.h"
#include "scptprjcfgedit.h"
#include "scptprjpropdlg.h"
#include "scptprjtaskedit.h"
#include "scptproject.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
CScptProject::ModalRunner& Runner() {
    static CScptProject::ModalRunner runner;
    return runner;
}
} // namespace

void CScptProject::SetModalRunner(ModalRunner runner) {
    Runner() = std::move(runner);
}

int CScptProject::RunModal(QDialog* dlg) {
    return Runner() ? Runner()(dlg) : dlg->exec();
}

short CScptProject::PrjNew(QString dir, CScptProject* p) {
    if (!p)
        return kPrjErrNewCancel;
    p->InitPrjSection();
    p->prjPath = dir;
    // The offered texts speak the UI's language; the name stays a plain file name, since it also names the
    // run file on the controller's disk.
    p->prjDesc = QStringLiteral("新建的脚本工程");
    p->prjAuthor = QStringLiteral("作者");
    // The form shows the time of creation, not the epoch; the project made on disk keeps its own.
    p->crtTime = p->modTime = QDateTime::currentMSecsSinceEpoch();
    CDlgContain frame;
    CScptPrjPropDlg prop;
    prop.InitProp(p, false);
    frame.SetWidget(&prop);
    frame.setWindowTitle(QStringLiteral("工程属性"));
    RunModal(&frame);
    if (prop.IsAccepted() != 1)
        return kPrjErrNewCancel;
    prop.CommitProp(p);
    return NewPrjBase(p);
}

short CScptProject::PrjPropEdit(bool isNew) {
    CDlgContain frame;
    CScptPrjPropDlg prop;
    prop.InitProp(this, !isNew);
    frame.SetWidget(&prop);
    frame.setWindowTitle(QStringLiteral("工程属性"));
    RunModal(&frame);
    if (prop.IsAccepted() != 1)
        return 0;
    // The form's values go to a scratch project first: this one changes only once the move succeeded.
    CScptProject edited;
    edited.prjName = prjName;
    edited.prjDesc = prjDesc;
    edited.prjAuthor = prjAuthor;
    prop.CommitProp(&edited);
    return ApplyProperties(edited.prjName, edited.prjDesc, edited.prjAuthor);
}

short CScptProject::PrjMcCfgEdit() {
    CDlgContain frame;
    CScptPrjCfgEdit edit;
    edit.InitCfg(this);
    frame.SetWidget(&edit);
    frame.setWindowTitle(QStringLiteral("控制器配置"));
    RunModal(&frame);
    if (edit.IsAccepted() == 1)
        mcCfgSent = 0;
    return kPrjOk;
}

short CScptProject::PrjTaskEdit() {
    CDlgContain frame;
    CScptPrjTaskEdit edit;
    edit.InitTasks(this);
    frame.SetWidget(&edit);
    frame.setWindowTitle(QStringLiteral("任务配置"));
    RunModal(&frame);
    if (edit.IsAccepted() == 1)
        taskCfgSent = 0;
    return kPrjOk;
}

short CScptProject::PrjHMIEdit(bool) {
    CPrjHMIEditor editor;
    editor.LoadHmiCfg(PrjStoreOf(prjPath, prjName) + QStringLiteral("config/hmi.cfg"));
    RunModal(&editor);
    return kPrjOk;
}

short CScptProject::ApplyProperties(const QString& name, const QString& desc, const QString& author) {
    if (!IsValidName(name))
        return kPrjErrLoadName;
    const QString oldName = prjName;
    const QString oldPrjFile = PrjFilePath();
    const QString oldStore = PrjStoreOf(prjPath, oldName);
    const QString newStore = PrjStoreOf(prjPath, name);
    const bool renamed = name != oldName;

    if (renamed) {
        const QString newPrjFile = PrjFileOf(prjPath, name);
        if (QFileInfo::exists(QDir::cleanPath(newStore)) || QFileInfo::exists(newPrjFile))
            return kPrjErrNewCancel; // another project of that name is never overwritten
        const bool moved = QFileInfo::exists(QDir::cleanPath(oldStore))
                               ? QDir().rename(QDir::cleanPath(oldStore), QDir::cleanPath(newStore))
                               : QDir().mkpath(newStore);
        if (!moved || !QFileInfo(QDir::cleanPath(newStore)).isDir())
            return kPrjErrSaveWrite;
    }

    const QString keepName = prjName, keepDesc = prjDesc, keepAuthor = prjAuthor, keepStore = prjStorePath;
    prjName = name;
    prjDesc = desc;
    prjAuthor = author;
    prjStorePath = newStore;
    const short saved = PrjSave(prjPath);
    if (saved != kPrjOk) {
        // Put everything back as it was: the old project file still describes the old folder.
        if (renamed)
            QDir().rename(QDir::cleanPath(newStore), QDir::cleanPath(oldStore));
        prjName = keepName;
        prjDesc = keepDesc;
        prjAuthor = keepAuthor;
        prjStorePath = keepStore;
        return saved;
    }
    taskCfgSent = 0;
    mcCfgSent = 0;
    if (renamed)
        QFile::remove(oldPrjFile);
    QFile::remove(newStore + oldName + QStringLiteral(".bin"));
    return 1;
}
