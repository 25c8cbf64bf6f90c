// Font button: white rectangle, the font's description drawn in the font itself.
#include "ctrlfontbtn.h"

#include "shellseam.h"

#include <QPainter>

// Keeps a font of its own, apart from the widget font that QWidget holds, and uses it for painting
// and as the picker's starting value. A click replaces it through SetFont, which also requests the
// repaint.
CCtrlFontBtn::CCtrlFontBtn(QWidget* parent) : QPushButton(parent) {
    connect(this, SIGNAL(clicked(bool)), this, SLOT(WidgetClicked()));
}

void CCtrlFontBtn::SetFont(QFont f) {
    font = f;
    update();
}

void CCtrlFontBtn::WidgetClicked() {
    bool ok = false;
    const QFont chosen = CShellModal::GetFont(&ok, font, this, QString());
    // The picker returns a font even when cancelled, so the flag, not the returned value, decides
    // whether to store it.
    if (ok)
        SetFont(chosen);
}

void CCtrlFontBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.setBrush(QBrush(QColor(255, 255, 255)));
    p.setPen(QColor(1, 1, 1));
    p.drawRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
    p.setPen(QColor(0, 0, 255));
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, font.toString());
}
