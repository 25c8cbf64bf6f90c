// Function insert: a tree of the functions of the installed external libraries and of the user's code
// snippets; a chosen entry's text goes to the editor through InsertFunction. Snippets are ".cs" files of
// the application's "Data" folder.
#pragma once
#include "toolsviewparent.h"

#include <QModelIndex>
#include <QStringList>

class QMenu;
class QStandardItemModel;
class QTreeView;

class CToolsViewFunInsert : public CToolsViewParent {
    Q_OBJECT
public:
    // Item numbers (data role 101): library k is 1000 * k, its function j 1000 * k + j, the snippet group
    // 50000 and snippet s 50001 + s. The scheme holds 50 library positions of 999 functions each.
    enum { kNumberRole = 101, kSnippetGroup = 50000, kMaxLibraries = 50, kMaxFunctions = 999 };

    explicit CToolsViewFunInsert(QWidget* parent = nullptr);

    QString GetCaption() override;
    void InitFunList(QString dir);

    QTreeView* funTree = nullptr;
    QStandardItemModel* funModel = nullptr;
    QString libDir;
    QStringList libFiles;
    QString snippetDir;
    QStringList snippetNames;
    QStringList snippetTexts;
    QMenu* snippetMenu = nullptr;

signals:
    void InsertFunction(QString text);

public slots:
    void FilterTextChange(QString text);
    void InsertFunction();
    void TreeViewDbEdit(QModelIndex index);
    void ScEdit();
    void ScDel();
    void ScInsert();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void LoadSnippets();
    void EditSnippet(QString name, QString text, bool isEdit);
    int CurrentSnippet() const;
    QString SnippetPath(const QString& name) const;
};
