// The twelve docked tool views of the workbench, made in one place so that the window depends on their
// classes only here.
#pragma once
#include <QString>

class CToolsViewBreakPoint;
class CToolsViewDebug;
class CToolsViewFindResults;
class CToolsViewLabel;
class CToolsViewParent;

struct TWbToolViews {
    CToolsViewParent* mcSts;
    CToolsViewLabel* label;
    CToolsViewParent* io;
    CToolsViewParent* shell;
    CToolsViewParent* stats;
    CToolsViewBreakPoint* breakPoint;
    CToolsViewFindResults* findResults;
    CToolsViewDebug* watch;
    CToolsViewParent* funInsert;
    CToolsViewParent* errCode;
    CToolsViewParent* fileExplorer;
    CToolsViewParent* modbus;
};

// Creates every view with no parent, in the order status and jog, labels, IO, shell, statistics, break
// points, find results, watch, function insert, error codes, file explorer, Modbus.
TWbToolViews MakeWbToolViews();
// Fills the function-insert view's tree from the external libraries of libDir.
void InitWbFunList(CToolsViewParent* funInsert, const QString& libDir);
// The shell view reads the installed external functions again for its completion.
void ReloadWbShellFunList(CToolsViewParent* shell);
