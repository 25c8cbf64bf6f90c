// The docked tool views of the workbench, in one table: the order they dock in (and are listed in the
// "工具" menu), how each is made and the key of its menu entry. Everything that lists the views reads it.
#pragma once
#include <QList>
#include <QObject>

class CToolsViewParent;

struct TToolViewRow {
    CToolsViewParent* (*make)(); // a new view without a parent
    char mnemonic;               // the key of its "工具" entry
};

// The rows in docking order; count is set to their number.
const TToolViewRow* ToolViewTable(int* count);
int ToolViewCount();
// One new view per row, in docking order.
QList<CToolsViewParent*> MakeToolViews();

// The view of class T among views, or null.
template <typename T> T* FindToolView(const QList<CToolsViewParent*>& views) {
    for (CToolsViewParent* v : views)
        if (T* t = qobject_cast<T*>(v))
            return t;
    return nullptr;
}
