// Configuration, diagnostic and tool commands of the workbench, and its controller commands: project and
// controller configuration, upload, the update package, diagnostics, connect and machine actions, and the
// companion programs.
#include "scptviewdebug.h"

#include "aboutcompanydlg.h"
#include "appabout.h"
#include "appconfig.h"
#include "appcustomdlg.h"
#include "autorunsetupdlg.h"
#include "codetext.h"
#include "commparamsetupdlg.h"
#include "devlistselect.h"
#include "helpwindow.h"
#include "historylines.h"
#include "idelogview.h"
#include "ideprojectview.h"
#include "kvsavefile.h"
#include "libinstalldlg.h"
#include "log.h"
#include "msgboxseam.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "shellseam.h"
#include "threadrunscript.h"
#include "uiassistscpt.h"
#include "wbask.h"
#include "wbtoolviews.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

const char kSupportAddress[] = "support@tarvex.example";

// Gives the text as GBK bytes, where a Chinese character takes two bytes and an ASCII one takes
// one. If Qt has no GBK codec, the system's local encoding is used, and byte counts may differ.
QByteArray Local8Bit(const QString& text) {
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->fromUnicode(text) : text.toLocal8Bit();
}

} // namespace

// Dereferences toolkit and its env, so neither this nor the configuration methods that use it may
// be called before both are set.
QString CScptViewDebug::AppCfgPath() const {
    return appcfg::Path(toolkit->env->configDir);
}

// One method for both directions. Loading can tick the entry but does not untick it, so it suits
// the start, when the entry is still unticked. setChecked emits no triggered signal, so loading
// does not write the value back through PrjConfig(4).
void CScptViewDebug::RuntimeModeCfg(bool load) {
    if (load) {
        if (appcfg::ReadInt(AppCfgPath(), appcfg::kRuntimeMode) > 0)
            actRuntimeMode->setChecked(true);
    } else if (!appcfg::WriteInt(AppCfgPath(), appcfg::kRuntimeMode, actRuntimeMode->isChecked() ? 1 : 0)) {
        LogError(QStringLiteral("运行模式无法保存到文件：") + AppCfgPath());
    }
}

// A stored 0 counts as not set and gives the default. Any other value is raised to at least
// kHistoryLinesLeast, so a negative number ends up there too.
int CScptViewDebug::HistoryLinesCfg() const {
    const int lines = appcfg::ReadInt(AppCfgPath(), kHistoryLinesKey);
    return lines == 0 ? kHistoryLinesDefault : qMax(kHistoryLinesLeast, lines);
}

// Handles the prjConfig numbers of the project menu's table. Each of them needs a project, even
// those that change the workbench's or the controller's settings; 1 to 3 edit the project itself
// and are also refused when it is read-only.
void CScptViewDebug::PrjConfig(int cfgType) {
    if (!NeedsProject() || (cfgType >= 1 && cfgType <= 3 && RefuseReadOnly()))
        return;
    switch (cfgType) {
    case 1:
        project->PrjTaskEdit();
        break;
    case 2:
        project->PrjMcCfgEdit();
        break;
    case 3: {
        // The copy is taken before the dialog because OnPrjOpened may replace savedPrj. With
        // result 1 the new snapshot stays. With any other result the old one goes back, so the
        // project still compares against what was last saved.
        const CPrjSnapshot before = savedPrj;
        const short r = project->PrjPropEdit(true);
        if (r != 0)
            OnPrjOpened();
        if (r != 1) // a failed save left the project file as it was
            savedPrj = before;
        break;
    }
    case 4:
        RuntimeModeCfg(false);
        LogNormal(QStringLiteral("设置成功，将在重新启动软件后生效..."));
        break;
    case 5: {
        CCommParamSetupDlg dlg(this);
        dlg.InitUi(AppCfgPath());
        CShellModal::Exec(&dlg);
        break;
    }
    case 6: {
        CAutoRunSetupDlg dlg(this);
        dlg.InitUi(QString(), toolkit);
        CShellModal::Exec(&dlg);
        break;
    }
    case 7:
        // The entry has already flipped when this runs, so a click that ticks it stores "1".
        uiAssist->SetUnit(QStringLiteral("生成加密的运行文件"), 1, 4, actEncrypt->isChecked() ? "1" : "0");
        if (uiAssist->SaveConfig() != 0)
            LogError(QStringLiteral("界面配置无法保存到文件：") + uiAssist->Path());
        break;
    case 8:
        UploadScript();
        break;
    case 9: {
        // Asks first, because the controller's information is cleared at once afterwards. Any
        // answer but Yes leaves it alone.
        CMsgBoxSeam::Box box{QMessageBox::Question, QStringLiteral("清除自动运行警告"),
                             QStringLiteral("确定要清除自动运行信息吗? "),
                             QMessageBox::Yes | QMessageBox::No};
        if (CMsgBoxSeam::Show(this, box) != QMessageBox::Yes)
            break;
        const short r = toolkit->runTime->Scpt_ClrAutoRunInfo();
        if (r != 0)
            LogCode(QStringLiteral("清除自动运行信息错误"), r);
        else
            LogPlain(QStringLiteral("清除自动运行信息成功"));
        break;
    }
    case 10:
        MakeUpdatePackage();
        break;
    case 11:
        SetUploadPassword();
        break;
    default:
        break;
    }
}

// Cancelling the password prompt ends the command before anything is sent.
void CScptViewDebug::UploadScript() {
    bool ok = false;
    const QString password =
        CWbAsk::Text(this, QStringLiteral("请输入上传密码"), QStringLiteral("上传密码:"), true, &ok);
    if (!ok)
        return;
    // The name is fixed, so each upload goes to the same file in appDir.
    const QString local = ShellPath(toolkit->env->appDir, "\\upload.bin");
    const short r = toolkit->runTime->Scpt_UpLoadScriptBin("111", local, password);
    if (r != 0)
        LogCode(QStringLiteral("控制器上传错误"), r);
    else
        LogPlain(QStringLiteral("文件上传到:") + local);
}

// Reached through PrjConfig(11). The password is converted and measured first, and the controller
// is called only after both length checks have passed.
void CScptViewDebug::SetUploadPassword() {
    bool ok = false;
    const QString password =
        CWbAsk::Text(nullptr, QStringLiteral("上传密码设置 （注意:设置上传密码将自动清除自动运行的选项）"),
                     QStringLiteral("上传密码(0到15个字符):"), false, &ok, 600);
    if (!ok)
        return;
    TScptConfig config;
    // Clears the whole record, so the fields not set below are 0 and zeros follow a short
    // password. The memcpy further down copies no terminator of its own.
    std::memset(&config, 0, sizeof config);
    // Both lengths count: eight Chinese characters pass the limit of 15 characters but make 16
    // bytes in GBK and are refused, while "abc" is 3 by either count.
    const QByteArray bytes = Local8Bit(password);
    // The length is checked on the bytes that go to the controller, so that no password is cut.
    if (password.size() > 15 || bytes.size() > 15) {
        LogError(QStringLiteral("上传密码不能超过15个字符，请重新设置"));
        return;
    }
    std::memcpy(config.password, bytes.constData(), size_t(bytes.size()));
    config.cfgCode = 99;
    const short r = toolkit->runTime->Scpt_SetAutoRunParam(&config);
    if (r != 0)
        LogError(QStringLiteral("上传密码配置错误：") + CodeText(r));
    else
        LogNormal(QStringLiteral("上传密码配置OK"));
}

// Uses project without a check, which holds because PrjConfig has called NeedsProject before it
// gets here.
void CScptViewDebug::MakeUpdatePackage() {
    // The same Selvado folder that OnRunUserUpdateTool works with, so the update tool finds the
    // package there.
    const QString target = ShellPath(toolkit->env->appDir, "Selvado\\test.bin");
    QDir().mkpath(QFileInfo(target).absolutePath()); // the user's data folder starts empty
    const QString source = project->BinFilePath();
    // The binary comes from an earlier build. Without one the user is told to build first, and a
    // package already in the target folder stays as it was.
    if (!QFileInfo::exists(source)) {
        LogError(QStringLiteral("请先编译下载脚本工程"));
        return;
    }
    if (KvCopyFile(source, target) == KvSave::Ok) // the previous package stays whole when the copy fails
        LogPlain(QStringLiteral("更新文件已经自动生成到Selvado目录(test.bin)，请检查!"));
    else
        LogError(QStringLiteral("更新文件失败!"));
}

// Takes the diag numbers of the debug menu's table. Number 1 merely prints instructions, 2 and 4
// run a script in a thread, and 3 sends one shell line and reports only an error.
void CScptViewDebug::DiagCmd(int opt) {
    switch (opt) {
    case 1:
        Output(QStringLiteral("请通过Trobel连接控制器，然后通过-->参数菜单--保存控制器状态，生成状态文件"));
        break;
    case 2:
    case 4: {
        // The thread runs on its own and deletes itself when it is done.
        auto* thread = new QThreadRunScript;
        // Maps the menu number to the thread's own: 2 becomes 1, and 4 becomes 2.
        thread->Init(toolkit, opt == 2 ? 1 : 2);
        // Connected before start, since a thread that finished quickly could otherwise be done
        // before anything was there to delete it.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        break;
    }
    case 3: {
        char line[] = "mc.debugsetopt(1)";
        const short r = toolkit->runTime->Scpt_ShellExe(line);
        if (r != 0)
            Output(QStringLiteral("执行出错:") + CodeText(r));
        break;
    }
    default:
        break;
    }
}

// ---- companion programs and small dialogs ----

void CScptViewDebug::StartCompanion(const QString& path, const QStringList& args,
                                    const QString& missingText) {
    // An empty missingText makes an absent program pass without a message.
    if (!QFileInfo::exists(path)) {
        if (!missingText.isEmpty())
            LogError(missingText);
        return;
    }
    // The window owns the process object. Destroying a QProcess whose program still runs kills
    // that program, so a companion started here does not outlive the window.
    auto* process = new QProcess(this);
    // Deletion is deferred because the object is still emitting its own signal at this point.
    // QOverload picks one of the overloads of finished.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    process->start(path, args, QIODevice::ReadWrite);
}

// The manual is HTML, shown in a window of Korvane's own (one, raised again on each call); a missing manual
// is said, not passed over.
void CScptViewDebug::OnHelp() {
    // No separator is put between shareDir and "help/index.html", so shareDir must end with one.
    // The other branch does not touch toolkit, which may be null when Installed returns false.
    const QString help = Installed() ? toolkit->env->shareDir + "help/index.html"
                                     : QString("%1/%2").arg(CWbAsk::ProgramFolder(), "help/index.html");
    if (!QFileInfo::exists(help)) {
        LogError(QStringLiteral("未找到帮助文件：") + help);
        return;
    }
    // Built on the first call and kept for later ones, with this window as its parent.
    if (!helpWindow)
        helpWindow = new CHelpWindow(this);
    helpWindow->Open(help);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

// The argument list holds one empty string, so the program receives a single empty argument and
// not none.
void CScptViewDebug::OnNodrin() {
    StartCompanion(QString("%1/%2").arg(CWbAsk::ProgramFolder(), "oltrane"), {QString()},
                   QStringLiteral("未找到Oltrane.exe，请手动打开..."));
}

// Installed, Selvado sits beside Korvane and is told where the package lies (the user's Selvado folder);
// in a build folder it sits in the package's folder and finds it beside itself.
void CScptViewDebug::OnRunUserUpdateTool() {
    // Matches the folder that MakeUpdatePackage fills. It is used as an argument when installed
    // and as the program's own location in a build folder.
    const QString packageDir = ShellPath(toolkit->env->appDir, "Selvado\\");
    if (Installed())
        StartCompanion(QString("%1/%2").arg(CWbAsk::ProgramFolder(), "selvado"), {packageDir},
                       QStringLiteral("未找到Selvado.exe，请手动打开..."));
    else
        StartCompanion(QString("%1/%2").arg(packageDir, "selvado"), {QString()},
                       QStringLiteral("未找到Selvado.exe，请手动打开..."));
}

// Installation shows in shareDir and appDir being different folders; in a build folder they are
// the same. A null toolkit or env counts as not installed, so it can be called early.
bool CScptViewDebug::Installed() const {
    return toolkit && toolkit->env && toolkit->env->shareDir != toolkit->env->appDir;
}

void CScptViewDebug::OnAbout() {
    CAppAbout dlg(this);
    dlg.InitUi();
    CShellModal::Exec(&dlg);
}

void CScptViewDebug::OnAboutCompany() {
    CAboutCompanyDlg dlg(this);
    CShellModal::Exec(&dlg);
}

void CScptViewDebug::OnBugReport() {
    LogError(QStringLiteral("请将错误报告发送到邮箱 %1，谢谢您的支持！").arg(kSupportAddress));
}

void CScptViewDebug::AppCustomConfig() {
    CAppCustomDlg dlg(nullptr);
    dlg.setWindowTitle(QStringLiteral("用户自定义"));
    dlg.InitUi(uiAssist);
    // Apply updates the interface while the dialog stays open, and closing it with result 1
    // updates once more. The string-based connect is checked at run time only: after a rename it
    // still compiles but no longer connects.
    connect(&dlg, SIGNAL(MsgApply()), this, SLOT(UpdateUi()));
    if (CShellModal::Exec(&dlg) == 1)
        UpdateUi();
}

// What the manager installed or removed is offered at once: in the function-insert view, the shell's
// completion and the editors' completion.
void CScptViewDebug::LibInstall() {
    const QString libDir = ShellPath(toolkit->env->configDir, "\\extlib");
    CLibInstallDlg dlg(nullptr);
    dlg.setWindowTitle(QStringLiteral("外部库管理器"));
    dlg.SetLibPath(libDir, toolkit);
    CShellModal::Exec(&dlg);
    // The reloads follow however the dialog was closed, as its result is not looked at. They must
    // come after Exec returns, so that they read the final content of libDir.
    InitWbFunList(funInsertView, libDir);
    ReloadWbShellFunList(shellView);
    prjView->LoadApis();
}

// ---- controller commands ----

void CScptViewDebug::DevCmd(int subCmd) {
    // Read before the switch, so toolkit must exist even for command 6, which does not use the
    // run-time.
    CScptRunTime* rt = toolkit->runTime;
    switch (subCmd) {
    case 1:
        // A toggle: with a link it disconnects, without one it searches.
        if (rt->Scpt_IsConnectOk()) {
            rt->Scpt_Exit();
            // Makes the poll treat the next run state as new. If the state was 1 before the break
            // and is 1 again after it, UpdateRunSts would otherwise return early and leave the
            // debug actions as SetRunActions(false) set them.
            ForceStsRefresh();
        } else {
            SearchAndConnect();
        }
        break;
    case 2:
        rt->Scpt_DoExtCommand(20, 0, 0, 0, 0);
        break;
    case 3: {
        const short r = rt->Scpt_DoExtCommand(10, 0, 0, 0, 0);
        if (r != 0)
            LogError(QStringLiteral("启动回零错误，错误码：") + CodeText(r));
        break;
    }
    case 4:
        rt->Scpt_DoExtCommand(15, 0, 0, 0, 0);
        // The sleep holds the window's thread, so the status poll cannot run between the two
        // commands.
        QThread::msleep(50);
        rt->Scpt_DoExtCommand(15, 0, 1, 0, 0);
        logView->ClearLog();
        break;
    case 5:
        if (!rt->Scpt_IsConnectOk()) {
            short r = 0;
            // Connects to index 0 directly, without a search or a choice of device. Capturing r by
            // reference works because PaintingWhile does not return before the call has ended.
            PaintingWhile([&] { r = rt->Scpt_Connect(0); });
            if (r == 0)
                LogPlain(QStringLiteral("连接成功"));
            else
                LogError(QStringLiteral("连接不成功，请检查..."));
        }
        ForceStsRefresh();
        break;
    case 6:
        StartCompanion(QString("%1/%2").arg(CWbAsk::ProgramFolder(), "Trobel/trobel"),
                       {QString()}, QStringLiteral("未找到Trobel，请手动打开..."));
        break;
    default:
        break;
    }
}

// Both modes find their controller by the network search, the simulated one too: the text says what to
// start first.
static QString NoControllerText(bool simulation) {
    // The text must keep its two-character opening "请先": the branch for a real controller cuts it
    // off with mid(2) and joins the rest, from "启动" on, after "或".
    const QString start = QStringLiteral("请先启动控制器模拟器（controller-emulator --ip 127.0.0.2，或用 ./run.sh "
                                         "启动 Korvane 和模拟器）");
    return QStringLiteral("未找到在线的控制器：") +
           (simulation ? QStringLiteral("上位机模式也通过网络搜索控制器，") + start
                       : QStringLiteral("请检查控制器的电源和网络，或") + start.mid(2));
}

// Searches first, then lets the user choose if several controllers answered, then connects. Each
// early return leaves before Scpt_Connect, so a failed search, an empty result or a cancelled
// choice attempts no connection.
void CScptViewDebug::SearchAndConnect() {
    CScptRunTime* rt = toolkit->runTime;
    int count = 0;
    int index = 0;
    TDeviceInfo list[16];
    std::memset(list, 0, sizeof list);
    short r = 0;
    PaintingWhile([&] { r = rt->Scpt_GetDevInfoList(&count, list); });
    if (r != 0) {
        LogCode(QStringLiteral("搜索控制器错误"), r);
        return;
    }
    if (count <= 0) {
        LogError(NoControllerText(rt->Scpt_GetRtMode() == 1));
        return;
    }
    // A single controller is taken at index 0 without asking.
    if (count > 1) {
        CDevListSelect chooser(this);
        // The list has room for 16 entries, so the chooser is given no more than that: with 20
        // reported it shows 16.
        chooser.InitUi(count > 16 ? 16 : count, list, toolkit);
        if (CShellModal::Exec(&chooser) != 1)
            return;
        index = chooser.GetSelectIndex();
    }
    short connectResult = 0;
    PaintingWhile([&] { connectResult = rt->Scpt_Connect(short(index)); });
    if (connectResult == 0)
        LogPlain(QStringLiteral("连接成功"));
    else
        LogError(QStringLiteral("连接不成功，请检查..."));
    ForceStsRefresh();
}

// A search or connect waits for the network for up to a second or more: it runs in a helper thread while
// the window keeps painting. User input waits until it is over, and the poll pauses, so nothing else talks
// to the run-time meanwhile.
void CScptViewDebug::PaintingWhile(const std::function<void()>& call) {
    // Remembers whether the timer was running, so that a call made while it is stopped, or before
    // it exists, does not start it at the end.
    const bool polling = stsTimer && stsTimer->isActive();
    if (polling)
        stsTimer->stop();
    // Atomic because the worker sets it while this thread reads it in the loop.
    std::atomic<bool> done{false};
    // The call runs outside the window's thread, so it must not touch widgets. It must not throw
    // either: an exception leaving a std::thread ends the program.
    std::thread worker([&] {
        call();
        done = true;
    });
    while (!done) {
        // Excluded input stays queued, so a second click on connect cannot start another search
        // inside this one. processEvents returns early when nothing is pending, and the short
        // sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(2);
    }
    // Needed even though done is set: destroying a std::thread that is still joinable ends the
    // program. After the join the caller can read the results the worker wrote.
    worker.join();
    if (polling)
        stsTimer->start();
}
