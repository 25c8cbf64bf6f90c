// The IDE's about box: picture, build stamp and version.
#pragma once
#include <QDialog>

class QGraphicsView;
class QPushButton;

class CAppAbout : public QDialog {
    Q_OBJECT
public:
    explicit CAppAbout(QWidget* parent = nullptr);
    // Title, picture and the close button; called right after construction.
    void InitUi();

    static constexpr double kVersion = 2.3;
    static QString VersionText(); // the version in the shortest general number form

private:
    QGraphicsView* picture;
    QPushButton* closeButton;
};
