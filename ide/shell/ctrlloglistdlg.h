// The log history dialog of the banner: the lines oldest first, "清除" empties it and the banner's history.
#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;

class CCtrlLogListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCtrlLogListDlg(QWidget* parent = nullptr);
    void Fill(const QStringList& lines);

signals:
    void ClearLogs();

public slots:
    void LogClear();

private:
    QListWidget* list;
};
