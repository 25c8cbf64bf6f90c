// Writes the files Korvane ships that come from its own code: the error-code header (every code's text as
// the tools show it), a project's default controller configuration, and the workbench's default layout
// files (the state the workbench builds when no saved layout exists).
//
//   shipgen errcodes <app_errcode.h>
//   shipgen mccfg <mc.cfg>
//   shipgen layouts <config folder>
#include "errcodeheader.h"
#include "log.h"
#include "prjcfgrecords.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "scptviewdebug.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

int ErrCodes(const QString& path) {
    return WriteFileAtomically(path, ErrCodeHeader().toUtf8()) ? 0 : 1;
}

int McCfg(const QString& path) {
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteMcCfg(path, &mc) == 0 ? 0 : 1;
}

// The workbench is built in an empty application folder (so it restores nothing), saves its layout there,
// and the saved files become the default set.
int Layouts(const QString& folder) {
    QTemporaryDir app;
    if (!app.isValid() || !QDir().mkpath(app.path() + "/config"))
        return 1;
    CScptEnv env;
    env.InitAt(app.path());
    CLog log;
    CScptRunTime rt;
    CScptToolkit tk;
    tk.env = &env;
    tk.log = &log;
    tk.runTime = &rt;
    auto* window = new CScptViewDebug(nullptr);
    window->InitToolkit(&tk);
    window->SaveLayouts();
    delete window;
    static const char* const kPairs[][2] = {
        {"ui.dat", "uiDef.dat"}, {"mui.dat", "muiDef.dat"}, {"mui_s1.dat", "mui_s1Def.dat"},
        {"mui_s2.dat", "mui_s2Def.dat"}};
    QDir().mkpath(folder);
    for (const auto& pair : kPairs) {
        QFile saved(env.configDir + pair[0]);
        if (!saved.open(QIODevice::ReadOnly) || !WriteFileAtomically(folder + "/" + pair[1], saved.readAll()))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: shipgen errcodes|mccfg|layouts <path>\n");
        return 2;
    }
    const QString& what = args.at(1);
    int rc = 2;
    if (what == "errcodes")
        rc = ErrCodes(args.at(2));
    else if (what == "mccfg")
        rc = McCfg(args.at(2));
    else if (what == "layouts")
        rc = Layouts(args.at(2));
    if (rc == 1)
        std::fprintf(stderr, "shipgen: cannot write %s\n", qPrintable(args.at(2)));
    return rc;
}
