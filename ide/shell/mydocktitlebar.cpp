// Hits, as the distance d of the press from the bar's right edge: 10..20 close, 30..40 float, 50..60 fold
// the dock's content away.
#include "mydocktitlebar.h"

#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

MyDockTitleBar::MyDockTitleBar(QWidget* parent) : QWidget(parent) {
    minPix = style()->standardPixmap(QStyle::SP_TitleBarMinButton);
    closePix = style()->standardPixmap(QStyle::SP_TitleBarCloseButton);
    floatPix = style()->standardPixmap(QStyle::SP_TitleBarNormalButton);
}

void MyDockTitleBar::SetTitle(const QString& t) {
    title = t;
    update();
}

void MyDockTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    lastWidth = r.width();
    p.setPen(QColor(185, 185, 185));
    p.setBrush(QColor(218, 218, 218));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const int right = r.right() - 10;
    const int closeX = right - closePix.width();
    const int floatX = closeX - floatPix.width();
    const int minX = floatX - minPix.width();
    p.drawPixmap(closeX, r.top() + 6, closePix);
    p.drawPixmap(floatX, r.top() + 6, floatPix);
    p.drawPixmap(minX, r.top() + 3, minPix);
    p.setPen(Qt::black);
    p.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.fillRect(QRect(r.left(), r.top() + 19, r.width(), 5), QColor(240, 240, 240));
}

void MyDockTitleBar::mousePressEvent(QMouseEvent* event) {
    auto* dock = qobject_cast<QDockWidget*>(parentWidget());
    const int d = rect().right() - event->pos().x();
    if (!dock || !((d >= 10 && d <= 20) || (d >= 30 && d <= 40) || (d >= 50 && d <= 60))) {
        event->ignore();
        return;
    }
    if (d <= 20) {
        dock->close();
    } else if (d <= 40) {
        dock->setFloating(true);
    } else if (dock->widget() && dock->widget()->isVisible()) {
        dock->setMinimumWidth(lastWidth);
        dock->widget()->hide();
    }
    event->accept();
}

// Only the width is remembered: resizing the whole top-level window to the bar's size would shrink it to a
// strip.
void MyDockTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lastWidth = width();
}
