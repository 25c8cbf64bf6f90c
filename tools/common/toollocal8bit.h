// Paths handed to the controller libraries are in the local 8-bit code page (GBK), whatever the host's is.
#pragma once
#include <QByteArray>
#include <QString>
#include <QTextCodec>

inline QByteArray Local8Bit(const QString& text) {
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->fromUnicode(text) : text.toLocal8Bit();
}
