// A plain container pane of the workbench; it adds nothing to its base.
#pragma once
#include "ideparentview.h"

class CIdeToolsView : public CIdeParentView {
    Q_OBJECT
public:
    explicit CIdeToolsView(QWidget* parent = nullptr);
};
