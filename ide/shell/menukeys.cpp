// Mnemonics of menu entries.
#include "menukeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>

// The key goes before a closing "..." and before trailing blanks, both found by moving at back
// from the end: for "打开... " it goes 6, 5, then 2, which gives "打开(&O)... ".
QString WithMnemonic(const QString& text, QChar key) {
    int at = text.size();
    while (at > 0 && text.at(at - 1) == QLatin1Char(' '))
        --at;
    if (text.leftRef(at).endsWith(QLatin1String("...")))
        at -= 3;
    return text.left(at) + QStringLiteral("(&") + key + QLatin1Char(')') + text.mid(at);
}

QString WithoutMnemonic(const QString& text) {
    static const QRegularExpression bracketed(QStringLiteral("\\(&[^)]\\)"));
    QString plain = text;
    plain.remove(bracketed);
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while the single ones
    // go: "A&&B" ends as "A&B".
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}

void GiveMnemonics(QMenu* menu) {
    static const QString keys = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Present keys are gathered over the whole menu first, so an entry near the top cannot take
    // one that a later entry holds.
    QString used;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            used += QKeySequence::mnemonic(a->text()).toString().right(1);
    int next = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !QKeySequence::mnemonic(a->text()).isEmpty())
            continue;
        while (next < keys.size() && used.contains(keys.at(next)))
            ++next;
        // With all 35 keys taken, the remaining entries stay without one.
        if (next == keys.size())
            return;
        a->setToolTip(WithoutMnemonic(a->text()));
        a->setText(WithMnemonic(a->text(), keys.at(next)));
        used += keys.at(next);
    }
}
