// Menu entries reached from the keyboard: the key (mnemonic) of an entry is written after its text, in
// brackets, as "打开工程(&O)...", so that the texts themselves stay as they are.
#pragma once
#include <QChar>
#include <QString>

class QMenu;

// text with "(&key)" before a trailing "..." and before trailing blanks, else at the end.
QString WithMnemonic(const QString& text, QChar key);
// The text without its key: "打开工程(&O)..." gives "打开工程...", "&新建工程..." gives "新建工程...".
QString WithoutMnemonic(const QString& text);
// Gives every entry of menu that has no key the first of 1..9, A..Z its menu leaves free (a context menu's
// entries, which have no letters of their own). Its tip keeps the text without the key. Entries that have
// one keep it, so calling it again before each showing covers entries added or renamed meanwhile.
void GiveMnemonics(QMenu* menu);
