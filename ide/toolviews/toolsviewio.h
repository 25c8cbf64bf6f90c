// Digital IO: lamps of the 24 general outputs, 24 general inputs and the four dedicated inputs of axes 1
// to 8 from every status record; a click on an output lamp switches that output.
#pragma once
#include "toolsviewparent.h"

class CCtrlIOStsUnit;
class QGroupBox;

class CToolsViewIO : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewIO(QWidget* parent = nullptr);

    QString GetCaption() override;

    CCtrlIOStsUnit* outLamps[24] = {};
    CCtrlIOStsUnit* inLamps[24] = {};
    CCtrlIOStsUnit* lampA[8] = {};
    CCtrlIOStsUnit* lampP[8] = {};
    CCtrlIOStsUnit* lampN[8] = {};
    CCtrlIOStsUnit* lampH[8] = {};
    // Start values no controller word is likely to equal, so the first record sets every lamp.
    quint32 lastGpo = 0xF2938764u;
    quint32 lastGpi = 0xF2931264u;

public slots:
    void UpdateScptSts(TScptSts& sts) override;

private slots:
    void DoClicked(bool bState, int index);

private:
    CCtrlIOStsUnit* MakeLamp(QWidget* box, const QString& caption, int rect);
    static void PlaceInRow(class QGridLayout* grid, int row, int place, QWidget* lamp);
    static void ShowWord(CCtrlIOStsUnit* const* lamps, quint32 word);
};
