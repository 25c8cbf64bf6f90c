// The development and debug main window of Korvane: project tree and script editor above the output pane,
// the docked tool views beside them, the menus and tool bars, and the 200 ms status poll that drives the
// debug actions and feeds every view.
#pragma once
#include "kvsavefile.h"
#include "packet/scptpacket.h"
#include "prjsnapshot.h"
#include "scptoutput.h"
#include "scptdocklayout.h"
#include "scptviewparent.h"

#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

class CHelpWindow;
class CIdeLogView;
class CIdeProjectView;
class CIdeToolsView;
class CScptProject;
class CScptRunTime;
class CToolsViewBreakPoint;
class CToolsViewDebug;
class CToolsViewFindResults;
class CToolsViewLabel;
class CToolsViewOutput;
class CToolsViewParent;
class CUiAssistScpt;
class QAction;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

class CScptViewDebug : public QMainWindow, public CScptViewParent {
    Q_OBJECT
public:
    explicit CScptViewDebug(QWidget* parent = nullptr);
    ~CScptViewDebug() override;

    void InitToolkit(CScptToolkit* toolkit) override;

    // Version shown in the window title.
    static constexpr double kVersion = 2.3;

    // ---- read-only access for tests and the start-up seam ----
    CScptProject* Project() const { return project; }
    CIdeProjectView* ProjectView() const { return prjView; }
    CIdeLogView* LogView() const { return logView; }
    CToolsViewOutput* OutputView() const { return outputView; }
    CToolsViewDebug* WatchView() const { return watchView; }
    const QList<CToolsViewParent*>& ToolViews() const { return toolViews; }
    const QList<QAction*>& ToolActions() const { return toolActions; }
    const QList<QAction*>& PrjActions() const { return prjActions; }
    const QList<QToolBar*>& ToolBars() const { return toolBars; }
    CScptDockLayout* DockLayout() const { return dockContainer; }
    QSplitter* EditorSplitter() const { return editorSplitter; }
    QSplitter* MainSplitter() const { return mainSplitter; }
    QTimer* StatusTimer() const { return stsTimer; }
    QAction* ConnectAction() const { return actConnect; }
    QAction* BuildAction() const { return actBuild; }
    QAction* DebugRunAction() const { return actDebugRun; }
    QAction* PauseAction() const { return actPause; }
    QAction* StopAction() const { return actStop; }
    QAction* StepIntoAction() const { return actStepInto; }
    QAction* StepOverAction() const { return actStepOver; }
    QAction* RuntimeModeAction() const { return actRuntimeMode; }
    QAction* EncryptAction() const { return actEncrypt; }
    short Connected() const { return connected; }
    short LastRunState() const { return lastRunSts; }
    CUiAssistScpt* UiAssist() const { return uiAssist; }
    CHelpWindow* HelpWindow() const { return helpWindow; }

    // Layout files in the configuration folder.
    QString LayoutPath(const QString& name) const;
    // Replaces the layout file whole; false (the old file kept) when it could not be written.
    static bool WriteLayoutFile(QString path, QByteArray data);
    static QByteArray ReadLayoutFile(QString path);
    static bool CopyFolder(const QString& source, const QString& target, bool overwrite);
    // The lock an open project keeps in its folder; never copied with the folder.
    static constexpr const char* kPrjLockName = ".korvane-open.lock";

    void RestoreLayouts();
    void OnPrjOpened();
    // True when the project holds a committed change its project file lacks, or a source is unsaved.
    bool HasUnsavedChanges() const;
    void EnablePrjActions(bool on);
    void SetRunActions(bool running);
    void RuntimeModeCfg(bool load);
    void ForceStsRefresh();
    void UpdateRunSts(TScptSts& sts);
    // The program's state as the banner says it, e.g. "程序暂停于文件main.sc,行号：5"; empty for no state.
    QString RunStateText(const TScptSts& sts) const;

signals:
    void ScptStsChanged(TScptSts& sts);

public slots:
    void onBswExample();
    void NewPrj();
    void OpenPrj();
    void SavePrj();
    void BuildPrj();
    void RunPrj();
    void DebugPrj();
    void BreakPrj();
    void StopPrj();
    void SaveAsPrj();
    void LoadPrj(QString fileName);
    void DevCmd(int subCmd);
    void TimerUpdateSts();
    void DebugStepOver();
    void DebugStepInto();
    void WatchVarChanged(QString varList);
    void DebugBpCmd(int bpCmd);
    void AppCustomConfig();
    void UpdateUi();
    void SaveLayouts();
    void DefaultLayouts();
    void LibInstall();
    void PrjConfig(int cfgType);
    void OnHelp();
    void OnAbout();
    void OnAboutCompany();
    void OnBugReport();
    void OnNodrin();
    void ToolsMenuClicked(int toolsIndex);
    void ToolsVisibilityChanged(CScptDockLayout::Section* section, bool isShow);
    void FormShow();
    void OnRunUserUpdateTool();
    void OnExit();
    void DiagCmd(int opt);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InitToolViews();
    void InitActions();
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildProjectMenu();
    void BuildDebugMenu();
    void BuildToolsMenu();
    void BuildHelpMenu();
    void BuildToolBars();
    void ConnectViews();
    void BuildCentralArea();
    QAction* MakeAction(QMenu* menu, const QString& text, const char* icon = nullptr, char key = 0);
    template <typename F>
    QAction* AddEntry(QMenu* menu, const QString& text, const char* icon, char key, F slot);
    void ApplyLayouts(const char* const names[], int count, bool withProjectSplitter);
    bool NeedsProject();
    // Holds the lock in p's folder while p is open. Another instance holding it: says so and offers
    // read-only (*readOnly); false when the user declines.
    bool LockProject(const CScptProject& p, bool* readOnly);
    // True (and said) when the project is open read-only.
    bool RefuseReadOnly();
    // Writes the open sources and the project file; false (said in the log) when something was not written.
    bool SaveProjectAndSources();
    void RememberProject();
    bool NeedsConnection();
    void LogPlain(const QString& text);
    void LogNormal(const QString& text);
    void LogError(const QString& text);
    void LogCode(const QString& text, int code);
    void Output(const QString& text);
    void StartCompanion(const QString& path, const QStringList& args, const QString& missingText);
    void SearchAndConnect();
    // Runs call in a helper thread; the window paints meanwhile (user input and the poll wait).
    void PaintingWhile(const std::function<void()>& call);
    void UploadScript();
    void SetUploadPassword();
    void MakeUpdatePackage();
    QString AppCfgPath() const;
    bool Installed() const; // shipped files and the user's files lie apart
    // Lines the output pane and the log history keep (config/app.cfg).
    int HistoryLinesCfg() const;
    void ForwardStsMessage(const TScptSts& sts);
    void ForwardOutput(const QString& text); // lines of script output, run errors told at their source
    void ReadWaitingOutput(CScptRunTime* rt, const TScptSts& sts);
    QString SourceLine(int combinedLine) const;
    QString SourcePosition(int combinedLine) const;
    void TellRunState(const TScptSts& sts);

    CPrjSnapshot savedPrj; // the project as its file holds it
    CHelpWindow* helpWindow = nullptr;
    QAction* actConnect = nullptr;
    QAction* actConnectStop = nullptr;
    QTimer* stsTimer = nullptr;
    QAction* actBuild = nullptr;
    QAction* actDebugRun = nullptr;
    QAction* actPause = nullptr;
    QAction* actStop = nullptr;
    QAction* actStepInto = nullptr;
    QAction* actStepOver = nullptr;
    QAction* actRuntimeMode = nullptr;
    QAction* actEncrypt = nullptr;
    QAction* actRun = nullptr;
    QAction* actConnectOnly = nullptr;
    QList<QToolBar*> toolBars;
    QList<CToolsViewParent*> toolViews;
    QList<QAction*> toolActions;
    CToolsViewOutput* outputView = nullptr;
    // The views the window talks to itself, found in toolViews.
    CToolsViewLabel* labelView = nullptr;
    CToolsViewParent* shellView = nullptr;
    CToolsViewBreakPoint* bpView = nullptr;
    CToolsViewFindResults* findView = nullptr;
    CToolsViewParent* funInsertView = nullptr;
    CToolsViewDebug* watchView = nullptr;
    CIdeToolsView* ideToolsView = nullptr;
    CIdeProjectView* prjView = nullptr;
    CIdeLogView* logView = nullptr;
    QSplitter* editorSplitter = nullptr;
    QSplitter* mainSplitter = nullptr;
    CScptProject* project = nullptr;
    short connected = 0;
    short lastRunSts = -1;
    CUiAssistScpt* uiAssist = nullptr;
    short uiApplied = 0;
    QList<QAction*> prjActions;
    CScptDockLayout* dockContainer = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuProject = nullptr;
    QMenu* menuDebug = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuHelp = nullptr;
    QList<CScptProject*> oldProjects; // replaced projects: views may still hold them for this event
    std::unique_ptr<CKvHolderLock> prjLock; // the open project's lock in its folder; none while read-only
    CScptOutputReader outputReader;   // joins the pieces of long output lines
    QString pendingPosition;          // a run error's position, told unless the run-time's line on it comes
    int pendingPolls = 0;             // polls left before pendingPosition is told alone
    int runErrorTold = 0;             // combined line of a run error already told with its position
    short toldRunSts = 0;             // the run state last seen by the teller; 0 none since the connection
    int toldLine = 0;                 // and, halted, the combined line it told
};
