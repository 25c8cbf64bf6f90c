// app.cfg through Qt's INI settings; every read and write opens the file afresh, so each reader sees what
// the last writer stored.
#include "appconfig.h"

#include "kvsavefile.h"
#include "shellpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace appcfg {

const char kGroup[] = "AppConfig";
const char kAutoEnterView[] = "AutoEnterView";
const char kRuntimeMode[] = "RuntimeMode";
const char kDevCommTimeOut[] = "DevCommTimeOut";
const char kDevCommRetries[] = "DevCommRetries";

QString Path(const QString& configDir) {
    return ShellPath(configDir, "\\app.cfg");
}

int ReadInt(const QString& file, const char* key) {
    if (KvCheckSettings(file) != KvRead::Ok)
        return 0; // a FIFO would block, a huge file stall: neither is opened
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    const int v = ini.value(key, QString()).toString().toInt();
    ini.endGroup();
    return v;
}

bool WriteInt(const QString& file, const char* key, int value) {
    QDir().mkpath(QFileInfo(file).absolutePath()); // a missing config folder would lose the value
    // A file that cannot be parsed holds no key to keep: the user's change starts it anew. An odd or
    // oversized file is refused by the save.
    const bool damaged = KvCheckSettings(file) == KvRead::Failed;
    return KvSaveSettings(file, [&](QSettings& ini) { ini.setValue(QString(kGroup) + '/' + key, value); },
                          damaged) == KvSave::Ok;
}

TAppConfig ReadForStartUp(const QString& file, bool* unreadable) {
    TAppConfig cfg;
    const KvRead r = KvCheckSettings(file);
    if (unreadable)
        *unreadable = r != KvRead::Ok && r != KvRead::Missing;
    if (r != KvRead::Ok)
        return cfg;
    cfg.autoEnterView = ReadInt(file, kAutoEnterView);
    cfg.runtimeMode = ReadInt(file, kRuntimeMode);
    cfg.devCommTimeOut = std::max(ReadInt(file, kDevCommTimeOut), 20);
    cfg.devCommRetries = std::max(ReadInt(file, kDevCommRetries), 2);
    return cfg;
}

} // namespace appcfg
