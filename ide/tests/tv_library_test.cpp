// Function insert, error-code and shell views: external libraries, snippets, the error-code header and
// console lines on the emulated controller.
#include "codesecteditdlg.h"
#include "kvsavefile.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "shellpaths.h"
#include "toolsviewerrcode.h"
#include "toolsviewfuninsert.h"
#include "toolsviewshell.h"
#include "tv_testutil.h"
#include "uiassistscpt.h"
#include "kvtest/emulator.h"

#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTextCodec>
#include <QTextEdit>
#include <QTreeView>

namespace {

// An external library file written through the settings class, as the library installation dialog does.
void WriteLib(const QString& path, const QString& desc, const QStringList& funs) {
    QDir().mkpath(QFileInfo(path).path());
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue("ScptExtLibInfo/Ver", 12);
    ini.setValue("ScptExtLibInfo/LibVer", 3);
    ini.setValue("ScptExtLibInfo/LibDesc", desc);
    // funs is a flat list of pairs, name at the even index and usage at the odd one, so its length
    // must be even. Keys count from 1: i = 2 writes funs[2] to fun2_name and funs[3] to fun2_desc.
    for (int i = 0; i < funs.size(); i += 2) {
        ini.setValue(QString("ScptExtLibFuns/fun%1_name").arg(i / 2 + 1), funs[i]);
        ini.setValue(QString("ScptExtLibFuns/fun%1_desc").arg(i / 2 + 1), funs[i + 1]);
    }
    // Flushes the keys to disk here, before a caller lets a view read the file.
    ini.sync();
}

// ASCII text comes out with the same bytes as in UTF-8; Chinese text does not, and that difference
// is what the file comparisons rely on.
QByteArray Gbk(const QString& s) {
    return QTextCodec::codecForName("GBK")->fromUnicode(s);
}

// The item carrying a number in the view's tree, or an invalid index.
QModelIndex ItemNumbered(QStandardItemModel* model, int number) {
    // Breadth-first walk: items are taken from the front and children appended at the back, so the
    // top-level items are looked at before their functions and snippets. An item without a number
    // reads as 0, so 0 is no useful search value.
    QList<QStandardItem*> stack;
    for (int r = 0; r < model->rowCount(); ++r)
        stack.append(model->item(r));
    while (!stack.isEmpty()) {
        QStandardItem* item = stack.takeFirst();
        if (item->data(CToolsViewFunInsert::kNumberRole).toInt() == number)
            return item->index();
        for (int r = 0; r < item->rowCount(); ++r)
            stack.append(item->child(r));
    }
    return QModelIndex();
}

// Runs the view on a temporary toolkit holding two libraries and three snippet files. The files
// are written before InitFunList, because that call builds the tree and the snippet lists from
// what is on disk.
class FunInsert : public ::testing::Test {
protected:
    void SetUp() override {
        libDir = t.App("config/extlib");
        // The library without functions comes first by name and takes position 0. The motion
        // library therefore gets number 1000 and its functions 1001 to 1003.
        WriteLib(libDir + "/a_empty.lib", "空库", {});
        // The usage strings cover three shapes: a closing parenthesis followed by parameter and
        // result notes, no parenthesis at all, and a closing parenthesis as the very first
        // character.
        WriteLib(libDir + "/b_motion.lib", "运动库",
                 {"move", "mc.move(1,100)>轴号,位置>结果", "stop", "mc.stop", "odd", ")x(1)"});
        QDir().mkpath(t.App("Data"));
        WriteAll(t.App("Data/loop.cs"), Gbk("for i=1,10 do\nend\n"));
        // One character is too short to be offered as a snippet, so this file must use up no
        // number: loop is 50001 and two is 50002.
        WriteAll(t.App("Data/one.cs"), "x");
        // The second dot tells the part before the first dot, "two", from the file name without
        // its last suffix, "two.dots".
        WriteAll(t.App("Data/two.dots.cs"), "y = 2");
        view.Init(t.get());
        view.InitFunList(libDir);
    }
    QString Inserted(int number) {
        QSignalSpy spy(&view, SIGNAL(InsertFunction(QString)));
        view.TreeViewDbEdit(ItemNumbered(view.funModel, number));
        return spy.isEmpty() ? QString("<none>") : spy.takeFirst().at(0).toString();
    }
    // Answers the snippet editor with a name and a text.
    static CShellModal::ExecHandler Fill(QString name, QString text, bool accept = true) {
        // Captures by value, because the handler runs later, when Fill's parameters are gone. It
        // finds the editor's fields by type and its return value stands for the dialog's result.
        return [=](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(name);
            d->findChild<QTextEdit*>()->setPlainText(text);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
    }

    // Declared before the view so that it is destroyed after it; the view is given t.get() in
    // SetUp.
    TempToolkit t;
    QString libDir;
    CToolsViewFunInsert view;
};

TEST_F(FunInsert, LibrariesKeepTheirPositionNumbersAndSnippetsFollow) {
    EXPECT_EQ(view.GetCaption(), "函数及代码段");
    ASSERT_EQ(view.funModel->rowCount(), 2); // the empty library gets no item
    EXPECT_EQ(view.funModel->item(0)->text(), "运动库");
    // The number comes from the file's position, 1 x 1000, and not from the row in the tree, which
    // is 0 as the empty library has no item.
    EXPECT_EQ(view.funModel->item(0)->data(101).toInt(), 1000);
    EXPECT_EQ(view.funModel->item(0)->child(0)->text(), "move:mc.move(1,100)>轴号,位置>结果");
    // A function's number is its library's number plus its one-based place: child 2 gives 1000 +
    // 3.
    EXPECT_EQ(view.funModel->item(0)->child(2)->data(101).toInt(), 1003);
    QStandardItem* group = view.funModel->item(1);
    EXPECT_EQ(group->text(), "代码片段");
    EXPECT_EQ(group->data(101).toInt(), 50000);
    ASSERT_EQ(group->rowCount(), 2); // a one-character snippet is left out
    EXPECT_EQ(group->child(0)->text(), "loop");
    EXPECT_EQ(group->child(1)->text(), "two");
    EXPECT_EQ(view.snippetTexts[0], "for i=1,10 do\nend\n");
}

TEST_F(FunInsert, DoubleClickInsertsTheUsageUpToItsFirstClosingParenthesis) {
    // The text is cut right after the first ")", which drops the notes about parameters and
    // result.
    EXPECT_EQ(Inserted(1001), "mc.move(1,100)");
    // Without a ")" there is nothing to cut at, so the usage goes in whole.
    EXPECT_EQ(Inserted(1002), "mc.stop");
    EXPECT_EQ(Inserted(1003), ")x(1)"); // the last function, with ")" first: the whole text
    EXPECT_EQ(Inserted(50001), "for i=1,10 do\nend\n");
    // 1000 and 50000 belong to the library and the snippet group, which are headings and insert
    // nothing.
    EXPECT_EQ(Inserted(1000), "<none>");
    EXPECT_EQ(Inserted(50000), "<none>");
    // The button works on the tree's current item, so selecting it is enough and no double click
    // is needed.
    view.funTree->setCurrentIndex(ItemNumbered(view.funModel, 50002));
    QSignalSpy spy(&view, SIGNAL(InsertFunction(QString)));
    Click(&view, "btnInsert");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "y = 2");
}

TEST_F(FunInsert, NewSnippetIsSavedInTheLocalEncodingAndListed) {
    {
        // The inner block ends this answer before the next one is set up for the cancelled dialog.
        ExecAnswer answer(Fill("归零", "mc.home(1)"));
        view.ScInsert();
    }
    // The editor's text had no line end; saving adds one. The Chinese name goes into the file
    // name, while the content is compared as GBK bytes.
    EXPECT_EQ(FileBytes(t.App("Data/归零.cs")), Gbk("mc.home(1)\n"));
    EXPECT_TRUE(view.snippetNames.contains("归零"));
    {
        ExecAnswer cancel(Fill("never", "x = 1", false));
        view.ScInsert();
    }
    EXPECT_FALSE(QFile::exists(t.App("Data/never.cs")));
}

TEST_F(FunInsert, EditingUnderANewNameLeavesOnlyTheNewFile) {
    // 50001 is "loop", the first snippet. Saving it under another name has to write loop2.cs,
    // remove loop.cs and read the list again.
    view.funTree->setCurrentIndex(ItemNumbered(view.funModel, 50001));
    ExecAnswer answer(Fill("loop2", "while true do end"));
    view.ScEdit();
    EXPECT_FALSE(QFile::exists(t.App("Data/loop.cs")));
    EXPECT_EQ(FileBytes(t.App("Data/loop2.cs")), QByteArray("while true do end\n"));
    EXPECT_EQ(view.snippetNames, QStringList({"loop2", "two"}));
}

TEST_F(FunInsert, FailedSaveKeepsTheEditedSnippet) {
    LogLines log(t.get()->log);
    view.funTree->setCurrentIndex(ItemNumbered(view.funModel, 50001));
    // From the Data folder this name would lead to outside.cs one level up. The save must fail,
    // and the old file may be removed only after a successful save, or the snippet would be lost.
    ExecAnswer answer(Fill("../outside", "x = 1"));
    view.ScEdit();
    EXPECT_EQ(LogTexts(log, 2), QStringList{"保存错误<0>"});
    EXPECT_TRUE(QFile::exists(t.App("Data/loop.cs")));
    EXPECT_FALSE(QFile::exists(t.App("outside.cs")));
}

TEST_F(FunInsert, DeleteAddressesThePartBeforeTheFirstDot) {
    view.funTree->setCurrentIndex(ItemNumbered(view.funModel, 50001));
    view.ScDel();
    EXPECT_FALSE(QFile::exists(t.App("Data/loop.cs")));
    EXPECT_EQ(view.snippetNames, QStringList{"two"});
    // Numbers are given out again after a deletion: "two" was 50002 and is now 50001.
    view.funTree->setCurrentIndex(ItemNumbered(view.funModel, 50001));
    view.ScDel(); // "two.cs" does not exist; "two.dots.cs" stays
    EXPECT_TRUE(QFile::exists(t.App("Data/two.dots.cs")));
}

// Hands a drop to the view as the window system would.
struct DropProbe : CToolsViewFunInsert {
    // dropEvent is protected in Qt's widgets, so a derived type is needed to call it directly.
    void Drop(QDropEvent* event) { dropEvent(event); }
};

TEST_F(FunInsert, DropOpensTheEditorWithTheDroppedText) {
    // The start value shows whether the handler ran at all: an empty name afterwards was read from
    // the dialog.
    QString seenName = "<unset>", seenText;
    ExecAnswer answer([&](QDialog* d) {
        seenName = d->findChild<QLineEdit*>()->text();
        seenText = d->findChild<QTextEdit*>()->toPlainText();
        return int(QDialog::Rejected);
    });
    // The event keeps only a pointer to this data, so it has to live until the drop has been
    // handled.
    QMimeData data;
    data.setText("mc.wait(5)");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    DropProbe probe;
    probe.Init(t.get());
    probe.InitFunList(libDir);
    probe.Drop(&drop);
    EXPECT_EQ(seenName, "");
    EXPECT_EQ(seenText, "mc.wait(5)");
    EXPECT_EQ(view.snippetNames.size(), 2);
}

class ErrCodeView : public ::testing::Test {
protected:
    // The header must be on disk before Init, which reads it.
    void Load(const QString& header) {
        QDir().mkpath(t.App("template"));
        WriteAll(t.App("template/app_errcode.h"), header.toUtf8());
        view.Init(t.get());
    }
    QStringList Show(int code) {
        // Drives the lookup through the spin box as a user would. QSpinBox signals a change only
        // when the value differs from the one it holds.
        view.codeSpin->setValue(code);
        return {view.categoryEdit->text(), view.descEdit->text()};
    }
    TempToolkit t;
    CToolsViewErrCode view;
};

TEST_F(ErrCodeView, LinesAreReadAsTheHeaderWritesThem) {
    Load("#define ERR_AXIS 100 //运动:轴报警\n"
         "  #define ERR_FULL\t\t101\t//通讯：超时\n"
         "#define ERR_BOTH 102 //甲：乙:丙\n"
         "#define ERR_BLANK 103 // 类:述\n"
         "#DEFINE ERR_UPPER 104 //x:y\n"
         "#define ERR_ZERO 0 //a:b\n"
         "#define ERR_HEX 0x69 //a:b\n"
         "#define ERR_NOCOMMENT 106\n"
         "#define ERR_NOCOLON 107 //只有描述\n"
         "#define OTHER 108 //a:b\n"
         "#define ERR_AXIS 109 //旧:old\n"
         "#define ERR_AGAIN 109 //新:new\n");
    EXPECT_EQ(view.GetCaption(), "错误代码查询");
    EXPECT_EQ(Show(100), QStringList({"运动", "轴报警"}));
    EXPECT_EQ(Show(101), QStringList({"通讯", "超时"}));
    // The split is at the ASCII colon; the full-width one before it stays in the category.
    EXPECT_EQ(Show(102), QStringList({"甲：乙", "丙"}));
    // The blank after the slashes is kept as part of the category.
    EXPECT_EQ(Show(103), QStringList({" 类", "述"}));
    EXPECT_EQ(Show(104), QStringList({"", ""}));
    // 0x69 is 105, but a hexadecimal value is not accepted, so the code stays unknown.
    EXPECT_EQ(Show(105), QStringList({"", ""}));
    EXPECT_EQ(Show(106), QStringList({"", ""}));
    // A comment without a colon is dropped altogether and not shown as a bare description.
    EXPECT_EQ(Show(107), QStringList({"", ""}));
    EXPECT_EQ(Show(108), QStringList({"", ""}));
    // The code is the key and not the macro name: of two lines for 109 the later one wins.
    EXPECT_EQ(Show(109), QStringList({"新", "new"}));
    // Zero shows OK whatever the header says; the ERR_ZERO line does not replace it.
    EXPECT_EQ(Show(0), QStringList({"", "OK"}));
    // Twelve lines go in and the size is six, so refused lines cannot each leave a blank entry,
    // which Show alone would not reveal.
    EXPECT_EQ(view.errTexts.size(), 6);
}

TEST_F(ErrCodeView, MissingHeaderDisablesTheView) {
    view.Init(t.get());
    EXPECT_FALSE(view.isEnabled());
    EXPECT_TRUE(view.errTexts.isEmpty());
}

// A header that is no small regular file is never opened (a FIFO would block the start): the view stays
// disabled and the file is named with its reason.
TEST(ErrCodeViewFiles, OddHeaderIsNamedAndDisablesTheView) {
    TempToolkit t;
    QDir(t.appPath).mkpath("template");
    // Built from the share folder and a backslash path, so that the expected log line names the
    // file exactly as the view reports it.
    const QString file = ShellPath(t.get()->env->shareDir, "\\template\\app_errcode.h");
    LogLines log(t.get()->log);
    for (const OddFile& odd : OddFiles(kKvSettingsLimit, "#define ERR_AXIS 100 //运动:轴报警\n")) {
        odd.make(file);
        // One log serves all rounds, so lines of the round before must go first.
        log.logs.clear();
        CToolsViewErrCode view;
        view.Init(t.get());
        EXPECT_FALSE(view.isEnabled()) << odd.name;
        EXPECT_TRUE(view.errTexts.isEmpty()) << odd.name;
        // An empty reason marks a case that disables the view without a log line.
        EXPECT_EQ(LogTexts(log, 2), odd.reason.isEmpty()
                                        ? QStringList()
                                        : QStringList{UnreadableLine("错误代码文件", file, odd.reason)})
            << odd.name;
        // Clears the path, since a FIFO or folder left there would be in the way of the next case.
        RemoveOddFile(file);
    }
}

// Snippet files are listed only when regular (a FIFO or folder of that name is not offered); one above the
// source limit is named and left out, the others stay.
TEST(FunInsertFiles, OversizedSnippetIsNamedAndTheOthersStay) {
    TempToolkit t;
    const QString data = t.App("Data");
    QDir().mkpath(data);
    WriteAll(data + "/good.cs", "x = 1");
    // Asserted, because without the FIFO the test would pass without trying the blocking case.
    ASSERT_EQ(mkfifo(QFile::encodeName(data + "/pipe.cs").constData(), 0600), 0);
    QDir().mkpath(data + "/folder.cs");
    MakeOversized(data + "/big.cs", kKvSourceLimit, "y = 2");
    LogLines log(t.get()->log);
    CToolsViewFunInsert view;
    view.Init(t.get());
    view.InitFunList(t.App("config/extlib")); // a FIFO would block here for good
    EXPECT_EQ(view.snippetNames, QStringList{"good"});
    // One line only: the FIFO and the folder are skipped silently, and just the oversized file is
    // reported.
    ASSERT_EQ(LogTexts(log, 2).size(), 1);
    EXPECT_TRUE(LogTexts(log, 2).first().startsWith("代码段文件无法读取："))
        << LogTexts(log, 2).first().toStdString();
    EXPECT_TRUE(LogTexts(log, 2).first().endsWith("big.cs（文件过大）"))
        << LogTexts(log, 2).first().toStdString();
}

// The controller's script side is played by the test: every console line is taken at once, as many as
// are typed, which the emulator's run-time (it keeps only a few waiting lines) would not do.
class ShellNet : public TvEmuTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as the recorder needs its emulator. The library file and
        // the settings must be in place before Init, which fills the completion list and restores
        // the last command.
        TvEmuTest::SetUp();
        recorder.AnswerFor(*emulator);
        WriteLib(t.App("config/extlib/lib.lib"), "库",
                 {"setdo", "mc.setdo(1,0)>输出号,电平>结果", "getdi", "mc.getdi(1)>输入号>电平"});
        ui.LoadConfig(t.ConfigFile("ui.cfg"));
        view.SetUiAssist(&ui);
        view.Init(tk());
    }
    QStringList Sent() {
        // Collects the sent lines from the start of the test, in order; nothing is cleared between
        // two calls.
        QStringList out;
        for (const Packet& p : PacketsOf(2))
            out.append(QString::fromStdString(TextAt(p, 2)));
        return out;
    }
    void Send(const QString& text) {
        view.commandEdit->setText(text);
        view.SendShellCmd();
    }
    kvtest::UserPacketRecorder recorder;
    CUiAssistScpt ui;
    // Destroyed before ui, whose address it holds.
    CToolsViewShell view;
};

TEST_F(ShellNet, SendsTrimmedLowerCasedStatementsClosedWithParentheses) {
    EXPECT_EQ(view.GetCaption(), "控制台");
    EXPECT_EQ(view.commandEdit->text(), ""); // no stored command yet
    Send("  mc.SetDo(1,0)  ");
    Send("mc.stop");
    // There is no ")" in this text, so "()" is appended although a parenthesis is already open:
    // "x(1" becomes "x(1()".
    Send("x(1");
    Send("");
    // The line is still empty from the call before, so the button sends a second "()".
    Click(&view, "btnSend");
    EXPECT_EQ(Sent(), QStringList({"mc.setdo(1,0)", "mc.stop()", "x(1()", "()", "()"}));
    EXPECT_EQ(view.commandEdit->text(), ""); // the line keeps its text
}

TEST_F(ShellNet, LastCommandIsStoredAndComesBackAtTheNextStart) {
    Send("mc.getdi(3)");
    // A second settings object reads the file again, which shows that the command reached the disk
    // and not just the memory of ui.
    CUiAssistScpt reloaded;
    ASSERT_EQ(reloaded.LoadConfig(t.ConfigFile("ui.cfg")), 0);
    short group = 0, type = 0;
    QString value;
    ASSERT_EQ(reloaded.GetUnit("ShellLastCommand_String", &group, &type, &value), 0);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(value, "mc.getdi(3)");
    CToolsViewShell next;
    next.SetUiAssist(&reloaded);
    next.Init(tk());
    EXPECT_EQ(next.commandEdit->text(), "mc.getdi(3)");
}

TEST_F(ShellNet, HistoryKeepsEightDistinctSuccessiveCommandsAndArrowsWalkIt) {
    // The view reacts to the release of a key; sendEvent delivers it at once, without the event
    // loop.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent down(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &up);
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_EQ(view.commandEdit->text(), ""); // empty history: nothing changes
    // Only a repeat of the newest entry is dropped: the second a() goes, the one after b() stays.
    for (const char* c : {"a()", "a()", "b()", "a()"})
        Send(c);
    EXPECT_EQ(view.history, QStringList({"a()", "b()", "a()"}));
    for (int i = 0; i < 9; ++i)
        Send(QString("c%1()").arg(i));
    // Three entries plus nine make twelve; the oldest four, a(), b(), a() and c0(), fall out.
    ASSERT_EQ(view.history.size(), 8);
    EXPECT_EQ(view.history.first(), "c1()");
    // The position rests one past the newest entry, so the first Down gives c8() at index 7 and
    // the next c7() at index 6.
    EXPECT_EQ(view.historyPos, 8);
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_EQ(view.commandEdit->text(), "c8()");
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_EQ(view.commandEdit->text(), "c7()");
    QCoreApplication::sendEvent(&view, &up);
    // The first Up returns to c8(); the second finds nothing newer and leaves the text alone.
    QCoreApplication::sendEvent(&view, &up);
    EXPECT_EQ(view.commandEdit->text(), "c8()");
}

TEST_F(ShellNet, FailedSendChangesNeitherHistoryNorStoredCommand) {
    Send("ok()");
    // Makes the controller refuse the next command. History, last command and stored value may
    // change only after a successful send.
    emulator->InjectFault(emu::Fault(emu::FaultKind::Status, 1, 5));
    Send("bad()");
    EXPECT_EQ(view.history, QStringList{"ok()"});
    EXPECT_EQ(view.lastCommand, "ok()");
    short group = 0, type = 0;
    QString value;
    ui.GetUnit("ShellLastCommand_String", &group, &type, &value);
    EXPECT_EQ(value, "ok()");
}

TEST_F(ShellNet, CommandTooLongForThePacketIsRefused) {
    LogLines log(tk()->log);
    Send("x(" + QString(1019, 'a') + ")"); // 1022 bytes
    EXPECT_TRUE(Sent().isEmpty());
    // The length is checked before sending, so the command is neither cut short nor put on the
    // wire.
    EXPECT_EQ(LogTexts(log, 2), QStringList{"命令过长"});
    Send("x(" + QString(1018, 'a') + ")"); // 1021 bytes fit
    EXPECT_EQ(Sent().size(), 1);
}

TEST_F(ShellNet, CompletionListsLibraryNamesAndHighlightShowsTheDescription) {
    EXPECT_EQ(view.funNames, QStringList({"setdo", "getdi"}));
    // The completer's list is sorted, while funNames keeps the order of the library.
    EXPECT_EQ(view.completerModel->stringList(), QStringList({"getdi", "setdo"}));
    view.onItemHighlight("getdi");
    QString name, info;
    CScptExtLibUtil().GetFunInfo({"getdi", "mc.getdi(1)>输入号>电平"}, name, info);
    // QTextEdit returns plain text with bare line feeds, so the expected text is brought to the
    // same form.
    EXPECT_EQ(view.infoEdit->toPlainText(), QString(info).replace("\r\n", "\n"));
    view.onTextChanged("set");
    EXPECT_EQ(view.completerModel->stringList(), QStringList{"setdo"});
    // The index points into funNames, where setdo is 0, and not into the sorted list, where it
    // would be 1.
    EXPECT_EQ(view.matchIndex, QList<int>{0});
}

TEST_F(ShellNet, KeypadEnterSendsOnceWhenTheLineHasNoFocus) {
    view.commandEdit->setText("k()");
    // Key_Enter is the keypad's key, Key_Return the main one. The event goes to the view itself,
    // so the line's own handling of Enter has no part in it.
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(Sent(), QStringList{"k()"});
}

} // namespace
