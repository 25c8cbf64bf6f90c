// Oltrane: the firmware update tool. The work folder is the first argument; without one (or an empty one),
// the program's folder, or when installed, the user's data folder.
#include "kvuserdirs.h"
#include "oltrane.h"
#include "toolcommandline.h"

#include <QApplication>
#include <QDir>

namespace {
const char kName[] = "oltrane";
const char kSummary[] = "Updates the firmware of a controller and downloads scripts.";
const char kArg[] = "folder";
const char kArgHelp[] = "work folder";
} // namespace

int main(int argc, char** argv) {
    if (const int r = ToolEarlyCommandLine(argc, argv, kName, kSummary, kArg, kArgHelp); r >= 0)
        return r;
    QApplication app(argc, argv);
    QString workDir;
    if (const int r = ToolCommandLine(app, kName, kSummary, kArg, kArgHelp, &workDir); r >= 0)
        return r;
    if (workDir.isEmpty()) {
        const bool installed = !KvInstalledShareDir(QCoreApplication::applicationDirPath()).isEmpty();
        workDir = installed ? KvUserDataDir() : Oltrane::WorkFolder(QCoreApplication::arguments());
        QDir().mkpath(workDir);
    }
    Oltrane window(workDir);
    window.show();
    return app.exec();
}
