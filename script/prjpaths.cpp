// The check that keeps a project's file names inside its folder.
#include "prjpaths.h"

#include <QFileInfo>

namespace {

bool HasDrivePrefix(const QString& name) {
    const char c = name.size() >= 2 && name[1] == QLatin1Char(':') ? name[0].toLatin1() : '\0';
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A link may point at another file of the same folder; anything else (another folder, a missing target, a
// loop) is refused.
bool LinkStaysIn(const QString& folder, const QFileInfo& link) {
    const QString target = link.canonicalFilePath();
    const QString home = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty() && !home.isEmpty() && QFileInfo(target).absolutePath() == home;
}

} // namespace

bool PrjNameIsPlain(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String("."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0)) && !HasDrivePrefix(name);
}

QString PrjFileInFolder(const QString& folder, const QString& name, QString* why) {
    if (folder.isEmpty() || !PrjNameIsPlain(name)) {
        if (why)
            *why = QStringLiteral("不是工程目录中的文件名");
        return QString();
    }
    const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (info.isSymLink() && !LinkStaysIn(folder, info)) {
        if (why)
            *why = QStringLiteral("是指向工程目录以外的链接");
        return QString();
    }
    return path;
}
