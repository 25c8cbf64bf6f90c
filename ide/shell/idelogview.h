// The workbench pane that holds the log banner and feeds it from the toolkit's log hub.
#pragma once
#include "ideparentview.h"

class CCtrlLogView;

class CIdeLogView : public CIdeParentView {
    Q_OBJECT
public:
    explicit CIdeLogView(QWidget* parent = nullptr);

    // Builds the banner and connects the log hub's LogOutput to it. Returns 0.
    short Init(CScptToolkit* toolkit) override;
    void ClearLog();

    CCtrlLogView* banner = nullptr;
};
