// A self-drawn window title bar of height 30 for frameless windows: icon, title (optionally scrolling) and
// minimise / maximise / restore / close buttons. The bar only reports the buttons; the window acts.
#pragma once
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

class MyTitleBar : public QWidget {
    Q_OBJECT
public:
    // Close is present in every type, minimise in all but OnlyCloseButton. Only MinMaxCloseButton
    // has the maximise and restore pair, of which setButtonType shows one at a time.
    enum ButtonType { MinCloseButton = 0, MinMaxCloseButton = 1, OnlyCloseButton = 2 };

    explicit MyTitleBar(QWidget* parent = nullptr);

    void setBackgroundColor(int r, int g, int b, bool transparent = false);
    void setTitleIcon(const QString& filePath, QSize iconSize = QSize(25, 25));
    void setTitleContent(const QString& titleContent, int titleFontSize = 9);
    void setTitleWidth(int width);
    void setButtonType(ButtonType buttonType);
    // The width is subtracted once from the parent's, so a frame on both sides needs their sum: a
    // parent of 800 with 2 gives a bar of 798. It takes effect at the next paint.
    void setWindowBorderWidth(int borderWidth);
    void saveRestoreInfo(const QPoint point, const QSize size);
    // Before any saveRestoreInfo this yields the point (0,0) and an invalid size of -1 by -1. The
    // bar stores the values but does not apply them.
    void getRestoreInfo(QPoint& point, QSize& size) const;
    void setTitleRoll();

    QString shownTitle() const; // the title label's present text

signals:
    void signalButtonMinClicked();
    void signalButtonRestoreClicked();
    void signalButtonMaxClicked();
    void signalButtonCloseClicked();

public slots:
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();
    void onRollTitle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* Button(const char* name, const char* tip);
    void LoadStyleSheet(const QString& sheetName);

    QColor background{153, 153, 153};
    bool transparent = false;
    QLabel* iconLabel;
    QLabel* titleLabel;
    QPushButton* buttonMin;
    QPushButton* buttonRestore;
    QPushButton* buttonMax;
    QPushButton* buttonClose;
    // Matches the visibility the constructor sets up, so a bar works without a call to
    // setButtonType.
    ButtonType buttonType = MinMaxCloseButton;
    int borderWidth = 0;
    QPoint restorePos;
    QSize restoreSize;
    bool pressed = false;
    // Global pointer position at the press, then at the latest move; meaningful only while pressed
    // is true.
    QPoint pressPoint;
    QString titleContent;
    QTimer rollTimer;
};
