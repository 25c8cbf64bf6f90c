// The tool views' base: an empty form, an empty caption and a 10 x 10 size hint.
#include "toolsviewparent.h"

CToolsViewParent::CToolsViewParent(QWidget* parent) : CChildWidgetParent(parent), sizeHintValue(10, 10) {
    if (objectName().isEmpty())
        setObjectName("CToolsViewParent");
    resize(400, 300);
    setWindowTitle("CToolsViewParent");
}

short CToolsViewParent::UpdateUi() {
    return 0;
}

QString CToolsViewParent::GetCaption() {
    return QString();
}

QSize CToolsViewParent::sizeHint() const {
    return sizeHintValue;
}
