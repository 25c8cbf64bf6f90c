// The command shell: one script statement sent to the controller as a console line, with completion over
// the external library functions, a history of the last 8 commands and the last command kept across runs.
#pragma once
#include "toolsviewparent.h"

#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;
class QTextEdit;

class CToolsViewShell : public CToolsViewParent {
    Q_OBJECT
public:
    enum { kMaxHistory = 8 };
    // The console packet holds 1024 bytes: class word, text and NUL.
    enum { kMaxCommandBytes = 1021 };

    explicit CToolsViewShell(QWidget* parent = nullptr);

    short Init(CScptToolkit* toolkit) override;
    // Reads the installed external libraries' function names and descriptions again for completion.
    void LoadFunList();
    QString GetCaption() override;

    QLineEdit* commandEdit = nullptr;
    QTextEdit* infoEdit = nullptr;
    QStringList funNames;
    QStringList funDescs;
    QStringListModel* completerModel = nullptr;
    QCompleter* completer = nullptr;
    QList<int> matchIndex;
    QString lastCommand = "nothing";
    QStringList history;
    int historyPos = 0;

public slots:
    void SendShellCmd();
    void onItemHighlight(const QString& text);
    void onTextChanged(QString text);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
