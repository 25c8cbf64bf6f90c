// The run-time operations in controller mode: packets go through the user-command channel of an emulated
// controller whose answers the tests write by hand from the packet layouts.
#include "link_fixture.h"
#include "scptruntime.h"
#include "vylparent.h"

#include "kvtest/connect.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request of `len` bytes: the given leading bytes, zeros after them.
Bytes Pkt(size_t len, std::initializer_list<int> head) {
    // The bytes that are not listed stay zero, so a comparison with a recorded frame also checks
    // its padding. A head longer than len throws at at() and fails the test.
    Bytes b(len, 0);
    size_t i = 0;
    for (int v : head)
        b.at(i++) = uint8_t(v);
    return b;
}

// Takes the buffer by value and returns the changed copy, so calls can be nested around Pkt. The
// length comes from size(), so the text may contain zero bytes, as the 12 bytes of operator and
// value in the condition packets do.
Bytes WithText(Bytes b, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        b.at(at + i) = uint8_t(text[i]);
    return b;
}

// Fixture of a run-time that is already connected to the emulated controller. Tests call an
// operation on rt, then compare what the emulator recorded through Frames(), or set the answer
// beforehand with Respond().
class RtCtl : public LinkEmuTest {
protected:
    void SetUp() override {
        LinkEmuTest::SetUp();
        rt.Scpt_DisableSim(1);
        ASSERT_EQ(rt.Scpt_Init(0, kLinkTimeoutMs, kLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(rt));
        // Frames recorded while connecting are dropped, so a test that expects exactly one frame
        // counts just its own.
        ClearFrames();
        dir.reset(new QTemporaryDir);
    }

    QString TempFile(const QString& name) const { return dir->path() + "/" + name; }

    CScptRunTime rt;
    std::unique_ptr<QTemporaryDir> dir;
};

// ---- connection and status ------------------------------------------------------------------------------

TEST_F(RtCtl, ConnectSetsTheStateAndAFailedOneClearsIt) {
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(rt.Scpt_GetRtMode(), 0);
    EXPECT_EQ(rt.Scpt_GetErrCode(0), 0);
    // Number 5 leads to no controller here. The failed attempt also ends the connection that was
    // open before, so the state reads 0 until the next successful connect.
    EXPECT_EQ(rt.Scpt_Connect(5), 20074);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    EXPECT_TRUE(kvtest::ConnectedWithin(rt));
    EXPECT_EQ(rt.Scpt_Exit(), 0);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
}

TEST_F(RtCtl, ConnectByHandleUsesTheCallersHandle) {
    ASSERT_EQ(rt.Scpt_Init(0, kLinkTimeoutMs, kLinkRetries), 0); // frees the handle of the fixture's connect
    uint16_t h = 0;
    // Opens a handle outside the run-time. The check that follows shows that this alone does not
    // connect it; it has to be given the handle.
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &h), 0);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    EXPECT_EQ(rt.Scpt_ConnectByHandle(h), 0);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(rt.Link()->handle, h);
    ClearFrames();
    EXPECT_EQ(rt.Scpt_Run(1), 0);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    // Command 5 with sub-code 4, each in two bytes with the low byte first: the debug run also
    // found in the table of write packets.
    EXPECT_EQ(f[0].bytes, Pkt(4, {5, 0, 4, 0}));
}

TEST_F(RtCtl, DeviceListComesFromTheSearch) {
    TDeviceInfo list[kMaxDevInfo] = {};
    int count = 0;
    EXPECT_EQ(rt.Scpt_GetDevInfoList(&count, list), 0);
    // Exactly one device may be found: the emulator of this test, in the network namespace it runs
    // in.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].ip, "127.0.0.2");
}

TEST_F(RtCtl, StatusPollCopiesTheRecord) {
    Respond([](uint8_t, const Bytes& req) {
        Answer a;
        if (req[0] != 1)
            return a;
        // The reply has the size of the whole record, 736 bytes, and just the fields checked below
        // are filled, each at its fixed offset. Other requests get the empty answer returned
        // above.
        a.data.assign(736, 0);
        const float pos = 12.5f;
        memcpy(a.data.data(), &pos, 4);     // axisPos[0]
        PutLe(a.data, 192, 0x0000A005u, 4); // gpi
        PutLe(a.data, 208, 2, 2);           // runSts
        PutLe(a.data, 214, 17, 2);          // curLine
        PutLe(a.data, 218, 3, 2);           // watchLen
        memcpy(a.data.data() + 224, "1,2", 3);
        return a;
    });
    TScptSts sts;
    // Filled with a pattern that is neither zero nor an expected value, so a field the call fails
    // to copy is noticed.
    memset(&sts, 0xEE, sizeof sts);
    EXPECT_EQ(rt.Scpt_GetSts(&sts), 0);
    EXPECT_EQ(sts.axisPos[0], 12.5f);
    EXPECT_EQ(sts.gpi, 0xA005u);
    EXPECT_EQ(sts.runSts, 2);
    EXPECT_EQ(sts.curLine, 17);
    EXPECT_EQ(sts.watchLen, 3);
    EXPECT_EQ(std::string(sts.text, 3), "1,2");
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    // Type 6 marks the status poll as a request that reads, while the write packets further down
    // go out as type 7. The request is as long as the record it asks for.
    EXPECT_EQ(f[0].type, 6);
    EXPECT_EQ(f[0].bytes, Pkt(736, {1, 0}));
}

TEST_F(RtCtl, ThreeTransportFailuresInARowClearTheConnection) {
    // No reply will come in this test, so the short time-out keeps the three waits brief.
    VYL_SetCommPara(0, kLostLinkTimeoutMs * 1000u, kLinkRetries);
    // Far more drops than the test can use up, so each poll below fails in transport.
    emu->InjectFault({emu::FaultKind::Drop, 1000000});
    TScptSts sts;
    EXPECT_EQ(rt.Scpt_GetSts(&sts), -1);
    // One failure, and a second one after it, leave the connection up; the third in a row clears
    // it.
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(rt.Scpt_GetSts(&sts), -1);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(rt.Scpt_GetSts(&sts), -1);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    EXPECT_EQ(rt.Scpt_GetErrCode(0), -1);
    // Taken after the third failure, so the comparison below shows that the refused poll sent
    // nothing more.
    const size_t sent = Frames().size();
    EXPECT_EQ(rt.Scpt_GetSts(&sts), 6); // answered at once until the next connect
    EXPECT_EQ(Frames().size(), sent);
}

TEST_F(RtCtl, StatusesAnsweredByTheRunTimeDoNotCountAsFailures) {
    // Six error answers in a row are twice the number of transport failures that would end the
    // connection. The value 6 is included because the host itself uses it for "not connected", and
    // an answered 6 must not be mistaken for that.
    const int16_t answers[] = {26, 6, 26, 6, 26, 6};
    for (int16_t st : answers) {
        Respond([st](uint8_t, const Bytes&) { return Answer{st, {}}; });
        TScptSts sts;
        EXPECT_EQ(rt.Scpt_GetSts(&sts), st);
    }
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    // The last answer was 6, yet the code kept is the 26 before it.
    EXPECT_EQ(rt.Scpt_GetErrCode(0), 26);
}

TEST_F(RtCtl, OperationsThatNeedAConnectionRefuseWithSixAndSendNothing) {
    rt.Scpt_Exit();
    TScptSts sts;
    // The buffers and counts are valid, so the missing connection is the one reason left to refuse
    // these calls.
    unsigned long stats[128] = {};
    short data[4] = {};
    short types[1] = {0}, offsets[1] = {0};
    int values[1] = {0};
    EXPECT_EQ(rt.Scpt_GetSts(&sts), 6);
    EXPECT_EQ(rt.Scpt_GetStatsData(stats), 6);
    EXPECT_EQ(rt.Scpt_RWUserVar(0, 0, 3, 0, 2, data), 6);
    EXPECT_EQ(rt.Scpt_RWModbusReg(0, 1, types, offsets, values), 6);
    EXPECT_TRUE(Frames().empty());
}

// ---- write packets, byte for byte -------------------------------------------------------------------------

struct WriteCase {
    // One write operation: a label for failure messages, the call, and the whole frame it must
    // produce.
    const char* what;
    std::function<short(CScptRunTime&)> call;
    Bytes expected;
};

TEST_F(RtCtl, WritePacketsCarryTheirLayouts) {
    TScptConfig cfg;
    // Cleared first, because the record goes into the packet and the unset bytes are expected to
    // be zero.
    memset(&cfg, 0, sizeof cfg);
    cfg.serialPrint = 1;
    cfg.disableDi = 3;
    strcpy(cfg.runFile, "run.bin");
    // Static, so that the lambdas can use the arrays without a capture. They are arrays and not
    // literals because the calls take a non-const char pointer.
    static char watch[] = "a,b";
    static char shell[] = "?mc";
    static char gname[] = "CntA";
    static char gvalue[] = "12";
    // Numbers go low byte first: the pause mask 0x102 becomes 2, 1, 0, 0. Lengths follow from the
    // layouts: the GBK name takes a 4-byte header, two bytes for each of its two Chinese
    // characters and four for ".bin", 12 in all, and the shell line takes 2 + 3 + 1 with its
    // closing zero.
    const std::vector<WriteCase> cases = {
        {"run", [](CScptRunTime& r) { return r.Scpt_Run(0); }, Pkt(4, {5, 0, 1, 0})},
        {"debug run", [](CScptRunTime& r) { return r.Scpt_Run(1); }, Pkt(4, {5, 0, 4, 0})},
        {"stop", [](CScptRunTime& r) { return r.Scpt_Stop(1); }, Pkt(4, {5, 0, 2, 0})},
        {"pause", [](CScptRunTime& r) { return r.Scpt_Stop(0); }, Pkt(4, {5, 0, 3, 0})},
        {"set breakpoint", [](CScptRunTime& r) { return r.Scpt_RunControl(6, 41, 0); },
         Pkt(16, {5, 0, 6, 0, 41, 0, 0, 0})},
        {"generic form of a bare code", [](CScptRunTime& r) { return r.Scpt_RunControl(1, -1, 2); },
         Pkt(16, {5, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0})},
        {"run mask", [](CScptRunTime& r) { return r.Scpt_RunTaskMask(5); },
         Pkt(8, {5, 0, 20, 0, 5, 0, 0, 0})},
        {"pause mask", [](CScptRunTime& r) { return r.Scpt_PauseTaskMask(0x102); },
         Pkt(8, {5, 0, 21, 0, 2, 1, 0, 0})},
        {"resume mask", [](CScptRunTime& r) { return r.Scpt_ResumeTaskMask(1); }, Pkt(8, {5, 0, 22, 0, 1})},
        {"stop mask", [](CScptRunTime& r) { return r.Scpt_StopTaskMask(-1); },
         Pkt(8, {5, 0, 23, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"extended command", [](CScptRunTime& r) { return r.Scpt_DoExtCommand(16, 1, -1, 3, 4); },
         Pkt(24, {3, 5, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0})},
        {"shell line", [](CScptRunTime& r) { return r.Scpt_ShellExe(shell); },
         Pkt(6, {2, 0, '?', 'm', 'c', 0})},
        {"delete", [](CScptRunTime& r) { return r.Scpt_DelFile("a.bin"); },
         Pkt(9, {10, 0, 0, 0, 'a', '.', 'b', 'i', 'n'})},
        {"names go in GBK", [](CScptRunTime& r) { return r.Scpt_DelFile(QString::fromUtf8("程序.bin")); },
         Pkt(12, {10, 0, 0, 0, 0xB3, 0xCC, 0xD0, 0xF2, '.', 'b', 'i', 'n'})},
        {"watch list", [](CScptRunTime& r) { return r.Scpt_SetWatchVarList(watch); },
         Pkt(1024, {5, 0, 12, 0, 'a', ',', 'b'})},
        {"global in lower case", [](CScptRunTime& r) { return r.Scpt_SetGlobalVarValue(gname, gvalue); },
         WithText(Pkt(64, {5, 0, 15, 0, 'c', 'n', 't', 'a'}), 32, "12")},
        // 2.5 is 0x4004000000000000.
        {"condition", [](CScptRunTime& r) { return r.Scpt_SetConditionBP("cnt", 3, 2.5); },
         WithText(Pkt(76, {5, 0, 17, 0, 'c', 'n', 't'}), 64,
                  std::string("\x03\0\0\0\0\0\0\0\0\0\x04\x40", 12))},
        {"one-letter condition goes with operator 0",
         [](CScptRunTime& r) { return r.Scpt_SetConditionBP("x", 3, 2.5); },
         WithText(Pkt(76, {5, 0, 17, 0, 'x'}), 64, std::string("\0\0\0\0\0\0\0\0\0\0\x04\x40", 12))},
        {"condition removed", [](CScptRunTime& r) { return r.Scpt_SetConditionBP("", 0, 0); },
         Pkt(76, {5, 0, 17, 0})},
        {"auto-run record", [&cfg](CScptRunTime& r) { return r.Scpt_SetAutoRunParam(&cfg); },
         WithText(Pkt(68, {12, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0}), 12, "run.bin")},
    };
    for (const WriteCase& c : cases) {
        // The recorder keeps adding frames, so it is emptied before each case to keep the count of
        // one meaningful.
        ClearFrames();
        EXPECT_EQ(c.call(rt), 0) << c.what;
        const auto f = Frames();
        ASSERT_EQ(f.size(), 1u) << c.what;
        EXPECT_EQ(f[0].type, 7) << c.what;
        EXPECT_EQ(f[0].bytes, c.expected) << c.what;
    }
}

TEST_F(RtCtl, WriteResultsOfTheRunTimeArePassedBack) {
    // An arbitrary non-zero result: it must reach the caller unchanged, and it must not be taken
    // for a broken connection.
    Respond([](uint8_t, const Bytes&) { return Answer{55, {}}; });
    EXPECT_EQ(rt.Scpt_Run(0), 55);
    EXPECT_EQ(rt.Scpt_DelFile("x"), 55);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
}

TEST_F(RtCtl, PacketsAtTheirLimitsAreSentWhole) {
    // Both lengths fill a 1024-byte packet with one closing zero: 4 header bytes + 1019 + 1 for
    // the watch list, 2 + 1021 + 1 for the shell line. One character more is refused, as the next
    // test shows.
    std::string watch(1019, 'w');
    std::string shell(1021, 's');
    EXPECT_EQ(rt.Scpt_SetWatchVarList(&watch[0]), 0);
    EXPECT_EQ(rt.Scpt_ShellExe(&shell[0]), 0);
    EXPECT_EQ(rt.Scpt_SetConditionBP(QString(15, 'c'), 2, 1.0), 0);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].bytes.size(), 1024u);
    EXPECT_EQ(f[0].bytes[1022], 'w');
    EXPECT_EQ(f[0].bytes[1023], 0);
    EXPECT_EQ(f[1].bytes.size(), 1024u);
    EXPECT_EQ(f[1].bytes[1022], 's');
    EXPECT_EQ(f[1].bytes[1023], 0);
    // A name of 15 characters covers bytes 4 to 18, and the operator still stands at its fixed
    // place, byte 64.
    EXPECT_EQ(f[2].bytes[18], 'c');
    EXPECT_EQ(f[2].bytes[64], 2);
}

// ---- host-side refusals: a result, and nothing on the wire ------------------------------------------------

struct RefusalCase {
    // One call that must be turned down on the host, with the result it has to give.
    const char* what;
    std::function<short(CScptRunTime&)> call;
    short expected;
};

TEST_F(RtCtl, HostSideChecksRefuseBeforeSending) {
    // Each text is one character above the length that the limit test sends whole. These objects
    // are static for the same reason as the arrays of the write test: the lambdas use them without
    // a capture.
    static std::string watch(1020, 'w');
    static std::string shell(1022, 's');
    static std::string name25(25, 'n'), name23(23, 'n'), value23(23, 'v');
    static char empty[] = "", ok[] = "ok";
    static char buf[64];
    // Holds 1200 bytes, less than the 300 values of 8 bytes one case claims, so that case relies
    // on the refusal coming before the buffer is read.
    static short data[600];
    static short types[130], offsets[130];
    static int values[130];
    const QString longName(1020, 'f');
    const QString local = TempFile("local.bin");
    WriteFile(local, "abc");
    // The limits count encoded bytes and not characters: the eight Chinese characters of one
    // condition name make 16 GBK bytes and are refused like 16 letters. The three result codes
    // from 20079 to 20081 tell a bad range, a bad name and a bad value apart.
    const std::vector<RefusalCase> cases = {
        {"watch list over 1019", [](CScptRunTime& r) { return r.Scpt_SetWatchVarList(&watch[0]); }, 1},
        {"shell line over 1021", [](CScptRunTime& r) { return r.Scpt_ShellExe(&shell[0]); }, 1},
        {"null shell line", [](CScptRunTime& r) { return r.Scpt_ShellExe(nullptr); }, 1},
        {"condition name of 16",
         [](CScptRunTime& r) { return r.Scpt_SetConditionBP(QString(16, 'c'), 1, 0); }, 20080},
        {"condition name of 16 GBK bytes",
         [](CScptRunTime& r) { return r.Scpt_SetConditionBP(QString::fromUtf8("变量变量变量变量"), 1, 0); },
         20080},
        {"read global without name", [](CScptRunTime& r) { return r.Scpt_GetGlobalVarValue(empty, buf); },
         20080},
        {"read global name of 25", [](CScptRunTime& r) { return r.Scpt_GetGlobalVarValue(&name25[0], buf); },
         20080},
        {"set global without name", [](CScptRunTime& r) { return r.Scpt_SetGlobalVarValue(empty, ok); },
         20080},
        {"set global name of 23", [](CScptRunTime& r) { return r.Scpt_SetGlobalVarValue(&name23[0], ok); },
         20080},
        {"set global empty value", [](CScptRunTime& r) { return r.Scpt_SetGlobalVarValue(ok, empty); },
         20081},
        {"set global value of 23", [](CScptRunTime& r) { return r.Scpt_SetGlobalVarValue(ok, &value23[0]); },
         20081},
        {"user variables of 2400 bytes",
         [](CScptRunTime& r) { return r.Scpt_RWUserVar(0, 0, 0, 0, 300, data); }, 20079},
        {"user variables of no type", [](CScptRunTime& r) { return r.Scpt_RWUserVar(0, 0, 4, 0, 1, data); },
         20079},
        {"user variables count 0", [](CScptRunTime& r) { return r.Scpt_RWUserVar(0, 1, 2, 0, 0, data); },
         20079},
        {"user variables count -1", [](CScptRunTime& r) { return r.Scpt_RWUserVar(0, 0, 1, 0, -1, data); },
         20079},
        {"modbus count 0", [](CScptRunTime& r) { return r.Scpt_RWModbusReg(0, 0, types, offsets, values); },
         20079},
        {"modbus count 127",
         [](CScptRunTime& r) { return r.Scpt_RWModbusReg(1, 127, types, offsets, values); }, 20079},
        {"modbus count -3", [](CScptRunTime& r) { return r.Scpt_RWModbusReg(0, -3, types, offsets, values); },
         20079},
        {"pass word of 16",
         [](CScptRunTime& r) { return r.Scpt_UpLoadScriptBin("a", "b", QString(16, 'p')); }, 20076},
        {"delete without name", [](CScptRunTime& r) { return r.Scpt_DelFile(""); }, 1},
        {"delete name over 1019", [&](CScptRunTime& r) { return r.Scpt_DelFile(longName); }, 1},
        {"load without name", [](CScptRunTime& r) { return r.Scpt_UpdateBinFile(""); }, 1},
        {"load name over 1019", [&](CScptRunTime& r) { return r.Scpt_UpdateBinFile(longName); }, 1},
        {"download without local file", [](CScptRunTime& r) { return r.Scpt_DownloadFile("", "x"); }, 1},
        {"download target over 1019", [&](CScptRunTime& r) { return r.Scpt_DownloadFile(local, longName); },
         1},
        {"upload without remote name", [](CScptRunTime& r) { return r.Scpt_UploadFile("", "x"); }, 1},
        {"upload without local file", [](CScptRunTime& r) { return r.Scpt_UploadFile("x", ""); }, 1},
        {"upload name over 1019", [&](CScptRunTime& r) { return r.Scpt_UploadFile(longName, local); }, 1},
        {"list without local file", [](CScptRunTime& r) { return r.Scpt_GetDirFileList("", ""); }, 1},
        {"list folder over 1019", [&](CScptRunTime& r) { return r.Scpt_GetDirFileList(longName, local); }, 1},
        {"compile without file", [](CScptRunTime& r) { return r.Scpt_BuildBin("", nullptr); }, 1},
    };
    for (const RefusalCase& c : cases)
        EXPECT_EQ(c.call(rt), c.expected) << c.what;
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(FileBytes(local), QByteArray("abc")); // no refusal touched the local file
    EXPECT_EQ(rt.Scpt_DownLoadBinFile("x"), 0);
    // Far more than three refusals have passed by now, so they are not counted as transport
    // failures.
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
}

// ---- reads ------------------------------------------------------------------------------------------------

TEST_F(RtCtl, GlobalReadSendsTheNameInLowerCaseAndCopiesTheText) {
    Respond([](uint8_t, const Bytes&) {
        Answer a;
        a.data = {'3', '.', '5', 0};
        return a;
    });
    char name[] = "SpeedMax";
    char value[32];
    // Filled with a letter, so the zero expected in the last byte shows that the call writes all
    // 32 bytes and not just the text. A caller's buffer must therefore be that large.
    memset(value, 'z', sizeof value);
    EXPECT_EQ(rt.Scpt_GetGlobalVarValue(name, value), 0);
    EXPECT_STREQ(value, "3.5");
    EXPECT_EQ(value[31], 0);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].type, 6);
    EXPECT_EQ(f[0].bytes, Pkt(32, {5, 0, 18, 0, 's', 'p', 'e', 'e', 'd', 'm', 'a', 'x'}));
}

TEST_F(RtCtl, TaskStatusIsCopiedWhole) {
    Respond([](uint8_t, const Bytes&) {
        Answer a;
        for (int i = 0; i < 16; ++i)
            a.data.push_back(uint8_t(i + 1));
        return a;
    });
    TScptTaskSts sts;
    memset(&sts, 0, sizeof sts);
    EXPECT_EQ(rt.Scpt_GetTaskRunSts(2, &sts), 0);
    // Compared as raw bytes, which checks the 16 bytes of the record without relying on its field
    // names.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&sts);
    EXPECT_EQ(Bytes(raw, raw + 16), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // The task number 2 stands at byte 4, and the request is 18 bytes long.
    EXPECT_EQ(Frames().at(0).bytes, Pkt(18, {5, 0, 19, 0, 2, 0}));
}

TEST_F(RtCtl, StatisticsAskForAResetOnlyWith9999) {
    Respond([](uint8_t, const Bytes& req) {
        Answer a;
        for (uint32_t i = 0; i < 128; ++i)
            PutLe(a.data, 4 * i, i * 1000 + req[1], 4);
        return a;
    });
    unsigned long buf[128];
    // The buffer is input as well as output: its first element, read before the call overwrites
    // it, asks for the reset. 9998 below shows that no other large value does.
    buf[0] = 9999;
    EXPECT_EQ(rt.Scpt_GetStatsData(buf), 0);
    EXPECT_EQ(buf[0], 1u);
    EXPECT_EQ(buf[127], 127001u);
    buf[0] = 9998;
    EXPECT_EQ(rt.Scpt_GetStatsData(buf), 0);
    EXPECT_EQ(buf[5], 5000u);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].bytes, Pkt(1024, {16, 1}));
    EXPECT_EQ(f[1].bytes, Pkt(1024, {16, 0}));
}

TEST_F(RtCtl, UserVariableReadAsksForItsSizeAndCopiesNoMore) {
    Respond([](uint8_t, const Bytes&) {
        Answer a;
        a.data = {200, 0}; // claims 200 bytes, more than were asked for
        for (int i = 0; i < 200; ++i)
            a.data.push_back(uint8_t(i + 1));
        return a;
    });
    // Two elements more than are asked for, preset to -1, to show where the copying ends.
    int16_t data[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(rt.Scpt_RWUserVar(0, 0, 3, 7, 3, data), 0);
    // The values start behind the two-byte length, so the reply bytes 1 and 2 form 0x0201, and the
    // third value is made of bytes 5 and 6.
    EXPECT_EQ(data[0], 0x0201);
    EXPECT_EQ(data[2], 0x0605);
    EXPECT_EQ(data[3], -1); // beyond the three values asked for
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].type, 6);
    // Byte 6 is 0 for a read; after it come the type 3, the start index 7 and the count 3, two
    // bytes each.
    EXPECT_EQ(f[0].bytes, Pkt(14, {13, 0, 0, 0, 0, 0, 0, 0, 3, 0, 7, 0, 3, 0}));
}

TEST_F(RtCtl, UserVariableWriteCarriesTheData) {
    const int32_t data[2] = {0x01020304, -2};
    // One buffer parameter serves both directions and is therefore not const. A write just reads
    // it, so the cast does no harm here.
    EXPECT_EQ(rt.Scpt_RWUserVar(0, 1, 2, 9, 2, const_cast<int32_t*>(data)), 0);
    EXPECT_EQ(Frames().at(0).bytes,
              Pkt(22, {13, 0, 0, 0, 0, 0, 1, 0, 2, 0, 9, 0, 2, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(RtCtl, ModbusReadSendsTheArraysAndCopiesTheValues) {
    Respond([](uint8_t, const Bytes&) {
        Answer a;
        // A negative value and one above 65535, so a conversion through 16 bits would not give
        // them back.
        PutLe(a.data, 0, uint32_t(-5), 4);
        PutLe(a.data, 4, 70000, 4);
        return a;
    });
    short types[2] = {1, 2}, offsets[2] = {10, 20};
    int values[2] = {0, 0};
    EXPECT_EQ(rt.Scpt_RWModbusReg(0, 2, types, offsets, values), 0);
    EXPECT_EQ(values[0], -5);
    EXPECT_EQ(values[1], 70000);
    // types at 8, two spare bytes, offsets at 14, two spare bytes, values at 20.
    EXPECT_EQ(Frames().at(0).bytes, Pkt(1024, {14, 0, 0, 0, 0, 0, 2, 0, 1, 0, 2, 0, 0, 0, 10, 0, 20, 0}));
}

TEST_F(RtCtl, ModbusReadFailureLeavesTheValues) {
    // The refused request still comes with data, which must be ignored: the 77 has to survive.
    Respond([](uint8_t, const Bytes&) { return Answer{10, {1, 2, 3, 4}}; });
    short types[1] = {0}, offsets[1] = {3};
    int values[1] = {77};
    EXPECT_EQ(rt.Scpt_RWModbusReg(0, 1, types, offsets, values), 10);
    EXPECT_EQ(values[0], 77);
}

TEST_F(RtCtl, LoadAsksTheControllerAndReturnsItsResult) {
    Respond([](uint8_t, const Bytes&) { return Answer{57, {}}; });
    EXPECT_EQ(rt.Scpt_UpdateBinFile("run.bin"), 57);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    // Sent as type 6, like the requests that read, although just the result is of use to the
    // caller.
    EXPECT_EQ(f[0].type, 6);
    EXPECT_EQ(f[0].bytes, Pkt(1024, {11, 0, 0, 0, 'r', 'u', 'n', '.', 'b', 'i', 'n'}));
}

// ---- file transfers ---------------------------------------------------------------------------------------

QByteArray Pattern(int n) {
    // The letters repeat every 26 bytes, and 1000 is no multiple of 26: the second block starts
    // with 'm' and not 'a'. A block sent twice or at the wrong offset therefore differs from the
    // expected one.
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

// A file size and the data lengths of the blocks it must be cut into.
struct DownloadCase {
    int size;
    std::vector<int> blocks;
};

TEST_F(RtCtl, DownloadSendsStartBlocksOfAThousandAndEnd) {
    // The sizes cover a short last block, an exact fit, which must not be followed by an empty
    // block, an empty file, which sends just start and end, and one byte below a full block.
    const DownloadCase cases[] = {{2500, {1000, 1000, 500}}, {1000, {1000}}, {0, {}}, {999, {999}}};
    for (const DownloadCase& c : cases) {
        ClearFrames();
        const QString local = TempFile("dl.bin");
        const QByteArray content = Pattern(c.size);
        WriteFile(local, content);
        EXPECT_EQ(rt.Scpt_DownloadFile(local, "main.bin"), 0) << c.size;
        const auto f = Frames();
        // The two extra frames are the start packet with the name and the end packet.
        ASSERT_EQ(f.size(), c.blocks.size() + 2) << c.size;
        EXPECT_EQ(f[0].bytes, Pkt(1024, {7, 0, 0, 0, 'm', 'a', 'i', 'n', '.', 'b', 'i', 'n'}));
        int offset = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const Bytes& b = f[i + 1].bytes;
            ASSERT_EQ(b.size(), 1024u);
            EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes({7, 0, 1, 0}));
            // The data length stands at byte 4 and the data follow at byte 6. The packet keeps its
            // 1024 bytes even when the block is shorter.
            EXPECT_EQ(int(Le(b, 4, 2)), c.blocks[i]);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data()) + 6, c.blocks[i]),
                      content.mid(offset, c.blocks[i]));
            offset += c.blocks[i];
        }
        EXPECT_EQ(f.back().bytes, Pkt(1024, {7, 0, 2, 0}));
    }
}

TEST_F(RtCtl, DataFileDownloadMarksEveryPacket) {
    const QString local = TempFile("data.txt");
    WriteFile(local, "1,2,3");
    EXPECT_EQ(rt.Scpt_DownloadDataFile(local, "d.txt"), 0);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    // Byte 3 is 0x0B in the start, block and end packets alike, where the plain download has 0.
    EXPECT_EQ(f[0].bytes, Pkt(1024, {7, 0, 0, 0x0B, 'd', '.', 't', 'x', 't'}));
    EXPECT_EQ(f[1].bytes, Pkt(1024, {7, 0, 1, 0x0B, 5, 0, '1', ',', '2', ',', '3'}));
    EXPECT_EQ(f[2].bytes, Pkt(1024, {7, 0, 2, 0x0B}));
}

TEST_F(RtCtl, DownloadStopsAtTheFirstFailure) {
    // Byte 2 is the stage of the transfer: 0 start, 1 block, 2 end. The start is accepted here and
    // the first block refused, so neither the other two blocks nor an end packet may follow.
    Respond([](uint8_t, const Bytes& req) { return Answer{int16_t(req[2] == 1 ? 47 : 0), {}}; });
    const QString local = TempFile("dl.bin");
    WriteFile(local, Pattern(2500));
    EXPECT_EQ(rt.Scpt_DownloadFile(local, "x"), 47);
    EXPECT_EQ(Frames().size(), 2u); // start and the refused first block
    ClearFrames();
    Respond([](uint8_t, const Bytes&) { return Answer{9, {}}; });
    EXPECT_EQ(rt.Scpt_DownloadFile(local, "x"), 9);
    EXPECT_EQ(Frames().size(), 1u);
    ClearFrames();
    // Takes the refusing answer away, so the result 2 below comes from the missing local file and
    // not from the controller.
    Respond(nullptr);
    EXPECT_EQ(rt.Scpt_DownloadFile(TempFile("missing.bin"), "x"), 2);
    EXPECT_EQ(Frames().size(), 1u); // the start packet goes first
}

// A FIFO would block the open for good, a folder or device never end: each is refused as a missing file.
TEST_F(RtCtl, DownloadOfAFileThatIsNoRegularFileEndsAfterTheStart) {
    const QString fifo = TempFile("pipe.bin"), folder = TempFile("folder.bin");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // One path of each kind. With /dev/zero the reading would go on without end if the type of the
    // file were not checked.
    for (const QString& path : {fifo, folder, QStringLiteral("/dev/zero")}) {
        ClearFrames();
        EXPECT_EQ(rt.Scpt_DownloadFile(path, "x"), 2) << path.toStdString();
        const auto f = Frames();
        ASSERT_EQ(f.size(), 1u) << path.toStdString();
        EXPECT_EQ(f[0].bytes[2], 0) << path.toStdString(); // only the start packet
    }
}

TEST_F(RtCtl, LocalReadErrorEndsTheDownloadWithoutAnEndPacket) {
    // Reading this process's memory file from offset 0 fails with an I/O error.
    QFile probe("/proc/self/mem");
    // Some environments deny access to this file. The open would then fail before any read, and
    // the test would not reach the case it is meant for.
    if (!probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no readable /proc/self/mem here";
    probe.close();
    // The failed read must not be taken for the end of the file: an end packet would report a cut
    // file as complete.
    EXPECT_EQ(rt.Scpt_DownloadFile("/proc/self/mem", "cut.bin"), 2);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].bytes[2], 0); // only the start packet
}

// Upload replies: byte 2 of the reply data is the count n (i16), the data follow at 4.
Answer UploadBlock(const QByteArray& data) {
    Answer a;
    // Writing the count at byte 2 leaves the vector four bytes long, so the data appended next
    // start at byte 4.
    PutLe(a.data, 2, uint32_t(data.size()), 2);
    a.data.insert(a.data.end(), data.begin(), data.end());
    return a;
}

TEST_F(RtCtl, UploadBlanksTheScrambleMarkAndEndsAtAShortBlock) {
    // Six characters of mark and 994 of pattern fill a block of 1000, so the upload goes on. The
    // second block has 10 bytes and ends it.
    QByteArray first = "/1/2/0" + Pattern(994);
    Respond([first](uint8_t type, const Bytes& req) {
        if (type != 6)
            return Answer{};
        // Byte 3 of the request is 1 for the first block and 2 for the second.
        return UploadBlock(req[3] == 1 ? first : QByteArray("tail/1/2/0"));
    });
    const QString local = TempFile("up.bin");
    WriteFile(local, "old content that must go");
    EXPECT_EQ(rt.Scpt_UploadFile("main.bin", local), 0);
    // The mark is replaced by six spaces, which keeps the length and every later position. The
    // same characters inside the second block are ordinary content and stay.
    EXPECT_EQ(FileBytes(local), "      " + Pattern(994) + "tail/1/2/0");
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].type, 7);
    EXPECT_EQ(f[0].bytes, Pkt(1024, {8, 0, 0, 0, 'm', 'a', 'i', 'n', '.', 'b', 'i', 'n'}));
    EXPECT_EQ(f[1].bytes, Pkt(1024, {8, 0, 1, 1}));
    EXPECT_EQ(f[2].bytes, Pkt(1024, {8, 0, 1, 2}));
}

TEST_F(RtCtl, UploadThatNeverEndsIsAbortedAtTheBlockLimit) {
    // The first limit is for uploads and the second for folder lists. Small values let the endless
    // reply reach the limit after five blocks.
    rt.SetTransferLimits(5, 5);
    Respond([](uint8_t type, const Bytes&) { return type == 6 ? UploadBlock(Pattern(1000)) : Answer{}; });
    WriteFile(TempFile("up.bin"), "the previous upload");
    EXPECT_EQ(rt.Scpt_UploadFile("endless.bin", TempFile("up.bin")), 1);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 7u); // start, five block requests, abort
    // The fifth request carries 1 in byte 3, as the first one does, so this byte is no running
    // block count.
    EXPECT_EQ(f[5].bytes, Pkt(1024, {8, 0, 1, 1}));
    // Stage 2 tells the controller that the upload is given up; a normal upload ends without such
    // a packet.
    EXPECT_EQ(f.back().bytes, Pkt(1024, {8, 0, 2, 0}));
    EXPECT_EQ(FileBytes(TempFile("up.bin")), "the previous upload"); // an aborted upload changes nothing
}

TEST_F(RtCtl, UploadBlockCountBeyondTheBlockIsRefused) {
    Respond([](uint8_t type, const Bytes&) {
        Answer a;
        if (type == 6)
            PutLe(a.data, 2, 1200, 2);
        return a;
    });
    EXPECT_EQ(rt.Scpt_UploadFile("bad.bin", TempFile("up.bin")), 1);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f.back().bytes, Pkt(1024, {8, 0, 2, 0}));
    EXPECT_FALSE(QFile::exists(TempFile("up.bin"))); // no file is made for a refused upload
}

TEST_F(RtCtl, UploadThatCannotBeStoredIsAbortedWithOne) {
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Respond([](uint8_t type, const Bytes&) { return type == 6 ? UploadBlock(Pattern(600)) : Answer{}; });
    // Writing to /dev/full fails for lack of space, although opening it works. This reaches the
    // case where the whole content has arrived and only storing it fails.
    EXPECT_EQ(rt.Scpt_UploadFile("main.bin", "/dev/full"), 1);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u); // start, the block, abort
    EXPECT_EQ(f.back().bytes, Pkt(1024, {8, 0, 2, 0}));
}

TEST_F(RtCtl, UploadFailuresAreReturned) {
    // The start is accepted and the first block request refused, so the 8 comes from the reading
    // stage.
    Respond([](uint8_t type, const Bytes&) { return Answer{int16_t(type == 6 ? 8 : 0), {}}; });
    EXPECT_EQ(rt.Scpt_UploadFile("gone.bin", TempFile("up.bin")), 8);
    // A result of 2 and not 8 shows that the unusable local path ends the upload before a block
    // request is answered.
    EXPECT_EQ(rt.Scpt_UploadFile("x.bin", dir->path() + "/no/such/folder/up.bin"), 2);
    Respond([](uint8_t, const Bytes&) { return Answer{59, {}}; });
    ClearFrames();
    EXPECT_EQ(rt.Scpt_UploadFile("x.bin", TempFile("up.bin")), 59);
    // When the start itself is refused there is nothing to abort, so a single frame goes out.
    EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(RtCtl, ScriptUploadSendsThePassWordFirst) {
    Respond([](uint8_t type, const Bytes&) { return type == 6 ? UploadBlock("print(1)") : Answer{}; });
    EXPECT_EQ(rt.Scpt_UpLoadScriptBin("run.bin", TempFile("s.bin"), "pw"), 0);
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    // The pass word travels in a packet of its own, command 15, and the ordinary upload with
    // command 8 follows only after it is accepted.
    EXPECT_EQ(f[0].bytes, Pkt(1024, {15, 0, 0, 0, 'p', 'w'}));
    EXPECT_EQ(f[1].bytes[0], 8);
    EXPECT_EQ(FileBytes(TempFile("s.bin")), QByteArray("print(1)"));
    Respond([](uint8_t, const Bytes&) { return Answer{49, {}}; });
    ClearFrames();
    EXPECT_EQ(rt.Scpt_UpLoadScriptBin("run.bin", TempFile("s.bin"), "wrong"), 49);
    // A refused pass word ends the call: no upload packet is sent.
    EXPECT_EQ(Frames().size(), 1u);
}

// Directory replies: byte 0 of the reply data is the last flag, the text starts at 2.
Answer DirBlock(bool last, const std::string& text) {
    Answer a;
    // The flag takes the first byte and the second is left zero, so the appended text starts at
    // byte 2 of the reply data.
    a.data = {uint8_t(last ? 1 : 0), 0};
    a.data.insert(a.data.end(), text.begin(), text.end());
    return a;
}

TEST_F(RtCtl, DirectoryListAppendsEveryBlockUntilTheLast) {
    Respond([](uint8_t type, const Bytes& req) {
        if (type != 6)
            return Answer{};
        // The first block says that more follows and the second ends the list. The length of the
        // text plays no part here, unlike in an upload, where a short block is the end.
        return req[3] == 1 ? DirBlock(false, "a.bin 10\r\n") : DirBlock(true, "b.bin 20\r\n");
    });
    const QString local = TempFile("dir.txt");
    WriteFile(local, "stale");
    EXPECT_EQ(rt.Scpt_GetDirFileList("lib", local), 0);
    EXPECT_EQ(FileBytes(local), QByteArray("a.bin 10\r\nb.bin 20\r\n"));
    const auto f = Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].type, 7);
    // The start packet is just as long as it needs to be, 4 + 3 bytes, while the block requests
    // are filled up to 1024.
    EXPECT_EQ(f[0].bytes, Pkt(7, {9, 0, 0, 0, 'l', 'i', 'b'}));
    EXPECT_EQ(f[1].bytes, Pkt(1024, {9, 0, 1, 1}));
    EXPECT_EQ(f[2].bytes, Pkt(1024, {9, 0, 1, 2}));
}

TEST_F(RtCtl, DirectoryTextWithoutANulStopsAtThePacket) {
    Respond([](uint8_t type, const Bytes&) {
        // The text is longer than a reply can hold and has no closing zero, so the end of the
        // packet is what must stop the copying.
        return type == 6 ? DirBlock(true, std::string(1100, 'x')) : Answer{};
    });
    const QString local = TempFile("dir.txt");
    EXPECT_EQ(rt.Scpt_GetDirFileList("", local), 0);
    EXPECT_EQ(FileBytes(local), QByteArray(1020, 'x')); // the reply holds 1024 bytes, text from byte 4
}

TEST_F(RtCtl, DirectoryListThatNeverEndsStopsAtTheBlockLimit) {
    rt.SetTransferLimits(5, 4);
    Respond([](uint8_t type, const Bytes&) { return type == 6 ? DirBlock(false, "f\n") : Answer{}; });
    WriteFile(TempFile("dir.txt"), "the previous list");
    EXPECT_EQ(rt.Scpt_GetDirFileList("", TempFile("dir.txt")), 1);
    // The start and four block requests. An unfinished list sends no abort packet, which an upload
    // does.
    EXPECT_EQ(Frames().size(), 5u);
    EXPECT_EQ(FileBytes(TempFile("dir.txt")), "the previous list"); // an unfinished list replaces nothing
}

TEST_F(RtCtl, DirectoryFailuresAreReturned) {
    Respond([](uint8_t type, const Bytes&) { return Answer{int16_t(type == 6 ? 9 : 0), {}}; });
    EXPECT_EQ(rt.Scpt_GetDirFileList("", TempFile("dir.txt")), 9);
    // The block answer is still 9, so the 2 comes from the missing local folder.
    EXPECT_EQ(rt.Scpt_GetDirFileList("", dir->path() + "/none/dir.txt"), 2);
    Respond([](uint8_t, const Bytes&) { return Answer{5, {}}; });
    EXPECT_EQ(rt.Scpt_GetDirFileList("", TempFile("dir.txt")), 5);
}

TEST_F(RtCtl, ClearingAutoRunGoesThroughTheControllerLink) {
    // The emulator's own record holds every frame of the link and not just the user commands, so
    // it is emptied separately from the recorder.
    emu->ClearRecord();
    EXPECT_EQ(rt.Scpt_ClrAutoRunInfo(), 0);
    size_t writes = 0;
    // The clearing must be done with exactly one frame of command 1113, which does not pass
    // through the user-command channel.
    for (const auto& f : emu->Frames())
        writes += f.Word() == 1113 ? 1 : 0;
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(rt.Scpt_Run(0), 0); // the link's handle still works
}

} // namespace

namespace {

// The command log of the controller library, in a file of this test.
std::string CommandLog(const std::function<void()>& body) {
    // The process number in the name keeps tests that run at the same time from writing into one
    // file.
    const std::string path = ::testing::TempDir() + "scpt_cmdlog_" + std::to_string(getpid()) + ".log";
    EXPECT_EQ(VYL_SetCmdDebug(2, path.c_str()), 0);
    body();
    // Logging is switched off before the file is read and removed, so the library no longer writes
    // to it.
    VYL_SetCmdDebug(0, nullptr);
    QFile f(QString::fromStdString(path));
    // A file that cannot be opened gives an empty text, and the caller's searches then fail.
    const std::string text = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    f.remove();
    return text;
}

TEST_F(RtCtl, VariableAndRegisterCallsLeaveALineInTheCommandLog) {
    const std::string log = CommandLog([&] {
        int16_t data[3] = {};
        short types[2] = {0, 0}, offsets[2] = {1, 2};
        int values[2] = {};
        rt.Scpt_RWUserVar(0, 0, 3, 7, 3, data);
        rt.Scpt_RWUserVar(0, 1, 0, 0, 300, data); // refused, but still logged
        rt.Scpt_RWModbusReg(1, 2, types, offsets, values);
    });
    // The arguments appear in the order of the call, with the buffer shown as a fixed "*val". The
    // lines are searched for as parts of the log, so other entries around them do not matter.
    EXPECT_NE(log.find("Scpt_RWUserVar(0,0,3,7,3,*val)"), std::string::npos) << log;
    EXPECT_NE(log.find("Scpt_RWUserVar(0,1,0,0,300,*val)"), std::string::npos) << log;
    EXPECT_NE(log.find("Scpt_RWModbusReg(1,2)"), std::string::npos) << log;
}

} // namespace
