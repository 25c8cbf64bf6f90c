// The syntax browser: parses syntax.tmp into named entries and shows one at a time.
#include "scptsyntaxbsw.h"

#include "sourcecodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCodec>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

// The dialog pairs a list of names with a read-only text pane, and the row number links them:
// names and texts are parallel lists, and the list widget is filled from names in the same order.
// LoadSyntaxFile fills all three, then each change of the current row reaches SyntaxIndexChange,
// which shows the text at that index.
CScptSyntaxBsw::CScptSyntaxBsw(QWidget* parent) : QDialog(parent) {
    setObjectName("CScptSyntaxBsw");
    itemList = new QListWidget;
    itemList->setObjectName("itemList");
    itemList->setMaximumWidth(200);
    descView = new QTextEdit;
    descView->setObjectName("descView");
    descView->setReadOnly(true);
    descView->setMinimumSize(600, 300);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QString::fromUtf8("语法项：")));
    left->addWidget(itemList);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QString::fromUtf8("语法描述：")));
    right->addWidget(descView);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    auto* close = new QPushButton(QString::fromUtf8("关闭"));
    close->setObjectName("closeBtn");
    close->setFixedSize(100, 30);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);

    auto* box = new QVBoxLayout(this);
    box->addLayout(columns);
    box->addLayout(bottom);

    connect(close, SIGNAL(clicked()), this, SLOT(close()));
    connect(itemList, SIGNAL(currentRowChanged(int)), this, SLOT(SyntaxIndexChange(int)));
}

KvRead CScptSyntaxBsw::LoadSyntaxFile(QString file) {
    names.clear();
    texts.clear();
    // Only a small regular file is read: a FIFO would block the window for good.
    QByteArray bytes;
    const KvRead r = KvReadFile(file, kKvSettingsLimit, &bytes);
    if (r != KvRead::Ok)
        return r;
    // The file is local 8-bit (GBK) text, or UTF-8 where it was written so.
    QString all = KvSourceCodec(bytes)->toUnicode(bytes);
    QTextStream in(&all, QIODevice::ReadOnly);
    QString name, text;
    bool open = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("--")) {
            // A "--" line before the first entry has nothing to join and is dropped. mid(3)
            // removes the dashes and the character after them, so "-- returns 0" adds "returns 0"
            // on a new line.
            if (open)
                text += "\r\n" + line.mid(3);
            continue;
        }
        // The first colon splits the line: "for:a:b" gives the name "for" and the text "a:b". A
        // line with no colon, or with nothing before it, is skipped and leaves the current entry
        // open.
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (open) {
            names << name;
            texts << text;
        }
        name = line.left(colon);
        text = line.mid(colon + 1);
        open = true;
    }
    // An entry is stored only when the next one starts, so the last one is stored here.
    if (open) {
        names << name;
        texts << text;
    }
    itemList->clear();
    itemList->addItems(names);
    return KvRead::Ok;
}

void CScptSyntaxBsw::SyntaxIndexChange(int index) {
    // Qt reports row -1 when no item is current; the pane then keeps its text.
    if (index >= 0 && index < texts.size())
        descView->setPlainText(texts[index]);
}
