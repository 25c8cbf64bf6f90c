// The project view's panes and the project tree: construction, node ids, the tree's commands and menu.
#include "ideprojectview.h"

#include "findandreplacedlg.h"
#include "log.h"
#include "menukeys.h"
#include "scptedit.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "scptproject.h"
#include "scpttoolkit.h"
#include "shellseam.h"
#include "textediter.h"
#include "uiassistscpt.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "msgboxseam.h"
#include "kvicon.h"

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function,
// which would take on the namespace's scope and fail to link.
static void InitProjectViewResources() {
    Q_INIT_RESOURCE(workbenchicons);
}

namespace {

const char* const kCaptionSheet = "font: 75 11pt \"微软雅黑\";border: 1px solid rgb(120, 120,120);"
                                  "background-color: rgb(202, 202, 202);";

// One node of the tree above the source files.
struct TTreeNode {
    const char* caption;
    const char* icon;
    // Stored under kNodeIdRole and tested in TreeViewDbEdit. BuildPrjTree gives out 1 (root), 6
    // (read-me) and 1000 upwards (sources) itself, so a new id must avoid those.
    int id;
};
const TTreeNode kConfigNodes[] = {
    {"控制器配置", ":/CScriptMainForm/prjMcCfg", 2}, {"任务配置", ":/CScriptMainForm/prjTaskCfg", 3},
    {"总线扩展", ":/CScriptMainForm/prjBusDev", 5},  {"HMI", ":/CScriptMainForm/prjHMI", 7},
    {"工艺文件", ":/CScriptMainForm/prjGFile", 8},
};

// The item has no owner until it is appended to the model or to another item.
QStandardItem* MakeNode(const QString& caption, const char* icon) {
    return new QStandardItem(KvIcon(QString::fromLatin1(icon)), caption);
}

QLabel* MakeCaption(const QString& text) {
    auto* label = new QLabel(text);
    label->setFixedHeight(26);
    label->setStyleSheet(QString::fromUtf8(kCaptionSheet));
    return label;
}

} // namespace

CIdeProjectView::CIdeProjectView(QWidget* parent) : CIdeParentView(parent) {
    InitProjectViewResources();
    // TCaretPos has no default values. A zero tag differs from kCaretTag, so CaretPosCmd refuses
    // to jump to an entry that was never filled.
    for (TCaretPos& p : caretHistory)
        p = TCaretPos{0, 0, 0};
    BuildActions();
    BuildCommandActions();
    BuildTreePane();
    BuildEditorPane();
    findDlg = new CFindAndReplaceDlg(this);
    autoSaveTimer = new QTimer(this);
    // 180000 ms, an auto-save every three minutes. The timer also runs while no project is loaded.
    autoSaveTimer->setInterval(kAutoSaveMs);
    connect(autoSaveTimer, SIGNAL(timeout()), this, SLOT(TimerAutoSave()));
    autoSaveTimer->start();
}

CIdeProjectView::~CIdeProjectView() {
    // The lexer is shared and has no parent: detach it from every editor before it goes.
    if (firstEditor)
        firstEditor->setLexer(nullptr);
    for (TEditorSlot& s : slots_)
        if (s.editor)
            s.editor->setLexer(nullptr);
    // The completion list may still be preparing in its thread, which reads the lexer: stop it first.
    delete apis;
    delete lexer;
}

void CIdeProjectView::BuildActions() {
    treeMenu = new QMenu(this);
    auto add = [this](const char* text) { return treeMenu->addAction(QString::fromUtf8(text)); };
    connect(add("增加源文件"), SIGNAL(triggered(bool)), this, SLOT(NewSor()));
    connect(add("编辑源文件"), SIGNAL(triggered(bool)), this, SLOT(EditSor()));
    connect(add("删除源文件"), SIGNAL(triggered(bool)), this, SLOT(DelSor()));
    connect(add("修改源文件名"), SIGNAL(triggered(bool)), this, SLOT(SorRename()));
    treeMenu->addSeparator();
    // PrjCmd numbers are not tree node ids: the task configuration is command 2 but node 3, the
    // controller configuration command 3 but node 2. TreeViewDbEdit translates between the two.
    connect(add("工程属性"), &QAction::triggered, this, [this] { PrjCmd(4); });
    connect(add("任务配置"), &QAction::triggered, this, [this] { PrjCmd(2); });
    connect(add("控制器配置"), &QAction::triggered, this, [this] { PrjCmd(3); });
    treeMenu->addSeparator();
    connect(add("打开工程所在目录"), &QAction::triggered, this, [this] { PrjCmd(1); });
}

void CIdeProjectView::BuildTreePane() {
    // Created without a parent: the layout hands it to frame and the splitter takes frame, so the
    // tree is destroyed along with the view.
    treeView = new QTreeView;
    treeView->setObjectName("treeView");
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setHeaderHidden(true);
    treeView->setMinimumWidth(200);
    treeView->setStyleSheet(
        QString::fromUtf8("font: 75 11pt \"微软雅黑\";background-color: rgb(202, 202, 202);"));
    connect(treeView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(TreeViewDbEdit(QModelIndex)));

    auto* frame = new QFrame;
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(MakeCaption(QString::fromUtf8("工程")));
    box->addWidget(treeView);

    mainSplitter = new QSplitter(Qt::Horizontal, this);
    mainSplitter->setObjectName("projectSplitter");
    mainSplitter->setHandleWidth(1);
    mainSplitter->setStyleSheet(
        "QSplitter::handle { background-color: grey };border: 0px solid rgb(0, 0, 0);");
    mainSplitter->addWidget(frame);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mainSplitter);
}

// Gives 0 when nothing is current and also for the source folder node, which carries no id. 0 is
// below kFileNodeBase, so the source file commands do nothing then.
int CIdeProjectView::CurrentNodeId() const {
    return treeView->currentIndex().data(kNodeIdRole).toInt();
}

// Null is allowed and leaves an empty tree and a blank editor. The commands that change the source
// list call this again with the same project. Since every editor is then read from disk anew,
// NewSor, DelSor and SorRename save first, or unsaved edits would be lost.
short CIdeProjectView::BuildPrjTree(CScptProject* p) {
    project = p;
    QStandardItemModel* old = model;
    model = new QStandardItemModel(treeView);
    if (project) {
        auto* root = MakeNode(project->prjName, ":/CScriptMainForm/prjNode");
        root->setData(1, kNodeIdRole);
        model->appendRow(root);
        for (const TTreeNode& n : kConfigNodes) {
            auto* item = MakeNode(QString::fromUtf8(n.caption), n.icon);
            item->setData(n.id, kNodeIdRole);
            root->appendRow(item);
        }
        auto* folder = MakeNode(QString::fromUtf8("脚本源文件"), ":/CScriptMainForm/prjSor");
        root->appendRow(folder);
        // The id carries the position in sorList: the third file has i = 2 and id 1002, and
        // EditSor subtracts 1000 to get 2 back. Ids hold only until the list changes, hence the
        // full rebuild.
        for (int i = 0; i < project->sorList->size(); ++i) {
            auto* item = MakeNode(project->sorList->at(i), ":/CScriptMainForm/prjSor");
            item->setData(kFileNodeBase + i, kNodeIdRole);
            folder->appendRow(item);
        }
        auto* readMe = MakeNode(QStringLiteral("ReadMe"), ":/CScriptMainForm/prjReadMe");
        root->appendRow(readMe);
        readMe->setData(6, kNodeIdRole);
    }
    // The view does not own its model, so the new one is set before the old one is deleted; the
    // tree never points at a dead model.
    treeView->setModel(model);
    delete old; // one model on the tree at a time
    treeView->expandAll();
    // A slot belongs to an index, not to a file. After source 1 is deleted, index 1 means the
    // former source 2, so neither the text nor the path kept in a slot can be relied on.
    for (TEditorSlot& s : slots_) {
        s.needsLoading = 1;
        s.path.clear();
    }
    // -2 differs from any real line and from the (-1, -1) that removes the arrow, so it stands for
    // no request at all.
    debugFile = debugLine = -2; // reloaded editors carry no arrow: the next halt draws it again
    debugMarkerLine = -1;
    SetEditable(true);
    if (!project || project->sorList->isEmpty()) {
        // No source to show: the slot-less editor stands in, so no text of an earlier project stays on view.
        firstEditor->clear();
        PutEditor(firstEditor);
        // -1 means that no source is shown; CaretPosCmd adds no label in that state.
        curFile = -1;
        curPath.clear();
        fileCombo->clear();
        funCombo->clear();
    }
    OpenSorFile(0);
    // Breakpoints are kept by file index, which a changed source list may shift, so they are
    // dropped on each rebuild, even after a mere rename.
    SyncBreakPoints(2);
    emit signalPrjChanged(project);
    return 0;
}

void CIdeProjectView::NewSor() {
    if (!project || RefuseReadOnly())
        return;
    TimerAutoSave(); // the rebuild reloads every editor from disk
    project->PrjAddFile(QString(""), 1);
    BuildPrjTree(project);
    // The rebuild has just opened source 0; this moves on to the last entry of the list, where the
    // new file is expected.
    OpenSorFile(project->sorList->size() - 1);
}

void CIdeProjectView::EditSor() {
    const int id = CurrentNodeId();
    if (id >= kFileNodeBase)
        OpenSorFile(id - kFileNodeBase);
}

void CIdeProjectView::DelSor() {
    if (!project || RefuseReadOnly())
        return;
    const int id = CurrentNodeId();
    if (id < kFileNodeBase)
        return;
    const auto answer = CMsgBoxSeam::Show(this, {QMessageBox::Question, QString::fromUtf8("删除源文件警告"),
                                                 QString::fromUtf8("您确定要删除选择的源文件吗?"),
                                                 QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    // Keeps the edits in the other sources, which the rebuild below would discard. It comes after
    // the question, so answering No writes nothing.
    TimerAutoSave();
    project->PrjDelFile(1, short(id - kFileNodeBase));
    BuildPrjTree(project);
}

// ok tells a cancelled dialog from one accepted with empty text, since both return an empty
// string.
QString CIdeProjectView::AskText(const QString& title, const QString& label, const QString& initial,
                                 bool* ok) {
    QInputDialog dlg(this);
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setTextEchoMode(QLineEdit::Normal);
    dlg.setTextValue(initial);
    *ok = CShellModal::Exec(&dlg) == QDialog::Accepted;
    return *ok ? dlg.textValue() : QString();
}

void CIdeProjectView::SorRename() {
    const int id = CurrentNodeId();
    // RefuseReadOnly stands last so that it is asked only when a source file node is really
    // selected.
    if (!project || id < kFileNodeBase || RefuseReadOnly())
        return;
    bool ok = false;
    const QString name =
        AskText(QString::fromUtf8("重命名"), QString::fromUtf8("请输入新的文件名"), QString(), &ok);
    if (!ok)
        return;
    TimerAutoSave();
    project->PrjRenameFile(1, short(id - kFileNodeBase), name);
    BuildPrjTree(project);
}

// Translates node ids to PrjCmd numbers: node 2 runs command 3, node 3 runs command 2. The nodes 5
// and 8 and the source folder (id 0) reach default and do nothing, while 1002 opens source 2.
void CIdeProjectView::TreeViewDbEdit(const QModelIndex index) {
    if (!project)
        return;
    const int id = index.data(kNodeIdRole).toInt();
    switch (id) {
    case 1:
        PrjCmd(4);
        break;
    case 2:
        PrjCmd(3);
        break;
    case 3:
        PrjCmd(2);
        break;
    case 6:
        PrjCmd(5);
        break;
    case 7:
        PrjCmd(6);
        break;
    default:
        if (id >= kFileNodeBase)
            OpenSorFile(id - kFileNodeBase);
        break;
    }
}

void CIdeProjectView::PrjCmd(int cmd) {
    if (!project)
        return;
    switch (cmd) {
    case 1:
        if (QDir(project->prjPath).exists())
            QDesktopServices::openUrl(QUrl::fromLocalFile(project->prjPath));
        break;
    case 2:
        project->PrjTaskEdit();
        break;
    case 3:
        project->PrjMcCfgEdit();
        break;
    case 4: {
        // 0 changes nothing here, 1 announces the save and then rebuilds the tree, any other value
        // only rebuilds it.
        const short r = project->PrjPropEdit(true);
        if (r == 1)
            emit signalPrjSaved(project); // the properties are committed by saving the whole project
        if (r != 0)
            BuildPrjTree(project);
        break;
    }
    case 5: {
        CTextEditer dlg(this);
        // The read-me lies in a folder named after the project: for a project Demo it is
        // Demo/readme.txt below prjPath.
        dlg.InitUi(QDir(project->prjPath).filePath(project->prjName + "/readme.txt"));
        CShellModal::Exec(&dlg);
        break;
    }
    case 6:
        project->PrjHMIEdit(false);
        break;
    default:
        break;
    }
}

// Without a project the event is ignored and so passes on to the parent widget. The menu's file
// commands act on the tree's current node, not on the position of the click.
void CIdeProjectView::contextMenuEvent(QContextMenuEvent* event) {
    if (!project) {
        event->ignore();
        return;
    }
    GiveMnemonics(treeMenu);
    treeMenu->exec(QCursor::pos());
    event->accept();
}

// The toolkit must be stored before LoadApis, which takes the external functions' folder from
// toolkit->env. The lexer must exist by then too, as LoadApis reads its keywords.
short CIdeProjectView::Init(CScptToolkit* tk) {
    toolkit = tk;
    LoadApis();
    return 0;
}

void CIdeProjectView::LoadApis() {
    // Can be called repeatedly. The old list goes first, which also ends a preparation still
    // running on the shared lexer; on the first call the pointer is null and delete does nothing.
    delete apis;
    apis = new CScptApis(lexer);
    const QStringList words = QString::fromLatin1(lexer->keywords(1)).split(' ');
    for (const QString& w : words)
        apis->add(w);
    // Without a toolkit or its environment the list holds the keywords alone.
    if (toolkit && toolkit->env) {
        CScptExtLibUtil util(nullptr);
        QList<TExtLibFunUnit> funs;
        util.GetPathFunList(toolkit->env->configDir + "extlib", funs);
        for (const TExtLibFunUnit& f : funs) {
            QString name, info;
            util.GetFunInfo(f, name, info);
            apis->add(f.name.toLower(), info);
        }
    }
    // Once, after the last add: the preparation goes on in a thread of its own and has to see the
    // complete list.
    apis->prepare();
}

short CIdeProjectView::SetUiAssist(CUiAssistScpt* ui) {
    uiAssist = ui;
    return 0;
}

// Without a toolkit or log the message is dropped, so callers need not check for either.
void CIdeProjectView::LogError(const QString& text) {
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(true, text);
}
