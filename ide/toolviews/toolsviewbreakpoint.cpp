// Breakpoint rows and the jump to a breakpoint's line.
#include "toolsviewbreakpoint.h"

#include "menukeys.h"
#include "scptproject.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

// Shows a borrowed list of breakpoints as table rows and turns a chosen row back into a jump
// signal. PrjChanged stores the project that BpListChanged needs, so it has to be called first.
// BpListChanged rebuilds the rows in list order through FillRow. Double-click and menu entry both
// end in GotoRow, which uses the row number as index into that same list.
CToolsViewBreakPoint::CToolsViewBreakPoint(QWidget* parent) : CToolsViewParent(parent) {
    Build({"文件名", "行号"});
    bpTable->setColumnWidth(0, 200);
}

CToolsViewBreakPoint::CToolsViewBreakPoint(QWidget* parent, const QStringList& headers)
    : CToolsViewParent(parent) {
    Build(headers);
}

void CToolsViewBreakPoint::Build(const QStringList& headers) {
    bpTable = new QTableWidget(2, headers.size(), this);
    bpTable->setObjectName("bpTable");
    bpTable->setHorizontalHeaderLabels(headers);
    QFont headerFont = bpTable->horizontalHeader()->font();
    headerFont.setBold(true);
    bpTable->horizontalHeader()->setFont(headerFont);
    bpTable->horizontalHeader()->setStretchLastSection(true);
    bpTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bpTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(bpTable, &QTableWidget::doubleClicked, this, &CToolsViewBreakPoint::TreeViewDbEdit);

    menu = new QMenu(this);
    connect(menu->addAction("跳转到"), &QAction::triggered, this, &CToolsViewBreakPoint::FileDelete);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(bpTable);
}

QString CToolsViewBreakPoint::GetCaption() {
    return "调试断点";
}

// Gives an empty name without a project or source list, and for an index outside the list: with 3
// sources only 0 to 2 are looked up.
QString CToolsViewBreakPoint::SourceName(int fileIdx) const {
    if (!prj || !prj->sorList || fileIdx < 0 || fileIdx >= prj->sorList->size())
        return QString();
    return prj->sorList->at(fileIdx);
}

void CToolsViewBreakPoint::FillRow(int row, const TCodeBreakPoint& bp) {
    bpTable->setItem(row, 0,
                     new QTableWidgetItem(QIcon::fromTheme("document-save", QIcon(":/images/tsbBpSet")),
                                          SourceName(bp.fileIdx)));
    bpTable->setItem(row, 1, new QTableWidgetItem(QString::number(bp.lineIdx + 1)));
}

void CToolsViewBreakPoint::BpListChanged(QList<TCodeBreakPoint>* list) {
    bpTable->setRowCount(0);
    if (!prj)
        return;
    // Only the pointer is kept, so the list must stay alive for later GotoRow calls.
    listBps = list;
    if (!list)
        return;
    for (const TCodeBreakPoint& bp : *list) {
        const int row = bpTable->rowCount();
        bpTable->insertRow(row);
        FillRow(row, bp);
    }
}

void CToolsViewBreakPoint::PrjChanged(CScptProject* project) {
    prj = project;
}

void CToolsViewBreakPoint::GotoRow(int row) {
    // The row is checked against the list as it is now; the blank rows shown before a list arrives
    // lead nowhere.
    if (!prj || !listBps || listBps->isEmpty() || row < 0 || row >= listBps->size())
        return;
    const TCodeBreakPoint& bp = listBps->at(row);
    emit signalGotoLine(bp.fileIdx, bp.lineIdx);
}

void CToolsViewBreakPoint::TreeViewDbEdit(QModelIndex index) {
    GotoRow(index.row());
}

// Jumps to the first selected row; despite its name it deletes nothing.
void CToolsViewBreakPoint::FileDelete() {
    const QModelIndexList selected = bpTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    GotoRow(selected.first().row());
}

void CToolsViewBreakPoint::contextMenuEvent(QContextMenuEvent* event) {
    GiveMnemonics(menu);
    menu->exec(QCursor::pos());
    event->accept();
}
