// The one road of the shell's modal windows (dialogs run with exec(), the colour and font pickers), so that
// a test, or a host without a screen, can answer them instead of a user. Message boxes go through the
// library's CMsgBoxSeam.
#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

class CShellModal {
public:
    // Runs the dialog and answers its result code (QDialog::exec() unless a handler is installed).
    using ExecHandler = std::function<int(QDialog* dialog)>;
    // Answers the chosen colour; an invalid colour means cancelled.
    using ColorHandler = std::function<QColor(const QColor& initial, QWidget* parent)>;
    // Answers the chosen font and sets *ok to whether the user confirmed.
    using FontHandler = std::function<QFont(bool* ok, const QFont& initial, QWidget* parent)>;

    // Each setter replaces the road with handler; an empty handler brings the real window back. It returns
    // the previous handler.
    static ExecHandler SetExecHandler(ExecHandler handler);
    static ColorHandler SetColorHandler(ColorHandler handler);
    static FontHandler SetFontHandler(FontHandler handler);

    static int Exec(QDialog* dialog);
    static QColor GetColor(const QColor& initial, QWidget* parent, const QString& title);
    static QFont GetFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title);
};

// Registers the shell's resources (style sheet, pictures); a static library needs the call. Idempotent.
void ShellInitResources();
