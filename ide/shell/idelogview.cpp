// Log pane: the banner in a one-pixel-margin row, connected to CLog::LogOutput (queued across threads).
#include "idelogview.h"

#include "ctrllogview.h"
#include "log.h"
#include "scpttoolkit.h"

#include <QHBoxLayout>

CIdeLogView::CIdeLogView(QWidget* parent) : CIdeParentView(parent) {
    setObjectName("CIdeLogView");
    resize(400, 300);
    setStyleSheet("background-color: rgb(66, 78, 255);");
    setWindowTitle("CIdeLogView");
}

// A repeated Init replaces the banner: the old one (and its connection) goes with it.
short CIdeLogView::Init(CScptToolkit* tk) {
    CIdeParentView::Init(tk);
    delete banner;
    delete layout();
    banner = new CCtrlLogView(nullptr);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    row->addWidget(banner);
    setLayout(row);
    banner->setWindowTitle("logs ...");
    if (tk && tk->log)
        connect(tk->log, SIGNAL(LogOutput(int, QString)), banner, SLOT(AddLog(int, QString)));
    return 0;
}

void CIdeLogView::ClearLog() {
    if (banner)
        banner->ClearLog();
}
