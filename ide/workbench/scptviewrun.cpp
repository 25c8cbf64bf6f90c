// The operator run view: its form, the connection step before each command, the commands, and its own
// 200 ms status read-out.
#include "scptviewrun.h"

#include "codetext.h"
#include "log.h"
#include "packet/scptpacket.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "wbask.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace {

// What each button does after the connection step, and its log lines.
struct TRunCmd {
    int code;
    short (CScptProject::*op)(QString*, CScptToolkit*);
    const char* failText;
    const char* okText;
};
// Codes 4 and 5 have no row: the emergency stop goes straight to the run time and the download
// needs a file name, so ScptRunControl handles both after this table.
const TRunCmd kRunCmds[] = {
    {1, &CScptProject::RunMe, "启动运行错误", "运行开始..."},
    {2, &CScptProject::PauseRun, "暂停运行错误", "运行暂停..."},
    {3, &CScptProject::BreakRun, "停止运行错误", "运行停止..."},
};

} // namespace

// The widgets must exist before BuildLayout places them and before the buttons are connected. The
// timer starts here, ahead of InitToolkit, so TimerUpdateSts and ScptRunControl both return early
// while toolkit is null.
CScptViewRun::CScptViewRun(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty())
        setObjectName("CScptViewRun");
    resize(783, 607);
    setWindowTitle("CScptViewRun");
    BuildWidgets();
    setStyleSheet("font: 75 11pt \"微软雅黑\";");
    BuildLayout();

    const std::pair<QPushButton*, int> buttons[] = {
        {runBtn, 1}, {pauseBtn, 2}, {stopBtn, 3}, {emgStopBtn, 4}, {downloadBtn, 5}};
    connect(browseBtn, SIGNAL(clicked(bool)), this, SLOT(ScptBinFileBsw()));
    for (const auto& b : buttons) {
        // Copied so that each lambda keeps its own number after the loop has ended: a click on
        // pauseBtn calls ScptRunControl(2).
        const int code = b.second;
        connect(b.first, &QPushButton::clicked, this, [this, code] { ScptRunControl(code); });
    }
    connected = 0;
    // Made without a parent, so the destructor has to delete it.
    stsTimer = new QTimer;
    stsTimer->setInterval(200);
    connect(stsTimer, SIGNAL(timeout()), this, SLOT(TimerUpdateSts()));
    stsTimer->start();
    showMaximized();
}

CScptViewRun::~CScptViewRun() {
    delete stsTimer;
    // Still null if InitToolkit never ran, which delete accepts.
    delete project;
}

void CScptViewRun::BuildWidgets() {
    zValue = new QLabel("0.00", this);
    zCaption = new QLabel("Z:", this);
    yValue = new QLabel("0.00", this);
    xValue = new QLabel("0.00", this);
    yCaption = new QLabel("Y:", this);
    xCaption = new QLabel("X:", this);
    gpoLabel = new QLabel("GPO:", this);
    gpiLabel = new QLabel("GPI:", this);
    spare2 = new QLineEdit(this);
    connField = new QLineEdit(this);
    spare1 = new QLineEdit(this);
    emgStopBtn = new QPushButton(QStringLiteral("急停"), this);
    stopBtn = new QPushButton(QStringLiteral("停止"), this);
    pauseBtn = new QPushButton(QStringLiteral("暂停"), this);
    runBtn = new QPushButton(QStringLiteral("运行"), this);
    browseBtn = new QPushButton("...", this);
    downloadBtn = new QPushButton(QStringLiteral("下载"), this);
    scriptFile = new QLineEdit(this);
    scriptFileCaption = new QLabel(QStringLiteral("脚本文件："), this);
    logList = new QListWidget(this);

    for (QPushButton* b : {runBtn, stopBtn, pauseBtn, emgStopBtn})
        b->setFixedSize(160, 76);
    for (QLineEdit* e : {spare2, connField, spare1})
        e->setFixedSize(80, 30);
    scriptFile->setFixedHeight(30);
}

void CScptViewRun::BuildLayout() {
    auto* buttonFrame = new QFrame(this);
    auto* buttonBox = new QVBoxLayout(buttonFrame);
    buttonBox->setSpacing(0);
    buttonBox->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {runBtn, pauseBtn, stopBtn, emgStopBtn})
        buttonBox->addWidget(b);
    // The sizes set in BuildWidgets are already in force: 160 wide and 4 x 76 = 304 high, so the
    // four buttons fill the frame without gaps.
    buttonFrame->setFixedSize(runBtn->width(), runBtn->height() * 4);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(0);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->addWidget(scriptFileCaption);
    fileRow->addWidget(scriptFile);
    fileRow->addWidget(browseBtn);
    fileRow->addWidget(downloadBtn);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(connField, 0, 0);
    grid->addWidget(spare1, 1, 0);
    grid->addWidget(spare2, 2, 0);
    grid->addWidget(xCaption, 3, 0);
    grid->addWidget(xValue, 3, 1);
    grid->addWidget(yCaption, 4, 0);
    grid->addWidget(yValue, 4, 1);
    grid->addWidget(zCaption, 5, 0);
    grid->addWidget(zValue, 5, 1);
    grid->addWidget(gpoLabel, 6, 0);
    grid->addWidget(gpiLabel, 7, 0);

    auto* mainRow = new QHBoxLayout;
    mainRow->setSpacing(20);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->addWidget(buttonFrame);
    mainRow->addLayout(grid);

    auto* root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(fileRow);
    root->addLayout(mainRow);
    root->addWidget(logList);
}

// Codes 1 to 5 are those of ScptRunControl; 6 is the browse button, which is connected to
// ScptBinFileBsw and sends no command. Any other code gives null.
QPushButton* CScptViewRun::Button(int code) const {
    switch (code) {
    case 1:
        return runBtn;
    case 2:
        return pauseBtn;
    case 3:
        return stopBtn;
    case 4:
        return emgStopBtn;
    case 5:
        return downloadBtn;
    case 6:
        return browseBtn;
    default:
        return nullptr;
    }
}

// The destructor here does not delete the toolkit, only the project made below. Both are set in
// this one call, so code that finds toolkit set may use project as well.
void CScptViewRun::InitToolkit(CScptToolkit* tk) {
    toolkit = tk;
    connect(toolkit->log, SIGNAL(LogOutput(int, QString)), this, SLOT(AddLog(int, QString)));
    project = new CScptProject;
    QString last;
    toolkit->env->GetAppData("LastProjectBinFile", &last);
    scriptFile->setText(last);
}

void CScptViewRun::ScptBinFileBsw() {
    const QString path =
        CWbAsk::OpenFile(this, QStringLiteral("打开工程文件"), ShellPath(toolkit->env->appDir, "\\project"),
                         "Project Bin Files(*.bin)");
    // A cancelled picker gives an empty path, and a handler installed in CWbAsk may name something
    // that is no file; either way the old path stays.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    scriptFile->setText(path);
    // The field is already set, so after a failed save the chosen file can still be downloaded;
    // only the path that a later InitToolkit reads back is not updated.
    if (toolkit->env->SetAppData("LastProjectBinFile", path) != 0)
        toolkit->log->AddLog(true, QStringLiteral("最近运行文件无法保存到文件：") + toolkit->env->configDir + "app.prm");
}

// True when the link was already up or has just been made. A first status that does not come in
// time still gives true, and the command is then tried all the same.
bool CScptViewRun::EnsureConnected() {
    CScptRunTime* rt = toolkit->runTime;
    if (rt->Scpt_IsConnectOk())
        return true;
    if (rt->Scpt_Connect(0) != 0) {
        toolkit->log->AddLog(true, QStringLiteral("连接错误"));
        return false;
    }
    toolkit->log->AddLog(QStringLiteral("连接到控制器"));
    WaitFirstStatus();
    return true;
}

// A fresh simulated controller takes commands only once it answers its first status: the command that
// caused the connection waits for that (bounded), instead of failing right after a successful connect.
void CScptViewRun::WaitFirstStatus() {
    TScptSts sts;
    QElapsedTimer t;
    t.start();
    // The status is asked for before the time is checked, so there is at least one try, then one
    // about every 10 ms until success or 2000 ms.
    while (toolkit->runTime->Scpt_GetSts(&sts) != 0 && t.elapsed() < kFirstStatusMs)
        QThread::msleep(10);
}

void CScptViewRun::ScptRunControl(int code) {
    if (!toolkit || !EnsureConnected())
        return;
    QString err;
    // At most one row runs: code 2 calls PauseRun, logs its result and returns before the checks
    // for 4 and 5.
    for (const TRunCmd& cmd : kRunCmds) {
        if (cmd.code != code)
            continue;
        const short r = (project->*cmd.op)(&err, toolkit);
        if (r != 0)
            toolkit->log->AddLog(QString::fromUtf8(cmd.failText), r);
        else
            toolkit->log->AddLog(QString::fromUtf8(cmd.okText));
        return;
    }
    if (code == 4) {
        // The operator's emergency stop must stop the machine, as the workbench's does.
        toolkit->runTime->Scpt_DoExtCommand(20, 0, 0, 0, 0);
        return;
    }
    if (code == 5) {
        // Read from the field, so a path typed by hand works like a picked one. Download gets the
        // full path and the bare name, for example C:/jobs/a.bin and a.bin.
        const QString binFile = scriptFile->text();
        const short r = project->Download(&err, binFile, QFileInfo(binFile).fileName(), toolkit);
        if (r != 0)
            toolkit->log->AddLog(QStringLiteral("工程文件下载错误"), r);
        else
            toolkit->log->AddLog(QStringLiteral("工程文件下载成功"));
    }
}

void CScptViewRun::AddLog(int tpe, QString msg) {
    (void)tpe;
    // The newest line goes on top.
    logList->insertItem(0, msg);
}

// The member connected holds the link state last shown, not the live one. Comparing it with
// Scpt_IsConnectOk logs a change of the link once instead of every 200 ms. A link made by
// EnsureConnected is noticed here at a later tick.
void CScptViewRun::TimerUpdateSts() {
    if (!toolkit)
        return;
    CScptRunTime* rt = toolkit->runTime;
    if (connected == 0) {
        if (rt->Scpt_IsConnectOk()) {
            connField->setText("OK");
            toolkit->log->AddLog(false, QStringLiteral("控制器连接成功..."));
            connected = 1;
        }
        // Also reached on the tick that finds the link, so positions are first read one tick
        // later.
        return;
    }
    if (!rt->Scpt_IsConnectOk()) {
        connField->setText("Not OK");
        toolkit->log->AddLog(true,
                             QStringLiteral("控制器断开连接...") + CodeText(rt->Scpt_GetErrCode(0)));
        connected = 0;
        return;
    }
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    // A failed read leaves the values last shown in place and does not count as a lost link.
    if (rt->Scpt_GetSts(&sts) != 0)
        return;
    QLabel* axes[] = {xValue, yValue, zValue};
    for (int i = 0; i < 3; ++i)
        axes[i]->setText(QString::number(sts.axisPos[i], 'f', 3));
    gpoLabel->setText(QString::asprintf("0x%X", unsigned(sts.gpo)));
    gpiLabel->setText(QString::asprintf("0x%X", unsigned(sts.gpi)));
}
