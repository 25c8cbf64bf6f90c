// Labels: add, delete, clear, jump and cyclic stepping.
#include "toolsviewlabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Keeps marked source lines in memory, lists them in a table and sends the editor back to them.
// The labels list is the master: adding, deleting and clearing change it and then call ShowLabels,
// which rebuilds the table so that row n shows labels[n]. LabelDel and TreeViewDbEdit depend on
// that match when they use a row as a list index. Jumps leave through signalGotoLine, from a
// double-click or from OPLabel stepping labelCursor.
CToolsViewLabel::CToolsViewLabel(QWidget* parent) : CToolsViewParent(parent) {
    bpTable = new QTableWidget(2, 3, this);
    bpTable->setObjectName("bpTable");
    bpTable->setHorizontalHeaderLabels({"文件", "行号", "内容"});
    QFont headerFont = bpTable->horizontalHeader()->font();
    headerFont.setBold(true);
    bpTable->horizontalHeader()->setFont(headerFont);
    bpTable->horizontalHeader()->setStretchLastSection(true);
    // With editing off, a double-click is free to serve as the jump to the label.
    bpTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bpTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    bpTable->setColumnWidth(0, 120);
    bpTable->setColumnWidth(1, 50);
    connect(bpTable, &QTableWidget::doubleClicked, this, &CToolsViewLabel::TreeViewDbEdit);

    auto* buttons = new QHBoxLayout;
    const char* names[] = {"btnSave", "btnDel", "btnRefresh", "btnClear"};
    const char* texts[] = {"保存", "删除", "更新", "清除"};
    QPushButton* made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(texts[i], this);
        made[i]->setObjectName(names[i]);
        buttons->addWidget(made[i]);
    }
    // "保存" stays unconnected: labels live in memory only.
    connect(made[1], &QPushButton::clicked, this, &CToolsViewLabel::LabelDel);
    connect(made[2], &QPushButton::clicked, this, &CToolsViewLabel::LabelRefresh);
    connect(made[3], &QPushButton::clicked, this, &CToolsViewLabel::LabelClr);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addLayout(buttons);
    layout->addWidget(bpTable);
}

QString CToolsViewLabel::GetCaption() {
    return "源码标签";
}

void CToolsViewLabel::ShowLabels() {
    bpTable->setRowCount(0);
    for (const TCodeBreakPoint& label : labels) {
        const int row = bpTable->rowCount();
        bpTable->insertRow(row);
        bpTable->setItem(
            row, 0,
            new QTableWidgetItem(QIcon::fromTheme("document-save", QIcon(":/images/scollRight1")),
                                 label.fileName));
        bpTable->setItem(row, 1, new QTableWidgetItem(QString::number(label.lineIdx + 1)));
        bpTable->setItem(row, 2, new QTableWidgetItem(label.text));
    }
}

void CToolsViewLabel::AddNewLabel(int fielIndex, int lineIdx, QString fileName, QString text) {
    TCodeBreakPoint label;
    label.fileIdx = fielIndex;
    label.lineIdx = lineIdx;
    label.fileName = fileName;
    label.text = text;
    labels.append(label);
    ShowLabels();
}

void CToolsViewLabel::LabelDel() {
    // Selecting a row yields one index per cell, so only the row of the first index is used; with
    // several rows selected, a single label goes.
    const QModelIndexList selected = bpTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    // The table starts with two blank rows that have no label behind them, so a selected row can
    // lie past the end of the list.
    if (row < 0 || row >= labels.size())
        return;
    labels.removeAt(row);
    ShowLabels();
}

void CToolsViewLabel::LabelClr() {
    if (labels.isEmpty())
        return;
    labels.clear();
    ShowLabels();
}

void CToolsViewLabel::LabelAdd() {}

void CToolsViewLabel::LabelRefresh() {}

void CToolsViewLabel::TreeViewDbEdit(QModelIndex index) {
    const int row = index.row();
    if (row < 0 || row >= labels.size())
        return;
    emit signalGotoLine(labels[row].fileIdx, labels[row].lineIdx);
}

void CToolsViewLabel::OPLabel(int opType, int opData) {
    if (opType != 0)
        return;
    // The cursor moves even while the list is empty; the wrap below brings it back into range once
    // there are labels.
    labelCursor += opData;
    if (labels.isEmpty())
        return;
    // Stepping wraps at both ends: with three labels, 2 plus 1 goes to 0, and 0 minus 1 goes to 2.
    // An overshoot lands on the end label and not on a remainder, so 2 plus 5 also gives 0. The
    // same test catches a cursor left past the end by deletions.
    if (labelCursor < 0)
        labelCursor = labels.size() - 1;
    else if (labelCursor >= labels.size())
        labelCursor = 0;
    emit signalGotoLine(labels[labelCursor].fileIdx, labels[labelCursor].lineIdx);
}
