// Korvane's run: the steps of main, callable with start-up hooks.
#include "korvaneapp.h"

#include "shellseam.h"
#include "shelltranslations.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

void KorvaneRegisterViews(); // generated: the view registrations of the linked parts

// The style sheet paints light backgrounds; the palette must match it, whatever the desktop's is, or a
// dark desktop's light texts land on those backgrounds (white on near-white in headers and buttons). The
// fusion style's own palette is light and complete.
void ApplyKorvaneLook(QApplication& app) {
    QStyle* fusion = QStyleFactory::create("fusion");
    app.setStyle(fusion);
    app.setPalette(fusion->standardPalette());
    QFile css(":css/default-windows.css");
    if (css.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
        css.close();
    }
}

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
    ApplyKorvaneLook(app);
    CScriptMainForm form(nullptr, hooks);
    return app.exec();
}
