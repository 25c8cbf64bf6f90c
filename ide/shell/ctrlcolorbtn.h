// A button that shows a colour and a caption; a click opens the colour picker on the shown colour.
#pragma once
#include <QColor>
#include <QPushButton>

class CCtrlColorBtn : public QPushButton {
    Q_OBJECT
public:
    explicit CCtrlColorBtn(QWidget* parent = nullptr);

    void SetText(QString text);
    void SetColor(QColor color);
    QColor GetColor() const { return color; }

public slots:
    void WidgetClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
    QColor color{99, 188, 101, 255};
};
