// The operator's window: picks a built script file, downloads it to the controller, runs, pauses and stops
// it, and shows the link, the first three axis positions, the general input and output words and a log.
#pragma once
#include "scptviewparent.h"

#include <QWidget>

class CScptProject;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class CScptViewRun : public QWidget, public CScptViewParent {
    Q_OBJECT
public:
    explicit CScptViewRun(QWidget* parent = nullptr);
    ~CScptViewRun() override;

    void InitToolkit(CScptToolkit* toolkit) override;

    // ---- read-only access for tests ----
    QLineEdit* FileField() const { return scriptFile; }
    QLineEdit* ConnectionField() const { return connField; }
    QLabel* AxisLabel(int i) const { return i == 0 ? xValue : i == 1 ? yValue : zValue; }
    QLabel* OutputWordLabel() const { return gpoLabel; }
    QLabel* InputWordLabel() const { return gpiLabel; }
    QListWidget* LogList() const { return logList; }
    QPushButton* Button(int code) const;
    QTimer* StatusTimer() const { return stsTimer; }
    short Connected() const { return connected; }

public slots:
    void ScptBinFileBsw();
    void ScptRunControl(int code);
    void AddLog(int tpe, QString msg);
    void TimerUpdateSts();

private:
    void BuildWidgets();
    void BuildLayout();
    bool EnsureConnected();
    void WaitFirstStatus();
    static constexpr int kFirstStatusMs = 2000;

    QLabel* zValue = nullptr;
    QLabel* zCaption = nullptr;
    QLabel* yValue = nullptr;
    QLabel* xValue = nullptr;
    QLabel* yCaption = nullptr;
    QLabel* xCaption = nullptr;
    QLabel* gpoLabel = nullptr;
    QLabel* gpiLabel = nullptr;
    QLineEdit* spare2 = nullptr;
    QLineEdit* connField = nullptr;
    QLineEdit* spare1 = nullptr;
    QPushButton* emgStopBtn = nullptr;
    QPushButton* stopBtn = nullptr;
    QPushButton* pauseBtn = nullptr;
    QPushButton* runBtn = nullptr;
    QPushButton* browseBtn = nullptr;
    QPushButton* downloadBtn = nullptr;
    QLineEdit* scriptFile = nullptr;
    QLabel* scriptFileCaption = nullptr;
    QListWidget* logList = nullptr;
    QTimer* stsTimer = nullptr;
    CScptProject* project = nullptr;
    short connected = 0;
};
