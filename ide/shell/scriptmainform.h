// Korvane's start window. Its constructor runs the whole start-up behind a splash: the shared toolkit, the
// communication settings of app.cfg, the run-time link, then the view chosen last time (1 operator run view,
// 2 debug workbench) or the start window with the two views as big buttons. Shift held at start shows the
// start window and forgets the saved choice.
#pragma once
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class CScptRunTime;
class CScptToolkit;
class CStartUpDlg;
class QAction;
class QToolButton;

// What start-up does to the world, replaceable so that a test runs it without waits, with its own folder
// and without touching the keyboard state.
struct TStartUpHooks {
    std::function<void(int ms)> pause;          // a pause of the splash sequence
    std::function<CScptToolkit*()> makeToolkit; // a new, initialised toolkit
    std::function<short(CScptRunTime*, int mode, int timeout, int retries)> scptInit;
    std::function<bool()> shiftHeld; // the Shift modifier at this moment
    static TStartUpHooks Defaults();
};

class CScriptMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit CScriptMainForm(QWidget* parent = nullptr);
    CScriptMainForm(QWidget* parent, const TStartUpHooks& hooks);
    ~CScriptMainForm() override;

    CScptToolkit* Toolkit() const { return toolkit; }
    const QString& AppCfgPath() const { return appCfgPath; }
    QWidget* RunView() const { return runView; }
    QWidget* DebugView() const { return debugView; }
    // Every progress value the splash showed, in order.
    const QList<int>& SplashProgress() const { return progressSeen; }
    bool SplashOpen() const;

public slots:
    void AppExit();
    void AutoEnterRunView();
    void AutoEnterDebugView();
    void EnterRunView(int viewIndex);
    void ShowAbout();

private:
    void StartUp();
    void BuildForm();
    void BuildMenu();
    void BuildCentral();
    QToolButton* ViewButton(const char* name, const char* text, const char* icon);
    void Progress(int value);
    QWidget* OpenView(int which);

    TStartUpHooks hooks;
    CScptToolkit* toolkit = nullptr;
    QString appCfgPath;
    bool keepCfgFile = false; // app.cfg could not be read at start: not written until the user changes it
    QWidget* runView = nullptr;
    QWidget* debugView = nullptr;
    QPointer<CStartUpDlg> splash;
    QList<int> progressSeen;
    QAction* actionAutoRun = nullptr;
    QAction* actionAutoDebug = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionExit = nullptr;
};
