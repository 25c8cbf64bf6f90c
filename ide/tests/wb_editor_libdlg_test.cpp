// The external library manager: listing, deleting, loading, building functions and installing.
#include "libinstalldlg.h"
#include "msgboxseam.h"
#include "scptextlibutil.h"
#include "shell_testutil.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Each test drives a CLibInstallDlg without user input: it writes libraries into a temporary
// folder with CScptExtLibUtil, points the dialog at that folder, fills the fields and calls the
// slots directly. Results are read from the widgets, from FunctionRecords, from the captured log
// lines and from the files on disk. A dialog refusal shows up as a log line of level 2, while
// questions to the user go through the CMsgBoxSeam handler, which Boxes replaces for as long as it
// is in scope. Libraries that a test expects in the installed list must be written before Open,
// because the list is not refreshed by an install.
struct LibFixture : ::testing::Test {
    LibFixture() : log(tk.get()->log) {
        dir = tk.ConfigFile("extlib");
        QDir().mkpath(dir);
    }
    // The first record of a list is the header, with the version as its name and the library's
    // description as its desc. The functions follow, each with a desc of the form
    // "text>parameters>returns", where a part holds "name:description;" for each row.
    void WriteLib(const QString& name, const QList<TExtLibFunUnit>& list) {
        util.SaveAsLibFunList(dir + "/" + name, list);
    }
    // Hands the dialog the folder and the toolkit whose log the tests read, so it has to run
    // before any slot whose log lines are checked.
    void Open() { dlg.SetLibPath(dir, tk.get()); }
    // Collects the texts of the level 2 lines in the order they were logged. The log keeps growing
    // during a test, so a test that checks several steps one by one clears log.logs between them.
    QStringList Errors() const {
        QStringList e;
        for (const auto& l : log.logs)
            if (l.first == 2)
                e << l.second;
        return e;
    }
    // Needs a cell item to be there already: QTableWidget::item returns null for a cell that was
    // never given one.
    void SetRow(QTableWidget* t, int row, const QString& a, const QString& b) {
        t->item(row, 0)->setText(a);
        t->item(row, 1)->setText(b);
    }

    // The order of these members matters. The log is built from the toolkit, so tk must come
    // first, and dlg comes last so that it is destroyed before the toolkit it was given.
    TempToolkit tk;
    LogLines log;
    QString dir;
    CScptExtLibUtil util;
    CLibInstallDlg dlg;
};

// Answers message boxes with `answer` and counts them.
struct Boxes {
    // The handler captures this object's address, so a Boxes must stay where it was built and must
    // not be copied. The handler it replaces is kept and put back by the destructor, so nested
    // instances have to end in reverse order, which block scope ensures.
    explicit Boxes(QMessageBox::StandardButton answer) {
        previous = CMsgBoxSeam::SetHandler([this, answer](QWidget*, const CMsgBoxSeam::Box& b) {
            titles << b.title;
            texts << b.text;
            return answer;
        });
    }
    ~Boxes() { CMsgBoxSeam::SetHandler(previous); }
    QStringList titles, texts;
    CMsgBoxSeam::Handler previous;
};

TEST_F(LibFixture, BuildsItsForm) {
    EXPECT_EQ(dlg.objectName(), "CLibInstallDlg");
    EXPECT_EQ(dlg.Tabs()->tabText(0), "已安装库文件");
    EXPECT_EQ(dlg.Tabs()->tabText(1), "创建外部库");
    EXPECT_EQ(dlg.VersionEdit()->text(), "1.00");
    EXPECT_EQ(dlg.ParamTable()->rowCount(), 12);
    EXPECT_EQ(dlg.ParamTable()->horizontalHeaderItem(0)->text(), "参数");
    EXPECT_EQ(dlg.ReturnTable()->horizontalHeaderItem(0)->text(), "返回值");
    EXPECT_EQ(dlg.ReturnTable()->horizontalHeaderItem(1)->text(), "说明");
    EXPECT_EQ(dlg.FunctionList()->width(), 300);
    EXPECT_EQ(dlg.minimumSize(), QSize(1400, 700));
    EXPECT_TRUE(dlg.InstalledList()->count() == 0);
}

TEST_F(LibFixture, ListsInstalledLibrariesAndSkipsOtherFiles) {
    // Written in reverse name order, so the expected a.lib, b.lib cannot come from the order of
    // creation.
    WriteLib("b.lib", {{"1.0", "B"}, {"f", "d>>"}});
    WriteLib("a.lib", {{"1.0", "A"}, {"g", "d>>"}});
    // The junk file has the right extension, so it can only be left out by looking at its content.
    QFile junk(dir + "/notes.lib");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    Open();
    ASSERT_EQ(dlg.InstalledList()->count(), 2);
    EXPECT_EQ(dlg.InstalledList()->item(0)->text(), "a.lib");
    EXPECT_EQ(dlg.InstalledList()->item(1)->text(), "b.lib");
    EXPECT_EQ(dlg.InstalledPaths().size(), 2);
}

TEST_F(LibFixture, DeleteAsksAndRemovesOnYes) {
    WriteLib("a.lib", {{"1.0", "A"}, {"g", "d>>"}});
    WriteLib("b.lib", {{"1.0", "B"}, {"f", "d>>"}});
    Open();
    {
        Boxes none(QMessageBox::Yes);
        // Without a current row the slot returns before it asks, so even a handler that would
        // answer Yes records no box.
        dlg.LibDel(); // no row chosen
        EXPECT_TRUE(none.titles.isEmpty());
    }
    dlg.InstalledList()->setCurrentRow(0);
    {
        Boxes no(QMessageBox::No);
        dlg.LibDel();
        EXPECT_EQ(no.titles, QStringList{"删除库文件警告"});
        EXPECT_EQ(no.texts, QStringList{"确定要删除库文件吗?"});
        EXPECT_TRUE(QFileInfo::exists(dir + "/a.lib"));
    }
    // Answering No leaves the row selected, so the second call acts on a.lib again without
    // choosing it anew.
    Boxes yes(QMessageBox::Yes);
    dlg.LibDel();
    EXPECT_FALSE(QFileInfo::exists(dir + "/a.lib"));
    ASSERT_EQ(dlg.InstalledList()->count(), 1);
    EXPECT_EQ(dlg.InstalledList()->item(0)->text(), "b.lib");
}

TEST_F(LibFixture, DoubleClickLoadsLibraryIntoCreateTab) {
    WriteLib("motion.lib",
             {{"2.1", "Motion helpers"}, {"MoveA", "move>ax:axis;>r:status;"}, {"StopA", "stop>>"}});
    Open();
    // Passes the model index a double click would deliver; row 0 is motion.lib, the one file in
    // the folder.
    dlg.TreeViewDbEdit(dlg.InstalledList()->model()->index(0, 0));
    EXPECT_EQ(dlg.Tabs()->currentIndex(), 1);
    EXPECT_EQ(dlg.LibNameEdit()->text(), "motion.lib");
    EXPECT_EQ(dlg.VersionEdit()->text(), "2.1");
    EXPECT_EQ(dlg.LibDescEdit()->text(), "Motion helpers");
    // Three records were written but two are listed: the header goes to the version and
    // description fields and is not a function.
    ASSERT_EQ(dlg.FunctionList()->count(), 2);
    EXPECT_EQ(dlg.FunctionList()->item(1)->text(), "StopA");
    EXPECT_EQ(dlg.FunctionRecords().size(), 2);
}

TEST_F(LibFixture, LoadingANonLibraryOrCancellingLogsError) {
    Open();
    dlg.LoadLibFile(dir + "/missing.lib");
    // Answers the file dialog that LibBsw opens with 0, which is QDialog::Rejected. A cancelled
    // choice ends in the same message as a missing file, hence two equal errors below.
    ExecAnswer cancel([](QDialog* d) { return qobject_cast<QFileDialog*>(d) ? 0 : 1; });
    dlg.LibBsw();
    EXPECT_EQ(Errors(), (QStringList{"请选择正确的外部库文件", "请选择正确的外部库文件"}));
    EXPECT_TRUE(dlg.LibNameEdit()->text().isEmpty());
}

TEST_F(LibFixture, LibraryWithoutFunctionsLoadsAsEmptyLibrary) {
    // Writes the header keys by hand and no function entries, so the loader has to tell an empty
    // library from a file that is no library at all.
    QSettings ini(dir + "/empty.lib", QSettings::IniFormat);
    ini.setValue("ScptExtLibInfo/Ver", "110");
    ini.setValue("ScptExtLibInfo/LibVer", "3.0");
    ini.setValue("ScptExtLibInfo/LibDesc", "nothing yet");
    // QSettings buffers its writes and ini is still alive when the dialog reads the file, so the
    // values must be forced to disk here.
    ini.sync();
    Open();
    dlg.LoadLibFile(dir + "/empty.lib");
    EXPECT_EQ(dlg.LibNameEdit()->text(), "empty.lib");
    EXPECT_EQ(dlg.VersionEdit()->text(), "3.0");
    EXPECT_TRUE(dlg.FunctionRecords().isEmpty());
    EXPECT_EQ(dlg.FunctionList()->count(), 0);
}

TEST_F(LibFixture, DoubleClickOnFunctionFillsNameTextAndTables) {
    // The desc of F is cut at ">" into "does F", "a:x;b:y;" and "r:z;". The middle part is then
    // cut at ";" into rows and each row at ":" into two cells, so b and y land in row 1 of the
    // parameter table.
    WriteLib("m.lib", {{"1", "m"}, {"F", "does F>a:x;b:y;>r:z;"}, {"G", "plain"}});
    Open();
    dlg.LoadLibFile(dir + "/m.lib");
    dlg.FunListViewDbEdit(dlg.FunctionList()->model()->index(0, 0));
    EXPECT_EQ(dlg.FunNameEdit()->text(), "F");
    EXPECT_EQ(dlg.FunTextEdit()->text(), "does F");
    EXPECT_EQ(dlg.ParamTable()->item(1, 0)->text(), "b");
    EXPECT_EQ(dlg.ParamTable()->item(1, 1)->text(), "y");
    EXPECT_EQ(dlg.ReturnTable()->item(0, 0)->text(), "r");
    // Dirties a row that neither function fills, to show that loading a function clears the whole
    // table and not just the rows it writes.
    SetRow(dlg.ParamTable(), 5, "stale", "row");
    dlg.FunListViewDbEdit(dlg.FunctionList()->model()->index(1, 0));
    EXPECT_EQ(dlg.FunNameEdit()->text(), "G");
    EXPECT_EQ(dlg.FunTextEdit()->text(), "plain");
    // Without ">" the whole text is also the parameter and the return part; without ":" both columns hold it.
    EXPECT_EQ(dlg.ParamTable()->item(0, 0)->text(), "plain");
    EXPECT_EQ(dlg.ParamTable()->item(0, 1)->text(), "plain");
    EXPECT_EQ(dlg.ReturnTable()->item(0, 1)->text(), "plain");
    EXPECT_TRUE(dlg.ParamTable()->item(5, 0)->text().isEmpty());
    EXPECT_TRUE(dlg.ParamTable()->item(1, 0)->text().isEmpty());
    dlg.FunListViewDbEdit(dlg.FunctionList()->model()->index(7, 0)); // outside: ignored
    EXPECT_EQ(dlg.FunNameEdit()->text(), "G");
}

TEST_F(LibFixture, FunctionWithMoreRowsThanTheTableIsReported) {
    QString params;
    // Makes thirteen "pN:dN;" pairs for a table of twelve rows. Row 11 therefore holds p12, p13
    // has no row, and one error naming the function is logged while the return table is still
    // filled.
    for (int i = 1; i <= 13; ++i)
        params += QString("p%1:d%1;").arg(i);
    WriteLib("big.lib", {{"1", "big"}, {"Big", "many>" + params + ">r:z;"}});
    Open();
    dlg.LoadLibFile(dir + "/big.lib");
    dlg.FunListViewDbEdit(dlg.FunctionList()->model()->index(0, 0));
    EXPECT_EQ(dlg.ParamTable()->item(11, 0)->text(), "p12");
    EXPECT_EQ(dlg.ReturnTable()->item(0, 0)->text(), "r");
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains("Big"));
}

TEST_F(LibFixture, AddBuildsDescriptionFromTables) {
    Open();
    dlg.FunNameEdit()->setText("Move");
    dlg.FunTextEdit()->setText("moves");
    SetRow(dlg.ParamTable(), 0, "axis", "number");
    SetRow(dlg.ParamTable(), 1, "pos", "target");
    // Row 2 stays empty, and the first empty row ends the list, so this row must not reach the
    // description.
    SetRow(dlg.ParamTable(), 3, "ignored", "after an empty row");
    SetRow(dlg.ReturnTable(), 0, "ret", "status");
    dlg.LibNewAdd();
    ASSERT_EQ(dlg.FunctionRecords().size(), 1);
    EXPECT_EQ(dlg.FunctionRecords()[0].desc, "moves>axis:number;pos:target;>ret:status;");
    EXPECT_EQ(dlg.FunctionList()->item(0)->text(), "Move");
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(LibFixture, AddRefusesEmptyDuplicateAndHalfFilledRows) {
    Open();
    // The third case differs from the stored "move" in case alone, so adding compares names
    // without regard to case. In the last case row index 2 is reported as 参数3, because the message
    // counts from one.
    const struct {
        const char* name;
        const char* text;
        int halfRow; // -1 none; else the parameter row with a name only
        const char* error;
    } cases[] = {
        {"", "t", -1, "请先输入要添加的接口函数名及描述"},
        {"f", "", -1, "请先输入要添加的接口函数名及描述"},
        {"MOVE", "t", -1, "不能添加名称相同的接口"},
        {"g", "t", 2, "参数3输入不完整"},
    };
    // Stores the one function that the duplicate case collides with and whose count must stay at
    // one through all refusals.
    dlg.FunNameEdit()->setText("move");
    dlg.FunTextEdit()->setText("x");
    dlg.LibNewAdd();
    ASSERT_EQ(dlg.FunctionRecords().size(), 1);
    for (const auto& c : cases) {
        log.logs.clear();
        dlg.FunNameEdit()->setText(c.name);
        dlg.FunTextEdit()->setText(c.text);
        // Fills rows 0 to 2 in every round. This repairs a row half filled earlier, and it leaves
        // no empty row before the half-filled one, which would end the list before that row is
        // reached.
        for (int r = 0; r < 3; ++r)
            SetRow(dlg.ParamTable(), r, "p", "d");
        if (c.halfRow >= 0)
            SetRow(dlg.ParamTable(), c.halfRow, "p", "");
        dlg.LibNewAdd();
        EXPECT_EQ(Errors(), QStringList{QString::fromUtf8(c.error)}) << c.error;
        EXPECT_EQ(dlg.FunctionRecords().size(), 1);
        EXPECT_EQ(dlg.FunctionList()->count(), 1);
    }
}

// The description keeps its parts apart with ">", ":" and ";": a part holding one of them would be read
// back as other rows, so it is refused and nothing changes.
TEST_F(LibFixture, AddAndEditRefusePartsHoldingTheSeparators) {
    Open();
    dlg.FunNameEdit()->setText("f");
    dlg.FunTextEdit()->setText("T");
    dlg.LibNewAdd();
    ASSERT_EQ(dlg.FunctionRecords().size(), 1);
    // Gives LibNewEdit a chosen function; without one it would stop at the selection error and
    // never look at the separators.
    dlg.FunctionList()->setCurrentRow(0);
    const struct {
        const char* text;
        int table; // 0 parameters, 1 return values
        const char* name;
        const char* desc;
        const char* error;
    } cases[] = {
        {"a>b", 0, "p", "d", "函数描述不能含有分隔符(>:;)"}, {"T", 0, "p:q", "d", "参数1不能含有分隔符(>:;)"},
        {"T", 0, "p", "x;y", "参数1不能含有分隔符(>:;)"},    {"T", 1, "r", "a>b", "参数1不能含有分隔符(>:;)"},
        {"T", 1, "r;s", "d", "参数1不能含有分隔符(>:;)"},
    };
    for (const auto& c : cases) {
        // Adding and editing are run on the same input through a member pointer, since both must
        // refuse it with the same message and leave the stored function f as it was.
        for (void (CLibInstallDlg::*op)() : {&CLibInstallDlg::LibNewAdd, &CLibInstallDlg::LibNewEdit}) {
            log.logs.clear();
            // Empties row 0 of both tables, so that the part under test is the only one that can
            // cause the error.
            for (QTableWidget* t : {dlg.ParamTable(), dlg.ReturnTable()})
                SetRow(t, 0, "", "");
            dlg.FunNameEdit()->setText("g");
            dlg.FunTextEdit()->setText(QString::fromUtf8(c.text));
            SetRow(c.table == 0 ? dlg.ParamTable() : dlg.ReturnTable(), 0, c.name, c.desc);
            (dlg.*op)();
            EXPECT_EQ(Errors(), QStringList{QString::fromUtf8(c.error)}) << c.text << c.name << c.desc;
            ASSERT_EQ(dlg.FunctionRecords().size(), 1);
            EXPECT_EQ(dlg.FunctionRecords()[0].name, "f");
            EXPECT_EQ(dlg.FunctionRecords()[0].desc, "T>>");
        }
    }
    // A colon inside a description is read back whole (the name ends at the first colon).
    log.logs.clear();
    // The last case of the loop left "r;s" in the return table, which would make the next add
    // fail.
    SetRow(dlg.ReturnTable(), 0, "", "");
    dlg.FunNameEdit()->setText("g");
    dlg.FunTextEdit()->setText("a:b");
    SetRow(dlg.ParamTable(), 0, "p", "x:y");
    dlg.LibNewAdd();
    EXPECT_TRUE(Errors().isEmpty());
    ASSERT_EQ(dlg.FunctionRecords().size(), 2);
    // Cutting "p:x:y" at its first colon gives back the name p and the description "x:y", so this
    // colon loses nothing.
    EXPECT_EQ(dlg.FunctionRecords()[1].desc, "a:b>p:x:y;>");
}

TEST_F(LibFixture, FunctionWithoutRowsGetsTwoMarks) {
    Open();
    dlg.FunNameEdit()->setText("f");
    dlg.FunTextEdit()->setText("T");
    dlg.LibNewAdd();
    // Both marks are written even though the parts are empty. A desc without any ">" would be read
    // back with its text in both tables, as "plain" is for function G above.
    EXPECT_EQ(dlg.FunctionRecords()[0].desc, "T>>");
}

TEST_F(LibFixture, EditReplacesChosenFunctionAndAcceptsCaseTwin) {
    Open();
    for (const char* n : {"alpha", "beta"}) {
        dlg.FunNameEdit()->setText(n);
        dlg.FunTextEdit()->setText("t");
        dlg.LibNewAdd();
    }
    dlg.FunNameEdit()->setText("ALPHA");
    dlg.FunTextEdit()->setText("new");
    // Name and text are filled in, so the missing selection is the error that remains to be
    // reported.
    dlg.LibNewEdit();
    EXPECT_EQ(Errors(), QStringList{"请选择需要修改的函数"});
    // Row 1 is beta. Renaming it to ALPHA next to alpha works, because editing does not apply the
    // name comparison that refuses such a twin when adding.
    dlg.FunctionList()->setCurrentRow(1);
    dlg.LibNewEdit();
    EXPECT_EQ(dlg.FunctionRecords()[1].name, "ALPHA");
    EXPECT_EQ(dlg.FunctionRecords()[1].desc, "new>>");
    EXPECT_EQ(dlg.FunctionList()->item(1)->text(), "ALPHA");
    dlg.FunNameEdit()->clear();
    dlg.LibNewEdit();
    // The earlier selection error is still in the log, so only the last entry belongs to this
    // call.
    EXPECT_EQ(Errors().last(), "请先输入要修改的接口函数名及描述");
}

TEST_F(LibFixture, DeleteFunctionNeedsSelection) {
    Open();
    dlg.LibNewDel();
    EXPECT_EQ(Errors(), QStringList{"请选择需要删除的函数"});
    dlg.FunNameEdit()->setText("a");
    dlg.FunTextEdit()->setText("t");
    dlg.LibNewAdd();
    // The added function is chosen explicitly here, as deletion acts on the current row of the
    // list.
    dlg.FunctionList()->setCurrentRow(0);
    dlg.LibNewDel();
    EXPECT_TRUE(dlg.FunctionRecords().isEmpty());
    EXPECT_EQ(dlg.FunctionList()->count(), 0);
}

TEST_F(LibFixture, InstallWritesLibraryWithExtensionRule) {
    // The expected names fit a case-sensitive search for ".lib" anywhere in the typed name:
    // "x.library" contains it and is kept, while "UP.LIB" does not and becomes "UP.LIB.lib".
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {
        {"motion", "motion.lib"}, {"a.lib", "a.lib"}, {"x.library", "x.library"}, {"UP.LIB", "UP.LIB.lib"}};
    Open();
    dlg.FunNameEdit()->setText("Move");
    dlg.FunTextEdit()->setText("moves");
    SetRow(dlg.ParamTable(), 0, "axis", "number");
    dlg.LibNewAdd();
    dlg.LibDescEdit()->setText("helpers");
    for (const auto& c : cases) {
        dlg.LibNameEdit()->setText(c.typed);
        // Each round writes a file that does not exist yet, so no overwrite question comes up and
        // no Boxes is needed.
        dlg.LibNewInstall();
        QList<TExtLibFunUnit> back;
        util.GetLibFunList(dir + "/" + c.file, back);
        ASSERT_EQ(back.size(), 2) << c.file;
        // The test never sets the version; this is the value the form starts with. Being the
        // header, it comes back as record 0, ahead of the one function.
        EXPECT_EQ(back[0].name, "1.00");
        EXPECT_EQ(back[0].desc, "helpers");
        EXPECT_EQ(back[1].name, "Move");
        EXPECT_EQ(back[1].desc, "moves>axis:number;>");
    }
    EXPECT_EQ(dlg.FunctionRecords().size(), 1); // the header record is not kept
    EXPECT_EQ(log.logs.back(), (std::pair<int, QString>(0, "库安装完成")));
    EXPECT_EQ(dlg.InstalledList()->count(), 0); // not refreshed until asked
}

TEST_F(LibFixture, InstallAsksBeforeOverwriting) {
    WriteLib("m.lib", {{"1", "old"}, {"Old", "o>>"}});
    Open();
    // Typed without extension, the name still has to be matched against the existing m.lib, so the
    // check must run on the completed file name.
    dlg.LibNameEdit()->setText("m");
    dlg.LibDescEdit()->setText("new");
    dlg.FunNameEdit()->setText("New");
    dlg.FunTextEdit()->setText("n");
    dlg.LibNewAdd();
    {
        Boxes no(QMessageBox::No);
        dlg.LibNewInstall();
        EXPECT_EQ(no.titles, QStringList{"同名库文件警告"});
        EXPECT_EQ(no.texts, QStringList{"库文件已经存在，是否覆盖?"});
    }
    QList<TExtLibFunUnit> back;
    util.GetLibFunList(dir + "/m.lib", back);
    EXPECT_EQ(back[0].desc, "old");
    Boxes yes(QMessageBox::Yes);
    dlg.LibNewInstall();
    util.GetLibFunList(dir + "/m.lib", back);
    // The list is reused and already held two records of the old library. A size of two shows that
    // reading replaces its content and does not append to it.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].desc, "new");
    EXPECT_EQ(back[1].name, "New");
}

TEST_F(LibFixture, InstallRefusesMissingFieldsAndEmptyLibraryWithoutTouchingFiles) {
    WriteLib("keep.lib", {{"1", "keep"}, {"K", "k>>"}});
    Open();
    // Would agree to any overwrite. That no title is recorded shows that all three refusals come
    // before the question is asked.
    Boxes yes(QMessageBox::Yes);
    dlg.LibNameEdit()->clear();
    dlg.LibNewInstall();
    dlg.LibNameEdit()->setText("keep");
    dlg.VersionEdit()->clear();
    // With name and description present, the cleared version is the only thing missing for the
    // second refusal.
    dlg.LibDescEdit()->setText("d");
    dlg.LibNewInstall();
    dlg.VersionEdit()->setText("2");
    dlg.LibNewInstall(); // no function: refused before the old file is removed
    const QStringList e = Errors();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0], "请先输入库文件名");
    EXPECT_EQ(e[1], "请先输入库文件的描述和版本");
    EXPECT_TRUE(yes.titles.isEmpty());
    QList<TExtLibFunUnit> back;
    util.GetLibFunList(dir + "/keep.lib", back);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].name, "K");
}

} // namespace
