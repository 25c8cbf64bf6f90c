// Draws the application icon as a PNG of the given size: the shapes of desktop/korvane.svg, painted with
// Qt so that the build needs no SVG renderer.
// usage: icongen SIZE OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) < 16) {
        std::fprintf(stderr, "usage: icongen SIZE OUTPUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);
    QPen stroke(Qt::white, 24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(80, 56), QPointF(80, 200));
    QPainterPath chevron;
    chevron.moveTo(176, 56);
    chevron.lineTo(96, 128);
    chevron.lineTo(176, 200);
    p.drawPath(chevron);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xa6, 0x23));
    p.drawEllipse(QPointF(184, 128), 20, 20);
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
