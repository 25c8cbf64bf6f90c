// The picture of an about box: a graphics view filling the window with one pixmap (empty when the picture
// cannot be loaded).
#pragma once
#include <QString>

class QWidget;
class QGraphicsView;

QGraphicsView* AboutPicture(QWidget* owner, const QString& resource, int w, int h);
// Puts the picture into an about box's view (nothing when it cannot be loaded).
void AboutPictureLoad(QGraphicsView* view, const QString& resource);
