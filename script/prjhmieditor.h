// The HMI/Modbus dialog: interface type, address, port, baud rate, parity and the eight-entry register map
// of a project's hmi.cfg.
#pragma once
#include "kvscptcomm_global.h"
#include "prjcfgrecords.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QSpinBox;

class KV_SCPT_COMM_EXPORT CPrjHMIEditor : public QDialog {
    Q_OBJECT
public:
    explicit CPrjHMIEditor(QWidget* parent = nullptr);
    ~CPrjHMIEditor() override;

    // Remembers file and shows it when it reads: 0 missing or shown; 2 or 3 from the read (form unchanged).
    short LoadHmiCfg(const QString& file);
    void ExchangeAll(bool toRecord);

    const TPrjHmiCfg& Record() const { return m_cfg; }
    int CurrentEntry() const { return m_entry; }
    // Result of the last write of SaveClicked (-1 before any).
    short LastWriteStatus() const { return m_lastWrite; }

public slots:
    void HMITypeChange(int type);
    void MapRegOffsetChanged(int n);
    void SaveClicked();

private:
    void BuildForm();
    void TakeEntry();
    void ShowEntry();

    TPrjHmiCfg m_cfg;
    QString m_file;
    int m_entry = 0;
    short m_lastWrite = -1;

    QComboBox* m_hmiType = nullptr;
    QSpinBox* m_slvAddr = nullptr;
    QSpinBox* m_slvPort = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_mapOffset = nullptr;
    QComboBox* m_mapVarType = nullptr;
    QComboBox* m_mapVarAddress = nullptr;
};
