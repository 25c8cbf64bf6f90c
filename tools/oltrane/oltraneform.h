// The widgets of the firmware update window, built in code with the names and texts of its form.
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;

class OltraneClass {
public:
    void setupUi(QMainWindow* window);

    // Path rows: label button, path field, tick box.
    QPushButton* btnFw1 = nullptr;
    QLineEdit* editFw1 = nullptr;
    QCheckBox* chkFw1 = nullptr;
    QPushButton* btnFw2 = nullptr;
    QLineEdit* editFw2 = nullptr;
    QCheckBox* chkFw2 = nullptr;
    QPushButton* btnScpt = nullptr;
    QLineEdit* editScpt = nullptr;
    QCheckBox* chkScpt = nullptr;

    QLabel* lblIndex = nullptr;
    QComboBox* cmbIndex = nullptr;
    QLabel* lblIp = nullptr;
    QLineEdit* editIp = nullptr;

    QPushButton* btnUpgrade = nullptr;
    QPushButton* btnVer = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnLoadCfg = nullptr;
    QPushButton* btnSetIp = nullptr;

    QProgressBar* progressBar = nullptr;
    QListWidget* logList = nullptr;

    QMenu* menu = nullptr;
    QAction* actClrLog = nullptr;
    QAction* actSaveFileInfo = nullptr;
};
