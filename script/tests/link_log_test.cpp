// The log hub's signals and texts, the environment's folders and app.prm, and the toolkit bundle.
#include "log.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "scptviewparent.h"
#include "uiassistparent.h"
#include "vyl_ziv20.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

// Takes the log's signals through string-form connections, as the IDE's views do.
class LogRecorder : public QObject {
    Q_OBJECT
public:
    explicit LogRecorder(CLog* log) {
        // String-form connections are matched at run time: a signature that does not fit gives a
        // warning and no connection, and the lists below would stay empty. Log and recorder live
        // in one thread, so a slot has run before the emitting call returns.
        connect(log, SIGNAL(LogOutput(int, QString)), this, SLOT(OnLog(int, QString)));
        connect(log, SIGNAL(MsgOutput(QString)), this, SLOT(OnMsg(QString)));
    }
    // Level and text of each line, in the order they were emitted.
    QList<QPair<int, QString>> logs;
    QStringList msgs;

public slots:
    void OnLog(int level, QString text) { logs.append({level, text}); }
    void OnMsg(QString text) { msgs.append(text); }
};

namespace {

struct DescCase {
    int code;
    const char* text; // UTF-8
};

TEST(LinkLog, ErrorTextsComeFromTheOwnTableAndTheControllerLibrary) {
    // The empty texts probe the edges of the tables: 67 follows the last run-time text tested
    // here, 250 and 10000 lie just outside the library's range of 251 to 9999, and 20080 follows
    // 20079.
    const DescCase cases[] = {
        {-1, "控制器通讯错误"},
        {6, "控制器未连接"},
        {66, "运行错误：下载过程，周期任务执行出错"},
        {500, "VYL_BufSHIOGateOn:句柄错误"}, // the controller library's range
        {20073, "搜索控制器"},
        {20079, "user: user variable rw error"},
        {0, ""},
        {1, ""},
        {67, ""},
        {250, ""},
        {10000, ""},
        {20080, ""},
        {20081, ""},
        {-2, ""},
    };
    for (const DescCase& c : cases)
        EXPECT_EQ(CLog::GetErrDesc(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST(LinkLog, ControllerLibraryCodesReadTheirGbkText) {
    // Counts the codes that have a text. Without it the loop would also pass if the library
    // described nothing and both sides were empty for each code.
    int described = 0;
    for (int code = 251; code <= 9999; ++code) {
        // Cleared for every code, so a code the library writes no text for reads as empty and not
        // as the text of the code before it.
        char raw[128] = {};
        VYL_GetErrDesc(int16_t(code), raw);
        // The library writes GBK bytes, so the expected text is decoded the same way before it is
        // compared with the Unicode result.
        const QString expected = QTextCodec::codecForName("GBK")->toUnicode(raw);
        described += expected.isEmpty() ? 0 : 1;
        ASSERT_EQ(CLog::GetErrDesc(code), expected) << code;
    }
    EXPECT_GT(described, 10);
}

TEST(LinkLog, AddLogOverloadsEmitTheirLevels) {
    CLog log;
    LogRecorder spy(&log);
    log.AddLog(QString("plain"));
    // The bool overload turns true into level 2 and false into level 0, while the int overload
    // further down passes its 7 through unchanged.
    log.AddLog(true, QString("bad"));
    log.AddLog(false, QString("good"));
    log.AddLog(7, QString("seven"));
    ASSERT_EQ(spy.logs.size(), 4);
    const int levels[] = {0, 2, 0, 7};
    const char* texts[] = {"plain", "bad", "good", "seven"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(spy.logs[i].first, levels[i]);
        EXPECT_EQ(spy.logs[i].second, QString(texts[i]));
    }
}

TEST(LinkLog, LineWithCodeZeroCarriesOnlyTheNumber) {
    CLog log;
    LogRecorder spy(&log);
    // A line with a code goes out at level 2 even when the code is 0. The number is added in angle
    // brackets, followed by the code's description, which is empty for 0.
    log.AddLog(QString::fromUtf8("下载"), 0);
    log.AddLog(QString::fromUtf8("下载"), 6);
    ASSERT_EQ(spy.logs.size(), 2);
    EXPECT_EQ(spy.logs[0].first, 2);
    EXPECT_EQ(spy.logs[0].second, QString::fromUtf8("下载<0>"));
    EXPECT_EQ(spy.logs[1].first, 2);
    EXPECT_EQ(spy.logs[1].second, QString::fromUtf8("下载<6>控制器未连接"));
}

TEST(LinkLog, OutputLinesGoToMsgOutput) {
    CLog log;
    LogRecorder spy(&log);
    log.AddOutput(QString("hello"));
    log.AddOutput(QString("load"), 20074);
    ASSERT_EQ(spy.msgs.size(), 2);
    // Output lines use a signal of their own and must not show up among the log lines as well.
    EXPECT_TRUE(spy.logs.isEmpty());
    EXPECT_EQ(spy.msgs[0], QString("hello"));
    EXPECT_EQ(spy.msgs[1], QString::fromUtf8("load<20074>连接到控制器"));
}

TEST(LinkLog, TimeTextIsTheLocalTextDate) {
    const qint64 ms = 1700000000123;
    // The expected text is computed with the same local conversion, so the test does not depend on
    // the time zone of the machine.
    EXPECT_EQ(CLog::TimeText(ms), QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::TextDate));
}

TEST(LinkEnv, InitBuildsTheFoldersAndCreatesSmDiskOnce) {
    QTemporaryDir root, user;
    ASSERT_TRUE(root.isValid() && user.isValid());
    // Must be set before InitAt, which derives the disk folder from it. The application root and
    // the user folder are separate here, so a disk created under the wrong one is noticed.
    qputenv("XDG_DATA_HOME", user.path().toUtf8());
    CScptEnv env;
    EXPECT_EQ(env.InitAt(root.path()), 0);
    EXPECT_EQ(env.appDir, root.path() + "/");
    EXPECT_EQ(env.configDir, root.path() + "/config/");
    EXPECT_EQ(env.tempDir, root.path() + "/temp/");
    EXPECT_EQ(env.shareDir, env.appDir);
    // The disk is the user's, the one the run-time library in this process uses too.
    EXPECT_EQ(env.smDiskDir, user.path() + "/korvane/SmDisk/");
    EXPECT_TRUE(QDir(env.smDiskDir).exists());
    // InitAt only names the config and temp folders; the disk folder is the one it creates.
    EXPECT_FALSE(QDir(env.configDir).exists());
    EXPECT_FALSE(QDir(env.tempDir).exists());

    // A marker file: the second InitAt on the same folders must find the disk and leave its
    // content in place.
    QFile keep(env.smDiskDir + "keep.bin");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("x");
    keep.close();
    CScptEnv again;
    EXPECT_EQ(again.InitAt(root.path()), 0);
    EXPECT_TRUE(QFile::exists(env.smDiskDir + "keep.bin"));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/SmDisk"));
    // The environment belongs to the whole process, so the folder used by the other tests is put
    // back.
    qputenv("XDG_DATA_HOME", QByteArray(KV_TEST_USER_DIRS) + "/data");
}

TEST(LinkEnv, MissingAppPrmLeavesTheValueAlone) {
    QTemporaryDir root;
    CScptEnv env;
    env.InitAt(root.path());
    QString value = "before";
    // A missing file counts as success, and the caller's value acts as the default. This differs
    // from a missing key in an existing file, which empties the value.
    EXPECT_EQ(env.GetAppData("Group", "Key", &value), 0);
    EXPECT_EQ(value, QString("before"));
    EXPECT_EQ(env.GetAppData("Key", &value), 0);
    EXPECT_EQ(value, QString("before"));
}

TEST(LinkEnv, SetAppDataWritesGroupsAndMissingKeysReadEmpty) {
    QTemporaryDir root;
    // InitAt does not create the config folder, so the test makes it before anything is stored.
    QDir(root.path()).mkpath("config");
    CScptEnv env;
    env.InitAt(root.path());
    EXPECT_EQ(env.SetAppData("LastPrj", "/tmp/a.prj"), 0);
    EXPECT_EQ(env.SetAppData("Tools", "Editor", QString::fromUtf8("编辑")), 0);
    QString value = "x";
    env.GetAppData("LastPrj", &value);
    EXPECT_EQ(value, QString("/tmp/a.prj"));
    // The form without a group stores under "AppConfig", so both ways of reading must find the
    // same value.
    env.GetAppData("AppConfig", "LastPrj", &value);
    EXPECT_EQ(value, QString("/tmp/a.prj"));
    env.GetAppData("Tools", "Editor", &value);
    EXPECT_EQ(value, QString::fromUtf8("编辑"));
    env.GetAppData("Tools", "Missing", &value);
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(QFile::exists(env.configDir + "app.prm"));
}

TEST(LinkEnv, SetAppDataThatCannotBeStoredAnswersAnError) {
    QTemporaryDir root;
    CScptEnv env;
    env.InitAt(root.path());
    // A plain file in the folder's place makes the write fail even for a user whom permissions
    // would not stop.
    QFile blocker(root.path() + "/config"); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NE(env.SetAppData("Key", "value"), 0);
    QString value = "before";
    // The failed write left no app.prm behind, so reading behaves as for a missing file and keeps
    // the value.
    env.GetAppData("Key", &value);
    EXPECT_EQ(value, QString("before"));
}

TEST(LinkToolkit, InitCreatesTheThreeServices) {
    CScptToolkit kit;
    // The three services are null until Init has run, so a caller must not use them earlier.
    EXPECT_EQ(kit.runTime, nullptr);
    EXPECT_EQ(kit.env, nullptr);
    EXPECT_EQ(kit.log, nullptr);
    EXPECT_EQ(kit.Init(), 0);
    ASSERT_NE(kit.runTime, nullptr);
    ASSERT_NE(kit.env, nullptr);
    ASSERT_NE(kit.log, nullptr);
    EXPECT_TRUE(kit.env->appDir.endsWith('/'));
    EXPECT_TRUE(QDir(kit.env->smDiskDir).exists());
    EXPECT_EQ(kit.runTime->Scpt_IsConnectOk(), 0);
    // Not initialised yet: the run-time link answers "not ready".
    EXPECT_EQ(kit.runTime->Scpt_Run(0), 6);
    // Copying the bundle copies its pointers, so both bundles share one log.
    CScptToolkit copy = kit;
    EXPECT_EQ(copy.log, kit.log);
}

TEST(LinkToolkit, ViewParentKeepsTheToolkitAndUiAssistAnswersZero) {
    CScptToolkit kit;
    CScptViewParent view;
    EXPECT_EQ(view.toolkit, nullptr);
    view.InitToolkit(&kit);
    EXPECT_EQ(view.toolkit, &kit);
    CUiAssistParent ui;
    QString value = "kept";
    // The style call answers 0 without touching the value passed by reference.
    EXPECT_EQ(ui.GetStyle("g", "n", value), 0);
    EXPECT_EQ(value, QString("kept"));
    EXPECT_EQ(ui.SetStyle("g", "n", "v"), 0);
    EXPECT_EQ(ui.LoadConfig("none"), 0);
    EXPECT_EQ(ui.SaveConfig("none"), 0);
}

} // namespace

#include "link_log_test.moc"
