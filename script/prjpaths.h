// Where a project named name in folder dir keeps its file and its own folder.
#pragma once

#include <QDir>
#include <QString>

// <dir>/<name>/, ending with a separator.
inline QString PrjStoreOf(const QString& dir, const QString& name) {
    return QDir::cleanPath(dir + QLatin1Char('/') + name) + QLatin1Char('/');
}

// <dir>/<name>.prj
inline QString PrjFileOf(const QString& dir, const QString& name) {
    return QDir::cleanPath(dir + QLatin1Char('/') + name + QStringLiteral(".prj"));
}
