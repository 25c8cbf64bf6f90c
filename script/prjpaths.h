// Where a project named name in folder dir keeps its file and its own folder, and the one check every use of
// a file of that folder goes through.
#pragma once
#include "kvscptcomm_global.h"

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

// Whether name can only name an entry of a folder itself: not empty, not "." or "..", no "..", no separator
// of either kind, no drive prefix ("C:"), no NUL.
KV_SCPT_COMM_EXPORT bool PrjNameIsPlain(const QString& name);

// The path of the file name in folder, or an empty string when that would reach anything outside the folder:
// a name that is not plain, or a symbolic link (dangling included) whose target is not a file of the folder
// itself. A name that does not exist yet is fine. why (when given) gets the reason of a refusal. Called
// again at every use: the folder can change while a project is open.
KV_SCPT_COMM_EXPORT QString PrjFileInFolder(const QString& folder, const QString& name,
                                            QString* why = nullptr);
