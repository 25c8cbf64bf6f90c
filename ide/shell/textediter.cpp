// Lines are trimmed on load, so indentation does not survive a load and save. The text is written whole
// through a temporary file, so a failed write leaves the old file as it was.
#include "textediter.h"

#include "kvsavefile.h"
#include "msgboxseam.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

CTextEditer::CTextEditer(QWidget* parent) : QDialog(parent) {}

void CTextEditer::InitUi(QString file) {
    if (!built) {
        built = true;
        setWindowTitle("工程修改记录信息");
        editor = new QTextEdit;
        editor->setObjectName("editLog");
        editor->setAcceptRichText(false);
        auto* insertBtn = new QPushButton("插入时间");
        insertBtn->setObjectName("btnInsertDate");
        closeBtn = new QPushButton("关闭");
        closeBtn->setObjectName("btnClose");
        auto* row = new QGridLayout;
        row->addWidget(insertBtn, 0, 0);
        row->addWidget(closeBtn, 0, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(editor);
        layout->addLayout(row);
        setMinimumSize(500, 600);
        connect(insertBtn, SIGNAL(clicked()), this, SLOT(InsertDateClicked()));
        connect(closeBtn, SIGNAL(clicked()), this, SLOT(findClicked()));
    }
    fileName = file;
    QFile in(fileName);
    // A FIFO would block the open for good, a huge file the window: neither is opened, nor ever written.
    const KvRead check = KvCheckRead(fileName, kKvSettingsLimit);
    if ((check != KvRead::Ok && check != KvRead::Missing) || !in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        mayWrite = check == KvRead::Missing;
        editor->setPlainText("这里可以写开发过程的一些日志信息");
        return;
    }
    mayWrite = true;
    QStringList lines;
    QTextStream stream(&in);
    while (!stream.atEnd())
        lines.append(stream.readLine().trimmed());
    editor->setPlainText(lines.join('\n')); // plain: a line that looks like markup stays as typed
}

void CTextEditer::InsertDateClicked() {
    if (editor)
        editor->insertPlainText(QDateTime::currentDateTime().toString(Qt::TextDate));
}

void CTextEditer::findClicked() {
    close();
}

// A text that could not be written is not dropped silently: the user is told and may keep the window open.
void CTextEditer::closeEvent(QCloseEvent* event) {
    if (editor && !fileName.isEmpty() && !Save()) {
        const auto answer =
            CMsgBoxSeam::Warning(this, "工程修改记录信息",
                                 "修改记录无法写入文件：" + fileName + "\n仍然关闭吗？未保存的内容将丢失。",
                                 QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool CTextEditer::Save() {
    if (!mayWrite) // an unreadable file is never overwritten; only typed text would be lost
        return !editor->document()->isModified();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QTextStream stream(&out); // the codec the file was read with
    stream << editor->toPlainText();
    stream.flush();
    return KvSaveWhole(fileName, bytes) == KvSave::Ok; // a failure keeps the old change-log whole
}
