// Checked whole-file writes over QSaveFile. QSaveFile alone renames a short file into place: a write that
// fills the disk may return a short count or stay in the buffer, and commit() does not look back at it, so
// every count and the flush are checked here before the rename.
#include "kvsavefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <algorithm>

CKvSaveFile::CKvSaveFile(const QString& path) : m_save(path), m_direct(path) {}

CKvSaveFile::~CKvSaveFile() {
    Cancel();
}

bool CKvSaveFile::Open() {
    const QFileInfo info(m_save.fileName());
    m_file = info.exists() && !info.isFile() && !info.isDir() ? static_cast<QFileDevice*>(&m_direct)
                                                               : static_cast<QFileDevice*>(&m_save);
    m_failed = false;
    if (m_save.fileName().isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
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
    const bool done = m_file == &m_save ? m_save.commit() : (m_direct.close(), m_direct.error() == QFile::NoError);
    m_error = m_file->errorString();
    m_file = nullptr;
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

// The whole file, or false when it cannot be opened or read to its end.
bool ReadWhole(const QString& path, QByteArray* bytes, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    *bytes = in.readAll();
    if (bytes->size() != in.size()) {
        if (error)
            *error = in.errorString();
        return false;
    }
    return true;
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

// Builds the settings in a stage file beside path and checks it under a second, fresh name; the stage's
// bytes on success. Both names are gone when this returns.
KvSave StageSettings(const QString& path, const std::function<void(QSettings&)>& edit, bool fresh,
                     QByteArray* staged) {
    const QFileInfo info(path);
    QTemporaryFile stage(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (path.isEmpty() || !stage.open())
        return KvSave::CannotCreate;
    QByteArray old;
    if (!fresh && info.isFile() && !ReadWhole(path, &old, nullptr))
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
             ReadsBackAs(ini, checked) && ReadWhole(checked, staged, nullptr);
    }
    QFile::remove(checked);
    return ok ? KvSave::Ok : KvSave::WriteFailed;
}

} // namespace

KvSave KvCopyFile(const QString& from, const QString& to, QString* error) {
    QByteArray bytes;
    if (!ReadWhole(from, &bytes, error))
        return KvSave::CannotRead;
    return KvSaveWhole(to, bytes, error);
}

KvSave KvSaveSettings(const QString& path, const std::function<void(QSettings&)>& edit, bool fresh) {
    QByteArray staged;
    const KvSave r = StageSettings(path, edit, fresh, &staged);
    return r == KvSave::Ok ? KvSaveWhole(path, staged) : r;
}
