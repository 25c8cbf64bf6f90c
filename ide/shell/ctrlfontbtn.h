// A button that shows a font by writing the font's description in that font; a click opens the font picker.
#pragma once
#include <QFont>
#include <QPushButton>

class CCtrlFontBtn : public QPushButton {
    Q_OBJECT
public:
    explicit CCtrlFontBtn(QWidget* parent = nullptr);

    void SetFont(QFont font);
    QFont GetFont() const { return font; }
    void GetFont(QFont& out) const { out = font; }

public slots:
    void WidgetClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font{"Courier New", 18};
};
