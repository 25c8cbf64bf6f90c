/*
 * Looks up a bundled image's resource path in name tables read from :/kviconnames/, then asks the
 * icon theme for that name and falls back to the bundled image.
 */
#include "kvicon.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Resource path -> theme icon name, from every icon table the program's resources hold.
const QHash<QString, QString>& ThemeNames() {
    static QHash<QString, QString> names;
    static QMutex mutex;
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    if (!loaded) {
        // Set before the reading, so a table that fails to open is skipped and not tried again by
        // later calls.
        loaded = true;
        const QDir tables(QStringLiteral(":/kviconnames/"));
        for (const QString& table : tables.entryList(QDir::Files)) {
            QFile file(tables.filePath(table));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& row : file.readAll().split('\n')) {
                // simplified() also drops a carriage return; a row counts only with exactly two
                // words, and a later duplicate path replaces the earlier one.
                const QList<QByteArray> fields = row.simplified().split(' ');
                if (fields.size() == 2)
                    names.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
            }
        }
    }
    return names;
}

} // namespace

QIcon KvIcon(const QString& resource) {
    const QIcon bundled(resource);
    const QString name = ThemeNames().value(resource);
    return name.isEmpty() || !QIcon::hasThemeIcon(name) ? bundled : QIcon::fromTheme(name, bundled);
}
