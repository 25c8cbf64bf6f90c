// The watch view: name rules, the emitted watch list, values from status records, global writes and the
// conditional breakpoint on the wire.
#include "changevarvalue.h"
#include "toolsviewdebug.h"
#include "tv_testutil.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// One typed cell text and the watch list that a view holding just that row should build.
struct NameCase {
    const char* typed;
    const char* listed; // empty: left out of the list
};

// Calls BuildWatchList directly on a one-row view. Names are cut at the first character that
// cannot belong to them, and an index is padded to three digits and left without its closing
// bracket: "Pos[5]" gives "pos005[". A four-digit index drops the name, while an index that is not
// a number, as in "p[12x]", counts as 000.
TEST(WatchNames, ListedNamesAreLowerCasedCleanedAndIndexed) {
    const NameCase cases[] = {
        {"Pos[5]", "pos005["},  {"a[999]", "a999["}, {"a[1000]", ""},  {"[3]", ""},
        {"a.b", "a"},           {"x y", "x"},        {"cnt@1", "cnt"}, {"p[12x]", "p000["},
        {"  Speed  ", "speed"}, {"(x)", ""},         {"a`b", "a"},     {"q~1", "q"},
    };
    for (const NameCase& c : cases) {
        // A fresh view per case keeps an earlier name from entering the next list.
        CToolsViewDebug view;
        view.WatchVarAdd();
        // The table takes ownership of the item, so the test does not delete it.
        view.watchTable->setItem(0, 0, new QTableWidgetItem(c.typed));
        EXPECT_EQ(view.BuildWatchList(), QString(c.listed)) << c.typed;
    }
}

// The cell keeps the case the user typed while the emitted list is lower-cased, so "Axis" in the
// table goes out as "axis".
TEST(WatchNames, TypedNameIsCleanedInItsCellAndTheListEmitted) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CToolsViewDebug view;
    view.Init(t.get());
    QSignalSpy spy(&view, SIGNAL(WatchVarChanged(QString)));
    view.WatchVarAdd();
    view.WatchVarAdd();
    // Rows without a name change nothing in the list, so adding them is silent.
    EXPECT_EQ(spy.count(), 0);
    view.watchTable->setItem(0, 0, new QTableWidgetItem("Axis.pos"));
    EXPECT_EQ(view.watchTable->item(0, 0)->text(), "Axis");
    // The view rewrites the cell while handling its change; a count of one shows that this rewrite
    // does not emit a second time.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "axis");

    // "(x)" has no usable name, so the cell is blanked and an error logged, yet the list is
    // emitted again with the remaining name. The earlier takeFirst emptied the spy, so the count
    // of one is this new emission.
    view.watchTable->setItem(1, 0, new QTableWidgetItem("(x)"));
    EXPECT_EQ(view.watchTable->item(1, 0)->text(), "");
    EXPECT_EQ(LogTexts(log, 2), QStringList{"不是有效的变量名"});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "axis");
}

// Duplicates are found without regard to case, so "ABC" is refused after "abc". A refused or empty
// name leaves the row count, editName and the emitted list alone.
TEST(WatchNames, DropAddsOnceRefusesDuplicatesAndTheSeventeenth) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CToolsViewDebug view;
    view.Init(t.get());
    QSignalSpy spy(&view, SIGNAL(WatchVarChanged(QString)));
    view.AddWatchVar("abc");
    view.AddWatchVar("ABC");
    EXPECT_EQ(LogTexts(log, 2), QStringList{"变量已经存在"});
    view.AddWatchVar("...");
    EXPECT_EQ(view.watchCount, 1);
    EXPECT_EQ(view.editName, "abc");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "abc");

    for (int i = 0; i < 15; ++i)
        view.WatchVarAdd(); // empty rows count against the limit
    EXPECT_EQ(view.watchCount, 16);
    view.AddWatchVar("late");
    view.WatchVarAdd();
    EXPECT_EQ(view.watchCount, 16);
    EXPECT_EQ(view.watchTable->rowCount(), 16);
    // One refusal comes from AddWatchVar and one from WatchVarAdd, so both ways of adding a row
    // respect the limit.
    EXPECT_EQ(LogTexts(log, 2).count("最多只允许观察16个变量"), 2);
}

// Runs without Init, so adding, deleting and clearing rows must work with no toolkit given.
TEST(WatchNames, RemoveAllEmitsNothingAndDeleteRemovesSelectedRows) {
    CToolsViewDebug view;
    view.AddWatchVar("a");
    view.AddWatchVar("b");
    view.AddWatchVar("c");
    QSignalSpy spy(&view, SIGNAL(WatchVarChanged(QString)));
    view.watchTable->selectRow(1);
    view.WatchVarDel();
    EXPECT_EQ(view.watchCount, 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "a,c");
    // Clearing everything empties the stored list without a signal, so code listening to
    // WatchVarChanged is not told of it.
    view.WatchVarRemoveAll();
    EXPECT_EQ(view.watchCount, 0);
    EXPECT_EQ(view.watchTable->rowCount(), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(view.watchList, "");
}

// Names v0_ to v9_ are 73 characters long and v10_ onwards 74. Thirteen of them take 952
// characters plus 12 commas, 964 in all; the fourteenth adds 75 and reaches 1039, past the limit
// of 1019.
TEST(WatchNames, ListThatCannotFitThePacketIsRefusedWithAnError) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CToolsViewDebug view;
    view.Init(t.get());
    QSignalSpy spy(&view, SIGNAL(WatchVarChanged(QString)));
    for (int i = 0; i < 16; ++i)
        view.AddWatchVar(QString("v%1_").arg(i) + QString(70, 'x'));
    // 11 names of 73-74 characters fit in 1019 bytes; the 14th no longer does.
    EXPECT_LT(spy.count(), 16);
    EXPECT_TRUE(LogTexts(log, 2).contains("观察变量列表过长"));
    // The limit is checked on every emission, in Latin-1 bytes, the encoding in which the list is
    // handed to the run-time.
    for (const QList<QVariant>& args : spy)
        EXPECT_LE(args.at(0).toString().toLatin1().size(), 1019);
}

// Values are matched to rows by position, so the number of parts must equal the number of watched
// names. "nil" leaves its row as it was, which is why row 1 still shows 2 after the second record.
TEST(WatchValues, PartsFillRowsNilKeepsAndCountMismatchChangesNothing) {
    CToolsViewDebug view;
    view.AddWatchVar("a");
    view.AddWatchVar("b");
    view.AddWatchVar("c");
    TScptSts sts = StsWithText("1,2,3", "");
    view.UpdateScptSts(sts);
    sts = StsWithText("1.5,nil,3", "");
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.watchTable->item(0, 1)->text(), "1.5");
    EXPECT_EQ(view.watchTable->item(1, 1)->text(), "2");
    EXPECT_EQ(view.watchTable->item(2, 1)->text(), "3");

    // Two parts for three names cannot be assigned, so not even the 7 is taken.
    sts = StsWithText("7,8", "");
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.watchTable->item(0, 1)->text(), "1.5");
    sts = StsWithText("9,9,9", "");
    // The text would fit the three rows, so the length alone must make the view ignore it; a 9 in
    // the cell would mean that 0, 512 or -1 was accepted.
    for (int16_t len : {int16_t(0), int16_t(512), int16_t(-1)}) {
        sts.watchLen = len;
        view.UpdateScptSts(sts);
        EXPECT_EQ(view.watchTable->item(0, 1)->text(), "1.5") << len;
    }
}

// A watched local whose function has returned no longer shows its last value.
TEST(WatchValues, OutOfScopeReplacesTheLastValue) {
    CToolsViewDebug view;
    view.AddWatchVar("a");
    view.AddWatchVar("b");
    TScptSts sts = StsWithText("1,2", "");
    view.UpdateScptSts(sts);
    // The macro is a string literal joined to ",nil" at compile time. Unlike "nil", this marker
    // overwrites the cell, so row 0 changes and row 1 keeps its 2.
    sts = StsWithText(SCPTITF_WATCH_OUT_OF_SCOPE ",nil", "");
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.watchTable->item(0, 1)->text(), "不在作用域内");
    EXPECT_EQ(view.watchTable->item(1, 1)->text(), "2");
}

// Operator codes as the cases use them: 1 is ~=, 2 is ==, 3 is >, 4 is >=, 5 is <, 6 is <= and 0
// is none. The last three fields count only when valid is true.
struct CondCase {
    const char* text;
    bool valid;
    const char* name;
    short op;
    double value;
};

// Texts of up to two characters, such as "ab" or "a>", are valid but carry no condition, while the
// three-character "ab>" is an error. ">50" parses with an empty name and keeps its operator and
// value.
TEST(WatchCondition, ParsesOperatorsNamesAndValues) {
    const CondCase cases[] = {
        {"a>=1.5", true, "a", 4, 1.5}, {"A > 2", true, "a", 3, 2.0},  {"x_1~=0", true, "x_1", 1, 0.0},
        {"n==3", true, "n", 2, 3.0},   {"n<=-1", true, "n", 6, -1.0}, {"n<7", true, "n", 5, 7.0},
        {"", true, "", 0, 0.0},        {"x", true, "", 0, 0.0},       {"ab", true, "", 0, 0.0},
        {"a>", true, "", 0, 0.0},      {">50", true, "", 3, 50.0},    {"a=5", false, "", 0, 0.0},
        {"a<>5", false, "", 0, 0.0},   {"a!=5", false, "", 0, 0.0},   {"a[1]>5", false, "", 0, 0.0},
        {"abc", false, "", 0, 0.0},    {"ab>", false, "", 0, 0.0},    {"a>x", false, "", 0, 0.0},
    };
    for (const CondCase& c : cases) {
        const CToolsViewDebug::Condition r = CToolsViewDebug::ParseCondition(c.text);
        EXPECT_EQ(r.valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(r.name, QString(c.name)) << c.text;
        EXPECT_EQ(r.op, c.op) << c.text;
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
    }
}

// The conditional breakpoint packet: [5][0][17][0], the name from byte 4, the operator at 64, the value
// (f64) at 68.
class WatchNet : public TvEmuTest {
protected:
    struct SentCond {
        std::string name;
        int op;
        double value;
    };
    // Keeps the class 5 packets whose byte 2 is 17, in the order received; global writes share the
    // class but carry 15 there.
    std::vector<SentCond> Conditions() {
        std::vector<SentCond> out;
        for (const Packet& p : PacketsOf(5)) {
            if (p.at(2) != 17)
                continue;
            double v;
            // Copied byte by byte, since a double at this place in a byte buffer need not be
            // aligned. The packet must hold at least 68 + 8 = 76 bytes.
            memcpy(&v, p.data() + 68, 8);
            out.push_back({TextAt(p, 4), LeU16(p, 64), v});
        }
        return out;
    }
};

TEST_F(WatchNet, SetSendsTheParsedConditionAndLogsSuccess) {
    LogLines log(tk()->log);
    CToolsViewDebug view;
    view.Init(tk());
    view.condEdit->setText("Speed >= 1.5");
    Click(&view, "setButton");
    // ParseCondition gives this text operator 3, but with no name to compare the packet must carry
    // operator 0.
    view.condEdit->setText(">50");
    Click(&view, "setButton");
    const auto sent = Conditions();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "speed");
    EXPECT_EQ(sent[0].op, 4);
    EXPECT_DOUBLE_EQ(sent[0].value, 1.5);
    EXPECT_EQ(sent[1].name, "");
    EXPECT_EQ(sent[1].op, 0); // no name, no condition
    EXPECT_EQ(LogTexts(log, 0), QStringList({"设置条件断点成功", "设置条件断点成功"}));
}

TEST_F(WatchNet, InputErrorSendsNothingAndClearSendsTheEmptyCondition) {
    LogLines log(tk()->log);
    CToolsViewDebug view;
    view.Init(tk());
    view.condEdit->setText("a!=5");
    Click(&view, "setButton");
    // The error is found while parsing, before anything reaches the wire, so the single packet
    // seen after the clear button belongs to that button.
    EXPECT_TRUE(Conditions().empty());
    EXPECT_EQ(LogTexts(log, 2), QStringList{"条件输入错误"});
    Click(&view, "clrButton");
    const auto sent = Conditions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "");
    EXPECT_EQ(sent[0].op, 0);
    EXPECT_EQ(LogTexts(log, 0), QStringList{"取消条件断点成功"});
}

TEST_F(WatchNet, RefusedConditionIsLoggedWithItsCode) {
    LogLines log(tk()->log);
    CToolsViewDebug view;
    view.Init(tk());
    // The text parses, so the failure comes from setting the condition; the test fixes the message
    // but not the code inside it.
    view.condEdit->setText(QString(40, 'v') + ">1");
    Click(&view, "setButton");
    ASSERT_EQ(LogTexts(log, 2).size(), 1);
    EXPECT_TRUE(LogTexts(log, 2)[0].startsWith("设置条件断点错误<")) << LogTexts(log, 2)[0].toStdString();
}

TEST_F(WatchNet, GlobalWriteSendsLowerCasedNameAndValue) {
    LogLines log(tk()->log);
    CToolsViewDebug view;
    view.Init(tk());
    view.AddWatchVar("Count");
    view.watchTable->selectRow(0);
    QString prefilled;
    // Answers the dialog in place of a user and must exist before EditGlobalValue opens it. The
    // first edit holds the name and the second the new value.
    ExecAnswer answer([&](QDialog* d) {
        auto edits = d->findChildren<QLineEdit*>();
        EXPECT_EQ(d->windowTitle(), "修改变量值");
        prefilled = edits.value(0) ? edits[0]->text() : QString();
        edits[1]->setText("42");
        return int(QDialog::Accepted);
    });
    view.EditGlobalValue();
    // The dialog shows the name with its typed case; lower-casing happens on the way to the
    // controller, as the packet check below shows.
    EXPECT_EQ(prefilled, "Count");
    EXPECT_EQ(view.editValue, "42");
    std::vector<Packet> writes;
    // Byte 2 equal to 15 picks the global writes. The name starts at byte 4 and the value at 32,
    // which leaves 28 bytes for the name.
    for (const Packet& p : PacketsOf(5))
        if (p.at(2) == 15)
            writes.push_back(p);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(TextAt(writes[0], 4), "count");
    EXPECT_EQ(TextAt(writes[0], 32), "42");
}

TEST_F(WatchNet, RefusedGlobalWriteLogsItsCodeAndCancelSendsNothing) {
    LogLines log(tk()->log);
    CToolsViewDebug view;
    view.Init(tk());
    // Both fields are set directly, without a table row. Thirty characters exceed the 28 bytes
    // between name and value in the packet, and the write is refused with 20080.
    view.editName = QString(30, 'n');
    view.editValue = "1";
    {
        ExecAnswer answer([](QDialog*) { return int(QDialog::Accepted); });
        view.EditGlobalValue();
    }
    EXPECT_EQ(LogTexts(log, 2), QStringList{"修改变量值错误：20080"});
    {
        ExecAnswer answer([](QDialog*) { return int(QDialog::Rejected); });
        view.editName = "ok";
        view.EditGlobalValue();
    }
    // Covers both attempts: the refused write fails before a packet is sent, and the cancelled one
    // never starts.
    EXPECT_TRUE(PacketsOf(5).empty());
}

TEST_F(WatchNet, WatchedValuesComeBackFromTheController) {
    CToolsViewDebug view;
    view.Init(tk());
    QString list;
    // Keeps the latest emitted list, so after both names are added it holds the two together.
    QObject::connect(&view, &CToolsViewDebug::WatchVarChanged, [&](QString l) { list = l; });
    view.AddWatchVar("missing");
    view.AddWatchVar("other");
    // The run-time call is given a writable char buffer, so the converted list needs a variable
    // that lives through the call.
    QByteArray bytes = list.toLatin1();
    ASSERT_EQ(rt()->Scpt_SetWatchVarList(bytes.data()), 0);
    TScptSts sts = Status();
    // Stops the test before the length is cast to size_t, where a negative value would become a
    // huge string length.
    ASSERT_GE(sts.watchLen, 1);
    view.UpdateScptSts(sts);
    // Neither exists on the controller: both come back as nil and the cells stay empty.
    EXPECT_EQ(std::string(sts.text, size_t(sts.watchLen)), "nil,nil");
    // No item was ever created in the value column, because a nil part leaves the cell untouched.
    EXPECT_EQ(view.watchTable->item(0, 1), nullptr);
}

} // namespace
