// The editor's find and replace window. It holds no search of its own: it emits the texts and the case
// choice, and its owner (the project view) does the searching. Shown without blocking, on top.
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CFindAndReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindAndReplaceDlg(QWidget* parent = nullptr);
    // Builds the form on the first call; every call prepares one use: replace enables the replace part,
    // text fills the find edit.
    void InitUi(bool replace, QString text);

signals:
    void findNext(QString str, Qt::CaseSensitivity cs);
    void findNextAll(QString str, Qt::CaseSensitivity cs);
    void findPrevious(QString str, Qt::CaseSensitivity cs);
    void RelaceText(QString str, Qt::CaseSensitivity cs, QString replaceStr);
    void RelaceTextAll(QString str, Qt::CaseSensitivity cs, QString replaceStr);

public slots:
    void findClicked();
    void enableFindButton(QString text);
    void ReplaceClicked();
    void ReplaceAllClicked();
    void findAllClicked();

private:
    void Build();
    Qt::CaseSensitivity Case() const;

    QLineEdit* findEdit = nullptr;
    QCheckBox* caseCheck = nullptr;
    QPushButton* findBtn = nullptr;
    QPushButton* findAllBtn = nullptr;
    QLineEdit* replaceEdit = nullptr;
    QPushButton* closeBtn = nullptr;
    QPushButton* replaceBtn = nullptr;
    QPushButton* replaceAllBtn = nullptr;
    bool built = false;
};
