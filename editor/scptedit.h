// The script editor widget: QScintilla with what the IDE adds to it. The call tip of a stored entry, a
// context menu that its caller owns, a re-indent of the whole text, the script's "//" and "/* */" comments
// coloured as comments, and Enter after a complete word that starts a new line. Completion entries with a
// description come from CScptApis (scptapis.h).
#pragma once
#include "scptapis.h"

#include <QPointer>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QMenu>

class CScptEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit CScptEdit(QWidget* parent = nullptr);

    // Shows, as a call tip at the caret, the description stored for `entry` in the lexer's CScptApis.
    // Returns whether a tip was shown (no lexer, no such list or no description: nothing is shown).
    bool showSelCallTip(QString entry);
    // The text of the last call tip shown by showSelCallTip (empty before the first).
    QString lastCallTip() const { return callTipText; }
    bool isCallTipActive();

    // Installs the menu shown on a right-click instead of QScintilla's own. The caller keeps ownership; a
    // null menu (or a deleted one) brings the built-in menu back.
    void setUserMenu(QMenu* menu);
    QMenu* userMenu() const { return menu; }

    // Re-indents every line by the script's block structure, `step` indentation units per level (an
    // indentation unit is indentationWidth(), or tabWidth() when that is 0), as one undo action. Lines
    // inside multi-line comments and strings are left alone; blank lines become empty. A step below 1 is
    // taken as 1. Returns the number of lines changed.
    int reindentAll(int step);

    // The indicator that colours "//" and "/* */" comments like the lexer's comments.
    static constexpr int kCommentIndicator = 8;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Enter on a word that already equals the chosen completion starts a new line instead of accepting it.
    void keyPressEvent(QKeyEvent* e) override;

private slots:
    void MarkComments();

private:
    // The identifier (with its dots) that ends at the caret.
    QString WordBeforeCaret() const;
    QString CurrentCompletion();

    // Leading white space of `columns` columns, in tabs where the editor indents with tabs.
    QString Indentation(int columns) const;

    QPointer<QMenu> menu;
    QString callTipText;
};
