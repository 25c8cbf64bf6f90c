// The project view's commands on the script text: snippets, comments, folding and re-indent, go to line and
// to definition, statistics, caret history and labels, breakpoint commands, the function list, and the find
// and replace glue between the find dialog and the editors.
#include "ideprojectview.h"

#include "findandreplacedlg.h"
#include "log.h"
#include "menukeys.h"
#include "scptedit.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scptsyntaxbsw.h"
#include "scpttoolkit.h"
#include "shellpaths.h"
#include "shellseam.h"
#include "sourcecodec.h"
#include "kvicon.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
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
    // Also the key by which kToolBarItems and kEditorMenuItems find the action, so a changed text
    // must be changed there letter for letter as well.
    const char* text;
    const char* icon;
    int command; // 1 InsertCmd, 2 CommentSelected, 3 GotoDef, 4 CaretPosCmd, 5 DebugBpCmd
    // Handed to the command as its number; for CommentSelected 0 comments and anything else
    // uncomments.
    int arg;
};
// The two breakpoint rows use commands 7 and 8 of DebugBpCmd; its commands 9 to 11 have no action
// here.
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
const char* const kToolBarItems[] = {"其他语法帮助...",
                                     "",
                                     "注释选中行",
                                     "取消对选中行的注释",
                                     "折叠所有函数",
                                     "自动缩进源码",
                                     "转到定义",
                                     "上一个编辑位置",
                                     "前一个编辑位置",
                                     "",
                                     "添加标签",
                                     "下一个标签",
                                     "上一个标签",
                                     "",
                                     "增加/取消断点",
                                     "清除所有断点",
                                     "",
                                     "到指定行...",
                                     "",
                                     "统计信息"};
const char* const kEditorMenuItems[] = {"转到定义",   "前一个编辑位置",     "上一个编辑位置", "",
                                        "注释选中行", "取消对选中行的注释", "折叠所有函数",   "自动缩进源码",
                                        "",           "增加/取消断点",      "清除所有断点"};

// isLetterOrNumber follows Unicode, so Chinese characters count as part of a word too.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// QScintilla returns a line together with its line end, be it \n or \r\n. With that cut off,
// size() is the column just before the line end, which CommentSelected relies on to leave line
// breaks alone.
QString LineText(QsciScintilla* ed, int line) {
    QString t = ed->text(line);
    while (t.endsWith('\n') || t.endsWith('\r'))
        t.chop(1);
    return t;
}

} // namespace

// Creates every action once and then places the same objects on the tool bar and in the context
// menu, so that a change to one shows in both. The hash is needed only while building; the view
// owns the actions.
void CIdeProjectView::BuildCommandActions() {
    QHash<QString, QAction*> byText;
    for (const TActionRow& row : kActions) {
        auto* action = new QAction(KvIcon(QString::fromLatin1(row.icon)), QString::fromUtf8(row.text), this);
        byText.insert(action->text(), action);
        // Captured by value, since the lambdas run long after this loop has ended.
        const int arg = row.arg;
        switch (row.command) {
        case 1:
            connect(action, &QAction::triggered, this, [this, arg] { InsertCmd(arg); });
            break;
        case 2:
            connect(action, &QAction::triggered, this, [this, arg] { CommentSelected(arg != 0); });
            break;
        case 3:
            connect(action, &QAction::triggered, this, [this, arg] { GotoDef(arg); });
            break;
        case 4:
            connect(action, &QAction::triggered, this, [this, arg] { CaretPosCmd(arg); });
            break;
        // Takes every number other than 1 to 4, so a new kind of command needs its own case above
        // or its actions would run DebugBpCmd.
        default:
            connect(action, &QAction::triggered, this, [this, arg] { DebugBpCmd(arg); });
            break;
        }
    }
    toolBar = new QToolBar(this);
    toolBar->setObjectName("editorToolBar");
    toolBar->setOrientation(Qt::Vertical);
    toolBar->setIconSize(QSize(28, 28));
    toolBar->setFloatable(true);
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea | Qt::RightToolBarArea);
    toolBar->setStyleSheet(QString::fromUtf8("font: 75 11pt \"微软雅黑\";border: 0px solid rgb(0, 0, 0);"
                                             "background-color: rgb(202, 202, 202);"));
    for (const char* item : kToolBarItems) {
        if (*item)
            toolBar->addAction(byText.value(QString::fromUtf8(item)));
        else
            toolBar->addSeparator();
    }
    // Go to line on the usual key; the tool tip shows it.
    QAction* gotoLine = byText.value(QStringLiteral("到指定行..."));
    // A shortcut works only for an action that sits on a widget. This one is on the tool bar but
    // not in the editor menu, so taking it out of kToolBarItems would also disable the key.
    gotoLine->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    gotoLine->setToolTip(QStringLiteral("到指定行 (Ctrl+G)"));
    editorMenu = new QMenu(this);
    for (const char* item : kEditorMenuItems) {
        if (*item)
            editorMenu->addAction(byText.value(QString::fromUtf8(item)));
        else
            editorMenu->addSeparator();
    }
    GiveMnemonics(editorMenu);
}

// Commands 1 to 6 only choose a snippet, which is inserted at the end; 7 to 10 do their work in
// their branch and leave it empty. Unknown numbers change nothing.
void CIdeProjectView::InsertCmd(int cfgType) {
    CScptEdit* ed = curEditor;
    QString snippet;
    // Groups the edits of a command, such as a re-indent of the whole text, into one undo step. No
    // branch may return early, or the group would stay open.
    ed->beginUndoAction();
    if (cfgType >= 1 && cfgType <= 6) {
        snippet = QString::fromUtf8(kSnippets[cfgType - 1]);
    } else if (cfgType == 7) {
        CScptSyntaxBsw browser(nullptr);
        browser.setWindowTitle(QString::fromUtf8("语法浏览器"));
        const QString appDir = toolkit && toolkit->env ? toolkit->env->shareDir : QString();
        const QString file = ShellPath(appDir, "template\\syntax.tmp");
        const KvRead r = browser.LoadSyntaxFile(file);
        // A missing syntax file is passed over silently; other read failures are logged, and the
        // browser opens in either case.
        if (r != KvRead::Ok && r != KvRead::Missing) // an empty browser still opens
            LogError(KvUnreadableText(QStringLiteral("语法文件"), file, r));
        CShellModal::Exec(&browser);
    } else if (cfgType == 8) {
        // In QScintilla this is a toggle: if any line is folded, everything is unfolded instead.
        // The false restricts folding to the top level.
        ed->foldAll(false);
    } else if (cfgType == 9) {
        ed->reindentAll(1);
    } else if (cfgType == 10) {
        bool ok = false;
        const QString text = AskText(QStringLiteral("Input Dialog"), QString::fromUtf8("请输入行号..."),
                                     QString::number(lineJump), &ok);
        // Text that is not a number gives 0 and is refused by the n > 0 test, like zero and
        // negative entries.
        const int n = text.trimmed().toInt();
        if (ok && n > 0) {
            // Becomes the suggestion in the next prompt; a cancelled or refused entry leaves the
            // former number.
            lineJump = n;
            const int top = qMax(n - 20, 0);
            ed->setFirstVisibleLine(top);
            ed->setCursorPosition(top, 0);
        }
    }
    if (!snippet.isEmpty())
        ed->insert(snippet);
    ed->endUndoAction();
}

void CIdeProjectView::InsertText(const QString& txt) {
    curEditor->beginUndoAction();
    curEditor->insert(txt);
    curEditor->endUndoAction();
}

void CIdeProjectView::CommentSelected(bool unCommentFlag) {
    CScptEdit* ed = curEditor;
    int first = 0, last = 0, index = 0, lastIndex = 0;
    // A selection of blanks alone counts as none, and the caret's line is used instead. The range
    // is read before the loop because uncommenting a line moves the selection.
    if (!ed->selectedText().trimmed().isEmpty()) {
        ed->getSelection(&first, &index, &last, &lastIndex);
    } else {
        ed->getCursorPosition(&first, &index);
        last = first;
    }
    ed->beginUndoAction();
    // Both end lines are included, even if the selection stops at column 0 of the last one.
    for (int line = first; line <= last && line < ed->lines(); ++line) {
        const QString text = LineText(ed, line);
        const QString trimmed = text.trimmed();
        if (!unCommentFlag) {
            // The marks go in front of the first visible character, so the indentation stays: "
            // x = 1" becomes "    //x = 1". Blank lines are skipped, as they have no such
            // character.
            if (!trimmed.isEmpty())
                ed->insertAt("//", line, text.indexOf(trimmed.at(0)));
        } else if (trimmed.startsWith("//")) {
            // Only the first pair of slashes goes, so "////x" becomes "//x" and a line commented
            // twice needs two passes. The selection ends before the line end, which keeps the line
            // from merging with the next.
            QString changed = text;
            changed.remove(changed.indexOf("//"), 2);
            ed->setSelection(line, 0, line, text.size());
            ed->replaceSelectedText(changed);
        }
    }
    ed->endUndoAction();
}

void CIdeProjectView::JumpTo(int fileIdx, int line) {
    OpenSorFile(fileIdx);
    // If the file could not be shown, curEditor still belongs to another source, and moving its
    // caret would land in the wrong text.
    if (curFile != fileIdx)
        return;
    curEditor->setFirstVisibleLine(line);
    curEditor->setCursorPosition(line, 0);
}

void CIdeProjectView::GotoDef(int cmd) {
    if (!project)
        return;
    // Command 1 counts lines in the files on disk, so unsaved edits are not included.
    if (cmd == 1) {
        int total = 0;
        for (int i = 0; i < project->sorList->size(); ++i) {
            QStringList lines;
            KvReadSourceLines(SourcePath(i), &lines);
            total += lines.size();
        }
        if (toolkit && toolkit->log)
            toolkit->log->AddOutput(
                QString::fromUtf8("文件数:%1  代码总行数: %2").arg(project->sorList->size()).arg(total));
        return;
    }
    // Command 0 looks for the definition by plain text matching, not by parsing. It first judges
    // from the caret's line whether the word is a function or a variable, then scans the sources
    // for a line that looks like its definition.
    if (cmd != 0)
        return;
    const QString word = WordAtCaret();
    if (word.isEmpty())
        return;
    int line = 0, index = 0;
    curEditor->getCursorPosition(&line, &index);
    const QString text = LineText(curEditor, line);
    int pos = qBound(0, index, text.size());
    // Moves to the end of the word, so that the result does not depend on where in the word the
    // caret stands.
    while (pos < text.size() && IsWordChar(text[pos]))
        ++pos;
    bool isFunction = false;
    // An opening bracket before the next word means a call. In "foo (x)" the blank is skipped and
    // the bracket found; in "foo = bar(1)" the scan stops at the b, so foo is treated as a
    // variable.
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '(') {
            isFunction = true;
            break;
        }
        if (IsWordChar(text[pos]))
            break;
    }
    // Files are searched in project order, each from the top, and the first hit ends the search.
    // The text comes from disk, so line numbers match the editor only as far as it has no unsaved
    // changes.
    for (int file = 0; file < project->sorList->size(); ++file) {
        QStringList lines;
        if (!KvReadSourceLines(SourcePath(file), &lines))
            continue;
        for (int l = 0; l < lines.size(); ++l) {
            const QString s = lines[l].trimmed().toLower();
            bool match;
            // A function needs the keyword, a bracket and the word on one line. The keyword is
            // removed first so that it cannot itself satisfy the search for the word. A variable
            // needs "local", the word and an equals sign, so a bare "local x" is not found.
            if (isFunction) {
                const QString rest = QString(s).remove("function").trimmed();
                match = s.contains("function") && rest.contains('(') && rest.contains(word);
            } else {
                match = s.contains("local") && s.contains(word) && s.contains('=');
            }
            if (match) {
                JumpTo(file, l);
                return;
            }
        }
    }
}

void CIdeProjectView::EditorCursorPositionChanged(int line, int index) {
    posBox->setText(QStringLiteral("(%1,%2)").arg(line + 1).arg(index));
    if (caretIndex >= 0 && caretHistory[caretIndex].tag == kCaretTag &&
        caretHistory[caretIndex].fileIdx == curFile && caretHistory[caretIndex].line == line)
        return; // already where the history stands (a history step lands here too)
    if (caretIndex < 0) {
        caretIndex = 0;
    } else {
        const TCaretPos& e = caretHistory[caretIndex];
        if (caretIndex > 0 && e.fileIdx == curFile && qAbs(e.line - line) < 5)
            return;
        // The history is a ring: after entry 15 it goes on at 0 and overwrites what stood there.
        caretIndex = (caretIndex + 1) % kCaretHistory;
    }
    caretHistory[caretIndex] = TCaretPos{kCaretTag, qint16(curFile), qint16(line)};
}

void CIdeProjectView::CaretPosCmd(int cmd) {
    if (cmd == 0 || cmd == 1) {
        // Stepping does not wrap: back stops at 0 and forward at the last slot. With an empty
        // history, caretIndex is -1 and both commands arrive at entry 0, whose tag then refuses
        // the jump.
        const int target = cmd == 0 ? caretIndex + 1 : qMax(caretIndex - 1, 0);
        if (target >= kCaretHistory || target < 0 || caretHistory[target].tag != kCaretTag)
            return;
        // Set before the jump, so that EditorCursorPositionChanged finds the history already at
        // this line and does not record the step as a new position.
        caretIndex = target;
        JumpTo(caretHistory[target].fileIdx, caretHistory[target].line);
    } else if (cmd == 2) {
        if (!project || curFile < 0)
            return;
        int line = 0, index = 0;
        curEditor->getCursorPosition(&line, &index);
        emit signalAddLabel(curFile, line, project->sorList->value(curFile),
                            LineText(curEditor, line).trimmed());
    } else if (cmd == 3) {
        // The second value is the direction, 1 for the next label and -1 for the previous; the
        // labels themselves are kept by the receiver.
        emit signalOpLabel(0, 1);
    } else if (cmd == 4) {
        emit signalOpLabel(0, -1);
    }
}

void CIdeProjectView::DebugBpCmd(int bpCmd) {
    CScptRunTime* rt = toolkit ? toolkit->runTime : nullptr;
    // Sends one command to the runtime and reports success. Without a runtime it returns false and
    // logs nothing; a non-null rt implies a toolkit, so only the log needs a check.
    auto control = [&](short cmd, const char* failText) -> bool {
        if (!rt)
            return false;
        const short r = rt->Scpt_RunControl(cmd, 0, 0);
        if (r != 0 && toolkit->log)
            toolkit->log->AddLog(QString::fromUtf8(failText), r);
        return r == 0;
    };
    switch (bpCmd) {
    case 7:
        // The view's own breakpoints go first and whatever the runtime answers, so they can also
        // be cleared without a runtime.
        SyncBreakPoints(2);
        control(11, "断点命令错误...");
        break;
    case 8: {
        int line = 0, index = 0;
        curEditor->getCursorPosition(&line, &index);
        // Line indexes start at 0, so the first line of a file takes no breakpoint from this
        // command.
        if (project && line > 0)
            ToggleBreakPoint(line);
        break;
    }
    case 9:
        control(9, "断点命令错误...");
        break;
    case 10:
        control(10, "断点命令错误...");
        break;
    case 11:
        // The breakpoints are sent one by one, and only once the runtime has accepted command 11.
        if (control(11, "断点下载错误...") && project) {
            QString msg;
            for (const TCodeBreakPoint& b : bpList)
                project->DbgSetBp(b.fileIdx, b.lineIdx, &msg, toolkit);
        }
        break;
    default:
        break;
    }
}

void CIdeProjectView::FillFunctionList() {
    const QSignalBlocker block(funCombo); // the refill's own index changes scroll nothing
    funCombo->clear();
    // Reads the editor, so unsaved functions are listed too. Any line containing the word counts,
    // and its number is kept as item data for FunctionListSelectChange.
    for (int l = 0; l < curEditor->lines(); ++l) {
        const QString text = LineText(curEditor, l);
        if (text.contains("function"))
            funCombo->addItem(text.trimmed(), l);
    }
    // 2 lets the next selection through; a lower value makes FunctionListSelectChange swallow
    // changes until the count gets there.
    funListSkip = 2;
}

void CIdeProjectView::FunctionListSelectChange(int index) {
    if (funListSkip < 2) {
        ++funListSkip;
        return;
    }
    // A combo box reports -1 when it has no current item.
    if (index < 0)
        return;
    const int line = funCombo->itemData(index, Qt::UserRole).toInt();
    // The text may have become shorter since the list was filled, so an old line number is checked
    // first. Only the view scrolls; the caret stays.
    if (line < curEditor->lines())
        curEditor->setFirstVisibleLine(line);
}

void CIdeProjectView::Find(const QString& str, Qt::CaseSensitivity cs) {
    // The two -1 start the search at the caret. As a hit leaves the caret behind it, repeated
    // calls walk from hit to hit and wrap round at the end of the text.
    curEditor->findFirst(str, false, cs != Qt::CaseInsensitive, false, true, true, -1, -1, true, false);
}

void CIdeProjectView::TextFindNextSelect() {
    curEditor->findFirst(curEditor->selectedText(), false, false, false, true, true);
}

// Searches the sources on disk, so unsaved edits are not seen. An empty str fits every line.
void CIdeProjectView::FindAll(const QString& str, Qt::CaseSensitivity cs) {
    findResults.clear();
    if (project) {
        const bool noCase = cs == Qt::CaseInsensitive;
        const QString needle = noCase ? str.toLower() : str;
        for (int file = 0; file < project->sorList->size(); ++file) {
            QStringList lines;
            KvReadSourceLines(SourcePath(file), &lines);
            for (int l = 0; l < lines.size(); ++l) {
                QString s = lines[l].trimmed();
                if (noCase)
                    s = s.toLower();
                // One result per line, however many hits it holds. Line numbers count from 0, and
                // the kept text is trimmed and, in a search that ignores case, lower-cased.
                if (s.contains(needle))
                    findResults.append(TCodeBreakPoint{file, l, QString(), s});
            }
        }
    }
    // Sent even without a project or a hit, so that receivers drop the results of the previous
    // search.
    emit signalFdResListChanged(&findResults);
}

// Does not search: it replaces the match that the last Find left selected, which is why PrjReplace
// connects Find as well.
void CIdeProjectView::RelaceText(const QString&, Qt::CaseSensitivity, const QString& replaceStr) {
    curEditor->beginUndoAction();
    curEditor->replace(replaceStr);
    curEditor->endUndoAction();
}

void CIdeProjectView::RelaceTextAll(const QString& str, Qt::CaseSensitivity cs, const QString& replaceStr) {
    if (str.isEmpty())
        return; // an empty pattern matches everywhere and would never end
    curEditor->beginUndoAction();
    // Starts at the top of the text, so matches above the caret are replaced too.
    curEditor->setSelection(0, 0, 0, 0);
    // Wrapping is off, and that is what ends the loop: with it, replacing "a" by "ab" would come
    // round to its own results again and again.
    while (curEditor->findFirst(str, false, cs == Qt::CaseSensitive, false, false, true, -1, -1, true, false))
        curEditor->replace(replaceStr);
    curEditor->endUndoAction();
}

void CIdeProjectView::PrjFind() {
    // Searching and replacing share one dialog; the flag picks the mode and the selected text is
    // passed along as the starting pattern.
    findDlg->InitUi(false, curEditor->selectedText());
    // One connection per pair however often the dialog is opened: each click searches once.
    connect(findDlg, SIGNAL(findNext(QString, Qt::CaseSensitivity)), this,
            SLOT(Find(QString, Qt::CaseSensitivity)), Qt::UniqueConnection);
    connect(findDlg, SIGNAL(findNextAll(QString, Qt::CaseSensitivity)), this,
            SLOT(FindAll(QString, Qt::CaseSensitivity)), Qt::UniqueConnection);
    findDlg->show();
}

void CIdeProjectView::PrjReplace() {
    findDlg->InitUi(true, curEditor->selectedText());
    // The same pair as in PrjFind. The unique connection also covers a dialog opened first for
    // finding and later for replacing, where a plain one would make each click search twice.
    connect(findDlg, SIGNAL(findNext(QString, Qt::CaseSensitivity)), this,
            SLOT(Find(QString, Qt::CaseSensitivity)), Qt::UniqueConnection);
    connect(findDlg, SIGNAL(RelaceText(QString, Qt::CaseSensitivity, QString)), this,
            SLOT(RelaceText(QString, Qt::CaseSensitivity, QString)), Qt::UniqueConnection);
    connect(findDlg, SIGNAL(RelaceTextAll(QString, Qt::CaseSensitivity, QString)), this,
            SLOT(RelaceTextAll(QString, Qt::CaseSensitivity, QString)), Qt::UniqueConnection);
    findDlg->show();
}

void CIdeProjectView::PrjUpdate(int) {}
