// Console line, completion, history and the stored last command ("ShellLastCommand_String").
#include "toolsviewshell.h"

#include "log.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "uiassistscpt.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Sends one typed statement to the controller and remembers what was accepted. Init loads the
// library function names, hooks up completion and restores the stored command; it has to run
// before the Enter key sends anything from the command line. A statement passes through
// SendShellCmd, which normalises it, checks its length, runs it and only then stores it and adds
// it to the history. funNames and funDescs share one index, which is how a highlighted completion
// finds its description.
const char* kLastCommandUnit = "ShellLastCommand_String";
} // namespace

CToolsViewShell::CToolsViewShell(QWidget* parent) : CToolsViewParent(parent) {
    // What the view's empty designer form sets.
    if (objectName().isEmpty())
        setObjectName("CToolsViewShell");
    resize(400, 300);
    setWindowTitle("CToolsViewShell");
    setMaximumHeight(250);
    setStyleSheet("font: 75 11pt \"微软雅黑\"");

    commandEdit = new QLineEdit("mc.setdo(1,0)", this);
    commandEdit->setObjectName("commandEdit");
    auto* sendBtn = new QPushButton("执行", this);
    sendBtn->setObjectName("btnSend");
    sendBtn->setFixedSize(50, 28);
    connect(sendBtn, &QPushButton::clicked, this, &CToolsViewShell::SendShellCmd);
    infoEdit = new QTextEdit("...", this);
    infoEdit->setObjectName("infoEdit");
    infoEdit->setReadOnly(true);
    infoEdit->setEnabled(false);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(commandEdit);
    row->addWidget(sendBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(infoEdit);
    layout->addLayout(row);
}

QString CToolsViewShell::GetCaption() {
    return "控制台";
}

short CToolsViewShell::Init(CScptToolkit* tk) {
    toolkit = tk;
    // Must come before the completer is built, since this call creates the model handed to it.
    LoadFunList();
    // A repeated Init reloads the names but skips this block. Connecting returnPressed a second
    // time would send each statement twice on one Enter.
    if (!completer) {
        completer = new QCompleter(completerModel, this);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        commandEdit->setCompleter(completer);
        connect(completer, QOverload<const QString&>::of(&QCompleter::highlighted), this,
                &CToolsViewShell::onItemHighlight);
        connect(commandEdit, &QLineEdit::returnPressed, this, &CToolsViewShell::SendShellCmd);
    }
    short group = 0, type = 0;
    QString value;
    // Without a stored command the line is emptied, which also removes the sample text set in the
    // constructor.
    if (uiAssist && uiAssist->GetUnit(kLastCommandUnit, &group, &type, &value) == 0)
        commandEdit->setText(value);
    else
        commandEdit->clear();
    return 0;
}

// Both lists are cleared and refilled together, one entry per unit, so equal indexes stay paired.
// Without a toolkit or environment they end up empty, and so does the completion.
void CToolsViewShell::LoadFunList() {
    funNames.clear();
    funDescs.clear();
    QList<TExtLibFunUnit> units;
    CScptExtLibUtil util;
    if (toolkit && toolkit->env)
        util.GetPathFunList(ShellPath(toolkit->env->configDir, "\\extlib"), units);
    for (const TExtLibFunUnit& unit : units) {
        QString name, info;
        util.GetFunInfo(unit, name, info);
        funNames.append(unit.name);
        funDescs.append(info);
    }
    // The model is created once and refilled on later calls, because the completer keeps pointing
    // to it.
    if (!completerModel)
        completerModel = new QStringListModel(this);
    completerModel->setStringList({});
    for (const QString& name : funNames) {
        // Each name goes in at row 0, so the model holds them in reverse: a, b, c is listed as c,
        // b, a. Model rows therefore don't match funNames indexes, and lookups go by text.
        completerModel->insertRow(0);
        completerModel->setData(completerModel->index(0), name);
    }
}

void CToolsViewShell::SendShellCmd() {
    QString cmd = commandEdit->text().trimmed().toLower();
    // A bare name becomes a call: " Home " is trimmed and lowered to "home", then sent as
    // "home()". The added brackets count towards the length limit below.
    if (!cmd.contains(')'))
        cmd += "()";
    QByteArray bytes = cmd.toLatin1();
    // The console packet cannot hold more; sending a cut statement would run something else.
    if (bytes.size() > kMaxCommandBytes) {
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(true, "命令过长");
        return;
    }
    if (!toolkit || !toolkit->runTime)
        return;
    // A statement the runtime turns down is neither stored nor added to the history, and stays in
    // the line for correction.
    if (toolkit->runTime->Scpt_ShellExe(bytes.data()) != 0)
        return;
    if (uiAssist) {
        uiAssist->SetUnit(kLastCommandUnit, 1, 4, cmd);
        if (uiAssist->SaveConfig() != 0 && toolkit->log)
            toolkit->log->AddLog(true, "界面配置无法保存到文件：" + uiAssist->Path());
    }
    // Only a direct repeat is skipped: sending a, a, b, a leaves a, b, a in the history.
    if (cmd != lastCommand) {
        lastCommand = cmd;
        history.append(cmd);
        // At most one entry was just added, so dropping one is enough: the ninth command pushes
        // out the oldest.
        if (history.size() > kMaxHistory)
            history.removeFirst();
        historyPos = history.size();
    }
}

void CToolsViewShell::onItemHighlight(const QString& text) {
    // indexOf gives -1 for text that isn't a known name, and the info box then keeps its present
    // description.
    const int at = funNames.indexOf(text);
    if (at >= 0 && at < funDescs.size())
        infoEdit->setText(funDescs[at]);
}

void CToolsViewShell::onTextChanged(QString text) {
    matchIndex.clear();
    QStringList names;
    for (int i = 0; i < funNames.size(); ++i) {
        if (funNames[i].contains(text, Qt::CaseSensitive)) {
            matchIndex.append(i);
            names.append(funNames[i]);
        }
    }
    completerModel->setStringList({});
    for (const QString& name : names) {
        completerModel->insertRow(0);
        completerModel->setData(completerModel->index(0), name);
    }
}

void CToolsViewShell::keyReleaseEvent(QKeyEvent* event) {
    const int count = history.size();
    switch (event->key()) {
    case Qt::Key_Enter:
        // The command line already sent on the key's press (returnPressed); a second send would repeat
        // the statement on the controller.
        if ((event->modifiers() & Qt::KeypadModifier) && !commandEdit->hasFocus())
            SendShellCmd();
        break;
    case Qt::Key_Up:
        // With an empty history this gives -1, which the range check below rejects, so the typed
        // text stays.
        historyPos = qMin(historyPos + 1, count - 1);
        if (historyPos >= 0 && historyPos < count)
            commandEdit->setText(history[historyPos]);
        break;
    case Qt::Key_Down:
        historyPos = qMax(historyPos - 1, 0);
        if (historyPos < count)
            commandEdit->setText(history[historyPos]);
        break;
    default:
        CToolsViewParent::keyReleaseEvent(event);
    }
}
