// The table of docked tool views.
#include "toolviewtable.h"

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

namespace {

// Creates the docked views from a constant table of factory functions. Each instance of this
// template has the plain function signature that a row's make pointer needs, so adding a view
// takes one row and its include.
template <typename T> CToolsViewParent* Make() {
    return new T(nullptr);
}

// Docking order. The keys 1..0 then letters that the tools menu's other entries leave free.
const TToolViewRow kRows[] = {
    {&Make<CToolsViewDebug>, '1'},        {&Make<CToolsViewMcSts>, '2'},
    {&Make<CToolsViewShell>, '3'},        {&Make<CToolsViewBreakPoint>, '4'},
    {&Make<CToolsViewFindResults>, '5'},  {&Make<CToolsViewStats>, '6'},
    {&Make<CToolsViewFunInsert>, '7'},    {&Make<CToolsViewErrCode>, '8'},
    {&Make<CToolsViewFileExplorer>, '9'}, {&Make<CToolsViewModbus>, '0'},
    {&Make<CToolsViewIO>, 'A'},           {&Make<CToolsViewLabel>, 'B'},
};

} // namespace

// The pointer refers to static storage, so callers must not free it. count is written
// unconditionally and can't be null.
const TToolViewRow* ToolViewTable(int* count) {
    *count = int(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

int ToolViewCount() {
    return int(sizeof kRows / sizeof kRows[0]);
}

// Each call builds a fresh set. The views have no parent yet, so the caller has to own them.
QList<CToolsViewParent*> MakeToolViews() {
    QList<CToolsViewParent*> views;
    for (const TToolViewRow& row : kRows)
        views.append(row.make());
    return views;
}
