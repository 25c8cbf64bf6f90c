// Construction of the docked tool views.
#include "wbtoolviews.h"

#include "toolsviewbreakpoint.h"
#include "toolsviewdebug.h"
#include "toolsviewfindresults.h"
#include "toolsviewio.h"
#include "toolsviewlabel.h"
#include "toolsviewmcsts.h"
#include "toolsviewmodbus.h"
#include "toolsviewstats.h"

#include <QLabel>
#include <QVBoxLayout>

#if __has_include("toolsviewshell.h")
#include "toolsviewshell.h"
#define WB_HAVE_SHELL_VIEW 1
#endif
#if __has_include("toolsviewfuninsert.h")
#include "toolsviewfuninsert.h"
#define WB_HAVE_FUNINSERT_VIEW 1
#endif
#if __has_include("toolsviewerrcode.h")
#include "toolsviewerrcode.h"
#define WB_HAVE_ERRCODE_VIEW 1
#endif
#if __has_include("toolsviewfileexplorer.h")
#include "toolsviewfileexplorer.h"
#define WB_HAVE_FILEEXPLORER_VIEW 1
#endif

namespace {

// Stands in for a tool view this build does not hold; it keeps the caption so the layout stays the same.
class CWbPendingView : public CToolsViewParent {
public:
    explicit CWbPendingView(const QString& caption) : caption(caption) {
        auto* box = new QVBoxLayout(this);
        box->addWidget(new QLabel(caption));
    }
    QString GetCaption() override { return caption; }

private:
    QString caption;
};

} // namespace

TWbToolViews MakeWbToolViews() {
    TWbToolViews v;
    v.mcSts = new CToolsViewMcSts(nullptr);
    v.label = new CToolsViewLabel(nullptr);
    v.io = new CToolsViewIO(nullptr);
#ifdef WB_HAVE_SHELL_VIEW
    v.shell = new CToolsViewShell(nullptr);
#else
    v.shell = new CWbPendingView(QStringLiteral("控制台"));
#endif
    v.stats = new CToolsViewStats(nullptr);
    v.breakPoint = new CToolsViewBreakPoint(nullptr);
    v.findResults = new CToolsViewFindResults(nullptr);
    v.watch = new CToolsViewDebug(nullptr);
#ifdef WB_HAVE_FUNINSERT_VIEW
    v.funInsert = new CToolsViewFunInsert(nullptr);
#else
    v.funInsert = new CWbPendingView(QStringLiteral("函数及代码段"));
#endif
#ifdef WB_HAVE_ERRCODE_VIEW
    v.errCode = new CToolsViewErrCode(nullptr);
#else
    v.errCode = new CWbPendingView(QStringLiteral("错误代码查询"));
#endif
#ifdef WB_HAVE_FILEEXPLORER_VIEW
    v.fileExplorer = new CToolsViewFileExplorer(nullptr);
#else
    v.fileExplorer = new CWbPendingView(QStringLiteral("文件浏览器"));
#endif
    v.modbus = new CToolsViewModbus(nullptr);
    return v;
}

void InitWbFunList(CToolsViewParent* funInsert, const QString& libDir) {
#ifdef WB_HAVE_FUNINSERT_VIEW
    static_cast<CToolsViewFunInsert*>(funInsert)->InitFunList(libDir);
#else
    (void)funInsert;
    (void)libDir;
#endif
}
