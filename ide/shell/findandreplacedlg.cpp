// Each button reads the edits and the case box at the moment of the click.
#include "findandreplacedlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Collects search and replace input and passes it on as signals; no text is searched here. InitUi
// builds the widgets on its first call and on later calls only resets the search text and the
// enabled state, so one dialog can serve both plain finding and replacing. The click slots read
// the edits and Case() and emit the request, and the receiver does the work.
QPushButton* Button(const char* name, const char* text, bool fixed) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    if (fixed) {
        b->setFixedSize(100, 30);
        b->setFlat(false);
    }
    return b;
}

} // namespace

CFindAndReplaceDlg::CFindAndReplaceDlg(QWidget* parent) : QDialog(parent) {}

void CFindAndReplaceDlg::Build() {
    // Set so that InitUi does not build again: a second pass would create duplicate widgets and a
    // layout that Qt refuses on a dialog that already has one.
    built = true;
    findEdit = new QLineEdit;
    findEdit->setObjectName("editFind");
    replaceEdit = new QLineEdit;
    replaceEdit->setObjectName("editReplace");
    auto* findLabel = new QLabel("查找内容:");
    findLabel->setBuddy(findEdit);
    caseCheck = new QCheckBox("大小写匹配");
    caseCheck->setObjectName("checkCase");
    findBtn = Button("btnFind", "查找", true);
    findAllBtn = Button("btnFindAll", "查找全部", true);
    replaceBtn = Button("btnReplace", "替换", false);
    replaceAllBtn = Button("btnReplaceAll", "全部替换", false);
    closeBtn = Button("btnClose", "关闭", true);
    findBtn->setDefault(true);
    setWindowTitle("查找替换");

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit, 0, 1);
    grid->addWidget(new QLabel("替换内容:"), 1, 0);
    grid->addWidget(replaceEdit, 1, 1);
    grid->addWidget(caseCheck, 2, 0);
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {findBtn, findAllBtn, replaceBtn, replaceAllBtn, closeBtn})
        column->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(column);
    // Changing window flags hides a widget that is already visible, so this belongs in the
    // one-time build and not in each InitUi call.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);

    connect(findEdit, SIGNAL(textChanged(const QString&)), this, SLOT(enableFindButton(QString)));
    connect(findBtn, SIGNAL(clicked()), this, SLOT(findClicked()));
    connect(findAllBtn, SIGNAL(clicked()), this, SLOT(findAllClicked()));
    connect(replaceBtn, SIGNAL(clicked()), this, SLOT(ReplaceClicked()));
    connect(replaceAllBtn, SIGNAL(clicked()), this, SLOT(ReplaceAllClicked()));
    connect(closeBtn, SIGNAL(clicked()), this, SLOT(close()));
}

// Prepares the dialog for each use; with replace false the replacement edit and both replace
// buttons are greyed out. The replacement text and the case box are left alone, so they carry over
// from the previous use.
void CFindAndReplaceDlg::InitUi(bool replace, QString text) {
    if (!built)
        Build();
    findEdit->setText(text);
    replaceEdit->setEnabled(replace);
    replaceBtn->setEnabled(replace);
    replaceAllBtn->setEnabled(replace);
    // Called directly because setText emits textChanged only when the text differs. On a first
    // call with empty text nothing changes, and the find buttons would otherwise stay enabled.
    enableFindButton(findEdit->text());
    findEdit->setFocus();
}

// An unticked box, the starting state, means upper and lower case match each other.
Qt::CaseSensitivity CFindAndReplaceDlg::Case() const {
    return caseCheck->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void CFindAndReplaceDlg::enableFindButton(QString text) {
    findBtn->setEnabled(!text.isEmpty());
    findAllBtn->setEnabled(!text.isEmpty());
}

void CFindAndReplaceDlg::findClicked() {
    emit findNext(findEdit->text(), Case());
}

// Closes after emitting, whereas findClicked leaves the dialog open so the user can step from
// match to match.
void CFindAndReplaceDlg::findAllClicked() {
    emit findNextAll(findEdit->text(), Case());
    close();
}

void CFindAndReplaceDlg::ReplaceClicked() {
    emit RelaceText(findEdit->text(), Case(), replaceEdit->text());
}

void CFindAndReplaceDlg::ReplaceAllClicked() {
    emit RelaceTextAll(findEdit->text(), Case(), replaceEdit->text());
}
