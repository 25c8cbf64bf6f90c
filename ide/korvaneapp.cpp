// Korvane's run: the steps of main, callable with start-up hooks.
#include "korvaneapp.h"

#include "shellseam.h"
#include "shelltranslations.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

void KorvaneRegisterViews(); // generated: the view registrations of the linked parts

int KorvaneMain(int argc, char* argv[], const TStartUpHooks& hooks, const std::function<void()>& prepared) {
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Korvane draws no OpenGL: plain raster windows spare the start-up the loading of a 3-D driver that the
    // first window would otherwise bring in.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    if (prepared)
        prepared();
    ShellInitResources();
    ShellLoadQtTranslations(); // without it the UI is still whole, only Qt's own texts stay English
    KorvaneRegisterViews();
    app.setStyle(QStyleFactory::create("fusion"));
    QFile css(":css/default-windows.css");
    if (css.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
        css.close();
    }
    CScriptMainForm form(nullptr, hooks);
    return app.exec();
}
