// Reads "#define NAME number //category:description" lines and shows the parts for a chosen number.
#include "toolsviewerrcode.h"

#include "kvsavefile.h"
#include "log.h"
#include "scptenv.h"
#include "scpttoolkit.h"
#include "shellpaths.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextStream>
#include <QVBoxLayout>

CToolsViewErrCode::CToolsViewErrCode(QWidget* parent) : CToolsViewParent(parent) {
    codeSpin = new QSpinBox(this);
    codeSpin->setObjectName("codeSpin");
    codeSpin->setRange(0, 99999);
    // A spin box fills its text only when its value changes; step through 1 before anything listens.
    codeSpin->setValue(1);
    codeSpin->setValue(0);
    categoryEdit = new QLineEdit(this);
    categoryEdit->setObjectName("categoryEdit");
    descEdit = new QLineEdit(this);
    descEdit->setObjectName("descEdit");
    connect(codeSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CToolsViewErrCode::ErrorCodeUpdate);

    auto* top = new QWidget(this);
    top->setFixedHeight(100);
    auto* grid = new QGridLayout(top);
    grid->setSpacing(1);
    grid->setContentsMargins(1, 1, 1, 1);
    const char* labels[] = {"错误代码：", "类别：", "描述："};
    QWidget* fields[] = {codeSpin, categoryEdit, descEdit};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(labels[row], top);
        // Without the code list the view is disabled; its labels still read dark on the window's grey.
        label->setStyleSheet("QLabel:disabled { color: rgb(40, 40, 40); }");
        grid->addWidget(label, row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(new QWidget(this));
}

QString CToolsViewErrCode::GetCaption() {
    return "错误代码查询";
}

bool CToolsViewErrCode::ParseLine(const QString& raw, int* code, QString* text) {
    QString line = raw.trimmed();
    const QString upper = line.toUpper();
    if (!upper.contains("#DEFINE") || !upper.contains("ERR_"))
        return false;
    const QString work = line.remove("#define").trimmed();
    const int space = work.indexOf(' '), tab = work.indexOf('\t');
    const int p = space < 0 ? tab : (tab < 0 ? space : qMin(space, tab));
    if (p < 0)
        return false;
    const int q = work.indexOf('/');
    if (q < 0 || p > q)
        return false;
    bool ok = false;
    const int number = work.mid(p, q - p).trimmed().toInt(&ok, 10);
    if (!ok || number <= 0)
        return false;
    const QString rest = work.mid(q + 2);
    if (rest.isEmpty())
        return false;
    *code = number;
    *text = rest;
    return true;
}

short CToolsViewErrCode::Init(CScptToolkit* tk) {
    toolkit = tk;
    if (!tk || !tk->env)
        return 0;
    const QString path = ShellPath(tk->env->shareDir, "\\template\\app_errcode.h");
    // Only a small regular file is read (a FIFO would block the start for good); without its texts the
    // view has nothing to look up and stays disabled, a damaged list named in the log.
    QByteArray bytes;
    const KvRead r = KvReadFile(path, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok) {
        setEnabled(false);
        if (r != KvRead::Missing && tk->log)
            tk->log->AddLog(true, KvUnreadableText(QStringLiteral("错误代码文件"), path, r));
        return 0;
    }
    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        int code = 0;
        QString text;
        if (ParseLine(in.readLine(), &code, &text))
            errTexts.insert(code, text);
    }
    return 0;
}

void CToolsViewErrCode::ErrorCodeUpdate(int code) {
    categoryEdit->clear();
    if (code == 0) {
        descEdit->setText("OK");
        return;
    }
    descEdit->clear();
    const QString text = errTexts.value(code);
    if (text.isEmpty())
        return;
    int i = text.indexOf(':');
    if (i < 0)
        i = text.indexOf(QString("："));
    if (i < 0)
        return;
    categoryEdit->setText(text.left(i));
    descEdit->setText(text.mid(i + 1));
}
