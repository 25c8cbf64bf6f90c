// Paths the tools hand to the controller libraries name files of this host: they are in the file system's
// encoding, never in the controller's code page.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray HostPath(const QString& path) {
    return QFile::encodeName(path);
}
