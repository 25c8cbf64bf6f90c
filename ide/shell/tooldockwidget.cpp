// The dock's form: title, size and the content widget.
#include "tooldockwidget.h"

CToolDockWidget::CToolDockWidget(QWidget* parent) : QDockWidget(parent) {
    setObjectName("CToolDockWidget");
    setWindowTitle("CToolDockWidget");
    resize(400, 300);
    auto* content = new QWidget;
    content->setObjectName("widget");
    setWidget(content);
}

void CToolDockWidget::mousePressEvent(QMouseEvent*) {}

void CToolDockWidget::mouseReleaseEvent(QMouseEvent*) {}
