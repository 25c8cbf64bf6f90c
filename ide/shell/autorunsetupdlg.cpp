// Auto-run record: cfgCode 0, runFile "run" unless suppressed, disableDi the combo index (0 none, n input
// n - 1), the password as local 8-bit bytes with its NUL.
#include "autorunsetupdlg.h"

#include "codetext.h"
#include "dlgbuttons.h"
#include "log.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCodec>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Leaves the controller's present upload password as it is.
const char kKeepPassword[] = "!7{}*~#@416";

// GBK is asked for by name, so the bytes do not depend on the system's locale; the locale's
// encoding is only the fallback when Qt has no such codec. The result can be longer than the text:
// a Chinese character takes two bytes in GBK.
QByteArray Local8Bit(const QString& text) {
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->fromUnicode(text) : text.toLocal8Bit();
}

// Gives a control an owner without placing it in a layout. The explicit hide() matters: a child
// that was never hidden would appear together with the dialog. Returns the same pointer with its
// own type, so creation and assignment fit on one line.
template <typename W> W* Hidden(W* w, QWidget* owner, const char* name) {
    w->setParent(owner);
    w->setObjectName(name);
    w->hide();
    return w;
}

} // namespace

// The controls stay null until InitUi; BuildConfig recognises that state by diCombo.
CAutoRunSetupDlg::CAutoRunSetupDlg(QWidget* parent) : QDialog(parent) {}

void CAutoRunSetupDlg::InitUi(QString runFile, CScptToolkit* tk) {
    toolkit = tk;
    setWindowTitle("自动运行设置");
    diCombo = new QComboBox;
    diCombo->setObjectName("comboDisableDi");
    diCombo->clear();
    diCombo->addItem("无");
    // Entry 0 is "无", so input n sits at index n + 1 and input 15 at index 16, the one preselected
    // below.
    for (int i = 0; i <= 15; ++i)
        diCombo->addItem(QString::number(i));
    diCombo->setCurrentIndex(16);
    disableCheck = new QCheckBox("禁止自动运行");
    disableCheck->setObjectName("checkDisableAutoRun");
    runFileEdit = Hidden(new QLineEdit(runFile), this, "editRunFile");
    passwordEdit = Hidden(new QLineEdit, this, "editPassword");
    oldPasswordEdit = Hidden(new QLineEdit, this, "editOldPassword");
    keepPasswordCheck = Hidden(new QCheckBox("不修改上传密码"), this, "checkKeepPassword");
    // Ticked while hidden, so BuildConfig sends the keep word instead of the empty password edit.
    keepPasswordCheck->setChecked(true);
    serialPrintCheck = Hidden(new QCheckBox("使用串口输出打印信息"), this, "checkSerialPrint");

    QPushButton* sendBtn = FixedButton("btnDownload", "下载");
    QPushButton* closeBtn = FixedButton("btnClose", "关闭");
    sendBtn->setDefault(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("禁用自动运行DI:"), 1, 0);
    grid->addWidget(diCombo, 1, 1);
    grid->addWidget(disableCheck, 2, 1);
    auto* column = new QVBoxLayout;
    column->addWidget(sendBtn);
    column->addWidget(closeBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(column);
    setFixedWidth(450);
    connect(sendBtn, SIGNAL(clicked()), this, SLOT(SaveClicked()));
    connect(closeBtn, SIGNAL(clicked()), this, SLOT(close()));
}

// Zeroing the record first gives every field not set below a defined value: runFile stays empty
// when auto-run is disabled, and the copied password ends in a zero byte.
bool CAutoRunSetupDlg::BuildConfig(TScptConfig* cfg) const {
    memset(cfg, 0, sizeof *cfg);
    if (!diCombo)
        return false;
    cfg->serialPrint = serialPrintCheck->isChecked() ? 1 : 0;
    if (!disableCheck->isChecked())
        strcpy(cfg->runFile, "run");
    const QString password = keepPasswordCheck->isChecked() ? QString(kKeepPassword) : passwordEdit->text();
    if (password.size() >= 1 && password.size() <= 14) {
        const QByteArray bytes = Local8Bit(password);
        // The first test counts characters, this one bytes: eight Chinese characters pass the
        // first but make 16 bytes in GBK. Equality is refused too, because one byte must remain
        // for the closing NUL.
        if (bytes.size() >= int(sizeof cfg->password)) {
            memset(cfg, 0, sizeof *cfg); // cut bytes would set a password nobody typed
            return false;
        }
        memcpy(cfg->password, bytes.constData(), size_t(bytes.size()));
    }
    // The index is sent as it is: 0 for none, and the entry "3" at index 4 goes out as 4.
    cfg->disableDi = uint16_t(diCombo->currentIndex());
    return true;
}

void CAutoRunSetupDlg::SaveClicked() {
    if (!toolkit || !toolkit->runTime || !toolkit->log)
        return;
    TScptConfig cfg;
    // The toolkit is set only by InitUi, which also creates the combo box, so a refusal at this
    // point can only come from the password.
    if (!BuildConfig(&cfg)) {
        toolkit->log->AddLog(true, QString("下载配置错误：上传密码过长"));
        return;
    }
    // 0 means the controller took the record; any other code is put into the log as text. The
    // dialog stays open either way.
    const short r = toolkit->runTime->Scpt_SetAutoRunParam(&cfg);
    if (r == 0)
        toolkit->log->AddLog(false, QString("下载配置OK"));
    else
        toolkit->log->AddLog(true, QString("下载配置错误：") + CodeText(r));
}
