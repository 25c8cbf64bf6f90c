// Layout of the firmware update window: path rows on top, the controller and IP row, the action buttons,
// the progress bar and the log list.
#include "oltraneform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so no caller deletes it. The fixed size keeps the layouts from
// stretching it, and a longer caption does not widen it. The name has to be Latin-1, while the
// text may be any Unicode.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(w, h);
    return b;
}

// Hands back the same pointer with its concrete type, so a widget can be created, named and stored
// in its member in one expression. It works for QAction too, since only setObjectName is needed.
template <typename T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// Fills the member pointers, which are null until this has run. Qt parents own everything created
// here; no signals are connected.
void OltraneClass::setupUi(QMainWindow* window) {
    window->setObjectName(QStringLiteral("OltraneClass"));
    auto* central = new QWidget(window);
    auto* top = new QVBoxLayout(central);

    auto* rows = new QGridLayout;
    btnFw1 = Button(central, "btnFw1", QStringLiteral("固件文件"), 120, 28);
    editFw1 = Named(new QLineEdit(central), "editFw1");
    // Only this path field refuses typing; the other two stay editable.
    editFw1->setReadOnly(true);
    chkFw1 = Named(new QCheckBox(central), "chkFw1");
    btnFw2 = Button(central, "btnFw2", QStringLiteral("固件文件2"), 120, 28);
    editFw2 = Named(new QLineEdit(central), "editFw2");
    chkFw2 = Named(new QCheckBox(central), "chkFw2");
    btnScpt = Button(central, "btnScpt", QStringLiteral("脚本文件"), 120, 28);
    editScpt = Named(new QLineEdit(central), "editScpt");
    chkScpt = Named(new QCheckBox(central), "chkScpt");
    int row = 0;
    // The tuples copy the pointers, so all nine members must be set before this loop.
    for (auto [b, e, c] : {std::make_tuple(btnFw1, editFw1, chkFw1), std::make_tuple(btnFw2, editFw2, chkFw2),
                           std::make_tuple(btnScpt, editScpt, chkScpt)}) {
        rows->addWidget(b, row, 0);
        rows->addWidget(e, row, 1);
        rows->addWidget(c, row, 2);
        ++row;
    }
    top->addLayout(rows);

    auto* devRow = new QHBoxLayout;
    lblIndex = Named(new QLabel(QStringLiteral("控制器序号"), central), "lblIndex");
    lblIndex->setFixedSize(120, 28);
    cmbIndex = Named(new QComboBox(central), "cmbIndex");
    // Each entry's text equals its position, 0 to 3.
    for (int i = 0; i < 4; ++i)
        cmbIndex->addItem(QString::number(i));
    lblIp = Named(new QLabel(QStringLiteral("ip:"), central), "lblIp");
    lblIp->setFixedWidth(30);
    editIp = Named(new QLineEdit(QStringLiteral("192.168.1.11"), central), "editIp");
    editIp->setFixedWidth(120);
    devRow->addWidget(lblIndex);
    devRow->addWidget(cmbIndex);
    devRow->addStretch();
    devRow->addWidget(lblIp);
    devRow->addWidget(editIp);
    top->addLayout(devRow);

    // Three to a row, so that all five fit the smallest window.
    auto* actions = new QGridLayout;
    btnUpgrade = Button(central, "btnUpgrade", QStringLiteral("固件升级(F1)"), 120, 48);
    btnVer = Button(central, "btnVer", QStringLiteral("固件版本(F2)"), 120, 48);
    btnCheck = Button(central, "btnCheck", QStringLiteral("固件检查"), 120, 48);
    btnLoadCfg = Button(central, "btnLoadCfg", QStringLiteral("加载配置"), 120, 48);
    btnSetIp = Button(central, "btnSetIp", QStringLiteral("设置IP"), 120, 48);
    int at = 0;
    for (QPushButton* b : {btnUpgrade, btnVer, btnCheck, btnLoadCfg, btnSetIp}) {
        // Fills row by row: btnLoadCfg, with at = 3, lands in row 1, column 0, and btnSetIp beside
        // it in column 1.
        actions->addWidget(b, at / 3, at % 3);
        ++at;
    }
    // Column 3 holds no button and takes the spare width, which keeps the buttons together at the
    // left.
    actions->setColumnStretch(3, 1);
    top->addLayout(actions);

    progressBar = Named(new QProgressBar(central), "progressBar");
    progressBar->setRange(0, 100);
    // A new bar starts below its minimum and shows no percentage; this makes it start at 0%.
    progressBar->setValue(0);
    top->addWidget(progressBar);
    logList = Named(new QListWidget(central), "logList");
    // As the only item with a stretch factor, the log gets the extra height when the window grows.
    top->addWidget(logList, 1);

    menu = Named(new QMenu(window), "menu");
    actClrLog = Named(menu->addAction(QStringLiteral("清除Log")), "actClrLog");
    actSaveFileInfo = Named(menu->addAction(QStringLiteral("保存固件文件")), "actSaveFileInfo");

    window->setCentralWidget(central);
}
