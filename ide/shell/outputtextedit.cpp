// Actions "清除", "复制全部" and the checkable "关闭输出", shared by the tool bar and the context menu.
#include "outputtextedit.h"

#include "historylines.h"
#include "kvicon.h"
#include "menukeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

COutputTextEdit::COutputTextEdit(QWidget* parent) : QTextEdit(parent) {
    SetMaxLines(kHistoryLinesDefault);
}

// The context menu has no parent; it goes with the text area.
COutputTextEdit::~COutputTextEdit() {
    delete contextMenu;
}

void COutputTextEdit::InitToobar(QToolBar* toolBar) {
    if (contextMenu)
        return; // the actions exist once
    auto* clear = new QAction(KvIcon(":/images/logClr"), "清除", this);
    clear->setObjectName("actionClear");
    auto* copy = new QAction(KvIcon(":/images/logCopy"), "复制全部", this);
    copy->setObjectName("actionCopyAll");
    muteAction = new QAction("关闭输出", this);
    muteAction->setObjectName("actionMute");
    muteAction->setCheckable(true);
    contextMenu = new QMenu;
    contextMenu->addAction(clear);
    contextMenu->addAction(copy);
    contextMenu->addSeparator();
    contextMenu->addAction(muteAction);
    if (toolBar) {
        toolBar->addSeparator();
        toolBar->addAction(clear);
        toolBar->addAction(copy);
    }
    connect(clear, SIGNAL(triggered()), this, SLOT(ClearAll()));
    connect(copy, SIGNAL(triggered()), this, SLOT(CopyAll()));
}

// A bounded document also keeps no undo history, which would grow with every line.
void COutputTextEdit::SetMaxLines(int lines) {
    document()->setMaximumBlockCount(qMax(1, lines));
}

void COutputTextEdit::AddOutput(QString text) {
    if (muteAction && muteAction->isChecked())
        return;
    // Once the bound drops the oldest lines, the scroll position no longer moves by itself: the newest line
    // is brought into view whenever the view was at the end before, so only a user who scrolled up stays put.
    const bool follow = AtEnd();
    // As plain text: controller and build output may hold "<...>" that must not be taken for markup.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty() || hasOutput)
        cursor.insertBlock();
    cursor.insertText(text);
    hasOutput = true;
    if (follow)
        ShowEnd();
}

bool COutputTextEdit::AtEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void COutputTextEdit::ShowEnd() {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void COutputTextEdit::ClearAll() {
    clear();
    hasOutput = false;
}

void COutputTextEdit::CopyAll() {
    QApplication::clipboard()->setText(toPlainText());
}

void COutputTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu)
        GiveMnemonics(contextMenu);
        contextMenu->exec(event->globalPos());
    event->accept();
}
