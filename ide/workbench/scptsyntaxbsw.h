// Read-only reference of the script language: syntax items on the left, the selected item's description on
// the right, both read from the text file syntax.tmp.
#pragma once
#include "kvsavefile.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QTextEdit;

class CScptSyntaxBsw : public QDialog {
    Q_OBJECT
public:
    explicit CScptSyntaxBsw(QWidget* parent = nullptr);

    // Replaces the entries with those of `file`: "name:text" starts an entry, "--" lines continue its text.
    // A file that cannot be read (missing, no small regular file) leaves the list as it was; the result
    // says why.
    KvRead LoadSyntaxFile(QString file);

    const QStringList& Names() const { return names; }
    const QStringList& Texts() const { return texts; }
    QListWidget* ItemList() const { return itemList; }
    QTextEdit* DescriptionView() const { return descView; }

public slots:
    void SyntaxIndexChange(int index);

private:
    QTextEdit* descView = nullptr;
    QListWidget* itemList = nullptr;
    QStringList names;
    QStringList texts;
};
