// Download, run and debug commands of the project against an emulated controller whose script run-time the
// test plays by hand: the packets that reach the controller, the configuration commands sent once per
// change, and load errors reported at their source line.
#include "kvtest/connect.h"
#include <QFileInfo>
#include <cstring>

#include "link_fixture.h"
#include "log.h"
#include "project_testutil.h"
#include "scptenv.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

using namespace prjtest;

namespace {

// Drives a project's download, run, breakpoint and watch commands through a CScptRunTime linked to
// an emulated controller, and checks the request frames that arrive there. The fixture builds two
// ten-line sources into one combined script and then clears the frames, so a test sees what its
// own commands sent. Respond scripts the controller's replies, and output gathers the messages the
// log emits. Expected lines come from Marker, which finds a source's "//name" line in the combined
// script, so source line n lies at marker + n. The flags taskCfgSent and mcCfgSent carry state
// from one download to the next.
constexpr uint8_t kRead = 6, kWrite = 7;

// Run-control sub-code and first parameter of a class-5 request.
struct RunCtl {
    int sub;
    int32_t p1;
};

class DownloadTest : public LinkEmuTest {
protected:
    QTemporaryDir root;
    AppFolderScope app;
    CScptEnv env;
    CLog log;
    CScptRunTime rt;
    // Holds plain pointers to env, log and rt, which are declared before it and so are destroyed
    // after it.
    CScptToolkit tk;
    CScptProject p;
    QStringList output;

    // Whether the PC-side run-time pre-compiles the script (the compile link).
    virtual bool WithCompile() const { return false; }

    void SetUp() override {
        LinkEmuTest::SetUp();
        env.InitAt(app.Path());
        tk.env = &env;
        tk.log = &log;
        tk.runTime = &rt;
        QObject::connect(&log, &CLog::MsgOutput, [this](const QString& text) { output << text; });
        // Settled before Scpt_Init. gtest calls SetUp on the finished object, so the override in
        // PreCompileTest is the one reached here.
        if (!WithCompile())
            rt.Scpt_DisableSim(1);
        ASSERT_EQ(rt.Scpt_Init(0, kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));

        p.prjPath = root.path();
        p.prjName = "demo";
        ASSERT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
        TPrjMcCfg mc;
        PrjMcCfgFactoryDefault(&mc);
        ASSERT_EQ(WriteMcCfg(p.prjStorePath + "config/mc.cfg", &mc), 0);
        QByteArray ten;
        // Line n assigns n to vn and ends in a newline, so the valid editor rows of both sources
        // are 0 to 9.
        for (int i = 1; i <= 10; ++i)
            ten += "v" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
        WriteBytes(p.prjStorePath + "a.sc", ten);
        WriteBytes(p.prjStorePath + "b.sc", ten);
        *p.sorList = QStringList({"a.sc", "b.sc"});
        ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
        // Drops whatever connecting and building sent, so that index 0 is the first frame of the
        // command under test.
        ClearFrames();
    }

    // Picks frames that start with 5, 0 and have at least 8 bytes, because the first parameter
    // takes bytes 4 to 7. The 4-byte run, pause and break commands are therefore left out: an
    // empty result does not mean that nothing was sent.
    std::vector<RunCtl> RunControls() {
        std::vector<RunCtl> out;
        for (const UserFrame& f : Frames())
            if (f.bytes.size() >= 8 && f.bytes[0] == 5 && f.bytes[1] == 0)
                out.push_back({f.bytes[2], int32_t(Le(f.bytes, 4, 4))});
        return out;
    }

    // Counts lines from 1 and matches the whole line. A missing marker gives -1 + 1 = 0, which a
    // caller has to rule out before adding a source line to it.
    int Marker(const char* name) { return FileBytes(p.BinFilePath()).split('\n').indexOf(name) + 1; }
};

TEST_F(DownloadTest, SendsTheScriptInBlocksLoadsItAndTellsTheConfigurationOnce) {
    const QByteArray bin = FileBytes(p.BinFilePath());
    ASSERT_EQ(p.Download(nullptr, &tk), 0);
    const auto frames = Frames();
    // start, data blocks of at most 1000 bytes, end, load, task configuration, controller configuration.
    const int blocks = (bin.size() + 999) / 1000;
    // The block count is rounded up: 1000 bytes make one block, 1001 make two. The other five
    // frames are start, end, load and the two configurations.
    ASSERT_EQ(int(frames.size()), blocks + 5);
    EXPECT_EQ(frames[0].type, kWrite);
    // The third byte tells the steps of the transfer apart: 0 starts it and names the file, 1
    // carries data, 2 ends it.
    EXPECT_EQ(Bytes(frames[0].bytes.begin(), frames[0].bytes.begin() + 4), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&frames[0].bytes[4])), "demo.bin");
    QByteArray sent;
    for (int i = 1; i <= blocks; ++i) {
        const Bytes& b = frames[size_t(i)].bytes;
        ASSERT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{7, 0, 1, 0}));
        const int n = int(Le(b, 4, 2));
        // Every block but the last is full. For 2300 bytes there are three blocks and the last
        // holds 2300 - 2000 = 300; for an exact multiple of 1000 the last is full as well.
        EXPECT_EQ(n, i < blocks ? 1000 : bin.size() - 1000 * (blocks - 1));
        sent.append(reinterpret_cast<const char*>(&b[6]), n);
    }
    EXPECT_EQ(sent, bin);
    EXPECT_EQ(Bytes(frames[size_t(blocks) + 1].bytes.begin(), frames[size_t(blocks) + 1].bytes.begin() + 4),
              (Bytes{7, 0, 2, 0}));
    const UserFrame& load = frames[size_t(blocks) + 2];
    // The load goes out as a read request, unlike the transfer frames, and names the same file as
    // the start frame did.
    EXPECT_EQ(load.type, kRead);
    EXPECT_EQ(load.bytes[0], 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&load.bytes[4])), "demo.bin");
    const auto ctl = RunControls();
    ASSERT_EQ(ctl.size(), 2u);
    EXPECT_EQ(ctl[0].sub, 13);
    EXPECT_EQ(ctl[1].sub, 14);
    EXPECT_EQ(p.taskCfgSent, 1);
    EXPECT_EQ(p.mcCfgSent, 1);

    // Both flags are now 1, so a second download sends the script again but neither configuration.
    ClearFrames();
    ASSERT_EQ(p.Download(nullptr, &tk), 0);
    EXPECT_TRUE(RunControls().empty());

    p.taskCfgSent = 0; // as after an accepted task dialog
    ClearFrames();
    ASSERT_EQ(p.Download(nullptr, &tk), 0);
    // mcCfgSent is still 1, so the task configuration goes out alone.
    ASSERT_EQ(RunControls().size(), 1u);
    EXPECT_EQ(RunControls()[0].sub, 13);
}

TEST_F(DownloadTest, MissingScriptSendsNothing) {
    EXPECT_EQ(p.Download(nullptr, root.path() + "/none.bin", "none.bin", &tk), 20067);
    EXPECT_TRUE(Frames().empty());
}

// The combined script replaced by a link out of the project folder: the outside file is never sent.
TEST_F(DownloadTest, CombinedScriptThatIsALinkOutOfTheFolderSendsNothing) {
    const QString outside = root.path() + "/outside.txt";
    WriteBytes(outside, "secret = 1\n");
    const QString bin = p.prjStorePath + "demo.bin";
    ASSERT_TRUE(QFile::remove(bin));
    ASSERT_TRUE(QFile::link(outside, bin));
    // The link's target exists, yet the result is the same code as for a script that is missing.
    EXPECT_EQ(p.Download(nullptr, &tk), 20067);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(DownloadTest, LoadErrorIsReportedAtItsSourceLine) {
    // Taken from the built file, so the expected place follows the combined script's layout
    // instead of a fixed number.
    const int markerB = Marker("//b.sc");
    Respond([markerB](uint8_t, const Bytes& req) {
        // Failing the load request makes Download read the status record, which the next branch
        // answers. The result returned at the end is this load error, not that of the status read.
        if (req[0] == 11)
            return Answer{13, {}};
        if (req[0] == 1 && req[1] == 0) {
            Answer a;
            a.data.assign(736, 0);
            PutLe(a.data, 216, uint32_t(markerB + 4), 2); // errLine: line 4 of b.sc
            return a;
        }
        return Answer{};
    });
    EXPECT_EQ(p.Download(nullptr, &tk), 13);
    EXPECT_EQ(output, QStringList({QString::fromUtf8("程序下载错误：文件b.sc,行号：4")}));
    // A failed load ends the download before the configurations go out, and the flag stays 0, so
    // they are still due at the next download.
    EXPECT_TRUE(RunControls().empty());
    EXPECT_EQ(p.taskCfgSent, 0);
}

TEST_F(DownloadTest, LoadErrorOutsideTheSourcesIsReportedWithoutAPlace) {
    Respond([](uint8_t, const Bytes& req) {
        if (req[0] == 11)
            return Answer{57, {}};
        if (req[0] == 1 && req[1] == 0) {
            Answer a;
            a.data.assign(736, 0);
            // The line lies before the first source's marker, so no file can be named; the message
            // keeps its text without a place and the load error is still returned.
            PutLe(a.data, 216, 3, 2); // a header line
            return a;
        }
        return Answer{};
    });
    EXPECT_EQ(p.Download(nullptr, &tk), 57);
    EXPECT_EQ(output, QStringList({QString::fromUtf8("程序下载错误")}));
}

TEST_F(DownloadTest, FailedTransferIsReturnedBeforeTheLoad) {
    // Fails just the data blocks. The start frame succeeds, so the error strikes in the middle of
    // the transfer.
    Respond([](uint8_t type, const Bytes& req) {
        return (type == kWrite && req[0] == 7 && req[2] == 1) ? Answer{47, {}} : Answer{};
    });
    const short r = p.Download(nullptr, &tk);
    EXPECT_NE(r, 0);
    // No frame may be a load request: the controller would otherwise load a script that did not
    // arrive whole.
    for (const UserFrame& f : Frames())
        EXPECT_NE(f.bytes[0], 11);
    EXPECT_EQ(p.taskCfgSent, 0);
}

TEST_F(DownloadTest, BreakpointsReachTheRunTimeAtCombinedLinesFromZero) {
    const int markerB = Marker("//b.sc");
    ASSERT_GT(markerB, 0);
    // Arguments are the source's index in sorList and the editor row, both counted from 0.
    EXPECT_EQ(p.DbgSetBp(1, 2, nullptr, &tk), 0);    // editor line 2 = line 3 of b.sc
    EXPECT_EQ(p.DbgRemoveBp(0, 0, nullptr, &tk), 0); // line 1 of a.sc
    const auto ctl = RunControls();
    ASSERT_EQ(ctl.size(), 2u);
    EXPECT_EQ(ctl[0].sub, 6);
    EXPECT_EQ(ctl[0].p1, markerB + 3 - 1);
    EXPECT_EQ(ctl[1].sub, 8);
    EXPECT_EQ(ctl[1].p1, Marker("//a.sc") + 1 - 1);

    // Places outside the sources: there are just indexes 0 and 1, and row 10 is past the tenth
    // line. Setting answers 0 and removing answers -1, but neither sends a frame.
    ClearFrames();
    EXPECT_EQ(p.DbgSetBp(2, 0, nullptr, &tk), 0);
    EXPECT_EQ(p.DbgSetBp(0, 10, nullptr, &tk), 0);
    EXPECT_EQ(p.DbgRemoveBp(5, 1, nullptr, &tk), -1);
    EXPECT_EQ(p.DbgRemoveBp(0, -1, nullptr, &tk), -1);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(DownloadTest, RunAndStepCommandsCarryTheirSubCodes) {
    using Op = short (CScptProject::*)(QString*, CScptToolkit*);
    const struct {
        Op op;
        int sub;
        // Whole frame length: 4 is the bare header, while the step commands carry parameters up to
        // 16 bytes.
        size_t len;
    } cases[] = {
        {&CScptProject::RunMe, 1, 4},        {&CScptProject::DebugMe, 4, 4},
        {&CScptProject::PauseRun, 3, 4},     {&CScptProject::BreakRun, 2, 4},
        {&CScptProject::DbgStepInto, 5, 16}, {&CScptProject::DbgStepOver, 7, 16},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a size of 1 below means one request per command.
        ClearFrames();
        EXPECT_EQ((p.*c.op)(nullptr, &tk), 0);
        const auto frames = Frames();
        ASSERT_EQ(frames.size(), 1u) << c.sub;
        EXPECT_EQ(frames[0].type, kWrite);
        EXPECT_EQ(frames[0].bytes.size(), c.len);
        EXPECT_EQ(frames[0].bytes[0], 5);
        EXPECT_EQ(frames[0].bytes[2], c.sub);
    }
}

TEST_F(DownloadTest, WatchListGoesOutAsItsText) {
    char list[] = "v1,v2";
    EXPECT_EQ(p.DbgSetWatchVarList(list, &tk), 0);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes[2], 12);
    // The string is built from a bare pointer and ends at the first zero byte, so the frame has to
    // carry the terminator as well as the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&frames[0].bytes[4])), "v1,v2");
}

// Pre-compile reports from hand-made status records.
TEST_F(DownloadTest, PreCompileErrorsAreMappedFromTheRecordOrTheMessage) {
    const int markerA = Marker("//a.sc"), markerB = Marker("//b.sc");
    const QString syntax = QString::fromUtf8("程序预编译错误<13>") + CLog::GetErrDesc(13);
    const struct {
        int errLine;
        int watchLen;
        int msgLen; // -1: the message's own length
        std::string msg;
        QStringList expected;
    } cases[] = {
        {markerB + 10,
         3,
         -1,
         "unexpected symbol",
         {QString::fromUtf8("程序预编译错误：文件b.sc,行号：10"), "unexpected symbol"}},
        {0,
         3,
         -1,
         "bad call at line " + std::to_string(markerA + 3) + "\r\n",
         {"bad call at line " + QString::number(markerA + 3) + "\r\n",
          QString::fromUtf8("程序预编译错误：文件a.sc,行号：3"), syntax}},
        // A header line is in no source: the unmapped line carries the request's result.
        {0, 0, -1, "oops at line 2", {"oops at line 2", QString::fromUtf8("程序预编译错误<1>"), syntax}},
        {3, 0, 0, "", {QString::fromUtf8("程序预编译错误<1>")}},
        {0, 0, -1, "no place", {"no place", syntax}},
        {0, 600, 5, "hello", {syntax}}, // watch text claims more than the record
        {0, 500, 100, "0123456789abcdefgh", {"0123456789a", syntax}}, // message cut at the record's end
        {markerB + 1, 511, 5, "never", {QString::fromUtf8("程序预编译错误：文件b.sc,行号：1")}},
    };
    for (const auto& c : cases) {
        TScptSts sts;
        std::memset(&sts, 0, sizeof sts);
        sts.errCode = 13;
        sts.errLine = int16_t(c.errLine);
        sts.watchLen = int16_t(c.watchLen);
        sts.msgLen = int16_t(c.msgLen < 0 ? int(c.msg.size()) : c.msgLen);
        // The message follows the watch text and its terminator inside the 512-byte text. A
        // watchLen of 500 puts it at 501 and leaves room for 11 characters, "0123456789a"; 511 or
        // 600 gives 512, where nothing is copied.
        const int at = std::min(c.watchLen + 1, 512);
        std::memcpy(sts.text + at, c.msg.data(), std::min<size_t>(c.msg.size(), size_t(512 - at)));
        output.clear();
        // The 1 is the request's result and shows up as <1> when a line maps to no source; the 13
        // in the syntax text comes from errCode.
        ScptProjectTestAccess::ReportPreCompile(p, &tk, 1, sts);
        EXPECT_EQ(output, c.expected) << c.msg;
    }
}

// The PC-side run-time compiles the combined script before it goes to the controller.
class PreCompileTest : public DownloadTest {
protected:
    bool WithCompile() const override { return true; }
};

TEST_F(PreCompileTest, SyntaxErrorIsReportedAtItsSourceLineAndTheDownloadGoesOn) {
    // The same ten lines as before except the fourth, which does not parse. The project must be
    // built again afterwards, since Download sends the combined script and not the sources.
    QByteArray src;
    for (int i = 1; i <= 10; ++i)
        src += i == 4 ? QByteArray("v4 = = 4\n")
                      : "w" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    WriteBytes(p.prjStorePath + "b.sc", src);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    ClearFrames();
    EXPECT_EQ(p.Download(nullptr, &tk), 0);
    ASSERT_FALSE(output.isEmpty());
    // Just the first message is compared; anything after it is left open.
    EXPECT_EQ(output[0], QString::fromUtf8("程序预编译错误：文件b.sc,行号：4"));
    // A pre-compile error is reported but does not stop the download: the load request still goes
    // out and the controller's success is what Download returns.
    bool loaded = false;
    for (const UserFrame& f : Frames())
        loaded = loaded || f.bytes[0] == 11;
    EXPECT_TRUE(loaded);
}

TEST_F(PreCompileTest, CleanScriptReportsNothing) {
    EXPECT_EQ(p.Download(nullptr, &tk), 0);
    EXPECT_TRUE(output.isEmpty()) << output.join("|").toStdString();
}

TEST(DownloadWithoutToolkit, RefusesInsteadOfCrashing) {
    CScptProject p;
    EXPECT_EQ(p.Download(nullptr, nullptr), 20078);
    EXPECT_EQ(p.RunMe(nullptr, nullptr), 20078);
    CScptToolkit tk;
    // Set explicitly, so this covers a toolkit that exists but has no run-time, next to the null
    // toolkit above.
    tk.runTime = nullptr;
    EXPECT_EQ(p.DbgStepInto(nullptr, &tk), 20078);
}

} // namespace
