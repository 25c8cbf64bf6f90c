// Construction of the docked tool views.
#include "wbtoolviews.h"

#include "toolsviewbreakpoint.h"
#include "toolsviewdebug.h"
#include "toolsviewerrcode.h"
#include "toolsviewfileexplorer.h"
#include "toolsviewfindresults.h"
#include "toolsviewfuninsert.h"
#include "toolsviewio.h"
#include "toolsviewlabel.h"
#include "toolsviewmcsts.h"
#include "toolsviewmodbus.h"
#include "toolsviewshell.h"
#include "toolsviewstats.h"

TWbToolViews MakeWbToolViews() {
    TWbToolViews v;
    v.mcSts = new CToolsViewMcSts(nullptr);
    v.label = new CToolsViewLabel(nullptr);
    v.io = new CToolsViewIO(nullptr);
    v.shell = new CToolsViewShell(nullptr);
    v.stats = new CToolsViewStats(nullptr);
    v.breakPoint = new CToolsViewBreakPoint(nullptr);
    v.findResults = new CToolsViewFindResults(nullptr);
    v.watch = new CToolsViewDebug(nullptr);
    v.funInsert = new CToolsViewFunInsert(nullptr);
    v.errCode = new CToolsViewErrCode(nullptr);
    v.fileExplorer = new CToolsViewFileExplorer(nullptr);
    v.modbus = new CToolsViewModbus(nullptr);
    return v;
}

void InitWbFunList(CToolsViewParent* funInsert, const QString& libDir) {
    static_cast<CToolsViewFunInsert*>(funInsert)->InitFunList(libDir);
}

void ReloadWbShellFunList(CToolsViewParent* shell) {
    static_cast<CToolsViewShell*>(shell)->LoadFunList();
}
