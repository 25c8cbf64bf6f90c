// One example a line, "name:shown text"; a line without ":" uses the whole line for both. The project is
// looked for beside the application folder first (a development tree), then inside it. An installed suite's
// examples are read only: the chosen one is copied into the user's project folder (once) and opened there,
// so that building it writes nothing below the installation.
#include "examplebswdlg.h"

#include "kvsavefile.h"
#include "log.h"
#include "scptenv.h"
#include "scpttoolkit.h"
#include "shellpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

CExampleBswDlg::CExampleBswDlg(QWidget* parent) : QDialog(parent) {}

void CExampleBswDlg::InitUi(CScptToolkit* tk) {
    toolkit = tk;
    if (!list) {
        list = new QListWidget;
        list->setObjectName("listExamples");
        closeBtn = new QPushButton("关闭");
        closeBtn->setObjectName("btnClose");
        openBtn = new QPushButton("打开例程");
        openBtn->setObjectName("btnOpen");
        auto* row = new QHBoxLayout;
        row->addWidget(closeBtn);
        row->addWidget(openBtn);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list);
        layout->addLayout(row);
        setMinimumSize(900, 400);
        setWindowTitle(QStringLiteral("例程浏览")); // without one the window manager shows the program's name
        setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
        connect(openBtn, SIGNAL(clicked()), this, SLOT(SaveClicked()));
        connect(closeBtn, SIGNAL(clicked()), this, SLOT(close()));
        connect(list, SIGNAL(doubleClicked(const QModelIndex)), this, SLOT(TreeViewDbEdit(QModelIndex)));
    }
    LoadList();
}

void CExampleBswDlg::LoadList() {
    prjFile.clear();
    names.clear();
    list->clear();
    if (!toolkit || !toolkit->env)
        return;
    // Only a small regular file is read (a FIFO would block the window for good); a damaged list is named
    // and the list stays empty.
    const QString path = ShellPath(toolkit->env->shareDir, "\\Data\\example.list");
    QByteArray bytes;
    const KvRead r = KvReadFile(path, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok) {
        if (r != KvRead::Missing && toolkit->log)
            toolkit->log->AddLog(true, KvUnreadableText(QStringLiteral("例程列表文件"), path, r));
        return;
    }
    QTextStream in(&bytes, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const int colon = line.indexOf(':');
        names.append(colon < 0 ? line : line.left(colon));
        list->addItem(colon < 0 ? line : line.mid(colon + 1));
    }
}

namespace {

// Copies the folder `from` into `to` whole; false (and `to` left out) when any file could not be copied.
bool CopyFolder(const QString& from, const QString& to) {
    const QString partial = to + QStringLiteral(".part");
    QDir(partial).removeRecursively();
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = partial + '/' + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || KvCopyFile(file, target) != KvSave::Ok) {
            QDir(partial).removeRecursively();
            return false;
        }
    }
    return QDir().rename(partial, to);
}

} // namespace

void CExampleBswDlg::Choose(int row) {
    const QString& name = names.at(row);
    const QString appDir = toolkit && toolkit->env ? toolkit->env->shareDir : QString();
    const QString beside = ShellPath(appDir, "..\\example\\" + name + "\\" + name + ".prj");
    prjFile = QFile::exists(beside) ? beside : ShellPath(appDir, "\\example\\" + name + "\\" + name + ".prj");
    CScptEnv* env = toolkit && toolkit->env ? toolkit->env : nullptr;
    if (env && env->shareDir != env->appDir && prjFile.startsWith(env->shareDir)) {
        const QString mine = env->appDir + QStringLiteral("project/") + name;
        if (QFileInfo::exists(mine) || CopyFolder(QFileInfo(prjFile).absolutePath(), mine))
            prjFile = mine + '/' + name + QStringLiteral(".prj");
    }
    accept();
}

void CExampleBswDlg::SaveClicked() {
    const int row = list ? list->currentRow() : -1;
    if (row < 0 || row >= names.size()) {
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(QString("请选择需要打开的例程"), 0);
        return;
    }
    Choose(row);
}

void CExampleBswDlg::TreeViewDbEdit(QModelIndex) {
    const int row = list ? list->currentRow() : -1;
    if (row >= 0 && row < names.size())
        Choose(row);
}
