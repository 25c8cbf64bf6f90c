// The appearance dialog: the code editor's font and colours and the main window's colours and options, read
// from and written to the appearance store. "应用" stores and tells the caller (MsgApply) while staying open.
#pragma once
#include <QDialog>

class CUiAssistScpt;
class CCtrlColorBtn;
class CCtrlFontBtn;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class CAppCustomDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAppCustomDlg(QWidget* parent = nullptr);
    void InitUi(CUiAssistScpt* uiAssist);

signals:
    void MsgApply();

public slots:
    void CustomSave();
    void CustomCancel();
    void CustomApply();

private:
    void BuildPages();
    void LoadControls();
    bool StoreSettings();

    QTabWidget* tabWidgetMain;
    QPushButton* btnApply;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    CUiAssistScpt* uiAssist = nullptr;
    CCtrlColorBtn* editorColors[6] = {};
    CCtrlFontBtn* editorFont = nullptr;
    QCheckBox* framelessCheck = nullptr;
    QLineEdit* borderEdit = nullptr;
    CCtrlColorBtn* mainBackColor = nullptr;
    CCtrlColorBtn* toolButtonColor = nullptr;
};
