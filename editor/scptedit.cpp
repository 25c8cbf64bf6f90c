// The IDE's additions to the QScintilla widget.
#include "scptedit.h"

#include "scptcomments.h"
#include "scptindent.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <cctype>

namespace {
// Colours script comments, shows stored descriptions as call tips, handles Enter in the completion
// list and re-indents the text, in large part through raw Scintilla messages. Those messages count
// bytes while the QScintilla calls count lines and characters, so positions are converted where
// the two meet. Comment marks follow the textChanged signal, which includes the edits made by a
// re-indent. Call tips need a lexer whose list is a CScptApis.
const QColor kCommentColour(0, 128, 0);
constexpr int kLuaLineCommentStyle = 2;
} // namespace

CScptEdit::CScptEdit(QWidget* parent) : QsciScintilla(parent) {
    indicatorDefine(TextColorIndicator, kCommentIndicator);
    setIndicatorForegroundColor(kCommentColour, kCommentIndicator);
    connect(this, &QsciScintilla::textChanged, this, &CScptEdit::MarkComments);
}

// The lexer styles "//" as operators; an indicator over each comment gives it the comment colour. Scripts
// are small, so the whole text is marked again on each change.
void CScptEdit::MarkComments() {
    // The lexer can be set after construction, so its comment colour is read on each run; without
    // a lexer the fixed green is used.
    setIndicatorForegroundColor(lexer() ? lexer()->color(kLuaLineCommentStyle) : kCommentColour,
                                kCommentIndicator);
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kCommentIndicator));
    // Filling only adds marks, so the old ones go first, and before the return for empty text.
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, length);
    const auto* raw = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (!raw || length <= 0)
        return;
    const QByteArray text = QByteArray::fromRawData(raw, int(length));
    // The ranges are byte offsets, as Scintilla expects, and the loop computes them all before its
    // first message, so the uncopied text is not read after that.
    for (const auto& r : KvScptCommentRanges(text))
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(r.first), long(r.second - r.first));
}

QString CScptEdit::WordBeforeCaret() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const auto* raw = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (!raw)
        return QString();
    // In UTF-8 text, bytes from 0x80 up are parts of longer characters; counting them as word
    // bytes keeps a character from being split.
    auto inWord = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; };
    long start = pos;
    while (start > 0 && inWord(static_cast<unsigned char>(raw[start - 1])))
        --start;
    const QByteArray word(raw + start, int(pos - start));
    return isUtf8() ? QString::fromUtf8(word) : QString::fromLatin1(word);
}

QString CScptEdit::CurrentCompletion() {
    // With a null buffer the message only reports the length; the second call fills the buffer,
    // which has one byte more for the terminator.
    const long size = SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0UL, static_cast<void*>(nullptr));
    if (size <= 0)
        return QString();
    QByteArray bytes(int(size) + 1, '\0');
    SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0UL, static_cast<void*>(bytes.data()));
    bytes.truncate(int(qstrlen(bytes.constData())));
    return isUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void CScptEdit::keyPressEvent(QKeyEvent* e) {
    const bool enter =
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier);
    if (enter && isListActive()) {
        const QString word = WordBeforeCaret();
        // Letter case counts here: End typed against the completion end leaves the list open for
        // the base class.
        if (!word.isEmpty() && word == CurrentCompletion())
            cancelList(); // the word is complete: the key goes on as a new line
    }
    QsciScintilla::keyPressEvent(e);
}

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
    // With a tab width of 4, 6 columns become one tab and two spaces.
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
    // All levels are computed before the first edit; the edits stay within a line, so line numbers
    // keep matching levels and lineTexts.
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
        // Level 2 with step 2 and a unit of 2 gives 8 columns.
        const QString lead = Indentation(levels[l] * step * unit);
        int have = 0;
        while (have < before.size() && (before[have] == ' ' || before[have] == '\t'))
            ++have;
        // Skipping a line that already fits keeps it out of the returned count and the undo step.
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
