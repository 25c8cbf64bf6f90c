// Controller configuration page and dialog: showing a record, edits kept across switches, the file bytes of
// a commit, loading rules, defaults and the accepted flag.
#include "config_testutil.h"
#include "dlgcontain.h"
#include "ncviewconfig.h"
#include "prjcfgrecords.h"
#include "scptprjcfgedit.h"
#include "scptproject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstring>

namespace {

// A record whose every shown value lies inside the controls' ranges and lists, so showing and taking it back
// changes no byte.
TPrjMcCfg SampleRecord() {
    // The factory values go in first, so the fields not set below still hold defined values. Tests
    // that need one odd value change a copy of this record.
    TPrjMcCfg c;
    PrjMcCfgFactoryDefault(&c);
    // The product is cut to a byte, so i = 37 gives 259 and stores 3. The changing pattern makes a
    // lost, shifted or cleared reserved byte show up when whole files are compared.
    for (int i = 0; i < 156; ++i)
        c.reserved0[i] = uint8_t(i * 7);
    c.errAxStopMask = 0x1234;
    c.errDoMask = 0x00F0;
    c.errDoValue = 0x0030;
    // The value has to stay in the accepted range. Loading turns 20 or -1 into 16, which would
    // break the byte-for-byte round trip.
    c.limitedWord = 9;
    for (int k = 0; k < kPrjAxisSlots; ++k) {
        TPrjAxisCfg& a = c.axis[k];
        // Even slots are active and odd ones inactive, so switching from axis 0 to 1 flips the
        // check box. Plain 0 is avoided because the page stores an unchecked axis as -1, and a
        // shown 0 would not come back unchanged.
        a.active = k % 2 ? -1 : 1;
        // Slots 0 to 6 get 0 to 6 and slot 7 starts again at 0, so neighbouring axes differ.
        a.encMode = int16_t(k % 7);
        a.alarmMode = 2;
        // No control edits this field, and its value differs per slot, so a save that drops it or
        // mixes up slots is noticed.
        a.homeParam = 3.25f + k;
        a.reserved1[5] = uint8_t(k + 1);
        // This value and the offset below are exact binary fractions with few decimals, so the
        // trip from float to spin box and back loses nothing.
        a.swLmtNeg = -250.5f;
        a.homeOffset = 1.75f;
    }
    // Position 0 is the one the page shows right after loading.
    c.sysPos[0] = TPrjSysPos{3, {0, 0}, 1.5f, -2.25f, 100.0f, 0.0f};
    // This slot has the top mask bit set and nonzero values between mask and coordinates. Showing
    // position 6 and saving would therefore reveal a sign error (0x8001 must stay 32769) or a
    // cleared filler.
    c.sysPos[6] = TPrjSysPos{0x8001, {9, 9}, -5000.0f, 0.5f, 0.0f, 7.0f};
    return c;
}

// Gives each test a temporary tree with an application folder and a project folder, both without
// an mc.cfg. A test writes just the files its case needs, so which file exists is part of the
// case.
class ConfigPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("app/config"));
        QDir(dir.path()).mkpath(QStringLiteral("prj/demo/config"));
        // The application folder is set through a free function and outlives the fixture object,
        // so it is pointed into the temporary tree before a page or dialog is built.
        PrjSetAppFolder(dir.filePath(QStringLiteral("app")));
    }
    // Clears the shared setting, so a later test does not inherit a path into a folder that is
    // deleted with this fixture.
    void TearDown() override { PrjSetAppFolder(QString()); }
    QString Path(const char* rel) const { return dir.filePath(QString::fromLatin1(rel)); }
    QString AppDefault() const { return Path("app/config/mc.cfg"); }
    QString ProjectCfg() const { return Path("prj/demo/config/mc.cfg"); }
    // Reads a saved file back for checking. It uses EXPECT because the ASSERT macros return
    // without a value and do not compile in a function that returns a record.
    static TPrjMcCfg Read(const QString& path) {
        TPrjMcCfg r;
        EXPECT_EQ(ReadMcCfg(path, &r), 0) << path.toStdString();
        return r;
    }

    QTemporaryDir dir;
};

// Loading alone has to fill the form: no selector is touched, so the values must come from axis
// slot 0 and position slot 0.
TEST_F(ConfigPage, ShowsTheFirstAxisStopActionAndFirstPosition) {
    TPrjMcCfg c = SampleRecord();
    c.axis[0].maxVel = 1234.5f;
    c.axis[0].maxAcc = 777.0f;
    c.axis[0].homeType = 8;
    c.axis[0].secondHomeEn = 1;
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    EXPECT_TRUE(Child<QCheckBox>(&page, "checkBoxAxisActive")->isChecked());
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&page, "numMaxVel")->value(), 1234.5);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&page, "numMaxAcc")->value(), 777.0);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&page, "numSwLmtNeg")->value(), -250.5);
    // Home type and alarm mode are compared by text, not by index, which pins which entry a stored
    // number selects: 8 for this home type and 2 for the alarm mode below.
    EXPECT_EQ(Child<QComboBox>(&page, "comboBoxHomeType")->currentText(),
              QString::fromUtf8("原点（负向直到原点）"));
    EXPECT_EQ(Child<QComboBox>(&page, "comboBoxAlarmMode")->currentText(), QString::fromUtf8("激活_高电平"));
    EXPECT_TRUE(Child<QCheckBox>(&page, "checkBoxSecondHomeEn")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(&page, "numErrAxStopMask")->value(), 0x1234);
    EXPECT_EQ(Child<QSpinBox>(&page, "numSysPosAxisMask")->value(), 3);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&page, "numSysPosPosY")->value(), -2.25);
    EXPECT_EQ(page.CurrentSysPos(), 0);
}

// A round trip without edits. The whole files are compared, so the reserved bytes, the fields
// without a control and the sum all have to match.
TEST_F(ConfigPage, ShowingAndSavingKeepsEveryByte) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    const QByteArray before = FileBytes(ProjectCfg());
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    // Leaving axis 0 takes its controls back into the record, and saving does the same for axis 6.
    // Both slots thus pass through the controls before the bytes are compared.
    Child<QComboBox>(&page, "comboBoxAxisIndex")->setCurrentIndex(6);
    Child<QComboBox>(&page, "comboBoxPosIndex")->setCurrentIndex(6);
    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    EXPECT_EQ(FileBytes(Path("out.cfg")), before);
}

// The form has one set of controls for all axes, so a switch must first store the old axis and
// then show the new one. In the reverse order axis X would lose its edits or Y would receive them.
TEST_F(ConfigPage, AxisEditsSurviveSwitchingAway) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    auto* axis = Child<QComboBox>(&page, "comboBoxAxisIndex");
    auto* maxVel = Child<QDoubleSpinBox>(&page, "numMaxVel");
    auto* maxAcc = Child<QDoubleSpinBox>(&page, "numMaxAcc");
    auto* stepMode = Child<QComboBox>(&page, "comboBoxStepMode");
    maxVel->setValue(321.25);
    maxAcc->setValue(4567.5);
    stepMode->setCurrentIndex(3);
    // From here the controls belong to axis 1; the edits above must already be in slot 0.
    axis->setCurrentIndex(1); // X -> Y
    EXPECT_EQ(page.CurrentAxis(), 1);
    EXPECT_FALSE(Child<QCheckBox>(&page, "checkBoxAxisActive")->isChecked()); // Y is inactive
    // Editing the second axis as well shows that the way back stores slot 1 and does not write
    // 99.0 into slot 0.
    maxVel->setValue(99.0);
    axis->setCurrentIndex(0); // and back
    EXPECT_DOUBLE_EQ(maxVel->value(), 321.25);
    EXPECT_EQ(stepMode->currentIndex(), 3);

    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    const TPrjMcCfg out = Read(Path("out.cfg"));
    EXPECT_FLOAT_EQ(out.axis[0].maxVel, 321.25f);
    EXPECT_FLOAT_EQ(out.axis[0].maxAcc, 4567.5f);
    // Only the maxAcc control was changed, yet the copy must follow it: both fields end at 4567.5.
    EXPECT_FLOAT_EQ(out.axis[0].maxAccCopy, 4567.5f);
    EXPECT_EQ(out.axis[0].stepMode, 3);
    EXPECT_FLOAT_EQ(out.axis[1].maxVel, 99.0f);
    // An unchecked box is stored as -1, so passing through the form leaves this slot as it was.
    EXPECT_EQ(out.axis[1].active, -1);
    EXPECT_FLOAT_EQ(out.axis[0].homeParam, 3.25f); // no control edits it
}

// The same store-then-show rule for the position selector, which works separately from the axis
// selector.
TEST_F(ConfigPage, PositionEditsSurviveSwitchingAway) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    auto* pos = Child<QComboBox>(&page, "comboBoxPosIndex");
    auto* mask = Child<QSpinBox>(&page, "numSysPosAxisMask");
    auto* x = Child<QDoubleSpinBox>(&page, "numSysPosPosX");
    mask->setValue(5);
    x->setValue(-9999.5);
    // SampleRecord leaves slot 3 at its factory zeros, so a mask of 0 proves that the new slot was
    // shown and the 5 was not left standing.
    pos->setCurrentIndex(3);
    EXPECT_EQ(mask->value(), 0);
    x->setValue(12.0);
    mask->setValue(1);
    // Going back stores mask 1 and X 12.0 in slot 3 before slot 0 is shown again; the saved file
    // is checked for both slots.
    pos->setCurrentIndex(0);
    EXPECT_EQ(mask->value(), 5);
    EXPECT_DOUBLE_EQ(x->value(), -9999.5);

    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    const TPrjMcCfg out = Read(Path("out.cfg"));
    EXPECT_EQ(out.sysPos[0].axisMask, 5);
    EXPECT_FLOAT_EQ(out.sysPos[0].posX, -9999.5f);
    EXPECT_EQ(out.sysPos[3].axisMask, 1);
    EXPECT_FLOAT_EQ(out.sysPos[3].posX, 12.0f);
}

// Taking the form back writes 1 or -1 for the active flag, so a stored 0 on the shown axis turns
// into -1. Axis 2 is never shown and keeps its 0.
TEST_F(ConfigPage, ActiveZeroShowsUncheckedAndOnlyTheShownAxisBecomesInactive) {
    TPrjMcCfg c = SampleRecord();
    c.axis[0].active = 0;
    c.axis[2].active = 0;
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    EXPECT_FALSE(Child<QCheckBox>(&page, "checkBoxAxisActive")->isChecked());
    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    const TPrjMcCfg out = Read(Path("out.cfg"));
    EXPECT_EQ(out.axis[0].active, -1);
    EXPECT_EQ(out.axis[2].active, 0);
}

// One value above and one below the range both become 16. Record() is checked before saving, which
// shows that the correction belongs to loading and not to the write.
TEST_F(ConfigPage, LimitedWordOutsideRangeBecomes16) {
    for (int16_t stored : {int16_t(20), int16_t(-1)}) {
        TPrjMcCfg c = SampleRecord();
        c.limitedWord = stored;
        ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
        // Each pass builds a new page, so the second value is not judged on a record the first
        // pass already corrected.
        CNcViewConfig page;
        ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
        EXPECT_EQ(page.Record().limitedWord, 16);
        ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
        EXPECT_EQ(Read(Path("out.cfg")).limitedWord, 16);
    }
}

// A combo box cannot show a number that has no entry. Taking the form back must then leave the
// stored number alone; writing the current index instead would replace 9, -3 and 4.
TEST_F(ConfigPage, ValuesOutsideTheListsAreCarried) {
    TPrjMcCfg c = SampleRecord();
    c.axis[0].encMode = 9;
    c.axis[0].homeDir = -3;
    c.errAxisHandleMode = 4;
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    const TPrjMcCfg out = Read(Path("out.cfg"));
    EXPECT_EQ(out.axis[0].encMode, 9);
    EXPECT_EQ(out.axis[0].homeDir, -3);
    EXPECT_EQ(out.errAxisHandleMode, 4);
}

// Spin boxes limit a value when it is shown, and saving takes the limited value back, so the file
// changes without an edit: 250000 comes out as 100000. This differs from the combo boxes, which
// carry unknown values.
TEST_F(ConfigPage, SpinValuesAreClampedToTheirRanges) {
    TPrjMcCfg c = SampleRecord();
    c.axis[0].maxVel = 250000.0f;  // above 100000
    c.axis[0].homeHVel = 12000.0f; // above 9999.99
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CNcViewConfig page;
    ASSERT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 0);
    ASSERT_EQ(page.SaveConfig(Path("out.cfg")), 0);
    const TPrjMcCfg out = Read(Path("out.cfg"));
    EXPECT_FLOAT_EQ(out.axis[0].maxVel, 100000.0f);
    EXPECT_FLOAT_EQ(out.axis[0].homeHVel, 9999.99f);
}

// Two failures with different results: 2 when neither file exists and 1 when the project file is
// damaged. Both must leave the record and the form as they were.
TEST_F(ConfigPage, LoadResults) {
    CNcViewConfig page;
    // This has to be a copy, because Record() refers to the page's own record and a comparison
    // with itself would prove nothing.
    const TPrjMcCfg start = page.Record();
    EXPECT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 2); // neither exists
    EXPECT_EQ(std::memcmp(&page.Record(), &start, sizeof start), 0);

    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    QByteArray bad = FileBytes(ProjectCfg());
    // The record fills bytes 0 to 2231 and the sum starts at 2232. Raising its lowest byte by one
    // leaves the size right and makes only the sum wrong.
    bad[2232] = char(bad[2232] + 1);
    QFile f(ProjectCfg());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    // Closing flushes the bytes to disk; the load below opens the file by its path and must see
    // them.
    f.close();
    EXPECT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 1);
    EXPECT_EQ(std::memcmp(&page.Record(), &start, sizeof start), 0);
    // The file holds 0x1234 here, so 65535 shows that the refused record did not reach the
    // controls.
    EXPECT_EQ(Child<QSpinBox>(&page, "numErrAxStopMask")->value(), 65535); // the form's start value
}

// With no project file the default is used, and it must be checked before it is copied. A copy
// made first would leave a damaged project file that fails on the next load too.
TEST_F(ConfigPage, BadDefaultIsNotCopiedIntoTheProject) {
    QFile f(AppDefault());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One hundred bytes are far below the 2236 of a full file, so the record is refused as cut
    // short.
    f.write(QByteArray(100, 'x'));
    f.close();
    CNcViewConfig page;
    EXPECT_EQ(page.LoadConfig(ProjectCfg(), AppDefault()), 1);
    EXPECT_FALSE(QFile::exists(ProjectCfg()));
}

// Adds a project to the folder tree, so the tests can drive the whole dialog through its buttons.
// The dialog finds its file from the project, and the paths here resolve to the same place as
// ProjectCfg().
class ConfigDialog : public ConfigPage {
protected:
    void SetUp() override {
        // The base part runs first because it creates the folders and sets the application folder
        // the dialog depends on.
        ConfigPage::SetUp();
        project.prjName = QStringLiteral("demo");
        project.prjPath = Path("prj");
        // The store path ends in a slash while prjPath does not; keep the slash, as the other
        // project paths in these tests have it too.
        project.prjStorePath = Path("prj/demo") + QLatin1Char('/');
    }
    CScptProject project;
};

// Only the application default exists at first. InitCfg has to create the project file as an exact
// copy and also show its values.
TEST_F(ConfigDialog, OpeningCreatesTheProjectCopyFromTheDefault) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(AppDefault(), &c), 0);
    CScptPrjCfgEdit edit;
    edit.InitCfg(&project);
    EXPECT_EQ(FileBytes(ProjectCfg()), FileBytes(AppDefault()));
    EXPECT_EQ(Child<QSpinBox>(&edit, "numErrAxStopMask")->value(), 0x1234);
    EXPECT_EQ(edit.size(), QSize(939, 737 + 52));
}

TEST_F(ConfigDialog, CommitWritesTheProjectFileSetsAcceptedAndClosesTheFrame) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CDlgContain frame;
    auto* edit = new CScptPrjCfgEdit;
    edit->InitCfg(&project);
    frame.SetWidget(edit);
    // The frame has to be visible before the click, or the later check that it is hidden would
    // hold without a commit.
    frame.show();
    Child<QDoubleSpinBox>(edit, "numPulsePerR")->setValue(131072);
    EXPECT_EQ(edit->IsAccepted(), 0);
    Child<QPushButton>(edit, "btnCommit")->click();
    // The flag is read after the frame has closed, so closing must hide the frame and leave the
    // editor alive.
    EXPECT_EQ(edit->IsAccepted(), 1);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FLOAT_EQ(Read(ProjectCfg()).axis[0].pulsePerR, 131072.0f);
    EXPECT_FALSE(QFile::exists(AppDefault())); // the default is not touched
}

TEST_F(ConfigDialog, FailedCommitIsReportedAndNotAccepted) {
    // In place before the click, so the message box raised by the failed commit is recorded.
    BoxRecorder boxes;
    CDlgContain frame;
    auto* edit = new CScptPrjCfgEdit;
    // The path is changed before InitCfg receives the project, so both loading and writing meet
    // the missing folder.
    project.prjStorePath = Path("gone/demo/"); // no config folder to write into
    edit->InitCfg(&project);
    frame.SetWidget(edit);
    frame.show();
    Child<QPushButton>(edit, "btnCommit")->click();
    EXPECT_EQ(edit->IsAccepted(), 0);
    EXPECT_TRUE(frame.isVisible());
    // Exactly one box also means that InitCfg, which finds neither file here, reports nothing by
    // itself. ASSERT stops the test before element 0 of an empty list is read.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8("错误"));
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
}

// The edit stays in the form: closing hides the frame without writing, so the file bytes and the
// accepted flag are unchanged.
TEST_F(ConfigDialog, CloseDiscardsEdits) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    const QByteArray before = FileBytes(ProjectCfg());
    CDlgContain frame;
    auto* edit = new CScptPrjCfgEdit;
    edit->InitCfg(&project);
    frame.SetWidget(edit);
    frame.show();
    Child<QDoubleSpinBox>(edit, "numMaxVel")->setValue(1.0);
    Child<QPushButton>(edit, "btnClose")->click();
    EXPECT_EQ(edit->IsAccepted(), 0);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(FileBytes(ProjectCfg()), before);
}

// The load button works in two steps when no default exists. The first press only creates the
// default file from the factory record; the second finds that file and replaces the form.
TEST_F(ConfigDialog, LoadDefaultWithoutDefaultFileWritesFactoryRecordAndKeepsForm) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CScptPrjCfgEdit edit;
    edit.InitCfg(&project);
    auto* stopMask = Child<QSpinBox>(&edit, "numErrAxStopMask");
    auto* maxVel = Child<QDoubleSpinBox>(&edit, "numMaxVel");
    // An unsaved edit beside an untouched control: the first press must keep both, so the form may
    // not be reloaded from the project file either.
    maxVel->setValue(55.5);
    Child<QPushButton>(&edit, "btnDefaultLoad")->click();
    EXPECT_EQ(stopMask->value(), 0x1234);
    EXPECT_DOUBLE_EQ(maxVel->value(), 55.5);
    TPrjMcCfg factory;
    PrjMcCfgFactoryDefault(&factory);
    // The expected bytes are the record's memory itself, so the test relies on the file storing
    // the struct as it lies in memory.
    QByteArray expected(reinterpret_cast<const char*>(&factory), sizeof factory);
    const QByteArray file = FileBytes(AppDefault());
    // 2232 record bytes plus a 4-byte sum. The sum is left out of the comparison below.
    ASSERT_EQ(file.size(), 2236);
    EXPECT_EQ(file.left(2232), expected);

    Child<QPushButton>(&edit, "btnDefaultLoad")->click(); // the second press loads it
    EXPECT_EQ(stopMask->value(), 0);
    EXPECT_DOUBLE_EQ(maxVel->value(), 10000.0);
}

// Saving as default takes the current form, unsaved edits included, but goes only to the
// application folder. It neither sets the accepted flag nor writes the project file.
TEST_F(ConfigDialog, SaveAsDefaultWritesTheFormToTheApplicationDefault) {
    const TPrjMcCfg c = SampleRecord();
    ASSERT_EQ(WriteMcCfg(ProjectCfg(), &c), 0);
    CScptPrjCfgEdit edit;
    edit.InitCfg(&project);
    Child<QSpinBox>(&edit, "numErrDoValue")->setValue(0x55);
    Child<QPushButton>(&edit, "btnDefault")->click();
    EXPECT_EQ(Read(AppDefault()).errDoValue, 0x55);
    EXPECT_EQ(edit.IsAccepted(), 0);
    EXPECT_EQ(Read(ProjectCfg()).errDoValue, 0x0030); // the project copy waits for a commit
}

TEST_F(ConfigDialog, FormCarriesTheNamedControlsAndTexts) {
    // InitCfg is not called, so names, texts, lists and ranges must all be in place once the
    // constructor is done.
    CScptPrjCfgEdit edit;
    const char* const buttons[][2] = {{"btnCommit", "提交"},
                                      {"btnClose", "关闭"},
                                      {"btnDefaultLoad", "加载默认"},
                                      {"btnDefault", "保存为默认"}};
    for (const auto& b : buttons) {
        auto* btn = Child<QPushButton>(&edit, b[0]);
        ASSERT_NE(btn, nullptr);
        EXPECT_EQ(btn->text(), QString::fromUtf8(b[1]));
        EXPECT_EQ(btn->size(), QSize(120, 40));
    }
    auto* axis = Child<QComboBox>(&edit, "comboBoxAxisIndex");
    // The form offers 10 axes although the record has more slots, so the remaining slots are only
    // carried. Labels count from 1, which is why index 9 reads 10.
    ASSERT_EQ(axis->count(), 10);
    EXPECT_EQ(axis->itemText(9), QStringLiteral("T(10)"));
    EXPECT_EQ(Child<QComboBox>(&edit, "comboBoxEncMode")->itemText(0), QString::fromUtf8("无效（内部计数）"));
    EXPECT_EQ(Child<QComboBox>(&edit, "comboBoxHomeType")->count(), 9);
    EXPECT_EQ(Child<QComboBox>(&edit, "comboBoxPosIndex")->count(), 8);
    // The ranges matter beyond typing: showing a stored value limits it, so a narrower range would
    // alter records on save.
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&edit, "numSwLmtNeg")->minimum(), -1000000.0);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&edit, "numHomeAcc")->maximum(), 9999.99);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&edit, "numSysPosPosU")->minimum(), -10000000.0);
    EXPECT_EQ(Child<QComboBox>(&edit, "comboBoxErrAxisHandleMode")->itemText(0),
              QString::fromUtf8("立即停止运动"));
}

} // namespace
