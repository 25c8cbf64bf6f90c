// The one road of the maintenance tools to a file dialog and to the bell, so that a test (or a host
// without a screen) can answer the dialog and count the beeps instead of a user.
#pragma once
#include <QString>
#include <functional>

class QWidget;

class CToolSeam {
public:
    // Everything the dialog would show; the answer is the chosen path (empty = cancelled).
    using FileHandler = std::function<QString(QWidget* parent, const QString& title, const QString& dir,
                                              const QString& filter)>;
    using BeepHandler = std::function<void()>;

    // Replace the dialog or the bell; an empty handler brings the real one back. Return the previous one.
    static FileHandler SetFileHandler(FileHandler handler);
    static BeepHandler SetBeepHandler(BeepHandler handler);

    static QString OpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                const QString& filter);
    static void Beep();
};
