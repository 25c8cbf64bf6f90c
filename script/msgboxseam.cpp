// Message boxes of the configuration dialogs, answered by a handler when one is installed.
#include "msgboxseam.h"

namespace {
// The one handler is shared by the whole process and is built on first use, so it exists however
// early SetHandler is called.
CMsgBoxSeam::Handler& CurrentHandler() {
    static CMsgBoxSeam::Handler handler;
    return handler;
}
} // namespace

// The caller can pass the returned handler back in later to restore the earlier state.
CMsgBoxSeam::Handler CMsgBoxSeam::SetHandler(Handler handler) {
    Handler previous = CurrentHandler();
    CurrentHandler() = std::move(handler);
    return previous;
}

QMessageBox::StandardButton CMsgBoxSeam::Warning(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
    return Show(parent, Box{QMessageBox::Warning, title, text, buttons});
}

QMessageBox::StandardButton CMsgBoxSeam::Show(QWidget* parent, const Box& box) {
    if (CurrentHandler())
        return CurrentHandler()(parent, box);
    // Without a handler, exec() blocks until the user answers.
    QMessageBox msg(box.icon, box.title, box.text, box.buttons, parent);
    return QMessageBox::StandardButton(msg.exec());
}
