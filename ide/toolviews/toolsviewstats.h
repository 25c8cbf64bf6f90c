// Run statistics of the controller: run time and, for four timing groups, count, largest, smallest and
// average time, fetched by a button or on every status tick while "自动更新" is ticked.
#pragma once
#include "toolsviewparent.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

class CToolsViewStats : public CToolsViewParent {
    Q_OBJECT
public:
    enum { kWords = 128, kResetRequest = 9999 };

    explicit CToolsViewStats(QWidget* parent = nullptr);

    short Init(CScptToolkit* toolkit) override;
    QString GetCaption() override;

    QLineEdit* runTimeEdit = nullptr;
    QTableWidget* statsTable = nullptr;
    QCheckBox* autoUpdateBox = nullptr;

public slots:
    void UpdateScptSts(TScptSts& sts) override;

private slots:
    void BtnUpdate();
    void BtnReset();
};
