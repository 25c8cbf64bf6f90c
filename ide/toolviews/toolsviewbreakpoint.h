// The breakpoint list: one row per breakpoint of the open project; a chosen row takes the editor there.
// The list belongs to the project editor, which hands its pointer over on every change.
#pragma once
#include "codebreakpoint.h"
#include "toolsviewparent.h"

#include <QModelIndex>

class CScptProject;
class QMenu;
class QTableWidget;

class CToolsViewBreakPoint : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewBreakPoint(QWidget* parent = nullptr);

    QString GetCaption() override;
    // Emits signalGotoLine for the list's record at row, when there is one.
    void GotoRow(int row);

    QTableWidget* bpTable = nullptr;
    QMenu* menu = nullptr;
    CScptProject* prj = nullptr;
    QList<TCodeBreakPoint>* listBps = nullptr;

signals:
    void signalGotoLine(int fileIdx, int lineIdx);

public slots:
    void BpListChanged(QList<TCodeBreakPoint>* listBps);
    void PrjChanged(CScptProject* prj);
    void FileDelete();
    void TreeViewDbEdit(QModelIndex index);

protected:
    // The find-results view shares everything but its columns and the row's content.
    CToolsViewBreakPoint(QWidget* parent, const QStringList& headers);
    virtual void FillRow(int row, const TCodeBreakPoint& bp);
    QString SourceName(int fileIdx) const;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build(const QStringList& headers);
};
