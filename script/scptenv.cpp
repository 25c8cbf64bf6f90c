// Folders of the application and the app.prm settings file (an INI file in the configuration folder).
#include "scptenv.h"

#include "kvsavefile.h"
#include "kvuserdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kDefaultGroup[] = "AppConfig";

QString WithSeparator(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// A plain program that uses the library without a Qt application object has no application folder to ask
// for; the folder of its executable is taken then, never an empty path (which would put SmDisk in the
// file system's root).
QString ProgramFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

} // namespace

// An installed program reads what ships from share/korvane and writes only into the user's folders; run
// from the build folder it keeps everything in its own folder, as the tests and the demos expect. The
// simulated controller's disk is the user's in both: the run-time library in the same process uses it.
int CScptEnv::Init() {
    const QString program = ProgramFolder();
    const QString share = KvInstalledShareDir(program);
    if (share.isEmpty())
        return InitAt(program);
    shareDir = share;
    appDir = KvUserDataDir();
    configDir = KvUserConfigDir();
    tempDir = KvUserCacheDir();
    SeedConfig();
    MakeDisk();
    return 0;
}

// The shipped settings and default layouts are the user's starting settings: copied once, each only when
// the user has no file of that name yet, so that nothing the user changed is overwritten.
void CScptEnv::SeedConfig() {
    const QDir shipped(shareDir + "config");
    if (!shipped.exists() || !QDir().mkpath(configDir))
        return;
    for (const QString& name : shipped.entryList(QDir::Files)) {
        const QString mine = configDir + name;
        if (!QFileInfo::exists(mine) && QFile::copy(shipped.filePath(name), mine))
            QFile::setPermissions(mine, QFile::permissions(mine) | QFile::WriteOwner | QFile::ReadOwner);
    }
}

int CScptEnv::InitAt(const QString& appFolder) {
    appDir = WithSeparator(appFolder);
    shareDir = appDir;
    configDir = appDir + "config/";
    tempDir = appDir + "temp/";
    MakeDisk();
    return 0;
}

void CScptEnv::MakeDisk() {
    smDiskDir = KvUserDiskDir();
    if (!QDir(smDiskDir).exists())
        QDir().mkpath(smDiskDir);
}

QString CScptEnv::DataFile(const QString& relative) const {
    const QString mine = appDir + relative;
    return shareDir == appDir || QFileInfo::exists(mine) ? mine : shareDir + relative;
}

int CScptEnv::GetAppData(QString group, QString key, QString* value) {
    const QString file = configDir + "app.prm";
    // A FIFO would block, a huge file stall: only a small regular file is opened.
    if (!value || KvCheckRead(file, kKvSettingsLimit) != KvRead::Ok)
        return 0;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(group);
    *value = ini.value(key, QString()).toString();
    ini.endGroup();
    return 0;
}

int CScptEnv::GetAppData(QString key, QString* value) {
    return GetAppData(kDefaultGroup, key, value);
}

// A setting that could not be stored answers 4 (write error) rather than success.
int CScptEnv::SetAppData(QString group, QString key, QString value) {
    if (!QDir(configDir).exists())
        QDir().mkpath(configDir);
    // A file that cannot be parsed holds no key to keep: the change starts it anew.
    const QString file = configDir + "app.prm";
    const KvSave r = KvSaveSettings(file, [&](QSettings& ini) {
        ini.beginGroup(group);
        ini.setValue(key, value);
        ini.endGroup();
    }, KvCheckSettings(file) == KvRead::Failed);
    return r == KvSave::Ok ? 0 : 4;
}

int CScptEnv::SetAppData(QString key, QString value) {
    return SetAppData(kDefaultGroup, key, value);
}
