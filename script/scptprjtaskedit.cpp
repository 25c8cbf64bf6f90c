// Task dialog: form, showing and storing tasks, the work-task check, commit and the default task.cfg.
#include "scptprjtaskedit.h"

#include "cfgformutil.h"
#include "msgboxseam.h"
#include "scptproject.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cstring>

namespace {

using cfgform::U;

// Highest priority, and also the index of the last entry in the priority box, since index and
// stored priority are the same number. The label of that entry spells the 24 out, so both change
// together.
constexpr int kTopPrio = 24;

} // namespace

// Both tables get their defaults first, so they hold defined values even before InitTasks runs.
CScptPrjTaskEdit::CScptPrjTaskEdit(QWidget* parent) : QWidget(parent) {
    PrjTaskDefaults(m_task, m_exTask);
    BuildForm();
}

CScptPrjTaskEdit::~CScptPrjTaskEdit() = default;

void CScptPrjTaskEdit::BuildForm() {
    setObjectName(QStringLiteral("CScptPrjTaskEdit"));

    auto* taskGroup = new QGroupBox(U("任务"), this);
    taskGroup->setObjectName(QStringLiteral("groupBoxTask"));
    taskGroup->setFixedWidth(200);
    m_list = new QListView(taskGroup);
    m_list->setObjectName(QStringLiteral("listViewTask"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setModel does not take ownership; the list as parent is what deletes the model.
    auto* model = new QStandardItemModel(m_list);
    const QIcon icon(QStringLiteral(":/img/icoTask"));
    // Row i - 1 stands for m_task[i - 1]: the label counts from 1, while itemClicked passes the
    // bare row to ShowTask.
    for (int i = 1; i <= kPrjTaskCount; ++i) {
        auto* item = new QStandardItem(icon, U(" 任务  ") + QString::number(i));
        item->setEditable(false);
        model->appendRow(item);
    }
    m_list->setModel(model);
    (new QVBoxLayout(taskGroup))->addWidget(m_list);
    connect(m_list, SIGNAL(clicked(QModelIndex)), this, SLOT(itemClicked(QModelIndex)));

    auto* options = new QGroupBox(U("选项"), this);
    options->setObjectName(QStringLiteral("groupBoxOptions"));
    auto* optGrid = new QGridLayout(options);
    m_type = new QComboBox(options);
    m_type->setObjectName(QStringLiteral("comboBoxTaskType"));
    // The order is the stored coding: index 0 is the work task that CheckTasks looks for, index 1
    // the initialisation task.
    m_type->addItems({U("工作任务"), U("初始化任务")});
    m_prio = new QComboBox(options);
    m_prio->setObjectName(QStringLiteral("comboBoxTaskPrio"));
    m_prio->addItem(U("无效"));
    m_prio->addItem(U("1(最低)"));
    // Adds 2 to 23 between the two labelled ends, giving indices 0 (invalid) to 24.
    for (int p = 2; p < kTopPrio; ++p)
        m_prio->addItem(QString::number(p));
    m_prio->addItem(U("24(最高)"));
    m_mainFun = new QLineEdit(options);
    m_mainFun->setObjectName(QStringLiteral("editMainFun"));
    m_mainFun->setReadOnly(true);
    optGrid->addWidget(new QLabel(U(" 任务类型：")), 0, 0);
    optGrid->addWidget(m_type, 0, 1);
    optGrid->addWidget(new QLabel(U(" 任务优先级：")), 1, 0);
    optGrid->addWidget(m_prio, 1, 1);
    optGrid->addWidget(new QLabel(U(" 主函数：")), 2, 0);
    optGrid->addWidget(m_mainFun, 2, 1);

    auto* cyc = new QGroupBox(U("周期任务"), this);
    cyc->setObjectName(QStringLiteral("groupBoxCycTask"));
    cyc->setFixedHeight(120);
    auto* cycGrid = new QGridLayout(cyc);
    auto* cycMain = new QLineEdit(QStringLiteral("tm_task1_main()"), cyc);
    cycMain->setObjectName(QStringLiteral("editCycTaskMain"));
    cycMain->setReadOnly(true);
    m_cycle = new QSpinBox(cyc);
    m_cycle->setObjectName(QStringLiteral("editCycTaskCyc"));
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // 1000 down to it.
    m_cycle->setRange(0, kPrjMaxCyclicPeriod);
    m_cycle->setValue(1000);
    cycGrid->addWidget(new QLabel(U(" 主函数：")), 0, 0);
    cycGrid->addWidget(cycMain, 0, 1, 1, 2);
    cycGrid->addWidget(new QLabel(U("周期：")), 1, 0);
    cycGrid->addWidget(m_cycle, 1, 1);
    cycGrid->addWidget(new QLabel(U("微秒")), 1, 2);

    struct Button {
        const char* name;
        const char* text;
        const char* slot;
    };
    const Button buttons[] = {{"btnDefault", "默认", SLOT(PrjPropDefault())},
                              {"btnCommit", "提交", SLOT(PrjPropCommit())},
                              {"btnClose", "关闭", SLOT(PrjPropCancel())}};
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (const Button& b : buttons) {
        auto* btn = new QPushButton(U(b.text), this);
        btn->setObjectName(QLatin1String(b.name));
        btn->setFixedSize(80, 40);
        btn->setStyleSheet(QStringLiteral("color: rgb(41, 28, 188);"));
        connect(btn, SIGNAL(clicked()), this, b.slot);
        buttonRow->addWidget(btn);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(options);
    right->addWidget(cyc);
    right->addStretch();
    right->addLayout(buttonRow);
    auto* row = new QHBoxLayout(this);
    row->addWidget(taskGroup);
    row->addLayout(right);
}

// Keeps the pointer for the commit, so the project must outlive the editing. Until then only the
// copies change.
void CScptPrjTaskEdit::InitTasks(CScptProject* project) {
    m_project = project;
    std::memcpy(m_task, project->task, sizeof m_task);
    std::memcpy(m_exTask, project->exTask, sizeof m_exTask);
    // With no current task, ShowTask(0) skips its storing half; otherwise the old widget contents
    // would overwrite the records just copied.
    m_current = -1;
    ShowTask(0);
}

// Storing comes before the range check, so ShowTask(m_current) serves to flush the widgets into
// the tables, and an n outside the table stores but leaves the display alone.
void CScptPrjTaskEdit::ShowTask(int n) {
    if (m_current >= 0) {
        TPrjTaskRec& t = m_task[m_current];
        if (m_type->currentIndex() >= 0) // a type outside the list stays as stored
            t.type = int16_t(m_type->currentIndex());
        t.prio = int16_t(m_prio->currentIndex());
        // The period belongs to no single task: whichever task is shown, it goes to record 0 of
        // m_exTask.
        PrjSetCyclicPeriod(m_exTask[0], m_cycle->value());
    }
    if (n < 0 || n >= kPrjTaskCount)
        return;
    const TPrjTaskRec& t = m_task[n];
    // A priority outside the list is clamped, and the next store writes the clamped value to the
    // working copy: 30 shows as 24 and becomes 24.
    m_prio->setCurrentIndex(qBound(0, int(t.prio), kTopPrio));
    m_mainFun->setText(
        QStringLiteral("%1%2%3").arg(QStringLiteral("task")).arg(n + 1).arg(QStringLiteral("_main()")));
    // A type without an entry, such as 5, leaves the box at index -1, which the storing half above
    // recognises.
    m_type->setCurrentIndex(t.type);
    m_cycle->setValue(PrjCyclicPeriod(m_exTask[0]));
    m_current = n;
    // Moves the highlight without emitting clicked, so itemClicked is not entered again.
    m_list->setCurrentIndex(m_list->model()->index(n, 0));
}

// Flushes the widgets first, so an edit still on screen counts. Type 0 with priority 1 passes;
// type 0 with priority 0 or type 1 with priority 5 does not.
bool CScptPrjTaskEdit::CheckTasks() {
    ShowTask(m_current);
    for (const TPrjTaskRec& t : m_task) {
        if (t.type == 0 && t.prio > 0)
            return true;
    }
    CMsgBoxSeam::Warning(this, U("错误"), U("没有定义工作任务"), QMessageBox::Ok);
    return false;
}

// If the check fails, the dialog stays open with the project and m_accepted unchanged. Otherwise
// both tables are copied to the project in memory; saving the file is left to others.
void CScptPrjTaskEdit::PrjPropCommit() {
    ShowTask(m_current);
    if (!CheckTasks())
        return;
    if (m_project) {
        std::memcpy(m_project->task, m_task, sizeof m_task);
        std::memcpy(m_project->exTask, m_exTask, sizeof m_exTask);
    }
    m_accepted = 1;
    cfgform::CloseHost(this);
}

void CScptPrjTaskEdit::PrjPropCancel() {
    m_accepted = 0;
    cfgform::CloseHost(this);
}

// Stores the edited table as the default rather than loading one into the form: NewPrjBase reads
// this task.cfg for new projects. The cyclic period is not included, as only m_task is written,
// and the dialog stays open.
void CScptPrjTaskEdit::PrjPropDefault() {
    ShowTask(m_current);
    if (!CheckTasks())
        return;
    const QString file = PrjConfigFilePath(PrjAppFolder(), QStringLiteral("task.cfg"));
    if (WriteTaskCfg(file, m_task) != kPrjCfgOk) // the old default stays whole
        CMsgBoxSeam::Warning(this, QString::fromUtf8("错误"), QString::fromUtf8("任务配置文件写入失败：") + file);
}

void CScptPrjTaskEdit::itemClicked(QModelIndex index) {
    if (index.row() >= 0)
        ShowTask(index.row());
}
