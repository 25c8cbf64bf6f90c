// Controller configuration page: form, record exchange and loading of mc.cfg.
#include "ncviewconfig.h"

#include "cfgformutil.h"
#include "kvsavefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using namespace cfgform;

// An item's position is the slot in m_cfg.axis, and the number in brackets is that slot plus one:
// "X(1)" edits axis[0], which PrjMcConfigLines writes as axis 1.
const char* const kAxisNames[] = {"X(1)", "Y(2)", "Z(3)", "A(4)", "B(5)",
                                  "C(6)", "U(7)", "V(8)", "W(9)", "T(10)"};
const char* const kEncModes[] = {"无效（内部计数）", "AB向",           "脉冲+方向", "正负脉冲", "取反：AB向",
                                 "取反：脉冲+方向",  "取反：正负脉冲", nullptr};
const char* const kStepModes[] = {"脉冲+方向", "正负脉冲", "取反：脉冲+方向", "取反：正负脉冲", nullptr};
const char* const kLimitModes[] = {"无效", "常闭", "常开", nullptr};
const char* const kAlarmModes[] = {"无效", "激活_低电平", "激活_高电平", nullptr};
const char* const kHomePrios[] = {"0", "1", "2", "3", "4", nullptr};
// In this and the other item lists the position of an item is the value stored in the record, so
// new items belong at the end. For example homeType 6, the factory value, selects the seventh
// item, "无须回零". The closing nullptr marks the end of the list.
const char* const kHomeTypes[] = {
    "单原点",     "单限位",   "单Z相",        "原点+正向Z",           "原点+负向Z",
    "限位+负向Z", "无须回零", "当前位置为零", "原点（负向直到原点）", nullptr};
const char* const kHomeDirs[] = {"负向", "正向", nullptr};
const char* const kEdges[] = {"下降沿", "上升沿", nullptr};

// An axis combo box: its grid place, its items and the field it edits.
struct ComboRow {
    // Used as an index into the two grids of BuildMotorTab: false is the left column, true the
    // right one.
    bool right;
    int row;
    const char* label;
    // The object name is the only link between a row and its widget: the form is built with it,
    // and AxisToUi and UiToAxis find the widget by it. It must be unique within the page.
    const char* name;
    const char* const* items;
    int16_t TPrjAxisCfg::*field;
};

// This table drives building, showing and taking alike, so a new int16_t field with a combo box
// needs just one row here, at a free place in its grid.
const ComboRow kComboRows[] = {
    {false, 1, "报警模式：", "comboBoxAlarmMode", kAlarmModes, &TPrjAxisCfg::alarmMode},
    {false, 2, "正限位模式：", "comboBoxLmtPMode", kLimitModes, &TPrjAxisCfg::lmtPMode},
    {false, 3, "负限位模式：", "comboBoxLmtNMode", kLimitModes, &TPrjAxisCfg::lmtNMode},
    {false, 4, "脉冲模式：", "comboBoxStepMode", kStepModes, &TPrjAxisCfg::stepMode},
    {false, 5, "编码器模式：", "comboBoxEncMode", kEncModes, &TPrjAxisCfg::encMode},
    {true, 0, "回零优先级：", "comboBoxHomePrio", kHomePrios, &TPrjAxisCfg::homePrio},
    {true, 1, "回零类型：", "comboBoxHomeType", kHomeTypes, &TPrjAxisCfg::homeType},
    {true, 2, "回零方向：", "comboBoxHomeDir", kHomeDirs, &TPrjAxisCfg::homeDir},
    {true, 3, "原点触发方式：", "comboBoxHomeTrigSns", kEdges, &TPrjAxisCfg::homeTrigSns},
    {true, 4, "限位触发方式：", "comboBoxLmtTrigSns", kEdges, &TPrjAxisCfg::lmtTrigSns},
    {true, 5, "Z信号触发方式：", "comboBoxIndexTrig", kEdges, &TPrjAxisCfg::indexTrig},
};

// An axis spin box: its grid place, its range, its unit text and the field it edits.
struct SpinRow {
    bool right;
    int row;
    const char* label;
    const char* name;
    // The spin box keeps its value inside this range, so a record value beyond it is shown, and
    // later taken back, as the nearest limit.
    double min, max;
    const char* unit;
    float TPrjAxisCfg::*field;
};

// Works as kComboRows does, for float fields. Rows 11 to 13 on the right are left out here;
// BuildMotorTab puts the second homing check box in row 11.
const SpinRow kSpinRows[] = {
    {false, 6, "最大速度：", "numMaxVel", 0, 100000, "mm/s", &TPrjAxisCfg::maxVel},
    {false, 7, "最大加速度：", "numMaxAcc", 0, 100000, "mm/2s", &TPrjAxisCfg::maxAcc},
    {false, 8, "正向最大行程：", "numSwLmtPos", 0, 1000000, "mm", &TPrjAxisCfg::swLmtPos},
    {false, 9, "负向最大行程：", "numSwLmtNeg", -1000000, 1000000, "mm", &TPrjAxisCfg::swLmtNeg},
    {false, 10, "每转脉冲数：", "numPulsePerR", 0, 1000000, "pulse", &TPrjAxisCfg::pulsePerR},
    {false, 11, "每转行程：", "numDistancePerR", 0, 1000000, "um", &TPrjAxisCfg::distancePerR},
    {true, 6, "回零偏移：", "numHomeOffset", 0, 1000000, "mm", &TPrjAxisCfg::homeOffset},
    {true, 7, "回零高速：", "numHomeHVel", 0, 9999.99, "mm/s", &TPrjAxisCfg::homeHVel},
    {true, 8, "回零低速：", "numHomeLVel", 0, 9999.99, "mm/s", &TPrjAxisCfg::homeLVel},
    {true, 9, "回零加速度：", "numHomeAcc", 0, 9999.99, "mm/2s", &TPrjAxisCfg::homeAcc},
    {true, 10, "回零最大距离：", "numHomeDistance", 0, 1000000, "mm", &TPrjAxisCfg::homeDistance},
    {true, 14, "平滑系数：", "numSmooth", 0, 1000000, "", &TPrjAxisCfg::smooth},
    {true, 15, "最大允许误差：", "numMaxDiff", 0, 1000000, "", &TPrjAxisCfg::maxDiff},
};

const char* const kSysPosCoordNames[4] = {"numSysPosPosX", "numSysPosPosY", "numSysPosPosZ", "numSysPosPosU"};
const char* const kSysPosCoordLabels[4] = {"X位置:", "Y位置:", "Z位置:", "U位置:"};

// The box holds two decimals, so a record value of 1.2345 is shown as 1.23 and goes back into the
// record as 1.23 when the form is taken.
QDoubleSpinBox* MakeDecimalSpin(QWidget* parent, const char* name, double min, double max) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setDecimals(2);
    spin->setRange(min, max);
    return spin;
}

} // namespace

CNcViewConfig::CNcViewConfig(QWidget* parent) : QWidget(parent) {
    // Before the first successful load the record is the factory one, so a commit writes a sound file.
    PrjMcCfgFactoryDefault(&m_cfg);
    BuildForm();
    // The signals are connected only after the form is built. Adding the first item to a combo box
    // already changes its index, and a slot run at that moment would use widgets that do not exist
    // yet.
    connect(m_axisIndex, SIGNAL(currentIndexChanged(int)), this, SLOT(AxisIndexSwitch(int)));
    connect(m_posIndex, SIGNAL(currentIndexChanged(int)), this, SLOT(SysPosIndexSwitch(int)));
}

CNcViewConfig::~CNcViewConfig() = default;

void CNcViewConfig::BuildForm() {
    setObjectName(QStringLiteral("CNcViewConfig"));
    resize(939, 737);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    QFont font(U("微软雅黑"));
    font.setPointSize(12);
    m_tabs->setFont(font);
    // The tab pages are created without a parent; addTab puts them below this widget, which is
    // what lets findChild reach their boxes from here.
    m_tabs->addTab(BuildMotorTab(), U("电机参数"));
    m_tabs->addTab(BuildOtherTab(), U("其他设置"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

QWidget* CNcViewConfig::BuildMotorTab() {
    auto* tab = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(U("轴：")));
    m_axisIndex = new QComboBox(tab);
    m_axisIndex->setObjectName(QStringLiteral("comboBoxAxisIndex"));
    for (const char* name : kAxisNames)
        m_axisIndex->addItem(QLatin1String(name));
    top->addWidget(m_axisIndex);
    m_axisActive = new QCheckBox(U("激活"), tab);
    m_axisActive->setObjectName(QStringLiteral("checkBoxAxisActive"));
    top->addWidget(m_axisActive);
    top->addStretch();

    // Index 0 is the left column and 1 the right; the bool in each table row converts to that
    // index.
    QGridLayout* grids[2] = {new QGridLayout, new QGridLayout};
    for (const ComboRow& r : kComboRows)
        AddRow(grids[r.right], r.row, r.label, MakeCombo(tab, r.name, r.items));
    for (const SpinRow& r : kSpinRows)
        AddRow(grids[r.right], r.row, r.label, MakeDecimalSpin(tab, r.name, r.min, r.max), r.unit);
    m_secondHomeEn = new QCheckBox(tab);
    m_secondHomeEn->setObjectName(QStringLiteral("checkBoxSecondHomeEn"));
    AddRow(grids[1], 11, "二次回零：", m_secondHomeEn);

    auto* sides = new QHBoxLayout;
    sides->addLayout(grids[0]);
    sides->addLayout(grids[1]);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(top);
    column->addLayout(sides);
    column->addStretch();
    return tab;
}

QWidget* CNcViewConfig::BuildOtherTab() {
    auto* tab = new QWidget;
    auto* errGroup = new QGroupBox(U("运行错误后执行动作"), tab);
    auto* errGrid = new QGridLayout(errGroup);
    const char* const handleModes[] = {"立即停止运动", nullptr};
    m_errAxisHandleMode = MakeCombo(errGroup, "comboBoxErrAxisHandleMode", handleModes);
    m_errAxStopMask = MakeSpin(errGroup, "numErrAxStopMask", 65535, 65535);
    m_errDoMask = MakeSpin(errGroup, "numErrDoMask", 65535);
    m_errDoValue = MakeSpin(errGroup, "numErrDoValue", 65535);
    AddRow(errGrid, 0, "电机处理模式:", m_errAxisHandleMode);
    AddRow(errGrid, 1, "电机停止Mask:", m_errAxStopMask);
    AddRow(errGrid, 2, "数字量输出Mask:", m_errDoMask);
    AddRow(errGrid, 3, "数字量输出值:", m_errDoValue);

    auto* posGroup = new QGroupBox(U("系统位置点"), tab);
    auto* posGrid = new QGridLayout(posGroup);
    const char* const posNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", nullptr};
    m_posIndex = MakeCombo(posGroup, "comboBoxPosIndex", posNumbers);
    m_sysPosAxisMask = MakeSpin(posGroup, "numSysPosAxisMask", 65535);
    AddRow(posGrid, 0, "位置点序号:", m_posIndex);
    AddRow(posGrid, 1, "轴Mask:", m_sysPosAxisMask);
    // The order X, Y, Z, U must match the coords arrays in SwitchSysPos, which pair box i with
    // coordinate i.
    for (int i = 0; i < 4; ++i) {
        m_sysPosCoord[i] = MakeDecimalSpin(posGroup, kSysPosCoordNames[i], -10000000, 10000000);
        AddRow(posGrid, 2 + i, kSysPosCoordLabels[i], m_sysPosCoord[i]);
    }

    auto* column = new QVBoxLayout(tab);
    column->addWidget(errGroup);
    column->addWidget(posGroup);
    column->addStretch();
    return tab;
}

// Fills the widgets from axis slot n and leaves m_axis alone, so the caller has to update it. An
// index outside the shown axes, such as the -1 of an empty selection, changes nothing.
void CNcViewConfig::AxisToUi(int n) {
    if (n < 0 || n >= kPrjShownAxes)
        return;
    const TPrjAxisCfg& a = m_cfg.axis[n];
    m_axisActive->setChecked(a.active == 1);
    for (const ComboRow& r : kComboRows)
        findChild<QComboBox*>(QLatin1String(r.name))->setCurrentIndex(a.*r.field);
    for (const SpinRow& r : kSpinRows)
        findChild<QDoubleSpinBox*>(QLatin1String(r.name))->setValue(a.*r.field);
    m_secondHomeEn->setChecked(a.secondHomeEn == 1);
}

// The reverse of AxisToUi: overwrites slot n with whatever the widgets hold, so it must run while
// they still show that axis.
void CNcViewConfig::UiToAxis(int n) {
    if (n < 0 || n >= kPrjShownAxes)
        return;
    TPrjAxisCfg& a = m_cfg.axis[n];
    // Cleared is stored as -1 and not 0, because PrjMcConfigLines leaves out an axis only when
    // active is negative.
    a.active = m_axisActive->isChecked() ? 1 : -1;
    for (const ComboRow& r : kComboRows)
        TakeCombo(findChild<QComboBox*>(QLatin1String(r.name)), a.*r.field);
    for (const SpinRow& r : kSpinRows)
        a.*r.field = float(findChild<QDoubleSpinBox*>(QLatin1String(r.name))->value());
    // The copy has no widget of its own. It has to follow the loop, which has just set maxAcc from
    // its box.
    a.maxAccCopy = a.maxAcc;
    a.secondHomeEn = m_secondHomeEn->isChecked() ? 1 : 0;
}

// Stores the shown position, then shows position n. Going from 0 to 2 writes the boxes into
// sysPos[0] and fills them from sysPos[2]; m_sysPos records which slot the boxes belong to.
void CNcViewConfig::SwitchSysPos(int n) {
    // With m_sysPos at -1 the storing half is skipped, which ExchangeAll uses after a load.
    if (m_sysPos >= 0 && m_sysPos < kPrjSysPosCount) {
        TPrjSysPos& p = m_cfg.sysPos[m_sysPos];
        p.axisMask = uint16_t(m_sysPosAxisMask->value());
        float* coords[4] = {&p.posX, &p.posY, &p.posZ, &p.posU};
        for (int i = 0; i < 4; ++i)
            *coords[i] = float(m_sysPosCoord[i]->value());
    }
    // For an index out of range the old position has been stored, but it stays the current one and
    // the boxes keep their values.
    if (n < 0 || n >= kPrjSysPosCount)
        return;
    m_sysPos = n;
    const TPrjSysPos& p = m_cfg.sysPos[n];
    m_sysPosAxisMask->setValue(p.axisMask);
    const float coords[4] = {p.posX, p.posY, p.posZ, p.posU};
    for (int i = 0; i < 4; ++i)
        m_sysPosCoord[i]->setValue(coords[i]);
}

void CNcViewConfig::ShowStopAction() {
    m_errAxisHandleMode->setCurrentIndex(m_cfg.errAxisHandleMode);
    m_errAxStopMask->setValue(m_cfg.errAxStopMask);
    m_errDoMask->setValue(m_cfg.errDoMask);
    m_errDoValue->setValue(m_cfg.errDoValue);
}

void CNcViewConfig::TakeStopAction() {
    TakeCombo(m_errAxisHandleMode, m_cfg.errAxisHandleMode);
    m_cfg.errAxStopMask = uint16_t(m_errAxStopMask->value());
    m_cfg.errDoMask = uint16_t(m_errDoMask->value());
    m_cfg.errDoValue = uint16_t(m_errDoValue->value());
}

// Moves the whole form in one direction. Only the selected axis and position need moving, since
// the others went into the record when the user switched away from them.
void CNcViewConfig::ExchangeAll(bool toRecord) {
    m_axis = m_axisIndex->currentIndex();
    if (toRecord) {
        TakeStopAction();
        UiToAxis(m_axis);
        m_sysPos = m_posIndex->currentIndex();
        // Old and new index are the same here, so the call stores the boxes in their slot and then
        // shows that slot again.
        SwitchSysPos(m_sysPos);
        return;
    }
    // A value outside 0..16 becomes 16: 0 and 16 stay, while -1 and 17 are replaced.
    if (m_cfg.limitedWord < 0 || m_cfg.limitedWord > 16)
        m_cfg.limitedWord = 16;
    ShowStopAction();
    AxisToUi(m_axis);
    // The boxes still hold the position shown before the load. Without the -1, SwitchSysPos would
    // write those old values over the record just read.
    m_sysPos = -1;
    SwitchSysPos(m_posIndex->currentIndex());
}

// Prefers the project's file and reads the default only when the project has none; a project file
// that exists but fails to read is not replaced by the default. Both paths are remembered even
// when loading fails.
short CNcViewConfig::LoadConfig(const QString& projectFile, const QString& defaultFile) {
    m_projectFile = projectFile;
    m_defaultFile = defaultFile;
    short status;
    if (QFile::exists(projectFile)) {
        status = ReadMcCfg(projectFile, &m_cfg);
    } else if (!QFile::exists(defaultFile)) {
        return 2;
    } else {
        // The project takes its copy only of a default that reads, so a bad default is not spread.
        status = ReadMcCfg(defaultFile, &m_cfg);
        if (status == kPrjCfgOk)
            KvCopyFile(defaultFile, projectFile); // a copy that fails leaves no half file; the form has the record
    }
    // ReadMcCfg changes the record only on success, so after a failure the form and m_cfg still
    // belong together. The reader's different codes all become 1 here.
    if (status != kPrjCfgOk)
        return 1;
    ExchangeAll(false);
    return 0;
}

short CNcViewConfig::SaveConfig(const QString& file) {
    // Must come before the write: edits to the axis and position on screen are in the widgets only
    // until this call.
    ExchangeAll(true);
    return WriteMcCfg(file, &m_cfg);
}

short CNcViewConfig::WriteRecord(const QString& file, const TPrjMcCfg& record) {
    return WriteMcCfg(file, &record);
}

void CNcViewConfig::AxisIndexSwitch(int n) {
    // The order matters: the old axis is taken while its values are still on screen, then the new
    // one is shown, and m_axis changes last. Showing first would store the new axis's values in
    // the old slot.
    UiToAxis(m_axis);
    AxisToUi(n);
    m_axis = n;
}

void CNcViewConfig::SysPosIndexSwitch(int n) {
    SwitchSysPos(n);
}
