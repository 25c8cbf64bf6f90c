// One scene per view, owned by the view.
#include "aboutpicture.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>

QGraphicsView* AboutPicture(QWidget* owner, const QString& resource, int w, int h) {
    auto* view = new QGraphicsView(owner);
    view->setObjectName("pictureBoxAbout");
    view->setGeometry(0, 0, w, h);
    view->setFrameShape(QFrame::NoFrame); // the picture fills the window without a frame or scroll bars
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setScene(new QGraphicsScene(view));
    AboutPictureLoad(view, resource);
    view->lower();
    return view;
}

void AboutPictureLoad(QGraphicsView* view, const QString& resource) {
    if (!view || !view->scene() || resource.isEmpty())
        return;
    QPixmap pixmap(resource);
    if (!pixmap.isNull())
        view->scene()->addPixmap(pixmap);
}
