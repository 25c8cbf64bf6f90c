// HMI/Modbus dialog: form, enable rules, register-map entries and the write of hmi.cfg.
#include "prjhmieditor.h"

#include "cfgformutil.h"
#include "msgboxseam.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using namespace cfgform;

// Keeps one HMI record in m_cfg and moves it between hmi.cfg and the widgets. LoadHmiCfg stores
// the path and fills the form; SaveClicked collects the form and writes to that path, so a load
// has to come first. The register map has eight entries but just one set of widgets: m_entry names
// the entry they show, and their values go back to the record before another is shown.
constexpr int kDefaultBaudItem = 5; // "19200"
constexpr int kSerialPort = 2;      // port shown for the serial interfaces

// Items are 1-based text over 0-based indices: with count 16, stored channel 15 is the item "16".
QComboBox* MakeNumberCombo(QWidget* parent, const char* name, int count) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int i = 1; i <= count; ++i)
        box->addItem(QString::number(i));
    return box;
}

} // namespace

CPrjHMIEditor::CPrjHMIEditor(QWidget* parent) : QDialog(parent) {
    PrjHmiCfgDefault(&m_cfg);
    BuildForm();
    // Connected after the form is built: a combo's first item moves its index from -1 to 0, and
    // the slots would then touch widgets not yet created.
    connect(m_mapOffset, SIGNAL(currentIndexChanged(int)), this, SLOT(MapRegOffsetChanged(int)));
    connect(m_hmiType, SIGNAL(currentIndexChanged(int)), this, SLOT(HMITypeChange(int)));
}

CPrjHMIEditor::~CPrjHMIEditor() = default;

void CPrjHMIEditor::BuildForm() {
    setObjectName(QStringLiteral("CPrjHMIEditor"));
    setWindowTitle(U("HMI配置"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));

    auto* basic = new QWidget;
    auto* basicGrid = new QGridLayout(basic);
    // Item positions are the stored hmiType values 0..4 and the cases of HMITypeChange, so the
    // order must not change.
    m_hmiType = MakeCombo(basic, "comboBoxHmiType",
                          {"无", "Modbus RTU", "Modbus ASII", "Modbus TCP", "Modbus RTU Master"});
    m_slvAddr = MakeSpin(basic, "numSlvAddr", 999, 10);
    m_slvPort = MakeSpin(basic, "numSlvPort", 9999999, 3000);
    m_baud = MakeCombo(basic, "comboBoxHmiBaut",
                       {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"});
    m_baud->setCurrentIndex(kDefaultBaudItem);
    m_parity = MakeCombo(basic, "comboBoxHmiPrio", {"无校验", "奇校验", "偶校验"});
    AddRow(basicGrid, 0, "类型:", m_hmiType);
    AddRow(basicGrid, 1, "从站地址：", m_slvAddr);
    AddRow(basicGrid, 2, "端口:", m_slvPort);
    AddRow(basicGrid, 3, "波特率:", m_baud);
    AddRow(basicGrid, 4, "校验:", m_parity);
    // addTab hands the parentless page to the tab widget, which then owns it.
    tabs->addTab(basic, U("基本配置"));

    auto* map = new QWidget;
    auto* mapGrid = new QGridLayout(map);
    m_mapOffset = MakeNumberCombo(map, "comboBoxMapRegOffset", kPrjHmiMapCount);
    m_mapVarType =
        MakeCombo(map, "comboBoxMapVarType",
                  {"无", "数字量输入值", "数字量输出值", "轴位置(*10)", "轴位置(*100)", "时分秒", "年月日"});
    m_mapVarAddress = MakeNumberCombo(map, "comboBoxMapVarAddress", 16);
    AddRow(mapGrid, 0, "输入寄存器地址偏移:", m_mapOffset);
    AddRow(mapGrid, 1, "映射类型：", m_mapVarType);
    AddRow(mapGrid, 2, "映射通道:", m_mapVarAddress);
    tabs->addTab(map, U("寄存器映射"));

    auto* commit = new QPushButton(U("提交"), this);
    commit->setObjectName(QStringLiteral("btnCommit"));
    auto* close = new QPushButton(U("取消"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(commit, SIGNAL(clicked()), this, SLOT(SaveClicked()));
    connect(close, SIGNAL(clicked()), this, SLOT(close()));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(commit);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs);
    column->addLayout(buttons);
}

short CPrjHMIEditor::LoadHmiCfg(const QString& file) {
    // Stored before any check, so a save can create a file that does not exist yet.
    m_file = file;
    if (!QFile::exists(file))
        return 0;
    const short status = ReadHmiCfg(file, &m_cfg);
    if (status == kPrjCfgOk)
        ExchangeAll(false);
    return status;
}

void CPrjHMIEditor::ShowEntry() {
    const TPrjHmiMap& e = m_cfg.map[m_entry];
    m_mapVarAddress->setCurrentIndex(e.varAddress);
    m_mapVarType->setCurrentIndex(e.varType);
}

void CPrjHMIEditor::TakeEntry() {
    TPrjHmiMap& e = m_cfg.map[m_entry];
    TakeCombo(m_mapVarType, e.varType);
    TakeCombo(m_mapVarAddress, e.varAddress);
}

void CPrjHMIEditor::ExchangeAll(bool toRecord) {
    // With nothing selected the index is -1, which qBound turns into entry 0.
    m_entry = qBound(0, m_mapOffset->currentIndex(), kPrjHmiMapCount - 1);
    if (toRecord) {
        TakeEntry();
        TakeCombo(m_hmiType, m_cfg.hmiType);
        TakeCombo(m_baud, m_cfg.baudIndex);
        TakeCombo(m_parity, m_cfg.parity);
        m_cfg.slvAddr = int16_t(m_slvAddr->value());
        m_cfg.slvPort = m_slvPort->value();
        return;
    }
    ShowEntry();
    // A changed type runs HMITypeChange, which may put 2 in the port box; the record's port must
    // therefore be set after it, as the last line here does.
    m_hmiType->setCurrentIndex(m_cfg.hmiType);
    const bool baudKnown = m_cfg.baudIndex >= 0 && m_cfg.baudIndex <= 8;
    // An index outside the list, such as 12, shows as 19200; showing it leaves m_cfg unchanged.
    m_baud->setCurrentIndex(baudKnown ? m_cfg.baudIndex : kDefaultBaudItem);
    const bool parityKnown = m_cfg.parity >= 0 && m_cfg.parity <= 2;
    m_parity->setCurrentIndex(parityKnown ? m_cfg.parity : 0);
    m_slvAddr->setValue(m_cfg.slvAddr);
    m_slvPort->setValue(m_cfg.slvPort);
}

void CPrjHMIEditor::HMITypeChange(int type) {
    bool addr = true, port = true, serial = true;
    switch (type) {
    case 0:
        addr = port = serial = false;
        break;
    case 1:
    case 2:
    case 4:
        port = false;
        // The disabled box still matters, because ExchangeAll stores its value on save.
        m_slvPort->setValue(kSerialPort);
        break;
    case 3:
        serial = false;
        break;
    default:
        break;
    }
    m_slvAddr->setEnabled(addr);
    m_slvPort->setEnabled(port);
    m_baud->setEnabled(serial);
    m_parity->setEnabled(serial);
}

void CPrjHMIEditor::MapRegOffsetChanged(int n) {
    // m_entry still names the entry being left. Going from item 1 to item 3 gives n = 2: the
    // widgets are stored in map[0], then map[2] is shown.
    TakeEntry();
    if (n < 0 || n >= kPrjHmiMapCount)
        return;
    m_entry = n;
    ShowEntry();
}

void CPrjHMIEditor::SaveClicked() {
    ExchangeAll(true);
    m_lastWrite = WriteHmiCfg(m_file, &m_cfg);
    if (m_lastWrite == kPrjCfgOk) {
        accept();
        return;
    }
    // The dialog stays open so the user may retry or cancel.
    CMsgBoxSeam::Warning(this, U("错误"), U("HMI配置文件写入失败：") + m_file);
}
