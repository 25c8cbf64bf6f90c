// File and folder pickers of the tool views, answered by a handler when one is installed.
#include "toolviewdialogs.h"

#include <QFileDialog>

namespace {
// Routes each picker request to an installed handler, or to Qt's own dialog when there is none.
// The folder and file handlers are separate function-local statics returned by reference, so
// setters and pickers share the same object for the whole process.
CToolViewDialogs::PickHandler& FolderHandler() {
    static CToolViewDialogs::PickHandler handler;
    return handler;
}
CToolViewDialogs::PickHandler& FileHandler() {
    static CToolViewDialogs::PickHandler handler;
    return handler;
}
} // namespace

CToolViewDialogs::PickHandler CToolViewDialogs::SetFolderHandler(PickHandler handler) {
    // Copied before the slot is overwritten, so a caller can put the earlier handler back
    // afterwards.
    PickHandler previous = FolderHandler();
    FolderHandler() = std::move(handler);
    return previous;
}

CToolViewDialogs::PickHandler CToolViewDialogs::SetFileHandler(PickHandler handler) {
    PickHandler previous = FileHandler();
    FileHandler() = std::move(handler);
    return previous;
}

QString CToolViewDialogs::GetExistingDirectory(QWidget* parent, const QString& caption) {
    if (FolderHandler())
        return FolderHandler()(parent, caption);
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
}

QString CToolViewDialogs::GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
    // The handler gets no filter, so it may answer with a name the filter would exclude.
    if (FileHandler())
        return FileHandler()(parent, caption);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
