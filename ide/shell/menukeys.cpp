// Mnemonics of menu entries.
#include "menukeys.h"

#include <QRegularExpression>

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
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}
