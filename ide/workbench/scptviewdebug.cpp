// The workbench window: construction, the hand-over of the toolkit, the central area with the docked tool
// views, the appearance, the saved layouts and closing.
#include "scptviewdebug.h"

#include "ctrllogview.h"
#include "idelogview.h"
#include "kvsavefile.h"
#include "ideprojectview.h"
#include "idetoolsview.h"
#include "log.h"
#include "msgboxseam.h"
#include "outputtextedit.h"
#include "scptedit.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "scptproject.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "toolsviewbreakpoint.h"
#include "toolsviewdebug.h"
#include "toolsviewfindresults.h"
#include "toolsviewlabel.h"
#include "toolsviewoutput.h"
#include "toolviewtable.h"
#include "uiassistscpt.h"
#include "wbtoolviews.h"
#include "kvicon.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char kFontSheet[] = "font: 75 11pt \"微软雅黑\";";

// Saved layout files, in the order they are applied.
const char* const kLayoutFiles[] = {"ui.dat", "mui.dat", "mui_s1.dat", "mui_s2.dat", "mui_s3.dat"};
const char* const kDefaultLayoutFiles[] = {"uiDef.dat", "muiDef.dat", "mui_s1Def.dat", "mui_s2Def.dat"};

QFrame* ZeroMarginFrame(QWidget* content) {
    auto* frame = new QFrame;
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(content);
    return frame;
}

} // namespace

void WorkbenchInitResources() {
    Q_INIT_RESOURCE(workbenchicons);
}

CScptViewDebug::CScptViewDebug(QWidget* parent) : QMainWindow(parent) {
    WorkbenchInitResources();
    if (objectName().isEmpty())
        setObjectName("CScptViewDebug");
    resize(1103, 775);
    setWindowTitle("CScptViewDebug");
    setIconSize(QSize(32, 32));
    setWindowIcon(KvIcon(":/CScriptMainForm/appIco"));
    connected = 0;
    lastRunSts = -1;
    uiApplied = 0;
    project = nullptr;
}

CScptViewDebug::~CScptViewDebug() {
    delete stsTimer;
    // The panes point at the projects: they go first, then the projects, then the appearance store.
    delete takeCentralWidget();
    delete ideToolsView;
    qDeleteAll(oldProjects);
    delete project;
    delete uiAssist;
}

void CScptViewDebug::InitToolkit(CScptToolkit* tk) {
    toolkit = tk;
    dockContainer = new CScptDockLayout(nullptr);
    setStyleSheet("background-color: rgb(202, 202, 202);");

    uiAssist = new CUiAssistScpt;
    uiAssist->Init(toolkit, this);
    const QString uiCfg = ShellPath(toolkit->env->configDir, "\\ui.cfg");
    const bool uiCfgUnreadable = uiAssist->LoadConfig(uiCfg) == -3;

    ideToolsView = new CIdeToolsView(nullptr);
    prjView = new CIdeProjectView(nullptr);
    logView = new CIdeLogView(nullptr);
    for (CIdeParentView* v : {static_cast<CIdeParentView*>(ideToolsView),
                              static_cast<CIdeParentView*>(prjView), static_cast<CIdeParentView*>(logView)}) {
        v->SetUiAssist(uiAssist);
        v->Init(toolkit);
    }
    // Hidden until the "Log" tool bar takes it.
    logView->setVisible(false);

    InitToolViews();
    InitActions();
    RuntimeModeCfg(true);
    const int historyLines = HistoryLinesCfg();
    outputView->TextEdit()->SetMaxLines(historyLines);
    logView->banner->SetMaxLines(historyLines);

    // Settings that cannot be read are named; their defaults stand and the files stay as they are until
    // the user changes a setting.
    if (uiCfgUnreadable)
        LogError(QStringLiteral("界面设置文件无法读取：") + uiCfg);
    if (uiAssist->StyleSheetRead() != KvRead::Ok && uiAssist->StyleSheetRead() != KvRead::Missing)
        LogError(KvUnreadableText(QStringLiteral("样式表文件"), uiAssist->StyleSheetPath(),
                                  uiAssist->StyleSheetRead()));
    const QString appPrm = toolkit->env->configDir + "app.prm";
    const KvRead prm = KvCheckSettings(appPrm);
    if (prm != KvRead::Ok && prm != KvRead::Missing)
        LogError(QStringLiteral("应用数据文件无法读取：") + appPrm);
    QString last;
    toolkit->env->GetAppData("LastProject", &last);
    if (!last.isEmpty() && QFileInfo::exists(last))
        LoadPrj(last);

    stsTimer = new QTimer;
    stsTimer->setInterval(200);
    connect(stsTimer, SIGNAL(timeout()), this, SLOT(TimerUpdateSts()));
    stsTimer->start();

    UpdateUi();
    toolkit->log->AddLog(QStringLiteral("初始化完成"));
    setWindowTitle(QString("Korvane Ver%1    Tarvex").arg(kVersion));
    showMaximized();
    RestoreLayouts();
}

void CScptViewDebug::InitToolViews() {
    outputView = new CToolsViewOutput(nullptr);
    toolViews = MakeToolViews();
    labelView = FindToolView<CToolsViewLabel>(toolViews);
    bpView = FindToolView<CToolsViewBreakPoint>(toolViews);
    findView = FindToolView<CToolsViewFindResults>(toolViews);
    watchView = FindToolView<CToolsViewDebug>(toolViews);
    funInsertView = WbFunInsertView(toolViews);
    shellView = WbShellView(toolViews);
    const QIcon childIcon(":/CScriptMainForm/childWnd");
    for (CToolsViewParent* view : toolViews) {
        view->SetUiAssist(uiAssist);
        view->Init(toolkit);
        view->setStyleSheet(kFontSheet);
        view->setAutoFillBackground(true);
        view->section = dockContainer->AddSection(view->GetCaption(), childIcon, view);
        connect(this, SIGNAL(ScptStsChanged(TScptSts&)), view, SLOT(UpdateScptSts(TScptSts&)));
    }
    dockContainer->SetCurrentSection(toolViews.first()->section);
    ConnectViews();

    outputView->SetUiAssist(uiAssist);
    outputView->Init(toolkit);
    outputView->setStyleSheet(kFontSheet);
    outputView->setAutoFillBackground(true);
    connect(this, SIGNAL(ScptStsChanged(TScptSts&)), outputView, SLOT(UpdateScptSts(TScptSts&)));
    outputView->setMinimumHeight(50);

    BuildCentralArea();
    const QString libDir = ShellPath(toolkit->env->configDir, "\\extlib");
    InitWbFunList(funInsertView, libDir);
    for (const QString& lib : CScptExtLibUtil::UnreadableLibFiles(libDir))
        LogError(QStringLiteral("外部库文件无法读取：") + lib); // left out of the lists, kept on disk
    prjView->setStyleSheet(kFontSheet);
    ideToolsView->setStyleSheet(kFontSheet);
    logView->setStyleSheet(kFontSheet);
    outputView->AddOutput("outputs....");
}

void CScptViewDebug::ConnectViews() {
    connect(prjView, SIGNAL(signalBpListChanged(QList<TCodeBreakPoint>*)), bpView,
            SLOT(BpListChanged(QList<TCodeBreakPoint>*)));
    connect(prjView, SIGNAL(signalPrjChanged(CScptProject*)), bpView, SLOT(PrjChanged(CScptProject*)));
    connect(bpView, SIGNAL(signalGotoLine(int, int)), prjView, SLOT(GotoFileLine(int, int)));
    connect(prjView, SIGNAL(signalFdResListChanged(QList<TCodeBreakPoint>*)), findView,
            SLOT(BpListChanged(QList<TCodeBreakPoint>*)));
    connect(prjView, SIGNAL(signalPrjChanged(CScptProject*)), findView, SLOT(PrjChanged(CScptProject*)));
    connect(prjView, &CIdeProjectView::signalPrjSaved, this, [this](CScptProject* saved) {
        if (saved == project)
            savedPrj.Take(project);
    });
    connect(findView, SIGNAL(signalGotoLine(int, int)), prjView, SLOT(GotoFileLine(int, int)));
    connect(labelView, SIGNAL(signalGotoLine(int, int)), prjView, SLOT(GotoFileLine(int, int)));
    connect(prjView, SIGNAL(signalAddLabel(int, int, QString, QString)), labelView,
            SLOT(AddNewLabel(int, int, QString, QString)));
    connect(prjView, SIGNAL(signalOpLabel(int, int)), labelView, SLOT(OPLabel(int, int)));
    connect(watchView, SIGNAL(WatchVarChanged(QString)), this, SLOT(WatchVarChanged(QString)));
    connect(funInsertView, SIGNAL(InsertFunction(QString)), prjView, SLOT(InsertText(QString)));
    connect(dockContainer, SIGNAL(sectionContentVisibilityChanged(CScptDockLayout::Section*, bool)), this,
            SLOT(ToolsVisibilityChanged(CScptDockLayout::Section*, bool)));
}

void CScptViewDebug::BuildCentralArea() {
    editorSplitter = new QSplitter(Qt::Vertical);
    editorSplitter->addWidget(prjView);
    editorSplitter->addWidget(outputView);
    editorSplitter->setStretchFactor(0, 7);
    editorSplitter->setStretchFactor(1, 2);
    editorSplitter->setContentsMargins(0, 0, 0, 0);
    editorSplitter->setHandleWidth(2);

    QFrame* dockFrame = ZeroMarginFrame(dockContainer);
    dockFrame->setMinimumWidth(450);
    mainSplitter = new QSplitter(Qt::Horizontal);
    mainSplitter->addWidget(ZeroMarginFrame(editorSplitter));
    mainSplitter->addWidget(dockFrame);
    mainSplitter->setStretchFactor(0, 7);
    mainSplitter->setStretchFactor(1, 2);
    mainSplitter->setContentsMargins(0, 0, 0, 0);
    mainSplitter->setHandleWidth(2);
    setCentralWidget(mainSplitter);
}

void CScptViewDebug::UpdateUi() {
    short group = 0, type = 0;
    QString value;
    if (uiAssist->GetUnit(QStringLiteral("工具栏按钮背景颜色"), &group, &type, &value) == 0) {
        const QColor c = CUiAssistScpt::StrToColor(value);
        setStyleSheet(
            QString("QToolBar {background-color: rgb(%1,%2,%3);}").arg(c.red()).arg(c.green()).arg(c.blue()));
        menuBar()->setStyleSheet(
            QString("background-color: rgb(%1,%2,%3);").arg(c.red()).arg(c.green()).arg(c.blue()) +
            kFontSheet);
    }
    if (uiApplied == 0) {
        uiApplied = 1;
        RestoreLayouts();
    }
    if (uiAssist->GetUnit(QStringLiteral("生成加密的运行文件"), &group, &type, &value) == 0)
        actEncrypt->setChecked(value == "1");
    prjView->UpdateUi();
}

// ---- layouts ----

QString CScptViewDebug::LayoutPath(const QString& name) const {
    return ShellPath(toolkit->env->configDir, "\\" + name);
}

bool CScptViewDebug::WriteLayoutFile(QString path, QByteArray data) {
    return KvSaveWhole(path, data) == KvSave::Ok;
}

// A layout that is no small regular file is not read (a FIFO would block the start for good): the
// default layout stands.
QByteArray CScptViewDebug::ReadLayoutFile(QString path) {
    QByteArray bytes;
    return KvReadFile(path, kKvSettingsLimit, &bytes) == KvRead::Ok ? bytes : QByteArray();
}

void CScptViewDebug::SaveLayouts() {
    // A layout that cannot be stored keeps the file it had, and the log says so.
    const std::pair<const char*, QByteArray> files[] = {
        {"ui.dat", saveGeometry()},
        {"mui.dat", dockContainer->SaveState()},
        {"mui_s1.dat", editorSplitter->saveState()},
        {"mui_s2.dat", mainSplitter->saveState()},
        {"mui_s3.dat", prjView->Splitter()->saveState()},
    };
    for (const auto& f : files)
        if (!WriteLayoutFile(LayoutPath(f.first), f.second))
            LogError(QStringLiteral("窗口布局无法保存到文件：") + LayoutPath(f.first));
}

// Applies the files in table order: geometry, dock state, editor splitter, main splitter and, for the saved
// set only, the project view's splitter. Empty bytes change nothing.
void CScptViewDebug::ApplyLayouts(const char* const names[], int count, bool withProjectSplitter) {
    const QByteArray geometry = ReadLayoutFile(LayoutPath(names[0]));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    dockContainer->RestoreState(ReadLayoutFile(LayoutPath(names[1])));
    QSplitter* splitters[] = {editorSplitter, mainSplitter, prjView->Splitter()};
    for (int i = 2; i < count && (i < 4 || withProjectSplitter); ++i) {
        const QByteArray state = ReadLayoutFile(LayoutPath(names[i]));
        if (!state.isEmpty() && splitters[i - 2])
            splitters[i - 2]->restoreState(state);
    }
    // The dock state may have closed or opened views: the tools menu follows.
    for (CToolsViewParent* view : toolViews)
        if (view->toggleAction)
            view->toggleAction->setChecked(dockContainer->IsSectionVisible(view->section));
}

void CScptViewDebug::RestoreLayouts() {
    ApplyLayouts(kLayoutFiles, 5, true);
}

void CScptViewDebug::DefaultLayouts() {
    ApplyLayouts(kDefaultLayoutFiles, 4, false);
}

void CScptViewDebug::FormShow() {
    RestoreLayouts();
}

void CScptViewDebug::OnExit() {
    SaveLayouts();
    close();
}

// ---- tool views ----

// A view open behind another tab comes to the front rather than closing: only the view in front toggles.
void CScptViewDebug::ToolsMenuClicked(int toolsIndex) {
    if (toolsIndex < 0 || toolsIndex >= toolViews.size())
        return;
    CToolsViewParent* view = toolViews[toolsIndex];
    const bool show = !dockContainer->IsSectionCurrent(view->section);
    if (show) {
        dockContainer->ShowSection(view->section);
        dockContainer->SetCurrentSection(view->section);
    } else {
        dockContainer->HideSection(view->section);
    }
    view->setVisible(show);
    if (view->toggleAction)
        view->toggleAction->setChecked(show);
}

void CScptViewDebug::ToolsVisibilityChanged(CScptDockLayout::Section* section, bool isShow) {
    for (CToolsViewParent* view : toolViews) {
        if (view->section == section) {
            if (view->toggleAction)
                view->toggleAction->setChecked(isShow);
            return;
        }
    }
}

// Every open source counts, not only the one on view, and so does a committed change of the project (a task
// table, a new source) that lives only in memory. Cancel, or a save that failed, keeps the window open.
// Closed, the window gives up the project's lock: the window is the program's last, and the next start
// opens the project for writing.
void CScptViewDebug::closeEvent(QCloseEvent* event) {
    if (project && HasUnsavedChanges()) {
        const CMsgBoxSeam::Box box{
            QMessageBox::Question, QStringLiteral("工程被修改，是否先保存?"),
            QStringLiteral("工程“%1”或其源文件有未保存的修改，关闭前是否保存?").arg(project->prjName),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel};
        const QMessageBox::StandardButton answer = CMsgBoxSeam::Show(this, box);
        if (answer != QMessageBox::Discard && (answer != QMessageBox::Save || !SaveProjectAndSources())) {
            event->ignore();
            return;
        }
    }
    prjLock.reset();
    event->accept();
}
