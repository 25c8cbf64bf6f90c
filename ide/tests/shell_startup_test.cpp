// Start-up: the settings handed to the run-time link, the view opened from app.cfg, Shift at start, the
// start window's buttons and the placeholder for a view this build does not hold.
#include "appconfig.h"
#include "menukeys.h"
#include "scriptmainform.h"
#include "shell_testutil.h"
#include "shelltranslations.h"
#include "shellviews.h"
#include "startupdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QToolButton>
#include <QTranslator>

namespace {

// A main view as a workbench library would register it.
class FakeView : public QWidget, public CScptViewParent {
public:
    // Counted in the constructor, so that a second view made by mistake shows even if nobody keeps
    // a pointer to it.
    explicit FakeView(QWidget* parent) : QWidget(parent) { ++created; }
    void InitToolkit(CScptToolkit* tk) override {
        // The base call stores the toolkit pointer that the tests read back; without it just the
        // counter would move.
        CScptViewParent::InitToolkit(tk);
        ++initialised;
    }
    // Static because the views are created by the registered factory, out of the test's reach;
    // SetUp has to reset both counters for each test.
    static int created;
    static int initialised;
};
int FakeView::created = 0;
int FakeView::initialised = 0;

// What the run-time link was given. The -1 values can't be mistaken for a setting, and called
// tells "not reached" from "reached with zeros".
struct InitCall {
    bool called = false;
    int mode = -1, timeout = -1, retries = -1;
};

// Start builds the form with each outside effect replaced by a hook, so a whole start-up runs
// inside the form's constructor without waiting, and the members below record what it did.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty factory takes the registration away. The registry is shared by the whole
        // process, so a view left by another test would be opened here.
        CShellViews::Register(CShellViews::kRunView, {});
        CShellViews::Register(CShellViews::kDebugView, {});
        FakeView::created = FakeView::initialised = 0;
    }
    void TearDown() override {
        // The form goes first, so that the sweep below meets just the windows it left behind.
        form.reset();
        // Works on a copy of the list. The deletes are put off because destroying one window at
        // once could take along another that is still to be visited; windows with a parent are
        // left to that parent.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && !w->parentWidget())
                w->deleteLater();
        QCoreApplication::processEvents();
        CShellViews::Register(CShellViews::kRunView, {});
        CShellViews::Register(CShellViews::kDebugView, {});
    }

    // The form as main builds it, with the app folder of `t`, no waits and the given Shift state.
    void Start(TempToolkit& t, bool shift = false) {
        TStartUpHooks hooks;
        // Adds up the waits instead of making them, which keeps the tests fast and lets the total
        // be checked.
        hooks.pause = [this](int ms) { paused += ms; };
        hooks.makeToolkit = [&t] { return t.get(); };
        hooks.scptInit = [this](CScptRunTime* rt, int mode, int timeout, int retries) {
            // Keeps just whether a run-time object was passed, as the pointer itself is of no use
            // to the checks.
            init = {rt != nullptr, mode, timeout, retries};
            return short(0);
        };
        hooks.shiftHeld = [shift] { return shift; };
        // The hooks must be complete at this point, since the constructor already goes through
        // start-up; when it returns, the outcome can be checked.
        form.reset(new CScriptMainForm(nullptr, hooks));
    }

    // Read from the file, not from the form, so it shows what the next start would find.
    int SavedView(TempToolkit& t) { return appcfg::ReadInt(t.ConfigFile("app.cfg"), appcfg::kAutoEnterView); }

    std::unique_ptr<CScriptMainForm> form;
    InitCall init;
    int paused = 0;
};

// The time-out of 100 belongs to a missing file; with an app.cfg that lacks the key it would be
// 20.
TEST_F(StartUp, WithoutAppCfgTheLinkGetsTheDefaultsAndTheStartWindowShows) {
    TempToolkit t;
    Start(t);
    EXPECT_TRUE(init.called);
    EXPECT_EQ(init.mode, 0);
    EXPECT_EQ(init.timeout, 100);
    EXPECT_EQ(init.retries, 2);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->RunView(), nullptr);
    EXPECT_EQ(form->DebugView(), nullptr);
    EXPECT_EQ(form->windowTitle(), "Tarvex--脚本开发2.3");
    EXPECT_EQ(form->size(), QSize(256, 138));
    EXPECT_EQ(form->AppCfgPath(), t.ConfigFile("app.cfg"));
    EXPECT_EQ(paused, 1300); // the splash sequence's pauses, all of them through the hook
}

TEST_F(StartUp, SplashIsCentredFramelessAndClosesAtTheEnd) {
    TempToolkit t;
    QRect splashGeometry;
    bool frameless = false;
    int firstValue = -1;
    TStartUpHooks hooks;
    // The pauses are the moments when the test gets control while the splash is up, so it is
    // inspected from in here. Once a geometry has been recorded later pauses return at once, which
    // is why the value seen is that of the first.
    hooks.pause = [&](int) {
        if (splashGeometry.isValid())
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<CStartUpDlg*>(w)) {
                splashGeometry = splash->geometry();
                frameless = splash->windowFlags() & Qt::FramelessWindowHint;
                firstValue = splash->value();
            }
        }
    };
    hooks.makeToolkit = [&t] { return t.get(); };
    hooks.scptInit = [](CScptRunTime*, int, int, int) { return short(0); };
    hooks.shiftHeld = [] { return false; };
    form.reset(new CScriptMainForm(nullptr, hooks));
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    ASSERT_TRUE(splashGeometry.isValid());
    EXPECT_EQ(splashGeometry.size(), QSize(417, 180));
    // Centred on the virtual desktop: at 1920 by 1080 the corner lies at (1920 - 417) / 2 = 751
    // and (1080 - 180) / 2 = 450.
    EXPECT_EQ(splashGeometry.topLeft(), QPoint((desktop.width() - 417) / 2, (desktop.height() - 180) / 2));
    EXPECT_TRUE(frameless);
    EXPECT_EQ(firstValue, 0);
    EXPECT_FALSE(form->SplashOpen());
}

// Qt's own texts speak the UI's language once its Chinese translation is loaded.
TEST(StartUpResources, QtsOwnButtonsSpeakChinese) {
    QTranslator* qtTexts = ShellLoadQtTranslations();
    ASSERT_NE(qtTexts, nullptr) << "Qt's Chinese translations (qtbase_zh_CN.qm) are installed";
    // Built after the translator is loaded, because the buttons take their texts when they are
    // created.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    const QString yes = box.button(QDialogButtonBox::Yes)->text();
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    // Removed before the checks, so that a failure can't leave later tests with translated texts;
    // the two strings are copies and stay as they were.
    QCoreApplication::removeTranslator(qtTexts);
    delete qtTexts;
    EXPECT_TRUE(yes.contains(QStringLiteral("是"))) << yes.toStdString();
    EXPECT_TRUE(cancel.contains(QStringLiteral("取消"))) << cancel.toStdString();
}

TEST(StartUpResources, ApplicationStyleSheetAndPicturesAreThere) {
    QFile css(":css/default-windows.css"); // the very name the entry point opens
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    EXPECT_FALSE(css.readAll().isEmpty());
    for (const char* picture :
         {":/CScriptMainForm/appIco", ":/CScriptMainForm/appRunView", ":/CScriptMainForm/appDbgView",
          ":/images/imgLoad", ":/images/logClr", ":/images/logCopy", ":/CScriptMainForm/childWnd"})
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture;
}

TEST_F(StartUp, ClickOnRunOpensTheRunViewAndRemembersIt) {
    TempToolkit t;
    // Registered before the form is built, so that the button finds a real view and not the
    // placeholder.
    CShellViews::RegisterClass<FakeView>(CShellViews::kRunView);
    Start(t);
    auto* run = Child<QToolButton>(form.get(), "btnRunView");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), "运行");
    EXPECT_EQ(run->size(), QSize(118, 98));
    // One click has four effects, checked below: the choice is saved as 1, the view is created
    // once and given the toolkit, it is shown, and the start window hides.
    run->click();
    EXPECT_EQ(SavedView(t), 1);
    ASSERT_NE(form->RunView(), nullptr);
    EXPECT_EQ(FakeView::created, 1);
    EXPECT_EQ(FakeView::initialised, 1);
    // RunView hands out a plain widget, so the cast is needed to reach the toolkit member that
    // comes from the other base.
    EXPECT_EQ(dynamic_cast<FakeView*>(form->RunView())->toolkit, t.get());
    EXPECT_TRUE(form->RunView()->isVisible());
    EXPECT_FALSE(form->isVisible());
}

// The start-up settings are stored whatever the folder's name: in Chinese, with ø, with spaces.
class StartUpNames : public StartUp, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartUpNames, ChoiceIsStoredAndTheViewOpens) {
    TempToolkit t(QString::fromUtf8(GetParam()));
    // Collects message boxes; an empty list afterwards means that no failure to store the choice
    // was reported.
    MsgBoxAnswer boxes(QMessageBox::Ok);
    CShellViews::RegisterClass<FakeView>(CShellViews::kDebugView);
    // A stored 0 opens no view, so the start window appears and there is a button to click.
    WriteAll(t.ConfigFile("app.cfg"), "[AppConfig]\nAutoEnterView=0\n");
    Start(t);
    auto* debug = Child<QToolButton>(form.get(), "btnDebugView");
    ASSERT_NE(debug, nullptr);
    debug->click();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_EQ(SavedView(t), 2);
    ASSERT_NE(form->DebugView(), nullptr);
    EXPECT_TRUE(form->DebugView()->isVisible());
}

// The last name contains a slash and so tests a nested folder with both scripts in one path.
INSTANTIATE_TEST_SUITE_P(Folders, StartUpNames,
                         ::testing::Values("app", "用户脚本", "bjørn", "my app", "用户 bjørn/工程 ø"));

// The time-out of 5 is raised to 20 and the absent retries to 2, while the mode goes through as
// written.
TEST_F(StartUp, ShortTimeOutAndMissingRetriesAreRaised) {
    TempToolkit t;
    WriteAll(t.ConfigFile("app.cfg"), "[AppConfig]\nDevCommTimeOut=5\nRuntimeMode=1\n");
    Start(t);
    EXPECT_EQ(init.mode, 1);
    EXPECT_EQ(init.timeout, 20);
    EXPECT_EQ(init.retries, 2);
}

TEST_F(StartUp, SavedChoiceTwoOpensTheWorkbenchAndTheSplashRunsToTheEnd) {
    TempToolkit t;
    WriteAll(t.ConfigFile("app.cfg"), "[AppConfig]\nAutoEnterView=2\n");
    CShellViews::RegisterClass<FakeView>(CShellViews::kDebugView);
    Start(t);
    ASSERT_NE(form->DebugView(), nullptr);
    EXPECT_TRUE(form->DebugView()->isVisible());
    EXPECT_EQ(form->RunView(), nullptr);
    EXPECT_FALSE(form->isVisible());
    // The steps are recorded in order. A view opened straight from the saved choice must not cut
    // the sequence short before 100.
    EXPECT_EQ(form->SplashProgress(), QList<int>({15, 42, 50, 80, 90, 100}));
    EXPECT_FALSE(form->SplashOpen());
    EXPECT_EQ(SavedView(t), 2);
}

// 7 names no view, so the start window is shown as for 0, yet the number in the file is kept and
// not reset.
TEST_F(StartUp, UnknownChoiceShowsTheStartWindowAndIsWrittenBack) {
    TempToolkit t;
    WriteAll(t.ConfigFile("app.cfg"), "[AppConfig]\nAutoEnterView=7\n");
    Start(t);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(SavedView(t), 7);
}

// Shift overrules a saved 2 and also stores 0, so the next start without Shift shows the start
// window too.
TEST_F(StartUp, ShiftShowsTheStartWindowAndForgetsTheChoice) {
    TempToolkit t;
    WriteAll(t.ConfigFile("app.cfg"), "[AppConfig]\nAutoEnterView=2\n");
    Start(t, true);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->DebugView(), nullptr);
    EXPECT_EQ(SavedView(t), 0);
}

// Unlike the buttons, the menu entry opens a view without saving the choice and without hiding the
// start window.
TEST_F(StartUp, MenuEntryOpensAViewOnceAndLeavesTheChoiceAlone) {
    TempToolkit t;
    CShellViews::RegisterClass<FakeView>(CShellViews::kRunView);
    Start(t);
    QAction* autoRun = form->findChild<QAction*>("actionAutoRun");
    ASSERT_NE(autoRun, nullptr);
    EXPECT_EQ(WithoutMnemonic(autoRun->text()), "自动进入运动");
    autoRun->trigger();
    QWidget* first = form->RunView();
    ASSERT_NE(first, nullptr);
    // Hidden on purpose: if the second trigger showed the view again, the visibility check below
    // would catch it.
    first->hide();
    autoRun->trigger();
    EXPECT_EQ(form->RunView(), first);
    EXPECT_EQ(FakeView::created, 1);
    EXPECT_FALSE(first->isVisible()); // an existing view is neither shown nor raised again
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(SavedView(t), 0);
}

TEST_F(StartUp, MenuHoldsTheEntriesInOrder) {
    TempToolkit t;
    Start(t);
    auto* menu = form->findChild<QMenu*>("menuSettings");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "设置(&S)");
    QStringList texts, keys;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QString("-") : WithoutMnemonic(a->text()));
        // Separators have no key, so the list of keys is shorter than the list of texts.
        if (!a->isSeparator())
            keys << QKeySequence::mnemonic(a->text()).toString();
    }
    EXPECT_EQ(texts, QStringList({"自动进入运动", "自动进入调试", "-", "关于", "-", "退出"}));
    EXPECT_EQ(keys, QStringList({"Alt+R", "Alt+D", "Alt+A", "Alt+X"})) << "each entry has a key of its own";
    form->findChild<QAction*>("actionExit")->trigger();
    EXPECT_FALSE(form->isVisible());
}

// SetUp has cleared both registrations, so the debug button has no factory to call. The
// placeholder still counts as the opened view: it gets the toolkit and the choice is saved as 2.
TEST_F(StartUp, ViewWithoutALibraryIsAPlaceholderHoldingTheToolkit) {
    TempToolkit t;
    Start(t);
    Child<QToolButton>(form.get(), "btnDebugView")->click();
    auto* placeholder = dynamic_cast<CShellPlaceholderView*>(form->DebugView());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->Which(), CShellViews::kDebugView);
    EXPECT_EQ(placeholder->toolkit, t.get());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(SavedView(t), 2);
}

TEST_F(StartUp, FactoryThatMakesNothingFallsBackToThePlaceholder) {
    // A factory that is registered but returns a null widget. IsRegistered looks at the
    // registration alone, so it still says true.
    CShellViews::Register(CShellViews::kRunView, [] { return TShellView{}; });
    EXPECT_TRUE(CShellViews::IsRegistered(CShellViews::kRunView));
    TShellView v = CShellViews::Create(CShellViews::kRunView);
    ASSERT_NE(v.widget, nullptr);
    EXPECT_NE(dynamic_cast<CShellPlaceholderView*>(v.widget), nullptr);
    EXPECT_EQ(v.widget->windowTitle(), "Tarvex--运行");
    // Create hands the widget over to its caller, and this one has no parent that would delete it.
    delete v.widget;
    CShellViews::Register(CShellViews::kRunView, {});
    EXPECT_FALSE(CShellViews::IsRegistered(CShellViews::kRunView));
}

TEST_F(StartUp, StartWindowPaintsBothButtons) {
    TempToolkit t;
    Start(t);
    const QImage shot = form->grab().toImage();
    // On a high-density screen the picture has more pixels than the window has units, hence the
    // factor.
    EXPECT_EQ(shot.size(), form->size() * shot.devicePixelRatio());
    // Takes every fourth pixel along the middle row, where both buttons lie; at a ratio of 1 that
    // is 64 samples over a width of 256.
    QSet<QRgb> colours;
    for (int x = 0; x < shot.width(); x += 4)
        colours.insert(shot.pixel(x, shot.height() / 2));
    EXPECT_GT(colours.size(), 3); // icons and frames, not a blank window
    // With this environment variable set to a path, the picture is saved there to be looked at;
    // unset, nothing is written.
    const QString to = qEnvironmentVariable("KV_SHELL_GRAB");
    if (!to.isEmpty())
        shot.save(to);
}

} // namespace
