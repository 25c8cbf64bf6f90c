// Selvado: the script download tool. test.bin is taken from the program's own folder.
#include "brovikapp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CBrovikApp brovik;
    brovik.InitInstance(QCoreApplication::applicationDirPath());
    return 0;
}
