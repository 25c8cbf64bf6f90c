// The one road of the configuration dialogs to a message box, so that a test (or a host without a screen)
// can answer the box instead of a user.
#pragma once
#include "kvscptcomm_global.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

class KV_SCPT_COMM_EXPORT CMsgBoxSeam {
public:
    // Everything the box would show; the answer is the button pressed.
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    using Handler = std::function<QMessageBox::StandardButton(QWidget* parent, const Box& box)>;

    // Replaces the box with handler; an empty handler brings the real box back. Returns the previous one.
    static Handler SetHandler(Handler handler);

    static QMessageBox::StandardButton Warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton Show(QWidget* parent, const Box& box);
};
