// Every row is one unit of the store (group 1); the tables below fix label, unit and control name.
#include "appcustomdlg.h"

#include "ctrlcolorbtn.h"
#include "ctrlfontbtn.h"
#include "msgboxseam.h"
#include "uiassistscpt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Edits the appearance units of a store that the caller lends through InitUi. The constructor
// makes the empty tab frame and the buttons; InitUi then builds the pages and fills the controls
// from the store. Saving and applying both go through StoreSettings, which copies every control
// back into its unit and writes the file once. The Chinese unit names are the keys shared by
// loading and storing, so both directions must use the same constants.
struct TColorRow {
    const char* label;
    const char* unit;
    const char* objectName;
};

// Row i belongs to editorColors[i] in building, loading and storing, so the row count must match
// that array and the loops' bound of 6. The unit text is the lookup key: changing it makes
// settings stored under the old text unreachable, while the label can change freely.
const TColorRow kEditorColors[6] = {
    {"背景颜色：", "代码编辑器背景颜色", "colorEditorBack"},
    {"字体颜色：", "代码编辑器字体颜色", "colorEditorText"},
    {"注释颜色：", "代码编辑器注释颜色", "colorEditorComment"},
    {"Caret颜色：", "代码编辑器Caret颜色", "colorEditorCaret"},
    {"Margin颜色：", "代码编辑器Margin颜色", "colorEditorMargin"},
    {"当前行颜色：", "代码编辑器当前行颜色", "colorEditorCurrentLine"},
};
const char kFontUnit[] = "代码编辑器字体";
const char kBorderUnit[] = "主窗体边缘样式";
const char kMainBackUnit[] = "主窗体背景颜色";
const char kToolButtonUnit[] = "工具栏按钮背景颜色";
const char kFramelessUnit[] = "主对话框无边框";

// Type codes stored with each unit. Loading fetches the type but does not compare it, so how a
// value is parsed depends on the unit's name alone.
enum { kTypeColor = 1, kTypeFont = 2, kTypeText = 4, kTypeStyle = 5 };

// The buttons have fixed places outside any layout: they start at y 370, below the tab widget that
// ends at 351, and end at 421 inside the 432 high dialog.
QPushButton* FormButton(QWidget* parent, const char* name, const char* text, int x) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, 370, 75, 51);
    return b;
}

// The layout is installed on the page, so controls later passed to addRow become children of that
// page. This is why BuildPages can create them without a parent.
QFormLayout* PageLayout(QFrame* page) {
    auto* form = new QFormLayout(page);
    form->setSpacing(10);
    form->setContentsMargins(10, 10, 10, 10);
    return form;
}

} // namespace

// Until InitUi has run, the control pointers stay null and the only tab is an empty placeholder.
CAppCustomDlg::CAppCustomDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CAppCustomDlg");
    resize(493, 432);
    setWindowTitle("CAppCustomDlg");
    tabWidgetMain = new QTabWidget(this);
    tabWidgetMain->setObjectName("tabWidgetMain");
    tabWidgetMain->setGeometry(0, 0, 491, 351);
    auto* tab = new QWidget;
    tab->setObjectName("tab");
    tabWidgetMain->addTab(tab, "系统");
    btnApply = FormButton(this, "btnApply", "应用", 50);
    btnSave = FormButton(this, "btnSave", "保存", 260);
    btnCancel = FormButton(this, "btnCancel", "取消", 370);
    tabWidgetMain->setCurrentIndex(0);
    connect(btnSave, SIGNAL(clicked()), this, SLOT(CustomSave()));
    connect(btnCancel, SIGNAL(clicked()), this, SLOT(CustomCancel()));
    connect(btnApply, SIGNAL(clicked()), this, SLOT(CustomApply()));
}

// The pages must exist before LoadControls writes into their controls. The store is not owned and
// must outlive the dialog's use of it; with a null store the controls simply keep their initial
// values.
void CAppCustomDlg::InitUi(CUiAssistScpt* store) {
    uiAssist = store;
    BuildPages();
    LoadControls();
}

// Meant to run once per dialog: the last step removes whatever sits at index 0, which must still
// be the constructor's placeholder.
void CAppCustomDlg::BuildPages() {
    auto* editorPage = new QFrame;
    editorPage->setObjectName("pageEditor");
    QFormLayout* form = PageLayout(editorPage);
    for (int i = 0; i < 6; ++i) {
        editorColors[i] = new CCtrlColorBtn;
        editorColors[i]->setObjectName(kEditorColors[i].objectName);
        form->addRow(kEditorColors[i].label, editorColors[i]);
    }
    editorFont = new CCtrlFontBtn;
    editorFont->setObjectName("fontEditor");
    form->addRow("字体：", editorFont);
    tabWidgetMain->addTab(editorPage, "代码编辑");

    auto* mainPage = new QFrame;
    mainPage->setObjectName("pageMain");
    form = PageLayout(mainPage);
    borderEdit = new QLineEdit;
    borderEdit->setObjectName("editBorderStyle");
    mainBackColor = new CCtrlColorBtn;
    mainBackColor->setObjectName("colorMainBack");
    toolButtonColor = new CCtrlColorBtn;
    toolButtonColor->setObjectName("colorToolButtonBack");
    framelessCheck = new QCheckBox;
    framelessCheck->setObjectName("checkFrameless");
    form->addRow("边缘样式：", borderEdit);
    form->addRow("背景颜色：", mainBackColor);
    form->addRow("工具栏按钮背景颜色：", toolButtonColor);
    form->addRow("主对话框无边框：", framelessCheck);
    tabWidgetMain->addTab(mainPage, "主窗体");

    // removeTab only takes the page out of the tab widget without deleting it, hence the explicit
    // delete. The pointer is fetched first because index 0 is the editor page after the removal.
    QWidget* designerPage = tabWidgetMain->widget(0);
    tabWidgetMain->removeTab(0);
    delete designerPage;
}

// A control whose unit is absent keeps its own initial value.
void CAppCustomDlg::LoadControls() {
    if (!uiAssist)
        return;
    short group = 0, type = 0;
    QString value;
    // GetUnit returns 0 for a hit. All lookups share one value string, so each result has to be
    // used before the next call to found.
    auto found = [&](const char* unit) { return uiAssist->GetUnit(unit, &group, &type, &value) == 0; };
    for (int i = 0; i < 6; ++i)
        if (found(kEditorColors[i].unit))
            editorColors[i]->SetColor(CUiAssistScpt::StrToColor(value));
    if (found(kFontUnit)) {
        QFont f;
        f.fromString(value);
        editorFont->SetFont(f);
    }
    if (found(kBorderUnit))
        borderEdit->setText(value);
    if (found(kMainBackUnit))
        mainBackColor->SetColor(CUiAssistScpt::StrToColor(value));
    if (found(kToolButtonUnit))
        toolButtonColor->SetColor(CUiAssistScpt::StrToColor(value));
    // Only the exact text "1" ticks the box; "0", "true" or an empty value clears it.
    if (found(kFramelessUnit))
        framelessCheck->setChecked(value == "1");
}

// False (and said so) when ui.cfg could not be written; the file then keeps the settings it had.
bool CAppCustomDlg::StoreSettings() {
    // With no store or no pages there is nothing to write, and that counts as success, so
    // CustomSave still closes the dialog. editorFont stands for all the page controls, since
    // BuildPages creates them together.
    if (!uiAssist || !editorFont)
        return true;
    uiAssist->SetUnit(kFontUnit, 1, kTypeFont, editorFont->GetFont().toString());
    for (int i = 0; i < 6; ++i)
        uiAssist->SetUnit(kEditorColors[i].unit, 1, kTypeColor,
                          CUiAssistScpt::ColorToStr(editorColors[i]->GetColor()));
    uiAssist->SetUnit(kMainBackUnit, 1, kTypeColor, CUiAssistScpt::ColorToStr(mainBackColor->GetColor()));
    uiAssist->SetUnit(kBorderUnit, 1, kTypeStyle, borderEdit->text());
    uiAssist->SetUnit(kToolButtonUnit, 1, kTypeColor, CUiAssistScpt::ColorToStr(toolButtonColor->GetColor()));
    uiAssist->SetUnit(kFramelessUnit, 1, kTypeText, framelessCheck->isChecked() ? "1" : "0");
    // One save after all units are set, so the file is written once rather than once per unit.
    if (uiAssist->SaveConfig() == 0)
        return true;
    CMsgBoxSeam::Warning(this, windowTitle(), "界面配置无法保存到文件：" + uiAssist->Path());
    return false;
}

void CAppCustomDlg::CustomSave() {
    if (!StoreSettings())
        return; // the dialog stays open, so the choices are not lost
    // accept() closes with QDialog::Accepted, which is also 1, so a caller of exec() sees 1 for
    // saved and 0 for cancelled.
    setResult(1);
    accept();
}

// Drops the edits still in the controls, but does not take back what an earlier CustomApply has
// stored.
void CAppCustomDlg::CustomCancel() {
    setResult(0);
    close();
}

// The signal comes after the store, so a directly connected slot that rereads the units finds the
// new values.
void CAppCustomDlg::CustomApply() {
    StoreSettings();
    emit MsgApply();
}
