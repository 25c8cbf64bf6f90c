// The task dialog: the 24 tasks of a project (type and priority) and the period of its cyclic task, edited on
// working copies that reach the project only through an accepted commit.
#pragma once
#include "kvscptcomm_global.h"
#include "prjcfgrecords.h"

#include <QModelIndex>
#include <QWidget>

class CScptProject;
class QComboBox;
class QLineEdit;
class QListView;
class QSpinBox;

class KV_SCPT_COMM_EXPORT CScptPrjTaskEdit : public QWidget {
    Q_OBJECT
public:
    explicit CScptPrjTaskEdit(QWidget* parent = nullptr);
    ~CScptPrjTaskEdit() override;

    void InitTasks(CScptProject* project);
    // Stores the shown task, then shows task n (0-based).
    void ShowTask(int n);
    // True when the tables define a work task (type 0, priority > 0); else warns and returns false.
    bool CheckTasks();

    short IsAccepted() const { return m_accepted; }
    int CurrentTask() const { return m_current; }
    const TPrjTaskRec* Tasks() const { return m_task; }
    const TPrjTaskRec* ExTasks() const { return m_exTask; }

public slots:
    void PrjPropCommit();
    void PrjPropCancel();
    void PrjPropDefault();
    void itemClicked(QModelIndex index);

private:
    void BuildForm();

    CScptProject* m_project = nullptr;
    TPrjTaskRec m_task[kPrjTaskCount];
    TPrjTaskRec m_exTask[kPrjTaskCount];
    int m_current = -1;
    short m_accepted = 0;

    QListView* m_list = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_prio = nullptr;
    QLineEdit* m_mainFun = nullptr;
    QSpinBox* m_cycle = nullptr;
};
