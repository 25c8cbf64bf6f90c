// Title bar: a rounded background, one row of icon, title and buttons; a left drag moves the top-level
// window (with the maximise button only while the window is not maximised).
#include "mytitlebar.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// Shared by all bars, as the scrolling title of one window is the scrolling title of the program.
int g_rollPosition = 0;

} // namespace

MyTitleBar::MyTitleBar(QWidget* parent) : QWidget(parent) {
    iconLabel = new QLabel;
    titleLabel = new QLabel;
    titleLabel->setObjectName("TitleContent");
    buttonMin = Button("ButtonMin", "最小化");
    buttonRestore = Button("ButtonRestore", "还原");
    buttonMax = Button("ButtonMax", "最大化");
    buttonClose = Button("ButtonClose", "关闭");
    // Restore starts hidden and maximise does not, which is how the bar stores "not maximised". No
    // separate flag exists: setButtonType, the double click and the drag read the state from these
    // buttons' hidden flags.
    buttonRestore->setVisible(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(iconLabel);
    row->addWidget(titleLabel);
    row->addStretch();
    for (QPushButton* b : {buttonMin, buttonRestore, buttonMax, buttonClose})
        row->addWidget(b);
    connect(buttonMin, SIGNAL(clicked()), this, SLOT(onButtonMinClicked()));
    connect(buttonRestore, SIGNAL(clicked()), this, SLOT(onButtonRestoreClicked()));
    connect(buttonMax, SIGNAL(clicked()), this, SLOT(onButtonMaxClicked()));
    connect(buttonClose, SIGNAL(clicked()), this, SLOT(onButtonCloseClicked()));
    setFixedHeight(30);
    LoadStyleSheet("MyTitle");
}

// The button has no parent yet; adding it to the bar's row makes the bar its owner. Its object
// name lets a style sheet address it as #name.
QPushButton* MyTitleBar::Button(const char* name, const char* tip) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setFixedSize(30, 30);
    return b;
}

// Appends to the present sheet, so loading a second one keeps the rules of the first. A resource
// that cannot be opened leaves the style as it is.
void MyTitleBar::LoadStyleSheet(const QString& sheetName) {
    QFile file(":/Resources/" + sheetName + ".css");
    if (file.open(QIODevice::ReadOnly))
        setStyleSheet(styleSheet() + QString::fromUtf8(file.readAll()));
}

void MyTitleBar::setBackgroundColor(int r, int g, int b, bool transp) {
    background = QColor(r, g, b);
    transparent = transp;
    update();
}

void MyTitleBar::setTitleIcon(const QString& filePath, QSize iconSize) {
    QPixmap icon(filePath);
    // Scaling ignores the aspect ratio: a 50x25 picture is squeezed to 25x25 at the default size.
    iconLabel->setPixmap(icon.scaled(iconSize));
}

void MyTitleBar::setTitleContent(const QString& content, int titleFontSize) {
    QFont font = titleLabel->font();
    font.setPointSize(titleFontSize);
    titleLabel->setFont(font);
    titleLabel->setText(content);
    // The whole text is kept apart from the label, because rolling cuts what the label shows and
    // takes each slice from here.
    titleContent = content;
}

// Lasting only for a bar without a parent; otherwise the next paint fits the width to the parent
// again.
void MyTitleBar::setTitleWidth(int width) {
    setFixedWidth(width);
}

void MyTitleBar::setButtonType(ButtonType type) {
    buttonType = type;
    // The buttons' own flags, not their visibility on screen: the bar may not be shown yet.
    const bool maximised = !buttonRestore->isHidden() && buttonMax->isHidden();
    buttonMin->setVisible(type != OnlyCloseButton);
    buttonMax->setVisible(type == MinMaxCloseButton && !maximised);
    buttonRestore->setVisible(type == MinMaxCloseButton && maximised);
}

void MyTitleBar::setWindowBorderWidth(int width) {
    borderWidth = width;
}

void MyTitleBar::saveRestoreInfo(const QPoint point, const QSize size) {
    restorePos = point;
    restoreSize = size;
}

void MyTitleBar::getRestoreInfo(QPoint& point, QSize& size) const {
    point = restorePos;
    size = restoreSize;
}

void MyTitleBar::setTitleRoll() {
    // The unique connection keeps a repeated call from stepping the title twice per tick; such a
    // call only restarts the 200 ms interval.
    connect(&rollTimer, SIGNAL(timeout()), this, SLOT(onRollTitle()), Qt::UniqueConnection);
    rollTimer.start(200);
}

QString MyTitleBar::shownTitle() const {
    return titleLabel->text();
}

// Each tick drops one more character from the front. "ABC" shows as "ABC", "BC", "C" and then
// empty at position 3; the step to 4 exceeds the length and starts over at 0.
void MyTitleBar::onRollTitle() {
    titleLabel->setText(titleContent.mid(g_rollPosition));
    if (++g_rollPosition > titleContent.length())
        g_rollPosition = 0;
}

void MyTitleBar::onButtonMinClicked() {
    emit signalButtonMinClicked();
}

// The buttons are swapped before the signal goes out, so a receiver already finds the bar in its
// new state. onButtonMaxClicked keeps the same order.
void MyTitleBar::onButtonRestoreClicked() {
    buttonRestore->setVisible(false);
    buttonMax->setVisible(true);
    emit signalButtonRestoreClicked();
}

void MyTitleBar::onButtonMaxClicked() {
    buttonMax->setVisible(false);
    buttonRestore->setVisible(true);
    emit signalButtonMaxClicked();
}

void MyTitleBar::onButtonCloseClicked() {
    emit signalButtonCloseClicked();
}

void MyTitleBar::paintEvent(QPaintEvent* event) {
    if (!transparent) {
        QPainter painter(this);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRect(0, 0, width(), height()), 3, 3);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(path, QBrush(background));
    }
    // The bar follows its parent's width here rather than through a layout. The comparison ends
    // the cycle: once the width fits, painting no longer triggers a resize.
    if (parentWidget() && width() != parentWidget()->width() - borderWidth)
        setFixedWidth(parentWidget()->width() - borderWidth);
    QWidget::paintEvent(event);
}

void MyTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (buttonType == MinMaxCloseButton) {
        if (!buttonMax->isHidden())
            onButtonMaxClicked();
        else
            onButtonRestoreClicked();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MyTitleBar::mousePressEvent(QMouseEvent* event) {
    // A maximised window must not be dragged. Only MinMaxCloseButton can show that state, so the
    // other types always allow the drag.
    if (event->button() == Qt::LeftButton && (buttonType != MinMaxCloseButton || !buttonMax->isHidden())) {
        pressed = true;
        pressPoint = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void MyTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (pressed) {
        // Global positions are used because local ones shift with the window. Each move applies
        // only the step since the last one: from (100,50) to (103,52) the window goes by (3,2).
        const QPoint move = event->globalPos() - pressPoint;
        pressPoint = event->globalPos();
        window()->move(window()->pos() + move);
    }
    QWidget::mouseMoveEvent(event);
}

void MyTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    pressed = false;
    QWidget::mouseReleaseEvent(event);
}
