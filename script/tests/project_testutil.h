// Shared helpers of the project tests: a reach into the project's private steps, file helpers and a
// temporary application folder.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "packet/scptpacket.h"
#include "prjcfgrecords.h"
#include "scptproject.h"
#include "kvtest/qt.h"

struct ScptProjectTestAccess {
    static short NewPrjBase(CScptProject& p) { return p.NewPrjBase(&p); }
    static short ApplyProperties(CScptProject& p, const QString& name, const QString& desc,
                                 const QString& author) {
        return p.ApplyProperties(name, desc, author);
    }
    static void ReportPreCompile(CScptProject& p, CScptToolkit* tk, short r, const TScptSts& sts) {
        p.ReportPreCompile(tk, r, sts);
    }
};

namespace prjtest {

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(kvtest::WriteBytes(path, bytes)) << path.toStdString();
}

using kvtest::FileBytes;

// A template for a QTemporaryDir in memory where the machine has one: for tests that write thousands of
// files or fsync many saves.
inline QString MemoryTempTemplate(const char* name) {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-XXXXXX");
}

// Points the default configuration folder at a fresh temporary folder for one test.
class AppFolderScope {
public:
    AppFolderScope() { PrjSetAppFolder(dir.path()); }
    ~AppFolderScope() { PrjSetAppFolder(QString()); }
    QString Config(const QString& name) const { return dir.path() + "/config/" + name; }
    QString Path() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

} // namespace prjtest
