// Watch list, watch values, global writes and the conditional breakpoint of the debug run.
#include "toolsviewdebug.h"

#include "changevarvalue.h"
#include "codetext.h"
#include "log.h"
#include "menukeys.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellseam.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
// Keeps up to 16 script variable names in column 0 of a table, sends them as one comma-joined list
// and writes the values that come back into column 1. Edits, drops, deletions and the refresh
// entry meet in EmitWatchVarList, which rebuilds the list from the table. UpdateScptSts matches
// values to rows by position alone, so row order, the sent list and watchCount have to agree. The
// condition field is parsed here and then handed to the runtime, as is a new value for a global;
// results go to the toolkit's log.
const char* kTableStyle = "font: 75 11pt \"微软雅黑\";border: 1px solid rgb(100,100,100);"
                          "background-color: rgb(240, 240, 240);";
const char* kHeaderStyle = "font: 75 11pt \"微软雅黑\";border: 1px solid rgb(100,100,100);background:skyblue;"
                           "background-color: rgb(240, 240, 240);";
} // namespace

CToolsViewDebug::CToolsViewDebug(QWidget* parent) : CToolsViewParent(parent) {
    menu = new QMenu(this);
    watchTable = new QTableWidget(0, 2, this);
    watchTable->setObjectName("watchTable");
    watchTable->setHorizontalHeaderLabels({"变量", "值"});
    QFont headerFont = watchTable->horizontalHeader()->font();
    headerFont.setBold(true);
    watchTable->horizontalHeader()->setFont(headerFont);
    watchTable->horizontalHeader()->setStretchLastSection(true);
    watchTable->setStyleSheet(kTableStyle);
    watchTable->horizontalHeader()->setStyleSheet(kHeaderStyle);
    // cellChanged fires for writes by the program as well as for user edits, so the methods that
    // write cells block the table's signals meanwhile.
    connect(watchTable, &QTableWidget::cellChanged, this, &CToolsViewDebug::cellChanged);

    setButton = new QPushButton("设置", this);
    setButton->setObjectName("setButton");
    auto* clrButton = new QPushButton("取消", this);
    clrButton->setObjectName("clrButton");
    condEdit = new QLineEdit(this);
    condEdit->setObjectName("condEdit");
    connect(setButton, &QPushButton::clicked, this, &CToolsViewDebug::CheckCdtBpClicked);
    connect(clrButton, &QPushButton::clicked, this, &CToolsViewDebug::CheckCdtBpClrClicked);
    connect(condEdit, &QLineEdit::textChanged, this, &CToolsViewDebug::checkCondition);

    auto* tableLayout = new QVBoxLayout;
    tableLayout->setContentsMargins(1, 1, 1, 1);
    tableLayout->setSpacing(1);
    tableLayout->addWidget(watchTable);
    auto* condBox = new QGroupBox("条件断点", this);
    auto* condRow = new QHBoxLayout(condBox);
    condRow->addWidget(setButton);
    condRow->addWidget(clrButton);
    condRow->addWidget(new QLabel("条件:", condBox));
    condRow->addWidget(condEdit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(tableLayout);
    main->addWidget(condBox);

    connect(menu->addAction("刷新"), &QAction::triggered, this, &CToolsViewDebug::WatchVarUpdate);
    menu->addSeparator();
    connect(menu->addAction("清除所有变量"), &QAction::triggered, this, &CToolsViewDebug::WatchVarRemoveAll);
    connect(menu->addAction("删除变量"), &QAction::triggered, this, &CToolsViewDebug::WatchVarDel);
    connect(menu->addAction("增加变量"), &QAction::triggered, this, &CToolsViewDebug::WatchVarAdd);
    menu->addSeparator();
    connect(menu->addAction("修改全局变量值..."), &QAction::triggered, this,
            &CToolsViewDebug::EditGlobalValue);
    // Without this the widget gets no drag or drop events, and dropEvent could not add names.
    setAcceptDrops(true);
}

QString CToolsViewDebug::GetCaption() {
    return "调试";
}

void CToolsViewDebug::LogError(const QString& text) {
    if (toolkit && toolkit->log)
        toolkit->log->AddLog(true, text);
}

// Trims the text and keeps what stands before the first cut character, so "speed.x (1)" becomes
// "speed". Square brackets pass through for NormalizeWatchName to handle. Text that starts with a
// cut character gives an empty result.
QString CToolsViewDebug::CleanWatchName(const QString& name) {
    static const QRegularExpression cut("[ ().@/`~]");
    QString text = name.trimmed();
    const int at = text.indexOf(cut);
    if (at >= 0)
        text = text.left(at);
    return text.trimmed();
}

// Turns an array element into the form used in the list: "pos[5]" gives open 3 and index 5, hence
// "pos005[". A name without a closing bracket comes back trimmed only. A bracket with no name
// before it, or an index of 1000 and above, which three digits cannot hold, gives an empty result.
QString CToolsViewDebug::NormalizeWatchName(const QString& name) {
    QString text = name.trimmed();
    if (text.endsWith(']')) {
        const int open = text.lastIndexOf('[');
        if (open <= 0)
            return QString();
        const int index = text.mid(open + 1, text.size() - open - 2).toInt();
        if (index >= 1000)
            return QString();
        text = text.left(open) + QString::asprintf("%.3d[", index);
    }
    return text.trimmed();
}

// Joins the usable names in row order and in lower case; a row with a blank or rejected name adds
// nothing, not even a comma.
QString CToolsViewDebug::BuildWatchList() const {
    QStringList names;
    for (int row = 0; row < watchTable->rowCount(); ++row) {
        const QTableWidgetItem* item = watchTable->item(row, 0);
        const QString cleaned = CleanWatchName(item ? item->text().toLower() : QString());
        const QString name = cleaned.isEmpty() ? QString() : NormalizeWatchName(cleaned);
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(",");
}

void CToolsViewDebug::EmitWatchVarList() {
    watchList = BuildWatchList();
    if (watchList.isEmpty())
        return;
    // A list the controller's packet cannot hold would be cut short there; refuse it whole instead.
    if (watchList.toLatin1().size() > kMaxWatchListBytes) {
        LogError("观察变量列表过长");
        return;
    }
    emit WatchVarChanged(watchList);
}

void CToolsViewDebug::WatchVarAdd() {
    if (watchCount >= kMaxWatch) {
        LogError("最多只允许观察16个变量");
        return;
    }
    ++watchCount;
    // The new row holds no item yet, so cellChanged does not fire and nothing is sent until a name
    // is typed.
    watchTable->setRowCount(watchCount);
}

void CToolsViewDebug::AddWatchVar(QString name) {
    if (watchCount >= kMaxWatch) {
        LogError("最多只允许观察16个变量");
        return;
    }
    const QString cleaned = CleanWatchName(name);
    if (cleaned.isEmpty())
        return;
    for (int row = 0; row < watchTable->rowCount(); ++row) {
        const QTableWidgetItem* item = watchTable->item(row, 0);
        // Both sides are cleaned and lower-cased, so "Speed" is a duplicate of "speed"; the table
        // still shows a name as it was dropped.
        if (CleanWatchName(item ? item->text().toLower() : QString()) == cleaned.toLower()) {
            LogError("变量已经存在");
            return;
        }
    }
    {
        // Unblocked, setItem would run cellChanged and send the list once before watchCount is
        // raised.
        const QSignalBlocker block(watchTable);
        watchTable->setRowCount(watchCount + 1);
        watchTable->setItem(watchCount, 0, new QTableWidgetItem(cleaned));
    }
    ++watchCount;
    EmitWatchVarList();
    // The first name added while editName is empty becomes the default of the value dialog.
    if (editName.isEmpty())
        editName = cleaned;
}

void CToolsViewDebug::cellChanged(int row, int column) {
    // Column 1 holds values, which are not part of the list.
    if (column != 0)
        return;
    QTableWidgetItem* item = watchTable->item(row, 0);
    if (!item)
        return;
    const QString cleaned = CleanWatchName(item->text());
    {
        // Writing the cleaned text back would otherwise call this slot again from within itself.
        const QSignalBlocker block(watchTable);
        if (cleaned.isEmpty()) {
            LogError("不是有效的变量名");
            item->setText(QString());
        } else {
            item->setText(cleaned);
        }
    }
    EmitWatchVarList();
}

void CToolsViewDebug::WatchVarDel() {
    QSet<int> rows;
    for (const QTableWidgetItem* item : watchTable->selectedItems())
        rows.insert(item->row());
    // selectedItems leaves out cells that hold no item, such as a fresh row from WatchVarAdd; the
    // selected indexes include them.
    for (const QModelIndex& index : watchTable->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.isEmpty())
        return;
    QList<int> ordered = rows.values();
    // Removing from the bottom up keeps the remaining numbers right: with rows 1 and 3 chosen,
    // taking 1 first would move row 3 to 2.
    std::sort(ordered.begin(), ordered.end(), std::greater<int>());
    for (int row : ordered)
        watchTable->removeRow(row);
    watchCount = watchTable->rowCount();
    EmitWatchVarList();
}

void CToolsViewDebug::WatchVarRemoveAll() {
    watchTable->setRowCount(0);
    watchCount = 0;
    EmitWatchVarList();
}

void CToolsViewDebug::WatchVarUpdate() {
    EmitWatchVarList();
}

// The watch text holds one value per name, in list order. With watchCount 3 and the text
// "5,nil,7", rows 0 and 2 get 5 and 7 while row 1 keeps what it showed before.
void CToolsViewDebug::UpdateScptSts(TScptSts& sts) {
    if (sts.watchLen < 1 || sts.watchLen > 511)
        return;
    // The search for the NUL is bounded by the array, so text without one is not read past its
    // end.
    const QString text = QString::fromUtf8(sts.text, int(qstrnlen(sts.text, sizeof sts.text)));
    // Empty fields are kept, since dropping one would move the later values to the wrong rows.
    const QStringList parts = text.split(',', Qt::KeepEmptyParts);
    // With a different number of fields no value can be matched to its row, so the whole record is
    // skipped.
    if (parts.size() != watchCount)
        return;
    const QSignalBlocker block(watchTable);
    for (int row = 0; row < watchCount; ++row) {
        if (parts[row] == "nil")
            continue;
        // A local whose function has returned: its last value is no longer current.
        const QString value = parts[row] == SCPTITF_WATCH_OUT_OF_SCOPE ? QString("不在作用域内") : parts[row];
        QTableWidgetItem* item = watchTable->item(row, 1);
        if (item)
            item->setText(value);
        else
            watchTable->setItem(row, 1, new QTableWidgetItem(value));
    }
}

void CToolsViewDebug::EditGlobalValue() {
    const QList<QTableWidgetItem*> selected = watchTable->selectedItems();
    if (!selected.isEmpty())
        editName = selected.first()->text();
    CChangeVarValue dlg(this);
    dlg.setWindowTitle("修改变量值");
    dlg.SetToolkit(toolkit);
    dlg.SetVarValue(editName, editValue);
    if (CShellModal::Exec(&dlg) != QDialog::Accepted)
        return;
    // The dialog's entries are taken over only after it was accepted; they also prefill the next
    // call.
    dlg.GetVarValue(editName, editValue);
    if (!toolkit || !toolkit->runTime)
        return;
    // The pointers passed to the runtime reach into these local arrays, so they have to live until
    // the call returns. The name is lower-cased like those in the watch list; the value keeps its
    // case.
    QByteArray name = editName.toLower().toLatin1();
    QByteArray value = editValue.toLatin1();
    const short r = toolkit->runTime->Scpt_SetGlobalVarValue(name.data(), value.data());
    if (r != 0)
        LogError("修改变量值错误：" + CodeText(r));
}

void CToolsViewDebug::checkCondition(QString) {}

// Reads name, operator and number after lower-casing and dropping spaces. The operator codes are 1
// for ~=, 2 for ==, 3 for >, 4 for >=, 5 for < and 6 for <=. "Count >= 10" becomes "count>=10":
// the name ends at 5, the code is 4 and the value 10. Apart from the short-text case, an early
// return leaves valid false.
CToolsViewDebug::Condition CToolsViewDebug::ParseCondition(const QString& input) {
    Condition c;
    QString text = input.toLower().trimmed();
    text.remove(' ');
    // Two characters or fewer count as no condition: valid, with an empty name and code 0, the
    // same arguments that CheckCdtBpClrClicked passes.
    if (text.size() <= 2) {
        c.valid = true;
        return c;
    }
    int at = 0;
    while (at < text.size()) {
        const QChar ch = text[at];
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || ch == '_'))
            break;
        ++at;
    }
    if (at == text.size())
        return c;
    // Operator and value need at least two characters together, which also keeps text[at + 1]
    // within the string.
    if (text.mid(at).trimmed().size() < 2)
        return c;
    const QChar op = text[at];
    const QChar next = text[at + 1];
    int opLen = 1;
    if (op == '~' || op == '=') {
        if (next != '=')
            return c;
        c.op = op == '~' ? 1 : 2;
        opLen = 2;
    } else if (op == '>' || op == '<') {
        const short base = op == '>' ? 3 : 5;
        c.op = next == '=' ? short(base + 1) : base;
        opLen = next == '=' ? 2 : 1;
    } else {
        return c;
    }
    bool ok = false;
    c.value = text.mid(at + opLen).toDouble(&ok);
    // The code was set before the number was read, so it is reset here; "a>=" ends this way
    // because an empty text is no number.
    if (!ok) {
        c.op = 0;
        c.value = 0.0;
        return c;
    }
    c.name = text.left(at);
    c.valid = true;
    return c;
}

void CToolsViewDebug::CheckCdtBpClicked() {
    const Condition c = ParseCondition(condEdit->text());
    if (!c.valid) {
        LogError("条件输入错误");
        return;
    }
    if (!toolkit || !toolkit->runTime)
        return;
    const short r = toolkit->runTime->Scpt_SetConditionBP(c.name, c.op, c.value);
    if (r != 0)
        toolkit->log->AddLog(QString("设置条件断点错误"), int(r));
    else
        toolkit->log->AddLog(QString("设置条件断点成功"));
}

// An empty name with code 0 cancels the condition in the runtime; the text in the field stays and
// can be set again.
void CToolsViewDebug::CheckCdtBpClrClicked() {
    if (!toolkit || !toolkit->runTime)
        return;
    const short r = toolkit->runTime->Scpt_SetConditionBP(QString(), 0, 0.0);
    if (r != 0)
        toolkit->log->AddLog(QString("条件断点错误"), int(r));
    else
        toolkit->log->AddLog(QString("取消条件断点成功"));
}

void CToolsViewDebug::contextMenuEvent(QContextMenuEvent* event) {
    GiveMnemonics(menu);
    menu->exec(QCursor::pos());
    event->accept();
}

// Qt delivers a drop only after the drag was accepted, so a drag without text never reaches
// dropEvent.
void CToolsViewDebug::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void CToolsViewDebug::dropEvent(QDropEvent* event) {
    // Going through AddWatchVar applies the limit, the name cleaning and the duplicate check to
    // dropped text too.
    if (event->mimeData()->hasText())
        AddWatchVar(event->mimeData()->text());
}
