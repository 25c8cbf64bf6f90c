// The external library manager dialog.
#include "libinstalldlg.h"

#include "log.h"
#include "msgboxseam.h"
#include "scpttoolkit.h"
#include "shellseam.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These sheets hold a Chinese font name as UTF-8 bytes, so they have to be converted with fromUtf8
// where they are used.
const char* const kTableSheet =
    "font: 75 11pt \"微软雅黑\";border: 1px solid rgb(100,100,100);background-color: rgb(240, 240, 240);";
const char* const kHeaderSheet = "font: 75 11pt \"微软雅黑\";background:skyblue; border: 1px solid "
                                 "rgb(100,100,100);background-color: rgb(240, 240, 240);";

// The button is made without a parent; the layout it is added to hands it to the dialog's widget
// tree, which then owns it.
QPushButton* Button(const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* Field(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Text before the first '>' and after it; without '>' both parts are the whole text.
void SplitAtMark(const QString& s, QString* before, QString* after) {
    const int i = s.indexOf('>');
    *before = i < 0 ? s : s.left(i);
    *after = i < 0 ? s : s.mid(i + 1);
}

} // namespace

CLibInstallDlg::CLibInstallDlg(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty())
        setObjectName("CLibInstallDlg");
    resize(659, 513);
    setWindowTitle("CLibInstallDlg");
    // Both tables are made before the tabs because BuildCreateTab places them in its layout.
    paramTable = MakeTable(QString::fromUtf8("参数"), QString::fromUtf8("说明"));
    paramTable->setObjectName("paramTable");
    returnTable = MakeTable(QString::fromUtf8("返回值"), QString::fromUtf8("说明"));
    returnTable->setObjectName("returnTable");

    tabs = new QTabWidget;
    tabs->setObjectName("tabWidget");
    tabs->addTab(BuildInstalledTab(), QString::fromUtf8("已安装库文件"));
    tabs->addTab(BuildCreateTab(), QString::fromUtf8("创建外部库"));

    auto* close = Button("关闭", "closeBtn");
    close->setFixedSize(200, 40);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(1);
    bottom->setContentsMargins(1, 1, 1, 1);
    bottom->addWidget(close);
    auto* box = new QVBoxLayout(this);
    box->addWidget(tabs);
    box->addLayout(bottom);
    setMinimumSize(1400, 700);
    connect(close, SIGNAL(clicked()), this, SLOT(close()));
}

// Builds an empty two-column table with a fixed number of rows, used for both parameters and
// return values.
QTableWidget* CLibInstallDlg::MakeTable(const QString& first, const QString& second) {
    auto* t = new QTableWidget(tableRows, 2);
    t->setHorizontalHeaderLabels({first, second});
    // Every cell gets an item at once. A QTableWidget returns null for a cell without one, and
    // FillRows, ReadRows and FunListViewDbEdit use the items without a check.
    for (int r = 0; r < tableRows; ++r)
        for (int c = 0; c < 2; ++c)
            t->setItem(r, c, new QTableWidgetItem(QString()));
    QFont bold = t->horizontalHeader()->font();
    bold.setBold(true);
    t->horizontalHeader()->setFont(bold);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setStyleSheet(QString::fromUtf8(kTableSheet));
    t->horizontalHeader()->setStyleSheet(QString::fromUtf8(kHeaderSheet));
    return t;
}

QWidget* CLibInstallDlg::BuildInstalledTab() {
    auto* frame = new QFrame;
    auto* box = new QVBoxLayout(frame);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    auto* del = Button("删除", "libDelBtn");
    auto* refresh = Button("刷新", "libUpdateBtn");
    auto* row = new QHBoxLayout;
    row->addWidget(del);
    row->addWidget(refresh);
    box->addLayout(row);
    box->addWidget(new QLabel(QString::fromUtf8("已安装库文件列表：")));
    installedList = new QListWidget;
    installedList->setObjectName("installedList");
    box->addWidget(installedList);
    connect(del, SIGNAL(clicked()), this, SLOT(LibDel()));
    connect(refresh, SIGNAL(clicked()), this, SLOT(LibUpdate()));
    // A double click loads the library into the other tab, where it can be changed and installed
    // again.
    connect(installedList, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(TreeViewDbEdit(QModelIndex)));
    return frame;
}

// Lays out the form in which a library is put together. The buttons and the list work on
// funRecords, and nothing reaches the disk before LibNewInstall.
QWidget* CLibInstallDlg::BuildCreateTab() {
    auto* frame = new QFrame;
    auto* box = new QVBoxLayout(frame);
    libNameEdit = Field("libNameEdit");
    versionEdit = Field("libVerEdit");
    versionEdit->setText("1.00");
    libDescEdit = Field("libDescEdit");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("库文件名：")), 0, 0);
    grid->addWidget(libNameEdit, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("库版本号：")), 1, 0);
    grid->addWidget(versionEdit, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("库描述：")), 2, 0);
    grid->addWidget(libDescEdit, 2, 1);
    box->addLayout(grid);

    funList = new QListWidget;
    funList->setObjectName("funList");
    funList->setFixedWidth(300);
    funNameEdit = Field("funNameEdit");
    funTextEdit = Field("funTextEdit");
    auto* funGrid = new QGridLayout;
    funGrid->addWidget(new QLabel(QString::fromUtf8("函数名称：")), 0, 0);
    funGrid->addWidget(funNameEdit, 0, 1);
    funGrid->addWidget(new QLabel(QString::fromUtf8("例子：")), 1, 0);
    funGrid->addWidget(funTextEdit, 1, 1);
    auto* middle = new QVBoxLayout;
    middle->addLayout(funGrid);
    middle->addWidget(paramTable);
    middle->addWidget(returnTable);

    auto* open = Button("打开...", "libBswBtn");
    auto* add = Button("添加", "funAddBtn");
    auto* edit = Button("修改", "funEditBtn");
    auto* del = Button("删除", "funDelBtn");
    auto* install = Button("安装", "libInstallBtn");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {open, add, edit, del, install})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(funList);
    row->addLayout(middle);
    row->addLayout(buttons);
    box->addLayout(row);

    connect(open, SIGNAL(clicked()), this, SLOT(LibBsw()));
    connect(add, SIGNAL(clicked()), this, SLOT(LibNewAdd()));
    connect(edit, SIGNAL(clicked()), this, SLOT(LibNewEdit()));
    connect(del, SIGNAL(clicked()), this, SLOT(LibNewDel()));
    connect(install, SIGNAL(clicked()), this, SLOT(LibNewInstall()));
    connect(funList, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(FunListViewDbEdit(QModelIndex)));
    return frame;
}

// Without a toolkit or its log the message is dropped, so errors before SetLibPath supplies one
// are not reported.
void CLibInstallDlg::LogErr(const QString& text) {
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(true, text);
}

// Gives the dialog its library folder and its log, then fills the installed list. The path must be
// stored before LibUpdate, which reads it.
void CLibInstallDlg::SetLibPath(QString path, CScptToolkit* tk) {
    toolkit = tk;
    libPath = path;
    LibUpdate();
}

void CLibInstallDlg::LibInstall() {}

// Fills installedPaths and installedList in the same order, so a row in the list is also the index
// of its full path. LibDel relies on that.
void CLibInstallDlg::LibUpdate() {
    installedPaths.clear();
    CScptExtLibUtil(nullptr).GetPathLibList(libPath, installedPaths);
    installedList->clear();
    for (const QString& p : installedPaths)
        installedList->addItem(QFileInfo(p).fileName());
}

void CLibInstallDlg::LibDel() {
    const int row = installedList->currentRow();
    // With nothing selected the current row is -1.
    if (row < 0 || row >= installedPaths.size())
        return;
    const auto answer = CMsgBoxSeam::Show(this, {QMessageBox::Question, QString::fromUtf8("删除库文件警告"),
                                                 QString::fromUtf8("确定要删除库文件吗?"),
                                                 QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    QFile::remove(installedPaths[row]);
    // Both lists are rebuilt together rather than dropping one row, so rows and paths go on
    // matching.
    LibUpdate();
}

void CLibInstallDlg::LibBsw() {
    QFileDialog dlg(this, QString::fromUtf8("选择外部库文件"), libPath, "Project Files(*.lib)");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    QString file;
    // After a cancelled dialog the path stays empty and is still passed on; LoadLibFile tests it
    // with IsExtLibFile before it touches the form.
    if (CShellModal::Exec(&dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        file = dlg.selectedFiles().first();
    LoadLibFile(file);
}

// Loads a library into the form, replacing the functions collected there. A file that is not a
// library is refused first, so the form keeps its content in that case.
void CLibInstallDlg::LoadLibFile(QString file) {
    CScptExtLibUtil util(nullptr);
    if (!util.IsExtLibFile(file)) {
        LogErr(QString::fromUtf8("请选择正确的外部库文件"));
        return;
    }
    libNameEdit->setText(QFileInfo(file).fileName());
    funRecords.clear();
    funList->clear();
    util.GetLibFunList(file, funRecords);
    if (funRecords.isEmpty())
        return;
    // The header record is never a function, also for a library without functions.
    const TExtLibFunUnit header = funRecords.takeFirst();
    // The first record describes the library itself: its name is the version and its desc the
    // library's description. LibNewInstall writes the same layout.
    versionEdit->setText(header.name);
    libDescEdit->setText(header.desc);
    // The header is already gone from funRecords, so row 0 of the list is record 0. Adding,
    // editing and deleting depend on this match.
    for (const TExtLibFunUnit& f : funRecords)
        funList->addItem(f.name);
}

void CLibInstallDlg::TreeViewDbEdit(QModelIndex index) {
    const QListWidgetItem* item = installedList->item(index.row());
    // An index without a row yields no item.
    if (!item)
        return;
    LoadLibFile(libPath + "/" + item->text());
    tabs->setCurrentIndex(1);
}

// Writes "name:text;" pieces into the table rows and returns false when there are more than the
// table can show. It does not clear leftover rows; the caller has to do that first.
bool CLibInstallDlg::FillRows(QTableWidget* table, const QString& part) {
    const QStringList rows = part.split(';');
    for (int k = 0; k < rows.size(); ++k) {
        // The closing ";" leaves an empty last piece: "a:x;b:y;" splits into "a:x", "b:y" and "".
        // Testing for it before the row limit keeps an exactly full table from being reported as
        // too long.
        if (rows[k].isEmpty())
            break;
        if (k >= tableRows)
            return false;
        // The first colon separates the two, so "p:x:y" gives the name p and the text x:y. A piece
        // without a colon fills both cells.
        const int j = rows[k].indexOf(':');
        table->item(k, 0)->setText(j < 0 ? rows[k] : rows[k].left(j));
        table->item(k, 1)->setText(j < 0 ? rows[k] : rows[k].mid(j + 1));
    }
    return true;
}

void CLibInstallDlg::FunListViewDbEdit(QModelIndex index) {
    const int row = index.row();
    if (row < 0 || row >= funRecords.size())
        return;
    funNameEdit->setText(funRecords[row].name);
    // FillRows writes only the rows it has data for, so the previous function's rows must be
    // emptied first.
    for (QTableWidget* t : {paramTable, returnTable})
        for (int r = 0; r < tableRows; ++r)
            for (int c = 0; c < 2; ++c)
                t->item(r, c)->setText(QString());
    QString text, rest, params, returns;
    // Splitting twice takes the description apart: "Adds>a:first;>r:sum;" gives the text "Adds",
    // the parameters "a:first;" and the return values "r:sum;".
    SplitAtMark(funRecords[row].desc, &text, &rest);
    SplitAtMark(rest, &params, &returns);
    funTextEdit->setText(text);
    // A single & evaluates both sides. With && an overflow in the parameter table would leave the
    // return table empty.
    const bool allShown = FillRows(paramTable, params) & FillRows(returnTable, returns);
    if (!allShown) // an edit written back from the tables would drop the rows beyond them
        LogErr(QString::fromUtf8("函数%1的参数或返回值超过%2个，多出的未显示")
                   .arg(funRecords[row].name)
                   .arg(tableRows));
}

// Appends the table's rows to desc in the form FillRows reads. On false, desc may already hold
// some rows, so the callers discard it.
bool CLibInstallDlg::ReadRows(QTableWidget* table, QString* desc) {
    for (int r = 0; r < tableRows; ++r) {
        const QString p = table->item(r, 0)->text();
        const QString d = table->item(r, 1)->text();
        // The first blank row ends the table, so rows below a gap are not read.
        if (p.isEmpty() && d.isEmpty())
            break;
        if (p.isEmpty() || d.isEmpty()) {
            // Rows are numbered from 1 for the user: r = 0 is reported as 1.
            LogErr(QString::fromUtf8("参数") + QString::number(r + 1) + QString::fromUtf8("输入不完整"));
            return false;
        }
        // The row is written as name:text; and read back up to the first ":", so the name may hold none of
        // the three marks and the text neither ";" nor ">".
        if (p.contains(QRegularExpression("[>:;]")) || d.contains(QRegularExpression("[>;]"))) {
            LogErr(QString::fromUtf8("参数") + QString::number(r + 1) +
                   QString::fromUtf8("不能含有分隔符(>:;)"));
            return false;
        }
        *desc += p + ":" + d + ";";
    }
    return true;
}

// Joins text, parameters and return values with two ">" marks, the order in which
// FunListViewDbEdit splits them. With both tables empty, the text "Adds" becomes "Adds>>".
bool CLibInstallDlg::BuildDesc(QString* desc) {
    if (funTextEdit->text().contains('>')) { // it would end the function text early when read back
        LogErr(QString::fromUtf8("函数描述不能含有分隔符(>:;)"));
        return false;
    }
    *desc = funTextEdit->text() + ">";
    if (!ReadRows(paramTable, desc))
        return false;
    *desc += ">";
    return ReadRows(returnTable, desc);
}

void CLibInstallDlg::LibNewAdd() {
    const QString name = funNameEdit->text();
    if (name.isEmpty() || funTextEdit->text().isEmpty()) {
        LogErr(QString::fromUtf8("请先输入要添加的接口函数名及描述"));
        return;
    }
    // Names are compared without regard to case, so "Move" is refused when "move" is already
    // there.
    for (const TExtLibFunUnit& f : funRecords)
        if (f.name.toLower() == name.toLower()) {
            LogErr(QString::fromUtf8("不能添加名称相同的接口"));
            return;
        }
    QString desc;
    if (!BuildDesc(&desc))
        return;
    // The record and its list row are both appended at the end, which keeps their indexes equal.
    funRecords.append(TExtLibFunUnit{name, desc});
    funList->addItem(name);
}

void CLibInstallDlg::LibNewEdit() {
    const QString name = funNameEdit->text();
    QString desc;
    // The description is checked before the name and the selection, so a faulty table row is
    // reported first. Nothing has been changed up to this point.
    if (!BuildDesc(&desc))
        return;
    if (name.isEmpty()) {
        LogErr(QString::fromUtf8("请先输入要修改的接口函数名及描述"));
        return;
    }
    // The edit goes to the row selected in the list, whatever name is in the form, so changing the
    // name renames that function.
    const int row = funList->currentRow();
    if (row < 0 || row >= funRecords.size()) {
        LogErr(QString::fromUtf8("请选择需要修改的函数"));
        return;
    }
    funRecords[row] = TExtLibFunUnit{name, desc};
    funList->item(row)->setText(name);
}

void CLibInstallDlg::LibNewDel() {
    const int row = funList->currentRow();
    if (row < 0 || row >= funRecords.size()) {
        LogErr(QString::fromUtf8("请选择需要删除的函数"));
        return;
    }
    funRecords.removeAt(row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete funList->takeItem(row);
}

// Writes the form's functions as a library file into libPath. The checks run first, and an
// existing file of that name is replaced only after the user agrees.
void CLibInstallDlg::LibNewInstall() {
    const QString version = versionEdit->text();
    const QString description = libDescEdit->text();
    const QString fileName = libNameEdit->text();
    if (fileName.isEmpty()) {
        LogErr(QString::fromUtf8("请先输入库文件名"));
        return;
    }
    if (version.isEmpty() || description.isEmpty()) {
        LogErr(QString::fromUtf8("请先输入库文件的描述和版本"));
        return;
    }
    if (funRecords.isEmpty()) {
        // A library without functions would not be written, and the file it replaces would be lost.
        LogErr(QString::fromUtf8("请先添加库函数"));
        return;
    }
    // The extension is added when the name lacks it: "math" and "math.lib" both lead to math.lib
    // in the library folder.
    const QString path = libPath + "/" + (fileName.contains(".lib") ? fileName : fileName + ".lib");
    if (QFileInfo::exists(path)) {
        const auto answer = CMsgBoxSeam::Show(
            this, {QMessageBox::Question, QString::fromUtf8("同名库文件警告"),
                   QString::fromUtf8("库文件已经存在，是否覆盖?"), QMessageBox::Yes | QMessageBox::No});
        if (answer != QMessageBox::Yes)
            return;
    }
    // The header goes into a copy. Putting it into funRecords would shift the records against the
    // list rows and add another header with each install.
    QList<TExtLibFunUnit> all = funRecords;
    all.prepend(TExtLibFunUnit{version, description});
    // The library is written anew and replaces the old file only when complete.
    if (!CScptExtLibUtil(nullptr).SaveAsLibFunList(path, all, true)) {
        LogErr(QString::fromUtf8("库文件写入失败：") + path);
        return;
    }
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(false, QString::fromUtf8("库安装完成"));
}
