// Status bits: 0 in position (position text green), 0x3C04 axis faults (combo red), 0x0140 negative limit
// or alarm ("<" red), 0x0280 positive (">" red).
#include "ctrlaxisunitsts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace {

// Shows one axis's position and status word and repaints only what changed. UpdateAxisSts compares
// each new reading with lastPos and lastSts and touches a label or style sheet only on a
// difference. The picked axis is not used here to choose data: the owner asks GetAxisIndex and
// passes in that axis's values. The three colours below are whole style sheets, swapped on the
// child widgets.
const char kRed[] = "color: rgb(128, 0, 0);";
const char kGreen[] = "color: rgb(0, 128, 0);";
const char kBlack[] = "color: rgb(0, 0, 0);";

QLabel* Label(const char* name, const char* text, int width) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    // A width of 0 leaves the label free to grow; the position label uses this to take the row's
    // spare space.
    if (width > 0)
        l->setFixedWidth(width);
    return l;
}

} // namespace

CCtrlAxisUnitSts::CCtrlAxisUnitSts(QWidget* parent) : QWidget(parent) {
    axisCombo = new QComboBox;
    axisCombo->setObjectName("comboAxis");
    axisCombo->addItems({"X(1)", "Y(2)", "Z(3)", "A(4)", "B(5)", "C(6)", "U(7)", "V(8)", "W(9)", "T(10)"});
    axisCombo->setCurrentIndex(0);
    axisCombo->setFixedWidth(60);
    posLabel = Label("labelPos", "0.000", 0);
    spacerLabel = Label("labelSpacer", " ", 20);
    negLamp = Label("labelNeg", "<", 15);
    posLamp = Label("labelPosLamp", ">", 15);
    stsLabel = Label("labelSts", "0x0000", 80);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(negLamp);
    row->addWidget(axisCombo);
    row->addWidget(posLamp);
    row->addWidget(spacerLabel);
    row->addWidget(stsLabel);
    row->addWidget(posLabel, 1);
}

int CCtrlAxisUnitSts::GetAxisIndex() const {
    return axisCombo->currentIndex();
}

void CCtrlAxisUnitSts::SetAxisIndex(int index) {
    // An index outside the list is ignored and the present axis stays selected.
    if (index >= 0 && index < axisCombo->count())
        axisCombo->setCurrentIndex(index);
}

void CCtrlAxisUnitSts::UpdateAxisSts(double pos, int, int, unsigned short sts) {
    // The comparison is with the value last shown, not last received, so slow drift still gets
    // through: from 0, a reading of 0.0006 is held back, then 0.0012 differs by more than 0.001
    // and shows as "0.001".
    if (std::fabs(pos - lastPos) > 0.001) {
        lastPos = pos;
        posLabel->setText(QString::number(lastPos, 'f', 3));
    }
    if (sts == lastSts)
        return;
    lastSts = sts;
    // Each mask is tested by itself, so several can apply at once. For 0x0141 the position turns
    // green, "<" turns red, the combo and ">" are green, and the text reads "0x141", without
    // padding.
    posLabel->setStyleSheet((sts & 0x0001) ? kGreen : kBlack);
    axisCombo->setStyleSheet((sts & 0x3C04) ? kRed : kGreen);
    negLamp->setStyleSheet((sts & 0x0140) ? kRed : kGreen);
    posLamp->setStyleSheet((sts & 0x0280) ? kRed : kGreen);
    stsLabel->setText(QString::asprintf("0x%X", unsigned(sts)));
}

void CCtrlAxisUnitSts::paintEvent(QPaintEvent*) {}
