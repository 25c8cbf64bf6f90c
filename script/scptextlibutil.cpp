// External function-library files: INI groups ScptExtLibInfo (format and library record) and
// ScptExtLibFuns (fun1_name, fun1_desc, fun2_name, ... numbered densely from 1).
#include "scptextlibutil.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "kvsavefile.h"

namespace {

const char* const kInfoGroup = "ScptExtLibInfo";
const char* const kFunsGroup = "ScptExtLibFuns";
const char* const kLibSuffix = ".lib";

QString NameKey(int n) {
    return QStringLiteral("fun%1_name").arg(n);
}
QString DescKey(int n) {
    return QStringLiteral("fun%1_desc").arg(n);
}

// Appends the functions of an open store, stopping at the first number without a name.
void ReadFunctions(QSettings& ini, QList<TExtLibFunUnit>& list) {
    ini.beginGroup(kFunsGroup);
    for (int n = 1;; ++n) {
        TExtLibFunUnit unit;
        unit.name = ini.value(NameKey(n), QString()).toString();
        if (unit.name.isEmpty())
            break;
        unit.desc = ini.value(DescKey(n), QString()).toString();
        list.append(unit);
    }
    ini.endGroup();
}

// Appends one "name:text" line per row of a part; a row of at most one character ends the rows.
void AppendRows(const QString& part, QString& info) {
    const QStringList rows = part.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& row : rows) {
        if (row.size() <= 1)
            return;
        const int q = row.indexOf(QLatin1Char(':'));
        info += row.left(q) + QLatin1Char(':') + row.mid(q + 1) + QStringLiteral("\r\n");
    }
}

} // namespace

CScptExtLibUtil::CScptExtLibUtil(QObject* parent) : QObject(parent) {}

CScptExtLibUtil::~CScptExtLibUtil() = default;

bool CScptExtLibUtil::IsExtLibFile(QString file) {
    // A FIFO would block the read for good, a huge file stall it: only small regular files are read.
    if (KvCheckRead(file, kKvSettingsLimit) != KvRead::Ok)
        return false;
    QSettings ini(file, QSettings::IniFormat);
    bool ok = false;
    const int ver = ini.value(QStringLiteral("%1/Ver").arg(kInfoGroup)).toString().trimmed().toInt(&ok);
    return ok && ver > 10;
}

void CScptExtLibUtil::GetLibFunList(QString file, QList<TExtLibFunUnit>& list) {
    list.clear();
    if (!IsExtLibFile(file))
        return;
    QSettings ini(file, QSettings::IniFormat);
    TExtLibFunUnit lib;
    ini.beginGroup(kInfoGroup);
    lib.desc = ini.value(QStringLiteral("LibDesc"), QStringLiteral("0")).toString();
    lib.name = ini.value(QStringLiteral("LibVer"), QStringLiteral("0")).toString();
    ini.endGroup();
    list.append(lib);
    ReadFunctions(ini, list);
}

void CScptExtLibUtil::GetPathFunList(QString dir, QList<TExtLibFunUnit>& list) {
    list.clear();
    QStringList files;
    GetPathLibList(dir, files);
    for (const QString& file : files) {
        QSettings ini(file, QSettings::IniFormat);
        ReadFunctions(ini, list);
    }
}

void CScptExtLibUtil::GetPathLibList(QString dir, QStringList& files) {
    files.clear();
    QDir folder(dir);
    if (dir.isEmpty() || !folder.exists())
        return;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Only the libraries' own suffix: a save's stage file or a copy left beside a library is no library.
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.fileName().endsWith(QLatin1String(kLibSuffix)) &&
            IsExtLibFile(entry.absoluteFilePath()))
            files.append(entry.absoluteFilePath());
    }
}

QStringList CScptExtLibUtil::UnreadableLibFiles(const QString& dir) {
    QStringList files;
    if (dir.isEmpty())
        return files;
    const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*") + kLibSuffix},
                                                          QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (KvCheckSettings(entry.absoluteFilePath()) != KvRead::Ok)
            files.append(entry.absoluteFilePath());
    return files;
}

bool CScptExtLibUtil::SaveAsLibFunList(QString file, QList<TExtLibFunUnit> list, bool replace) {
    if (list.size() < 2 || file.isEmpty())
        return false;
    return KvSaveSettings(file, [&](QSettings& ini) { FillLibrary(ini, list); }, replace) == KvSave::Ok;
}

void CScptExtLibUtil::FillLibrary(QSettings& ini, const QList<TExtLibFunUnit>& list) {
    ini.beginGroup(kInfoGroup);
    ini.setValue(QStringLiteral("Desc"), QStringLiteral("Scpt external library file"));
    ini.setValue(QStringLiteral("Ver"), QStringLiteral("110"));
    ini.setValue(QStringLiteral("LibDesc"), list.at(0).desc);
    ini.setValue(QStringLiteral("LibVer"), list.at(0).name);
    ini.endGroup();
    // Functions deleted from the list must not come back on the next read: the group is written anew.
    ini.remove(kFunsGroup);
    ini.beginGroup(kFunsGroup);
    for (int i = 1; i < list.size(); ++i) {
        ini.setValue(NameKey(i), list.at(i).name);
        ini.setValue(DescKey(i), list.at(i).desc);
    }
    ini.endGroup();
}

void CScptExtLibUtil::GetFunInfo(TExtLibFunUnit unit, QString& name, QString& info) {
    QString s = unit.desc;
    int p = s.indexOf(QLatin1Char('>'));
    info = s.left(p) + QStringLiteral("\r\n");
    s = s.mid(p + 1);

    p = s.indexOf(QLatin1Char('>'));
    const QString params = s.left(p);
    s = s.mid(p + 1);
    AppendRows(params, info);

    p = s.indexOf(QLatin1Char('>'));
    AppendRows(s.left(p), info);
    name = unit.name;
}
