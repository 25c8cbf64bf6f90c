// Reads the six registers per tick and writes all six rows on any change of a write value.
#include "toolsviewmodbus.h"

#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

// Reads and writes six Modbus rows through one runtime call whose first argument picks the
// direction: 0 on a status tick, 1 after an edit in the write column. Both paths use Collect to
// turn the grid into three parallel arrays, one element per row. Until the inherited toolkit and
// its runtime are set, both return without calling anything.
CToolsViewModbus::CToolsViewModbus(QWidget* parent) : CToolsViewParent(parent) {
    setFixedSize(500, 200);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    const char* headings[] = {"   序号   ", "寄存器类型", "寄存器偏移", " 寄存器值 ", "寄存器写入"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(headings[c], this), 0, c);
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i + 1);
        numberLabels[i] = new QLabel(n, this);
        typeBoxes[i] = new QComboBox(this);
        typeBoxes[i]->setObjectName("typeBox" + n);
        // The position in this list is itself the type sent to the runtime: the third entry goes
        // out as 2. Reordering or inserting entries changes what each choice addresses.
        typeBoxes[i]->addItems({"开关信号", "线圈", "输入寄存器", "保持寄存器"});
        typeBoxes[i]->setCurrentIndex(2);
        offsetBoxes[i] = new QSpinBox(this);
        offsetBoxes[i]->setObjectName("offsetBox" + n);
        offsetBoxes[i]->setRange(1, 99);
        offsetBoxes[i]->setValue(1);
        valueBoxes[i] = new QSpinBox(this);
        valueBoxes[i]->setObjectName("valueBox" + n);
        valueBoxes[i]->setRange(0, 9999999);
        writeBoxes[i] = new QSpinBox(this);
        writeBoxes[i]->setObjectName("writeBox" + n);
        writeBoxes[i]->setRange(0, 9999999);
        // A spin box fills its text only when its value changes; step through 1 so "0" shows at once.
        for (QSpinBox* box : {valueBoxes[i], writeBoxes[i]}) {
            box->setValue(1);
            box->setValue(0);
        }
        // Connected after the starting values are set, so building the rows triggers no write.
        connect(writeBoxes[i], QOverload<int>::of(&QSpinBox::valueChanged), this,
                &CToolsViewModbus::ValueSet);
        QWidget* cells[] = {numberLabels[i], typeBoxes[i], offsetBoxes[i], valueBoxes[i], writeBoxes[i]};
        for (int c = 0; c < 5; ++c)
            grid->addWidget(cells[c], i + 1, c);
    }
}

QString CToolsViewModbus::GetCaption() {
    return "Modbus寄存器监控";
}

// values is filled from the write column even for a read, where the call's results then take its
// place. Offsets go out as displayed, 1 to 99, with no shift to a zero base.
void CToolsViewModbus::Collect(short* types, short* offsets, int* values) const {
    for (int i = 0; i < kRows; ++i) {
        types[i] = short(typeBoxes[i]->currentIndex());
        offsets[i] = short(offsetBoxes[i]->value());
        values[i] = writeBoxes[i]->value();
    }
}

void CToolsViewModbus::UpdateScptSts(TScptSts&) {
    if (!toolkit || !toolkit->runTime)
        return;
    short types[kRows], offsets[kRows];
    int values[kRows];
    Collect(types, offsets, values);
    // On a non-zero result the value column keeps its last readings.
    if (toolkit->runTime->Scpt_RWModbusReg(0, kRows, types, offsets, values) != 0)
        return;
    // A spin box repaints on every setValue, even an unchanged one.
    for (int i = 0; i < kRows; ++i)
        if (valueBoxes[i]->value() != values[i])
            valueBoxes[i]->setValue(values[i]);
}

// The argument is unused because the whole grid is sent again. With a spin box's default keyboard
// tracking, typing 25 signals 2 and then 25, so it makes two calls.
void CToolsViewModbus::ValueSet(int) {
    if (!toolkit || !toolkit->runTime)
        return;
    short types[kRows], offsets[kRows];
    int values[kRows];
    Collect(types, offsets, values);
    toolkit->runTime->Scpt_RWModbusReg(1, kRows, types, offsets, values);
}
