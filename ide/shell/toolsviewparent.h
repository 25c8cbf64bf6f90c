// Base of the dockable tool views. The workbench docks each under its caption and keeps the dock handle and
// the tools-menu entry in it; the small size hint lets a docked view take the size its dock area gives it.
#pragma once
#include "childwidgetparent.h"

#include <QSize>

class QAction;
namespace ads {
class CDockWidget;
}

class CToolsViewParent : public CChildWidgetParent {
    Q_OBJECT
public:
    explicit CToolsViewParent(QWidget* parent = nullptr);

    virtual short UpdateUi();
    // Dock title, unique dock name and tools-menu text of the view.
    virtual QString GetCaption();
    QSize sizeHint() const override;

    QSize sizeHintValue;
    // Filled by the workbench when it docks the view; owned by the docking layout.
    ads::CDockWidget* section = nullptr;
    QAction* toggleAction = nullptr;
};
