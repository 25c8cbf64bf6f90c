// The workbench's calls on particular tool views.
#include "wbtoolviews.h"

#include "toolsviewfuninsert.h"
#include "toolsviewshell.h"
#include "toolviewtable.h"

// Finds a particular view in the list by its class and hands it back as the base type, which the
// calls below cast down again before use.
CToolsViewParent* WbFunInsertView(const QList<CToolsViewParent*>& views) {
    return FindToolView<CToolsViewFunInsert>(views);
}

CToolsViewParent* WbShellView(const QList<CToolsViewParent*>& views) {
    return FindToolView<CToolsViewShell>(views);
}

void InitWbFunList(CToolsViewParent* funInsert, const QString& libDir) {
    // The cast gives null for a null pointer or another class, and nothing happens.
    if (auto* view = qobject_cast<CToolsViewFunInsert*>(funInsert))
        view->InitFunList(libDir);
}

void ReloadWbShellFunList(CToolsViewParent* shell) {
    if (auto* view = qobject_cast<CToolsViewShell*>(shell))
        view->LoadFunList();
}
