// Oltrane: the firmware update tool. The work folder is the program's folder, or the first argument.
#include "oltrane.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString workDir = args.size() > 1 ? args.at(1) : QCoreApplication::applicationDirPath();
    Oltrane window(workDir);
    window.show();
    return app.exec();
}
