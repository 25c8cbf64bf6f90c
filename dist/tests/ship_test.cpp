// The files Korvane ships are found and read by the views that use them, and every resource the code names
// exists and draws.
#include "examplebswdlg.h"
#include "helpwindow.h"
#include "log.h"
#include "prjcfgrecords.h"
#include "scptenv.h"
#include "scptprjtaskedit.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scptsyntaxbsw.h"
#include "scpttoolkit.h"
#include "scptviewdebug.h"
#include "shellseam.h"
#include "ship_testutil.h"
#include "toolsviewerrcode.h"
#include "toolsviewparent.h"
#include "wbask.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <cstring>
#include <gtest/gtest.h>

// Checks the installed application folder through the classes that read it: error codes, syntax
// list, examples, layouts, manual pages and icons. Most tests use a fixture that copies the staged
// folder to a temporary one and points the toolkit there, so projects and layouts can be written
// without changing the stage. The resource test instead scans the source tree for resource names,
// after calling this function to register the workbench's resources. Many tests count what they
// looked at and require a minimum, because a loop over an empty set would otherwise pass.
void WorkbenchInitResources();

namespace {

// Takes the URLs the desktop would open.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, which is why the class needs Q_OBJECT and the
    // moc include at the end.
    void Open(const QUrl& url) { urls << url; }
};

class ShippedFiles : public ::testing::Test {
protected:
    // The folder is declared first and so destroyed last, after the objects that work in it. In
    // the same way tk, which holds pointers to env, log and rt, goes before them.
    QTemporaryDir app;
    CScptEnv env;
    CLog log;
    CScptRunTime rt;
    CScptToolkit tk;

    void SetUp() override {
        ASSERT_TRUE(app.isValid());
        ASSERT_TRUE(CopyTree(KV_APP_STAGE, app.path()));
        env.InitAt(app.path());
        tk.env = &env;
        tk.log = &log;
        tk.runTime = &rt;
    }
};

} // namespace

TEST_F(ShippedFiles, ErrorCodeViewShowsEveryCodeWithItsCategory) {
    CToolsViewErrCode view(nullptr);
    view.Init(&tk);
    ASSERT_TRUE(view.isEnabled());
    struct Case {
        int code;
        const char* category;
    };
    // One code for each category. 21 and 20061 are the first codes of their ranges in the header
    // generator, so a bound that is off by one shows the neighbouring category.
    const Case cases[] = {{13, "脚本运行"}, {21, "轴运动"}, {1001, "控制器库"}, {10046, "控制器"}, {20061, "上位机"}};
    for (const Case& c : cases) {
        view.codeSpin->setValue(c.code);
        EXPECT_EQ(view.categoryEdit->text(), QString::fromUtf8(c.category)) << c.code;
        EXPECT_FALSE(view.descEdit->text().isEmpty()) << c.code;
    }
    view.codeSpin->setValue(13);
    EXPECT_EQ(view.descEdit->text(), CLog::GetErrDesc(13));
    // Every code the script tools describe is there, with the tools' own text after the category.
    int described = 0;
    for (int code = 1; code <= 32767; ++code) {
        // The generator also runs simplified() on the text to keep it on one line, so the
        // comparison needs the same treatment.
        const QString text = CLog::GetErrDesc(code).simplified();
        if (text.isEmpty())
            continue;
        ++described;
        ASSERT_TRUE(view.errTexts.contains(code)) << code;
        EXPECT_TRUE(view.errTexts.value(code).endsWith(":" + text)) << code;
    }
    // Without this count the loop would pass with an empty table, as codes without a text are
    // skipped.
    EXPECT_GT(described, 400);
}

TEST_F(ShippedFiles, SyntaxBrowserListsTheLibraryWithDescriptions) {
    CScptSyntaxBsw browser(nullptr);
    browser.LoadSyntaxFile(env.appDir + "template/syntax.tmp");
    ASSERT_GE(browser.Names().size(), 40);
    EXPECT_EQ(browser.ItemList()->count(), browser.Names().size());
    // indexOf with a regular expression matches the whole entry, so the pattern needs the trailing
    // .* to take in the arguments.
    const int at = browser.Names().indexOf(QRegularExpression("^mc\\.moveabs\\(.*"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(browser.Texts().at(at).contains("\r\n")) << "its further lines are joined";
    for (const QString& text : browser.Texts())
        EXPECT_FALSE(text.trimmed().isEmpty());
}

TEST_F(ShippedFiles, ExampleBrowserListsSixExamplesThatExist) {
    CExampleBswDlg dlg(nullptr);
    dlg.InitUi(&tk);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("例程浏览"));
    auto* list = dlg.findChild<QListWidget*>("listExamples");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 6);
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_FALSE(list->item(row)->text().isEmpty());
        // A fresh dialog for each row keeps one choice from affecting the next.
        CExampleBswDlg pick(nullptr);
        pick.InitUi(&tk);
        pick.findChild<QListWidget*>("listExamples")->setCurrentRow(row);
        pick.SaveClicked();
        QString file;
        pick.GetPrjFile(file);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        CScptProject project;
        EXPECT_EQ(project.PrjLoad(file), 0) << file.toStdString();
        EXPECT_FALSE(project.sorList->isEmpty());
        // Examples bring their own controller configuration, unlike the new project in the next
        // test.
        EXPECT_TRUE(QFileInfo::exists(project.prjStorePath + "config/mc.cfg"));
    }
}

// A new user's first build: a project made from the property form, with the shipped template and no
// controller configuration of its own, builds with the application's default one.
TEST_F(ShippedFiles, FreshInstallationBuildsANewProject) {
    ASSERT_TRUE(QFileInfo::exists(app.path() + "/config/mc.cfg"));
    TPrjMcCfg shipped, factory;
    ASSERT_EQ(ReadMcCfg(app.path() + "/config/mc.cfg", &shipped), 0);
    PrjMcCfgFactoryDefault(&factory);
    // Comparing the whole record also covers fields that this test does not name.
    EXPECT_EQ(std::memcmp(&shipped, &factory, sizeof shipped), 0)
        << "the shipped file holds the factory values";

    // The folder is set for the whole process, not for this project, so it is cleared again at the
    // end.
    PrjSetAppFolder(app.path());
    // Stands in for the user at the property form: it types the name, presses the commit button
    // and hands back the dialog's result, so no modal loop waits for input.
    CScptProject::SetModalRunner([](QDialog* dlg) {
        dlg->findChild<QLineEdit*>("editPrjName")->setText("first");
        dlg->findChild<QPushButton*>("btnCommit")->click();
        return dlg->result();
    });
    CScptProject project;
    // The result is kept and checked after the runner is removed. An ASSERT leaves the test at
    // once, and the runner would otherwise stay set for later tests.
    const short made = project.PrjNew(app.path() + "/project", &project);
    CScptProject::SetModalRunner(nullptr);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(project.PrjAddFile(app.path() + "/template/main.sc", 1), 0);
    // Shows that the build below can't be using a configuration from the project itself.
    EXPECT_FALSE(QFileInfo::exists(project.prjStorePath + "config/mc.cfg"));
    QString text;
    EXPECT_EQ(project.BuildMe(&text, &tk, 0), 0);
    EXPECT_TRUE(QFileInfo(project.BinFilePath()).size() > 0);
    PrjSetAppFolder(QString());
}

TEST_F(ShippedFiles, DefaultLayoutBringsBackClosedToolViews) {
    rt.Scpt_Init(1, 50, 1);
    auto* w = new CScptViewDebug(nullptr);
    w->InitToolkit(&tk);
    CToolsViewParent* shown = nullptr;
    // There is no break, so the last visible view is taken; any visible one would do.
    for (CToolsViewParent* view : w->ToolViews())
        if (w->DockLayout()->IsSectionVisible(view->section))
            shown = view;
    ASSERT_NE(shown, nullptr) << "the default layout shows tool views";
    w->DockLayout()->HideSection(shown->section);
    ASSERT_FALSE(w->DockLayout()->IsSectionVisible(shown->section));
    w->DefaultLayouts();
    EXPECT_TRUE(w->DockLayout()->IsSectionVisible(shown->section));
    delete w;
}

// The manual opens in Korvane's own window, never handed to a desktop viewer that may not exist.
TEST_F(ShippedFiles, HelpOpensTheManualInKorvanesOwnWindow) {
    CUrlCatcher catcher;
    // From here on file URLs sent to the desktop end up in the catcher, so its empty list at the
    // end shows that none were.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    CWbAsk::SetProgramFolder(app.path());
    rt.Scpt_Init(1, 50, 1);
    auto* w = new CScptViewDebug(nullptr);
    w->InitToolkit(&tk);
    w->OnHelp();
    ASSERT_NE(w->HelpWindow(), nullptr);
    EXPECT_TRUE(w->HelpWindow()->isVisible());
    QTextBrowser* browser = w->HelpWindow()->Browser();
    // Kept as a plain path because the browser moves to another page below and is deleted with the
    // window before the file is read.
    const QString page = browser->source().toLocalFile();
    EXPECT_TRUE(page.endsWith("help/index.html"));
    EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty());
    browser->setSource(browser->source().resolved(QUrl("workbench.html"))); // a link of the contents page
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("help/workbench.html"));
    EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty());
    w->OnHelp(); // again: the same window
    EXPECT_EQ(w->findChildren<CHelpWindow*>().size(), 1);
    delete w;
    CWbAsk::SetProgramFolder(QString());
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(catcher.urls.isEmpty());
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* link : {"workbench.html", "language.html", "library.html", "tools.html"}) {
        EXPECT_TRUE(html.contains(link)) << link;
        EXPECT_TRUE(QFileInfo::exists(app.path() + "/help/" + link)) << link;
    }
}

// A manual page that links or shows a file the installation lacks would greet the user with a blank.
TEST_F(ShippedFiles, EveryFileAHelpPageNamesIsShipped) {
    // The name may hold neither # nor a colon and must run up to the closing quote. "style.css" is
    // captured, while "page.html#top" and any address with a scheme are passed over.
    const QRegularExpression named("(?:href|src)=\"([^\"#:]+)\"");
    const QDir help(app.path() + "/help");
    int links = 0;
    for (const QString& name : help.entryList({"*.html"}, QDir::Files)) {
        QFile page(help.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        // links goes up in the loop header, so it counts the names found on all pages together.
        for (auto it = named.globalMatch(html); it.hasNext(); ++links) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile())
                << name.toStdString() << " -> " << target.toStdString();
        }
    }
    EXPECT_GT(links, 20);
    EXPECT_TRUE(QFileInfo(help.filePath("workbench.png")).size() > 0);
}

TEST(ShippedResources, EveryResourceTheCodeNamesExists) {
    // Resource paths can be found only once their data is registered, so both calls come before
    // the scan.
    ShellInitResources();
    WorkbenchInitResources();
    // Matches a quoted string that starts with a colon, an optional slash and a letter, and has no
    // spaces: ":/img/open.png" is taken, ": text" is not.
    const QRegularExpression literal("\"(:/?[A-Za-z][^\"\\s]*)\"");
    int named = 0;
    for (const char* folder : {"ide", "script"}) {
        QDirIterator it(QStringLiteral(KV_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Test sources may name resources that are missing on purpose or made up, so they are
            // left out.
            if (path.contains("/tests/"))
                continue;
            QFile source(path);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            auto matches = literal.globalMatch(QString::fromUtf8(source.readAll()));
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                if (name.endsWith('/')) // a prefix the code completes: its users are checked below
                    continue;
                ++named;
                EXPECT_TRUE(QFile::exists(name)) << name.toStdString() << " named in " << path.toStdString();
                // A style sheet has nothing to draw, so for .css names existence is the whole
                // check.
                if (!name.endsWith(".css")) {
                    EXPECT_FALSE(QIcon(name).pixmap(16).isNull()) << name.toStdString() << " does not draw";
                }
            }
        }
    }
    EXPECT_GT(named, 50);
}

TEST_F(ShippedFiles, EveryWorkbenchActionIconDraws) {
    rt.Scpt_Init(1, 50, 1);
    auto* w = new CScptViewDebug(nullptr);
    w->InitToolkit(&tk);
    int withIcon = 0;
    for (QAction* act : w->findChildren<QAction*>()) {
        // Actions without an icon are allowed; the count below makes sure enough of them have one.
        if (act->icon().isNull())
            continue;
        ++withIcon;
        // An icon made from a file name can be non-null although the file is missing or
        // unreadable, so the test asks for real pixels.
        EXPECT_FALSE(act->icon().pixmap(22).isNull()) << act->text().toStdString();
    }
    delete w;
    EXPECT_GT(withIcon, 20);
}

TEST_F(ShippedFiles, TaskEditorRowsCarryTheTaskIcon) {
    CScptProject project;
    PrjTaskDefaults(project.task, project.exTask);
    CScptPrjTaskEdit edit(nullptr);
    edit.InitTasks(&project);
    auto* list = edit.findChild<QListView*>("listViewTask");
    ASSERT_NE(list, nullptr);
    // The cast gives null for any other model class, and item(), used below, exists only on
    // QStandardItemModel.
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    // The editor must show one row for each task, so the icon loop below covers them all.
    ASSERT_EQ(model->rowCount(), kPrjTaskCount);
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_FALSE(model->item(row)->icon().pixmap(16).isNull()) << row;
}

#include "ship_test.moc"
