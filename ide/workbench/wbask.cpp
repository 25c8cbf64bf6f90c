// The real pickers and input box, or the handler a test installed.
#include "wbask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>

namespace {
// Answers each question through an installed handler if there is one, and otherwise through a Qt
// dialog run to its end. The handlers and the program folder live in function-local statics, built
// on first use, so a setter called during another file's static initialisation finds them ready.
// They are shared by the whole process, so a handler stays in force until a setter replaces it.
CWbAsk::FolderHandler& FolderRoad() {
    static CWbAsk::FolderHandler h;
    return h;
}
CWbAsk::FileHandler& FileRoad() {
    static CWbAsk::FileHandler h;
    return h;
}
CWbAsk::TextHandler& TextRoad() {
    static CWbAsk::TextHandler h;
    return h;
}
QString& ProgramFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

CWbAsk::FolderHandler CWbAsk::SetFolderHandler(FolderHandler handler) {
    // Copied out before the move overwrites it, so a caller can put it back later.
    FolderHandler old = FolderRoad();
    FolderRoad() = std::move(handler);
    return old;
}

CWbAsk::FileHandler CWbAsk::SetFileHandler(FileHandler handler) {
    FileHandler old = FileRoad();
    FileRoad() = std::move(handler);
    return old;
}

void CWbAsk::SetProgramFolder(const QString& folder) { ProgramFolderOverride() = folder; }

QString CWbAsk::ProgramFolder() {
    const QString& folder = ProgramFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

CWbAsk::TextHandler CWbAsk::SetTextHandler(TextHandler handler) {
    TextHandler old = TextRoad();
    TextRoad() = std::move(handler);
    return old;
}

QString CWbAsk::Folder(QWidget* parent, const QString& title, const QString& start) {
    if (FolderRoad())
        return FolderRoad()(title, start);
    CWbFolderDialog dlg(parent, title, start);
    return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
}

CWbFolderDialog::CWbFolderDialog(QWidget* parent, const QString& title, const QString& start)
    : QFileDialog(parent, title, start) {
    setFileMode(QFileDialog::Directory);
    // The dialog must be Qt's own: a native one would not go through the accept override below.
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

// A folder that cannot be made is left to the dialog, which says it was not found.
void CWbFolderDialog::accept() {
    const QString typed = selectedFiles().value(0);
    // Made before the base accept, which refuses a folder that does not exist; mkpath also makes
    // missing parents.
    if (!typed.isEmpty() && !QFileInfo::exists(typed))
        QDir().mkpath(typed);
    QFileDialog::accept();
}

QString CWbAsk::OpenFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
    if (FileRoad())
        return FileRoad()(title, start, filter);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString CWbAsk::Text(QWidget* parent, const QString& title, const QString& label, bool password, bool* ok,
                     int fixedWidth) {
    if (TextRoad())
        return TextRoad()(title, label, password, ok);
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (fixedWidth > 0) {
        dlg.setMinimumSize(500, 200);
        // This replaces the minimum width of 500 too: fixedWidth 300 gives 300 x 200.
        dlg.setFixedSize(fixedWidth, 200);
    }
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // An accepted blank line and a cancelled box both give an empty text; only *ok tells them
    // apart.
    return accepted ? dlg.textValue() : QString();
}
