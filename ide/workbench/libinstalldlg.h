// The external library manager: lists, deletes and loads the library files of the extlib folder, and builds
// or edits a library function by function before installing (writing) it.
#pragma once
#include "scptextlibutil.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QStringList>

class CScptToolkit;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableWidget;

class CLibInstallDlg : public QDialog {
    Q_OBJECT
public:
    enum { kTableRows = 12 };

    explicit CLibInstallDlg(QWidget* parent = nullptr);

    // Keeps the library folder and the toolkit (whose log receives every message), then lists the folder.
    void SetLibPath(QString path, CScptToolkit* toolkit);
    // Loads one library file into the "创建外部库" tab.
    void LoadLibFile(QString file);

    QString LibPath() const { return libPath; }
    const QList<TExtLibFunUnit>& FunctionRecords() const { return funRecords; }
    const QStringList& InstalledPaths() const { return installedPaths; }
    QListWidget* InstalledList() const { return installedList; }
    QListWidget* FunctionList() const { return funList; }
    QLineEdit* LibNameEdit() const { return libNameEdit; }
    QLineEdit* VersionEdit() const { return versionEdit; }
    QLineEdit* LibDescEdit() const { return libDescEdit; }
    QLineEdit* FunTextEdit() const { return funTextEdit; }
    QLineEdit* FunNameEdit() const { return funNameEdit; }
    QTabWidget* Tabs() const { return tabs; }
    QTableWidget* ParamTable() const { return paramTable; }
    QTableWidget* ReturnTable() const { return returnTable; }

public slots:
    void LibInstall();
    void LibBsw();
    void LibNewAdd();
    void LibNewEdit();
    void LibNewDel();
    void LibNewInstall();
    void LibDel();
    void LibUpdate();
    void TreeViewDbEdit(QModelIndex index);
    void FunListViewDbEdit(QModelIndex index);

private:
    QTableWidget* MakeTable(const QString& first, const QString& second);
    QWidget* BuildInstalledTab();
    QWidget* BuildCreateTab();
    // Appends the rows of `table` to desc as name:text; pairs. False (and logged) on a half-filled row.
    bool ReadRows(QTableWidget* table, QString* desc);
    // The description of the function being edited from the text field and both tables; false on refusal.
    bool BuildDesc(QString* desc);
    // Fills the rows of table from part; false when part holds more rows than the table.
    bool FillRows(QTableWidget* table, const QString& part);
    void LogErr(const QString& text);

    QString libPath;
    CScptToolkit* toolkit = nullptr;
    QListWidget* installedList = nullptr;
    QLineEdit* libNameEdit = nullptr;
    QLineEdit* versionEdit = nullptr;
    QLineEdit* libDescEdit = nullptr;
    QLineEdit* funTextEdit = nullptr;
    QLineEdit* funNameEdit = nullptr;
    QListWidget* funList = nullptr;
    QList<TExtLibFunUnit> funRecords;
    QStringList installedPaths;
    QTabWidget* tabs = nullptr;
    QTableWidget* paramTable = nullptr;
    QTableWidget* returnTable = nullptr;
    int tableRows = kTableRows;
};
