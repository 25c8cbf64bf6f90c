// Lists the example projects named in Data/example.list of the application folder and returns the project
// file of the one picked.
#pragma once
#include <QDialog>
#include <QModelIndex>
#include <QStringList>

class CScptToolkit;
class QListWidget;
class QPushButton;

class CExampleBswDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExampleBswDlg(QWidget* parent = nullptr);

    void InitUi(CScptToolkit* toolkit);
    void GetPrjFile(QString& file) const { file = prjFile; }
    const QStringList& Names() const { return names; }

public slots:
    void SaveClicked();
    void TreeViewDbEdit(QModelIndex index);

private:
    void LoadList();
    void Choose(int row);

    QPushButton* openBtn = nullptr;
    QPushButton* closeBtn = nullptr;
    CScptToolkit* toolkit = nullptr;
    QListWidget* list = nullptr;
    QStringList names;
    QString prjFile;
};
