// The workbench's questions to the user that are not dialogs of their own (file and folder pickers, a line of
// text), behind one seam so that a test or a host without a screen can answer them.
#pragma once
#include <QFileDialog>
#include <QString>
#include <functional>

class QWidget;

// The folder picker of the workbench (Qt's own, the same on every desktop): a folder name typed that does
// not exist yet is made when the user accepts it, so a new project can go into a new folder.
class CWbFolderDialog : public QFileDialog {
    Q_OBJECT
public:
    CWbFolderDialog(QWidget* parent, const QString& title, const QString& start);
    void accept() override;
};

class CWbAsk {
public:
    // Each answers an empty text for a cancelled question.
    using FolderHandler = std::function<QString(const QString& title, const QString& start)>;
    using FileHandler =
        std::function<QString(const QString& title, const QString& start, const QString& filter)>;
    // Sets *ok to whether the user accepted.
    using TextHandler =
        std::function<QString(const QString& title, const QString& label, bool password, bool* ok)>;

    // Each setter replaces the road (an empty handler brings the real window back) and returns the old one.
    static FolderHandler SetFolderHandler(FolderHandler handler);
    static FileHandler SetFileHandler(FileHandler handler);
    static TextHandler SetTextHandler(TextHandler handler);
    // The folder the companion programs and the help file are looked up in: the program's own folder unless a
    // test or host set another (an empty text brings the program's folder back).
    static void SetProgramFolder(const QString& folder);
    static QString ProgramFolder();

    static QString Folder(QWidget* parent, const QString& title, const QString& start);
    static QString OpenFile(QWidget* parent, const QString& title, const QString& start,
                            const QString& filter);
    // A one-line input; password echoes dots. fixedWidth > 0 fixes the dialog at fixedWidth x 200.
    static QString Text(QWidget* parent, const QString& title, const QString& label, bool password, bool* ok,
                        int fixedWidth = 0);
};
