// Checked whole-file writes over QSaveFile. QSaveFile alone renames a short file into place: a write that
// fills the disk may return a short count or stay in the buffer, and commit() does not look back at it, so
// every count and the flush are checked here before the rename.
#include "kvsavefile.h"

#include "foldersync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <limits>

namespace {

// A settings save waits this long for another writer of the same file; a lock older than the stale time
// whose holder still runs is taken as left behind (a save takes milliseconds).
constexpr int kLockWaitMs = 10000;
constexpr int kLockStaleMs = 60000;

std::function<void(const QString&, bool)>& FolderSyncSeam() {
    static std::function<void(const QString&, bool)> seam;
    return seam;
}

// The renamed file's folder to the disk; a failure is a failed save (the new bytes are in place, but a
// power cut could still bring the old ones back).
bool SyncFolderOf(const QString& file, QString* error) {
    const QString real = QFileInfo(file).canonicalFilePath(); // a link's target is what was replaced
    const QString folder = QFileInfo(real.isEmpty() ? QFileInfo(file).absoluteFilePath() : real).absolutePath();
    const bool ok = KvSyncFolder(folder);
    if (!ok)
        *error = QStringLiteral("cannot sync folder %1").arg(folder);
    if (FolderSyncSeam())
        FolderSyncSeam()(folder, ok);
    return ok;
}

} // namespace

void KvSetFolderSyncSeam(std::function<void(const QString& folder, bool synced)> seam) {
    FolderSyncSeam() = std::move(seam);
}

CKvSaveFile::CKvSaveFile(const QString& path) : m_save(path), m_direct(path) {}

CKvSaveFile::~CKvSaveFile() {
    Cancel();
}

bool CKvSaveFile::Open() {
    const QFileInfo info(m_save.fileName());
    m_file = info.exists() && !info.isFile() && !info.isDir() ? static_cast<QFileDevice*>(&m_direct)
                                                               : static_cast<QFileDevice*>(&m_save);
    m_failed = false;
    bool opened = false;
    if (m_file == &m_save) {
        opened = !m_save.fileName().isEmpty() && m_save.open(QIODevice::WriteOnly);
    } else {
        const int fd = KvOpenWriteNoWait(m_direct.fileName());
        opened = fd >= 0 && m_direct.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        if (fd >= 0 && !opened)
            KvCloseFd(fd);
    }
    if (!opened) {
        m_error = m_file == &m_save ? m_save.errorString()
                                    : QStringLiteral("cannot open %1 for writing").arg(m_direct.fileName());
        m_file = nullptr;
        return false;
    }
    return true;
}

bool CKvSaveFile::Write(const char* data, qint64 size) {
    if (m_failed || !m_file)
        return false;
    if (size > 0 && m_file->write(data, size) != size) {
        m_error = m_file->errorString();
        m_failed = true;
    }
    return !m_failed;
}

KvSave CKvSaveFile::Commit() {
    if (!m_file)
        return KvSave::CannotCreate;
    if (!m_failed && !m_file->flush()) {
        m_error = m_file->errorString();
        m_failed = true;
    }
    if (m_failed) {
        Cancel();
        return KvSave::WriteFailed;
    }
    const bool renamed = m_file == &m_save;
    bool done = renamed ? m_save.commit() : (m_direct.close(), m_direct.error() == QFile::NoError);
    m_error = m_file->errorString();
    m_file = nullptr;
    if (done && renamed)
        done = SyncFolderOf(m_save.fileName(), &m_error);
    return done ? KvSave::Ok : KvSave::WriteFailed;
}

// The temporary file goes; the target was never touched.
void CKvSaveFile::Cancel() {
    if (m_file == &m_save) {
        m_save.cancelWriting();
        m_save.commit(); // after cancelWriting this only closes and removes the temporary file
    } else if (m_file) {
        m_direct.close();
    }
    m_file = nullptr;
}

KvSave KvSaveWhole(const QString& path, const QByteArray& bytes, QString* error) {
    CKvSaveFile file(path);
    KvSave result = KvSave::CannotCreate;
    if (file.Open()) {
        file.Write(bytes);
        result = file.Commit();
    }
    if (error)
        *error = file.ErrorString();
    return result;
}

namespace {

// The whole file, or false when it is no regular file or cannot be read to its end.
bool ReadWhole(const QString& path, QByteArray* bytes, QString* error, qint64 limit) {
    return KvReadFile(path, limit, bytes, error) == KvRead::Ok;
}

// True when the file at path reads back as every key and value of ini. Qt keeps one parsed copy per path
// and trusts it while the file's size and time match what it wrote, so path must be a name Qt has not seen.
bool ReadsBackAs(const QSettings& ini, const QString& path) {
    const QSettings back(path, QSettings::IniFormat);
    QStringList want = ini.allKeys(), got = back.allKeys();
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    if (back.status() != QSettings::NoError || want != got)
        return false;
    for (const QString& key : want) {
        const QVariant a = ini.value(key), b = back.value(key);
        if (!(a == b) && a.toString() != b.toString())
            return false;
    }
    return true;
}

// Stage files of a settings save are hidden names beside the file, so no folder scan lists them:
// .<name>.stage-XXXXXX, its checked copy (+ "c") and QSettings' own lock beside it (+ ".lock").
QString StagePrefix(const QFileInfo& info) {
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".stage-");
}

// Removes what a killed save left beside the file: its hidden stage files and, from before stages were
// hidden, <name>.XXXXXX, <name>.XXXXXXc and <name>.XXXXXX.lock. Called with the file's lock held, so no
// live save of that file owns any of them.
void RemoveStaleStages(const QFileInfo& info) {
    const QDir dir = info.absoluteDir();
    const QString name = QRegularExpression::escape(info.fileName());
    const QRegularExpression stale(QStringLiteral("^(\\.%1\\.stage-.*|%1\\.[A-Za-z0-9]{6}(c|\\.lock)?)$").arg(name));
    const QStringList entries = dir.entryList({info.fileName() + QStringLiteral(".*"),
                                               QStringLiteral(".") + info.fileName() + QStringLiteral(".stage-*")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (stale.match(entry).hasMatch())
            QFile::remove(dir.filePath(entry));
}

// Builds the settings in a stage file beside path and checks it under a second, fresh name; the stage's
// bytes on success. Both names are gone when this returns.
KvSave StageSettings(const QString& path, const std::function<void(QSettings&)>& edit, bool fresh,
                     QByteArray* staged) {
    const QFileInfo info(path);
    QTemporaryFile stage(StagePrefix(info) + QStringLiteral("XXXXXX"));
    if (path.isEmpty() || !stage.open())
        return KvSave::CannotCreate;
    QByteArray old;
    if (!fresh && info.exists() && !ReadWhole(path, &old, nullptr, kKvSettingsLimit))
        return KvSave::CannotRead;
    if (stage.write(old) != old.size() || !stage.flush())
        return KvSave::WriteFailed;
    stage.close();
    const QString checked = stage.fileName() + QStringLiteral("c");
    bool ok;
    {
        QSettings ini(stage.fileName(), QSettings::IniFormat);
        edit(ini);
        ini.sync();
        ok = ini.status() == QSettings::NoError && QFile::rename(stage.fileName(), checked) &&
             ReadsBackAs(ini, checked) && ReadWhole(checked, staged, nullptr, kKvSettingsLimit);
    }
    QFile::remove(checked);
    return ok ? KvSave::Ok : KvSave::WriteFailed;
}

// The lock of one settings file, a fixed hidden name beside it, held across read, edit and replace so
// that two writers (threads or processes) never lose each other's keys. A lock left by a killed process
// is taken over (QLockFile sees its process gone).
QString LockNameOf(const QFileInfo& info) {
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

} // namespace

CKvHolderLock::Result CKvHolderLock::Take() {
    if (m_held)
        return Taken;
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                          QCoreApplication::applicationName().toUtf8() + '\n' +
                          QSysInfo::machineHostName().toUtf8() + '\n';
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const bool written = file.write(me) == me.size() && file.flush();
            file.close();
            if (!written) {
                QFile::remove(m_path);
                return Failed;
            }
            m_held = true;
            return Taken;
        }
        if (!QFileInfo::exists(m_path))
            return Failed; // the folder takes no file
        QByteArray holder;
        if (KvReadFile(m_path, 4096, &holder) != KvRead::Ok)
            return HeldElsewhere;
        const QList<QByteArray> lines = holder.split('\n');
        bool numeric = false;
        const qint64 pid = lines.value(0).trimmed().toLongLong(&numeric);
        const bool here = lines.value(2).trimmed() == QSysInfo::machineHostName().toUtf8();
        if (numeric && (!here || KvProcessRunning(pid)))
            return HeldElsewhere;
        // A file without a holder's id may be one being written this moment; it is stale only when old.
        if (!numeric && QFileInfo(m_path).lastModified().msecsTo(QDateTime::currentDateTime()) < 5000)
            return HeldElsewhere;
        QFile::remove(m_path); // its holder is gone
    }
    return HeldElsewhere;
}

void CKvHolderLock::Release() {
    if (m_held)
        QFile::remove(m_path);
    m_held = false;
}

KvRead KvCheckRead(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return KvRead::Missing;
    if (!info.isFile())
        return KvRead::NotRegular;
    return info.size() > limit ? KvRead::TooLarge : KvRead::Ok;
}

KvRead KvReadFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error) {
    const KvRead check = KvCheckRead(path, limit);
    if (check != KvRead::Ok) {
        if (error)
            *error = KvReadReason(check);
        return check;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return KvRead::Failed;
    }
    // One byte more than the checked size shows a file that grew meanwhile; it is not taken half.
    const qint64 size = in.size();
    if (size > limit) {
        if (error)
            *error = KvReadReason(KvRead::TooLarge);
        return KvRead::TooLarge;
    }
    *bytes = in.read(size + 1);
    if (bytes->size() != size || in.error() != QFile::NoError) {
        if (error)
            *error = in.errorString();
        return KvRead::Failed;
    }
    return KvRead::Ok;
}

KvRead KvCheckSettings(const QString& path) {
    QByteArray bytes;
    const KvRead r = KvReadFile(path, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok)
        return r;
    // Qt keeps one parsed copy per path and reports a parse error only to the first reader, so the bytes
    // are parsed under a name of their own.
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/kvsettings-XXXXXX.ini"));
    if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush())
        return KvRead::Failed;
    const QSettings ini(scratch.fileName(), QSettings::IniFormat);
    return ini.status() == QSettings::NoError ? KvRead::Ok : KvRead::Failed;
}

QString KvReadReason(KvRead r) {
    switch (r) {
    case KvRead::Ok: return QString();
    case KvRead::Missing: return QStringLiteral("文件不存在");
    case KvRead::NotRegular: return QStringLiteral("不是普通文件");
    case KvRead::TooLarge: return QStringLiteral("文件过大");
    default: return QStringLiteral("文件无法读取");
    }
}

QString KvUnreadableText(const QString& what, const QString& path, KvRead r) {
    return QStringLiteral("%1无法读取：%2（%3）").arg(what, QDir::toNativeSeparators(path), KvReadReason(r));
}

KvSave KvCopyFile(const QString& from, const QString& to, QString* error) {
    QByteArray bytes;
    if (!ReadWhole(from, &bytes, error, std::numeric_limits<int>::max() - 1))
        return KvSave::CannotRead;
    return KvSaveWhole(to, bytes, error);
}

KvSave KvSaveSettings(const QString& path, const std::function<void(QSettings&)>& edit, bool fresh) {
    if (path.isEmpty())
        return KvSave::CannotCreate;
    const QFileInfo info(path);
    QLockFile lock(LockNameOf(info));
    lock.setStaleLockTime(kLockStaleMs);
    if (!lock.tryLock(kLockWaitMs))
        return KvSave::CannotCreate;
    RemoveStaleStages(info);
    QByteArray staged;
    const KvSave r = StageSettings(path, edit, fresh, &staged);
    return r == KvSave::Ok ? KvSaveWhole(path, staged) : r;
}
