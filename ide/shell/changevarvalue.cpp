// Name and value in a grid, "确定" and "取消" below.
#include "changevarvalue.h"

#include "log.h"
#include "scpttoolkit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The caller presets both texts with SetVarValue, runs the dialog and fetches the edited texts
// with GetVarValue. The OK button goes through SaveVarValue, which accepts only when both are
// filled in, while cancel closes at once. The edits start without a parent and become the dialog's
// children through its layout.
CChangeVarValue::CChangeVarValue(QWidget* parent)
    : QDialog(parent), nameEdit(new QLineEdit), valueEdit(new QLineEdit) {
    nameEdit->setObjectName("editVarName");
    valueEdit->setObjectName("editVarValue");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("变量名称："), 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(new QLabel("变量数值："), 1, 0);
    grid->addWidget(valueEdit, 1, 1);
    auto* ok = new QPushButton("确定");
    ok->setObjectName("btnOk");
    auto* cancel = new QPushButton("取消");
    cancel->setObjectName("btnCancel");
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);
    connect(ok, SIGNAL(clicked()), this, SLOT(SaveVarValue()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(close()));
}

void CChangeVarValue::SetVarValue(QString name, QString value) {
    nameEdit->setText(name);
    valueEdit->setText(value);
}

void CChangeVarValue::GetVarValue(QString& name, QString& value) const {
    name = nameEdit->text();
    value = valueEdit->text();
}

void CChangeVarValue::SaveVarValue() {
    // Only empty texts are refused: a single space passes, and whether the value suits the
    // variable is not checked here.
    if (nameEdit->text().isEmpty() || valueEdit->text().isEmpty()) {
        // The toolkit is optional: without it or its log the dialog still refuses, but silently.
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(true, QString("请先输入变量名和变量值"));
        return;
    }
    accept();
}
