// Library function tree, snippet group, insertion and snippet editing.
#include "toolsviewfuninsert.h"

#include "codesecteditdlg.h"
#include "kvsavefile.h"
#include "log.h"
#include "menukeys.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "shellseam.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Fills a tree with library functions and the user's snippets, and turns a double-click or the
// insert button into text emitted through InsertFunction. The number stored in an item is its only
// link back to libFiles or to the parallel lists snippetNames and snippetTexts, so tree and lists
// have to change together. InitFunList comes first, as it sets the snippet folder, the menu and
// drop handling. Snippet changes are made on disk, after which LoadSnippets rereads the folder and
// rebuilds the lists and the group.
QTextCodec* LocalCodec() {
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    // codecForName returns null when Qt has no GBK codec; the locale codec then serves both
    // reading and saving, so the two stay symmetrical.
    return gbk ? gbk : QTextCodec::codecForLocale();
}

QStandardItem* NumberedItem(const QString& text, int number, const QString& icon = QString()) {
    auto* item = icon.isEmpty() ? new QStandardItem(text) : new QStandardItem(QIcon(icon), text);
    item->setData(number, CToolsViewFunInsert::kNumberRole);
    item->setEditable(false);
    return item;
}
} // namespace

CToolsViewFunInsert::CToolsViewFunInsert(QWidget* parent) : CToolsViewParent(parent) {
    funTree = new QTreeView(this);
    funTree->setObjectName("funTree");
    funTree->setStyleSheet("font: 75 11pt \"微软雅黑\";border: 1px solid rgb(0, 0, 0);"
                           "background-color: rgb(240, 240, 240);");
    funTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    funTree->header()->hide();
    funTree->setMinimumHeight(200);
    funModel = new QStandardItemModel(funTree);
    funTree->setModel(funModel);
    auto* insertBtn = new QPushButton("插入", this);
    insertBtn->setObjectName("btnInsert");
    // InsertFunction names both a slot without arguments and a signal with a text, so the overload
    // has to be picked explicitly.
    connect(insertBtn, &QPushButton::clicked, this, QOverload<>::of(&CToolsViewFunInsert::InsertFunction));
    connect(funTree, &QTreeView::doubleClicked, this, &CToolsViewFunInsert::TreeViewDbEdit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(funTree);
    layout->addWidget(insertBtn);
}

QString CToolsViewFunInsert::GetCaption() {
    return "函数及代码段";
}

void CToolsViewFunInsert::InitFunList(QString dir) {
    libDir = dir;
    CScptExtLibUtil util;
    util.GetPathLibList(libDir, libFiles);
    // A second call (a library was installed) replaces the tree's model.
    QStandardItemModel* old = funModel;
    funModel = new QStandardItemModel(funTree);
    // Positions past the numbering scheme would collide with the snippet numbers; they are not shown.
    for (int k = 0; k < libFiles.size() && k < kMaxLibraries; ++k) {
        // A skipped file still uses up its position: the number must stay the index into libFiles,
        // so if entry 1 is skipped, entry 2 keeps 2000.
        if (!util.IsExtLibFile(libFiles[k]))
            continue;
        QList<TExtLibFunUnit> list;
        util.GetLibFunList(libFiles[k], list);
        // Entry 0 describes the library itself, so a list of one entry has no functions to show
        // and gets no node.
        if (list.size() <= 1)
            continue;
        QStandardItem* lib = NumberedItem(list[0].desc, 1000 * k, ":/CScriptMainForm/prjNode");
        // Dropping the heading entry shifts the list by one, hence list[j - 1] below. Function 7
        // of library 3 is numbered 3007 and read here at index 6, while TreeViewDbEdit fetches the
        // unshortened list and reads index 7.
        list.removeFirst();
        for (int j = 1; j <= list.size() && j <= kMaxFunctions; ++j)
            lib->appendRow(NumberedItem(list[j - 1].name + ":" + list[j - 1].desc, 1000 * k + j));
        funModel->appendRow(lib);
    }
    if (libFiles.size() > kMaxLibraries && toolkit && toolkit->log)
        toolkit->log->AddLog(true, QString("函数库过多，只显示前%1个").arg(kMaxLibraries));
    // The toolkit has to be set before this call. Without its environment the folder name stays
    // empty, the snippet group comes up empty and EditSnippet refuses to save.
    snippetDir = toolkit && toolkit->env ? ShellPath(toolkit->env->appDir, "\\Data") : QString();
    LoadSnippets();
    // LoadSnippets has just attached the new model to the view, so the old one is no longer
    // displayed. Setting a model does not delete its predecessor, which would otherwise live as
    // long as the tree.
    if (old && old != funModel)
        old->deleteLater();
    // Built once only, so that a repeated InitFunList does not add the actions a second time.
    if (!snippetMenu) {
        snippetMenu = new QMenu(this);
        connect(snippetMenu->addAction("插入"), &QAction::triggered, this, &CToolsViewFunInsert::ScInsert);
        connect(snippetMenu->addAction("删除"), &QAction::triggered, this, &CToolsViewFunInsert::ScDel);
        connect(snippetMenu->addAction("修改"), &QAction::triggered, this, &CToolsViewFunInsert::ScEdit);
        snippetMenu->addSeparator();
    }
    setAcceptDrops(true);
}

QString CToolsViewFunInsert::SnippetPath(const QString& name) const {
    return QDir(snippetDir).filePath(name + ".cs");
}

void CToolsViewFunInsert::LoadSnippets() {
    snippetNames.clear();
    snippetTexts.clear();
    const QDir dir(snippetDir);
    // An empty QDir path stands for the current directory; without this test the working directory
    // would be searched for ".cs" files.
    const QFileInfoList entries =
        snippetDir.isEmpty()
            ? QFileInfoList()
            : dir.entryInfoList({"*.cs"}, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        // Script text, read only from a regular file of source size: a huge one would stall the start.
        QByteArray bytes;
        const KvRead r = KvReadFile(info.absoluteFilePath(), kKvSourceLimit, &bytes);
        if (r != KvRead::Ok) {
            if (toolkit && toolkit->log)
                toolkit->log->AddLog(
                    true, KvUnreadableText(QStringLiteral("代码段文件"), info.absoluteFilePath(), r));
            continue;
        }
        const QString text = LocalCodec()->toUnicode(bytes);
        // EditSnippet appends a line feed to what it saves, so a snippet with no text is one
        // character long. Its file stays on disk but gets no entry here.
        if (text.size() > 1) {
            snippetNames.append(info.fileName().section('.', 0, 0));
            snippetTexts.append(text);
        }
    }
    // On a reload the previous snippet group is cut off before the new one is appended. Library
    // nodes reach 49000 at most, so the first top-level number from 50000 on is the group; a fresh
    // model from InitFunList has none yet.
    for (int row = 0; row < funModel->rowCount(); ++row) {
        if (funModel->item(row)->data(kNumberRole).toInt() >= kSnippetGroup) {
            funModel->removeRows(row, funModel->rowCount() - row);
            break;
        }
    }
    QStandardItem* group = NumberedItem("代码片段", kSnippetGroup, ":/CScriptMainForm/prjNode");
    for (int s = 0; s < snippetNames.size(); ++s)
        group->appendRow(NumberedItem(snippetNames[s], kSnippetGroup + 1 + s, ":/CScriptMainForm/prjSor"));
    funModel->appendRow(group);
    funTree->setModel(funModel);
    funTree->expand(group->index());
}

void CToolsViewFunInsert::FilterTextChange(QString text) {
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(text);
}

void CToolsViewFunInsert::InsertFunction() {
    TreeViewDbEdit(funTree->currentIndex());
}

void CToolsViewFunInsert::TreeViewDbEdit(QModelIndex index) {
    const int n = index.isValid() ? index.data(kNumberRole).toInt() : 0;
    // Filters out all that has no text to insert: library nodes such as 3000, the snippet group
    // 50000, and the 0 that stands for no valid index.
    if (n % 1000 == 0)
        return;
    if (n < kSnippetGroup) {
        const int k = n / 1000, j = n % 1000;
        if (k >= libFiles.size())
            return;
        QList<TExtLibFunUnit> list;
        // Function lists are not kept after the tree is built, so the list is fetched again; the
        // bounds test below covers a result that is now shorter.
        CScptExtLibUtil().GetLibFunList(libFiles[k], list);
        if (j >= list.size())
            return;
        const QString desc = list[j].desc;
        // Only the call itself is inserted, up to the first closing bracket: "Foo(a,b) text" has
        // it at index 7, so the first 8 characters remain. A description without a bracket goes
        // out whole.
        const int close = desc.indexOf(')');
        emit InsertFunction(close > 0 ? desc.left(close + 1) : desc);
        return;
    }
    const int s = n - kSnippetGroup - 1;
    if (s < snippetTexts.size())
        emit InsertFunction(snippetTexts[s]);
}

// Gives the list position of the selected snippet, or -1 for no selection, a library item or the
// group node. Number 50003 gives 2; callers must test for -1 before indexing.
int CToolsViewFunInsert::CurrentSnippet() const {
    const QModelIndex index = funTree->currentIndex();
    const int n = index.isValid() ? index.data(kNumberRole).toInt() : 0;
    const int s = n - kSnippetGroup - 1;
    return n > kSnippetGroup && s < snippetNames.size() ? s : -1;
}

// Creates a new snippet through an empty dialog; it does not put text into the editor, although
// the menu entry has the same caption as the button.
void CToolsViewFunInsert::ScInsert() {
    EditSnippet(QString(), QString(), false);
}

void CToolsViewFunInsert::ScEdit() {
    const int s = CurrentSnippet();
    if (s >= 0)
        EditSnippet(snippetNames[s], snippetTexts[s], true);
}

void CToolsViewFunInsert::ScDel() {
    const int s = CurrentSnippet();
    if (s < 0)
        return;
    QFile::remove(SnippetPath(snippetNames[s]));
    // The folder decides what is listed, so a snippet whose file could not be removed stays in the
    // tree.
    LoadSnippets();
}

// The new file is written whole and renamed into place before the old one goes, so a failed save loses
// neither the edited snippet's file nor a snippet of the new name.
void CToolsViewFunInsert::EditSnippet(QString name, QString text, bool isEdit) {
    CCodeSectEditDlg dlg(this);
    dlg.InitUi(toolkit, name, text);
    if (CShellModal::Exec(&dlg) != QDialog::Accepted)
        return;
    QString newName, newText;
    dlg.GetCodeSect(newName, newText);
    // The name becomes a file name inside snippetDir, and a separator would lead to another
    // folder. On Unix-like systems a leading dot would make a hidden file, which LoadSnippets does
    // not list.
    const bool badName = newName.contains('/') || newName.contains('\\') || newName.startsWith('.');
    // The tests stop at the first failure, so nothing is created for a bad name or an unset
    // folder. mkpath creates the folder on the first save and also succeeds when it exists.
    const bool saved = !badName && !snippetDir.isEmpty() && QDir().mkpath(snippetDir) &&
                       KvSaveWhole(SnippetPath(newName), LocalCodec()->fromUnicode(newText + "\n")) == KvSave::Ok;
    if (!saved) {
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(QString("保存错误"), 0);
        return;
    }
    if (isEdit && name != newName && QFile::exists(SnippetPath(name)))
        QFile::remove(SnippetPath(name));
    LoadSnippets();
}

void CToolsViewFunInsert::contextMenuEvent(QContextMenuEvent* event) {
    if (snippetMenu)
        GiveMnemonics(snippetMenu);
        snippetMenu->exec(QCursor::pos());
    event->accept();
}

void CToolsViewFunInsert::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted on entry, so this test has to match the
    // one in dropEvent.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// Dropped text opens in the snippet dialog with an empty name and becomes a new snippet once the
// user accepts.
void CToolsViewFunInsert::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasText())
        EditSnippet(QString(), event->mimeData()->text(), false);
}
