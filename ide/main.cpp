// Korvane's entry point: high-DPI scaling, the fusion style, the application style sheet, the start window.
#include "scriptmainform.h"
#include "shellseam.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

void KorvaneRegisterViews(); // generated: the view registrations of the linked parts

int main(int argc, char* argv[]) {
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    ShellInitResources();
    KorvaneRegisterViews();
    app.setStyle(QStyleFactory::create("fusion"));
    QFile css(":css/default-windows.css");
    if (css.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
        css.close();
    }
    CScriptMainForm form(nullptr);
    return app.exec();
}
