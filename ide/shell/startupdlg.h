// The splash of start-up: a picture above a progress bar, frameless.
#pragma once
#include <QDialog>

class QProgressBar;

class CStartUpDlg : public QDialog {
    Q_OBJECT
public:
    explicit CStartUpDlg(QWidget* parent = nullptr);
    void setValue(int value);
    int value() const;

private:
    QProgressBar* progress;
};
