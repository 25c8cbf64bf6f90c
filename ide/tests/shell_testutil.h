// Helpers of the shell tests: a toolkit rooted in a temporary application folder, a recorder of the log
// hub's lines, answers for modal windows, and a bounded wait that keeps the event loop alive.
#pragma once
#include "emu_link_settings.h"
#include "log.h"
#include "msgboxseam.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "shellseam.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "kvtest/qt.h"

using kvtest::FileBytes;
using kvtest::WaitFor;

// A toolkit whose application folder, with its "config" folder, lies in a fresh temporary folder; what a
// test puts beside the application folder ("..") stays inside the temporary folder too.
class TempToolkit {
public:
    // `folder`: the application folder's name, in the temporary folder.
    explicit TempToolkit(const QString& folder = QStringLiteral("app")) {
        dir.reset(new QTemporaryDir);
        appPath = QDir(dir->path()).filePath(folder);
        QDir(appPath).mkpath("config");
        tk.runTime = new CScptRunTime;
        tk.env = new CScptEnv;
        tk.env->InitAt(appPath);
        tk.log = new CLog;
    }
    // The objects are the process's in the program; here they go with the test.
    ~TempToolkit() {
        delete tk.log;
        delete tk.env;
        delete tk.runTime;
    }
    CScptToolkit* get() { return &tk; }
    QString App(const QString& rel) const { return QDir(appPath).filePath(rel); }
    QString ConfigFile(const QString& name) const { return App("config/" + name); }


    std::unique_ptr<QTemporaryDir> dir;
    QString appPath;
    CScptToolkit tk;
};

// Every LogOutput and MsgOutput line of one log hub, in order.
struct LogLines {
    explicit LogLines(CLog* log) {
        QObject::connect(log, &CLog::LogOutput, [this](int level, QString text) {
            logs.push_back({level, text});
        });
        QObject::connect(log, &CLog::MsgOutput, [this](QString text) { outputs.append(text); });
    }
    std::vector<std::pair<int, QString>> logs;
    QStringList outputs;
};

// Installs an answer for dialogs run through the shell's modal road for the scope of the object.
struct ExecAnswer {
    explicit ExecAnswer(CShellModal::ExecHandler h) : previous(CShellModal::SetExecHandler(std::move(h))) {}
    ~ExecAnswer() { CShellModal::SetExecHandler(previous); }
    CShellModal::ExecHandler previous;
};

// Answers every message box with `answer` for the scope of the object and keeps what each box said.
struct MsgBoxAnswer {
    explicit MsgBoxAnswer(QMessageBox::StandardButton answer)
        : previous(CMsgBoxSeam::SetHandler([this, answer](QWidget*, const CMsgBoxSeam::Box& box) {
              boxes.push_back(box);
              return answer;
          })) {}
    ~MsgBoxAnswer() { CMsgBoxSeam::SetHandler(previous); }
    std::vector<CMsgBoxSeam::Box> boxes;
    CMsgBoxSeam::Handler previous;
};

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(kvtest::WriteBytes(path, bytes)) << path.toStdString();
}

// Counts the paints and the style changes (a style sheet set, even the same one, parses and polishes again)
// of a widget and of everything inside it while the object lives: a view fed a steady status does neither,
// shown or hidden.
class RedrawCount : public QObject {
public:
    explicit RedrawCount(QWidget* root) : root(root) { QCoreApplication::instance()->installEventFilter(this); }
    ~RedrawCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int paints = 0, styles = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool inside = o->isWidgetType() && (o == root || root->isAncestorOf(static_cast<QWidget*>(o)));
        if (inside && e->type() == QEvent::Paint)
            ++paints;
        if (inside && e->type() == QEvent::StyleChange)
            ++styles;
        return false;
    }

private:
    QWidget* root;
};

// Finds a child by object name and fails the test when it is missing.
template <typename T> T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << "no child " << name;
    return w;
}

inline void Click(QObject* parent, const char* name) {
    auto* b = Child<QAbstractButton>(parent, name);
    if (b)
        b->click();
}

// The odd files every reader of a user or installation file meets: each must be refused without being
// opened (a FIFO would block for good) and named with its reason; a missing one is silent.
struct OddFile {
    const char* name;
    std::function<void(const QString& path)> make;
    QString reason; // the text the refusal gives; empty for the missing file
};

// A file of limit + 1 bytes, its first bytes `head`.
inline void MakeOversized(const QString& path, qint64 limit, const QByteArray& head) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(head), head.size());
    ASSERT_TRUE(f.resize(limit + 1));
}

// FIFO, folder, oversized (above limit, starting with `head`) and missing.
inline std::vector<OddFile> OddFiles(qint64 limit, const QByteArray& head) {
    return {
        {"fifo", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("不是普通文件")},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, QStringLiteral("不是普通文件")},
        {"oversized", [limit, head](const QString& p) { MakeOversized(p, limit, head); },
         QStringLiteral("文件过大")},
        {"missing", [](const QString&) {}, QString()},
    };
}

// Whatever an odd file left at path goes.
inline void RemoveOddFile(const QString& path) {
    if (!QFile::remove(path))
        QDir(path).removeRecursively();
}

// The message naming a file that cannot be read.
inline QString UnreadableLine(const QString& what, const QString& path, const QString& reason) {
    return what + QStringLiteral("无法读取：") + QDir::toNativeSeparators(path) + QStringLiteral("（") +
           reason + QStringLiteral("）");
}
