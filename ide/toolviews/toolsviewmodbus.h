// Modbus registers: six rows of type and offset read on every status tick; a change in the write column
// writes all six rows.
#pragma once
#include "toolsviewparent.h"

class QComboBox;
class QLabel;
class QSpinBox;

class CToolsViewModbus : public CToolsViewParent {
    Q_OBJECT
public:
    enum { kRows = 6 };

    explicit CToolsViewModbus(QWidget* parent = nullptr);

    QString GetCaption() override;

    QLabel* numberLabels[kRows] = {};
    QComboBox* typeBoxes[kRows] = {};
    QSpinBox* offsetBoxes[kRows] = {};
    QSpinBox* valueBoxes[kRows] = {};
    QSpinBox* writeBoxes[kRows] = {};

public slots:
    void UpdateScptSts(TScptSts& sts) override;

private slots:
    void ValueSet(int idx);

private:
    void Collect(short* types, short* offsets, int* values) const;
};
