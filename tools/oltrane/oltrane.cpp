// The firmware update window's behaviour: settings, the state machine of the upgrade sequence, and the
// single actions of its buttons and context menu.
#include "oltrane.h"

#include "kv_scpt_itf.h"
#include "kvsavefile.h"
#include "toollocal8bit.h"
#include "toolseam.h"
#include "varno.h"
#include "vyl_ziv20.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kTickMs = 100;
const char* const kFaceIdle = "background: rgb(220,220,220)";
const char* const kFaceRunning = "background: rgb(150,150,150)";
const char* const kFaceOk = "background: rgb(0,150,0)";
const char* const kFaceFailed = "background: rgb(125,0,0)";

// Reads one text field of a version record: up to 16 characters, fewer where a NUL ends it. A
// field filled to its last byte has no NUL, so the length is bounded.
QString TextAt(const char* record, int at) {
    const char* p = record + at;
    return QString::fromLatin1(p, int(qstrnlen(p, 16)));
}

void SetRowVisible(QPushButton* b, QLineEdit* e, QCheckBox* c, bool visible) {
    b->setVisible(visible);
    e->setVisible(visible);
    c->setVisible(visible);
}

// "a.b.c.d" with every part read as decimal (0 when not a number) and cut to 8 bits, first part in the low
// byte; false when the text does not have exactly four parts.
bool PackAddress(const QString& text, uint32_t* value) {
    // Empty parts count: "1..2.3" has four parts and packs a 0 in second place, while "1.2.3" is
    // refused.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= (uint32_t(parts[i].toInt()) & 0xFFu) << (8 * i);
    *value = v;
    return true;
}

} // namespace

// An empty work folder (the IDE starts the tool with one empty argument) is the program's own folder, never
// the file system's root.
Oltrane::Oltrane(const QString& workDir, QWidget* parent)
    : QMainWindow(parent), m_workDir(workDir.isEmpty() ? QCoreApplication::applicationDirPath() : workDir) {
    // Creates the widgets that the connections below need and that ReadSettings fills and may
    // already log to.
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("固件更新工具 ver1.2"));
    setMinimumSize(400, 300);
    ui.btnUpgrade->setStyleSheet(QLatin1String(kFaceIdle));
    ui.btnUpgrade->setShortcut(QKeySequence(Qt::Key_F1));
    ui.btnVer->setShortcut(QKeySequence(Qt::Key_F2));
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);

    connect(ui.btnUpgrade, &QPushButton::clicked, this, &Oltrane::Upgrade);
    connect(ui.btnCheck, &QPushButton::clicked, this, &Oltrane::UpgradeStop);
    connect(ui.btnVer, &QPushButton::clicked, this, &Oltrane::ShowVer);
    connect(ui.btnFw1, &QPushButton::clicked, this, &Oltrane::LibBsw);
    connect(m_timer, &QTimer::timeout, this, &Oltrane::TimerUpgrade);
    connect(ui.btnFw2, &QPushButton::clicked, this, &Oltrane::LibBsw2);
    connect(ui.actClrLog, &QAction::triggered, this, &Oltrane::ClrLog);
    connect(ui.actSaveFileInfo, &QAction::triggered, this, &Oltrane::SaveFileInfo);
    connect(ui.btnLoadCfg, &QPushButton::clicked, this, &Oltrane::LoadCfg);
    connect(ui.btnSetIp, &QPushButton::clicked, this, &Oltrane::SetIP);

    // The order matters: the settings fill the file rows first, the saved history is used only
    // when they left the first row empty, and HideMissingRows then judges the final texts.
    ReadSettings();
    ReadVerLog();
    HideMissingRows();
}

// Waits about ms milliseconds while events other than user input are handled, timer ticks
// included. OpenDev raises m_opening around it so that TimerUpgrade turns such a tick away instead
// of running a step inside a step.
void Oltrane::PaintingPause(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        // At least 1 ms is passed on, as the remainder can reach 0 or less when time runs out
        // between the loop's test and this line. processEvents returns early when nothing is
        // pending; the sleep below then keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, qMax(1, ms - int(t.elapsed())));
        QThread::msleep(1);
    } while (t.elapsed() < ms);
}

QString Oltrane::WorkFolder(const QStringList& args) {
    return args.size() > 1 && !args.at(1).isEmpty() ? args.at(1) : QCoreApplication::applicationDirPath();
}

QString Oltrane::Path(const QString& name) const {
    return m_workDir + QLatin1Char('/') + name;
}

// The timer is the one record of a run in progress: Upgrade starts it and Finish stops it.
bool Oltrane::Running() const {
    return m_timer->isActive();
}

QStringList Oltrane::LogLines() const {
    QStringList lines;
    // Row 0 is the newest line, because Log inserts at the top.
    for (int i = 0; i < ui.logList->count(); ++i)
        lines << ui.logList->item(i)->text();
    return lines;
}

QString Oltrane::ErrName(int err) {
    static const char* const names[] = {"ERR_OK",
                                        "ERR_FILE_OPEN",
                                        "ERR_FILE_LENGTH",
                                        "ERR_FILE_CHK",
                                        "ERR_DEVICE_SCAN",
                                        "ERR_DEVICE_FOUND",
                                        "ERR_DEVICE_OPEN",
                                        "ERR_BUSY",
                                        "ERR_USER_TERMINATE",
                                        "ERR_DEVICE_UNSUPPORT",
                                        "ERR_ACK_ERR",
                                        "ERR_RESET",
                                        "ERR_FILE_READ"};
    // The table has 13 names, for 0 to 12; -1 or 13 gives the fallback text instead of an index
    // outside it.
    return err >= 0 && err <= 12 ? QLatin1String(names[err]) : QStringLiteral("ERR_UNKNOW");
}

// ---- start ------------------------------------------------------------------------------------------------

namespace {

// The keys of an INI file that reads; none (every default stands) for one that is missing or damaged, which
// a FIFO, a huge file or an unparsable one is: those are named in the log, never opened or guessed at.
QVariantMap ReadableKeys(const QString& path, KvRead* result) {
    QVariantMap keys;
    *result = KvCheckSettings(path);
    // QSettings is built only after the check passed. *result is set on both ways out, so the
    // caller can tell a file without keys from one that was not read.
    if (*result != KvRead::Ok)
        return keys;
    const QSettings ini(path, QSettings::IniFormat);
    for (const QString& key : ini.allKeys())
        keys.insert(key, ini.value(key));
    return keys;
}

} // namespace

void Oltrane::ReadSettings() {
    const QString path = Path(QStringLiteral("oltrane_opt.ini"));
    KvRead read = KvRead::Missing;
    const QVariantMap keys = ReadableKeys(path, &read);
    // A missing file is a normal start with defaults and stays out of the log.
    if (read != KvRead::Ok && read != KvRead::Missing)
        Log(1, KvUnreadableText(QStringLiteral("设置文件"), path, read));
    // Without a fallback a missing key gives a null QVariant, whose toString is empty; the text
    // settings below then count as not set.
    const auto value = [&keys](const QString& key, const QVariant& fallback = QVariant()) {
        return keys.value(key, fallback);
    };
    TOltraneOpt& o = m_opt;
    o.w = value(QStringLiteral("ui/w"), 500).toInt();
    o.h = value(QStringLiteral("ui/h"), 300).toInt();
    o.verButton = value(QStringLiteral("ui/ver_button"), 0).toInt();
    o.devIdx = value(QStringLiteral("dev/idx"), 0).toInt();
    o.devList = value(QStringLiteral("dev/list"), 0).toInt();
    o.fw1 = value(QStringLiteral("firmware/f1")).toString();
    o.fw2 = value(QStringLiteral("firmware/f2")).toString();
    o.scpt = value(QStringLiteral("scpt/f1")).toString();
    o.scptAutorun = value(QStringLiteral("scpt/autorun"), 0).toInt();
    o.scptRun = value(QStringLiteral("scpt/run"), 0).toInt();
    o.checkEn = value(QStringLiteral("check/en"), 0).toInt();
    o.checkOem = value(QStringLiteral("check/oem")).toString();
    o.checkBuild = value(QStringLiteral("check/build")).toString();
    o.checkMtn = value(QStringLiteral("check/mtn")).toString();
    o.ipEn = value(QStringLiteral("ip/en"), 0).toInt();
    o.ipBtnEn = value(QStringLiteral("ip/btn_en"), 0).toInt();
    o.ip = value(QStringLiteral("ip/ip")).toString();
    o.mask = value(QStringLiteral("ip/mask")).toString();
    o.gateway = value(QStringLiteral("ip/gateway")).toString();

    resize(o.w, o.h);
    ui.btnVer->setVisible(o.verButton >= 1);
    // An index of 5 becomes 0; -1 selects entry 0 while m_opt keeps -1. Later opens read the combo
    // box, not m_opt.devIdx.
    if (o.devIdx > 3)
        o.devIdx = 0;
    ui.cmbIndex->setCurrentIndex(o.devIdx < 0 ? 0 : o.devIdx);
    ui.cmbIndex->setVisible(o.devList >= 1);
    ui.lblIndex->setVisible(o.devList >= 1);

    bool path1Filled = false;
    // Names in the settings are joined to the work folder, and the row gets the joined path. A
    // name that leads to no regular file leaves the row empty.
    if (!o.fw1.isEmpty() && QFileInfo(Path(o.fw1)).isFile()) {
        ui.editFw1->setText(Path(o.fw1));
        ui.chkFw1->setChecked(true);
        path1Filled = true;
    }
    if (!o.fw2.isEmpty() && QFileInfo(Path(o.fw2)).isFile()) {
        // A second file without a usable first one moves up to row 1. Upgrade takes an empty first
        // row as no firmware at all, so the file would be passed over if it stayed in row 2.
        QLineEdit* edit = path1Filled ? ui.editFw2 : ui.editFw1;
        QCheckBox* chk = path1Filled ? ui.chkFw2 : ui.chkFw1;
        edit->setText(Path(o.fw2));
        chk->setChecked(true);
    }
    if (!o.scpt.isEmpty() && QFileInfo(Path(o.scpt)).isFile()) {
        ui.editScpt->setText(Path(o.scpt));
        ui.chkScpt->setChecked(true);
    }
    ui.btnCheck->setVisible(o.checkEn > 0);
    ui.btnSetIp->setVisible(o.ipBtnEn >= 1);
    // Hiding the field is also a switch: SetIP takes m_opt.ip when the field is hidden and the
    // field's text otherwise. The limit of more than 4 characters is the one SetIP uses.
    if (o.ip.size() > 4) {
        ui.editIp->setVisible(false);
        ui.lblIp->setVisible(false);
    }
}

void Oltrane::ReadVerLog() {
    // Only a small regular file is read: a FIFO would block the start for good.
    const QString path = Path(QStringLiteral("verlog.log"));
    QByteArray bytes;
    const KvRead r = KvReadFile(path, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok) {
        if (r != KvRead::Missing)
            Log(1, KvUnreadableText(QStringLiteral("固件文件信息"), path, r));
        return;
    }
    QTextStream in(&bytes, QIODevice::ReadOnly);
    const QString first = in.readLine().trimmed();
    // A first line of under two characters is no path, and a first row filled from the settings
    // wins over the history. In both cases the second line is ignored too.
    if (first.size() < 2 || !ui.editFw1->text().isEmpty())
        return;
    ui.editFw1->setText(first);
    ui.chkFw1->setChecked(true);
    const QString second = in.readLine().trimmed();
    if (second.size() >= 2 && ui.editFw2->text().isEmpty()) {
        ui.editFw2->setText(second);
        ui.chkFw2->setChecked(true);
    }
}

void Oltrane::HideMissingRows() {
    // An empty text is no file either, so a row that nothing filled is hidden. Hiding changes
    // neither text nor tick, which is why StepChooseFile looks for the file again.
    auto found = [](const QLineEdit* e) { return QFileInfo(e->text()).isFile(); };
    SetRowVisible(ui.btnFw1, ui.editFw1, ui.chkFw1, found(ui.editFw1));
    SetRowVisible(ui.btnFw2, ui.editFw2, ui.chkFw2, found(ui.editFw2));
    SetRowVisible(ui.btnScpt, ui.editScpt, ui.chkScpt, found(ui.editScpt));
}

// ---- helpers ----------------------------------------------------------------------------------------------

void Oltrane::Log(int level, const QString& text) {
    // A level other than 0 marks an error, which lets callers pass a failed call's return code as
    // the level.
    const QString prefix = level == 0 ? QStringLiteral("信息--> ") : QStringLiteral("错误--> ");
    ui.logList->insertItem(0, prefix + text);
}

// Each failed try is followed by a pause in which the window still paints (user input waits until the
// open is over), so a missing controller never freezes the window for the whole series.
int Oltrane::OpenDev(bool show, int tries, int gapMs) {
    const int16_t index = int16_t(ui.cmbIndex->currentIndex());
    int16_t r = 0;
    m_opening = true;
    for (int i = 0; i < tries; ++i) {
        r = VYL_DevOpen(index, &m_handle);
        if (r == 0)
            break;
        // No pause follows the last try: 10 tries with a gap of 10 ms pause nine times.
        if (i + 1 < tries)
            PaintingPause(gapMs);
    }
    m_opening = false;
    if (r != 0) {
        Log(1, QStringLiteral("连接控制器错误"));
        return r;
    }
    if (show)
        ShowVersions();
    return 0;
}

// Inserted bottom line first, so that they read from the top: header, OEM, Build, Ver.
void Oltrane::ShowVersions() {
    // Holds three texts of up to 16 characters, at 0, 16 and 32. VersionCheck splits its record
    // the same way, so the offsets have to change in both.
    char record[64] = {};
    if (VYL_GetMtLibVersion(m_handle, record) != 0) {
        Log(1, QStringLiteral("读取版本号错误"));
        return;
    }
    Log(0, QStringLiteral("    Ver:") + TextAt(record, 0));
    Log(0, QStringLiteral("    Build:") + TextAt(record, 32));
    Log(0, QStringLiteral("    OEM:") + TextAt(record, 16));
    Log(0, QStringLiteral("当前的固件版本:"));
}

// Ends a run. A code of 0 or below paints the button green, one above it red: 1 from the open and
// firmware steps, 100 to 105 from ScriptDownload, 200 to 204 from VersionCheck.
void Oltrane::Finish(int code) {
    m_timer->stop();
    CToolSeam::Beep();
    m_lastFinish = code;
    ui.btnUpgrade->setStyleSheet(QLatin1String(code <= 0 ? kFaceOk : kFaceFailed));
}

// ---- the sequence -----------------------------------------------------------------------------------------

void Oltrane::Upgrade() {
    // Resetting the state in mid-run would start the sequence over while the engine may still be
    // working, so another click is refused until the timer stops.
    if (m_timer->isActive()) {
        Log(1, QStringLiteral("当前更新未完成..."));
        return;
    }
    const bool noFirmware = ui.editFw1->text().isEmpty();
    const bool noScript = ui.editScpt->text().isEmpty();
    if (noFirmware) {
        Log(1, QStringLiteral("无更新固件文件，跳过固件更新..."));
        if (noScript)
            return;
    }
    // m_opens lets the first open of a run log the versions and later ones stay quiet. m_pass is 0
    // before a row is looked at, then 1 or 2 for the row in use. Both still hold the previous
    // run's values here.
    m_opens = 0;
    m_state = kStOpen;
    m_pass = 0;
    // With a script alone the run enters at kStScript and skips the opening step, as
    // ScriptDownload makes its own connection.
    if (noFirmware && !noScript)
        m_state = kStScript;
    ui.btnUpgrade->setStyleSheet(QLatin1String(kFaceRunning));
    m_timer->start();
}

// One step runs per 100 ms tick and leaves the next state in m_state, so the window can paint in
// between. A run with two files goes open, choose, wait, open, choose, wait, script, check, IP,
// done. A failing step calls Finish, which stops the ticks.
void Oltrane::TimerUpgrade() {
    // A tick that comes while an open pauses (the window paints meanwhile) waits for the next one.
    if (m_opening)
        return;
    switch (m_state) {
    case kStOpen:
        UD_UpdateStop();
        // Reached again after the first file, since StepWaitEngine goes back to kStOpen; the
        // controller is opened anew before row 2 is looked at.
        if (OpenDev(m_opens == 0, 10, 10) != 0) {
            QThread::msleep(1);
            Finish(1);
        } else {
            ++m_opens;
            m_state = kStChooseFile;
        }
        break;
    case kStChooseFile:
        StepChooseFile();
        break;
    case kStWaitEngine:
        StepWaitEngine();
        break;
    // A result of 0 covers nothing to download as well as success, so a run without a script moves
    // on. Another value ends the run and becomes its finish code.
    case kStScript: {
        const int r = ScriptDownload();
        if (r == 0)
            m_state = kStCheck;
        else
            Finish(r);
        break;
    }
    case kStCheck: {
        const int r = VersionCheck();
        if (r == 0)
            m_state = kStIp;
        else
            Finish(r);
        break;
    }
    // SetIP gives no result: its failures reach the log, and the run goes on to kStDone.
    case kStIp:
        if (m_opt.ipEn > 0)
            SetIP();
        m_state = kStDone;
        break;
    case kStDone:
        m_timer->stop();
        CToolSeam::Beep();
        Finish(0);
        break;
    default:
        break;
    }
}

// Takes row 1 on the first call of a run and row 2 afterwards. m_pass moves on even when the row
// is skipped: with row 1 unticked the state stays kStChooseFile, and the next tick looks at row 2.
void Oltrane::StepChooseFile() {
    const bool first = m_pass == 0;
    m_pass = first ? 1 : 2;
    const QString path = first ? ui.editFw1->text() : ui.editFw2->text();
    const bool ticked = first ? ui.chkFw1->isChecked() : ui.chkFw2->isChecked();
    if (!ticked || !QFileInfo(path).isFile()) {
        // Without a usable second file the wait step still runs. With m_pass at 2 it leads on to
        // the script once the engine has ended without an error.
        if (!first)
            m_state = kStWaitEngine;
        return;
    }
    m_fwPath = path;
    VYL_SysSetUserApp(m_handle, 0);
    int status = 0;
    // The engine must not be preparing or transferring when it is given a file; a status that
    // cannot be read ends the run as well.
    int r = UD_GetStatus(&status);
    if (r != 0) {
        Log(1, QStringLiteral("启动检查升级状态错误：") + QString::number(r));
        CToolSeam::Beep();
        Finish(1);
        return;
    }
    if (status == UD_STS_PREPARE || status == UD_STS_TRANSFER) {
        Log(1, QStringLiteral("上次升级未完成：") + QString::number(status));
        CToolSeam::Beep();
        Finish(1);
        return;
    }
    // The engine's number is the controller's index in the device search: the one chosen here.
    r = UD_UpdateByNo(ui.cmbIndex->currentIndex(), HostPath(path).constData());
    if (r != 0) {
        Log(1, QStringLiteral("启动升级错误：") + QString::number(r));
        CToolSeam::Beep();
        Finish(1);
        return;
    }
    // The bar may still show the end of the previous file.
    ui.progressBar->setValue(0);
    Log(0, QStringLiteral("文件：") + path);
    Log(0, m_pass == 1 ? QStringLiteral("固件更新开始...") : QStringLiteral("固件2更新开始..."));
    m_state = kStWaitEngine;
    QThread::msleep(100);
}

void Oltrane::StepWaitEngine() {
    int status = 0;
    UD_GetStatus(&status);
    // Idle counts as ended too, which lets a run without a second file pass through. The error
    // number, not the status, then tells success from failure.
    if (status == UD_STS_IDLE || status == UD_STS_DONE || status == UD_STS_FAILED) {
        int err = 0;
        UD_GetErr(&err);
        if (err != 0) {
            Log(1, QStringLiteral("错误描述") + ErrName(err));
            Log(1, QStringLiteral("升级失败，请先不要断电控制器，重试或者联系我们！！"));
            m_timer->stop();
            CToolSeam::Beep();
            Finish(1);
        } else if (m_pass == 1) {
            // Row 2 has still to be looked at. m_pass stays 1, so StepChooseFile takes that row
            // after the new open.
            Log(0, QStringLiteral("恭喜您，文件1升级成功..."));
            m_state = kStOpen;
            return;
        } else {
            Log(0, QStringLiteral("恭喜您，升级成功，请将控制器断电重启"));
            // Opened again to log the versions the controller now reports. The result is not
            // needed, as the script, check and IP steps connect for themselves.
            OpenDev(true, 10, 10);
            m_state = kStScript;
        }
    }
    int percent = 0;
    UD_GetPercent(&percent);
    // The engine's figure is clamped, so 120 shows as 100 and -1 as 0.
    ui.progressBar->setValue(qBound(0, percent, 100));
}

// Returns 0 when the script was downloaded or there is none to download, else 100 to 105 for the
// stage that failed, which the sequence passes to Finish.
int Oltrane::ScriptDownload() {
    const QString path = ui.editScpt->text();
    if (!QFileInfo(path).isFile()) {
        // A text of two or more characters that names no file is an error; an empty one just means
        // that no script is wanted.
        if (path.size() >= 2) {
            Log(0, QStringLiteral("无法找到脚本文件,文件：") + path);
            return 100;
        }
        return 0;
    }
    if (!ui.chkScpt->isChecked())
        return 0;
    Log(0, QStringLiteral("开始运行脚本下载,文件：") + path);
    const int16_t index = int16_t(ui.cmbIndex->currentIndex());
    // Slot 0 is the one the script calls below use, here with a 200 ms timeout and 40 retries.
    int r = ScptItf_Init(0, index, 0, 200, 40);
    if (r != 0) {
        Log(r, QStringLiteral("初始化错误"));
        return 101;
    }
    // The old script is stopped before its replacement goes down. The result is not looked at; the
    // download decides whether the step fails.
    ScptItf_RunControl(0, SCPTITF_STOP);
    QThread::msleep(10);
    if (ScptItf_Download(0, HostPath(path).constData(), 1) != 0) {
        Log(1, QStringLiteral("下载错误"));
        return 102;
    }
    Log(0, QStringLiteral("下载脚本完成"));
    // scpt/autorun has three cases: above 0 switches autorun on, 0 switches it off, and a negative
    // value leaves the controller's setting as it is. Starting the script now is a separate
    // choice, scpt/run.
    if (m_opt.scptAutorun > 0 && ScptItf_CfgAutoRun(0, 1, 16, 0) != 0) {
        Log(1, QStringLiteral("下载自动运行配置错误"));
        return 103;
    }
    if (m_opt.scptAutorun == 0 && ScptItf_CfgAutoRun(0, 0, 16, 0) != 0) {
        Log(1, QStringLiteral("下载自动运行配置错误"));
        return 104;
    }
    if (m_opt.scptRun > 0 && ScptItf_RunControl(0, SCPTITF_RUN) != 0) {
        Log(1, QStringLiteral("启动脚本运行错误"));
        return 105;
    }
    Log(0, QStringLiteral("自动运行配置完成"));
    return 0;
}

int Oltrane::VersionCheck() {
    if (m_opt.checkEn < 1)
        return 0;
    const int16_t index = int16_t(ui.cmbIndex->currentIndex());
    // Starts non-zero so that the loop is entered; up to five opens follow one another without a
    // pause.
    int16_t r = 1;
    for (int i = 0; i < 5 && r != 0; ++i)
        r = VYL_DevOpen(index, &m_handle);
    if (r != 0) {
        Log(1, QStringLiteral("连接控制器错误"));
        return 200;
    }
    char record[64] = {};
    if (VYL_GetMtLibVersion(m_handle, record) != 0) {
        Log(1, QStringLiteral("读取版本号错误"));
        return 201;
    }
    // expected refers to the strings in m_opt, which outlive this array; actual owns its text.
    struct Check {
        const QString& expected;
        QString actual;
        const char* label;
        int code;
    } checks[] = {{m_opt.checkOem, TextAt(record, 16), "OEM", 202},
                  {m_opt.checkBuild, TextAt(record, 32), "Build", 203},
                  // The firmware's own version text stands for the motion firmware.
                  {m_opt.checkMtn, TextAt(record, 0), "MTN", 204}};
    int code = 0;
    for (const Check& c : checks) {
        if (c.expected.isEmpty())
            continue;
        // A part is enough: an expected "1.2" accepts "V1.2.3". An empty expectation would match
        // every text, so it is skipped above.
        const bool ok = c.actual.contains(c.expected, Qt::CaseSensitive);
        Log(0,
            QStringLiteral("检查%1版本号: ------%2 -----")
                .arg(QLatin1String(c.label), ok ? QStringLiteral("OK OK OK") : QStringLiteral("NG NG NG")));
        // The loop goes on after a mismatch, so that the remaining checks are logged too, and the
        // last mismatch gives the code: with OEM and MTN both wrong the result is 204.
        if (!ok)
            code = c.code;
    }
    return code;
}

// ---- single actions ---------------------------------------------------------------------------------------

void Oltrane::UpgradeStop() {
    // Runs one version check outside the sequence. The code is dropped, since the log lines
    // already tell the result.
    VersionCheck();
}

// Unlike the other actions, which keep m_handle open, this one closes it after the versions are
// logged.
void Oltrane::ShowVer() {
    UD_UpdateStop();
    OpenDev(true, 10, 10);
    VYL_DevClose(&m_handle);
}

void Oltrane::LibBsw() {
    const QString path = CToolSeam::OpenFileName(this, QStringLiteral("选择外部库文件"), QString(),
                                                 QStringLiteral("KV Firmware Files(*.bin)"));
    ui.editFw1->setText(path);
    ui.chkFw1->setChecked(true);
}

void Oltrane::LibBsw2() {
    const QString path = CToolSeam::OpenFileName(this, QStringLiteral("选择外部库文件"), QString(),
                                                 QStringLiteral("KV Firmware Files(*.bin)"));
    ui.editFw2->setText(path);
    ui.chkFw2->setChecked(true);
}

void Oltrane::ClrLog() {
    ui.logList->clear();
}

// The history is replaced whole or not at all; a failure is logged and the previous history stays.
void Oltrane::SaveFileInfo() {
    const QString path = Path(QStringLiteral("verlog.log"));
    QByteArray bytes;
    QTextStream out(&bytes);
    // Two lines in the order ReadVerLog expects; without a second file the second line is empty.
    out << ui.editFw1->text() << '\n' << ui.editFw2->text() << '\n';
    // QTextStream buffers its output, so without the flush bytes could still be empty when it is
    // saved.
    out.flush();
    if (KvSaveWhole(path, bytes) != KvSave::Ok)
        Log(1, QStringLiteral("固件文件信息无法保存到文件：") + path);
}

void Oltrane::LoadCfg() {
    const QString path = Path(QStringLiteral("mcCfg.cfg"));
    if (!QFileInfo(path).isFile()) {
        Log(1, QStringLiteral("找不到配置文件(mcCfg.cfg)"));
        return;
    }
    const int16_t index = int16_t(ui.cmbIndex->currentIndex());
    int16_t r = 1;
    // Ten tries with nine sleeps of 50 ms, at least 450 ms when none succeeds. No events are
    // handled meanwhile, unlike in OpenDev.
    for (int i = 0; i < 10 && r != 0; ++i) {
        r = VYL_DevOpen(index, &m_handle);
        if (r != 0 && i + 1 < 10)
            QThread::msleep(50);
    }
    if (r != 0) {
        Log(1, QStringLiteral("无法连接控制器"));
        return;
    }
    if (VYL_LoadConfigFromFile(m_handle, QFile::encodeName(path).constData()) != 0) {
        Log(1, QStringLiteral("更新配置失败"));
        return;
    }
    // Reached only when the file was loaded, so a configuration that failed to load is not saved.
    if (VYL_SaveMotionConfig(m_handle, 1) != 0) {
        Log(1, QStringLiteral("更新配置失败2"));
        return;
    }
    Log(0, QStringLiteral("更新配置成功"));
}

// One address setting: false and *stop when its text is malformed; true when the controller took it.
bool Oltrane::SetAddress(uint16_t handle, uint32_t para, const QString& text, const QString& badFormat,
                         const QString& ok, bool* stop) {
    uint32_t value = 0;
    // A malformed text raises *stop, while a refusal by the controller returns false and leaves
    // *stop alone. SetIP gives up on the first and goes on after the second.
    if (!PackAddress(text, &value)) {
        Log(0, badFormat + text);
        *stop = true;
        return false;
    }
    if (VYL_DevSetPara(handle, para, value) != 0)
        return false;
    Log(0, ok + text);
    return true;
}

void Oltrane::SetIP() {
    const int16_t index = int16_t(ui.cmbIndex->currentIndex());
    int16_t r = 1;
    for (int i = 0; i < 5 && r != 0; ++i)
        r = VYL_DevOpen(index, &m_handle);
    if (r != 0) {
        Log(r, QStringLiteral("连接控制器错误,未完成IP设置"));
        return;
    }
    // The field counts as visible unless the settings hid it (the window itself may not be on screen).
    const QString ip = ui.editIp->isHidden() ? m_opt.ip : ui.editIp->text();
    // changed tells whether the controller took at least one address, and so whether there is
    // something to save.
    bool changed = false, stop = false;
    // Fewer than five characters count as not set, and the address is left as it is. The mask and
    // the gateway follow the same limit.
    if (ip.size() > 4) {
        changed |= SetAddress(m_handle, 100, ip, QStringLiteral("IP格式不正确，未设置IP-->"),
                              QStringLiteral("IP设置OK-->"), &stop);
        if (stop)
            return;
    }
    if (m_opt.mask.size() > 4) {
        changed |=
            SetAddress(m_handle, 101, m_opt.mask, QStringLiteral("IP Mask格式不正确，未设置IP Mask-->"),
                       QStringLiteral("IP Mask设置OK-->"), &stop);
        // Leaves before parameter 999 is written: an IP taken above is then not followed by the
        // save.
        if (stop)
            return;
    }
    if (m_opt.gateway.size() < 5) {
        // No gateway is wanted; if neither IP nor mask was taken, the save is skipped.
        if (!changed)
            return;
    } else {
        const bool set = SetAddress(m_handle, 102, m_opt.gateway,
                                    QStringLiteral("IP Gateway格式不正确，未设置IP Gateway-->"),
                                    QStringLiteral("IP Gateway设置OK-->"), &stop);
        // A refused gateway does not hold back the save of an IP or mask taken before it.
        if (stop || (!set && !changed))
            return;
    }
    // Written once, after the addresses, so that one save covers those the controller took.
    if (VYL_DevSetPara(m_handle, 999, 1) == 0)
        Log(0, QStringLiteral("IP设置保存OK"));
}

void Oltrane::contextMenuEvent(QContextMenuEvent* event) {
    ui.menu->exec(event->globalPos());
}
