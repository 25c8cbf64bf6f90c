// The container pane's form.
#include "idetoolsview.h"

CIdeToolsView::CIdeToolsView(QWidget* parent) : CIdeParentView(parent) {
    setObjectName("CIdeToolsView");
    resize(400, 300);
    setWindowTitle("CIdeToolsView");
}
