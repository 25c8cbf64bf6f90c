// Folders of the application and the app.prm settings file (an INI file in the configuration folder).
#include "scptenv.h"

#include "kvsavefile.h"
#include "localcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

namespace {

const char kDefaultGroup[] = "AppConfig";

// The folder as it reads after a trip through the local 8-bit code page, as every caller stores it.
QString Through8Bit(const QString& path) {
    QTextCodec* gbk = LocalCodec();
    return gbk ? gbk->toUnicode(gbk->fromUnicode(path)) : path;
}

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

int CScptEnv::Init() {
    return InitAt(ProgramFolder());
}

int CScptEnv::InitAt(const QString& appFolder) {
    appDir = WithSeparator(Through8Bit(appFolder));
    configDir = appDir + "config/";
    tempDir = appDir + "temp/";
    smDiskDir = appDir + "SmDisk/";
    if (!QDir(smDiskDir).exists())
        QDir().mkpath(smDiskDir);
    return 0;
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
