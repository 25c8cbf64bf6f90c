// Output pane: text area and vertical tool bar side by side.
#include "toolsviewoutput.h"

#include "log.h"
#include "outputtextedit.h"
#include "scpttoolkit.h"

#include <QHBoxLayout>
#include <QToolBar>

// Shows the log hub's lines in a text area beside a vertical tool bar. The constructor builds
// both, and Init links the pane to a hub; from then on a MsgOutput signal arrives in AddOutput,
// which passes the text to the text area. Until Init is given a toolkit with a log, nothing
// arrives from the hub.
CToolsViewOutput::CToolsViewOutput(QWidget* parent) : CToolsViewParent(parent) {
    setObjectName("CToolsViewOutput");
    resize(400, 300);
    setWindowTitle("CToolsViewOutput");
    toolBar = new QToolBar(this);
    toolBar->setObjectName("toolBarOutput");
    toolBar->setOrientation(Qt::Vertical);
    toolBar->setIconSize(QSize(28, 28));
    toolBar->setStyleSheet("font: 75 11pt \"微软雅黑\";border: 0px solid rgb(0, 0, 0);"
                           "background-color: rgb(202, 202, 202);");
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea | Qt::RightToolBarArea);
    // Created without a parent; adding it to the layout below makes the pane its owner.
    textEdit = new COutputTextEdit(nullptr);
    textEdit->setObjectName("textOutput");
    textEdit->setStyleSheet("font: 60 8pt \"微软雅黑\";border: 1px solid rgb(0, 0, 0);"
                            "background-color: rgb(240, 240, 240);");
    textEdit->InitToobar(toolBar);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(textEdit);
    layout->addWidget(toolBar);
}

QString CToolsViewOutput::GetCaption() {
    return "输出信息";
}

void CToolsViewOutput::AddOutput(QString msg) {
    textEdit->AddOutput(msg);
}

// Connected once per log hub: a second Init with the same toolkit does not double every line.
short CToolsViewOutput::Init(CScptToolkit* tk) {
    // The old hub is unlinked while toolkit still points to it, so this must stay ahead of the
    // base Init, which takes the new toolkit.
    if (toolkit && toolkit->log)
        disconnect(toolkit->log, SIGNAL(MsgOutput(QString)), this, SLOT(AddOutput(QString)));
    CToolsViewParent::Init(tk);
    if (tk && tk->log)
        connect(tk->log, SIGNAL(MsgOutput(QString)), this, SLOT(AddOutput(QString)));
    return 0;
}
