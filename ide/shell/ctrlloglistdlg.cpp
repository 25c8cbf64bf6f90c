// History list above a row of "清除" and "关闭".
#include "ctrlloglistdlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a copy of the log lines and lets the user empty it. Fill replaces the rows, while LogClear
// empties them and emits ClearLogs, because the history itself belongs to whoever is connected to
// that signal.
CCtrlLogListDlg::CCtrlLogListDlg(QWidget* parent) : QDialog(parent), list(new QListWidget) {
    setWindowTitle("日志历史记录");
    list->setObjectName("listLogs");
    auto* clear = new QPushButton("清除");
    clear->setObjectName("btnClear");
    auto* close = new QPushButton("关闭");
    close->setObjectName("btnClose");
    auto* row = new QHBoxLayout;
    row->addWidget(clear);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(row);
    setMinimumWidth(800);
    // SLOT turns its argument into text, so close() here names the dialog's slot although a local
    // button pointer has the same name.
    connect(close, SIGNAL(clicked()), this, SLOT(close()));
    connect(clear, SIGNAL(clicked()), this, SLOT(LogClear()));
}

void CCtrlLogListDlg::Fill(const QStringList& lines) {
    list->clear();
    list->addItems(lines);
}

void CCtrlLogListDlg::LogClear() {
    list->clear();
    emit ClearLogs();
}
