// Build of the combined script: exact bytes of a small project, the line map both ways, source line
// treatment, scrambling and the failures.
#include <QFileInfo>
#include <cstring>

#include "log.h"
#include "project_testutil.h"
#include "scptenv.h"
#include "scpttoolkit.h"

using namespace prjtest;

namespace {

// The expected combined script of BuildTest::MakeSmallProject, written by hand.
const char kSmallPlain[] = "///project infos\n"
                           "//100\n"
                           "//demo\n"
                           "//1700000000123\n"
                           "//1700000000456\n"
                           "//Line one\n"
                           "//Line two\n"
                           "//Ann\n"
                           "///mc\n"
                           "function mc_config()\n"
                           "kvcfg.cfgstopaction(1,3,240,80)\n"
                           "kvcfg.cfgsignal(1,2,1,0,2,1)\n"
                           "kvcfg.cfgmech(1,5000.000,10000.0,-10.250,500.000)\n"
                           "kvcfg.cfgsafe(1,100.50,2000.00,2000.00,32767.00,0.50)\n"
                           "kvcfg.cfghome(1,1,6,1,0,0.000,1.500)\n"
                           "kvcfg.cfghomemv(1,5,20.00,5.00,100.00,300.0)\n"
                           "kvcfg.cfgsyspos(2,3,1.50,-2.25,0.00,10.0)\n"
                           "end\n"
                           "///task\n"
                           "function task_config()\n"
                           "kvcfg.setprop(1,0,5,0,0)\n"
                           "kvcfg.setprop(3,1,24,-1,7)\n"
                           "kvcfg.setprop(25,0,1000,0,0)\n"
                           "end\n"
                           "///lib\n"
                           "function mymove(a)\n"
                           "  return a\n"
                           "end\n"
                           "\n"
                           "///sor\n"
                           "//main.sc\n"
                           "print(\"Hello World\") \n"
                           "x = 1\n"
                           "//\n"
                           "y = \"A//B\"  -- keep\n"
                           "\n"
                           "//sub.sc\n"
                           "function sub()\n"
                           "return 2\n"
                           "end\n"
                           "\n";

// Used cyclically: data byte i takes kKey[i % 12], so byte 12 starts again at 0x5a. The byte
// checks in the scrambling test are worked out from the first two entries.
const unsigned char kKey[12] = {0x5a, 0x13, 0xc7, 0x08, 0xe2, 0x91, 0x3d, 0x6b, 0xa4, 0xf0, 0x27, 0x8e};

// Reverses the additive key, position 0 at the first byte after the six-byte marker.
QByteArray Unscramble(const QByteArray& file) {
    QByteArray out;
    // Each scrambled byte is the plain byte plus its key byte plus 15, modulo 256, so both are
    // subtracted here. The first byte 0x73 gives 115 - 90 - 15 = 10, a line feed. A negative
    // difference such as 5 - 90 - 15 = -100 is wrapped by the mask to 156. The marker is skipped
    // and must not advance k.
    for (int i = 6, k = 0; i < file.size(); ++i, k = (k + 1) % 12)
        out.append(char((static_cast<unsigned char>(file[i]) - kKey[k] - 15) & 0xFF));
    return out;
}

// Fixture with a fresh project and application folder for each test. Tests write configuration and
// source files, fill p.sorList, run BuildMe and then compare the combined file or query the line
// map.
class BuildTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so env outlives tk, which keeps a pointer to it, and
    // both temporary folders outlive the objects that use them.
    QTemporaryDir root;
    AppFolderScope app;
    CScptEnv env;
    CScptToolkit tk;
    CScptProject p;

    void SetUp() override {
        env.InitAt(app.Path());
        tk.env = &env;
        tk.runTime = nullptr;
        tk.log = nullptr;
        p.prjPath = root.path();
        p.prjName = "demo";
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a half-made project.
        ASSERT_EQ(ScptProjectTestAccess::NewPrjBase(p), 0);
        // Fixed times, description and author make the project infos section repeatable; with the
        // real clock the byte comparison against kSmallPlain could not hold.
        p.crtTime = 1700000000123LL;
        p.modTime = 1700000000456LL;
        p.prjDesc = "Line one\nLine two";
        p.prjAuthor = "Ann";
    }

    // The name is appended as it stands, so prjStorePath has to end with a separator.
    QString Store(const QString& name) const { return p.prjStorePath + name; }
    QByteArray Bin() const { return FileBytes(p.BinFilePath()); }

    // Writes the configuration behind the ///mc section of kSmallPlain. A value changed here has
    // to be changed in the expected text as well.
    void WriteMc(const QString& path) {
        TPrjMcCfg mc;
        std::memset(&mc, 0, sizeof mc);
        mc.errAxisHandleMode = 1;
        mc.errAxStopMask = 3;
        // The script shows the masks in decimal: 0xF0 and 0x50 become the 240 and 80 of
        // cfgstopaction(1,3,240,80).
        mc.errDoMask = 0xF0;
        mc.errDoValue = 0x50;
        // Zero counts as an axis in use, so after the memset each axis has to be switched off
        // explicitly. Only axis[0] is turned on again below, which is why the script holds one set
        // of axis lines, all with axis number 1.
        for (TPrjAxisCfg& a : mc.axis)
            a.active = -1;
        TPrjAxisCfg& x = mc.axis[0];
        x.active = 0;
        x.lmtNMode = 2;
        x.lmtPMode = 1;
        x.stepMode = 2;
        x.encMode = 1;
        x.distancePerR = 5000;
        x.pulsePerR = 10000;
        x.swLmtNeg = -10.25f;
        x.swLmtPos = 500;
        x.maxVel = 100.5f;
        // Both fields appear in the script, as the two 2000.00 arguments of cfgsafe.
        x.maxAcc = x.maxAccCopy = 2000;
        x.maxDiff = 32767;
        x.smooth = 0.5f;
        x.homePrio = 1;
        x.homeType = 6;
        x.homeDir = 1;
        x.homeOffset = 1.5f;
        x.homeTrigSns = 1;
        x.indexTrig = 1;
        x.homeHVel = 20;
        x.homeLVel = 5;
        x.homeAcc = 100;
        x.homeDistance = 300;
        // Index 1 is written as number 2, giving cfgsyspos(2,3,1.50,-2.25,0.00,10.0). The entries
        // left at zero produce no line.
        mc.sysPos[1] = {3, {0, 0}, 1.5f, -2.25f, 0.0f, 10.0f};
        // A fatal assertion in a helper returns only from the helper; the calling test goes on and
        // will probably report further failures.
        ASSERT_EQ(WriteMcCfg(path, &mc), 0);
    }

    void MakeSmallProject() {
        WriteMc(Store("config/mc.cfg"));
        std::memset(p.task, 0, sizeof p.task);
        // Array indexes become 1-based task numbers: task[0] is setprop(1,...) and task[2] is
        // setprop(3,...), while the all-zero task[1] between them gives no line. The extra tasks
        // are numbered after the normal ones, so exTask[0] comes out as 25.
        p.task[0] = {0, 5, 0, 0};
        p.task[2] = {1, 24, -1, 7};
        p.exTask[0] = {0, 1000, 0, 0};
        // Library text keeps its indentation, unlike source lines, and gets two line feeds
        // appended; lacking a final one here, it ends with a single empty line before ///sor. The
        // .txt file beside it must leave no trace in the script.
        WriteBytes(env.configDir + "lib/Motion.llib", "Function MyMove(A)\n  Return A\nend");
        WriteBytes(env.configDir + "lib/notes.txt", "Not A Library");
        WriteBytes(Store("main.sc"),
                   "  Print(\"Hello World\") // Greeting\nX = 1\n//\nY = \"A//B\"  -- keep\n");
        // CRLF ends and a leading tab check that trimming removes both; no carriage return may
        // reach the combined script.
        WriteBytes(Store("sub.sc"), "Function Sub()\r\n\tReturn 2\r\nEnd\r\n");
        *p.sorList = QStringList({"main.sc", "sub.sc"});
    }
};

TEST_F(BuildTest, SmallProjectGivesTheExactCombinedScript) {
    MakeSmallProject();
    // The last argument selects the form of the output: 0 writes plain text, 1 the scrambled form.
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_EQ(Bin(), QByteArray(kSmallPlain));
}

TEST_F(BuildTest, LineMapMapsBothWaysAndMarkersBelongToNoSource) {
    MakeSmallProject();
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    // main.sc's marker is line 31, sub.sc's line 37 (counted in kSmallPlain).
    const struct {
        int bin;
        short file, line;
    } toSource[] = {{31, -1, -1}, {32, 0, 1}, {35, 0, 4},   {36, 0, 5},  {37, -1, -1},
                    {38, 1, 1},   {40, 1, 3}, {41, -1, -1}, {1, -1, -1}, {-4, -1, -1}};
    for (const auto& c : toSource) {
        // Starting at 99 proves that both outputs are written even when no source matches; that
        // case returns 0 as well and is told only by -1.
        short file = 99, line = 99;
        EXPECT_EQ(p.DbgGetCurLine(c.bin, &file, &line), 0);
        EXPECT_EQ(file, c.file) << c.bin;
        EXPECT_EQ(line, c.line) << c.bin;
    }
    const struct {
        short file, line;
        int bin;
    } toBin[] = {{0, 0, 32}, {0, 3, 35}, {1, 0, 38},  {1, 2, 40}, {0, 4, -1},
                 {1, 3, -1}, {2, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const auto& c : toBin) {
        int bin = 99;
        EXPECT_EQ(p.DbgGetBinLine(c.file, c.line, &bin), 0);
        EXPECT_EQ(bin, c.bin) << c.file << ":" << c.line;
    }
}

TEST_F(BuildTest, TwoTenLineSourcesMapFromTheLineAfterTheirMarkers) {
    WriteMc(Store("config/mc.cfg"));
    QByteArray ten;
    for (int i = 1; i <= 10; ++i)
        ten += "v" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    // Both sources hold the same text, so only the right file index and offset can tell their
    // lines apart.
    WriteBytes(Store("a.sc"), ten);
    WriteBytes(Store("b.sc"), ten);
    *p.sorList = QStringList({"a.sc", "b.sc"});
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QList<QByteArray> lines = Bin().split('\n');
    // indexOf counts from 0 and script lines from 1. A marker not found gives -1 + 1 = 0, which
    // the next assertion catches.
    const int markerA = lines.indexOf("//a.sc") + 1, markerB = lines.indexOf("//b.sc") + 1;
    ASSERT_GT(markerA, 0);
    ASSERT_EQ(markerB, markerA + 12); // ten lines and the empty line after them
    short file, line;
    p.DbgGetCurLine(markerA + 1, &file, &line);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(line, 1);
    p.DbgGetCurLine(markerB, &file, &line);
    EXPECT_EQ(file, -1);
    p.DbgGetCurLine(markerB + 10, &file, &line);
    EXPECT_EQ(file, 1);
    EXPECT_EQ(line, 10);
    int bin;
    p.DbgGetBinLine(1, 9, &bin);
    EXPECT_EQ(lines[bin - 1], "v10 = 10");
}

TEST_F(BuildTest, TextNamingASourceDoesNotShiftTheLineMap) {
    WriteMc(Store("config/mc.cfg"));
    // Decoys for a map that would search the finished text for markers: the same words stand in
    // the header, as whole library lines, in a cut comment and inside a string literal.
    p.prjDesc = "see //b.sc\n//b.sc";
    WriteBytes(env.configDir + "lib/x.llib", "//b.sc\n//a.sc");
    WriteBytes(Store("a.sc"), "a1 = 1 //b.sc\n\"//b.sc\"\na3 = 3\n");
    WriteBytes(Store("b.sc"), "b1 = 1\n");
    *p.sorList = QStringList({"a.sc", "b.sc"});
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QList<QByteArray> lines = Bin().split('\n');
    int bin;
    // Line index 2 is the third line of a.sc; a marker wrongly recognised in the two lines before
    // it would shift the result.
    p.DbgGetBinLine(0, 2, &bin);
    EXPECT_EQ(lines[bin - 1], "a3 = 3");
    p.DbgGetBinLine(1, 0, &bin);
    EXPECT_EQ(lines[bin - 1], "b1 = 1");
    EXPECT_EQ(lines[bin - 2], "//b.sc");
}

TEST_F(BuildTest, SourceLinesAreTrimmedLowerCasedAndCutOutsideStrings) {
    WriteMc(Store("config/mc.cfg"));
    // Trimming comes before the comment cut, so a blank in front of a cut comment stays. A line
    // that is just // is kept, while //x becomes empty. An escaped quote does not end a literal,
    // so the slashes after it are still text.
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"  Print(\"Keep CASE\") ", "print(\"Keep CASE\")"},
        {"A = \"http://Host\" // Note", "a = \"http://Host\" "},
        {"B = \"Say \\\"Hi//\\\"\" C", "b = \"Say \\\"Hi//\\\"\" c"},
        {"//", "//"},
        {"//x", ""},
        {"Z//", "z"},
        {"\tMiXeD\t", "mixed"},
        // A two-byte local character whose second byte is 'A' keeps it; the ASCII letter after it is lowered.
        {"Q = 1 -- \x81\x41X", "q = 1 -- \x81\x41x"},
        // Two-byte capitals (full-width A, Greek Alpha, Cyrillic A, Roman numeral one) lower-cased like
        // text outside literals and kept inside; a numeral whose lower case the code page lacks stays.
        {"\xA3\xC1\xA6\xA1\xA7\xA1\xA2\xF1 \"\xA3\xC1\" \xA2\xFB",
         "\xA3\xE1\xA6\xC1\xA7\xD1\xA2\xA1 \"\xA3\xC1\" \xA2\xFB"},
        // Full-width blanks around a line are white space too; a character ending in the same byte is not.
        {"\xA1\xA1 X = 1\xA1\xA1 \xA1\xA1", "x = 1"},
        {"\xA1\xA1Y = \xB0\xA1", "y = \xB0\xA1"},
        {"\xA1\xA1", ""},
    };
    QByteArray src;
    for (const auto& c : cases)
        src += c.in + "\n";
    WriteBytes(Store("s.sc"), src);
    *p.sorList = QStringList({"s.sc"});
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QByteArray bin = Bin();
    // The 7 is the length of "//s.sc\n". Each input line yields exactly one output line, even when
    // it becomes empty, so output i belongs to case i.
    const QList<QByteArray> lines = bin.mid(bin.indexOf("//s.sc\n") + 7).split('\n');
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(lines[int(i)], cases[i].out) << cases[i].in.constData();
}

TEST_F(BuildTest, LibraryTextIsLowerCasedWholeIncludingTwoByteCapitals) {
    MakeSmallProject();
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the \xC1 escape. In contrast to sources, text between quotes is lowered too.
    WriteBytes(env.configDir + "lib/Motion.llib", "S = \"\xA3\xC1"
                                                  "B\"\n\xA6\xA1");
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_TRUE(Bin().contains("///lib\ns = \"\xA3\xE1"
                               "b\"\n\xA6\xC1\n\n///sor\n"));
}

TEST_F(BuildTest, LibraryLinesEndWithASingleLineFeed) {
    MakeSmallProject();
    // Only the pair CR LF is turned into one line feed; the lone carriage return between the
    // quotes has to survive.
    WriteBytes(env.configDir + "lib/Motion.llib", "Function F()\r\n  Return '\r'\r\nEnd\r\n");
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_TRUE(Bin().contains("///lib\nfunction f()\n  return '\r'\nend\n\n\n///sor\n"));
}

TEST_F(BuildTest, Utf8SourcesBecomeLocalTextAndOthersStayByteForByte) {
    WriteMc(Store("config/mc.cfg"));
    // "中文" in UTF-8 (with and without a byte-order mark) and the same two characters in the local code
    // page.
    WriteBytes(Store("bom.sc"), "\xEF\xBB\xBFX = \"\xE4\xB8\xAD\xE6\x96\x87\"\n");
    WriteBytes(Store("utf.sc"), "Y = \"\xE4\xB8\xAD\xE6\x96\x87\"\n");
    WriteBytes(Store("gbk.sc"), "Z = \"\xD6\xD0\xCE\xC4\"\n");
    *p.sorList = QStringList({"bom.sc", "utf.sc", "gbk.sc"});
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QList<QByteArray> lines = Bin().split('\n');
    int bin = 0;
    const struct {
        short file;
        QByteArray line;
    } cases[] = {
        {0, "x = \"\xD6\xD0\xCE\xC4\""}, {1, "y = \"\xD6\xD0\xCE\xC4\""}, {2, "z = \"\xD6\xD0\xCE\xC4\""}};
    for (const auto& c : cases) {
        p.DbgGetBinLine(c.file, 0, &bin);
        // Stops before lines[bin - 1] is indexed with the -1 of an unmapped line.
        ASSERT_GT(bin, 0);
        EXPECT_EQ(lines[bin - 1], c.line) << c.file;
    }
}

TEST_F(BuildTest, MultiLineHeaderValuesStayComments) {
    MakeSmallProject();
    // Covers all three line ends. Each part needs its own // prefix, or "second" and "third" would
    // stand in the script as code.
    p.prjDesc = "first\r\nsecond\rthird";
    p.prjAuthor = "A\nB";
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QByteArray head = Bin().left(Bin().indexOf("///mc"));
    EXPECT_EQ(head, "///project infos\n//100\n//demo\n//1700000000123\n//1700000000456\n//first\n//second\n"
                    "//third\n//A\n//B\n");
}

TEST_F(BuildTest, ScrambledBuildIsReversibleRepeatableAndLeavesNoLineMap) {
    MakeSmallProject();
    // A plain build first creates a line map, so the -1 results at the end show that the scrambled
    // build drops an existing one.
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 1), 0);
    const QByteArray first = Bin();
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 1), 0);
    EXPECT_EQ(Bin(), first);
    EXPECT_TRUE(first.startsWith("/1/2/0"));
    // The first two scrambled bytes are line ends: 0x5a + 15 + 10 and 0x13 + 15 + 10.
    EXPECT_EQ(static_cast<unsigned char>(first[6]), 0x73);
    EXPECT_EQ(static_cast<unsigned char>(first[7]), 0x2c);

    // Plain text from "function mc_config()" on, section and marker lines as bare line ends.
    QByteArray plain(kSmallPlain);
    // The header is cut off because its nine lines up to ///mc shrink to the seven line ends put
    // in front below. The other markers each keep their line feed, and the // line from main.sc
    // stays as it is.
    plain = plain.mid(plain.indexOf("function mc_config()"));
    for (const char* line : {"///task\n", "///lib\n", "///sor\n", "//main.sc\n", "//sub.sc\n"})
        plain.replace(line, "\n");
    EXPECT_EQ(Unscramble(first), QByteArray(7, '\n') + plain);

    short file = 0, line = 0;
    p.DbgGetCurLine(32, &file, &line);
    EXPECT_EQ(file, -1);
    EXPECT_EQ(line, -1);
    int bin = 0;
    p.DbgGetBinLine(0, 0, &bin);
    EXPECT_EQ(bin, -1);
}

TEST_F(BuildTest, HmiSectionOnlyForAnInterfaceType) {
    MakeSmallProject();
    TPrjHmiCfg hmi;
    std::memset(&hmi, 0, sizeof hmi);
    hmi.hmiType = 3;
    hmi.slvAddr = 7;
    hmi.slvPort = 502;
    hmi.baudIndex = 9;
    hmi.parity = 2;
    // Becomes setregmap(2,4,15), again with a 1-based number. map[2], with -1 as its third value,
    // and the zeroed entries give no line. In modbusinit the baud index 9 appears as the rate
    // 1200.
    hmi.map[1] = {0, 4, 15, 0};
    hmi.map[2] = {0, 1, -1, 0};
    ASSERT_EQ(WriteHmiCfg(Store("config/hmi.cfg"), &hmi), 0);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_TRUE(Bin().contains("end\n///hmi\nfunction hmi_config()\nmbus.modbusinit(2,7,502,1200,2)\n"
                               "mbus.setregmap(2,4,15)\nend\n///lib\n"));

    // The other fields stay filled, so the type alone decides: the result equals a build with no
    // hmi.cfg.
    hmi.hmiType = 0;
    ASSERT_EQ(WriteHmiCfg(Store("config/hmi.cfg"), &hmi), 0);
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_EQ(Bin(), QByteArray(kSmallPlain));
}

TEST_F(BuildTest, ApplicationControllerConfigurationStandsInForAMissingProjectOne) {
    MakeSmallProject();
    // The project's own file has to go first, so that the identical script can come only from the
    // copy in the application's folder.
    QFile::remove(Store("config/mc.cfg"));
    WriteMc(env.configDir + "mc.cfg");
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    EXPECT_EQ(Bin(), QByteArray(kSmallPlain));
}

TEST_F(BuildTest, FailuresReturnTheirCodesAndKeepThePreviousScript) {
    MakeSmallProject();
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0);
    const QByteArray good = Bin();

    // Changed so that any rewrite of the combined file by a failing build would show up as a
    // difference from good.
    WriteBytes(Store("sub.sc"), "changed = 1\n");
    QFile::remove(Store("main.sc"));
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20065);
    EXPECT_EQ(Bin(), good);
    WriteBytes(Store("main.sc"), "x = 1\n");

    // A missing hmi.cfg is accepted, but one that cannot be read fails the build. It is removed
    // afterwards so that the next codes come from mc.cfg alone.
    WriteBytes(Store("config/hmi.cfg"), QByteArray(95, '\0'));
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20077);
    QFile::remove(Store("config/hmi.cfg"));

    QByteArray mc = FileBytes(Store("config/mc.cfg"));
    // One altered byte is enough to have the controller configuration refused, with a code
    // different from that of a missing file.
    mc[2232] = char(mc[2232] + 1);
    WriteBytes(Store("config/mc.cfg"), mc);
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20064);
    QFile::remove(Store("config/mc.cfg"));
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20063);
    EXPECT_TRUE(CLog::GetErrDesc(20063).contains(QStringLiteral("控制器配置")))
        << "names the dialog that makes one";
    EXPECT_EQ(Bin(), good);

    // mc.cfg is still missing here, yet the result is 20061 and not 20063: the empty source list
    // is reported ahead of the configuration.
    p.sorList->clear();
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20061);

    // The line map still belongs to the script that is on disk.
    short file, line;
    p.DbgGetCurLine(32, &file, &line);
    EXPECT_EQ(file, 0);
}

TEST_F(BuildTest, UnwritableCombinedFileIsReported) {
    MakeSmallProject();
    // Opening a folder for writing fails for every user, including root, which file permissions
    // would not ensure.
    QDir().mkpath(p.BinFilePath()); // a folder where the file goes
    EXPECT_EQ(p.BuildMe(nullptr, &tk, 0), 20062);
}

} // namespace
