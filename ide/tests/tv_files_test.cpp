// Controller file explorer: the listing, and delete, upload and download on the emulated controller.
#include "kvsavefile.h"
#include "toolsviewfileexplorer.h"
#include "toolviewdialogs.h"
#include "tv_testutil.h"

#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

struct ListingCase {
    const char* text;
    std::vector<std::pair<const char*, const char*>> rows;
};

// A name without a size after it is dropped, as b.txt in the third case, while an empty name with
// a size is kept. Sizes stay text.
TEST(FileListing, FieldsAreTakenInNameSizePairs) {
    const ListingCase cases[] = {
        {"a.bin/120/b.txt/7", {{"a.bin", "120"}, {"b.txt", "7"}}},
        {"a.bin/120/", {{"a.bin", "120"}}},
        {"a.bin/120/b.txt", {{"a.bin", "120"}}},
        {"", {}},
        {"/5/x/6", {{"", "5"}, {"x", "6"}}},
    };
    for (const ListingCase& c : cases) {
        const auto rows = CToolsViewFileExplorer::ParseListing(c.text);
        ASSERT_EQ(rows.size(), int(c.rows.size())) << c.text;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows[int(i)].first, QString(c.rows[i].first)) << c.text;
            EXPECT_EQ(rows[int(i)].second, QString(c.rows[i].second)) << c.text;
        }
    }
}

// Installs answers for the folder and file pickers for the scope of the object.
struct PickAnswer {
    // An empty string stands for a cancelled picker, and tests also pass it for the picker they do
    // not expect. The replaced handlers are kept in the members and put back by the destructor, so
    // nested objects must end in reverse order, as scopes do.
    PickAnswer(QString folder, QString file)
        : oldFolder(
              CToolViewDialogs::SetFolderHandler([folder](QWidget*, const QString&) { return folder; })),
          oldFile(CToolViewDialogs::SetFileHandler([file](QWidget*, const QString&) { return file; })) {}
    ~PickAnswer() {
        CToolViewDialogs::SetFolderHandler(oldFolder);
        CToolViewDialogs::SetFileHandler(oldFile);
    }
    CToolViewDialogs::PickHandler oldFolder, oldFile;
};

class FilesNet : public TvEmuTest {
protected:
    QString Local(const QString& name) { return QDir(dir.path()).filePath(name); }
    // Matches the exact text of column 0 and skips cells without an item. Gives -1 when the name
    // is absent, hence the checks against 0 in the tests.
    int RowOf(CToolsViewFileExplorer& view, const QString& name) {
        for (int r = 0; r < view.fileTable->rowCount(); ++r)
            if (view.fileTable->item(r, 0) && view.fileTable->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    // Sends a PC file through the view's download.
    void Download(CToolsViewFileExplorer& view, const QString& name, const QByteArray& bytes) {
        // The file keeps its name on the controller. The table is not refreshed here, so callers
        // press btnRefresh before they look for the row.
        WriteAll(Local(name), bytes);
        PickAnswer pick(QString(), Local(name));
        Click(&view, "btnDownload");
    }
    QTemporaryDir dir;
};

TEST_F(FilesNet, DownloadedFileIsListedWithItsSizeAndUploadsBackUnchanged) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    EXPECT_EQ(view.GetCaption(), "文件浏览器");
    EXPECT_EQ(view.fileTable->rowCount(), 2);
    Download(view, "data1.txt", "hello controller");
    EXPECT_TRUE(log.logs.empty());
    Click(&view, "btnRefresh");
    const int row = RowOf(view, "data1.txt");
    ASSERT_GE(row, 0);
    // "hello controller" is 5 + 1 + 10 = 16 bytes.
    EXPECT_EQ(view.fileTable->item(row, 1)->text(), "16");

    QTemporaryDir target;
    // Upload goes by the current row, and the file lands in the picked folder under its own name.
    view.fileTable->setCurrentCell(row, 0);
    PickAnswer pick(target.path(), QString());
    Click(&view, "btnUpload");
    EXPECT_EQ(FileBytes(QDir(target.path()).filePath("data1.txt")), QByteArray("hello controller"));
    EXPECT_EQ(LogTexts(log, 0), QStringList{"上传文件完成，文件保存到:" + target.path()});
}

TEST_F(FilesNet, DeleteAfterYesRemovesTheFileAndRefreshes) {
    CToolsViewFileExplorer view;
    view.Init(tk());
    Download(view, "gone.txt", "x1");
    Click(&view, "btnRefresh");
    const int row = RowOf(view, "gone.txt");
    ASSERT_GE(row, 0);
    view.fileTable->selectRow(row);
    {
        MsgBoxAnswer no(QMessageBox::No);
        Click(&view, "btnDelete");
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, "删除文件警告");
        EXPECT_EQ(no.boxes[0].text, "确定要删除选中的文件吗?");
    }
    EXPECT_GE(RowOf(view, "gone.txt"), 0);
    MsgBoxAnswer yes(QMessageBox::Yes);
    // No btnRefresh follows: after a successful delete the view fetches the listing itself.
    Click(&view, "btnDelete");
    EXPECT_LT(RowOf(view, "gone.txt"), 0);
}

TEST_F(FilesNet, DeleteStopsAtTheFirstFailureAndKeepsTheTable) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
        Download(view, name, "abc");
    Click(&view, "btnRefresh");
    const int rows = view.fileTable->rowCount();
    ASSERT_EQ(rt()->Scpt_DelFile("f2.txt"), 0); // gone behind the view's back
    // In this mode selectRow adds to the selection; in single or extended mode it would replace
    // the row chosen before.
    view.fileTable->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
        view.fileTable->selectRow(RowOf(view, name));
    MsgBoxAnswer yes(QMessageBox::Yes);
    Click(&view, "btnDelete");
    // f1.txt is deleted, f2.txt fails and f3.txt is not tried. The table keeps its rows, so it
    // still shows f1.txt until the refresh below.
    EXPECT_EQ(LogTexts(log, 2), QStringList{"删除文件错误：f2.txt"});
    EXPECT_EQ(view.fileTable->rowCount(), rows);
    Click(&view, "btnRefresh");
    EXPECT_LT(RowOf(view, "f1.txt"), 0);
    EXPECT_GE(RowOf(view, "f3.txt"), 0);
}

TEST_F(FilesNet, DownloadRefusesFilesAboveTenMillionBytes) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    QFile big(Local("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize sets the length without writing data: one byte above the limit of 10,000,000.
    ASSERT_TRUE(big.resize(10000001));
    big.close();
    {
        PickAnswer pick(QString(), Local("big.bin"));
        Click(&view, "btnDownload");
    }
    EXPECT_EQ(LogTexts(log, 2), QStringList{"无法下载超过10M的文件"});
    EXPECT_TRUE(Packets().empty());

    // Exactly ten million is accepted: the transfer starts (and here the controller refuses its start).
    ASSERT_TRUE(big.resize(10000000));
    emulator->InjectFault(emu::Fault(emu::FaultKind::Status, 1, 3));
    {
        PickAnswer pick(QString(), Local("big.bin"));
        Click(&view, "btnDownload");
    }
    EXPECT_EQ(LogTexts(log, 2), QStringList({"无法下载超过10M的文件", "文件下载错误"}));
}

// A picked file that is no regular file is named and never opened (a FIFO would block, a device never end);
// nothing reaches the controller.
TEST_F(FilesNet, DownloadOfAnOddFileIsNamedAndSendsNothing) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    for (const OddFile& odd : OddFiles(CToolsViewFileExplorer::kMaxDownloadBytes, "data")) {
        const QString path = Local("odd.bin");
        odd.make(path);
        // One path serves each kind in turn, so the log, the record and, at the end, the path
        // itself are cleared to judge each kind alone.
        log.logs.clear();
        emulator->ClearRecord();
        {
            PickAnswer pick(QString(), path);
            Click(&view, "btnDownload");
        }
        // An oversized file gets the view's own 10M line, a FIFO or folder the line with its
        // reason, and a missing one none.
        QStringList expected;
        if (odd.reason == QStringLiteral("文件过大"))
            expected << "无法下载超过10M的文件";
        else if (!odd.reason.isEmpty())
            expected << UnreadableLine("下载文件", path, odd.reason);
        EXPECT_EQ(LogTexts(log, 2), expected) << odd.name;
        EXPECT_TRUE(Packets().empty()) << odd.name;
        RemoveOddFile(path);
    }
}

// The listing file lies in the user's temporary folder: a FIFO or folder in its place fails the fetch at
// once (never waited on), an old oversized file is replaced by the fresh listing.
TEST_F(FilesNet, OddListingFileFailsTheFetchOrIsReplaced) {
    // tempDir is joined without a separator, so it has to end with one.
    const QString listing = tk()->env->tempDir + "dir.temp";
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    Download(view, "data1.txt", "hello controller");
    Click(&view, "btnRefresh");
    const int rows = view.fileTable->rowCount();
    ASSERT_GE(RowOf(view, "data1.txt"), 0);
    // The head would parse as a row "old" of size 1, so a fetch that read the old content instead
    // of replacing it would not give the count in rows.
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "old/1/")) {
        if (odd.reason.isEmpty())
            continue;
        // mkfifo and mkpath fail on a path taken by a file, so the listing left by the last fetch
        // goes first.
        RemoveOddFile(listing);
        odd.make(listing);
        const bool replaced = odd.reason == QStringLiteral("文件过大");
        log.logs.clear();
        Click(&view, "btnRefresh"); // a FIFO would block here for good
        // A failed fetch empties the table, unlike a failed delete, which keeps it.
        EXPECT_EQ(view.fileTable->rowCount(), replaced ? rows : 0) << odd.name;
        EXPECT_EQ(LogTexts(log, 2), replaced ? QStringList() : QStringList{"读取控制器工作目录文件列表错误"})
            << odd.name;
        // The FIFO or folder is refused but left in place; only the replaced listing is a regular
        // file afterwards.
        EXPECT_EQ(QFileInfo(listing).isFile(), replaced) << odd.name;
        RemoveOddFile(listing);
    }
}

TEST_F(FilesNet, NoChoiceSendsNothing) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    {
        PickAnswer cancelled{QString(), QString()};
        Click(&view, "btnDownload");
    }
    view.fileTable->setRowCount(0);
    Click(&view, "btnUpload");
    Click(&view, "btnDelete");
    // Two lines for three clicks: a cancelled file picker is silent, while upload and delete on an
    // empty table each ask for a choice.
    EXPECT_EQ(LogTexts(log, 2), QStringList({"请选择文件", "请选择文件"}));
    EXPECT_TRUE(Packets().empty());
}

TEST_F(FilesNet, CurrentRowWithoutSelectionAsksThenDeletesNothing) {
    CToolsViewFileExplorer view;
    view.Init(tk());
    Download(view, "keep.txt", "k");
    Click(&view, "btnRefresh");
    view.fileTable->setCurrentCell(RowOf(view, "keep.txt"), 0);
    // clearSelection leaves the current cell, so the two differ here: the question is still asked
    // with only a current row, but deletion works on selected rows and finds none.
    view.fileTable->clearSelection();
    // Drops the packets of the download above, so the record shows the delete alone.
    emulator->ClearRecord();
    MsgBoxAnswer yes(QMessageBox::Yes);
    Click(&view, "btnDelete");
    EXPECT_EQ(yes.boxes.size(), 1u);
    EXPECT_TRUE(Packets().empty());
    EXPECT_GE(RowOf(view, "keep.txt"), 0);
}

TEST_F(FilesNet, UploadWithSelectionButNoCurrentRowAsksToChoose) {
    LogLines log(tk()->log);
    CToolsViewFileExplorer view;
    view.Init(tk());
    Download(view, "sel.txt", "s");
    Click(&view, "btnRefresh");
    view.fileTable->setCurrentIndex(QModelIndex());
    // Selecting through the selection model leaves the current index unset, which selectRow would
    // not. This is the reverse of the test above: upload needs a current row, and a selection is
    // not enough.
    view.fileTable->selectionModel()->select(view.fileTable->model()->index(RowOf(view, "sel.txt"), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view.fileTable->currentRow(), -1);
    Click(&view, "btnUpload");
    EXPECT_EQ(LogTexts(log, 2), QStringList{"请选择文件"});
}

// TempToolkit has no controller link, so the fetch fails. Init and RefreshFileList together log a
// single error line.
TEST(FileExplorerView, FailedListingIsReportedAndLeavesTheTableEmpty) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CToolsViewFileExplorer view;
    view.Init(t.get());
    view.RefreshFileList();
    EXPECT_EQ(view.fileTable->rowCount(), 0);
    EXPECT_EQ(LogTexts(log, 2), QStringList{"读取控制器工作目录文件列表错误"});
}

} // namespace
