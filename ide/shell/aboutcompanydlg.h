// The maker's about-us picture box.
#pragma once
#include <QDialog>

class CAboutCompanyDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutCompanyDlg(QWidget* parent = nullptr);
};
