// Controller chooser: a list in a "设备列表" group, "连接" (default) and "取消".
#include "devlistselect.h"

#include "dlgbuttons.h"
#include "log.h"
#include "scpttoolkit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns device records into list rows and hands back the number of the chosen one. FieldText stops
// at the first NUL or at the field's size, so a completely filled field without a terminator is
// not read past its end. InitUi builds the whole form and belongs before showing, once per dialog,
// as it creates the list and layout anew. Both the connect button and a double click then store
// the current row in selectIndex and accept.
QString FieldText(const char* field, int size) {
    int n = 0;
    while (n < size && field[n])
        ++n;
    return QString::fromLatin1(field, n);
}

} // namespace

CDevListSelect::CDevListSelect(QWidget* parent) : QDialog(parent) {}

QString CDevListSelect::RowText(int row, const TDeviceInfo& info) {
    return QString::number(row + 1) + "  -->  " + FieldText(info.id, int(sizeof info.id)) + ":" +
           FieldText(info.ip, int(sizeof info.ip));
}

void CDevListSelect::InitUi(int devNum, TDeviceInfo* devList, CScptToolkit* tk) {
    toolkit = tk;
    setWindowTitle("请选择连接的控制器");
    list = new QListWidget;
    list->setObjectName("listDevices");
    // The null test is part of the loop condition, so a missing list or a count of zero or less
    // adds no rows.
    for (int i = 0; devList && i < devNum; ++i)
        list->addItem(RowText(i, devList[i]));
    QPushButton* connectBtn = FixedButton("btnConnect", "连接");
    QPushButton* cancelBtn = FixedButton("btnCancel", "取消");
    connectBtn->setDefault(true);
    auto* group = new QGroupBox("设备列表");
    group->setObjectName("groupDevices");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list);
    auto* row = new QHBoxLayout;
    row->addWidget(connectBtn);
    row->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(row);
    setFixedSize(500, 200);
    connect(connectBtn, SIGNAL(clicked()), this, SLOT(SaveClicked()));
    connect(cancelBtn, SIGNAL(clicked()), this, SLOT(close()));
    connect(list, SIGNAL(doubleClicked(const QModelIndex)), this, SLOT(TreeViewDbEdit(const QModelIndex)));
}

void CDevListSelect::SaveClicked() {
    // With no row selected, currentRow() is -1; a message is logged if there is a log, and the
    // dialog stays open for another try.
    if (!list || list->currentRow() < 0) {
        if (toolkit && toolkit->log)
            toolkit->log->AddLog(true, QString("请选择要连接的控制器"));
        return;
    }
    // The index is stored before accept(), which ends exec(), so the caller finds it in place.
    selectIndex = list->currentRow();
    accept();
}

// The index passed in is not used; the row comes from the list's current item, as in SaveClicked,
// but a missing selection is ignored without a message.
void CDevListSelect::TreeViewDbEdit(const QModelIndex) {
    if (!list || list->currentRow() < 0)
        return;
    selectIndex = list->currentRow();
    accept();
}
