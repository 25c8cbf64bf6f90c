// IO lamps and output switching. General lamps show a set bit green (state false), dedicated-input lamps
// show a set bit grey (state true): that is how the lamps were always read on the controller.
#include "toolsviewio.h"

#include "ctrliostsunit.h"
#include "log.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {
// Shows the digital inputs and outputs as lamps and switches an output when its lamp is clicked.
// The constructor stores the lamps in arrays whose positions match the bit numbers of the general
// words and the axis positions of the dedicated inputs, and UpdateScptSts relies on that match.
// The general lamps are redrawn only when their word differs from lastGpo or lastGpi; the axis
// lamps are set from every record.
constexpr short kSetOutput = 18;

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* title, int height) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setFixedHeight(height);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    return box;
}
} // namespace

CToolsViewIO::CToolsViewIO(QWidget* parent) : CToolsViewParent(parent) {
    QGroupBox* outBox = MakeGroup(this, "groupBoxOut", "通用输出", 125);
    outBox->setStyleSheet("font: 75 9pt \"微软雅黑\";");
    QGroupBox* inBox = MakeGroup(this, "groupBoxIn", "通用输入", 125);
    QGroupBox* axisBox = MakeGroup(this, "groupBoxAxisIn", "专用输入", 220);
    // The casts hold because MakeGroup gives each box a QGridLayout; another layout there would
    // break them.
    auto* outGrid = static_cast<QGridLayout*>(outBox->layout());
    auto* inGrid = static_cast<QGridLayout*>(inBox->layout());
    auto* axisGrid = static_cast<QGridLayout*>(axisBox->layout());

    for (int i = 0; i < 24; ++i) {
        outLamps[i] = MakeLamp(outBox, "o" + QString::number(i + 1), 1);
        // Output numbers start at 1, both in the command and in DoClicked, which subtracts one to
        // find the lamp.
        outLamps[i]->index = i + 1;
        connect(outLamps[i], &CCtrlIOStsUnit::IoClick, this, &CToolsViewIO::DoClicked);
        PlaceInRow(outGrid, i / 8, i % 8, outLamps[i]);
        inLamps[i] = MakeLamp(inBox, "i" + QString::number(i + 1), 0);
        PlaceInRow(inGrid, i / 8, i % 8, inLamps[i]);
    }
    struct Row {
        const char* prefix;
        CCtrlIOStsUnit** lamps;
    };
    const Row rows[] = {{"a", lampA}, {"h", lampH}, {"p", lampP}, {"n", lampN}};
    for (int r = 0; r < 4; ++r) {
        for (int n = 0; n < 8; ++n) {
            rows[r].lamps[n] = MakeLamp(axisBox, rows[r].prefix + QString::number(n + 1), 0);
            PlaceInRow(axisGrid, r, n, rows[r].lamps[n]);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(outBox);
    layout->addWidget(inBox);
    layout->addWidget(axisBox);
}

CCtrlIOStsUnit* CToolsViewIO::MakeLamp(QWidget* box, const QString& caption, int rect) {
    auto* lamp = new CCtrlIOStsUnit(box);
    lamp->setObjectName(caption);
    lamp->setFixedSize(30, 30);
    lamp->SetText(caption);
    lamp->SetRectShape(rect);
    lamp->SetSts(true);
    return lamp;
}

// Eight lamps a row in grid columns 0-3 and 5-8; column 4 stays empty as a gap.
void CToolsViewIO::PlaceInRow(QGridLayout* grid, int row, int place, QWidget* lamp) {
    grid->addWidget(lamp, row, place < 4 ? place : place + 1);
}

QString CToolsViewIO::GetCaption() {
    return "数字量输入输出";
}

// Bit 0 belongs to the first lamp, and bits 24 to 31 are ignored. With word 5, lamps 0 and 2 get
// false and the other 22 get true.
void CToolsViewIO::ShowWord(CCtrlIOStsUnit* const* lamps, quint32 word) {
    for (int i = 0; i < 24; ++i)
        lamps[i]->SetSts((word & (1u << i)) == 0);
}

void CToolsViewIO::UpdateScptSts(TScptSts& sts) {
    if (sts.gpo != lastGpo) {
        lastGpo = sts.gpo;
        ShowWord(outLamps, lastGpo);
    }
    if (sts.gpi != lastGpi) {
        lastGpi = sts.gpi;
        ShowWord(inLamps, lastGpi);
    }
    for (int n = 0; n < 8; ++n) {
        // One word per axis, with bits 0 to 3 for the n, p, h and a lamps. A word of 5 sets the n
        // and h lamps to true and the other two to false, without the inversion ShowWord applies.
        const quint16 w = sts.axisIo[n];
        lampN[n]->SetSts((w & 1) != 0);
        lampP[n]->SetSts((w & 2) != 0);
        lampH[n]->SetSts((w & 4) != 0);
        lampA[n]->SetSts((w & 8) != 0);
    }
}

void CToolsViewIO::DoClicked(bool bState, int index) {
    if (index < 1 || index > 24)
        return;
    // Lamp states are inverted against output states: a true bState sets the lamp to false, which
    // is green, and sends 1. The lamp changes at once, without waiting for the next status record.
    outLamps[index - 1]->SetSts(!bState);
    if (toolkit && toolkit->runTime)
        toolkit->runTime->Scpt_DoExtCommand(kSetOutput, 1, index, bState ? 1 : 0, 0);
}
