// The workbench window as built: menus, entries, tool bars, docked views, the tools menu that follows the
// docks, saved layouts, guards of the commands, and a picture of it. Texts are compared without their
// keys (mnemonics), which a test of their own checks.
#include "wb_window_fixture.h"

#include "ideprojectview.h"
#include "scptedit.h"
#include "shellviews.h"
#include "toolsviewparent.h"
#include "toolviewtable.h"
#include "menukeys.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <functional>

using namespace wbtest;

namespace {

const QString kCloseQuestion = QStringLiteral("工程被修改，是否先保存?");

// Renders actions as comparable strings. A separator becomes "|", so a list comparison also fixes
// where the separators stand, not only the order of the entries.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QString("|") : WithoutMnemonic(a->text()));
    return out;
}

// Finds a top-level menu by its title without the mnemonic. Spaces around the title count, so " 文件
// " matches and "文件" does not. The result is null when no title matches, and also when the
// matching action opens no menu, so callers assert on it before use.
QMenu* MenuNamed(QMainWindow* w, const QString& title) {
    for (QAction* a : w->menuBar()->actions())
        if (WithoutMnemonic(a->text()) == title)
            return a->menu();
    return nullptr;
}

// Turns one UTF-8 literal into the list that Texts yields: "保存;|;退出" gives three items, the middle
// one a separator. No expected text may contain a semicolon, and a trailing one would add an empty
// item.
QStringList Split(const char* joined) {
    return QString::fromUtf8(joined).split(';');
}

class WbWindowTest : public WbFixture {};

} // namespace

TEST_F(WbWindowTest, BuildsSixMenusWithTheirEntriesInOrder) {
    MakeWindow(1);
    EXPECT_EQ(Texts(w->menuBar()->actions()), Split(" 文件 ; 编辑 ; 工程 ; 调试 ; 工具 ; 帮助 "));
    struct Row {
        const char* menu;
        const char* entries;
    };
    // Each row pairs a title with its whole menu, top to bottom. An entry added, dropped, renamed
    // or moved in the window needs the same change here.
    const Row rows[] = {
        {" 文件 ", "新建;打开工程...;例程浏览...;保存;另存为...;|;退出"},
        {" 编辑 ", "剪切;复制;黏贴;|;撤销;重做;|;查找;替换;查找下一个选中词"},
        {" 工程 ", "连接控制器(F4);急停;机构回零;清除错误状态;|;编译下载(F6);编译全部;|;工程配置;任务配置;"
                   "控制器配置;|;上位机模式;控制器通讯设置;控制器自动运行设置;清除自动运行程序;|;上传;"
                   "上传密码设置;|;启动脚本更新程序;生成加密的运行文件;生成脚本更新文件"},
        {" 调试 ", "调试运行 (F5);暂停运动;终止运动;|;单步 (F11);单步跳过 (F10);|;设置/移除断点;移除全部断点;"
                   "禁用所有断点;启用所有断点;|;诊断:控制器状态;诊断:脚本运行状态;诊断:指令错误调试打开;"
                   "诊断:硬件平台信息"},
        {" 工具 ",
         "调试;状态及点动;控制台;调试断点;查找结果;状态统计工具;函数及代码段;错误代码查询;文件浏览器;"
         "Modbus寄存器监控;数字量输入输出;源码标签;|;外部库管理器...;|;用户自定义...;保存界面布局;"
         "默认界面布局;|;固件升级...;Tarvex通用调试软件..."},
        {" 帮助 ", "帮助...;|;报告bug...;|;关于...;关于我们..."},
    };
    for (const Row& row : rows) {
        QMenu* menu = MenuNamed(w, QString::fromUtf8(row.menu));
        // Stops the test before the null pointer is used; the message names the row that failed.
        ASSERT_NE(menu, nullptr) << row.menu;
        EXPECT_EQ(Texts(menu->actions()), Split(row.entries)) << row.menu;
    }
    // The first entry of this menu opens a submenu, which Texts shows only by its own title, so
    // its two entries are compared separately.
    QMenu* newMenu = MenuNamed(w, QStringLiteral(" 文件 "))->actions().first()->menu();
    ASSERT_NE(newMenu, nullptr);
    EXPECT_EQ(Texts(newMenu->actions()), Split("新建文件...;新建工程..."));
}

TEST_F(WbWindowTest, ShortcutsCheckableEntriesAndTitle) {
    MakeWindow(1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvane Ver2.3    Tarvex"));
    EXPECT_EQ(w->BuildAction()->shortcut(), QKeySequence("F6"));
    EXPECT_EQ(w->DebugRunAction()->shortcut(), QKeySequence("F5"));
    EXPECT_EQ(w->StepIntoAction()->shortcut(), QKeySequence("F11"));
    EXPECT_EQ(w->StepOverAction()->shortcut(), QKeySequence("F10"));
    EXPECT_EQ(w->ConnectAction()->shortcut(), QKeySequence("F4"));
    EXPECT_TRUE(w->RuntimeModeAction()->isCheckable());
    EXPECT_TRUE(w->EncryptAction()->isCheckable());
    // The log line must already be there once MakeWindow returns, so start-up has to finish
    // without user action.
    EXPECT_TRUE(Logged(QStringLiteral("初始化完成")));
    // The interval is in milliseconds, so the timer fires about five times a second, and it runs
    // from the start, before any project or connection exists.
    EXPECT_EQ(w->StatusTimer()->interval(), 200);
    EXPECT_TRUE(w->StatusTimer()->isActive());
}

TEST_F(WbWindowTest, BuildsFiveToolBarsWithTheirButtons) {
    MakeWindow(1);
    QStringList names;
    for (QToolBar* tb : w->ToolBars())
        names << tb->windowTitle();
    EXPECT_EQ(names, Split("&File;Connect;Debug;Help;Log"));
    const char* contents[] = {"新建工程...;打开工程...;保存", "连接控制器(F4);急停;清除错误状态",
                              "编译下载(F6);|;调试运行 (F5);暂停运动;终止运动;|;单步 (F11);单步跳过 (F10)",
                              "帮助...;退出"};
    // Compares the buttons of the first four bars only. The fifth, Log, is checked by its title
    // alone, and contents has no row for it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Texts(w->ToolBars()[i]->actions()), Split(contents[i])) << i;
    EXPECT_EQ(w->ToolBars()[0]->iconSize(), QSize(28, 28));
}

TEST_F(WbWindowTest, DocksEveryToolViewOfTheTableAsTabsAndKeepsTheirHandles) {
    MakeWindow(1);
    const int n = ToolViewCount();
    ASSERT_EQ(w->ToolViews().size(), n);
    // Both lists must have n items before the loop indexes them. The loop then proves that the
    // same index means the same view in both, which the tests below rely on when they pick a view
    // and its entry by a fixed number.
    ASSERT_EQ(w->ToolActions().size(), n);
    EXPECT_EQ(w->DockLayout()->Sections().size(), n);
    for (int i = 0; i < n; ++i) {
        CToolsViewParent* v = w->ToolViews()[i];
        ASSERT_NE(v->section, nullptr);
        EXPECT_EQ(v->toggleAction, w->ToolActions()[i]);
        // The section's name equals the view's caption. The test that edits a saved layout depends
        // on this to find a view's element in the XML.
        EXPECT_EQ(w->DockLayout()->SectionName(v->section), v->GetCaption());
        EXPECT_TRUE(v->toggleAction->isChecked());
        EXPECT_TRUE(w->DockLayout()->IsSectionVisible(v->section));
    }
}

TEST_F(WbWindowTest, StartsWithProjectAndRunActionsDisabled) {
    MakeWindow(1);
    // Pins the number of project actions, since the loop below would pass without checking
    // anything on an empty list.
    ASSERT_EQ(w->PrjActions().size(), 9);
    for (QAction* a : w->PrjActions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(Texts(w->PrjActions()),
              Split("编译下载(F6);控制器配置;任务配置;工程配置;上位机模式;控制器通讯设置;上传;"
                    "控制器自动运行设置;生成加密的运行文件"));
    // The run and step actions are not in PrjActions, so they are checked on their own.
    for (QAction* a :
         {w->DebugRunAction(), w->PauseAction(), w->StopAction(), w->StepIntoAction(), w->StepOverAction()})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(w->Connected(), 0);
    EXPECT_EQ(w->LastRunState(), -1);
}

TEST_F(WbWindowTest, ToolsEntryFollowsTheDockAndShowsItAgain) {
    MakeWindow(1);
    CToolsViewParent* shell = w->ToolViews()[2];
    QAction* entry = w->ToolActions()[2];
    // Hiding the section directly bypasses the entry, so the unchecked mark can only come from the
    // dock reporting back. The triggers below test the other direction, from the entry to the
    // dock.
    w->DockLayout()->HideSection(shell->section); // the tab's close button does this
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(w->DockLayout()->IsSectionVisible(shell->section));
    entry->trigger();
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(w->DockLayout()->IsSectionVisible(shell->section));
    // The view was just shown by its own entry, so this second trigger hides it again.
    entry->trigger();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(w->DockLayout()->IsSectionVisible(shell->section));
}

TEST_F(WbWindowTest, SavedLayoutIsRestoredByTheNextWindow) {
    MakeWindow(1);
    w->DockLayout()->HideSection(w->ToolViews()[5]->section); // statistics closed from its tab
    w->EditorSplitter()->setSizes({300, 200});
    w->SaveLayouts();
    // A missing file has size 0 for QFileInfo, so this one check covers both a file not written
    // and an empty one.
    for (const char* f : {"ui.dat", "mui.dat", "mui_s1.dat", "mui_s2.dat", "mui_s3.dat"})
        EXPECT_TRUE(QFileInfo(w->LayoutPath(f)).size() > 0) << f;
    // The sizes are read back and not taken as 300 and 200, because QSplitter redistributes the
    // requested sizes over the space it has.
    const QList<int> savedSizes = w->EditorSplitter()->sizes();
    // The first window goes before the second is made, so the state can pass between them only
    // through the files. The fixture's pointer is nulled so that it never refers to a deleted
    // window.
    delete w;
    w = nullptr;

    MakeWindow(1);
    CToolsViewParent* stats = w->ToolViews()[5];
    EXPECT_FALSE(w->DockLayout()->IsSectionVisible(stats->section));
    EXPECT_FALSE(w->ToolActions()[5]->isChecked());
    // A view that was left open must still be open, otherwise a restore that hid every view would
    // pass.
    EXPECT_TRUE(w->DockLayout()->IsSectionVisible(w->ToolViews()[0]->section));
    EXPECT_EQ(w->EditorSplitter()->sizes(), savedSizes);
}

// A layout saved before a view existed brings that view back open, docked as a tab beside the others
// (not floating), its tools entry checked; the views the layout closed stay closed.
TEST_F(WbWindowTest, ViewTheSavedLayoutDoesNotKnowComesBackOpen) {
    MakeWindow(1);
    const int newer = 9, closed = 5; // Modbus is "added later"; statistics closed by the user
    w->DockLayout()->HideSection(w->ToolViews()[closed]->section);
    w->SaveLayouts();
    // Works on the bytes on disk, which may be plain XML or qCompress output. Plain XML starts
    // with '<'. qCompress puts the uncompressed length first, high byte leading, so its output
    // could start with '<' (0x3C) only for data of about 1 GB.
    const QByteArray saved = CScptViewDebug::ReadLayoutFile(w->LayoutPath("mui.dat"));
    const bool compressed = !saved.startsWith('<');
    QString xml = QString::fromUtf8(compressed ? qUncompress(saved) : saved);
    const QString name = w->ToolViews()[newer]->GetCaption();
    // Matches the view's self-closing element. The class [^>]* cannot run past the end of the tag,
    // so the neighbouring elements stay. The caption goes into the pattern as it is, which works
    // because this one holds no pattern characters.
    const QRegularExpression element(QStringLiteral("<Widget Name=\"%1\"[^>]*/>").arg(name));
    // Without this check, a change of the XML format would leave the layout untouched and the test
    // would pass without testing an unknown view.
    ASSERT_TRUE(xml.contains(element)) << xml.toStdString();
    xml.remove(element);
    // Writes the layout back in the form it was read in, so the missing element is the only
    // difference the next window meets.
    const QByteArray older = compressed ? qCompress(xml.toUtf8(), 9) : xml.toUtf8();
    ASSERT_TRUE(CScptViewDebug::WriteLayoutFile(w->LayoutPath("mui.dat"), older));
    delete w;
    w = nullptr;

    MakeWindow(1);
    CScptDockLayout* dock = w->DockLayout();
    CToolsViewParent* view = w->ToolViews()[newer];
    EXPECT_TRUE(dock->IsSectionVisible(view->section));
    EXPECT_TRUE(w->ToolActions()[newer]->isChecked());
    // Visible alone would also be true of a floating view. Being listed among the tabs of view 0's
    // area proves that it was docked there.
    EXPECT_TRUE(dock->TabsMenuTitles(w->ToolViews()[0]->section).contains(name)) << "a tab of the open area";
    EXPECT_FALSE(dock->IsSectionVisible(w->ToolViews()[closed]->section));
    EXPECT_FALSE(w->ToolActions()[closed]->isChecked());
    // The view is already open here, and the trigger must leave it as the current tab, not close
    // it.
    w->ToolActions()[newer]->trigger(); // its entry works as any other's
    EXPECT_TRUE(dock->IsSectionCurrent(view->section));
}

TEST_F(WbWindowTest, DefaultLayoutLeavesTheProjectSplitterAndMissingFilesChangeNothing) {
    MakeWindow(1);
    QSplitter* prjSplitter = w->ProjectView()->Splitter();
    w->SaveLayouts();
    // Default files copied from the saved ones, with the project splitter's state changed afterwards.
    QFile::copy(w->LayoutPath("mui.dat"), w->LayoutPath("muiDef.dat"));
    // QFile::copy does not overwrite, so the default file must not exist yet. With this copy in
    // place, DefaultLayouts runs while a default splitter file is on disk.
    QFile::copy(w->LayoutPath("mui_s1.dat"), w->LayoutPath("mui_s1Def.dat"));
    // Changed after saving, so the splitter now differs from the copied file and a restore from it
    // would show in the comparison with before.
    prjSplitter->setSizes({10, 500});
    const QByteArray before = prjSplitter->saveState();
    w->DockLayout()->HideSection(w->ToolViews()[1]->section);
    w->DefaultLayouts();
    EXPECT_EQ(prjSplitter->saveState(), before);
    EXPECT_TRUE(w->DockLayout()->IsSectionVisible(w->ToolViews()[1]->section)); // from muiDef.dat
    EXPECT_TRUE(w->ToolActions()[1]->isChecked());

    // Second half: with no default dock file, DefaultLayouts must leave the view hidden, where the
    // first half brought it back.
    QFile::remove(w->LayoutPath("muiDef.dat"));
    w->DockLayout()->HideSection(w->ToolViews()[1]->section);
    w->DefaultLayouts();
    EXPECT_FALSE(w->DockLayout()->IsSectionVisible(w->ToolViews()[1]->section));
    EXPECT_TRUE(CScptViewDebug::ReadLayoutFile(appDir.path() + "/no/such.dat").isEmpty());
    // The folder "no" does not exist and opening a file for writing does not create folders, so
    // nothing may appear on disk.
    CScptViewDebug::WriteLayoutFile(appDir.path() + "/no/such.dat", "x"); // skipped silently
    EXPECT_FALSE(QFileInfo::exists(appDir.path() + "/no/such.dat"));
}

TEST_F(WbWindowTest, CommandsNeedAProjectAndAConnection) {
    MakeWindow(1);
    const QString noProject = QStringLiteral("请先新建或者打开工程...");
    // The commands are called through std::invoke on the window pointer, not `(w->*cmd)()` inside the
    // loop: GCC's undefined-behaviour checker reloads the fixture pointer wrongly around that form.
    CScptViewDebug* const window = w;
    // The braced list needs a single element type, so a command fits here only if it has the same
    // signature as the others and is not overloaded.
    for (auto cmd : {&CScptViewDebug::BuildPrj, &CScptViewDebug::RunPrj, &CScptViewDebug::DebugPrj,
                     &CScptViewDebug::StopPrj, &CScptViewDebug::BreakPrj, &CScptViewDebug::DebugStepInto,
                     &CScptViewDebug::DebugStepOver, &CScptViewDebug::SavePrj}) {
        // Cleared for each command, so comparing with a one-item list proves that this command
        // logged exactly one message and nothing from the command before is counted.
        logs.clear();
        std::invoke(cmd, window);
        EXPECT_EQ(logs, QStringList{noProject});
    }
    // 99 and -1 are included to show that the project check answers first, whatever number is
    // passed.
    for (int cfg : {1, 4, 10, 99, -1}) {
        logs.clear();
        w->PrjConfig(cfg);
        EXPECT_EQ(logs, QStringList{noProject}) << cfg;
    }
    w->LoadPrj(MakeProject("guard", kCountingScript));
    ASSERT_NE(w->Project(), nullptr);
    for (QAction* a : w->PrjActions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // With a project open, the first guard passes and the connection guard answers instead. The
    // order matters: without a project, these same two commands asked for the project.
    for (auto cmd : {&CScptViewDebug::RunPrj, &CScptViewDebug::DebugPrj}) {
        logs.clear();
        std::invoke(cmd, window);
        EXPECT_EQ(logs, QStringList{QStringLiteral("请先连接控制器...")});
    }
    logs.clear();
    w->WatchVarChanged("a,b");
    EXPECT_EQ(logs, QStringList{QStringLiteral("请先连接控制器...")});
}

TEST_F(WbWindowTest, UpdatePackageBeforeAnyBuildAsksForTheBuild) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("pkg", kCountingScript));
    logs.clear();
    // The same call without a project asks for one, as the guard test shows. With a project loaded
    // but nothing built, the next condition answers.
    w->PrjConfig(10);
    EXPECT_EQ(logs, QStringList{QStringLiteral("请先编译下载脚本工程")});
}

TEST_F(WbWindowTest, RuntimeModeIsWrittenToAppCfgAndReadBack) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("mode", kCountingScript));
    w->RuntimeModeAction()->setChecked(true);
    // The test checks the action and then makes this call itself; the call is what writes the
    // choice to app.cfg.
    w->PrjConfig(4);
    EXPECT_TRUE(Logged(QStringLiteral("设置成功，将在重新启动软件后生效...")));
    // A separate QSettings object reads the file, so the value is checked where the next start
    // will look for it, not in the window's memory.
    QSettings ini(appDir.path() + "/config/app.cfg", QSettings::IniFormat);
    EXPECT_EQ(ini.value("AppConfig/RuntimeMode").toInt(), 1);
    delete w;
    w = nullptr;
    // A new window stands for the restart that the message speaks of.
    MakeWindow(1);
    EXPECT_TRUE(w->RuntimeModeAction()->isChecked());
}

TEST_F(WbWindowTest, EncryptedBuildChoiceIsStoredInTheAppearanceSettings) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("enc", kCountingScript));
    w->EncryptAction()->setChecked(true);
    // The second window gets nothing from the first one's memory, so its checked entry proves that
    // this call stored the choice.
    w->PrjConfig(7);
    delete w;
    w = nullptr;
    MakeWindow(1);
    EXPECT_TRUE(w->EncryptAction()->isChecked());
}

TEST_F(WbWindowTest, LastProjectIsOpenedAtStart) {
    MakeWindow(1);
    const QString file = MakeProject("last", kCountingScript);
    w->LoadPrj(file);
    w->SavePrj();
    delete w;
    w = nullptr;
    MakeWindow(1);
    ASSERT_NE(w->Project(), nullptr);
    EXPECT_EQ(w->Project()->prjName, QString("last"));
    EXPECT_TRUE(w->BuildAction()->isEnabled());
}

TEST_F(WbWindowTest, NewProjectTakesTheTemplateAsFirstSource) {
    MakeWindow(1);
    // The template has to exist before NewPrj runs, as the new project's first source is taken
    // from it.
    prjtest::WriteBytes(appDir.path() + "/template/main.sc", "-- template\n");
    // Answers the folder question without a dialog, and checks the title to be sure it is the
    // new-project question that is being answered.
    CWbAsk::SetFolderHandler([this](const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("新建工程"));
        return appDir.path() + "/project";
    });
    // The property dialog is accepted with a name typed in.
    CScptProject::SetModalRunner([](QDialog* d) {
        d->findChild<QLineEdit*>("editPrjName")->setText("fresh");
        d->findChild<QPushButton*>("btnCommit")->click();
        return d->result();
    });
    w->NewPrj();
    // The runner is static and would answer the dialogs of later tests too. It is reset before the
    // assertions, because a failed ASSERT leaves the test at once.
    CScptProject::SetModalRunner(nullptr);
    ASSERT_NE(w->Project(), nullptr);
    ASSERT_EQ(w->Project()->sorList->size(), 1);
    EXPECT_EQ(w->Project()->sorList->first(), QString("main.sc"));
    EXPECT_TRUE(w->BuildAction()->isEnabled());
}

TEST_F(WbWindowTest, ClosingWithUnsavedChangesAsksAndSaves) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("close", kCountingScript));
    ASSERT_NE(w->ProjectView()->CurrentEditor(), nullptr);
    w->ProjectView()->CurrentEditor()->append("-- more\n");
    // Must be set before close(), which asks the question and needs the answer while it runs.
    boxAnswer = QMessageBox::Save;
    EXPECT_TRUE(w->close());
    // Comparing the whole list proves that the question came exactly once.
    EXPECT_EQ(boxes, QStringList{kCloseQuestion});
    EXPECT_TRUE(kvtest::FileBytes(appDir.path() + "/project/close/main.sc").contains("-- more"));
}

// Edits of a file the user has switched away from are not lost on close: the question covers every open
// source, not only the one on view.
TEST_F(WbWindowTest, ClosingAsksAlsoForAModifiedSourceNotOnView) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("close2", kCountingScript));
    CIdeProjectView* pv = w->ProjectView();
    pv->NewSor(); // a second source
    // Index 0 is the original source and index 1 the one NewSor added. The edit goes into 0, then
    // 1 is brought into view.
    pv->OpenSorFile(0);
    CScptEdit* mainEditor = pv->CurrentEditor();
    ASSERT_NE(mainEditor, nullptr);
    mainEditor->append("-- kept\n");
    pv->OpenSorFile(1); // the second source on view, unmodified
    // These two checks secure the situation under test: the editor on view is another one and is
    // unmodified, so a question on close can only come from the hidden source.
    ASSERT_NE(pv->CurrentEditor(), mainEditor);
    ASSERT_FALSE(pv->CurrentEditor()->isModified());
    boxAnswer = QMessageBox::Save;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes, QStringList{kCloseQuestion});
    EXPECT_TRUE(kvtest::FileBytes(appDir.path() + "/project/close2/main.sc").contains("-- kept"));
}

// A committed task-table change lives in memory until the project is saved: closing asks, Cancel keeps the
// window, Discard drops the change, Save writes it to the project file.
TEST_F(WbWindowTest, ClosingAfterATaskChangeAsksSaveDiscardOrCancel) {
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool saved;
    };
    // Cancel keeps the window and writes nothing, Discard closes and writes nothing, Save closes
    // and writes. Closing and saving are separate columns because Discard has one without the
    // other.
    const Case cases[] = {{QMessageBox::Cancel, false, false},
                          {QMessageBox::Discard, true, false},
                          {QMessageBox::Save, true, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        MakeWindow(1);
        // Each pass gets its own project, tasks1 to tasks3, so a priority written in one pass
        // cannot be read in another.
        const QString file = MakeProject(QString("tasks%1").arg(++n), kCountingScript);
        w->LoadPrj(file);
        boxes.clear();
        EXPECT_FALSE(w->HasUnsavedChanges()) << "a project just opened holds nothing unsaved";
        CScptProject::SetModalRunner([](QDialog* d) {
            d->findChild<QComboBox*>("comboBoxTaskPrio")->setCurrentIndex(9);
            d->findChild<QPushButton*>("btnCommit")->click();
            return d->result();
        });
        // Opens the task dialog, where the runner picks index 9 and commits. The next assertion
        // shows that the change reached the project in memory.
        w->PrjConfig(1);
        CScptProject::SetModalRunner(nullptr);
        ASSERT_EQ(w->Project()->task[0].prio, 9);
        EXPECT_TRUE(w->HasUnsavedChanges());
        boxAnswer = c.answer;
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(boxes, QStringList{kCloseQuestion});
        // A second project object loads the file, so the comparison sees the disk and not the
        // window's copy.
        CScptProject onDisk;
        ASSERT_EQ(onDisk.PrjLoad(file), 0);
        // Compares two truths: priority 9 must be on disk after Save and must not be there after
        // Cancel or Discard. This works because the project made by the fixture starts with
        // another priority.
        EXPECT_EQ(onDisk.task[0].prio == 9, c.saved);
        // Still true after Discard: the change is dropped by not being written, and the project in
        // memory is not reset.
        EXPECT_EQ(w->HasUnsavedChanges(), !c.saved);
        delete w;
        w = nullptr;
    }
}

// A source added to the project is listed in its project file only once saved: closing asks for it too.
TEST_F(WbWindowTest, ClosingAfterAddingASourceAsks) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("added", kCountingScript));
    // Nothing is typed, so adding the source is the only change that can cause the question.
    w->ProjectView()->NewSor();
    boxAnswer = QMessageBox::Save;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes, QStringList{kCloseQuestion});
    CScptProject onDisk;
    ASSERT_EQ(onDisk.PrjLoad(appDir.path() + "/project/added.prj"), 0);
    // The original source and the added one.
    EXPECT_EQ(onDisk.sorList->size(), 2);
}

// Opening another project reloads the editors: the edits of the project left are written first.
TEST_F(WbWindowTest, OpeningAnotherProjectKeepsUnsavedEdits) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("first", kCountingScript));
    // Made before the typing, so that nothing but LoadPrj comes between the edit and the switch.
    const QString second = MakeProject("second", kCountingScript);
    ASSERT_NE(w->ProjectView()->CurrentEditor(), nullptr);
    w->ProjectView()->CurrentEditor()->append("-- typed in the first\n");
    w->LoadPrj(second);
    EXPECT_TRUE(
        kvtest::FileBytes(appDir.path() + "/project/first/main.sc").contains("-- typed in the first"));
    // The edits must go to the project being left. The second project's file stays byte for byte
    // as it was made, and its text is what the editor now shows.
    EXPECT_EQ(kvtest::FileBytes(appDir.path() + "/project/second/main.sc"), QByteArray(kCountingScript));
    EXPECT_EQ(w->ProjectView()->CurrentEditor()->text(), QString(kCountingScript));
}

TEST_F(WbWindowTest, StartUpSeamEntersTheWorkbenchAndTheRunView) {
    void KorvaneRegisterWorkbenchViews();
    // Registration comes first, because Create can only build the views that have been registered.
    KorvaneRegisterWorkbenchViews();
    TShellView debug = CShellViews::Create(CShellViews::kDebugView);
    TShellView run = CShellViews::Create(CShellViews::kRunView);
    // The class name from the meta object identifies the exact class, where a cast would also
    // accept a derived one.
    EXPECT_STREQ(debug.widget->metaObject()->className(), "CScptViewDebug");
    EXPECT_STREQ(run.widget->metaObject()->className(), "CScptViewRun");
    // The created widgets belong to the caller and have no other owner here, so the test deletes
    // them.
    delete debug.widget;
    delete run.widget;
}

TEST_F(WbWindowTest, PictureOfTheWorkbench) {
    MakeWindow(1);
    w->LoadPrj(MakeProject("picture", kCountingScript));
    // Leaves any maximized or full-screen state first, so that the size set next is the one that
    // applies.
    w->showNormal();
    w->resize(1400, 860);
    // Lets the pending resize and layout events run, so the picture shows the window at its final
    // size.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), QSize(1400, 860));
    const QPixmap shot = w->grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save("/tmp/wb_workbench.png"));
}
