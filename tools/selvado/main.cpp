// Selvado: the script download tool. test.bin is taken from the folder given as the first argument; without
// one, from the program's own folder, or when installed, from the user's Selvado folder.
#include "brovikapp.h"
#include "toolcommandline.h"
#include "kvuserdirs.h"

#include <QApplication>

namespace {
const char kName[] = "selvado";
const char kSummary[] = "Downloads the script package test.bin to a controller.";
const char kArg[] = "folder";
const char kArgHelp[] = "folder that holds test.bin";
} // namespace

int main(int argc, char** argv) {
    if (const int r = ToolEarlyCommandLine(argc, argv, kName, kSummary, kArg, kArgHelp); r >= 0)
        return r;
    QApplication app(argc, argv);
    QString folder;
    if (const int r = ToolCommandLine(app, kName, kSummary, kArg, kArgHelp, &folder); r >= 0)
        return r;
    if (folder.isEmpty())
        folder = KvInstalledShareDir(QCoreApplication::applicationDirPath()).isEmpty()
                     ? QCoreApplication::applicationDirPath()
                     : KvUserDataDir() + QStringLiteral("Selvado");
    CBrovikApp brovik;
    brovik.InitInstance(folder);
    return 0;
}
