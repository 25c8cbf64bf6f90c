// Oltrane: the firmware update tool. The work folder is the first argument, or the program's folder when
// that is missing or empty.
#include "oltrane.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    Oltrane window(Oltrane::WorkFolder(args));
    window.show();
    return app.exec();
}
