// The local 8-bit code page (GBK) of the library's names, paths and texts; looked up once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>

inline QTextCodec* LocalCodec() {
    static QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec;
}

inline QByteArray ToLocal8Bit(const QString& text) {
    QTextCodec* codec = LocalCodec();
    return codec ? codec->fromUnicode(text) : text.toLocal8Bit();
}

inline QString FromLocal8Bit(const char* text) {
    QTextCodec* codec = LocalCodec();
    return codec ? codec->toUnicode(text) : QString::fromLocal8Bit(text);
}
