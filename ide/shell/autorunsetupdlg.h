// Sends the controller its auto-run configuration: whether a script starts by itself at power-up and which
// digital input suppresses that start. The run-file, password and serial-output controls are kept hidden,
// so the record always carries serial output off and the pass word that leaves the controller's upload
// password unchanged.
#pragma once
#include "packet/scptpacket.h"

#include <QDialog>

class CScptToolkit;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CAutoRunSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAutoRunSetupDlg(QWidget* parent = nullptr);
    void InitUi(QString runFile, CScptToolkit* toolkit);

    // Fills the record from the controls. False (the record zeroed) when the password text does not fit.
    bool BuildConfig(TScptConfig* cfg) const;

public slots:
    void SaveClicked();

private:
    CScptToolkit* toolkit = nullptr;
    QComboBox* diCombo = nullptr;
    QCheckBox* disableCheck = nullptr;
    QLineEdit* runFileEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* oldPasswordEdit = nullptr;
    QCheckBox* keepPasswordCheck = nullptr;
    QCheckBox* serialPrintCheck = nullptr;
};
