// Writes that never leave a half-written file: the bytes go to a temporary file in the target's folder,
// every write and the final flush are checked, and only then does the temporary file replace the target;
// the folder is fsynced after the rename, so a save reported done survives a power cut. On any failure the
// target keeps its old bytes and the temporary file is removed.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <functional>

class QSettings;

// How a save ended; the callers map it onto their own result codes.
enum class KvSave {
    Ok,
    CannotCreate, // the temporary file cannot be made (missing or read-only folder, empty path)
    WriteFailed,  // a write, the flush or the rename failed (full disk, I/O error)
    CannotRead,   // the source of a copy cannot be read
};

// One file written piece by piece (uploads, streamed text). Destroyed without Commit: nothing changes. A
// target that exists and is no regular file (a device, a pipe) is written directly: renaming would put a
// plain file in its place. A pipe nobody reads is refused at Open rather than waited on for good.
class CKvSaveFile {
public:
    explicit CKvSaveFile(const QString& path);
    ~CKvSaveFile();
    CKvSaveFile(const CKvSaveFile&) = delete;
    CKvSaveFile& operator=(const CKvSaveFile&) = delete;

    bool Open();
    // False once any write came up short; later writes are refused.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    KvSave Commit();
    void Cancel();
    QString ErrorString() const { return m_error; }

private:
    QSaveFile m_save;
    QFile m_direct;
    QFileDevice* m_file = nullptr; // the one of the two in use while open
    bool m_failed = false;
    QString m_error;
};

// The whole of `bytes` replaces the file at path, or nothing changes. error (when given) gets the reason.
KvSave KvSaveWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies from over to; an existing `to` is replaced only once the copy is complete.
KvSave KvCopyFile(const QString& from, const QString& to, QString* error = nullptr);

// An INI settings file changed by edit and stored whole. Qt's own sync reports success after a short write,
// so the store is staged beside the file, read back and compared before it replaces the file. fresh: the
// stage starts empty instead of from the file's current keys.
KvSave KvSaveSettings(const QString& path, const std::function<void(QSettings&)>& edit, bool fresh = false);

// How a read ended. Readers open only regular files (a FIFO would block the open for good, a device never
// ends) and refuse a file above their limit before reading a byte of it.
enum class KvRead {
    Ok,
    Missing,    // no file of that name
    NotRegular, // a FIFO, device, socket or folder
    TooLarge,   // above the reader's limit
    Failed,     // cannot be opened or read to its end
};

constexpr qint64 kKvSettingsLimit = qint64(1) << 20; // settings, layouts, INI and project files
constexpr qint64 kKvSourceLimit = qint64(32) << 20;  // script sources

// Whether path may be read whole: an existing regular file of at most limit bytes.
KvRead KvCheckRead(const QString& path, qint64 limit);
// The whole file into bytes after KvCheckRead; error (when given) gets the reason.
KvRead KvReadFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error = nullptr);
// KvCheckRead with the settings limit, then Failed when Qt cannot parse the INI file (checked on a
// scratch copy, so every call sees a parse error).
KvRead KvCheckSettings(const QString& path);
// The user's words for a refused read, naming nothing: "<reason>".
QString KvReadReason(KvRead r);
// The message naming a file that cannot be read: "<what>无法读取：<path>（<reason>）".
QString KvUnreadableText(const QString& what, const QString& path, KvRead r);

// Test seam: called with the folder after each rename of a save once the folder's fsync returned, before
// the save reports its result. Empty: nothing is called.
void KvSetFolderSyncSeam(std::function<void(const QString& folder, bool synced)> seam);

// A lock file that names its holder (process id, program, host, as QLockFile writes them) and stays
// closed while held, so holding it keeps no file of the folder open. Held by a process that is gone (or
// by nothing readable), it is taken over. Removed when released or destroyed.
class CKvHolderLock {
public:
    enum Result { Taken, HeldElsewhere, Failed };
    explicit CKvHolderLock(const QString& path) : m_path(path) {}
    ~CKvHolderLock() { Release(); }
    CKvHolderLock(const CKvHolderLock&) = delete;
    CKvHolderLock& operator=(const CKvHolderLock&) = delete;

    Result Take();
    void Release();
    bool IsHeld() const { return m_held; }
    QString Path() const { return m_path; }

private:
    QString m_path;
    bool m_held = false;
};

// A caller's own codes for a save: 0 on success, cannotCreate when the file could not be made, writeFailed
// for everything later (a copy whose source cannot be read counts as cannotCreate).
inline short KvSaveCode(KvSave r, short cannotCreate, short writeFailed) {
    switch (r) {
    case KvSave::Ok: return 0;
    case KvSave::WriteFailed: return writeFailed;
    default: return cannotCreate;
    }
}
