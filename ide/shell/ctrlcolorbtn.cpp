// Colour button: a filled rectangle with a centred caption; cancelling the picker keeps the colour.
#include "ctrlcolorbtn.h"

#include "shellseam.h"

#include <QPainter>

// Stores a colour and a caption and paints both itself, without calling the base class, so the
// native button look does not appear. A click goes through WidgetClicked to the picker, and an
// accepted colour returns through SetColor, which requests the repaint.
CCtrlColorBtn::CCtrlColorBtn(QWidget* parent) : QPushButton(parent) {
    connect(this, SIGNAL(clicked(bool)), this, SLOT(WidgetClicked()));
}

void CCtrlColorBtn::SetText(QString t) {
    text = t;
    update();
}

void CCtrlColorBtn::SetColor(QColor c) {
    color = c;
    update();
}

void CCtrlColorBtn::WidgetClicked() {
    const QColor chosen = CShellModal::GetColor(color, this, QString());
    if (chosen.isValid())
        SetColor(chosen);
}

void CCtrlColorBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.setBrush(QBrush(color));
    p.setPen(QColor(1, 1, 1));
    // The one-pixel outline covers a pixel more than the size given, so a 100 by 30 button passes
    // 99 and 29 to keep its right and bottom edges visible.
    p.drawRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
    p.setPen(QColor(0, 0, 255));
    p.drawText(r, Qt::AlignCenter, text);
}
