// Root of every pane of the workbench: it keeps the toolkit and the appearance store it was handed, and
// receives the status tick. Neither pointer is owned; the base never dereferences them.
#pragma once
#include "packet/scptpacket.h"

#include <QWidget>

class CScptToolkit;
class CUiAssistScpt;

class CChildWidgetParent : public QWidget {
    Q_OBJECT
public:
    explicit CChildWidgetParent(QWidget* parent = nullptr);

public slots:
    // Status tick of the workbench's poll; the record is valid for the duration of the call only.
    virtual void UpdateScptSts(TScptSts& sts);

public:
    virtual short Init(CScptToolkit* toolkit);
    virtual short SetUiAssist(CUiAssistScpt* uiAssist);

    CScptToolkit* toolkit = nullptr;
    CUiAssistScpt* uiAssist = nullptr;
};
