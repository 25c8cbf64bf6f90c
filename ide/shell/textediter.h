// Edits a project's change-log text file: loads it, lets the user type and insert the date and time, and
// writes the text back when the window closes.
#pragma once
#include <QDialog>

class QPushButton;
class QTextEdit;

class CTextEditer : public QDialog {
    Q_OBJECT
public:
    explicit CTextEditer(QWidget* parent = nullptr);

    void InitUi(QString fileName);
    QTextEdit* Editor() const { return editor; }

public slots:
    void InsertDateClicked();
    void findClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the text to the file; false when it could not be written (or typed text could not be kept).
    bool Save();

    QString fileName;
    QTextEdit* editor = nullptr;
    QPushButton* closeBtn = nullptr;
    bool built = false;
    bool mayWrite = false; // false for a file that exists but could not be read: it is never overwritten
};
