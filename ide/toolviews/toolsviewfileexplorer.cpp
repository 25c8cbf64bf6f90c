// Listing, delete, upload and download of controller files. The listing is fetched into "dir.temp" of the
// temporary folder and read in the local 8-bit encoding.
#include "toolsviewfileexplorer.h"

#include "kvsavefile.h"
#include "log.h"
#include "menukeys.h"
#include "msgboxseam.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "toolviewdialogs.h"
#include "kvicon.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCodec>
#include <QVBoxLayout>

// Lists the controller's files in a table and deletes or transfers them through the toolkit's
// runtime. Buttons and context menu lead to the same four slots, each of which stops when no
// toolkit or runtime is set. RefreshFileList has the runtime write the listing to a local file,
// reads that and splits it into rows; the first column then supplies the names for delete and
// upload. Upload here means from controller to PC, download from PC to controller. Failures go to
// the log.
CToolsViewFileExplorer::CToolsViewFileExplorer(QWidget* parent) : CToolsViewParent(parent) {
    fileTable = new QTableWidget(2, 3, this);
    fileTable->setObjectName("fileTable");
    fileTable->setHorizontalHeaderLabels({"文件名", "文件大小", "修改时间"});
    QFont headerFont = fileTable->horizontalHeader()->font();
    headerFont.setBold(true);
    fileTable->horizontalHeader()->setFont(headerFont);
    fileTable->horizontalHeader()->setStretchLastSection(true);
    // File names are shown whole; a dock narrower than the list scrolls it.
    fileTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileTable->setSelectionBehavior(QAbstractItemView::SelectRows);

    contextMenu = new QMenu(this);
    QAction* refresh = contextMenu->addAction("刷新");
    contextMenu->addSeparator();
    QAction* del = contextMenu->addAction("删除文件");
    QAction* up = contextMenu->addAction("上传文件");
    QAction* down = contextMenu->addAction("下载文件到控制器");
    connect(refresh, &QAction::triggered, this, &CToolsViewFileExplorer::RefreshFileList);
    connect(del, &QAction::triggered, this, &CToolsViewFileExplorer::FileDelete);
    connect(up, &QAction::triggered, this, &CToolsViewFileExplorer::FileUpload);
    connect(down, &QAction::triggered, this, &CToolsViewFileExplorer::FileDownload);

    auto* buttons = new QHBoxLayout;
    struct Btn {
        const char* name;
        const char* text;
        // A pointer to a member function lets one loop connect each button to its own slot.
        void (CToolsViewFileExplorer::*slot)();
    };
    const Btn btns[] = {{"btnRefresh", "刷新", &CToolsViewFileExplorer::RefreshFileList},
                        {"btnDelete", "删除", &CToolsViewFileExplorer::FileDelete},
                        {"btnUpload", "上传", &CToolsViewFileExplorer::FileUpload},
                        {"btnDownload", "下载", &CToolsViewFileExplorer::FileDownload}};
    for (const Btn& b : btns) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(b.name);
        connect(button, &QPushButton::clicked, this, b.slot);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addLayout(buttons);
    layout->addWidget(fileTable);
}

QString CToolsViewFileExplorer::GetCaption() {
    return "文件浏览器";
}

void CToolsViewFileExplorer::LogError(const QString& text) {
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(true, text);
}

// Names and sizes alternate, divided by slashes: "a.lua/12/b.lua/30/" splits into five fields and
// gives two pairs. The loop needs a full pair, so the empty field after a final slash is ignored.
// Empty fields within the text are kept, as dropping one would swap names and sizes from there on.
QList<QPair<QString, QString>> CToolsViewFileExplorer::ParseListing(const QString& text) {
    const QStringList fields = text.split('/', Qt::KeepEmptyParts);
    QList<QPair<QString, QString>> files;
    for (int i = 0; i + 1 < fields.size(); i += 2)
        files.append({fields[i], fields[i + 1]});
    return files;
}

void CToolsViewFileExplorer::RefreshFileList() {
    // Emptied before anything can fail, so a failed fetch leaves no outdated names to choose from.
    fileTable->setRowCount(0);
    if (!toolkit || !toolkit->runTime)
        return;
    // The temporary folder may not exist yet on a fresh installation; the listing needs it.
    QDir().mkpath(toolkit->env->tempDir);
    // The file name is appended directly, so tempDir has to end with a separator.
    const QString listing = toolkit->env->tempDir + "dir.temp";
    if (toolkit->runTime->Scpt_GetDirFileList(QString(), listing) != 0) {
        LogError("读取控制器工作目录文件列表错误");
        return;
    }
    // The listing is the controller's answer, yet the file lies in the user's folder: only a small regular
    // file is read.
    QByteArray bytes;
    const KvRead r = KvReadFile(listing, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok) {
        LogError(KvUnreadableText(QStringLiteral("文件列表"), listing, r));
        return;
    }
    // The bytes are decoded as GBK; the local 8-bit encoding is used only when Qt offers no such
    // codec.
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    const QString text = gbk ? gbk->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
    for (const auto& entry : ParseListing(text)) {
        const int row = fileTable->rowCount();
        fileTable->insertRow(row);
        fileTable->setItem(row, 0, new QTableWidgetItem(KvIcon(":/CScriptMainForm/prjSor"), entry.first));
        fileTable->setItem(row, 1, new QTableWidgetItem(entry.second));
    }
}

void CToolsViewFileExplorer::FileDelete() {
    // currentRow is -1 when no cell is current, as in an empty table.
    if (fileTable->currentRow() < 0) {
        LogError("请选择文件");
        return;
    }
    const CMsgBoxSeam::Box box{QMessageBox::Question, "删除文件警告", "确定要删除选中的文件吗?",
                               QMessageBox::Yes | QMessageBox::No};
    if (CMsgBoxSeam::Show(this, box) != QMessageBox::Yes)
        return;
    const QList<QTableWidgetItem*> selected = fileTable->selectedItems();
    if (selected.isEmpty() || !toolkit || !toolkit->runTime)
        return;
    // The selection holds an item for each filled cell, so a row with name and size appears twice.
    // Without the column filter the size text would be passed to Scpt_DelFile as a name.
    for (const QTableWidgetItem* item : selected) {
        if (item->column() != 0)
            continue;
        // The first failure ends the loop, so later rows are not tried.
        if (toolkit->runTime->Scpt_DelFile(item->text()) != 0) {
            LogError("删除文件错误：" + item->text());
            return;
        }
    }
    // Refreshing destroys the items that the selected list points to, so it has to wait until the
    // loop is over.
    RefreshFileList();
}

void CToolsViewFileExplorer::FileUpload() {
    const int row = fileTable->currentRow();
    if (row < 0) {
        LogError("请选择文件");
        return;
    }
    const QString folder = CToolViewDialogs::GetExistingDirectory(this, "选择保存文件的文件夹");
    if (folder.isEmpty())
        return;
    // A cell may hold no item, as in the two blank rows the table starts with; the empty name is
    // then refused below.
    const QTableWidgetItem* item = fileTable->item(row, 0);
    const QString name = item ? item->text() : QString();
    // A controller name is one file of the working directory; anything that would leave the chosen folder
    // on the PC is refused.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('\\') || name.contains('/')) {
        LogError("上传文件错误");
        return;
    }
    if (!toolkit || !toolkit->runTime)
        return;
    // The file keeps its name on the PC: "a.lua" with the folder "D:/out" is saved as
    // "D:/out/a.lua".
    if (toolkit->runTime->Scpt_UploadFile(name, folder + "/" + name) != 0)
        LogError("上传文件错误");
    else
        toolkit->log->AddLog(false, "上传文件完成，文件保存到:" + folder);
}

// The chosen PC file is checked for type and size before the runtime is called, so a refused file
// never starts a transfer.
void CToolsViewFileExplorer::FileDownload() {
    const QString path = CToolViewDialogs::GetOpenFileName(this, "选择下载到控制器的文件", "All Files(*.*)");
    const QFileInfo info(path);
    // A FIFO or device would never end the transfer: only a regular file goes.
    switch (const KvRead r = KvCheckRead(path, kMaxDownloadBytes)) {
    case KvRead::Ok: break;
    // A path that leads to no file ends quietly, without a log entry.
    case KvRead::Missing: return;
    case KvRead::TooLarge: LogError("无法下载超过10M的文件"); return;
    default: LogError(KvUnreadableText(QStringLiteral("下载文件"), path, r)); return;
    }
    if (!toolkit || !toolkit->runTime)
        return;
    // The controller is given only the file name, not the PC folder: "D:/work/a.lua" is passed on
    // as "a.lua".
    if (toolkit->runTime->Scpt_DownloadDataFile(path, info.fileName()) != 0)
        LogError("文件下载错误");
}

void CToolsViewFileExplorer::contextMenuEvent(QContextMenuEvent* event) {
    GiveMnemonics(contextMenu);
    // exec returns only after the menu has closed, and by then the slot of a chosen entry has run.
    contextMenu->exec(QCursor::pos());
    event->accept();
}
