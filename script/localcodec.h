// Two encodings meet in the library. Texts that travel in packets, lie on the controller or fill files whose
// format says so are in the local 8-bit code page (GBK). Names of files on this host are in the file
// system's encoding (the locale's, UTF-8 on a Linux desktop): a host path must never go through GBK, which
// cannot hold a name such as "bjørn".
#pragma once

#include <QByteArray>
#include <QFile>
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

// A path of this host as the operating system's calls take it.
inline QByteArray ToHostPath(const QString& path) {
    return QFile::encodeName(path);
}

inline QString FromHostPath(const char* path) {
    return path ? QFile::decodeName(path) : QString();
}
