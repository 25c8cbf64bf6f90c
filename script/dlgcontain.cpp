// Dialog frame of the configuration widgets.
#include "dlgcontain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

CDlgContain::CDlgContain(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgContain"));
    resize(826, 523);
    setWindowTitle(QStringLiteral("CDlgContain"));
    QMetaObject::connectSlotsByName(this);
}

CDlgContain::~CDlgContain() = default;

QRect CDlgContain::Placement(const QSize& screen, const QSize& widget) {
    // A widget wider than the screen gets a negative left: 826 on 800 gives -13. On a 1920 x 1080
    // screen, 826 x 523 lands at 547, 278.
    const int left = int((screen.width() - widget.width()) * 0.5);
    const int top = screen.height() > widget.height() ? int((screen.height() - widget.height()) * 0.5) : 35;
    return QRect(left, top, widget.width(), widget.height());
}

void CDlgContain::SetWidget(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size is -1 x -1, so the top becomes 35.
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    setGeometry(Placement(screenSize, w->geometry().size()));

    // Qt does not replace a layout that is already set, so the old one must go first.
    delete layout(); // the widget becomes the only content
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    box->addWidget(w);
    setLayout(box);
}
