// Menu entries reached from the keyboard: the key (mnemonic) of an entry is written after its text, in
// brackets, as "打开工程(&O)...", so that the texts themselves stay as they are.
#pragma once
#include <QChar>
#include <QString>

// text with "(&key)" before a trailing "..." and before trailing blanks, else at the end.
QString WithMnemonic(const QString& text, QChar key);
// The text without its key: "打开工程(&O)..." gives "打开工程...", "&新建工程..." gives "新建工程...".
QString WithoutMnemonic(const QString& text);
