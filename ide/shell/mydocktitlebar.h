// A self-drawn title bar for a QDockWidget: the title on the left and close, float and minimise glyphs on
// the right, each hit by its distance from the right edge.
#pragma once
#include <QPixmap>
#include <QWidget>

class MyDockTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit MyDockTitleBar(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QSize sizeHint() const override { return QSize(156, 24); }
    QSize minimumSizeHint() const override { return QSize(156, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title;
    QPixmap minPix, closePix, floatPix;
    int lastWidth = 0;
};
