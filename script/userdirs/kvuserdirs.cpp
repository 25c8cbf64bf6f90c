#include "kvuserdirs.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    const QString base = value.startsWith('/') ? value : QDir::homePath() + '/' + fallbackBelowHome;
    return QDir::cleanPath(base + QStringLiteral("/korvane")) + '/';
}

} // namespace

QString KvInstalledShareDir(const QString& programFolder) {
    // bin/ sits one level below the prefix, libexec/korvane/<tool>/ three; the marker is the shipped
    // settings defaults, which only an installation has beside the program.
    for (const char* up : {"/..", "/../..", "/../../.."}) {
        const QString share = QDir::cleanPath(programFolder + up + QStringLiteral("/share/korvane"));
        if (QFileInfo(share + QStringLiteral("/config/app.cfg")).isFile())
            return share + '/';
    }
    return QString();
}

QString KvUserDataDir() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

QString KvUserConfigDir() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

QString KvUserCacheDir() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

QString KvUserDiskDir() {
    return KvUserDataDir() + QStringLiteral("SmDisk/");
}
