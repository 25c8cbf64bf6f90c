// Base of the workbench's fixed panes (project view, log view, tools container).
#pragma once
#include "childwidgetparent.h"

class CIdeParentView : public CChildWidgetParent {
    Q_OBJECT
public:
    explicit CIdeParentView(QWidget* parent = nullptr);
    // Applies the appearance settings again; the base has none.
    virtual short UpdateUi();
};
