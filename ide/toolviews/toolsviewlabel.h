// Source labels (bookmarks) the user marked from the editor: kept in memory by this view, shown in a table,
// stepped through cyclically and used to jump back to their lines.
#pragma once
#include "codebreakpoint.h"
#include "toolsviewparent.h"

#include <QModelIndex>

class QTableWidget;

class CToolsViewLabel : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewLabel(QWidget* parent = nullptr);

    QString GetCaption() override;
    void ShowLabels();

    QList<TCodeBreakPoint> labels;
    QTableWidget* bpTable = nullptr;
    int labelCursor = 0;

signals:
    void signalGotoLine(int fileIdx, int lineIdx);

public slots:
    void AddNewLabel(int fielIndex, int lineIdx, QString fileName, QString text);
    void OPLabel(int opType, int opData);
    void LabelAdd();
    void LabelDel();
    void LabelClr();
    void LabelRefresh();
    void TreeViewDbEdit(QModelIndex index);
};
