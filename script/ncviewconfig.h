// The controller configuration page: one axis and one system position of a mc.cfg record at a time, the
// whole record kept in memory so edits survive switching between axes and positions.
#pragma once
#include "kvscptcomm_global.h"
#include "prjcfgrecords.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QTabWidget;

class KV_SCPT_COMM_EXPORT CNcViewConfig : public QWidget {
    Q_OBJECT
public:
    explicit CNcViewConfig(QWidget* parent = nullptr);
    ~CNcViewConfig() override;

    // 0 shown; 1 the read failed (form and record unchanged); 2 neither file exists.
    short LoadConfig(const QString& projectFile, const QString& defaultFile);
    // Takes the form into the record and writes it: 0, 2 cannot create, 4 short write.
    short SaveConfig(const QString& file);
    static short WriteRecord(const QString& file, const TPrjMcCfg& record);

    void AxisToUi(int n);
    void UiToAxis(int n);
    void SwitchSysPos(int n);
    void ExchangeAll(bool toRecord);

    const TPrjMcCfg& Record() const { return m_cfg; }
    int CurrentAxis() const { return m_axis; }
    int CurrentSysPos() const { return m_sysPos; }
    QString ProjectFile() const { return m_projectFile; }
    QString DefaultFile() const { return m_defaultFile; }

public slots:
    void AxisIndexSwitch(int n);
    void SysPosIndexSwitch(int n);

private:
    void BuildForm();
    QWidget* BuildMotorTab();
    QWidget* BuildOtherTab();
    void ShowStopAction();
    void TakeStopAction();

    TPrjMcCfg m_cfg;
    int m_axis = 0;
    int m_sysPos = 0; // -1 while a load is being shown
    QString m_projectFile;
    QString m_defaultFile;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_axisIndex = nullptr;
    QCheckBox* m_axisActive = nullptr;
    QCheckBox* m_secondHomeEn = nullptr;
    QComboBox* m_errAxisHandleMode = nullptr;
    QSpinBox* m_errAxStopMask = nullptr;
    QSpinBox* m_errDoMask = nullptr;
    QSpinBox* m_errDoValue = nullptr;
    QComboBox* m_posIndex = nullptr;
    QSpinBox* m_sysPosAxisMask = nullptr;
    QDoubleSpinBox* m_sysPosCoord[4] = {};
};
