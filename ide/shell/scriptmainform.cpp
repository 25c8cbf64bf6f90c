// Start-up sequence: splash, start window, toolkit, app.cfg, run-time link, view choice. The splash pauses
// are part of the sequence (the splash is meant to be seen); a test replaces them.
#include "scriptmainform.h"

#include "appabout.h"
#include "appconfig.h"
#include "menukeys.h"
#include "msgboxseam.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellseam.h"
#include "shellviews.h"
#include "startupdlg.h"
#include "kvicon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>

namespace {

// Has no selector, so it reaches the widget it is set on and that widget's children.
const char kFormFont[] = "font: 75 11pt \"微软雅黑\"";

} // namespace

TStartUpHooks TStartUpHooks::Defaults() {
    TStartUpHooks h;
    h.pause = [](int ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // lets the splash paint
        QThread::msleep(static_cast<unsigned long>(ms));
    };
    h.makeToolkit = [] {
        auto* tk = new CScptToolkit;
        tk->Init();
        return tk;
    };
    // StartUp passes a null run-time when there is no toolkit; the call then does nothing and
    // yields 0.
    h.scptInit = [](CScptRunTime* rt, int mode, int timeout, int retries) {
        return rt ? rt->Scpt_Init(mode, timeout, retries) : short(0);
    };
    // Asks the system for the keys held right now. The state known from handled events could be
    // stale, since start-up runs inside the constructor with little event processing.
    h.shiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
    return h;
}

CScriptMainForm::CScriptMainForm(QWidget* parent) : CScriptMainForm(parent, TStartUpHooks::Defaults()) {}

CScriptMainForm::CScriptMainForm(QWidget* parent, const TStartUpHooks& given)
    : QMainWindow(parent), hooks(given) {
    // Each hook left empty gets its default on its own, so a caller may replace just one. This
    // must precede StartUp, which calls them unchecked.
    const TStartUpHooks defaults = TStartUpHooks::Defaults();
    if (!hooks.pause)
        hooks.pause = defaults.pause;
    if (!hooks.makeToolkit)
        hooks.makeToolkit = defaults.makeToolkit;
    if (!hooks.scptInit)
        hooks.scptInit = defaults.scptInit;
    if (!hooks.shiftHeld)
        hooks.shiftHeld = defaults.shiftHeld;
    StartUp();
}

// The toolkit and the views live for the whole process; the form frees only what is its own.
CScriptMainForm::~CScriptMainForm() = default;

// The value is recorded even when the splash is already gone, so the list shows the full sequence:
// 15, 42, 50, 80, 90, 100.
void CScriptMainForm::Progress(int value) {
    progressSeen.append(value);
    if (splash)
        splash->setValue(value);
}

// The order matters: the menu's actions must exist before BuildCentral connects them, the toolkit
// supplies the folder of app.cfg, the settings feed the run-time link, and only then may a view
// open, since it is given the toolkit.
void CScriptMainForm::StartUp() {
    BuildForm();
    splash = new CStartUpDlg(this);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->showNormal();
    const QRect desktop = QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->virtualGeometry()
                              : QRect(0, 0, 0, 0);
    splash->move((desktop.width() - splash->width()) / 2, (desktop.height() - splash->height()) / 2);
    hooks.pause(200);

    setStyleSheet(kFormFont);
    setIconSize(QSize(32, 32));
    setWindowIcon(KvIcon(":/CScriptMainForm/appIco"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowMaximizeButtonHint);
    menuBar()->setStyleSheet(kFormFont);
    statusBar()->hide();
    BuildMenu();
    hooks.pause(200);
    Progress(15);
    // Fixed before BuildCentral, because ViewButton derives the button size from the form's
    // current size.
    setFixedSize(256, 138);
    BuildCentral();
    hooks.pause(500);
    Progress(80);

    runView = nullptr;
    debugView = nullptr;
    toolkit = hooks.makeToolkit();
    TAppConfig cfg;
    // Without a toolkit or its environment the path falls back to the relative folder "config/".
    appCfgPath = appcfg::Path(toolkit && toolkit->env ? toolkit->env->configDir : QString("config/"));
    bool unreadable = false;
    cfg = appcfg::ReadForStartUp(appCfgPath, &unreadable);
    if (unreadable)
        CMsgBoxSeam::Warning(this, windowTitle(), "启动设置无法读取：" + appCfgPath);
    keepCfgFile = unreadable; // the defaults stand in; the file is written only when the user changes it
    hooks.scptInit(toolkit ? toolkit->runTime : nullptr, cfg.runtimeMode, cfg.devCommTimeOut,
                   cfg.devCommRetries);
    // Zero names no view, so EnterRunView shows the start window. It also writes the zero to
    // app.cfg unless the file was unreadable, and so the saved choice is gone at the next start.
    if (hooks.shiftHeld())
        cfg.autoEnterView = 0;
    Progress(90);
    EnterRunView(cfg.autoEnterView);
    // Cleared only after the automatic entry: that call must leave an unreadable file alone, while
    // a later click on a view button is the user's own choice and is written.
    keepCfgFile = false;
    setWindowTitle("Tarvex--脚本开发" + CAppAbout::VersionText());
    Progress(100);
    hooks.pause(100);
    if (splash)
        splash->close();
}

void CScriptMainForm::BuildForm() {
    setObjectName("CScriptMainFormClass");
    resize(600, 400);
    auto* central = new QWidget(this);
    central->setObjectName("centralWidget");
    setCentralWidget(central);
    menuBar()->setObjectName("menuBar");
    menuBar()->setGeometry(0, 0, 600, 23);
    statusBar()->setObjectName("statusBar");
    setWindowTitle("CScriptMainForm");
}

// The keys R, D, A and X must stay distinct within this menu. The actions do nothing until
// BuildCentral connects them.
void CScriptMainForm::BuildMenu() {
    QMenu* menu = menuBar()->addMenu(WithMnemonic(QStringLiteral("设置"), 'S'));
    menu->setObjectName("menuSettings");
    actionAutoRun = menu->addAction(WithMnemonic(QStringLiteral("自动进入运动"), 'R'));
    actionAutoRun->setObjectName("actionAutoRun");
    actionAutoDebug = menu->addAction(WithMnemonic(QStringLiteral("自动进入调试"), 'D'));
    actionAutoDebug->setObjectName("actionAutoDebug");
    menu->addSeparator();
    actionAbout = menu->addAction(WithMnemonic(QStringLiteral("关于"), 'A'));
    actionAbout->setObjectName("actionAbout");
    menu->addSeparator();
    actionExit = menu->addAction(WithMnemonic(QStringLiteral("退出"), 'X'));
    actionExit->setObjectName("actionExit");
}

QToolButton* CScriptMainForm::ViewButton(const char* name, const char* text, const char* icon) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(QIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(64, 60));
    b->setStyleSheet("border-style:flat;border:1px solid rgb(65, 185, 56)");
    // Half the form's width less 10, and its height less 40: at 256 by 138 each button is 118 by
    // 98, so the two fit side by side.
    b->setFixedSize(int(width() * 0.5 - 10), height() - 40);
    return b;
}

void CScriptMainForm::BuildCentral() {
    auto* central = new QWidget;
    central->setObjectName("centralWidget");
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    QToolButton* runBtn = ViewButton("btnRunView", "运行", ":/CScriptMainForm/appRunView");
    row->addWidget(runBtn);
    hooks.pause(100);
    Progress(42);
    QToolButton* debugBtn = ViewButton("btnDebugView", "调试", ":/CScriptMainForm/appDbgView");
    row->addWidget(debugBtn);
    // Replaces the empty widget set by BuildForm; QMainWindow deletes the previous central widget
    // itself.
    setCentralWidget(central);
    hooks.pause(200);
    Progress(50);

    connect(actionExit, SIGNAL(triggered()), this, SLOT(AppExit()));
    connect(actionAutoRun, SIGNAL(triggered()), this, SLOT(AutoEnterRunView()));
    connect(actionAutoDebug, SIGNAL(triggered()), this, SLOT(AutoEnterDebugView()));
    connect(actionAbout, SIGNAL(triggered()), this, SLOT(ShowAbout()));
    // The big buttons go through EnterRunView and so save the choice, whereas the two menu actions
    // open a view without saving.
    connect(runBtn, &QToolButton::clicked, this, [this] { EnterRunView(CShellViews::kRunView); });
    connect(debugBtn, &QToolButton::clicked, this, [this] { EnterRunView(CShellViews::kDebugView); });
}

void CScriptMainForm::AppExit() {
    close();
}

// The view gets the toolkit before it is shown. The returned widget is what the caller keeps as
// the mark that this view is open.
QWidget* CScriptMainForm::OpenView(int which) {
    TShellView v = CShellViews::Create(which);
    v.view->InitToolkit(toolkit);
    v.widget->show();
    return v.widget;
}

// An open view is neither shown nor raised again; the saved choice is not touched.
void CScriptMainForm::AutoEnterRunView() {
    if (!runView)
        runView = OpenView(CShellViews::kRunView);
}

void CScriptMainForm::AutoEnterDebugView() {
    if (!debugView)
        debugView = OpenView(CShellViews::kDebugView);
}

// Saves the choice, then opens the view. A failed write only warns, and the view still opens. The
// view is shown before the form closes, so a visible window remains and Qt does not take the close
// for the last one. Any index other than the two views brings the start window back.
void CScriptMainForm::EnterRunView(int viewIndex) {
    if (!keepCfgFile && !appcfg::WriteInt(appCfgPath, appcfg::kAutoEnterView, viewIndex))
        CMsgBoxSeam::Warning(this, windowTitle(), "启动设置无法保存到文件：" + appCfgPath);
    hide();
    if (viewIndex == CShellViews::kRunView) {
        AutoEnterRunView();
        close();
    } else if (viewIndex == CShellViews::kDebugView) {
        AutoEnterDebugView();
        close();
    } else {
        show();
    }
}

void CScriptMainForm::ShowAbout() {
    // The dialog lives on the stack and is destroyed as soon as Exec returns.
    CAppAbout about(this);
    about.InitUi();
    CShellModal::Exec(&about);
}

// Both tests are needed: closing hides the splash at once, but its deletion is deferred, so for a
// while the pointer is still set although nothing is on screen.
bool CScriptMainForm::SplashOpen() const {
    return !splash.isNull() && splash->isVisible();
}
