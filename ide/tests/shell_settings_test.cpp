// The settings files of the shell: the appearance store's ui.cfg, app.cfg as start-up reads it, and the
// communication parameter dialog.
#include "appconfig.h"
#include "commparamsetupdlg.h"
#include "shell_testutil.h"
#include "uiassistscpt.h"

#include <QFileInfo>
#include <QSettings>
#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <sys/stat.h>

namespace {

// ---- appearance store
// --------------------------------------------------------------------------------------

struct ColorCase {
    // Also used as the label of a failing row.
    const char* text;
    bool valid;
    // Compared for valid rows alone; in the others the zeros are filler.
    int r, g, b, a;
};

// The number of parts decides whether a colour is valid, not what they hold. "a,b,c,d" has four
// parts that each read as 0 and is valid; "1,2,3," has an empty fourth part that becomes alpha 0;
// three or five parts give an invalid colour.
TEST(UiAssist, ColourTextNeedsExactlyFourParts) {
    const ColorCase cases[] = {
        {"12,34,56,255", true, 12, 34, 56, 255},
        {"12,34,56", false, 0, 0, 0, 0},
        {"12,34,56,255,0", false, 0, 0, 0, 0},
        {"a,b,c,d", true, 0, 0, 0, 0},
        {"1,2,3,", true, 1, 2, 3, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const ColorCase& c : cases) {
        const QColor color = CUiAssistScpt::StrToColor(c.text);
        EXPECT_EQ(color.isValid(), c.valid) << c.text;
        if (c.valid) {
            // An invalid QColor is not equal to QColor(0,0,0,0), so the all-zero row still tells a
            // parsed colour from a refused one.
            EXPECT_EQ(color, QColor(c.r, c.g, c.b, c.a)) << c.text;
        }
    }
    EXPECT_EQ(CUiAssistScpt::ColorToStr(QColor(7, 8, 9, 10)), "7,8,9,10");
}

// Writes with one store and reads with another, so that each value checked has really gone through
// the file.
TEST(UiAssist, UnitsSurviveASaveAndLoad) {
    TempToolkit t;
    const QString file = t.ConfigFile("ui.cfg");
    CUiAssistScpt out;
    out.SetUnit("代码编辑器背景颜色", 1, 1, "1,2,3,255");
    // The angle brackets, the ampersand and the quotes mean something in XML, so this value
    // survives only if it is escaped on writing and restored on reading.
    out.SetUnit("主窗体边缘样式", 1, 5, "border: 1px solid <red> & \"x\"");
    out.SetUnit("ShellLastCommand_String", 1, 4, "mc.setdo(1,0)");
    EXPECT_EQ(out.SaveConfig(file), 0);

    CUiAssistScpt in;
    EXPECT_EQ(in.LoadConfig(file), 0);
    short group = 0, type = 0;
    QString value;
    ASSERT_EQ(in.GetUnit("主窗体边缘样式", &group, &type, &value), 0);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(value, "border: 1px solid <red> & \"x\"");
    ASSERT_EQ(in.GetUnit("ShellLastCommand_String", &group, &type, &value), 0);
    EXPECT_EQ(value, "mc.setdo(1,0)");
    EXPECT_EQ(in.UnitCount(), 3);
    // The raw bytes are looked at as well, because a load that ignores the root's name could not
    // tell whether the right root was written.
    const QByteArray xml = FileBytes(file);
    EXPECT_TRUE(xml.startsWith("<?xml")) << xml.constData();
    EXPECT_TRUE(xml.contains("<UICONFIG>"));
}

// Type 0 marks a unit as not there: looking it up gives the same result, 1, as a name that was not
// set, and saving leaves it out while still counting it.
TEST(UiAssist, TypeZeroUnitIsAbsentAndNotWrittenButAdvancesTheCounter) {
    TempToolkit t;
    const QString file = t.ConfigFile("ui.cfg");
    CUiAssistScpt store;
    store.SetUnit("gone", 1, 0, "x");
    store.SetUnit("kept", 1, 4, "1");
    // Values no unit here has, so that a failed lookup that wrote to its output arguments would be
    // noticed.
    short group = 9, type = 9;
    QString value = "untouched";
    EXPECT_EQ(store.GetUnit("gone", &group, &type, &value), 1);
    EXPECT_EQ(group, 9);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(store.GetUnit("never", &group, &type, &value), 1);
    store.SaveConfig(file);
    const QByteArray xml = FileBytes(file);
    EXPECT_FALSE(xml.contains("gone"));
    // Two units visited: whichever came first, the kept one has index 1 or 2 and the other number is unused.
    const bool first = xml.contains("UNIT_INDEX1>"), second = xml.contains("UNIT_INDEX2>");
    // Exactly one of the two numbers must be in use. Both would mean that the absent unit was
    // written, neither that the kept one was lost.
    EXPECT_TRUE(first != second) << xml.constData();
}

// Three units under a foreign root, numbered 1, 7 and 9: gaps in the numbering do no harm, and of
// the two units named "a" the later one wins with "second".
TEST(UiAssist, LoadTakesLaterDuplicatesCarriesMissingFieldsAndIgnoresTheRoot) {
    TempToolkit t;
    const QString file = t.ConfigFile("ui.cfg");
    WriteAll(file, "<?xml version=\"1.0\"?>\n<OTHER>\n"
                   "<UNIT_INDEX1><UNIT_NAME>a</UNIT_NAME><UNIT_GROUP>3</UNIT_GROUP><UNIT_TYPE>4</UNIT_TYPE>"
                   "<UNIT_VALUE>first</UNIT_VALUE></UNIT_INDEX1>\n"
                   "<UNIT_INDEX7><UNIT_NAME>b</UNIT_NAME><UNIT_TYPE>1</UNIT_TYPE>"
                   "<UNIT_VALUE>9,9,9,9</UNIT_VALUE></UNIT_INDEX7>\n"
                   "<UNIT_INDEX9><UNIT_NAME>a</UNIT_NAME><UNIT_GROUP>1</UNIT_GROUP><UNIT_TYPE>4</UNIT_TYPE>"
                   "<UNIT_VALUE>second</UNIT_VALUE></UNIT_INDEX9>\n</OTHER>\n");
    CUiAssistScpt store;
    ASSERT_EQ(store.LoadConfig(file), 0);
    short group = 0, type = 0;
    QString value;
    ASSERT_EQ(store.GetUnit("a", &group, &type, &value), 0);
    EXPECT_EQ(value, "second");
    ASSERT_EQ(store.GetUnit("b", &group, &type, &value), 0);
    EXPECT_EQ(group, 3); // no UNIT_GROUP of its own: the unit before it lends its group
    EXPECT_EQ(type, 1);
}

// app.cfg that cannot be read: start-up takes the defaults and says so, and the file is written only by a
// change, which starts a damaged file anew and never replaces an odd one.
TEST(AppConfig, UnreadableFileGivesDefaultsAndIsReplacedOnlyByAChange) {
    TempToolkit t;
    const QString file = t.ConfigFile("app.cfg");
    const struct {
        const char* name;
        // Builds the case's file. A failed ASSERT inside leaves just this function, not the test.
        std::function<void()> make;
        bool written; // by WriteInt
    } cases[] = {
        {"not parsable", [&] { WriteAll(file, "[AppConfig\nRuntimeMode=1\n\xff\x00"); }, true},
        {"fifo", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0); }, false},
        {"oversized",
         [&] {
             // The content is well formed, so the size is the one thing that can get the file
             // refused.
             WriteAll(file, "[AppConfig]\nRuntimeMode=1\n");
             // Padded to 1048577 bytes, one more than 1 MiB.
             ASSERT_TRUE(QFile(file).resize((1 << 20) + 1));
         },
         false},
    };
    for (const auto& c : cases) {
        // Clears the path first, so that make starts with nothing there; mkfifo fails on a name
        // that already exists.
        QFile::remove(file);
        c.make();
        bool unreadable = false;
        const TAppConfig cfg = appcfg::ReadForStartUp(file, &unreadable);
        EXPECT_TRUE(unreadable) << c.name;
        // Two of the files say RuntimeMode=1, so a 0 here shows that nothing was picked up from
        // them.
        EXPECT_EQ(cfg.runtimeMode, 0) << c.name;
        EXPECT_EQ(cfg.devCommTimeOut, TAppConfig().devCommTimeOut) << c.name;
        EXPECT_EQ(appcfg::ReadInt(file, appcfg::kRuntimeMode), 0) << c.name; // no block, no read
        // A damaged regular file gives way to a new one and the write succeeds; a FIFO or an
        // oversized file is refused and stays in place.
        EXPECT_EQ(appcfg::WriteInt(file, appcfg::kDevCommRetries, 7), c.written) << c.name;
        // After a refused write the key still reads as 0, the value for a key that can't be found.
        EXPECT_EQ(appcfg::ReadInt(file, appcfg::kDevCommRetries), c.written ? 7 : 0) << c.name;
        QFile::remove(file);
    }
    // Preset to true, so the call has to clear the flag itself; the loop's last removal has left
    // the path without a file.
    bool unreadable = true;
    appcfg::ReadForStartUp(file, &unreadable); // missing: the defaults, nothing to say
    EXPECT_FALSE(unreadable);
}

// A file that cannot be read whole leaves the table as it was (the defaults), never half the settings.
TEST(UiAssist, LoadFailuresLeaveTheTableAsItWas) {
    TempToolkit t;
    // Used whole in the oversized file and less its last four characters, which breaks the closing
    // root tag, in the one cut short.
    const QString good = "<UICONFIG><UNIT_INDEX1><UNIT_NAME>ok</UNIT_NAME><UNIT_TYPE>4</UNIT_TYPE>"
                         "<UNIT_VALUE>1</UNIT_VALUE></UNIT_INDEX1></UICONFIG>";
    const QString fifo = t.ConfigFile("fifo.cfg"), big = t.ConfigFile("big.cfg");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    WriteAll(big, good.toUtf8());
    ASSERT_TRUE(QFile(big).resize((1 << 20) + 1));
    const struct {
        const char* name;
        QString file;
        QString text; // written first when not empty
        short expected;
    } cases[] = {
        {"empty path", "", "", -2},
        {"missing", t.ConfigFile("missing.cfg"), "", -1},
        {"malformed", t.ConfigFile("bad.cfg"),
         "<UICONFIG><UNIT_INDEX1><UNIT_NAME>ok</UNIT_NAME><UNIT_TYPE>4</UNIT_TYPE>"
         "<UNIT_VALUE>1</UNIT_VALUE></UNIT_INDEX1><UNIT_INDEX2><UNIT_NAME>bad</UNIT_NAME></oops>",
         -3},
        {"cut short", t.ConfigFile("cut.cfg"), good.left(good.size() - 4), -3},
        {"fifo", fifo, "", -3},
        {"oversized", big, "", -3},
    };
    for (const auto& c : cases) {
        CUiAssistScpt store;
        store.SetUnit("x", 1, 4, "1");
        // Rows without text must not be written: the missing file has to stay missing, the big one
        // keep its size, and writing to a FIFO without a reader would block.
        if (!c.text.isEmpty())
            WriteAll(c.file, c.text.toUtf8());
        EXPECT_EQ(store.LoadConfig(c.file), c.expected) << c.name;
        short group = 0, type = 0;
        QString value;
        // The malformed file holds one complete unit, "ok", before the error. A count of 2 would
        // mean that units go into the table as they are parsed and not once the whole file has
        // been read.
        EXPECT_EQ(store.UnitCount(), 1) << c.name;
        EXPECT_EQ(store.GetUnit("x", &group, &type, &value), 0) << c.name;
    }
}

TEST(UiAssist, SaveWithoutArgumentWritesWhereItLoadedFrom) {
    TempToolkit t;
    const QString file = t.ConfigFile("ui.cfg");
    CUiAssistScpt store;
    // A failed load still fixes the target for later, which lets a first start without a file save
    // its settings to the right place.
    EXPECT_EQ(store.LoadConfig(file), -1); // missing: the path is kept all the same
    store.SetUnit("生成加密的运行文件", 1, 4, "1");
    EXPECT_EQ(store.SaveConfig(), 0);
    EXPECT_TRUE(FileBytes(file).contains("生成加密的运行文件"));
}

// Init drops the units set before it and reads app.qss anew each time: the first call finds no
// file and leaves the target bare, the second applies the one written in between.
TEST(UiAssist, InitAppliesAppQssAndEmptiesTheTable) {
    TempToolkit t;
    QWidget target;
    CUiAssistScpt store;
    store.SetUnit("x", 1, 4, "1");
    store.Init(t.get(), &target);
    EXPECT_EQ(store.UnitCount(), 0);
    EXPECT_TRUE(target.styleSheet().isEmpty());
    WriteAll(t.ConfigFile("app.qss"), "QWidget { color: red; }");
    store.Init(t.get(), &target);
    EXPECT_EQ(target.styleSheet(), "QWidget { color: red; }");
}

// A style sheet that is no small regular file is never opened: the target keeps its sheet and the store says
// which file it was and why.
TEST(UiAssist, OddAppQssLeavesTheTargetAsItWasAndSaysWhy) {
    TempToolkit t;
    const QString qss = t.ConfigFile("app.qss");
    // Each entry builds one kind of unusual app.qss, sized against the settings limit where size
    // matters, and names the reason expected for it.
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "QWidget { color: red; }")) {
        odd.make(qss);
        QWidget target;
        // Blue to begin with, while the files offer red, so a sheet that was applied after all
        // would show.
        target.setStyleSheet("QWidget { color: blue; }");
        CUiAssistScpt store;
        store.Init(t.get(), &target); // a FIFO would block here for good
        EXPECT_EQ(target.styleSheet(), "QWidget { color: blue; }") << odd.name;
        // Both sides are made absolute because the same file may be spelled in different ways.
        EXPECT_EQ(QFileInfo(store.StyleSheetPath()).absoluteFilePath(), QFileInfo(qss).absoluteFilePath())
            << odd.name;
        // An empty reason marks the case where the file is simply absent: that one must read as
        // Missing, and the others must not.
        EXPECT_EQ(store.StyleSheetRead() == KvRead::Missing, odd.reason.isEmpty()) << odd.name;
        if (!odd.reason.isEmpty()) {
            EXPECT_EQ(KvReadReason(store.StyleSheetRead()), odd.reason) << odd.name;
        }
        RemoveOddFile(qss);
    }
}

// ---- app.cfg ----------------------------------------------------------------------------------------------

struct StartCfgCase {
    const char* content; // nullptr: no file
    // In the order auto-enter view, run-time mode, time-out, retries.
    TAppConfig expected;
};

// No file and a file without the key are not the same: the first gives a time-out of 100, the
// second reads 0 and is raised to the lower bound of 20. Retries have a lower bound of 2, so 1
// becomes 2, and text that is no number counts as 0.
TEST(AppCfg, StartUpReadsDefaultsKeysAndClamps) {
    const StartCfgCase cases[] = {
        {nullptr, {0, 0, 100, 2}},
        {"[AppConfig]\n", {0, 0, 20, 2}},
        {"[AppConfig]\nDevCommTimeOut=5\n", {0, 0, 20, 2}},
        {"[AppConfig]\nAutoEnterView=2\nRuntimeMode=1\nDevCommTimeOut=300\nDevCommRetries=7\n",
         {2, 1, 300, 7}},
        {"[AppConfig]\nAutoEnterView=abc\nDevCommTimeOut=x\nDevCommRetries=1\n", {0, 0, 20, 2}},
        {"[Other]\nAutoEnterView=2\n", {0, 0, 20, 2}},
    };
    for (const StartCfgCase& c : cases) {
        // A new folder per row, so that the row without a file can't find the one before it.
        TempToolkit t;
        const QString file = t.ConfigFile("app.cfg");
        // Tests for a null pointer, not for empty text: no file at all is a case of its own.
        if (c.content)
            WriteAll(file, c.content);
        const TAppConfig got = appcfg::ReadForStartUp(file);
        const char* label = c.content ? c.content : "(no file)";
        EXPECT_EQ(got.autoEnterView, c.expected.autoEnterView) << label;
        EXPECT_EQ(got.runtimeMode, c.expected.runtimeMode) << label;
        EXPECT_EQ(got.devCommTimeOut, c.expected.devCommTimeOut) << label;
        EXPECT_EQ(got.devCommRetries, c.expected.devCommRetries) << label;
    }
}

TEST(AppCfg, WriteKeepsOtherKeysAndCreatesTheFolder) {
    TempToolkit t;
    // Neither folder exists yet, so the first write has to create both. The second must then add
    // its key without losing the first, which is why both are read back at the end.
    const QString file = t.App("fresh/config/app.cfg");
    EXPECT_TRUE(appcfg::WriteInt(file, appcfg::kRuntimeMode, 1));
    EXPECT_TRUE(appcfg::WriteInt(file, appcfg::kAutoEnterView, 2));
    EXPECT_EQ(appcfg::ReadInt(file, appcfg::kRuntimeMode), 1);
    EXPECT_EQ(appcfg::ReadInt(file, appcfg::kAutoEnterView), 2);
    // The folder is joined on without a separator, so appDir has to end in one.
    EXPECT_EQ(appcfg::Path(t.get()->env->configDir), t.get()->env->appDir + "config/app.cfg");
}

// ---- communication parameter dialog ---------------------------------------------------------------------

struct CommShown {
    int timeout;
    int retries;
};

// Finds the two spin boxes by object name; both must exist, as the results are used without a
// check.
CommShown Shown(CCommParamSetupDlg& dlg) {
    return {Child<QSpinBox>(&dlg, "spinTimeout")->value(), Child<QSpinBox>(&dlg, "spinRetries")->value()};
}

// Without a file the dialog proposes 15 retries, whereas start-up falls back to 2 in the same
// situation. The two sets of defaults are separate.
TEST(CommParamDlg, ShowsItsOwnDefaultsWithoutAFileAndSaveCreatesIt) {
    TempToolkit t;
    const QString file = t.ConfigFile("app.cfg");
    CCommParamSetupDlg dlg;
    dlg.InitUi(file);
    EXPECT_EQ(dlg.windowTitle(), "通讯参数设置");
    EXPECT_EQ(Shown(dlg).timeout, 100);
    EXPECT_EQ(Shown(dlg).retries, 15);
    Child<QSpinBox>(&dlg, "spinTimeout")->setValue(7);
    Click(&dlg, "btnSave");
    // Opened after the save and read with QSettings directly, so that no clamping on reading can
    // hide what was written.
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value("AppConfig/DevCommTimeOut").toInt(), 7); // written as shown, raised only on reading
    EXPECT_EQ(ini.value("AppConfig/DevCommRetries").toInt(), 15);
}

// On reading, the time-out is raised to at least 20 and the retries are kept between 2 and 10000:
// 5 becomes 20, 50000 becomes 10000 and a missing retries key becomes 2. Values within the range,
// such as 250 and 3, pass unchanged.
TEST(CommParamDlg, ClampsWhatItReadsAndKeepsOtherKeys) {
    const struct {
        const char* content;
        int timeout, retries;
    } cases[] = {
        {"[AppConfig]\nAutoEnterView=2\n", 20, 2},
        {"[AppConfig]\nDevCommTimeOut=5\nDevCommRetries=50000\n", 20, 10000},
        {"[AppConfig]\nDevCommTimeOut=250\nDevCommRetries=3\n", 250, 3},
    };
    for (const auto& c : cases) {
        TempToolkit t;
        const QString file = t.ConfigFile("app.cfg");
        WriteAll(file, c.content);
        CCommParamSetupDlg dlg;
        dlg.InitUi(file);
        EXPECT_EQ(Shown(dlg).timeout, c.timeout) << c.content;
        EXPECT_EQ(Shown(dlg).retries, c.retries) << c.content;
        Click(&dlg, "btnSave");
        // Saving puts the corrected value in the file, so an unusual setting is replaced once the
        // user saves, even without an edit.
        EXPECT_EQ(appcfg::ReadInt(file, appcfg::kDevCommTimeOut), c.timeout);
    }
    TempToolkit t;
    const QString file = t.ConfigFile("app.cfg");
    WriteAll(file, "[AppConfig]\nAutoEnterView=2\n");
    CCommParamSetupDlg dlg;
    dlg.InitUi(file);
    Click(&dlg, "btnSave");
    // AutoEnterView is no field of this dialog and must still be there after it has saved.
    EXPECT_EQ(appcfg::ReadInt(file, appcfg::kAutoEnterView), 2);
}

// Both ways out are tried, the close button after an edit and the window's own close without one;
// neither may create the file.
TEST(CommParamDlg, CloseLeavesTheFileUntouched) {
    TempToolkit t;
    const QString file = t.ConfigFile("app.cfg");
    CCommParamSetupDlg dlg;
    dlg.InitUi(file);
    Child<QSpinBox>(&dlg, "spinTimeout")->setValue(999);
    Click(&dlg, "btnClose");
    EXPECT_FALSE(QFile::exists(file));
    CCommParamSetupDlg second;
    second.InitUi(file);
    second.close();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(CommParamDlg, UnwritableFileIsReportedAndTheDialogStaysOpen) {
    TempToolkit t;
    // A regular file sits where the folder is needed, so neither the folder nor app.cfg can be
    // created. Unlike a permission, this also holds for a privileged user.
    WriteAll(t.App("blocker"), "a file where the folder should be");
    const QString file = t.App("blocker/app.cfg");
    // Set up before the save, because the warning is raised inside the click and would otherwise
    // wait for a user.
    MsgBoxAnswer boxes(QMessageBox::Ok);
    CCommParamSetupDlg dlg;
    dlg.InitUi(file);
    // Shown first, or the visibility check at the end would say nothing about the dialog having
    // stayed open.
    dlg.show();
    Click(&dlg, "btnSave");
    // Asserted, because the next lines index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.contains(file)) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(dlg.isVisible()); // the values are still there to be saved elsewhere or given up
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
