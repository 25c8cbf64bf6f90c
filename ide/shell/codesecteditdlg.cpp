// "代码片段": name and content in a grid, "确定" (default) above "关闭". Whitespace-only texts count as
// filled in.
#include "codesecteditdlg.h"

#include "dlgbuttons.h"
#include "log.h"
#include "scpttoolkit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Construction leaves the dialog empty; InitUi builds the controls on its first call and fills in
// the texts on each call, so one dialog can serve several snippets in turn. SaveClicked accepts
// only with both texts present, after which the caller fetches them with GetCodeSect.
CCodeSectEditDlg::CCodeSectEditDlg(QWidget* parent) : QDialog(parent) {}

void CCodeSectEditDlg::InitUi(CScptToolkit* tk, QString name, QString content) {
    toolkit = tk;
    // nameEdit doubles as the "already built" mark. Without this test a second call would create
    // the controls and connections again.
    if (!nameEdit) {
        setWindowTitle("代码片段");
        nameEdit = new QLineEdit;
        nameEdit->setObjectName("editName");
        nameEdit->setFixedWidth(700);
        contentEdit = new QTextEdit;
        contentEdit->setObjectName("editContent");
        // Pasted text loses its formatting, which fits GetCodeSect returning plain text only.
        contentEdit->setAcceptRichText(false);
        contentEdit->setFixedWidth(700);
        globalCheck = new QCheckBox("全局");
        globalCheck->setObjectName("checkGlobal");
        okBtn = FixedButton("btnOk", "确定");
        okBtn->setDefault(true);
        closeBtn = FixedButton("btnClose", "关闭");
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel("名称:"), 0, 0);
        grid->addWidget(nameEdit, 0, 1);
        grid->addWidget(new QLabel("内容:"), 1, 0);
        grid->addWidget(contentEdit, 1, 1);
        grid->addWidget(globalCheck, 2, 1);
        auto* column = new QVBoxLayout;
        column->addWidget(okBtn);
        column->addWidget(closeBtn);
        column->addStretch();
        auto* layout = new QHBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(column);
        // Changing window flags hides a visible window, so this belongs to the first build, before
        // the dialog is shown. The present flags are kept and only added to.
        setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
        connect(okBtn, SIGNAL(clicked()), this, SLOT(SaveClicked()));
        connect(closeBtn, SIGNAL(clicked()), this, SLOT(close()));
    }
    nameEdit->setText(name);
    // setPlainText keeps code such as "<b>" literal, where setText might take it for markup.
    contentEdit->setPlainText(content);
}

// Before InitUi both results are empty strings, so old contents of the caller's variables never
// survive the call.
void CCodeSectEditDlg::GetCodeSect(QString& name, QString& content) const {
    name = nameEdit ? nameEdit->text() : QString();
    content = contentEdit ? contentEdit->toPlainText() : QString();
}

void CCodeSectEditDlg::SaveClicked() {
    if (!nameEdit)
        return;
    // One reason is reported at a time, the name first: with both texts empty only the name is
    // mentioned. The refusal holds even without a log to write to.
    const char* refusal = nullptr;
    if (nameEdit->text().isEmpty())
        refusal = "代码片段名不能为空";
    else if (contentEdit->toPlainText().isEmpty())
        refusal = "代码片段内容不能为空";
    if (refusal) {
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(QString(refusal), 0);
        return;
    }
    accept();
}
