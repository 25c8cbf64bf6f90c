// The IDE's additions to the QScintilla widget.
#include "scptedit.h"

#include "scptindent.h"

#include <QContextMenuEvent>
#include <QMenu>

CScptEdit::CScptEdit(QWidget* parent) : QsciScintilla(parent) {}

bool CScptEdit::showSelCallTip(QString entry) {
    entry = entry.trimmed();
    if (entry.isEmpty() || !lexer())
        return false;
    auto* apis = qobject_cast<CScptApis*>(lexer()->apis());
    if (!apis || !apis->hasDescription(entry))
        return false;
    QString text = apis->description(entry);
    if (text.isEmpty())
        return false;
    text.replace("\r\n", "\n");
    callTipText = text;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const long pos = positionFromLineIndex(line, index);
    const QByteArray bytes = isUtf8() ? text.toUtf8() : text.toLatin1();
    SendScintilla(SCI_CALLTIPSHOW, static_cast<uintptr_t>(pos), bytes.constData());
    return true;
}

bool CScptEdit::isCallTipActive() {
    return SendScintilla(SCI_CALLTIPACTIVE) != 0;
}

void CScptEdit::setUserMenu(QMenu* m) {
    menu = m;
}

void CScptEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (!menu) {
        QsciScintilla::contextMenuEvent(e);
        return;
    }
    menu->exec(e->globalPos());
    e->accept();
}

QString CScptEdit::Indentation(int columns) const {
    if (!indentationsUseTabs() || tabWidth() <= 0)
        return QString(columns, ' ');
    return QString(columns / tabWidth(), '\t') + QString(columns % tabWidth(), ' ');
}

int CScptEdit::reindentAll(int step) {
    step = qMax(1, step);
    const int unit = indentationWidth() > 0 ? indentationWidth() : tabWidth();
    int caretLine = 0, caretIndex = 0;
    getCursorPosition(&caretLine, &caretIndex);
    QStringList lineTexts;
    const int count = lines();
    for (int l = 0; l < count; ++l) {
        QString t = text(l);
        while (t.endsWith('\n') || t.endsWith('\r'))
            t.chop(1);
        lineTexts << t;
    }
    const QVector<int> levels = KvScptIndentLevels(lineTexts);
    int changed = 0;
    beginUndoAction();
    for (int l = 0; l < count; ++l) {
        if (levels[l] < 0)
            continue;
        const QString& before = lineTexts[l];
        if (before.trimmed().isEmpty()) {
            if (before.isEmpty())
                continue;
            setSelection(l, 0, l, before.size());
            removeSelectedText();
            ++changed;
            continue;
        }
        const QString lead = Indentation(levels[l] * step * unit);
        int have = 0;
        while (have < before.size() && (before[have] == ' ' || before[have] == '\t'))
            ++have;
        if (before.leftRef(have) == lead)
            continue;
        setSelection(l, 0, l, have);
        replaceSelectedText(lead);
        ++changed;
    }
    endUndoAction();
    setCursorPosition(qMin(caretLine, lines() - 1), 0);
    return changed;
}
