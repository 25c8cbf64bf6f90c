// 417 x 180: the loading picture scaled into the label, the bar below with centred text.
#include "startupdlg.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

// Builds the frameless splash and hands progress straight to its bar. The bar runs from 0 to 100
// and QProgressBar ignores a value outside that range, so after setValue(150) value() still
// answers the last accepted number.
CStartUpDlg::CStartUpDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CStartUpDlg");
    resize(630, 571);
    setWindowTitle("CStartUpDlg");
    auto* picture = new QLabel;
    picture->setObjectName("labelPicture");
    picture->setPixmap(QPixmap(":/images/imgLoad"));
    picture->setScaledContents(true);
    picture->setContentsMargins(0, 0, 0, 0);
    progress = new QProgressBar;
    progress->setObjectName("progressBar");
    progress->setMaximum(100);
    progress->setAlignment(Qt::AlignHCenter);
    progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    layout->addWidget(progress);
    setContentsMargins(0, 0, 0, 0);
    // This replaces the 630 x 571 set above; the layout then stretches picture and bar to the new
    // width.
    setFixedSize(417, 180);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void CStartUpDlg::setValue(int v) {
    progress->setValue(v);
}

int CStartUpDlg::value() const {
    return progress->value();
}
