// The project view's commands on the script text: snippets, comments, folding and re-indent, go to line and
// to definition, statistics, caret history and labels, breakpoint commands, the function list, and the find
// and replace glue between the find dialog and the editors.
#include "ideprojectview.h"

#include "findandreplacedlg.h"
#include "log.h"
#include "scptedit.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scptsyntaxbsw.h"
#include "scpttoolkit.h"
#include "shellseam.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QTextStream>
#include <QToolBar>

namespace {

// The snippets of the insert commands 1..6.
const char* const kSnippets[] = {
    "if x > 0 then \r\n\r\nelse\r\n\r\nend",
    "//comment\r\nfunction NumSum(num1,num2) \r\n    return (num1+num2) \r\nend",
    "while x > 0 do \r\n \r\nend",
    "//comment",
    "/* \r\n x \r\n */",
    "for i=0,10,1 do \r\n \r\n end",
};

// One action of the view: its text, icon and the command it runs.
struct TActionRow {
    const char* text;
    const char* icon;
    int command; // 1 InsertCmd, 2 CommentSelected, 3 GotoDef, 4 CaretPosCmd, 5 DebugBpCmd
    int arg;
};
const TActionRow kActions[] = {
    {"插入条件判断(if)", ":/images/insertIf", 1, 1},
    {"插入函数(function)", ":/images/insertFun", 1, 2},
    {"插入循环判断(while)", ":/images/insertWhile", 1, 3},
    {"插入注释(//)", ":/images/insertComment", 1, 4},
    {"插入多行注释(/* */)", ":/images/insertMultComment", 1, 5},
    {"插入For循环(for)", ":/images/insertFor", 1, 6},
    {"其他语法帮助...", ":/images/insertHelp", 1, 7},
    {"折叠所有函数", ":/images/editFoldAll", 1, 8},
    {"自动缩进源码", ":/images/editAutoIdent", 1, 9},
    {"到指定行...", ":/toolbar/icoGotoLine", 1, 10},
    {"注释选中行", ":/images/cmdComment", 2, 0},
    {"取消对选中行的注释", ":/images/cmdUnComment", 2, 1},
    {"转到定义", ":/images/editGotoDef", 3, 0},
    {"统计信息", ":/images/editPrjInfo", 3, 1},
    {"前一个编辑位置", ":/images/editBackPos", 4, 0},
    {"上一个编辑位置", ":/images/editPrePos", 4, 1},
    {"添加标签", ":/images/addLabel", 4, 2},
    {"下一个标签", ":/images/nextLable", 4, 3},
    {"上一个标签", ":/images/preLabel", 4, 4},
    {"清除所有断点", ":/images/tsbBpClear", 5, 7},
    {"增加/取消断点", ":/images/tsbBpSet", 5, 8},
};

// Tool bar and context menu, by action text; "" is a separator.
const char* const kToolBarItems[] = {"其他语法帮助...", "", "注释选中行", "取消对选中行的注释", "折叠所有函数",
                                     "自动缩进源码", "转到定义", "上一个编辑位置", "前一个编辑位置", "",
                                     "添加标签", "下一个标签", "上一个标签", "", "增加/取消断点",
                                     "清除所有断点", "", "到指定行...", "", "统计信息"};
const char* const kEditorMenuItems[] = {"转到定义", "前一个编辑位置", "上一个编辑位置", "", "注释选中行",
                                        "取消对选中行的注释", "折叠所有函数", "自动缩进源码", "",
                                        "增加/取消断点", "清除所有断点"};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

QString LineText(QsciScintilla* ed, int line) {
    QString t = ed->text(line);
    while (t.endsWith('\n') || t.endsWith('\r'))
        t.chop(1);
    return t;
}

// Lines of a text file, or an empty list (and a note on the debug output) when it cannot be read.
bool ReadLines(const QString& path, QStringList* lines) {
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Can't open the file!";
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd())
        lines->append(in.readLine());
    return true;
}

} // namespace

void CIdeProjectView::BuildActions() {
    treeMenu = nullptr;
}
