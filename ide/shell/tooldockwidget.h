// A dock widget with a plain content widget named "widget"; clicks on the dock itself do nothing.
#pragma once
#include <QDockWidget>

class CToolDockWidget : public QDockWidget {
    Q_OBJECT
public:
    explicit CToolDockWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
