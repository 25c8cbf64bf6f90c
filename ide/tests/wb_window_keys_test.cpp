// The keyboard reaches every menu entry: each menu and entry has a key of its own (its texts otherwise as
// they were), every shortcut a menu shows is the window's only one of its kind and triggers its entry,
// entries without a function are shown disabled, and F1 opens the manual, which names the keys and the
// messages the window gives.
#include "wb_window_fixture.h"

#include "helpwindow.h"
#include "ideprojectview.h"
#include "scptedit.h"
#include "menukeys.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

using namespace wbtest;

namespace {

class WbKeysTest : public WbFixture {
protected:
    // Every entry of the menu bar's menus and their sub-menus, depth first.
    QList<QAction*> Entries() const {
        QList<QAction*> out;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                out << a;
                if (a->menu())
                    walk(a->menu());
            }
        };
        for (QAction* top : w->menuBar()->actions())
            walk(top->menu());
        return out;
    }
    // Shows the window active with the keyboard in the editor of an open project.
    void ShowWithEditorFocused() {
        w->LoadPrj(MakeProject("keys", "-- keys\n"));
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->ProjectView()->CurrentEditor()->setFocus();
        ASSERT_TRUE(WaitFor([this] { return w->ProjectView()->CurrentEditor()->hasFocus(); }));
    }
};

TEST_F(WbKeysTest, EveryMenuAndEntryHasAKeyOfItsOwnWithinItsMenu) {
    MakeWindow(1);
    std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& actions,
                                                                            const QString& where) {
        QStringList keys;
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            const QString key = QKeySequence::mnemonic(a->text()).toString();
            EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
            EXPECT_FALSE(keys.contains(key)) << where.toStdString() << ": " << a->text().toStdString();
            keys << key;
            // The key follows the text it belongs to; the text itself is unchanged.
            EXPECT_EQ(WithMnemonic(WithoutMnemonic(a->text()), key.back()), a->text());
            if (a->menu())
                check(a->menu()->actions(), a->text());
        }
    };
    check(w->menuBar()->actions(), "menu bar");
    EXPECT_EQ(WithoutMnemonic(QStringLiteral(" 文件(&F) ")), QStringLiteral(" 文件 "));
    EXPECT_EQ(WithMnemonic(QStringLiteral("打开工程..."), 'O'), QStringLiteral("打开工程(&O)..."));
    EXPECT_EQ(WithMnemonic(QStringLiteral("调试运行 (F5)"), 'D'), QStringLiteral("调试运行 (F5)(&D)"));
}

TEST_F(WbKeysTest, TheEditorsContextMenuHasKeysAndItsToolBarTipsNone) {
    MakeWindow(1);
    QStringList keys;
    for (QAction* a : w->ProjectView()->EditorMenu()->actions()) {
        if (a->isSeparator())
            continue;
        const QString key = QKeySequence::mnemonic(a->text()).toString();
        EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
        keys << key;
        EXPECT_EQ(a->toolTip(), WithoutMnemonic(a->text())); // the editor's tool bar shows the same entry
    }
    EXPECT_GE(keys.size(), 8);
}

TEST_F(WbKeysTest, EntriesWithoutAFunctionAreShownDisabled) {
    MakeWindow(1);
    for (const char* name : {"actNewFile", "actCompileAll"}) {
        QAction* a = w->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
    }
    w->LoadPrj(MakeProject("opened", "-- x\n"));
    EXPECT_FALSE(w->findChild<QAction*>("actCompileAll")->isEnabled()) << "an open project enables it not";
}

TEST_F(WbKeysTest, RunActionsHaveTheUsualKeys) {
    MakeWindow(1);
    EXPECT_EQ(w->PauseAction()->shortcut(), QKeySequence(Qt::Key_Pause));
    EXPECT_EQ(w->StopAction()->shortcut(), QKeySequence("Shift+F5"));
    EXPECT_EQ(w->findChild<QAction*>("actHelp")->shortcut(), QKeySequence(Qt::Key_F1));
}

// Typed with the keyboard in the editor, each shortcut a menu shows reaches its entry (the editing keys,
// which the editor answers itself, with the keyboard in the window outside it), and no two entries share
// one.
TEST_F(WbKeysTest, EveryShortcutShownInAMenuTriggersItsEntry) {
    MakeWindow(1);
    CWbAsk::SetFileHandler([](const QString&, const QString&, const QString&) { return QString(); });
    CWbAsk::SetFolderHandler([](const QString&, const QString&) { return QString(); });
    CWbAsk::SetProgramFolder(appDir.path()); // no manual here: F1 says so instead of opening it
    ShowWithEditorFocused();
    QStringList seen;
    int tried = 0;
    for (QAction* a : Entries()) {
        if (a->shortcut().isEmpty() || !a->isEnabled() || a->objectName() == "actExit" ||
            a->objectName() == "actConnect") // the search waits for the network; its key is F4 alone
            continue;
        const QKeySequence key = a->shortcut();
        EXPECT_FALSE(seen.contains(key.toString())) << key.toString().toStdString();
        seen << key.toString();
        static const QStringList editorKeys{"Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+Z", "Ctrl+Y"};
        QWidget* target = w->ProjectView()->CurrentEditor();
        if (editorKeys.contains(key.toString()))
            target = w;
        target->setFocus();
        QSignalSpy spy(a, &QAction::triggered);
        const int code = key[0];
        QTest::keyClick(target, Qt::Key(code & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
        EXPECT_EQ(spy.count(), 1) << WithoutMnemonic(a->text()).toStdString() << " "
                                  << key.toString().toStdString();
        ++tried;
        for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget())
            modal->close();
        QApplication::setActiveWindow(w);
        w->ProjectView()->CurrentEditor()->setFocus();
    }
    EXPECT_GE(tried, 12);
    // The keys of the run actions are there while they are enabled.
    for (QAction* a : {w->DebugRunAction(), w->PauseAction(), w->StopAction(), w->StepIntoAction(),
                       w->StepOverAction()}) {
        a->setEnabled(true);
        QSignalSpy spy(a, &QAction::triggered);
        const int code = a->shortcut()[0];
        QTest::keyClick(w->ProjectView()->CurrentEditor(), Qt::Key(code & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
        EXPECT_EQ(spy.count(), 1) << a->shortcut().toString().toStdString();
    }
    CWbAsk::SetProgramFolder(QString());
}

// Alt and a menu's key opens that menu; nothing is typed into the script.
TEST_F(WbKeysTest, AltAndAMenusKeyOpensTheMenuAndTypesNothing) {
    MakeWindow(1);
    ShowWithEditorFocused();
    CScptEdit* editor = w->ProjectView()->CurrentEditor();
    const QString before = editor->text();
    QTest::keyClick(editor, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup, w->menuBar()->actions().first()->menu());
    popup->close();
    EXPECT_EQ(editor->text(), before);
}

TEST_F(WbKeysTest, F1OpensTheManual) {
    MakeWindow(1);
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    QDir().mkpath(programs.path() + "/help");
    prjtest::WriteBytes(programs.path() + "/help/index.html", "<html><body>Korvane</body></html>");
    CWbAsk::SetProgramFolder(programs.path());
    ShowWithEditorFocused();
    QTest::keyClick(w->ProjectView()->CurrentEditor(), Qt::Key_F1);
    ASSERT_NE(w->HelpWindow(), nullptr) << logs.join("\n").toStdString();
    EXPECT_TRUE(w->HelpWindow()->isVisible());
    CWbAsk::SetProgramFolder(QString());
}

QString HelpPage(const char* name) {
    QFile file(QString(KV_HELP_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(WbKeysTest, TheManualNamesTheKeysAndTheStateMessages) {
    MakeWindow(1);
    const QString workbench = HelpPage("workbench.html"), first = HelpPage("index.html");
    ASSERT_FALSE(workbench.isEmpty());
    ASSERT_FALSE(first.isEmpty());
    for (QAction* a : Entries())
        if (!a->shortcut().isEmpty())
            EXPECT_TRUE(workbench.contains(a->shortcut().toString())) << a->shortcut().toString().toStdString();
    for (QAction* menu : w->menuBar()->actions()) {
        const QString alt = QStringLiteral("Alt+") + QKeySequence::mnemonic(menu->text()).toString().right(1);
        EXPECT_TRUE(workbench.contains(alt)) << alt.toStdString();
    }
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    for (short s : {1, 2, 3, 4}) {
        sts.runSts = s;
        const QString text = w->RunStateText(sts);
        ASSERT_FALSE(text.isEmpty()) << s;
        EXPECT_TRUE(workbench.contains(text)) << text.toStdString();
    }
    EXPECT_TRUE(workbench.contains(QStringLiteral("程序暂停于文件")));
    for (const QString& page : {workbench, first}) {
        EXPECT_TRUE(page.contains(QStringLiteral("未找到在线的控制器：")));
        EXPECT_TRUE(page.contains(QStringLiteral("controller-emulator --ip 127.0.0.2")));
        EXPECT_TRUE(page.contains(QStringLiteral("./run.sh")));
    }
    EXPECT_TRUE(workbench.contains(QStringLiteral("调试运行失败：")));
}

} // namespace
