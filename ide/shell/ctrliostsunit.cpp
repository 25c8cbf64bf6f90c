// The lamp paints itself; the push button's own look is never drawn.
#include "ctrliostsunit.h"

#include <QPainter>

// Holds a two-state lamp whose colours, caption and shape are read at paint time. SetSts, SetText
// and the colour setters store their value and go through Repaint, which counts the request and
// schedules the drawing. A click changes nothing here; it only emits the state and index.
CCtrlIOStsUnit::CCtrlIOStsUnit(QWidget* parent) : QPushButton(parent) {
    setStyleSheet("font: 75 10pt \"微软雅黑\";");
    connect(this, SIGNAL(clicked(bool)), this, SLOT(WidgetClicked()));
}

void CCtrlIOStsUnit::Repaint() {
    ++repaints;
    update();
}

void CCtrlIOStsUnit::SetSts(bool sts) {
    // An unchanged state returns before Repaint, so polling with the same value adds nothing to
    // the count.
    if (sts == state)
        return;
    state = sts;
    Repaint();
}

void CCtrlIOStsUnit::SetText(QString t) {
    text = t;
    Repaint();
}

void CCtrlIOStsUnit::SetOnColor(QColor color) {
    onColor = color;
    Repaint();
}

void CCtrlIOStsUnit::SetOffColor(QColor color) {
    offColor = color;
    Repaint();
}

void CCtrlIOStsUnit::SetRectShape(int rect) {
    rectShape = rect;
}

void CCtrlIOStsUnit::WidgetClicked() {
    emit IoClick(state, index);
}

void CCtrlIOStsUnit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect r = rect();
    p.setBrush(QBrush(state ? onColor : offColor));
    p.setPen(QPen(QColor(1, 1, 1), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Any non-zero shape means a rectangle. The two-pixel pen reaches one pixel outside the
    // ellipse's outline, so a 30 by 30 lamp draws a 28 by 28 ellipse from (1, 1) to stay uncut.
    if (rectShape)
        p.drawRect(r.left(), r.top(), r.width(), r.height());
    else
        p.drawEllipse(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    p.setPen(QColor(0, 0, 100));
    p.drawText(r, Qt::AlignCenter, text);
}
