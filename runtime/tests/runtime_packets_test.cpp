// The run-time's answers on the wire: reply bytes written by hand from the documented layouts, file
// transfer on the disk, user variables, Modbus registers, statistics, pass word and auto-run record.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using kvrt::test::RtFixture;

// One refused request: the raw bytes go to ReadProc as they stand, and status is the exact code
// the reply must carry. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct TRefusal {
    const char* name;
    std::vector<uint8_t> request;
    int16_t status;
};

// Requests that must be refused with a clear status and change nothing.
const TRefusal kRefusals[] = {
    {"UnknownClass", {0x63, 0, 0, 0}, 5},
    {"ShortPacket", {0x01}, 100},
    {"UnknownRunSub", {5, 0, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5},
    {"RunControlTooShortForSub", {5, 0, 6, 0, 1, 0}, 100},
    {"ExtCommandShort", {3, 5, 0, 0, 10, 0}, 100},
    {"DownloadDataWithoutStart", {7, 0, 1, 0, 3, 0, 'a', 'b', 'c'}, 46},
    {"DownloadDataLongerThanPacket", {7, 0, 1, 0, 0xE8, 0x03, 'a'}, 100},
    {"UploadBlockWithoutStart", {8, 0, 1, 1}, 46},
    {"ModbusCountOverPacket", {14, 0, 0, 0, 0, 0, 200, 0}, 100},
    {"UserVarTypeUnknown", {13, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0}, 48},
    {"UserVarArea", {13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 48},
    {"UserVarOverThousandBytes", {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01}, 48},
};

class Refusals : public RtFixture, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(Refusals, AnswerWithStatusAndNoData) {
    std::vector<uint8_t> req = GetParam().request;
    uint8_t reply[1024];
    // The filler differs from the expected reply bytes, so the status read back below must have
    // been written by the call and not left over from the buffer.
    memset(reply, 0xEE, sizeof reply);
    int n = 0;
    EXPECT_EQ(rt->ReadProc(req.data(), int(req.size()), reply, sizeof reply, &n), GetParam().status);
    // A refusal is the two status bytes alone, low byte first, and equals the function's own
    // return value.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(reply[0] | reply[1] << 8, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Runtime, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RtFixture, StatusReplyLayout) {
    machine->SetInputs(0xFFFFFFFF, 0x81);
    // The two low bytes differ so that the byte order shows: 0x0102 must arrive as 0x02 at record
    // offset 200 and 0x01 at 201.
    machine->SetOutputs(0xFFFFFFFF, 0x0102);
    const uint8_t req[2] = {1, 0};
    uint8_t reply[1024];
    int n = 0;
    ASSERT_EQ(rt->ReadProc(req, 2, reply, sizeof reply, &n), 0);
    // 738 is the 2 status bytes plus a record of 736 bytes, which is why every record offset below
    // has 2 added to it.
    ASSERT_EQ(n, 738);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[1], 0);
    // gpi at record 192, gpo at 200, runSts at 208 (stopped, 1), errCode 210.
    EXPECT_EQ(reply[2 + 192], 0x81);
    EXPECT_EQ(reply[2 + 200], 0x02);
    EXPECT_EQ(reply[2 + 201], 0x01);
    EXPECT_EQ(reply[2 + 208], 1);
    EXPECT_EQ(reply[2 + 210], 0);
    // Axis status words start enabled (bit 1) at 128.
    EXPECT_EQ(reply[2 + 128] & 0x02, 0x02);
}

TEST_F(RtFixture, GlobalReadReplyIsThirtyTwoBytesOfText) {
    ASSERT_EQ(LoadScript("speed = 12.5\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // The run must have ended before the read, or the assignment to speed might not have been
    // executed yet.
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    // Sub-command 18 stands low byte first at offset 2 and the name starts at offset 4. The rest
    // of the array is zero, which ends the name.
    const uint8_t req[32] = {5, 0, 18, 0, 's', 'p', 'e', 'e', 'd'};
    uint8_t reply[64];
    memset(reply, 0xEE, sizeof reply);
    int n = 0;
    ASSERT_EQ(rt->ReadProc(req, 32, reply, sizeof reply, &n), 0);
    EXPECT_EQ(n, 34);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 2)), "12.5");
    // The buffer was filled with 0xEE, so a zero in the last of the 32 bytes shows that the text
    // field is written to its end, not just as far as "12.5" reaches.
    EXPECT_EQ(reply[2 + 31], 0);
}

TEST_F(RtFixture, DownloadThenUploadRoundTripsByteForByte) {
    // 2500 bytes travel as blocks of 1000, 1000 and 500, so the transfer covers full blocks and a
    // short last one.
    std::vector<uint8_t> file(2500);
    // The pattern repeats every 256 bytes, which does not divide 1000, so blocks start differently
    // (the first with 3, the second with 91) and a swapped or repeated block would show in the
    // comparison.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = uint8_t(i * 7 + 3);
    uint8_t req[1024];
    // The name goes down and up again but stays inside the disk, so it resolves to blob.dat, the
    // name used for the upload below.
    ASSERT_EQ(Write(req, kvpkt::BuildDownloadStart(req, "data/../blob.dat", true)), 0);
    for (size_t off = 0; off < file.size(); off += 1000) {
        const int n = int(std::min<size_t>(1000, file.size() - off));
        ASSERT_EQ(Write(req, kvpkt::BuildDownloadData(req, file.data() + off, n, true)), 0);
    }
    ASSERT_EQ(Write(req, kvpkt::BuildDownloadEnd(req, true)), 0);

    ASSERT_EQ(Write(req, kvpkt::BuildUploadStart(req, "blob.dat")), 0);
    std::vector<uint8_t> back;
    // The toggle must change between 1 and 2 to ask for the next block; sending the same value
    // again asks for the same block once more.
    uint8_t toggle = 1;
    for (int block = 0; block < 10; ++block) {
        uint8_t reply[1024];
        ASSERT_EQ(Read(req, kvpkt::BuildUploadBlock(req, toggle), reply), 0);
        int n = 0;
        const uint8_t* data = nullptr;
        ASSERT_TRUE(kvpkt::ReadUploadReply(reply, 1024, &n, &data));
        back.insert(back.end(), data, data + n);
        // A block of fewer than 1000 bytes is the last one, here the third with 500. The limit of
        // 10 blocks ends the loop even if no short block ever comes.
        if (n < 1000)
            break;
        toggle = toggle == 1 ? 2 : 1;
    }
    EXPECT_EQ(back, file);
}

TEST_F(RtFixture, RepeatedBlockRequestResendsTheSameBlock) {
    std::vector<uint8_t> file(1500, 'x');
    // The mark is the first byte of the second block, so a reply starting with 'y' and counting
    // 500 bytes can only be that block.
    file[1000] = 'y';
    ASSERT_EQ(rt->Disk().WriteAll("f.txt", file.data(), file.size()), 0);
    uint8_t req[1024], reply[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildUploadStart(req, "f.txt")), 0);
    ASSERT_EQ(Read(req, kvpkt::BuildUploadBlock(req, 1), reply), 0);
    ASSERT_EQ(Read(req, kvpkt::BuildUploadBlock(req, 2), reply), 0);
    // The reply holds the byte count at offset 4, low byte first, and the data from offset 6.
    EXPECT_EQ(reply[4] | reply[5] << 8, 500);
    EXPECT_EQ(reply[6], 'y');
    ASSERT_EQ(Read(req, kvpkt::BuildUploadBlock(req, 2), reply), 0); // retry: same block
    EXPECT_EQ(reply[4] | reply[5] << 8, 500);
    EXPECT_EQ(reply[6], 'y');
}

TEST_F(RtFixture, NamesThatClimbOutOfTheDiskAreRefused) {
    // The file really exists outside the disk, so a refusal cannot come from a missing file, and a
    // delete that got through would be noticed at the end.
    std::ofstream(dir / "outside.txt") << "secret";
    uint8_t req[1024];
    const char* names[] = {"../outside.txt", "a/../../outside.txt", "/etc/passwd", "..\\outside.txt"};
    for (const char* name : names) {
        EXPECT_NE(Write(req, kvpkt::BuildUploadStart(req, name)), 0) << name;
        EXPECT_NE(Write(req, kvpkt::BuildDownloadStart(req, name)), 0) << name;
        EXPECT_NE(Write(req, kvpkt::BuildDelete(req, name)), 0) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "outside.txt"));
    // An absolute path inside the disk is accepted.
    const std::string inside = (std::filesystem::path(rt->Disk().Root()) / "in.txt").string();
    ASSERT_EQ(Write(req, kvpkt::BuildDownloadStart(req, inside)), 0);
    ASSERT_EQ(Write(req, kvpkt::BuildDownloadEnd(req)), 0);
    EXPECT_TRUE(rt->Disk().Exists("in.txt"));
}

TEST_F(RtFixture, DirectoryListingAndDelete) {
    const uint8_t a[3] = {1, 2, 3};
    ASSERT_EQ(rt->Disk().WriteAll("a.bin", a, 3), 0);
    ASSERT_EQ(rt->Disk().WriteAll("b.txt", a, 1), 0);
    uint8_t req[1024], reply[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildDirStart(req, "")), 0);
    ASSERT_EQ(Read(req, kvpkt::BuildDirBlock(req, 1), reply), 0);
    bool last = false;
    std::string_view text;
    ASSERT_TRUE(kvpkt::ReadDirReply(reply, 1024, &last, &text));
    EXPECT_TRUE(last);
    // The listing is a run of name/size/ pairs, so a.bin with 3 bytes gives "a.bin/3/". Both
    // entries fit in one block, hence the last mark on the first reply.
    EXPECT_EQ(text, "a.bin/3/b.txt/1/");
    ASSERT_EQ(Write(req, kvpkt::BuildDelete(req, "a.bin")), 0);
    EXPECT_FALSE(rt->Disk().Exists("a.bin"));
    // The file is already gone, so a second delete must report 47 rather than succeed quietly.
    EXPECT_EQ(Write(req, kvpkt::BuildDelete(req, "a.bin")), 47);
}

TEST_F(RtFixture, UserVariablesReadBackWhatWasWritten) {
    const int16_t values[3] = {-5, 300, 7};
    uint8_t req[1024], reply[1024];
    ASSERT_EQ(Read(req, kvpkt::BuildUserVar(req, 0, true, 3, 10, 3, values), reply), 0);
    const int len = kvpkt::BuildUserVar(req, 0, false, 3, 10, 3, nullptr);
    // A read request is the 14-byte header without values; the write above carried the three
    // values as well.
    EXPECT_EQ(len, 14);
    ASSERT_EQ(Read(req, len, reply), 0);
    // The count is in bytes: three 16-bit values make 6. The values follow at offset 4 and are
    // copied out, since the byte buffer need not be aligned for int16_t.
    EXPECT_EQ(reply[2] | reply[3] << 8, 6);
    int16_t back[3];
    memcpy(back, reply + 4, 6);
    EXPECT_EQ(back[0], -5);
    EXPECT_EQ(back[1], 300);
    EXPECT_EQ(back[2], 7);
}

TEST_F(RtFixture, ModbusRegistersReadBackWhatWasWritten) {
    const int16_t types[2] = {3, 1};
    const int16_t offsets[2] = {100, 7};
    // -123456 does not fit in 16 bits, so a value cut to a single 16-bit register would fail the
    // check.
    const int32_t values[2] = {-123456, 1};
    uint8_t req[1024], reply[1024];
    ASSERT_EQ(Read(req, kvpkt::BuildModbus(req, true, 2, types, offsets, values), reply), 0);
    ASSERT_EQ(Read(req, kvpkt::BuildModbus(req, false, 2, types, offsets, nullptr), reply), 0);
    // The values follow the status directly, 4 bytes each in the order of the request, with no
    // count before them.
    EXPECT_EQ(kvpkt::GetI32(reply + 2), -123456);
    EXPECT_EQ(kvpkt::GetI32(reply + 6), 1);
}

TEST_F(RtFixture, StatisticsCountTheRunAndReset) {
    ASSERT_EQ(LoadScript("for i = 1, 1000 do end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    uint8_t req[1024], reply[1024];
    ASSERT_EQ(Read(req, kvpkt::BuildStats(req, false), reply), 0);
    EXPECT_GE(kvpkt::GetU32(reply + 2 + 4 * 20), 1u); // group 1 timings
    // This read also resets. No step of the run-time comes between it and the next read, so
    // nothing can count up again before the zero is checked.
    ASSERT_EQ(Read(req, kvpkt::BuildStats(req, true), reply), 0);
    ASSERT_EQ(Read(req, kvpkt::BuildStats(req, false), reply), 0);
    EXPECT_EQ(kvpkt::GetU32(reply + 2 + 4 * 20), 0u);
}

TEST_F(RtFixture, ScriptReadBackNeedsTheStoredPassWord) {
    ASSERT_EQ(rt->Disk().WriteAll("prj.bin", reinterpret_cast<const uint8_t*>("x=1\n"), 4), 0);
    TScptConfig cfg{};
    // A record with code 99 stores the pass word; one with code 0 is an auto-run record.
    cfg.cfgCode = 99;
    strcpy(cfg.password, "abc");
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildAutoRun(req, cfg)), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "prj.bin")), 49);
    ASSERT_EQ(Write(req, kvpkt::BuildPassword(req, "wrong")), 0);
    // Sending a wrong pass word is itself answered with 0; only the upload that follows shows that
    // it did not match.
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "prj.bin")), 49);
    ASSERT_EQ(Write(req, kvpkt::BuildPassword(req, "abc")), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "prj.bin")), 0);
    // An auto-run record (code 0) leaves the pass word as it is.
    TScptConfig plain{};
    strcpy(plain.password, "!7{}*~#@416");
    ASSERT_EQ(Write(req, kvpkt::BuildAutoRun(req, plain)), 0);
    // Had the plain record replaced the stored pass word, this text would match and the upload
    // below would be let through.
    ASSERT_EQ(Write(req, kvpkt::BuildPassword(req, "!7{}*~#@416")), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "prj.bin")), 49);
}

// The protected file is judged by the path the name resolves to, and a pass word serves one upload only.
TEST_F(RtFixture, ReadBackPassWordProtectsTheResolvedFileForOneUpload) {
    ASSERT_EQ(rt->Disk().WriteAll("prog.bin", reinterpret_cast<const uint8_t*>("x=1\n"), 4), 0);
    TScptConfig cfg{};
    cfg.cfgCode = 99;
    strcpy(cfg.password, "abc");
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildAutoRun(req, cfg)), 0);
    // Each spelling leads to prog.bin: by a trailing separator or dot, a detour through another
    // directory, or other letter case. A plain comparison of names would miss them.
    for (const char* name : {"prog.bin/", "prog.bin\\", "prog.bin/.", "x/../prog.bin/", "./PROG.BIN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, name)), 49);
    }
    ASSERT_EQ(Write(req, kvpkt::BuildPassword(req, "abc")), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "x/../prog.bin")), 0);
    // Aborting the upload does not give the pass word back: the next start is refused although no
    // block was ever read.
    EXPECT_EQ(Write(req, kvpkt::BuildUploadAbort(req)), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "prog.bin")), 49); // the pass word was used up
    ASSERT_EQ(rt->Disk().WriteAll("notes.txt", reinterpret_cast<const uint8_t*>("n"), 1), 0);
    EXPECT_EQ(Write(req, kvpkt::BuildUploadStart(req, "notes.txt")), 0); // not a script: no pass word
    EXPECT_TRUE(rt->ReadBackProtected("prog.bin/."));
    EXPECT_FALSE(rt->ReadBackProtected("notes.txt"));
}

TEST_F(RtFixture, AutoRunRecordStartsItsScriptOnTheNextRunTime) {
    const std::string script = "mc.setdo(4, 1)\n";
    ASSERT_EQ(rt->Disk().WriteAll("test.bin", reinterpret_cast<const uint8_t*>(script.data()), script.size()),
              0);
    TScptConfig cfg{};
    strcpy(cfg.runFile, "test.bin");
    uint8_t req[1024];
    ASSERT_EQ(Write(req, kvpkt::BuildAutoRun(req, cfg)), 0);
    // A new run-time on the same disk (a power cycle) runs it by itself.
    auto m2 = std::make_shared<kvm::CMachine>(clock);
    kvrt::TRuntimeOptions o;
    o.diskRoot = rt->Disk().Root();
    o.machine = m2;
    o.autoRun = true;
    // The second host shares only the disk and the clock with the first. Its machine is new, so an
    // output that is on can only come from the script it started.
    kvrt::CPacketHost again(o);
    for (int i = 0; i < 10 && !(m2->Outputs() & 8u); ++i)
        again.Main();
    // Outputs count from 1 in the script, so output 4 is bit 3, mask 8.
    EXPECT_EQ(m2->Outputs() & 8u, 8u);
}

TEST_F(RtFixture, ExtendedCommandsDriveTheMachine) {
    uint8_t req[1024];
    // Output 5 is bit 4, so the outputs read 0x10.
    ASSERT_EQ(Write(req, kvpkt::BuildExtCmd(req, 18, 1, 5, 1, 0)), 0);
    EXPECT_EQ(machine->Outputs(), 0x10u);
    // The distance is given in hundredths of a unit: 25000 / 100 = 250. The position is checked
    // only once the axis is no longer busy.
    ASSERT_EQ(Write(req, kvpkt::BuildExtCmd(req, 17, 1, 25000, 10000, 0)), 0); // 250 units at full speed
    ASSERT_TRUE(StepUntil([&] {
        kvm::TAxisView v;
        machine->View(0, &v);
        return !v.busy;
    }));
    EXPECT_FLOAT_EQ(Status().axisPos[0], 250.0f);
    ASSERT_EQ(Write(req, kvpkt::BuildExtCmd(req, 20, 0, 0, 0, 0)), 0);
    EXPECT_NE(Status().axisSts[0] & 0x1000, 0);
    // An unknown command number gets the same status 5 as an unknown packet class.
    EXPECT_EQ(Write(req, kvpkt::BuildExtCmd(req, 99, 0, 0, 0, 0)), 5);
}

} // namespace
