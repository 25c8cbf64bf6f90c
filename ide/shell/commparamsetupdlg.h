// Edits the communication time-out (ms) and retries in app.cfg; the values take effect at the next start.
#pragma once
#include <QDialog>

class QPushButton;
class QSpinBox;

class CCommParamSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommParamSetupDlg(QWidget* parent = nullptr);
    void InitUi(QString cfgFile);

public slots:
    void SaveClicked();

private:
    QSpinBox* timeoutSpin = nullptr;
    QPushButton* saveBtn = nullptr;
    QSpinBox* retriesSpin = nullptr;
    QPushButton* closeBtn = nullptr;
    QString cfgFile;
};
