// What the workbench asks of particular tool views, so that the window depends on their classes only here.
// The views themselves and their order come from the tool-view table (toolviewtable.h).
#pragma once
#include <QList>
#include <QString>

class CToolsViewParent;

// The function-insert and shell views among views (null when absent).
CToolsViewParent* WbFunInsertView(const QList<CToolsViewParent*>& views);
CToolsViewParent* WbShellView(const QList<CToolsViewParent*>& views);
// Fills the function-insert view's tree from the external libraries of libDir.
void InitWbFunList(CToolsViewParent* funInsert, const QString& libDir);
// The shell view reads the installed external functions again for its completion.
void ReloadWbShellFunList(CToolsViewParent* shell);
