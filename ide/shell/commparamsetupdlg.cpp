// Time-out and retries side by side with "保存" and "关闭". The dialog's own retries default (15) applies
// only when the file is missing; values read from the file are raised to at least 20 ms and 2 retries.
#include "commparamsetupdlg.h"

#include "appconfig.h"
#include "dlgbuttons.h"
#include "msgboxseam.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QSpinBox* Spin(const char* name) {
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(0, 10000);
    return s;
}

} // namespace

CCommParamSetupDlg::CCommParamSetupDlg(QWidget* parent) : QDialog(parent) {}

void CCommParamSetupDlg::InitUi(QString file) {
    cfgFile = file;
    auto* timeoutLabel = new QLabel("通讯超时:");
    timeoutSpin = Spin("spinTimeout");
    timeoutLabel->setBuddy(timeoutSpin);
    retriesSpin = Spin("spinRetries");
    saveBtn = FixedButton("btnSave", "保存");
    closeBtn = FixedButton("btnClose", "关闭");
    saveBtn->setDefault(true);
    setWindowTitle("通讯参数设置");
    auto* grid = new QGridLayout;
    grid->addWidget(timeoutLabel, 0, 0);
    grid->addWidget(timeoutSpin, 0, 1);
    grid->addWidget(new QLabel("毫秒"), 0, 2);
    grid->addWidget(new QLabel("重试次数:"), 1, 0);
    grid->addWidget(retriesSpin, 1, 1);
    auto* column = new QVBoxLayout;
    column->addWidget(saveBtn);
    column->addWidget(closeBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(column);
    setFixedWidth(450);
    connect(saveBtn, SIGNAL(clicked()), this, SLOT(SaveClicked()));
    connect(closeBtn, SIGNAL(clicked()), this, SLOT(close()));

    int timeout = 100, retries = 15;
    if (QFile::exists(cfgFile)) {
        timeout = std::max(appcfg::ReadInt(cfgFile, appcfg::kDevCommTimeOut), 20);
        retries = std::max(appcfg::ReadInt(cfgFile, appcfg::kDevCommRetries), 2);
    }
    timeoutSpin->setValue(timeout);
    retriesSpin->setValue(retries);
}

// A file that cannot be written is said so and the dialog stays open: closing would pass lost values off
// as saved.
void CCommParamSetupDlg::SaveClicked() {
    const bool timeoutSaved = appcfg::WriteInt(cfgFile, appcfg::kDevCommTimeOut, timeoutSpin->value());
    const bool retriesSaved = appcfg::WriteInt(cfgFile, appcfg::kDevCommRetries, retriesSpin->value());
    if (!timeoutSaved || !retriesSaved) {
        CMsgBoxSeam::Warning(this, "通讯参数设置", "通讯参数无法保存到文件：" + cfgFile);
        return;
    }
    close();
}
