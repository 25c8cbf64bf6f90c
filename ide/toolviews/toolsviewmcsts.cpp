// Status lamps and rows from the status record; jog, point-to-point move, stop, enable, clear and reset as
// extended script commands (codes 11 to 17 and 21, positions and speeds scaled by 100).
#include "toolsviewmcsts.h"

#include "codetext.h"
#include "ctrlaxisunitsts.h"
#include "log.h"
#include "msgboxseam.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "stylesheetset.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringListModel>
#include <QThread>
#include <QVBoxLayout>

namespace {
// Displays the system state and four axes, and sends manual commands for one selected axis. Button
// slots pass their command through Send to the run-time, taking the axis from curAxisNo, which
// itemClicked sets, and the speed from SpeedSent. In the other direction UpdateScptSts turns each
// status record into lamp colours and axis rows. The command slots never touch the lamps, so what
// is displayed comes from the records alone.
const char* kGrey = "background-color: rgb(202, 202, 202);";
const char* kLampGrey = "background-color: rgb(202, 202, 202);border: 1px solid rgb(0, 0, 0);";
const char* kLampGreen = "background-color: rgb(50, 120, 50);border: 1px solid rgb(0, 0, 0);";
const char* kLampRed = "background-color: rgb(202, 50, 50);border: 1px solid rgb(0, 0, 0);";

// These numbers go unchanged to Scpt_DoExtCommand. CToolsViewIO sends 18 through the same call to
// switch an output, so that value is already taken.
enum ExtCmd : short {
    kReset = 11,
    kJogPos = 12,
    kJogNeg = 13,
    kStopAxis = 14,
    kClearAxis = 15,
    kMoveAbs = 16,
    kMoveRel = 17,
    kAxisOn = 21,
};

QPushButton* MakeButton(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

CToolsViewMcSts::CToolsViewMcSts(QWidget* parent) : CToolsViewParent(parent) {
    setObjectName("CToolsViewMcSts");
    // Has to be set before the two build calls below, which read it for their group boxes.
    groupFontStyle = "font: 75 9pt \"微软雅黑\";";
    setStyleSheet(kGrey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildStatusArea());
    layout->addWidget(BuildManualPanel());
    auto* filler = new QWidget(this);
    filler->setStyleSheet(kGrey);
    layout->addWidget(filler);

    // The connections come after both build calls because those create the buttons, the list and
    // the slider used here.
    connect(btnStop, &QPushButton::clicked, this, &CToolsViewMcSts::CmdJogStop);
    connect(btnReset, &QPushButton::clicked, this, &CToolsViewMcSts::CmdMcReset);
    connect(btnClrSts, &QPushButton::clicked, this, &CToolsViewMcSts::CmdMcClr);
    // Jogging follows the button: pressing starts it and releasing sends the stop. The release
    // slot does not look at the checkboxes, so a stop also follows when the press sent a
    // point-to-point move.
    connect(btnJogPos, &QPushButton::pressed, this, &CToolsViewMcSts::CmdJogPos);
    connect(btnJogNeg, &QPushButton::pressed, this, &CToolsViewMcSts::CmdJogNeg);
    connect(btnJogPos, &QPushButton::released, this, &CToolsViewMcSts::CmdJogStop);
    connect(btnJogNeg, &QPushButton::released, this, &CToolsViewMcSts::CmdJogStop);
    connect(btnAxisOn, &QPushButton::clicked, this, &CToolsViewMcSts::CmdAxisOnOff);
    connect(listViewAxis, &QListView::clicked, this, &CToolsViewMcSts::itemClicked);
    connect(numVelPercent, &QSlider::valueChanged, this, &CToolsViewMcSts::VelValueChanged);
}

CToolsViewMcSts::~CToolsViewMcSts() = default;

QWidget* CToolsViewMcSts::BuildStatusArea() {
    auto* area = new QWidget(this);
    area->setStyleSheet(kGrey);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(1, 1, 1, 1);

    auto* sysBox = new QGroupBox("系统状态", area);
    sysBox->setObjectName("groupBoxSys");
    sysBox->setFixedHeight(60);
    sysBox->setStyleSheet(groupFontStyle);
    auto* sysRow = new QHBoxLayout(sysBox);
    btnHome = MakeButton("btnHome", "HOME", sysBox);
    btnSysErr = MakeButton("btnSysErr", "OK", sysBox);
    // These two buttons serve as lamps only; no signal of theirs is connected, and UpdateScptSts
    // sets their colours.
    for (QPushButton* lamp : {btnHome, btnSysErr}) {
        lamp->setFlat(true);
        lamp->setFixedSize(60, 20);
        lamp->setStyleSheet(kLampGrey);
        sysRow->addWidget(lamp);
    }
    layout->addWidget(sysBox);

    auto* axisBox = new QGroupBox("电机状态", area);
    axisBox->setObjectName("groupBoxAxis");
    axisBox->setFixedHeight(150);
    axisBox->setStyleSheet(groupFontStyle);
    auto* rows = new QVBoxLayout(axisBox);
    rows->setContentsMargins(5, 5, 5, 5);
    for (int i = 0; i < 4; ++i) {
        axisUnits[i] = new CCtrlAxisUnitSts(axisBox);
        axisUnits[i]->setObjectName(QString("axisUnit%1").arg(i));
        // UpdateScptSts reads this index back to pick the axis data for the row; it counts from 0,
        // unlike the axis numbers in commands.
        axisUnits[i]->SetAxisIndex(i);
        rows->addWidget(axisUnits[i], i);
    }
    layout->addWidget(axisBox);
    return area;
}

QWidget* CToolsViewMcSts::BuildManualPanel() {
    auto* panel = new QWidget(this);
    panel->setMinimumHeight(250);
    panel->setStyleSheet(kGrey);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(1);

    groupBoxOp = new QGroupBox("手动", panel);
    groupBoxOp->setObjectName("groupBoxOp");
    groupBoxOp->setMinimumHeight(180);
    groupBoxOp->setStyleSheet(groupFontStyle);
    listViewAxis = new QListView(groupBoxOp);
    listViewAxis->setObjectName("listViewAxis");
    // The order of the entries matters: itemClicked takes the row plus one as the axis number, so
    // "X(1)" in row 0 gives axis 1. The view does not take ownership of its model, so the model is
    // made a child of the view.
    listViewAxis->setModel(new QStringListModel(
        {"X(1)", "Y(2)", "Z(3)", "A(4)", "B(5)", "C(6)", "U(7)", "V(8)", "W(9)", "T(10)"}, listViewAxis));
    listViewAxis->setFixedWidth(85);
    listViewAxis->setMinimumHeight(120);
    listViewAxis->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* label = new QLabel("速度：", groupBoxOp);
    label->setObjectName("label");
    numVelPercent = new QSlider(Qt::Horizontal, groupBoxOp);
    numVelPercent->setObjectName("numVelPercent");
    numVelPercent->setRange(10, 999);
    numVelPercent->setPageStep(50);
    numVelPercent->setValue(200);
    // The speed a jog or move sends, as the slider sets it: shown, never typed into.
    spinBoxVel = new QSpinBox(groupBoxOp);
    spinBoxVel->setObjectName("spinBoxVel");
    // The limits are the slider's limits times the same factor SpeedSent uses. A spin box clips
    // values outside its range, so a fixed range could show a speed other than the one sent.
    spinBoxVel->setRange(numVelPercent->minimum() * kVelScale, numVelPercent->maximum() * kVelScale);
    spinBoxVel->setReadOnly(true);
    spinBoxVel->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spinBoxVel->setFocusPolicy(Qt::NoFocus);
    spinBoxVel->setToolTip(QStringLiteral("点动和定位发送的速度，由左边的滑块设定"));
    // The slider got its start value before its signal was connected, so the first speed has to be
    // put in by hand; later changes arrive through VelValueChanged.
    spinBoxVel->setValue(SpeedSent());
    checkBoxPtp = new QCheckBox("位移", groupBoxOp);
    checkBoxPtp->setObjectName("checkBoxPtp");
    checkBoxPtp->setMinimumHeight(20);
    checkBoxRel = new QCheckBox("相对", groupBoxOp);
    checkBoxRel->setObjectName("checkBoxRel");
    checkBoxRel->setMinimumHeight(20);
    numPos = new QDoubleSpinBox(groupBoxOp);
    numPos->setObjectName("numPos");
    // No negative value can be typed; the sign comes from the "-" button in JogOrMove.
    numPos->setRange(0, 100000);
    numPos->setDecimals(2);
    numPos->setValue(10);
    numPos->setMinimumHeight(30);
    btnJogNeg = MakeButton("btnJogNeg", "-", groupBoxOp);
    btnJogNeg->setFixedHeight(36);
    btnJogPos = MakeButton("btnJogPos", "+", groupBoxOp);
    btnJogPos->setFixedHeight(36);

    auto* jogMainLayout = new QHBoxLayout(groupBoxOp);
    jogMainLayout->setObjectName("jogMainLayout");
    jogMainLayout->setContentsMargins(1, 1, 1, 1);
    jogMainLayout->addWidget(listViewAxis);
    auto* jogParamLayout = new QVBoxLayout;
    jogParamLayout->setObjectName("jogParamLayout");
    jogParamLayout->setSpacing(0);
    auto* velRow = new QHBoxLayout;
    velRow->setObjectName("horizontalLayout");
    velRow->setSpacing(2);
    velRow->addWidget(label);
    velRow->addWidget(numVelPercent);
    velRow->addWidget(spinBoxVel);
    auto* checkRow = new QHBoxLayout;
    checkRow->setObjectName("horizontalLayout_2");
    checkRow->setSpacing(6);
    checkRow->addWidget(checkBoxPtp);
    checkRow->addWidget(checkBoxRel);
    auto* jogRow = new QHBoxLayout;
    jogRow->setObjectName("horizontalLayout_3");
    jogRow->setSpacing(6);
    jogRow->addWidget(btnJogNeg);
    jogRow->addWidget(btnJogPos);
    jogParamLayout->addLayout(velRow);
    jogParamLayout->addLayout(checkRow);
    jogParamLayout->addWidget(numPos);
    jogParamLayout->addLayout(jogRow);
    jogMainLayout->addLayout(jogParamLayout);

    groupBoxCmd = new QGroupBox("命令", panel);
    groupBoxCmd->setObjectName("groupBoxCmd");
    groupBoxCmd->setMinimumHeight(100);
    groupBoxCmd->setStyleSheet(groupFontStyle);
    auto* cmdBtnsLayout = new QHBoxLayout(groupBoxCmd);
    cmdBtnsLayout->setObjectName("cmdBtnsLayout");
    cmdBtnsLayout->setContentsMargins(2, 2, 2, 2);
    cmdBtnsLayout->setSpacing(0);
    btnReset = MakeButton("btnReset", "复位", groupBoxCmd);
    btnStop = MakeButton("btnStop", "停止", groupBoxCmd);
    btnAxisOn = MakeButton("btnAxisOn", "使能", groupBoxCmd);
    btnClrSts = MakeButton("btnClrSts", "清状态", groupBoxCmd);
    for (QPushButton* b : {btnReset, btnStop, btnAxisOn, btnClrSts}) {
        b->setFixedSize(60, 36);
        cmdBtnsLayout->addWidget(b);
    }

    layout->addWidget(groupBoxOp);
    layout->addWidget(groupBoxCmd);
    return panel;
}

short CToolsViewMcSts::UpdateUi() {
    return 0;
}

QString CToolsViewMcSts::GetCaption() {
    return "状态及点动";
}

// Returns -1 when no run-time is attached, otherwise the run-time's own result. Of the callers
// only JogOrMove looks at it. The meaning of the four arguments depends on the command.
short CToolsViewMcSts::Send(short cmd, int a, int b, int c, int d) {
    if (!toolkit || !toolkit->runTime)
        return -1;
    return toolkit->runTime->Scpt_DoExtCommand(cmd, a, b, c, d);
}

void CToolsViewMcSts::JogOrMove(bool positive) {
    const bool ptp = checkBoxPtp->isChecked();
    const bool rel = checkBoxRel->isChecked();
    const int vel = SpeedSent();
    short r;
    if (!ptp) {
        // For a jog the direction lies in the command code, and the speed is the second argument.
        r = Send(positive ? kJogPos : kJogNeg, curAxisNo, vel, 0, 0);
    } else {
        // A move carries its direction in the sign of the position, in hundredths, and its speed
        // as the third argument. An entry of 12.50 sends 1250 with "+" and -1250 with "-": a
        // distance when the relative box is ticked, otherwise a target position.
        double pos = numPos->value() * 100.0;
        if (!positive)
            pos = pos * -1.0;
        r = Send(rel ? kMoveRel : kMoveAbs, curAxisNo, int(pos), vel, 0);
    }
    // Also reports the -1 from Send, provided the toolkit with its log is there.
    if (r != 0 && toolkit && toolkit->log)
        toolkit->log->AddLog(true, "执行错误：" + CodeText(r));
}

void CToolsViewMcSts::CmdJogPos() {
    JogOrMove(true);
}

void CToolsViewMcSts::CmdJogNeg() {
    JogOrMove(false);
}

void CToolsViewMcSts::CmdJogStop() {
    Send(kStopAxis, curAxisNo, 0, 0, 0);
}

void CToolsViewMcSts::CmdMcReset() {
    const CMsgBoxSeam::Box box{QMessageBox::Question, "复位警告", "您确定要复位控制器吗?",
                               QMessageBox::Yes | QMessageBox::No};
    // Only an explicit Yes goes on to the reset; any other result of the box leaves the controller
    // alone.
    if (CMsgBoxSeam::Show(this, box) != QMessageBox::Yes)
        return;
    Send(kReset, 0, 0, 0, 0);
}

void CToolsViewMcSts::CmdMcClr() {
    // Clearing takes two commands for the same axis, first with 0 and then with 1 as the second
    // argument, 10 ms apart. The wait blocks the thread this slot runs in, so it has to stay
    // short.
    Send(kClearAxis, curAxisNo, 0, 0, 0);
    QThread::msleep(10);
    Send(kClearAxis, curAxisNo, 1, 0, 0);
}

void CToolsViewMcSts::CmdAxisOnOff() {
    // The command names the axis but no wanted state, although the slot's name speaks of on and
    // off.
    Send(kAxisOn, curAxisNo, 0, 0, 0);
}

// The one place where the slider position becomes a speed. Both the displayed value and the value
// sent come from here, so they cannot drift apart.
int CToolsViewMcSts::SpeedSent() const {
    return numVelPercent->value() * kVelScale;
}

void CToolsViewMcSts::VelValueChanged(int) {
    spinBoxVel->setValue(SpeedSent());
}

void CToolsViewMcSts::itemClicked(QModelIndex index) {
    // Commands count axes from 1, so row 2, "Z(3)", gives 3. The choice holds for the jog, move,
    // stop, clear and enable commands that follow.
    if (index.row() >= 0)
        curAxisNo = short(index.row() + 1);
}

void CToolsViewMcSts::UpdateScptSts(TScptSts& sts) {
    for (CCtrlAxisUnitSts* row : axisUnits) {
        const int i = row->GetAxisIndex();
        // The index comes from the row widget and not from the loop, and the test keeps reads of
        // the position and status arrays within entries 0 to 9.
        if (i >= 0 && i < 10)
            row->UpdateAxisSts(double(sts.axisPos[i]), 0.0, sts.axisSts[i]);
    }
    // Bit 1 of sysSts signals an error and bit 0 drives the home lamp. A value of 3 shows the
    // error code on red with HOME green; a value of 0 shows OK on green with HOME grey.
    const bool sysErr = (sts.sysSts & 2) != 0;
    SetStyleSheetIfChanged(btnSysErr, sysErr ? kLampRed : kLampGreen);
    btnSysErr->setText(sysErr ? QString::number(sts.errCode) : QStringLiteral("OK"));
    SetStyleSheetIfChanged(btnHome, (sts.sysSts & 1) ? kLampGreen : kLampGrey);
}
