// The real file dialog and bell unless a handler stands in for them.
#include "toolseam.h"

#include <QApplication>
#include <QFileDialog>

namespace {

CToolSeam::FileHandler& FileSlot() {
    // A function-local static is built on first use, so a handler may be set even from another
    // file's static initialiser. It starts as an empty std::function, which means the real dialog.
    static CToolSeam::FileHandler handler;
    return handler;
}

CToolSeam::BeepHandler& BeepSlot() {
    static CToolSeam::BeepHandler handler;
    return handler;
}

} // namespace

CToolSeam::FileHandler CToolSeam::SetFileHandler(FileHandler handler) {
    // Handed back so that a caller can put the earlier handler in place again when done.
    FileHandler previous = FileSlot();
    FileSlot() = std::move(handler);
    return previous;
}

CToolSeam::BeepHandler CToolSeam::SetBeepHandler(BeepHandler handler) {
    BeepHandler previous = BeepSlot();
    BeepSlot() = std::move(handler);
    return previous;
}

QString CToolSeam::OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                const QString& filter) {
    if (FileSlot())
        return FileSlot()(parent, title, dir, filter);
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

void CToolSeam::Beep() {
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (BeepSlot())
        BeepSlot()();
    else
        QApplication::beep();
}
