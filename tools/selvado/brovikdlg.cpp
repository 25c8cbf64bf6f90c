// The script download dialog's two actions. Every failure ends its action after one error line; message
// lines are kept sorted by text, as the list box of the dialog does.
#include "brovikdlg.h"

#include "kv_scpt_itf.h"
#include "kvsavefile.h"
#include "log.h"
#include "packet/scptpacket.h"
#include "prjpaths.h"
#include "scptproject.h"
#include "toollocal8bit.h"
#include "vyl_ziv20.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kRecordAddress = 0x1C0000;
constexpr uint32_t kRunFileAddress = 0x1D0000;
constexpr uint32_t kRunDataAddress = 0x1D0024;
constexpr uint16_t kEndMarker = 0x3579;
constexpr uint32_t kMaxRunLength = 65534;
constexpr uint32_t kRunBuffer = 40960;
constexpr uint32_t kPiece = 1000;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

CBrovikDlg::CBrovikDlg(const QString& folder, QWidget* parent) : QDialog(parent), m_folder(folder) {
    setObjectName(QStringLiteral("CBrovikDlg"));
    setWindowTitle(QStringLiteral("Tarvex脚本更新工具 Ver1.0"));
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    resize(660, 382); // 440 x 235 dialog units of an 8-point dialog font

    m_diagnose = new QPushButton(QStringLiteral("诊断"), this);
    m_diagnose->setObjectName(QStringLiteral("diagnose"));
    m_diagnose->setProperty("ctrlId", int(IDC_DIAGNOSE));
    m_diagnose->setVisible(false);
    m_download = new QPushButton(QStringLiteral("下载"), this);
    m_download->setObjectName(QStringLiteral("download"));
    m_download->setProperty("ctrlId", int(IDC_DOWNLOAD));
    m_messages = new QListWidget(this);
    m_messages->setObjectName(QStringLiteral("messages"));
    m_messages->setProperty("ctrlId", int(IDC_MESSAGES));
    m_messages->setSortingEnabled(true);
    m_autoRun = new QCheckBox(QStringLiteral("配置为自启动"), this);
    m_autoRun->setObjectName(QStringLiteral("autoRun"));
    m_autoRun->setProperty("ctrlId", int(IDC_AUTORUN));
    m_autoRun->setChecked(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_download);
    buttons->addWidget(m_autoRun);
    buttons->addWidget(m_diagnose);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_messages, 1);
    top->addLayout(buttons);

    connect(m_download, &QPushButton::clicked, this, &CBrovikDlg::OnBnClickedDownload);
    connect(m_diagnose, &QPushButton::clicked, this, &CBrovikDlg::OnBnClickedDiagnose);
    // The diagnosis has no visible button: service staff reach it from the keyboard.
    auto* hidden = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
    connect(hidden, &QShortcut::activated, m_diagnose, &QPushButton::click);
}

QStringList CBrovikDlg::Lines() const {
    QStringList lines;
    for (int i = 0; i < m_messages->count(); ++i)
        lines << m_messages->item(i)->text();
    return lines;
}

// "<head>:<code>（<its text>）", the code's text as Korvane gives it; a code without a text stays bare.
QString CBrovikDlg::CodeLine(const char* head, int code) {
    const QString text = CLog::GetErrDesc(code);
    const QString line = QString::fromUtf8(head) + QLatin1Char(':') + QString::number(code);
    return text.isEmpty() ? line : line + QStringLiteral("（") + text + QStringLiteral("）");
}

void CBrovikDlg::Error(const QString& text) {
    m_messages->addItem(QStringLiteral("错误:") + text);
}

void CBrovikDlg::Info(const QString& text) {
    m_messages->addItem(QStringLiteral("信息:") + text);
}

int32_t CBrovikDlg::RecordCheck(const uint8_t* record) {
    int32_t sum = 123;
    for (int i = 0; i < 60; ++i)
        sum += int8_t(record[i]);
    return sum;
}

// ---- download ---------------------------------------------------------------------------------------------

void CBrovikDlg::OnBnClickedDownload() {
    const QString temp = m_folder + QStringLiteral("/t.TransfTemp");
    int r = ScptItf_Init(0, 0, 0, 100, 10);
    if (r != 0) {
        Error(CodeLine("初始化错误", r));
        return;
    }
    const int stopped = ScptItf_RunControl(0, SCPTITF_STOP);
    QThread::msleep(stopped == 0 ? 10 : 20);
    // Only a regular file of the folder itself is sent, checked right before: the download follows links,
    // and a link out of the folder would hand the controller (and any peer reading it back) a file from
    // elsewhere. The whole path goes on: a path cut to a fixed size would name another file.
    const QString package = PrjFileInFolder(m_folder, QStringLiteral("test.bin"));
    r = !package.isEmpty() && QFileInfo(package).isFile()
            ? ScptItf_Download(0, HostPath(package).constData(), 1)
            : int(kPrjErrNoBinFile);
    if (r != 0) {
        Error(CodeLine("下载错误", r));
        // No transfer file stays behind. Only the name goes: opening it for writing first would wait for
        // good on a FIFO of that name.
        QFile::remove(temp);
        return;
    }
    r = ScptItf_CfgAutoRun(0, m_autoRun->isChecked() ? 1 : 0, 16, 0);
    if (r != 0) {
        Error(CodeLine("下载自动运行配置错误", r));
        return;
    }
    Info(QStringLiteral("下载OK，请重新启动控制器"));
}

// ---- diagnosis --------------------------------------------------------------------------------------------

void CBrovikDlg::OnBnClickedDiagnose() {
    uint16_t dev = 0;
    if (VYL_DevOpen(0, &dev) != 0) {
        Error(QStringLiteral("设备连接错误,请检查网络设置"));
        return;
    }
    DiagnoseAxes(dev);
    if (!DiagnoseScript(dev) || !DiagnoseRecord(dev))
        return;
    uint32_t length = 0;
    if (!RunFileLength(dev, &length)) {
        Error(QString::asprintf("运行文件数据长度错误:%d   %d", 1, int(length)));
        return;
    }
    DumpRunFile(dev);
}

void CBrovikDlg::DiagnoseAxes(uint16_t dev) {
    for (int axis = 1; axis <= 3; ++axis) {
        uint16_t h = 0;
        int16_t sts = 0;
        VYL_MtOpen(dev, int16_t(axis - 1), &h);
        if (VYL_MtGetSts(h, &sts) != 0)
            sts = 0;
        const uint16_t s = uint16_t(sts);
        if (s & 0x0001)
            Error(QString::asprintf("第%d个电机正在运动", axis));
        if (s & 0x0004)
            Error(QString::asprintf("第%d个电机正在运动错误", axis));
        if (s & 0x0400)
            Error(QString::asprintf("第%d个电机驱动器报警", axis));
        if (s & (0x00C0 | 0x0100 | 0x0200))
            Error(QString::asprintf("第%d个电机限位触发", axis));
        Info(QString::asprintf("第%d个电机状态:0x%X", axis, unsigned(s)));
    }
}

bool CBrovikDlg::DiagnoseScript(uint16_t dev) {
    int r = ScptItf_InitByHandle(0, dev, 0, 100, 10);
    if (r != 0) {
        Error(CodeLine("初始化s错误", r));
        return false;
    }
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    r = ScptItf_GetStatus(0, &sts);
    if (r != 0) {
        Error(CodeLine("获取运行状态错误", r));
        return false;
    }
    Info(QString::asprintf("运行状态：%d,错误代码:%d", sts.runSts, sts.errCode));
    return true;
}

bool CBrovikDlg::DiagnoseRecord(uint16_t dev) {
    uint8_t record[64] = {};
    const int r = VYL_BackSramRead(dev, record, sizeof record, kRecordAddress);
    if (r != 0) {
        Error(CodeLine("读数操作错误", r));
        return false;
    }
    const int32_t computed = RecordCheck(record);
    const int32_t stored = int32_t(Le32(record + 60));
    if (computed != stored) {
        Error(QString::asprintf("数据校验错误:%d  %d", computed, stored));
        return false;
    }
    if (qstrnlen(reinterpret_cast<const char*>(record + 8), 32) < 2) {
        Error(QStringLiteral("无运行文件错误"));
        return false;
    }
    return true;
}

// Valid only when the length is 1..65534 and the end marker stands right behind the data.
bool CBrovikDlg::RunFileLength(uint16_t dev, uint32_t* length) {
    uint8_t word[4] = {};
    *length = 0;
    if (VYL_BackSramRead(dev, word, 4, kRunFileAddress) != 0)
        return false;
    *length = Le32(word);
    if (*length < 1 || *length > kMaxRunLength)
        return false;
    uint8_t marker[2] = {};
    if (VYL_BackSramRead(dev, marker, 2, kRunDataAddress + *length) != 0)
        return false;
    return uint16_t(marker[0] | marker[1] << 8) == kEndMarker;
}

void CBrovikDlg::DumpRunFile(uint16_t dev) {
    uint8_t word[4] = {};
    VYL_BackSramRead(dev, word, 4, kRunFileAddress);
    const uint32_t n = Le32(word);
    if (n < 1 || n > kMaxRunLength) {
        Error(QString::asprintf("运行文件读取数据错误:%d ", 1));
        return;
    }
    if (n > kRunBuffer) {
        Error(QString::asprintf("运行文件数据长度错误:%d   %d", 1, int(n)));
        return;
    }
    // Every piece is read before the dump is written: a controller that stops answering leaves the previous
    // dump as it was instead of one padded with zeros.
    std::vector<uint8_t> data(kRunBuffer, 0);
    for (uint32_t at = 0; at < n; at += kPiece) {
        const int16_t r = VYL_BackSramRead(dev, data.data() + at, qMin(kPiece, n - at), kRunDataAddress + at);
        if (r != 0) {
            Error(QString::asprintf("运行文件读取数据错误:%d ", r));
            return;
        }
    }
    if (KvSaveWhole(DumpPath(), QByteArray(reinterpret_cast<const char*>(data.data()), int(n))) != KvSave::Ok)
        Error(QStringLiteral("运行文件无法保存到文件：") + DumpPath());
}
