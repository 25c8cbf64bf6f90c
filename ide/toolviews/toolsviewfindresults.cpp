// Find-all hits with file, line and text.
#include "toolsviewfindresults.h"

#include <QIcon>
#include <QTableWidget>

// Reuses the breakpoint table by handing its own three headings to the base constructor and
// overriding the row filler, which supplies file name, line and text cells. Line indexes count
// from zero and are shown plus one, so 41 reads 42.
CToolsViewFindResults::CToolsViewFindResults(QWidget* parent)
    : CToolsViewBreakPoint(parent, {"文件名", "行号", "内容"}) {
    bpTable->setColumnWidth(0, 120);
    bpTable->setColumnWidth(1, 50);
}

QString CToolsViewFindResults::GetCaption() {
    return "查找结果";
}

void CToolsViewFindResults::FillRow(int row, const TCodeBreakPoint& bp) {
    bpTable->setItem(row, 0,
                     new QTableWidgetItem(QIcon::fromTheme("document-save", QIcon(":/images/scollRight1")),
                                          SourceName(bp.fileIdx)));
    bpTable->setItem(row, 1, new QTableWidgetItem(QString::number(bp.lineIdx + 1)));
    bpTable->setItem(row, 2, new QTableWidgetItem(bp.text));
}
