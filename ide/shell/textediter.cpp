// Lines are trimmed on load, so indentation does not survive a load and save. The text is written whole
// through a temporary file, so a failed write leaves the old file as it was.
#include "textediter.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QStringList>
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
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        mayWrite = !in.exists();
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

void CTextEditer::closeEvent(QCloseEvent* event) {
    if (editor && mayWrite && !fileName.isEmpty()) {
        QSaveFile out(fileName);
        if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream stream(&out); // the codec the file was read with
            stream << editor->toPlainText();
            stream.flush();
            out.commit();
        }
    }
    event->accept();
}
