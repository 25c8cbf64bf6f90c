// The workbench's six menus, five tool bars and the actions that the commands enable and disable.
#include "scptviewdebug.h"

#include "idelogview.h"
#include "ideprojectview.h"
#include "scptedit.h"
#include "toolsviewparent.h"
#include "toolviewtable.h"
#include "kvicon.h"
#include "menukeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Takes the bare resource name, so "tbNew" becomes ":/toolbar/tbNew" before it reaches KvIcon. The
// status poll writes the same prefix out in full when it swaps the connect icon.
QIcon ToolbarIcon(const char* name) {
    return KvIcon(QString(":/toolbar/") + name);
}

const char kToolBarSheet[] =
    "QToolBar{border: 1px solid gray;border-radius: 1px;padding: 1px 2px 1px 2px; min-width: 9em; }";

} // namespace

// key: the entry's mnemonic, or 0 for an action in no menu. A tool bar button reads the text without it.
QAction* CScptViewDebug::MakeAction(QMenu* menu, const QString& text, const char* icon, char key) {
    // The window is the parent whether or not a menu shows the action. That ownership keeps the
    // menu-less actions alive and lets findChild<QAction*> find an action by object name later.
    auto* act = new QAction(key ? WithMnemonic(text, QLatin1Char(key)) : text, this);
    QString plain = WithoutMnemonic(text);
    // A button label drops the three dots that a menu entry carries: "新建工程..." gives the icon text
    // and tooltip "新建工程", while the menu text keeps them.
    if (plain.endsWith(QLatin1String("...")))
        plain.chop(3);
    // The icon text is set explicitly because Qt would otherwise derive it from the menu text,
    // mnemonic included.
    act->setIconText(plain.trimmed());
    act->setToolTip(plain.trimmed());
    if (icon)
        act->setIcon(ToolbarIcon(icon));
    if (menu)
        menu->addAction(act);
    return act;
}

// The slot type is left open so that each member function pointer of the window binds directly. An
// entry whose slot needs an argument calls MakeAction and connects a lambda instead.
template <typename F>
QAction* CScptViewDebug::AddEntry(QMenu* menu, const QString& text, const char* icon, char key, F slot) {
    QAction* act = MakeAction(menu, text, icon, key);
    connect(act, &QAction::triggered, this, slot);
    return act;
}

// Runs once the project view, the log view and the list of tool views exist, since the builders
// connect to them or place them. The order matters: the project menu sets actBuild, which the
// debug menu enables through SetRunActions, and the tool bars pick up actions that the menus have
// created and named.
void CScptViewDebug::InitActions() {
    menuFile = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 文件 "), 'F'));
    menuEdit = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 编辑 "), 'E'));
    menuProject = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 工程 "), 'P'));
    menuDebug = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 调试 "), 'D'));
    menuTools = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 工具 "), 'T'));
    menuHelp = menuBar()->addMenu(WithMnemonic(QStringLiteral(" 帮助 "), 'H'));
    BuildFileMenu();
    BuildEditMenu();
    BuildProjectMenu();
    BuildDebugMenu();
    BuildToolsMenu();
    BuildHelpMenu();
    BuildToolBars();
    // These actions need an open project. Those without a member pointer are looked up by the
    // object names given in BuildProjectMenu, so a renamed row drops out of this list without an
    // error.
    prjActions = {actBuild,
                  findChild<QAction*>("actMcCfg"),
                  findChild<QAction*>("actTaskCfg"),
                  findChild<QAction*>("actPrjCfg"),
                  actRuntimeMode,
                  findChild<QAction*>("actCommCfg"),
                  findChild<QAction*>("actUpload"),
                  findChild<QAction*>("actAutoRunCfg"),
                  actEncrypt};
    // findChild returns null for a name it does not find, and EnablePrjActions dereferences each
    // entry.
    prjActions.removeAll(nullptr);
    // Has to come after BuildDebugMenu: SetRunActions(false) there enabled actBuild, and this call
    // disables it again until a project enables the whole group.
    EnablePrjActions(false);
}

// The object names set here are more than labels: BuildToolBars finds the new, open, save and exit
// actions by them, and a changed name would leave a tool bar without its button.
void CScptViewDebug::BuildFileMenu() {
    QMenu* newMenu = menuFile->addMenu(WithMnemonic(QStringLiteral("新建"), 'N'));
    // It has no function: shown, with its key, but disabled.
    QAction* newFile = MakeAction(newMenu, QStringLiteral("新建文件..."), "tbNew", 'F');
    newFile->setObjectName("actNewFile");
    newFile->setShortcut(QKeySequence::New);
    newFile->setEnabled(false);
    AddEntry(newMenu, QStringLiteral("新建工程..."), "tbNew", 'P', &CScptViewDebug::NewPrj)
        ->setObjectName("actNewPrj");
    QAction* open = AddEntry(menuFile, QStringLiteral("打开工程..."), "tbOpen", 'O', &CScptViewDebug::OpenPrj);
    open->setShortcut(QKeySequence::Open);
    open->setObjectName("actOpenPrj");
    AddEntry(menuFile, QStringLiteral("例程浏览..."), nullptr, 'E', &CScptViewDebug::onBswExample);
    QAction* save = AddEntry(menuFile, QStringLiteral("保存"), "tbSave", 'S', &CScptViewDebug::SavePrj);
    save->setStatusTip("Save project");
    // Save has a fixed key, while new and open take the platform's standard sequences.
    save->setShortcut(QKeySequence("Ctrl+S"));
    save->setObjectName("actSavePrj");
    AddEntry(menuFile, QStringLiteral("另存为..."), nullptr, 'A', &CScptViewDebug::SaveAsPrj);
    menuFile->addSeparator();
    QAction* quit = AddEntry(menuFile, QStringLiteral("退出"), "tbExit", 'X', &CScptViewDebug::OnExit);
    quit->setStatusTip(QStringLiteral("退出"));
    quit->setObjectName("actExit");
}

// The editing entries act on the editor shown when they are triggered, so that they follow the file the
// user switched to.
void CScptViewDebug::BuildEditMenu() {
    // op points to a member of the QsciScintilla base, so one table and one handler serve the five
    // commands for whichever editor is current.
    struct TEditRow {
        const char* text;
        const char* key;
        char mnemonic;
        void (QsciScintilla::*op)();
    };
    static const TEditRow rows[] = {{"剪切", "Ctrl+X", 'T', &QsciScintilla::cut},
                                    {"复制", "Ctrl+C", 'C', &QsciScintilla::copy},
                                    {"黏贴", "Ctrl+V", 'P', &QsciScintilla::paste},
                                    {"撤销", "Ctrl+Z", 'U', &QsciScintilla::undo},
                                    {"重做", "Ctrl+Y", 'R', &QsciScintilla::redo}};
    for (const TEditRow& row : rows) {
        QAction* act = MakeAction(menuEdit, QString::fromUtf8(row.text), nullptr, row.mnemonic);
        act->setShortcut(QKeySequence(row.key));
        // The lambda runs long after the loop has ended, so it keeps its own copy of the member
        // pointer.
        auto op = row.op;
        connect(act, &QAction::triggered, this, [this, op] {
            // CurrentEditor is asked at each trigger, and a null result makes the command do
            // nothing.
            if (CScptEdit* editor = prjView->CurrentEditor())
                (editor->*op)();
        });
        // Ends the clipboard group and then the undo group, so that the search entries form a
        // third one.
        if (row.op == &QsciScintilla::paste || row.op == &QsciScintilla::redo)
            menuEdit->addSeparator();
    }
    // MakeAction appends to the menu, so actions().last() on the next line is this very action.
    // Nothing may be added to menuEdit between the two statements; the same holds for the two
    // pairs below.
    MakeAction(menuEdit, QStringLiteral("查找"), nullptr, 'F')->setShortcut(QKeySequence("Ctrl+F"));
    connect(menuEdit->actions().last(), &QAction::triggered, prjView, &CIdeProjectView::PrjFind);
    MakeAction(menuEdit, QStringLiteral("替换"), nullptr, 'H')->setShortcut(QKeySequence("Ctrl+R"));
    connect(menuEdit->actions().last(), &QAction::triggered, prjView, &CIdeProjectView::PrjReplace);
    MakeAction(menuEdit, QStringLiteral("查找下一个选中词"), nullptr, 'N')->setShortcut(QKeySequence("F3"));
    connect(menuEdit->actions().last(), &QAction::triggered, prjView, &CIdeProjectView::TextFindNextSelect);
}

// One row per entry of the project menu: text, icon, shortcut, object name, what it triggers, and whether a
// separator comes before it.
void CScptViewDebug::BuildProjectMenu() {
    // A row gives at most one of devCmd and prjConfig. A row with both at 0 gets its behaviour by
    // object name after the loop: actBuild and actUpdateTool are connected there, actCompileAll is
    // disabled.
    struct TRow {
        bool sepBefore;
        const char* text;
        const char* icon;
        const char* key;
        const char* name;
        char mnemonic;
        int devCmd;    // DevCmd number, or 0
        int prjConfig; // PrjConfig number, or 0
    };
    // The numbers must match the switch cases in DevCmd and PrjConfig. For example, the actUpload
    // row has prjConfig 8, so a click calls PrjConfig(8), which runs UploadScript.
    static const TRow rows[] = {
        {false, "连接控制器(F4)", "mcConnectErr", "F4", "actConnect", 'C', 1, 0},
        {false, "急停", "mcEmgStop", nullptr, "actEmgStop", 'E', 2, 0},
        {false, "机构回零", "mcHome", nullptr, "actHome", 'H', 3, 0},
        {false, "清除错误状态", "mcClrErr", nullptr, "actClrErr", 'L', 4, 0},
        {true, "编译下载(F6)", "dbgBuild", "F6", "actBuild", 'B', 0, 0},
        {false, "编译全部", "dbgCompile", nullptr, "actCompileAll", 'A', 0, 0},
        {true, "工程配置", nullptr, nullptr, "actPrjCfg", 'P', 0, 3},
        {false, "任务配置", nullptr, nullptr, "actTaskCfg", 'T', 0, 1},
        {false, "控制器配置", nullptr, nullptr, "actMcCfg", 'M', 0, 2},
        {true, "上位机模式", nullptr, nullptr, "actRuntimeMode", 'S', 0, 4},
        {false, "控制器通讯设置", nullptr, nullptr, "actCommCfg", 'O', 0, 5},
        {false, "控制器自动运行设置", nullptr, nullptr, "actAutoRunCfg", 'R', 0, 6},
        {false, "清除自动运行程序", nullptr, nullptr, "actClrAutoRun", 'X', 0, 9},
        {true, "上传", nullptr, nullptr, "actUpload", 'U', 0, 8},
        {false, "上传密码设置", nullptr, nullptr, "actUploadPwd", 'W', 0, 11},
        {true, "启动脚本更新程序", nullptr, nullptr, "actUpdateTool", 'D', 0, 0},
        {false, "生成加密的运行文件", nullptr, nullptr, "actEncrypt", 'Y', 0, 7},
        {false, "生成脚本更新文件", nullptr, nullptr, "actUpdatePkg", 'G', 0, 10},
    };
    for (const TRow& row : rows) {
        if (row.sepBefore)
            menuProject->addSeparator();
        QAction* act = MakeAction(menuProject, QString::fromUtf8(row.text), row.icon, row.mnemonic);
        act->setObjectName(row.name);
        if (row.key)
            act->setShortcut(QKeySequence(row.key));
        // Copied into locals so that the lambdas capture plain numbers and not the loop's row. If
        // both were set, devCmd would win.
        const int dev = row.devCmd, cfg = row.prjConfig;
        if (dev)
            connect(act, &QAction::triggered, this, [this, dev] { DevCmd(dev); });
        else if (cfg)
            connect(act, &QAction::triggered, this, [this, cfg] { PrjConfig(cfg); });
    }
    // The lookups from here on are dereferenced without a null check, so the rows they name must
    // stay in the table.
    actConnect = findChild<QAction*>("actConnect");
    actConnect->setStatusTip("Connect/Disconnect");
    actBuild = findChild<QAction*>("actBuild");
    connect(actBuild, &QAction::triggered, this, &CScptViewDebug::BuildPrj);
    connect(findChild<QAction*>("actUpdateTool"), &QAction::triggered, this,
            &CScptViewDebug::OnRunUserUpdateTool);
    actRuntimeMode = findChild<QAction*>("actRuntimeMode");
    // Qt flips a checkable action before it emits triggered. PrjConfig(4) therefore already reads
    // the new state from isChecked when it writes the mode to the configuration.
    actRuntimeMode->setCheckable(true);
    actEncrypt = findChild<QAction*>("actEncrypt");
    // Works the same way for PrjConfig(7), which stores "1" or "0" from the state after the click.
    actEncrypt->setCheckable(true);
    // It has no function: shown, with its key, but disabled.
    findChild<QAction*>("actCompileAll")->setEnabled(false);

    actConnectStop = MakeAction(nullptr, QStringLiteral("连接控制器并停止脚本运行"), "mcConnectErr");
    actConnectStop->setObjectName("actConnectStop");
    actConnectStop->setStatusTip("Connect and stop");
    // DevCmd(5) connects when there is no link and leaves an existing one alone, whereas DevCmd(1)
    // behind actConnect drops an existing link.
    connect(actConnectStop, &QAction::triggered, this, [this] { DevCmd(5); });
}

// Needs actBuild from BuildProjectMenu, because the closing SetRunActions call dereferences it.
void CScptViewDebug::BuildDebugMenu() {
    actDebugRun =
        AddEntry(menuDebug, QStringLiteral("调试运行 (F5)"), "tbDebug", 'D', &CScptViewDebug::DebugPrj);
    actDebugRun->setShortcut(QKeySequence("F5"));
    // The keyboard's Pause key pauses, and Shift+F5 stops, as debuggers usually have them.
    actPause = AddEntry(menuDebug, QStringLiteral("暂停运动"), "dbgPause", 'P', &CScptViewDebug::StopPrj);
    actPause->setShortcut(QKeySequence(Qt::Key_Pause));
    // The slot names do not follow the entry names: stop triggers BreakPrj, and the pause entry
    // above triggers StopPrj.
    actStop = AddEntry(menuDebug, QStringLiteral("终止运动"), "tbDbgStop", 'S', &CScptViewDebug::BreakPrj);
    actStop->setShortcut(QKeySequence("Shift+F5"));
    menuDebug->addSeparator();
    actStepInto =
        AddEntry(menuDebug, QStringLiteral("单步 (F11)"), "dbgStepInto", 'I', &CScptViewDebug::DebugStepInto);
    actStepInto->setShortcut(QKeySequence("F11"));
    actStepOver = AddEntry(menuDebug, QStringLiteral("单步跳过 (F10)"), "dbgStepOver", 'O',
                           &CScptViewDebug::DebugStepOver);
    actStepOver->setShortcut(QKeySequence("F10"));
    menuDebug->addSeparator();
    // Each row fills one of bpCmd and diag. The loop treats every row without a bpCmd as a
    // diagnostic, and DiagCmd ignores a number it does not know, such as 0.
    struct TNumbered {
        const char* text;
        const char* key;
        char mnemonic;
        int bpCmd; // DebugBpCmd number, or 0
        int diag;  // DiagCmd number, or 0
        bool sepBefore;
    };
    // The numbers are arguments to DebugBpCmd and DiagCmd and do not follow the order of the rows:
    // the first row sends 8, the second 7.
    static const TNumbered rows[] = {
        {"设置/移除断点", "F9", 'B', 8, 0, false},
        {"移除全部断点", nullptr, 'R', 7, 0, false},
        {"禁用所有断点", nullptr, 'X', 9, 0, false},
        {"启用所有断点", nullptr, 'E', 10, 0, false},
        {"诊断:控制器状态", nullptr, '1', 0, 1, true},
        {"诊断:脚本运行状态", nullptr, '2', 0, 2, false},
        {"诊断:指令错误调试打开", nullptr, '3', 0, 3, false},
        {"诊断:硬件平台信息", nullptr, '4', 0, 4, false},
    };
    for (const TNumbered& row : rows) {
        if (row.sepBefore)
            menuDebug->addSeparator();
        QAction* act = MakeAction(menuDebug, QString::fromUtf8(row.text), nullptr, row.mnemonic);
        if (row.key)
            act->setShortcut(QKeySequence(row.key));
        const int bp = row.bpCmd, diag = row.diag;
        if (bp)
            connect(act, &QAction::triggered, this, [this, bp] { DebugBpCmd(bp); });
        else
            connect(act, &QAction::triggered, this, [this, diag] { DiagCmd(diag); });
    }
    actRun = MakeAction(nullptr, QStringLiteral("运行"), "tbDebug");
    connect(actRun, &QAction::triggered, this, &CScptViewDebug::RunPrj);
    actConnectOnly = MakeAction(nullptr, QStringLiteral("连接控制器"));
    // The menu starts in the state without a run: the five debug actions are off. The poll turns
    // them on row by row once a run state arrives.
    SetRunActions(false);
}

void CScptViewDebug::BuildToolsMenu() {
    int rows = 0;
    const TToolViewRow* table = ToolViewTable(&rows);
    // View i and table row i belong together by position, so toolViews must be in the table's
    // order. The double bound covers lists of different length: 7 views and 6 rows give 6 entries.
    for (int i = 0; i < toolViews.size() && i < rows; ++i) {
        CToolsViewParent* view = toolViews[i];
        QAction* act = MakeAction(menuTools, view->GetCaption(), nullptr, table[i].mnemonic);
        act->setCheckable(true);
        // Every view starts out ticked. setChecked does not emit triggered, so neither this line
        // nor a later change made by code calls ToolsMenuClicked.
        act->setChecked(true);
        // The index is fixed at this point, so toolViews must not be reordered while the menu
        // exists.
        connect(act, &QAction::triggered, this, [this, i] { ToolsMenuClicked(i); });
        toolActions.append(act);
        // Gives the view a way to reach its own entry. The window still owns the action, so the
        // view must not delete it.
        view->toggleAction = act;
    }
    menuTools->addSeparator();
    AddEntry(menuTools, QStringLiteral("外部库管理器..."), nullptr, 'L', &CScptViewDebug::LibInstall);
    menuTools->addSeparator();
    AddEntry(menuTools, QStringLiteral("用户自定义..."), nullptr, 'C', &CScptViewDebug::AppCustomConfig);
    AddEntry(menuTools, QStringLiteral("保存界面布局"), nullptr, 'S', &CScptViewDebug::SaveLayouts);
    AddEntry(menuTools, QStringLiteral("默认界面布局"), nullptr, 'D', &CScptViewDebug::DefaultLayouts);
    menuTools->addSeparator();
    AddEntry(menuTools, QStringLiteral("固件升级..."), nullptr, 'F', &CScptViewDebug::OnNodrin);
    QAction* trobel = MakeAction(menuTools, QStringLiteral("Tarvex通用调试软件..."), nullptr, 'V');
    // A lambda is needed because DevCmd takes the command number; 6 starts the companion program
    // and sends nothing to the controller.
    connect(trobel, &QAction::triggered, this, [this] { DevCmd(6); });
}

void CScptViewDebug::BuildHelpMenu() {
    QAction* help = AddEntry(menuHelp, QStringLiteral("帮助..."), "tbHelp", 'H', &CScptViewDebug::OnHelp);
    help->setStatusTip(QStringLiteral("帮助..."));
    // BuildToolBars finds the action under this name for the help bar.
    help->setObjectName("actHelp");
    help->setShortcut(QKeySequence::HelpContents);
    menuHelp->addSeparator();
    AddEntry(menuHelp, QStringLiteral("报告bug..."), "tbHelp", 'B', &CScptViewDebug::OnBugReport);
    menuHelp->addSeparator();
    AddEntry(menuHelp, QStringLiteral("关于..."), nullptr, 'A', &CScptViewDebug::OnAbout);
    AddEntry(menuHelp, QStringLiteral("关于我们..."), nullptr, 'U', &CScptViewDebug::OnAboutCompany);
}

void CScptViewDebug::BuildToolBars() {
    // The title also serves as the object name, by which QMainWindow's saveState and restoreState
    // tell tool bars apart. Changing a title therefore changes the key of a stored layout.
    auto bar = [this](const char* title) {
        QToolBar* tb = addToolBar(QString::fromUtf8(title));
        tb->setObjectName(QString::fromUtf8(title));
        tb->setIconSize(QSize(28, 28));
        tb->setStyleSheet(kToolBarSheet);
        toolBars.append(tb);
        return tb;
    };
    auto byName = [this](const char* name) { return findChild<QAction*>(name); };
    QToolBar* file = bar("&File");
    // The bars share the menus' QAction objects, so enabling, checking or changing an icon shows
    // in both places. This bar must have its buttons before the end of the function, where its
    // size hint sets the log's height: a hint of 40 gives 34.
    file->addActions({byName("actNewPrj"), byName("actOpenPrj"), byName("actSavePrj")});
    QToolBar* conn = bar("Connect");
    conn->addActions({actConnect, byName("actEmgStop"), byName("actClrErr")});
    QToolBar* debug = bar("Debug");
    debug->addAction(actBuild);
    debug->addSeparator();
    debug->addActions({actDebugRun, actPause, actStop});
    debug->addSeparator();
    debug->addActions({actStepInto, actStepOver});
    QToolBar* help = bar("Help");
    help->addActions({byName("actHelp"), byName("actExit")});
    QToolBar* log = bar("Log");
    logView->setVisible(true);
    logView->setMinimumWidth(360);
    // The tool bar takes over logView as a child widget, so its place and visibility follow the
    // bar from now on.
    log->addWidget(logView);
    // As tall as a tool bar of buttons, inside the bar's frame and padding.
    logView->setFixedHeight(file->sizeHint().height() - 6);
}

// actBuild is in this group and is also set by SetRunActions. The two do not consult each other,
// so the later call decides whether it is enabled.
void CScptViewDebug::EnablePrjActions(bool on) {
    for (QAction* act : prjActions)
        act->setEnabled(on);
}

// The poll calls this with false when the link is lost. As UpdateRunSts skips an unchanged run
// state, the poll re-enables the debug actions only on a different state or after ForceStsRefresh.
void CScptViewDebug::SetRunActions(bool running) {
    for (QAction* act : {actDebugRun, actPause, actStop, actStepOver, actStepInto})
        act->setEnabled(running);
    // Build goes the opposite way to the debug actions: it is off while a program runs.
    actBuild->setEnabled(!running);
}
