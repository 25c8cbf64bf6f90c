// One lamp of an input/output display: a two-state colour, round or square, with a short caption. A click
// reports the lamp's index and present state; the receiver decides the new state and calls SetSts.
#pragma once
#include <QColor>
#include <QPushButton>

class CCtrlIOStsUnit : public QPushButton {
    Q_OBJECT
public:
    explicit CCtrlIOStsUnit(QWidget* parent = nullptr);

    void SetSts(bool sts);
    void SetText(QString text);
    void SetOnColor(QColor color);
    void SetOffColor(QColor color);
    void SetRectShape(int rect);

    bool GetSts() const { return state; }
    QString GetText() const { return text; }
    int RepaintCount() const { return repaints; }

    int index = 0; // reported by IoClick; written by the owner

signals:
    void IoClick(bool bCurrentSts, int index);

public slots:
    void WidgetClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Repaint();

    bool state = false;
    int rectShape = 0;
    QString text;
    QColor onColor{210, 210, 210};
    QColor offColor{0, 160, 0};
    int repaints = 0; // repaint requests made, so an owner can tell a steady lamp costs nothing
};
