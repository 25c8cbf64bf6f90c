// The shell's dialogs, filled and edited through their controls' object names, their results read back.
#include "aboutcompanydlg.h"
#include "appabout.h"
#include "appcustomdlg.h"
#include "autorunsetupdlg.h"
#include "changevarvalue.h"
#include "codesecteditdlg.h"
#include "commparamsetupdlg.h"
#include "ctrlcolorbtn.h"
#include "ctrlfontbtn.h"
#include "devlistselect.h"
#include "examplebswdlg.h"
#include "findandreplacedlg.h"
#include "kvsavefile.h"
#include "shell_testutil.h"
#include "shellpaths.h"
#include "textediter.h"
#include "uiassistscpt.h"

#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <cstring>

namespace {

// ---- appearance dialog -----------------------------------------------------------------------------------

const char* const kAllUnits[] = {"代码编辑器字体",       "代码编辑器背景颜色",  "代码编辑器字体颜色",
                                 "代码编辑器注释颜色",   "代码编辑器Caret颜色", "代码编辑器Margin颜色",
                                 "代码编辑器当前行颜色", "主窗体背景颜色",      "主窗体边缘样式",
                                 "工具栏按钮背景颜色",   "主对话框无边框"};

// Starts from a store without units and follows them the whole way: control defaults, save button,
// XML file, second store. Reading back through another CUiAssistScpt shows that the units reached
// the disk and not just the first store's table.
TEST(AppCustomDlg, EmptyStoreShowsTheControlsDefaultsAndSaveWritesAllElevenUnits) {
    TempToolkit t;
    CUiAssistScpt store;
    // LoadConfig keeps the path before it tries to read, so a missing file costs only a -1 and the
    // argument-free SaveConfig() still knows where to write. Without this call the path would be
    // empty, and SaveConfig() would answer 0 with nothing written.
    store.LoadConfig(t.ConfigFile("ui.cfg"));
    CAppCustomDlg dlg;
    dlg.InitUi(&store);
    auto* tabs = Child<QTabWidget>(&dlg, "tabWidgetMain");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "代码编辑");
    EXPECT_EQ(tabs->tabText(1), "主窗体");
    EXPECT_EQ(Child<CCtrlColorBtn>(&dlg, "colorEditorBack")->GetColor(), QColor(99, 188, 101));
    EXPECT_EQ(Child<CCtrlFontBtn>(&dlg, "fontEditor")->GetFont().family(), "Courier New");
    Click(&dlg, "btnSave");
    EXPECT_EQ(dlg.result(), 1);
    CUiAssistScpt reread;
    reread.LoadConfig(t.ConfigFile("ui.cfg"));
    // SaveConfig leaves out units of type 0 or less and the table is keyed by name, so 11 means
    // eleven different names, each stored with a positive type.
    EXPECT_EQ(reread.UnitCount(), 11);
    for (const char* unit : kAllUnits) {
        short group = 0, type = 0;
        QString value;
        EXPECT_EQ(reread.GetUnit(unit, &group, &type, &value), 0) << unit;
        EXPECT_EQ(group, 1) << unit;
    }
    short group = 0, type = 0;
    QString value;
    reread.GetUnit("主对话框无边框", &group, &type, &value);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(value, "0");
    reread.GetUnit("代码编辑器背景颜色", &group, &type, &value);
    // QColor(99, 188, 101) is opaque, so ColorToStr writes 255 as the fourth part. StrToColor
    // needs that part: a text of three numbers gives an invalid colour.
    EXPECT_EQ(value, "99,188,101,255");
}

// The units come straight from SetUnit and the store has no path, so no settings file is involved.
// The comment colour has an alpha of 4, so a dialog that dropped the fourth part would fail.
TEST(AppCustomDlg, LoadsStoredUnitsAndFlagYesIsUnchecked) {
    CUiAssistScpt store;
    store.SetUnit("代码编辑器注释颜色", 1, 1, "1,2,3,4");
    store.SetUnit("主窗体边缘样式", 1, 5, "border:2px");
    store.SetUnit("主对话框无边框", 1, 4, "yes");
    QFont font("Serif", 11);
    store.SetUnit("代码编辑器字体", 1, 2, font.toString());
    CAppCustomDlg dlg;
    dlg.InitUi(&store);
    EXPECT_EQ(Child<CCtrlColorBtn>(&dlg, "colorEditorComment")->GetColor(), QColor(1, 2, 3, 4));
    EXPECT_EQ(Child<QLineEdit>(&dlg, "editBorderStyle")->text(), "border:2px");
    EXPECT_FALSE(Child<QCheckBox>(&dlg, "checkFrameless")->isChecked());
    EXPECT_EQ(Child<CCtrlFontBtn>(&dlg, "fontEditor")->GetFont().pointSize(), 11);
    // The text "1" ticks the box where "yes" did not. A new dialog is filled from the changed
    // store, since the first one was filled before the change.
    store.SetUnit("主对话框无边框", 1, 4, "1");
    CAppCustomDlg second;
    second.InitUi(&store);
    EXPECT_TRUE(Child<QCheckBox>(&second, "checkFrameless")->isChecked());
}

// Each Apply replaces the unit of the same name, so "two" takes the place of "one". "three" is
// typed after the last Apply, and Cancel must leave "two" in the file. The box ticked before the
// second Apply is stored as "1".
TEST(AppCustomDlg, ApplyStoresAndSignalsAndCancelKeepsTheLastApply) {
    TempToolkit t;
    CUiAssistScpt store;
    store.LoadConfig(t.ConfigFile("ui.cfg"));
    CAppCustomDlg dlg;
    dlg.InitUi(&store);
    QSignalSpy applied(&dlg, SIGNAL(MsgApply()));
    auto* edit = Child<QLineEdit>(&dlg, "editBorderStyle");
    edit->setText("one");
    Click(&dlg, "btnApply");
    edit->setText("two");
    Child<QCheckBox>(&dlg, "checkFrameless")->setChecked(true);
    Click(&dlg, "btnApply");
    edit->setText("three");
    Click(&dlg, "btnCancel");
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(dlg.result(), 0);
    CUiAssistScpt reread;
    reread.LoadConfig(t.ConfigFile("ui.cfg"));
    short group = 0, type = 0;
    QString value;
    reread.GetUnit("主窗体边缘样式", &group, &type, &value);
    EXPECT_EQ(value, "two");
    reread.GetUnit("主对话框无边框", &group, &type, &value);
    EXPECT_EQ(value, "1");
}

// The store was given no path, so the argument-free SaveConfig() has nowhere to write; the units
// are read from the table itself after Apply.
TEST(AppCustomDlg, ColourAndFontPickersChangeTheSavedUnits) {
    CUiAssistScpt store;
    CAppCustomDlg dlg;
    dlg.InitUi(&store);
    // The handlers answer in place of QColorDialog and QFontDialog, which would wait for a user.
    // They sit in statics shared by the whole process, so the previous ones are kept and put back
    // below; otherwise later tests would get these answers too.
    auto prevColor = CShellModal::SetColorHandler([](const QColor&, QWidget*) { return QColor(10, 20, 30); });
    // Setting *ok is part of the answer: it tells the caller that the font was confirmed.
    auto prevFont = CShellModal::SetFontHandler([](bool* ok, const QFont&, QWidget*) {
        *ok = true;
        return QFont("Monospace", 13);
    });
    Child<CCtrlColorBtn>(&dlg, "colorEditorCaret")->click();
    Child<CCtrlFontBtn>(&dlg, "fontEditor")->click();
    CShellModal::SetColorHandler(prevColor);
    CShellModal::SetFontHandler(prevFont);
    Click(&dlg, "btnApply");
    short group = 0, type = 0;
    QString value;
    store.GetUnit("代码编辑器Caret颜色", &group, &type, &value);
    EXPECT_EQ(value, "10,20,30,255");
    store.GetUnit("代码编辑器字体", &group, &type, &value);
    EXPECT_EQ(type, 2);
    // The unit holds a font as text, so it is parsed back and only the size compared. The check
    // then does not depend on the exact layout of that text or on which fonts are installed.
    QFont back;
    back.fromString(value);
    EXPECT_EQ(back.pointSize(), 13);
}

// ---- find and replace -------------------------------------------------------------------------------------

struct FindButtons {
    // The dialog owns these controls, so the holder must not outlive it. Both tests create it
    // after InitUi, and the pointers stay good through a second InitUi because the form is kept.
    explicit FindButtons(QDialog* d)
        : find(Child<QPushButton>(d, "btnFind")), findAll(Child<QPushButton>(d, "btnFindAll")),
          replace(Child<QPushButton>(d, "btnReplace")), replaceAll(Child<QPushButton>(d, "btnReplaceAll")),
          replaceEdit(Child<QLineEdit>(d, "editReplace")) {}
    QPushButton *find, *findAll, *replace, *replaceAll;
    QLineEdit* replaceEdit;
};

TEST(FindReplaceDlg, FindWithEmptySelectionEnablesFindingOnTyping) {
    CFindAndReplaceDlg dlg;
    dlg.InitUi(false, "");
    EXPECT_EQ(dlg.windowTitle(), "查找替换");
    FindButtons b(&dlg);
    EXPECT_FALSE(b.find->isEnabled());
    EXPECT_FALSE(b.findAll->isEnabled());
    EXPECT_FALSE(b.replace->isEnabled());
    EXPECT_FALSE(b.replaceAll->isEnabled());
    EXPECT_FALSE(b.replaceEdit->isEnabled());
    // setText emits textChanged but not textEdited, so buttons that followed only the latter would
    // stay off. Replacing stays disabled because InitUi was given false, whatever the find field
    // holds.
    Child<QLineEdit>(&dlg, "editFind")->setText("x");
    EXPECT_TRUE(b.find->isEnabled());
    EXPECT_TRUE(b.findAll->isEnabled());
    EXPECT_FALSE(b.replace->isEnabled());
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(FindReplaceDlg, ReplaceEmitsTheTextsAndTheCaseOfTheMoment) {
    CFindAndReplaceDlg dlg;
    dlg.InitUi(true, "abc");
    dlg.show();
    FindButtons b(&dlg);
    EXPECT_EQ(Child<QLineEdit>(&dlg, "editFind")->text(), "abc");
    for (QPushButton* btn : {b.find, b.findAll, b.replace, b.replaceAll})
        EXPECT_TRUE(btn->isEnabled());
    struct Emitted {
        QString str;
        Qt::CaseSensitivity cs;
        QString replacement;
    };
    // One list for each signal. The lambdas hold the lists by reference and run inside click()
    // itself, so a list can be checked right after the click that should fill it.
    std::vector<Emitted> next, all, one, findAll;
    QObject::connect(&dlg, &CFindAndReplaceDlg::findNext, [&](QString str, Qt::CaseSensitivity cs) {
        next.push_back({str, cs, {}});
    });
    QObject::connect(&dlg, &CFindAndReplaceDlg::findNextAll, [&](QString str, Qt::CaseSensitivity cs) {
        findAll.push_back({str, cs, {}});
    });
    QObject::connect(&dlg, &CFindAndReplaceDlg::RelaceText,
                     [&](QString str, Qt::CaseSensitivity cs, QString r) {
                         one.push_back({str, cs, r});
                     });
    QObject::connect(&dlg, &CFindAndReplaceDlg::RelaceTextAll,
                     [&](QString str, Qt::CaseSensitivity cs, QString r) {
                         all.push_back({str, cs, r});
                     });
    // The first click comes with the case box clear and no replacement typed. Both are changed
    // afterwards without a new InitUi, and the later signals must carry CaseSensitive and "xyz",
    // so the dialog has to read its controls at the click and not at opening.
    b.replaceAll->click();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].str, "abc");
    EXPECT_EQ(all[0].cs, Qt::CaseInsensitive);
    EXPECT_EQ(all[0].replacement, "");
    Child<QCheckBox>(&dlg, "checkCase")->setChecked(true);
    b.replaceEdit->setText("xyz");
    b.replace->click();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].cs, Qt::CaseSensitive);
    EXPECT_EQ(one[0].replacement, "xyz");
    b.find->click();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].cs, Qt::CaseSensitive);
    EXPECT_TRUE(dlg.isVisible()); // finding and replacing leave it open
    // Finding all is the exception among the four buttons: it sends its signal and then closes the
    // dialog.
    b.findAll->click();
    EXPECT_EQ(findAll.size(), 1u);
    EXPECT_FALSE(dlg.isVisible());
    dlg.InitUi(false, "q"); // a second use: the form is not built again
    // b was filled before the second InitUi and is still used: the same buttons are switched to
    // finding only. The count of one below shows that no second set was added.
    EXPECT_FALSE(b.replace->isEnabled());
    EXPECT_EQ(dlg.findChildren<QPushButton*>("btnFind").size(), 1);
}

// ---- about boxes and small input dialogs
// -------------------------------------------------------------------

TEST(AboutBoxes, CarryTheirPicturesTitlesAndVersion) {
    // The company box has its picture as soon as it is constructed, while the application box gets
    // its own from InitUi. That is why the second box is looked at both before and after that
    // call.
    CAboutCompanyDlg company;
    EXPECT_EQ(company.windowTitle(), "关于我们");
    auto* picture = Child<QGraphicsView>(&company, "pictureBoxAbout");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->scene()->items().isEmpty());
    company.show();
    Click(&company, "btnClose");
    EXPECT_FALSE(company.isVisible());

    CAppAbout about;
    auto* aboutPicture = Child<QGraphicsView>(&about, "pictureBoxAbout");
    ASSERT_NE(aboutPicture, nullptr);
    EXPECT_TRUE(aboutPicture->scene()->items().isEmpty()); // the form first, the picture with InitUi
    EXPECT_EQ(Child<QPushButton>(&about, "btnClose")->geometry(), QRect(10, 180, 91, 41));
    about.InitUi();
    EXPECT_EQ(about.windowTitle(), "About");
    about.show();
    Click(&about, "btnClose");
    EXPECT_FALSE(about.isVisible());
    // Closing only hides this dialog, so its labels can still be read. The build label is checked
    // by its start alone, which keeps the test independent of the text after "Build:".
    EXPECT_EQ(Child<QLabel>(&about, "labelVer")->text(), "Ver 2.3");
    EXPECT_TRUE(Child<QLabel>(&about, "labelBuild")->text().startsWith("Build:"));
    EXPECT_FALSE(Child<QGraphicsView>(&about, "pictureBoxAbout")->scene()->items().isEmpty());
}

TEST(ChangeVarValue, RefusesAnEmptyFieldAndReturnsTheTextsAsTyped) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CChangeVarValue dlg;
    dlg.SetToolkit(t.get());
    // A filled name with an empty value is enough for a refusal, which shows as one log line while
    // result() stays 0.
    dlg.SetVarValue("gVar", "");
    Click(&dlg, "btnOk");
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].first, 2);
    EXPECT_EQ(log.logs[0].second, "请先输入变量名和变量值");
    EXPECT_EQ(dlg.result(), 0);
    // The blanks around 12 have to come back from GetVarValue unchanged, so trimming the field
    // would break this test.
    Child<QLineEdit>(&dlg, "editVarValue")->setText(" 12 ");
    Click(&dlg, "btnOk");
    EXPECT_EQ(dlg.result(), 1);
    QString name, value;
    dlg.GetVarValue(name, value);
    EXPECT_EQ(name, "gVar");
    EXPECT_EQ(value, " 12 ");
}

TEST(CodeSectDlg, NameIsCheckedFirstAndABlankNameIsAccepted) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CCodeSectEditDlg dlg;
    dlg.InitUi(t.get(), "", "");
    EXPECT_EQ(dlg.windowTitle(), "代码片段");
    // Both fields are empty, yet only the name is complained about: the check stops at the first
    // empty field.
    Click(&dlg, "btnOk");
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_TRUE(log.logs[0].second.startsWith("代码片段名不能为空"));
    // One blank passes the name check, so the next message is about the content. Checking a
    // trimmed name would repeat the first message instead.
    Child<QLineEdit>(&dlg, "editName")->setText(" ");
    Click(&dlg, "btnOk");
    ASSERT_EQ(log.logs.size(), 2u);
    EXPECT_TRUE(log.logs[1].second.startsWith("代码片段内容不能为空"));
    EXPECT_EQ(dlg.result(), 0);
    Child<QTextEdit>(&dlg, "editContent")->setPlainText("mc.setdo(1,0)\n");
    Click(&dlg, "btnOk");
    EXPECT_EQ(dlg.result(), 1);
    QString name, content;
    dlg.GetCodeSect(name, content);
    EXPECT_EQ(name, " ");
    EXPECT_EQ(content, "mc.setdo(1,0)\n");
    EXPECT_NE(Child<QCheckBox>(&dlg, "checkGlobal"), nullptr);
}

// ---- auto-run setup
// ----------------------------------------------------------------------------------------

TEST(AutoRunDlg, DefaultRecordStartsRunWithInputFifteenAndKeepsThePassword) {
    TempToolkit t;
    CAutoRunSetupDlg dlg;
    dlg.InitUi("", t.get());
    EXPECT_EQ(dlg.windowTitle(), "自动运行设置");
    auto* combo = Child<QComboBox>(&dlg, "comboDisableDi");
    // "无" comes first, followed by sixteen inputs, so an input's position is its number plus one.
    // Input 15 stands at position 16, and 16 is what disableDi holds below; 0 is left to mean no
    // input.
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->itemText(0), "无");
    EXPECT_EQ(combo->currentText(), "15");
    // The dialog has not been shown, so isVisible() would be false for any of its controls.
    // isVisibleTo asks whether the field would appear once the dialog does.
    EXPECT_FALSE(Child<QLineEdit>(&dlg, "editPassword")->isVisibleTo(&dlg));
    TScptConfig cfg;
    ASSERT_TRUE(dlg.BuildConfig(&cfg));
    EXPECT_EQ(cfg.cfgCode, 0);
    EXPECT_EQ(cfg.serialPrint, 0);
    EXPECT_EQ(cfg.disableDi, 16);
    EXPECT_STREQ(cfg.runFile, "run");
    EXPECT_STREQ(cfg.password, "!7{}*~#@416");
}

TEST(AutoRunDlg, SuppressedAutoRunAndNoInputGiveAnEmptyRunFile) {
    TempToolkit t;
    CAutoRunSetupDlg dlg;
    dlg.InitUi("demo.bin", t.get());
    Child<QCheckBox>(&dlg, "checkDisableAutoRun")->setChecked(true);
    Child<QComboBox>(&dlg, "comboDisableDi")->setCurrentIndex(0);
    TScptConfig cfg;
    ASSERT_TRUE(dlg.BuildConfig(&cfg));
    // The comparison covers 32 bytes and not just the string: a name left behind a leading NUL
    // would equal "" as text but fail here. "demo.bin", given to InitUi, must not reach the record
    // once auto-run is suppressed.
    const char zero[32] = {};
    EXPECT_EQ(memcmp(cfg.runFile, zero, sizeof zero), 0);
    EXPECT_EQ(cfg.disableDi, 0);
}

TEST(AutoRunDlg, PasswordLengthRules) {
    // The rows walk along the length limit: 14 characters are stored as typed, 15 give an accepted
    // record with an empty password, and the last row is refused. That row has only 12 characters,
    // so the limit counts encoded bytes and not characters.
    const struct {
        const char* text;
        bool ok;
        const char* stored;
    } cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"12345678901234", true, "12345678901234"},
        {"123456789012345", true, ""},
        {"密码密码密码密码密码密码", false, ""}, // 12 characters, 24 bytes
    };
    for (const auto& c : cases) {
        TempToolkit t;
        CAutoRunSetupDlg dlg;
        dlg.InitUi("", t.get());
        // The box is cleared so that the typed text goes into the record and not the kept
        // password.
        Child<QCheckBox>(&dlg, "checkKeepPassword")->setChecked(false);
        Child<QLineEdit>(&dlg, "editPassword")->setText(QString::fromUtf8(c.text));
        TScptConfig cfg;
        EXPECT_EQ(dlg.BuildConfig(&cfg), c.ok) << c.text;
        // The field is checked after a refusal too: BuildConfig may answer false, but it must not
        // leave part of the typed password in the record.
        EXPECT_STREQ(cfg.password, c.stored) << c.text;
    }
}

TEST(AutoRunDlg, SendWithoutAControllerLogsTheErrorAndStaysOpen) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CAutoRunSetupDlg dlg;
    dlg.InitUi("", t.get());
    dlg.show();
    Click(&dlg, "btnDownload");
    // The second click must fail in the same way and add its own line, which shows that a failed
    // send leaves the dialog usable.
    Click(&dlg, "btnDownload");
    ASSERT_EQ(log.logs.size(), 2u);
    EXPECT_EQ(log.logs[0].first, 2);
    EXPECT_EQ(log.logs[0].second, "下载配置错误：6（控制器未连接）");
    EXPECT_TRUE(dlg.isVisible());
}

// ---- controller chooser (records only; the search itself is in the network tests) ------------------------

TDeviceInfo Record(int index, const char* id, const char* ip) {
    TDeviceInfo d;
    // Clearing the record first supplies the NUL after a short text. strnlen stops at the field
    // size, so a text that fills the field is copied without one and a longer text is cut, never
    // written past the end.
    memset(&d, 0, sizeof d);
    d.index = uint16_t(index);
    memcpy(d.id, id, strnlen(id, sizeof d.id));
    memcpy(d.ip, ip, strnlen(ip, sizeof d.ip));
    return d;
}

TEST(DevListSelect, RowsAreNumberedFromOneWithIdAndAddress) {
    TDeviceInfo list[16];
    for (int i = 0; i < 16; ++i)
        list[i] = Record(i, "ZIV", "127.0.0.2");
    memset(list[1].id, 'A', sizeof list[1].id); // 16 bytes, no NUL: the text stops at the field's end
    // An empty record still gets its row, with nothing on either side of the colon, so row numbers
    // keep matching positions in the list.
    list[2] = Record(2, "", "");
    CDevListSelect dlg;
    dlg.InitUi(16, list, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "请选择连接的控制器");
    auto* rows = Child<QListWidget>(&dlg, "listDevices");
    ASSERT_EQ(rows->count(), 16);
    // The record at position 0 is shown as 1, and the last one, at position 15, as 16. The number
    // is for the reader; GetSelectIndex answers the position counted from 0.
    EXPECT_EQ(rows->item(0)->text(), "1  -->  ZIV:127.0.0.2");
    EXPECT_EQ(rows->item(1)->text(), "2  -->  AAAAAAAAAAAAAAAA:127.0.0.2");
    EXPECT_EQ(rows->item(2)->text(), "3  -->  :");
    EXPECT_TRUE(rows->item(15)->text().startsWith("16  -->  "));
    EXPECT_EQ(dlg.size(), QSize(500, 200));
}

TEST(DevListSelect, ConnectWithoutARowLogsAndStaysOpen) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CDevListSelect dlg;
    // No records and a null list are accepted together; the toolkit is passed here because the
    // refusal is reported through its log.
    dlg.InitUi(0, nullptr, t.get());
    dlg.show();
    Click(&dlg, "btnConnect");
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].first, 2);
    EXPECT_EQ(log.logs[0].second, "请选择要连接的控制器");
    EXPECT_TRUE(dlg.isVisible());
    dlg.TreeViewDbEdit(QModelIndex()); // a double click without a row does nothing, silently
    EXPECT_EQ(log.logs.size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
    Click(&dlg, "btnCancel");
    EXPECT_EQ(dlg.result(), 0);
}

TEST(DevListSelect, ChosenRowIsTheResultNotTheRecordsIndexField) {
    // The index fields 7, 8 and 9 are kept away from the positions 0, 1 and 2, so an answer taken
    // from the record would be 9 and not the expected 2.
    TDeviceInfo list[3] = {Record(7, "A", "127.0.0.2"), Record(8, "B", "127.0.0.3"),
                           Record(9, "C", "127.0.0.4")};
    CDevListSelect dlg;
    dlg.InitUi(3, list, nullptr);
    int answered = -1;
    ExecAnswer answer([&](QDialog* d) {
        auto* rows = Child<QListWidget>(d, "listDevices");
        // The row is made current first because the signal below sends currentIndex(). With no
        // current row that index would be invalid, and such a double click does nothing.
        rows->setCurrentRow(2);
        emit rows->doubleClicked(rows->currentIndex());
        answered = d->result();
        return d->result();
    });
    // The lambda runs in place of the dialog's own event loop, and what it returns becomes the
    // result of Exec. The double click must therefore have set the result to 1 by the time the
    // lambda reads it.
    EXPECT_EQ(CShellModal::Exec(&dlg), 1);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(dlg.GetSelectIndex(), 2);
}

// ---- example browser and change-log editor ----------------------------------------------------------------

TEST(ExampleBsw, ListsShownTextsAndFindsTheProjectBesideOrInside) {
    TempToolkit t;
    QDir(t.appPath).mkpath("Data");
    // The lines cover three shapes: a name and a shown text parted by a colon, an empty line, and
    // a name alone that serves as both. The empty line keeps its row, so row 2 still finds "plain"
    // in Names(); the last line end adds no fourth row.
    WriteAll(t.App("Data/example.list"), "  demo1:Motion demo  \n\nplain\n");
    CExampleBswDlg dlg;
    dlg.InitUi(t.get());
    auto* rows = Child<QListWidget>(&dlg, "listExamples");
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->item(0)->text(), "Motion demo");
    EXPECT_EQ(rows->item(1)->text(), "");
    EXPECT_EQ(rows->item(2)->text(), "plain");
    EXPECT_EQ(dlg.Names(), QStringList({"demo1", "", "plain"}));
    const QString appDir = t.get()->env->appDir;

    rows->setCurrentRow(0);
    Click(&dlg, "btnOpen");
    QString file;
    dlg.GetPrjFile(file);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(file, appDir + "example/demo1/demo1.prj"); // used without a check

    QDir(t.appPath).mkpath("../example/demo1"); // beside the application folder, inside the test's folder
    const QString beside = appDir + "../example/demo1/demo1.prj";
    WriteAll(beside, "<prj/>");
    // The choice is the same as before, and the one thing that changed is the file beside the
    // application folder. It now wins over the path inside the folder.
    CExampleBswDlg again;
    again.InitUi(t.get());
    Child<QListWidget>(&again, "listExamples")->setCurrentRow(0);
    Click(&again, "btnOpen");
    again.GetPrjFile(file);
    EXPECT_EQ(file, beside);
}

// Installed, the shipped example is read only: the user gets a copy of it in their project folder, made once.
TEST(ExampleBsw, InstalledExampleOpensFromTheUsersCopy) {
    TempToolkit t;
    // A reference, not a copy: the new shareDir must be seen by the dialog, which gets its
    // environment through the toolkit.
    CScptEnv& env = *t.get()->env;
    env.shareDir = env.appDir + "share/";
    QDir(env.shareDir).mkpath("Data");
    QDir(env.shareDir).mkpath("example/demo1/demo1/config");
    WriteAll(env.shareDir + "Data/example.list", "demo1:Motion demo\n");
    WriteAll(env.shareDir + "example/demo1/demo1.prj", "<prj/>");
    WriteAll(env.shareDir + "example/demo1/demo1/config/mc.cfg", "cfg");
    const QString mine = env.appDir + "project/demo1/";
    // The first round finds no copy in the project folder; the second finds one that has been
    // changed in the meantime. Both must answer with the path of the user's copy.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CExampleBswDlg dlg;
        dlg.InitUi(t.get());
        Child<QListWidget>(&dlg, "listExamples")->setCurrentRow(0);
        Click(&dlg, "btnOpen");
        QString file;
        dlg.GetPrjFile(file);
        EXPECT_EQ(file, mine + "demo1.prj");
        // This file lies two folders below the example, so the copy has to take in subfolders and
        // not just the project file.
        EXPECT_EQ(FileBytes(mine + "demo1/config/mc.cfg"), "cfg");
        WriteAll(mine + "demo1.prj", "<prj changed=\"1\"/>"); // the user's changes stay on the next open
    }
    EXPECT_EQ(FileBytes(mine + "demo1.prj"), "<prj changed=\"1\"/>");
    // The shipped project file must keep its bytes, since the edits go to the copy.
    EXPECT_EQ(FileBytes(env.shareDir + "example/demo1/demo1.prj"), "<prj/>");
}

// An example list that is no small regular file is never opened: it is named and the list stays empty.
TEST(ExampleBsw, OddListIsNamedAndLeavesTheListEmpty) {
    TempToolkit t;
    QDir(t.appPath).mkpath("Data");
    const QString file = ShellPath(t.get()->env->shareDir, "\\Data\\example.list");
    LogLines log(t.get()->log);
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "demo1:Motion demo\n")) {
        odd.make(file);
        // Cleared for each kind of file, so that a line logged for the one before cannot satisfy
        // or spoil this check.
        log.logs.clear();
        CExampleBswDlg dlg;
        dlg.InitUi(t.get()); // a FIFO would block here for good
        EXPECT_EQ(Child<QListWidget>(&dlg, "listExamples")->count(), 0) << odd.name;
        // A kind with no reason is expected to pass in silence. The others must give exactly one
        // line, and comparing whole lists makes an extra line fail as well.
        const QStringList expected = odd.reason.isEmpty()
                                         ? QStringList()
                                         : QStringList{UnreadableLine("例程列表文件", file, odd.reason)};
        QStringList said;
        for (const auto& l : log.logs)
            said << l.second;
        EXPECT_EQ(said, expected) << odd.name;
        // The kinds share one path, so this one has to go before the next is made.
        RemoveOddFile(file);
    }
}

TEST(ExampleBsw, NoListAndNoChoice) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CExampleBswDlg dlg;
    dlg.InitUi(t.get());
    EXPECT_EQ(Child<QListWidget>(&dlg, "listExamples")->count(), 0);
    Click(&dlg, "btnOpen");
    // One line in total: the missing list was passed over in silence when the dialog opened, and
    // only the click without a choice is reported.
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_TRUE(log.logs[0].second.startsWith("请选择需要打开的例程"));
    EXPECT_EQ(dlg.result(), 0);
}

TEST(TextEditer, LoadTrimsLinesAndCloseWritesTheText) {
    TempToolkit t;
    const QString file = t.App("readme.txt");
    WriteAll(file, "  step 3  \nkeep <b>this</b>\ndelete me\n");
    CTextEditer dlg;
    dlg.InitUi(file);
    EXPECT_EQ(dlg.windowTitle(), "工程修改记录信息");
    // "  step 3  " loses its blanks and the other lines are unchanged. Joining puts line ends only
    // between lines, so the one at the end of the file is gone too.
    EXPECT_EQ(dlg.Editor()->toPlainText(), "step 3\nkeep <b>this</b>\ndelete me");
    dlg.Editor()->setPlainText("step 3\nkeep <b>this</b>");
    dlg.show();
    // The button calls findClicked, which calls close(); closeEvent then runs Save before the
    // window goes. The text therefore reaches the file without a save button.
    Click(&dlg, "btnClose");
    EXPECT_EQ(FileBytes(file), "step 3\nkeep <b>this</b>");
}

TEST(TextEditer, MissingFileGetsTheHintWhichCloseWrites) {
    TempToolkit t;
    const QString file = t.App("readme.txt");
    CTextEditer dlg;
    dlg.InitUi(file);
    EXPECT_EQ(dlg.Editor()->toPlainText(), "这里可以写开发过程的一些日志信息");
    // After setPlainText the cursor stands at the start. Without this move the date would go in
    // front of the hint, and the startsWith check below would fail.
    dlg.Editor()->moveCursor(QTextCursor::End);
    Click(&dlg, "btnInsertDate");
    EXPECT_GT(dlg.Editor()->toPlainText().size(), QString("这里可以写开发过程的一些日志信息").size());
    // The close event is sent even though the dialog was never shown, so Save still runs. A
    // missing file counts as writable, and the hint is saved as ordinary text.
    dlg.close();
    EXPECT_TRUE(QString::fromUtf8(FileBytes(file)).startsWith("这里可以写开发过程的一些日志信息"));
}

TEST(TextEditer, UnwritableFileIsReportedAndTheUserMayKeepTheWindow) {
    TempToolkit t;
    WriteAll(t.App("blocker"), "a file where the project folder should be");
    // The parent of this path is a plain file, so there is nothing to load and the file cannot be
    // created either. The failure therefore appears only when Save tries to write.
    const QString file = t.App("blocker/readme.txt");
    CTextEditer dlg;
    dlg.InitUi(file);
    dlg.Editor()->setPlainText("typed text");
    dlg.show();
    {
        // The block limits the answer No to the first attempt. No makes closeEvent ignore the
        // event, so window and text stay; Save runs again at the next close, and the question
        // comes back for the answer Yes.
        MsgBoxAnswer keep(QMessageBox::No);
        Click(&dlg, "btnClose");
        ASSERT_EQ(keep.boxes.size(), 1u);
        EXPECT_TRUE(keep.boxes[0].text.contains(file));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Editor()->toPlainText(), "typed text");
    }
    MsgBoxAnswer giveUp(QMessageBox::Yes);
    Click(&dlg, "btnClose");
    EXPECT_EQ(giveUp.boxes.size(), 1u);
    EXPECT_FALSE(dlg.isVisible());
}

// A FIFO would block the open for good, an oversized file the window: neither is read nor written over.
TEST(TextEditer, FifoAndOversizedFilesAreNeitherReadNorWritten) {
    TempToolkit t;
    const QString fifo = t.App("fifo.txt"), big = t.App("big.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    WriteAll(big, "old text\n");
    // Growing the file by resize is enough, since its size alone should rule it out. 1 << 20 is
    // 1048576, so it ends one byte above that.
    ASSERT_TRUE(QFile(big).resize((1 << 20) + 1));
    for (const QString& file : {fifo, big}) {
        CTextEditer dlg;
        dlg.InitUi(file);
        dlg.Editor()->setPlainText("typed text");
        dlg.show();
        // The answer is ready in case a question comes up, since a real box would wait for a user
        // and stall the run.
        MsgBoxAnswer giveUp(QMessageBox::Yes);
        Click(&dlg, "btnClose");
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile()); // still the FIFO
    // The size is the evidence: "typed text" has 10 bytes, so a write would have left a much
    // shorter file.
    EXPECT_EQ(QFileInfo(big).size(), (1 << 20) + 1);
}

TEST(TextEditer, UnreadableFileIsNeverOverwrittenNorTypedTextDroppedSilently) {
    TempToolkit t;
    const QString file = t.App("readme.txt");
    // A folder at the file's path exists but is no regular file, so InitUi does not take it for
    // missing and mayWrite stays false.
    QDir(t.appPath).mkpath("readme.txt"); // exists, but cannot be read as a file
    MsgBoxAnswer boxes(QMessageBox::No);
    CTextEditer dlg;
    dlg.InitUi(file);
    EXPECT_EQ(dlg.Editor()->toPlainText(), "这里可以写开发过程的一些日志信息");
    dlg.show();
    Click(&dlg, "btnClose"); // nothing typed: nothing to lose
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(dlg.isVisible());
    dlg.show();
    dlg.Editor()->moveCursor(QTextCursor::End);
    // Inserting text marks the document as modified, which is what Save looks at when it may not
    // write. setPlainText would clear that mark, and the window would close without a question.
    dlg.Editor()->insertPlainText(" typed");
    Click(&dlg, "btnClose");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST(TextEditer, WrittenFileClosesWithoutAQuestion) {
    TempToolkit t;
    const QString file = t.App("readme.txt");
    // No is the telling answer here: had a question come up, the window would have stayed open and
    // both checks below would fail.
    MsgBoxAnswer boxes(QMessageBox::No);
    CTextEditer dlg;
    dlg.InitUi(file);
    dlg.show();
    Click(&dlg, "btnClose");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(dlg.isVisible());
}

// ---- how the dialogs look --------------------------------------------------------------------------------

// Saves the picture under $KV_SHELL_GRAB_DIR when it is set, so the dialogs can be looked at.
void Keep(const QImage& shot, const char* name) {
    const QString dir = qEnvironmentVariable("KV_SHELL_GRAB_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QString(name) + ".png"));
}

// Dark pixels inside `area` of the grabbed dialog: text drawn there.
int DarkPixels(const QImage& shot, const QRect& area) {
    // bottom() and right() are the last row and column inside the area, so the loops include them:
    // a rectangle at (10, 180) of 91 x 41 covers x 10 to 100 and y 180 to 220. The far edges are
    // cut at the picture's size but the near ones are not, so an area must not start at a negative
    // position.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 80)
                ++dark;
    return dark;
}

TEST(DialogLooks, AboutBoxLabelsAndButtonLieAboveThePicture) {
    CAppAbout about;
    about.InitUi();
    about.show();
    const QImage shot = about.grab().toImage();
    Keep(shot, "about_app");
    for (const char* name : {"labelVer", "labelVer_2", "labelBuild"}) {
        auto* label = Child<QLabel>(&about, name);
        ASSERT_NE(label, nullptr);
        // The label may reach past the dialog's edge, so only the part that lies within the
        // picture is counted. This also keeps the area from starting at a negative position.
        const QRect text = label->geometry().intersected(about.rect());
        EXPECT_GT(DarkPixels(shot, text), 10) << name; // the picture would hide them otherwise
    }
    CAboutCompanyDlg company;
    company.show();
    const QImage companyShot = company.grab().toImage();
    Keep(companyShot, "about_company");
    EXPECT_GT(DarkPixels(companyShot, Child<QPushButton>(&company, "btnClose")->geometry()), 10);
}

TEST(DialogLooks, SmallDialogsShowTheirControls) {
    TempToolkit t;
    CCommParamSetupDlg comm;
    comm.InitUi(t.ConfigFile("app.cfg"));
    CAutoRunSetupDlg autoRun;
    autoRun.InitUi("", t.get());
    CFindAndReplaceDlg find;
    find.InitUi(true, "abc");
    CCodeSectEditDlg code;
    code.InitUi(t.get(), "name", "text");
    CChangeVarValue var;
    var.SetVarValue("gVar", "1");
    TDeviceInfo list[2] = {Record(0, "ZIV1", "127.0.0.2"), Record(1, "ZIV2", "127.0.0.3")};
    CDevListSelect chooser;
    chooser.InitUi(2, list, t.get());
    CUiAssistScpt store;
    CAppCustomDlg custom;
    custom.InitUi(&store);
    // The dialogs are only pointed to, so they must be declared before this table and live through
    // the loop. The second entry names the saved picture and labels a failed check.
    const std::pair<QDialog*, const char*> dialogs[] = {
        {&comm, "comm"},     {&autoRun, "autorun"}, {&find, "find"},       {&code, "codesect"},
        {&var, "changevar"}, {&chooser, "chooser"}, {&custom, "appcustom"}};
    for (const auto& d : dialogs) {
        d.first->show();
        const QImage shot = d.first->grab().toImage();
        Keep(shot, d.second);
        EXPECT_GT(DarkPixels(shot, d.first->rect()), 50) << d.second; // labels and button texts
        for (QWidget* w : d.first->findChildren<QWidget*>()) {
            // geometry() is relative to the parent, so only direct children can be compared with
            // the dialog's rectangle. A deeper widget would be measured in its own parent's
            // coordinates. Touching the rectangle is enough; a control partly outside still
            // passes.
            if (w->isVisible() && w->parentWidget() == d.first) {
                EXPECT_TRUE(d.first->rect().intersects(w->geometry())) << d.second; // nothing outside
            }
        }
    }
}

} // namespace
