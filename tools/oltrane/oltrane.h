// The firmware update window: one button runs the whole sequence (firmware files through the upgrade
// engine, script download and auto-run, version check, IP settings) as a state machine stepped by a 100 ms
// timer; further buttons show the versions, check them, load a motion configuration and set the IP.
// What the sequence does comes from oltrane_opt.ini in the work folder.
#pragma once
#include "oltraneform.h"

#include <QMainWindow>
#include <QString>
#include <cstdint>

class QTimer;

// The sequence's states; any failure finishes the run.
enum EOltraneState {
    kStOpen = 0,
    kStChooseFile = 1,
    kStWaitEngine = 2,
    kStScript = 3,
    kStCheck = 4,
    kStIp = 5,
    kStDone = 100,
};

// Settings read once at start from oltrane_opt.ini.
struct TOltraneOpt {
    int w = 500, h = 300;
    int verButton = 0;
    int devIdx = 0, devList = 0;
    QString fw1, fw2, scpt;
    int scptAutorun = 0, scptRun = 0;
    int checkEn = 0;
    QString checkOem, checkBuild, checkMtn;
    int ipEn = 0, ipBtnEn = 0;
    QString ip, mask, gateway;
};

class Oltrane : public QMainWindow {
    Q_OBJECT
public:
    explicit Oltrane(const QString& workDir, QWidget* parent = nullptr);

    static QString ErrName(int err);
    // The work folder named by the program's arguments: the first one, or the program's folder when there
    // is none or it is empty.
    static QString WorkFolder(const QStringList& args);
    const QString& WorkDir() const { return m_workDir; }

    const OltraneClass& Ui() const { return ui; }
    const TOltraneOpt& Opt() const { return m_opt; }
    int State() const { return m_state; }
    int Pass() const { return m_pass; }
    int Opens() const { return m_opens; }
    int LastFinish() const { return m_lastFinish; }
    bool Running() const;
    QStringList LogLines() const; // top to bottom

public slots:
    void Upgrade();
    void UpgradeStop(); // the version check on its own
    void ShowVer();
    void LibBsw();
    void TimerUpgrade();
    void LibBsw2();
    void ClrLog();
    void SaveFileInfo();
    void LoadCfg();
    void SetIP();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ReadSettings();
    void ReadVerLog();
    void HideMissingRows();
    void Log(int level, const QString& text);
    int OpenDev(bool show, int tries, int gapMs);
    // Waits ms milliseconds while the window keeps painting.
    static void PaintingPause(int ms);
    void ShowVersions();
    void Finish(int code);
    void StepChooseFile();
    void StepWaitEngine();
    int ScriptDownload();
    int VersionCheck();
    bool SetAddress(uint16_t handle, uint32_t para, const QString& text, const QString& badFormat,
                    const QString& ok, bool* stop);
    QString Path(const QString& name) const;

    OltraneClass ui;
    QTimer* m_timer = nullptr;
    QString m_workDir;
    TOltraneOpt m_opt;
    uint16_t m_handle = 0;
    QString m_fwPath;
    int m_state = kStOpen;
    int m_pass = 0;
    int m_opens = 0;
    int m_lastFinish = -1;
    bool m_opening = false; // an open is pausing between tries
};
