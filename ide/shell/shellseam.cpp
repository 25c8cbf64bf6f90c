// Modal windows of the shell: the real ones by default, a test's answers when it installs handlers.
#include "shellseam.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>

namespace {

// Each handler lives in a function-local static that is empty until a setter fills it. The setters
// swap through the returned reference; Exec, GetColor and GetFont test it at the call and open the
// Qt window when it is empty.
CShellModal::ExecHandler& ExecRoad() {
    static CShellModal::ExecHandler handler;
    return handler;
}
CShellModal::ColorHandler& ColorRoad() {
    static CShellModal::ColorHandler handler;
    return handler;
}
CShellModal::FontHandler& FontRoad() {
    static CShellModal::FontHandler handler;
    return handler;
}

// The old handler is moved out before the new one goes in, so the caller can hand the returned
// value back later to restore it.
template <typename H> H Swap(H& road, H handler) {
    H previous = std::move(road);
    road = std::move(handler);
    return previous;
}

} // namespace

CShellModal::ExecHandler CShellModal::SetExecHandler(ExecHandler handler) {
    return Swap(ExecRoad(), std::move(handler));
}

CShellModal::ColorHandler CShellModal::SetColorHandler(ColorHandler handler) {
    return Swap(ColorRoad(), std::move(handler));
}

CShellModal::FontHandler CShellModal::SetFontHandler(FontHandler handler) {
    return Swap(FontRoad(), std::move(handler));
}

int CShellModal::Exec(QDialog* dialog) {
    // A null dialog answers 0, the same as a rejected one, without asking the handler.
    if (!dialog)
        return 0;
    if (ExecRoad())
        return ExecRoad()(dialog);
    return dialog->exec();
}

QColor CShellModal::GetColor(const QColor& initial, QWidget* parent, const QString& title) {
    if (ColorRoad())
        return ColorRoad()(initial, parent);
    return QColorDialog::getColor(initial, parent, title);
}

QFont CShellModal::GetFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title) {
    if (FontRoad())
        return FontRoad()(ok, initial, parent);
    return QFontDialog::getFont(ok, initial, parent, title);
}

// Q_INIT_RESOURCE declares an external function, so it must be expanded outside a namespace.
static void InitShellQrc() {
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(shellicons);
}

void ShellInitResources() {
    static bool done = false;
    if (!done) {
        InitShellQrc();
        done = true;
    }
}
