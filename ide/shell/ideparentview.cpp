// The fixed panes' base: an empty form.
#include "ideparentview.h"

CIdeParentView::CIdeParentView(QWidget* parent) : CChildWidgetParent(parent) {
    if (objectName().isEmpty())
        setObjectName("CIdeParentView");
    resize(400, 300);
    setWindowTitle("CIdeParentView");
}

short CIdeParentView::UpdateUi() {
    return 0;
}
