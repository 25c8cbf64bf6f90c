// HMI/Modbus dialog: start values, enable rules, register-map entries, the committed file bytes and failures.
#include "config_testutil.h"
#include "prjcfgrecords.h"
#include "prjhmieditor.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Every test gets its own empty folder and a new dialog, so no file or edit carries over. Members
// are initialised in declaration order: dlg must stay above the pointers looked up in it.
class HmiEditor : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A failed ASSERT leaves only this helper, not the test that called it, which then runs on
    // without its file.
    void Write(const TPrjHmiCfg& rec) { ASSERT_EQ(WriteHmiCfg(Path("hmi.cfg"), &rec), 0); }
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    TPrjHmiCfg Read() {
        TPrjHmiCfg r;
        EXPECT_EQ(ReadHmiCfg(Path("hmi.cfg"), &r), 0);
        return r;
    }
    QTemporaryDir dir;
    CPrjHMIEditor dlg;
    QComboBox* type = Child<QComboBox>(&dlg, "comboBoxHmiType");
    QSpinBox* addr = Child<QSpinBox>(&dlg, "numSlvAddr");
    QSpinBox* port = Child<QSpinBox>(&dlg, "numSlvPort");
    QComboBox* baud = Child<QComboBox>(&dlg, "comboBoxHmiBaut");
    QComboBox* parity = Child<QComboBox>(&dlg, "comboBoxHmiPrio");
    QComboBox* entry = Child<QComboBox>(&dlg, "comboBoxMapRegOffset");
    QComboBox* varType = Child<QComboBox>(&dlg, "comboBoxMapVarType");
    QComboBox* varAddr = Child<QComboBox>(&dlg, "comboBoxMapVarAddress");
};

TEST_F(HmiEditor, MissingFileOpensAtStartValuesAndCommitCreatesIt) {
    ASSERT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 0);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("HMI配置"));
    EXPECT_EQ(type->currentText(), QString::fromUtf8("无"));
    EXPECT_EQ(addr->value(), 10);
    EXPECT_EQ(port->value(), 3000);
    EXPECT_EQ(baud->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(parity->currentText(), QString::fromUtf8("无校验"));
    EXPECT_TRUE(port->isEnabled()); // enabling follows type changes only

    dlg.show();
    Child<QPushButton>(&dlg, "btnCommit")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // lead word 100; type 0, address 10, parity 0, port 3000, baud index 5; sum 10 + 0xB8 + 0x0B + 5
    QByteArray expected(96, '\0');
    expected[0] = 100;
    expected[4 + 2] = 10;
    // Port 3000 is 0x0BB8, stored low byte first at offsets 8 and 9 of the record, which itself
    // starts after the 4-byte lead word.
    expected[4 + 8] = char(0xB8);
    expected[4 + 9] = 0x0B;
    expected[4 + 12] = 5;
    // The sum is 10 + 184 + 11 + 5 = 210, so it fits one byte and bytes 93 to 95 stay 0. The lead
    // value 100 is not part of it.
    expected[92] = char(10 + 0xB8 + 0x0B + 5);
    EXPECT_EQ(FileBytes(Path("hmi.cfg")), expected);
}

TEST_F(HmiEditor, ShowsALoadedRecord) {
    TPrjHmiCfg rec;
    PrjHmiCfgDefault(&rec);
    rec.hmiType = 3;
    rec.slvAddr = 17;
    rec.slvPort = 502;
    rec.baudIndex = 8;
    rec.parity = 2;
    // Type and address are held as list indexes: address 15 is shown as 16 because the list counts
    // from 1.
    rec.map[0] = TPrjHmiMap{0, 4, 15, 0};
    Write(rec);
    ASSERT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 0);
    EXPECT_EQ(type->currentText(), QStringLiteral("Modbus TCP"));
    EXPECT_EQ(addr->value(), 17);
    EXPECT_EQ(port->value(), 502);
    EXPECT_EQ(baud->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(parity->currentText(), QString::fromUtf8("偶校验"));
    EXPECT_EQ(varType->currentText(), QString::fromUtf8("轴位置(*100)"));
    EXPECT_EQ(varAddr->currentText(), QStringLiteral("16"));
    // Loading type 3 over the start value 0 is a change of type, so the enable rules run, unlike
    // when a missing file leaves type 0 in place.
    EXPECT_TRUE(port->isEnabled());
    EXPECT_FALSE(baud->isEnabled());
    EXPECT_FALSE(parity->isEnabled());
}

TEST_F(HmiEditor, MapEntryEditSurvivesSwitching) {
    ASSERT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 0);
    varType->setCurrentIndex(1);
    varAddr->setCurrentIndex(6);
    entry->setCurrentIndex(1);
    // The boxes now show entry 1, still untouched. Refilling them must not write this 0 back into
    // entry 0, which the return to entry 0 below proves.
    EXPECT_EQ(varType->currentIndex(), 0);
    varType->setCurrentIndex(6);
    entry->setCurrentIndex(0);
    EXPECT_EQ(varType->currentIndex(), 1);
    EXPECT_EQ(varAddr->currentIndex(), 6);

    dlg.SaveClicked();
    const TPrjHmiCfg out = Read();
    EXPECT_EQ(out.map[0].varType, 1);
    EXPECT_EQ(out.map[0].varAddress, 6);
    EXPECT_EQ(out.map[1].varType, 6);
    // Entry 1 had only its type edited, so the address 6 chosen for entry 0 must not leak into it.
    EXPECT_EQ(out.map[1].varAddress, 0);
}

TEST_F(HmiEditor, EnableRulesFollowTheType) {
    struct Case {
        int type;
        bool addr, port, serial;
    };
    // Type 0 is the start value: the table leaves it and comes back, since only a change counts.
    const Case cases[] = {{1, true, false, true},
                          {0, false, false, false},
                          {2, true, false, true},
                          {3, true, true, false},
                          {4, true, false, true}};
    for (const Case& c : cases) {
        type->setCurrentIndex(c.type);
        EXPECT_EQ(addr->isEnabled(), c.addr) << c.type;
        EXPECT_EQ(port->isEnabled(), c.port) << c.type;
        EXPECT_EQ(baud->isEnabled(), c.serial) << c.type;
        EXPECT_EQ(parity->isEnabled(), c.serial) << c.type;
    }
    // Called directly with a value outside the table: it enables all four fields, even those the
    // last row, type 4, had disabled.
    dlg.HMITypeChange(7); // any other value
    EXPECT_TRUE(addr->isEnabled() && port->isEnabled() && baud->isEnabled() && parity->isEnabled());
}

TEST_F(HmiEditor, SerialTypeSetsPortTwoAndTcpKeepsIt) {
    type->setCurrentIndex(1);
    EXPECT_EQ(port->value(), 2);
    EXPECT_FALSE(port->isEnabled());
    type->setCurrentIndex(3);
    EXPECT_TRUE(port->isEnabled());
    // The serial type overwrote the start value 3000 with 2. Changing to TCP only enables the
    // field again and does not bring the old port back.
    EXPECT_EQ(port->value(), 2);
}

TEST_F(HmiEditor, OutOfRangeBaudShowsDefaultAndIsStoredAsFive) {
    TPrjHmiCfg rec;
    PrjHmiCfgDefault(&rec);
    // 12 and 7 are outside the lists. The dialog falls back to index 5, shown as 19200, and to
    // parity 0, and saving writes these replacements instead of the loaded values.
    rec.baudIndex = 12;
    rec.parity = 7;
    Write(rec);
    ASSERT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 0);
    EXPECT_EQ(baud->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(parity->currentIndex(), 0);
    dlg.SaveClicked();
    EXPECT_EQ(Read().baudIndex, 5);
    EXPECT_EQ(Read().parity, 0);
}

TEST_F(HmiEditor, UnreadableFileLeavesStartValues) {
    TPrjHmiCfg rec;
    PrjHmiCfgDefault(&rec);
    rec.slvAddr = 99;
    Write(rec);
    QByteArray bytes = FileBytes(Path("hmi.cfg"));
    // Byte 95 is the last byte of the stored sum, so the record stays intact but no longer matches
    // its sum.
    bytes[95] = char(bytes[95] + 1);
    QFile f(Path("hmi.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The load reports 3 and takes nothing from the file: the address stays 10, not the 99 that
    // was written, both in the field and in the record.
    EXPECT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 3);
    EXPECT_EQ(addr->value(), 10);
    EXPECT_EQ(dlg.Record().slvAddr, 10);
}

TEST_F(HmiEditor, FailedWriteKeepsTheDialogOpenAndSaysSo) {
    BoxRecorder boxes;
    // A path in a folder that does not exist loads like a missing file, with 0; the problem shows
    // only on commit, when the file cannot be created.
    ASSERT_EQ(dlg.LoadHmiCfg(Path("nofolder/hmi.cfg")), 0);
    dlg.show();
    Child<QPushButton>(&dlg, "btnCommit")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.LastWriteStatus(), 2);
    // ASSERT, because the next line indexes the first box and must not run on an empty list.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8("错误"));
    Child<QPushButton>(&dlg, "btnClose")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(HmiEditor, CancelWritesNothing) {
    ASSERT_EQ(dlg.LoadHmiCfg(Path("hmi.cfg")), 0);
    dlg.show();
    addr->setValue(44);
    Child<QPushButton>(&dlg, "btnClose")->click();
    // The file did not exist before, so its absence shows that the edited address 44 was dropped
    // and no defaults were written either.
    EXPECT_FALSE(QFile::exists(Path("hmi.cfg")));
}

} // namespace
