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
    auto* scene = new QGraphicsScene(view);
    QPixmap pixmap(resource);
    if (!pixmap.isNull())
        scene->addPixmap(pixmap);
    view->setScene(scene);
    view->lower();
    return view;
}
