// Registers the workbench and the operator run view with the start-up seam, so that start-up enters them.
#include "scptviewdebug.h"
#include "scptviewrun.h"
#include "shellviews.h"

void WorkbenchInitResources();

void KorvaneRegisterWorkbenchViews() {
    WorkbenchInitResources();
    CShellViews::RegisterClass<CScptViewRun>(CShellViews::kRunView);
    CShellViews::RegisterClass<CScptViewDebug>(CShellViews::kDebugView);
}
