// Edits one code snippet: a name and its text, both required.
#pragma once
#include <QDialog>

class CScptToolkit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

class CCodeSectEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCodeSectEditDlg(QWidget* parent = nullptr);

    void InitUi(CScptToolkit* toolkit, QString name, QString content);
    void GetCodeSect(QString& name, QString& content) const;

public slots:
    void SaveClicked();

private:
    QLineEdit* nameEdit = nullptr;
    QPushButton* okBtn = nullptr;
    QTextEdit* contentEdit = nullptr;
    QPushButton* closeBtn = nullptr;
    CScptToolkit* toolkit = nullptr;
    QCheckBox* globalCheck = nullptr; // shown, read by nobody
};
