// The support helpers in Qt's types: the wait runs the event loop between polls, so that queued signals,
// timers and the widgets' polls go on while the test waits.
#pragma once
#include "kvtest/files.h"
#include "kvtest/wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kvtest {

// Runs what the event loop has, then naps, so that a wait never spins a processor the code under test needs.
inline void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Nap();
}

inline bool WaitFor(const std::function<bool()>& done, int baseMs = int(kWait.count())) {
    return WaitUntil(done, Ms(baseMs), PumpEvents);
}

// The whole file; empty when it cannot be read (missing says which).
inline QByteArray FileBytes(const QString& path, bool* missing = nullptr) {
    return QByteArray::fromStdString(FileBytes(std::string(QFile::encodeName(path).constData()), missing));
}

// Makes the file's folder and writes bytes as the whole file; false when any of it failed.
inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace kvtest
