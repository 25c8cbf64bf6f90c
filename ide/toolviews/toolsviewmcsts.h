// Axis status and jog: the home and error lamps and four axis status rows from every status record, and a
// manual panel that jogs, moves, stops, enables and clears one axis or resets the controller, each action
// one extended script command.
#pragma once
#include "toolsviewparent.h"

#include <QModelIndex>

class CCtrlAxisUnitSts;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QListView;
class QPushButton;
class QSlider;
class QSpinBox;

class CToolsViewMcSts : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewMcSts(QWidget* parent = nullptr);
    ~CToolsViewMcSts() override;

    short UpdateUi() override;
    QString GetCaption() override;

    CCtrlAxisUnitSts* axisUnits[4] = {};
    QPushButton* btnSysErr = nullptr;
    QPushButton* btnHome = nullptr;
    QString groupFontStyle;
    short curAxisNo = 1;

    // The manual panel's objects.
    QGroupBox* groupBoxOp = nullptr;
    QListView* listViewAxis = nullptr;
    QSlider* numVelPercent = nullptr;
    QSpinBox* spinBoxVel = nullptr;
    QCheckBox* checkBoxPtp = nullptr;
    QCheckBox* checkBoxRel = nullptr;
    QDoubleSpinBox* numPos = nullptr;
    QPushButton* btnJogNeg = nullptr;
    QPushButton* btnJogPos = nullptr;
    QGroupBox* groupBoxCmd = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnAxisOn = nullptr;
    QPushButton* btnClrSts = nullptr;

public slots:
    void UpdateScptSts(TScptSts& sts) override;
    void CmdJogPos();
    void CmdJogNeg();
    void CmdJogStop();
    void CmdMcReset();
    void CmdMcClr();
    void CmdAxisOnOff();
    void VelValueChanged(int value);
    void itemClicked(QModelIndex index);

private:
    QWidget* BuildStatusArea();
    QWidget* BuildManualPanel();
    void JogOrMove(bool positive);
    static constexpr int kVelScale = 100; // the slider's value times this is the speed sent
    int SpeedSent() const;
    short Send(short cmd, int a, int b, int c, int d);
};
