// The script download dialog: one button loads the packed script test.bin beside the program into
// controller 0 and sets whether it starts at power-up; a hidden button (reached with Ctrl+Shift+D) runs a
// diagnosis of the first three axes, the script run state and the auto-run record and run file kept in the
// controller's battery-backed memory.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QListWidget;
class QPushButton;

class CBrovikDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog resource.
    enum { IDD = 102, IDC_DIAGNOSE = 1000, IDC_DOWNLOAD = 1001, IDC_MESSAGES = 1002, IDC_AUTORUN = 1003 };

    // folder: where test.bin is found and the run file is dumped (the program's folder).
    explicit CBrovikDlg(const QString& folder, QWidget* parent = nullptr);

    QPushButton* Diagnose() const { return m_diagnose; }
    QPushButton* Download() const { return m_download; }
    QListWidget* Messages() const { return m_messages; }
    QCheckBox* AutoRun() const { return m_autoRun; }
    QStringList Lines() const; // in the list's (sorted) order
    // Where the diagnosis writes the run file it read.
    QString DumpPath() const { return m_folder + QStringLiteral("/test.txt"); }

    // Check value of the 64-byte auto-run record: 123 + bytes 0..59, each taken as a signed 8-bit number.
    static int32_t RecordCheck(const uint8_t* record);

public slots:
    void OnBnClickedDownload();
    void OnBnClickedDiagnose();

private:
    void Error(const QString& text);
    static QString CodeLine(const char* head, int code);
    void Info(const QString& text);
    void DiagnoseAxes(uint16_t dev);
    bool DiagnoseScript(uint16_t dev);
    bool DiagnoseRecord(uint16_t dev);
    bool RunFileLength(uint16_t dev, uint32_t* length);
    void DumpRunFile(uint16_t dev);

    QString m_folder;
    QPushButton* m_diagnose = nullptr;
    QPushButton* m_download = nullptr;
    QListWidget* m_messages = nullptr;
    QCheckBox* m_autoRun = nullptr;
};
