// The one road of the tool views to the file and folder pickers, so that a test (or a host without a
// screen) can answer them instead of a user. Message boxes go through CMsgBoxSeam, modal dialogs through
// CShellModal.
#pragma once
#include <QString>
#include <functional>

class QWidget;

class CToolViewDialogs {
public:
    // Answers the chosen folder or file; an empty text means cancelled.
    using PickHandler = std::function<QString(QWidget* parent, const QString& caption)>;

    // Each setter replaces the road with handler; an empty handler brings the real picker back. It returns
    // the previous handler.
    static PickHandler SetFolderHandler(PickHandler handler);
    static PickHandler SetFileHandler(PickHandler handler);

    static QString GetExistingDirectory(QWidget* parent, const QString& caption);
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter);
};
