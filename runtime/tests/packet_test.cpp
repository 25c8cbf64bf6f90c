// Script command packets: the bytes of every builder, written by hand from the documented layouts, the
// builders' refusals, the parser on good and malformed requests, and the reply readers.
#include "packet/scptpacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace kvpkt;

namespace {

// Compares packets with bytes written by hand and feeds both built and hand-made bytes to the
// parser. The layouts are kept as hex text in a table, which this helper turns into bytes; the
// table gives one run through the builders, and later tests send builder output straight into
// ParseRequest. Because the expected bytes do not come from the builders, an error shared by
// builder and parser still shows. The reply readers are tested last, on buffers filled in place.
std::vector<uint8_t> Hex(const char* text) {
    std::vector<uint8_t> out;
    unsigned v = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        // Anything that is not a digit or a lower-case letter from a to f is skipped, so spaces
        // can group the bytes freely. Upper-case hex digits are skipped too and would silently
        // shift the bytes.
        if (d < 0)
            continue;
        v = v * 16 + unsigned(d);
        // Two digits make one byte, so "1f" gives 31. A single digit left at the end is dropped.
        if (++digits == 2) {
            out.push_back(uint8_t(v));
            v = 0;
            digits = 0;
        }
    }
    return out;
}

struct TBuildCase {
    const char* what;
    std::function<int(uint8_t*)> build;
    // The number of bytes the builder says to send, which is often more than the head shows.
    int length;
    const char* head; // the bytes from 0 on; every later byte of the buffer is 0
};

const double kOnePointFive = 1.5;
// The -1 makes the sign visible in the packet: it must appear as ff ff ff ff.
const int32_t kVarWords[2] = {1, -1};
const int16_t kTypes[2] = {2, 3};
const int16_t kOffsets[2] = {1, 7};
const int16_t kType3[1] = {3};
const int16_t kOffset5[1] = {5};
const int32_t kMinusTwo[1] = {-2};
const uint8_t kAbc[3] = {0x41, 0x42, 0x43};

TScptConfig AutoRunRecord() {
    // The record is zeroed first, so the bytes behind both texts are known and can be compared.
    TScptConfig c{};
    c.disableDi = 16;
    strcpy(c.runFile, "run");
    strcpy(c.password, "!7{}*~#@416");
    return c;
}

const TBuildCase kBuildCases[] = {
    {"status", [](uint8_t* b) { return BuildStatus(b); }, 736, "01"},
    {"status, compile link", [](uint8_t* b) { return BuildStatus(b, true); }, 738, "01"},
    {"shell line", [](uint8_t* b) { return BuildShell(b, "mc.stop()"); }, 12,
     "02 00 6d 63 2e 73 74 6f 70 28 29"},
    {"extended command", [](uint8_t* b) { return BuildExtCmd(b, 16, 2, -1000, 20000, 0); }, 24,
     "03 05 00 00 10 00 00 00 02 00 00 00 18 fc ff ff 20 4e 00 00"},
    {"run", [](uint8_t* b) { return BuildRunControl(b, kSubRun); }, 4, "05 00 01"},
    {"stop", [](uint8_t* b) { return BuildRunControl(b, kSubStop); }, 4, "05 00 02"},
    {"pause", [](uint8_t* b) { return BuildRunControl(b, kSubPause); }, 4, "05 00 03"},
    {"debug run", [](uint8_t* b) { return BuildRunControl(b, kSubDebugRun); }, 4, "05 00 04"},
    {"step into", [](uint8_t* b) { return BuildRunControl(b, kSubStepInto); }, 16, "05 00 05"},
    {"breakpoint at line 40", [](uint8_t* b) { return BuildRunControl(b, kSubSetBp, 39, 0); }, 16,
     "05 00 06 00 27"},
    {"step over", [](uint8_t* b) { return BuildRunControl(b, kSubStepOver); }, 16, "05 00 07"},
    {"remove breakpoint", [](uint8_t* b) { return BuildRunControl(b, kSubRemoveBp, 0x0102, 0); }, 16,
     "05 00 08 00 02 01"},
    {"clear breakpoints", [](uint8_t* b) { return BuildRunControl(b, kSubClearBps); }, 16, "05 00 0b"},
    {"take task configuration", [](uint8_t* b) { return BuildRunControl(b, kSubTakeTaskCfg); }, 16,
     "05 00 0d"},
    {"debug mode", [](uint8_t* b) { return BuildRunControl(b, kSubDebugMode, 1, 0); }, 16, "05 00 10 00 01"},
    {"unknown sub-code", [](uint8_t* b) { return BuildRunControl(b, 99, 5, -2); }, 16,
     "05 00 63 00 05 00 00 00 fe ff ff ff"},
    {"watch list", [](uint8_t* b) { return BuildWatchList(b, "a,p005["); }, 1024,
     "05 00 0c 00 61 2c 70 30 30 35 5b"},
    {"set global", [](uint8_t* b) { return BuildSetGlobal(b, "speed", "1.5"); }, 64,
     "05 00 0f 00 73 70 65 65 64 00000000 00000000 00000000 00000000 00000000 0000 00 31 2e 35"},
    {"conditional breakpoint", [](uint8_t* b) { return BuildCondBp(b, "a", kOpGe, kOnePointFive); }, 76,
     "05 00 11 00 61" // name at 4
     " 000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
     " 00000000 00000000 00000000 00000000" // to byte 63
     " 04 00 00 00 00 00 00 00 00 00 f8 3f"},
    {"read global", [](uint8_t* b) { return BuildGetGlobal(b, "x"); }, 32, "05 00 12 00 78"},
    {"task status", [](uint8_t* b) { return BuildTaskSts(b, 3); }, 18, "05 00 13 00 03"},
    {"run tasks", [](uint8_t* b) { return BuildTaskMask(b, kSubRunMask, 0x80000005); }, 8,
     "05 00 14 00 05 00 00 80"},
    {"stop tasks", [](uint8_t* b) { return BuildTaskMask(b, kSubStopMask, 2); }, 8, "05 00 17 00 02"},
    {"download start", [](uint8_t* b) { return BuildDownloadStart(b, "run.bin"); }, 1024,
     "07 00 00 00 72 75 6e 2e 62 69 6e"},
    {"download start, data file", [](uint8_t* b) { return BuildDownloadStart(b, "a", true); }, 1024,
     "07 00 00 0b 61"},
    {"download data", [](uint8_t* b) { return BuildDownloadData(b, kAbc, 3); }, 1024,
     "07 00 01 00 03 00 41 42 43"},
    {"download end, data file", [](uint8_t* b) { return BuildDownloadEnd(b, true); }, 1024, "07 00 02 0b"},
    {"upload start", [](uint8_t* b) { return BuildUploadStart(b, "111"); }, 1024, "08 00 00 00 31 31 31"},
    {"upload block 2", [](uint8_t* b) { return BuildUploadBlock(b, 2); }, 1024, "08 00 01 02"},
    {"upload abort", [](uint8_t* b) { return BuildUploadAbort(b); }, 1024, "08 00 02"},
    {"directory start", [](uint8_t* b) { return BuildDirStart(b, "sub"); }, 7, "09 00 00 00 73 75 62"},
    {"directory start, working folder", [](uint8_t* b) { return BuildDirStart(b, ""); }, 4, "09"},
    {"directory block 1", [](uint8_t* b) { return BuildDirBlock(b, 1); }, 1024, "09 00 01 01"},
    {"delete", [](uint8_t* b) { return BuildDelete(b, "a.bin"); }, 9, "0a 00 00 00 61 2e 62 69 6e"},
    {"compile", [](uint8_t* b) { return BuildCompile(b, "/p/x.bin"); }, 12,
     "0b 00 00 00 2f 70 2f 78 2e 62 69 6e"},
    {"load", [](uint8_t* b) { return BuildLoad(b, "x.bin"); }, 1024, "0b 00 00 00 78 2e 62 69 6e"},
    {"auto-run record", [](uint8_t* b) { return BuildAutoRun(b, AutoRunRecord()); }, 68,
     "0c 00 00 00 0000 0000 1000 0000 72 75 6e 00 00000000 00000000 00000000 00000000 00000000 00000000 "
     "00000000"
     " 21 37 7b 7d 2a 7e 23 40 34 31 36"},
    {"user variables, read 3 x i16", [](uint8_t* b) { return BuildUserVar(b, 0, false, 3, 5, 3, nullptr); },
     14, "0d 00 00 00 00 00 00 00 03 00 05 00 03"},
    {"user variables, read 125 x f64",
     [](uint8_t* b) { return BuildUserVar(b, 0, false, 0, 0, 125, nullptr); }, 1004,
     "0d 00 00 00 00 00 00 00 00 00 00 00 7d"},
    {"user variables, write 2 x i32", [](uint8_t* b) { return BuildUserVar(b, 0, true, 2, 1, 2, kVarWords); },
     22, "0d 00 00 00 00 00 01 00 02 00 01 00 02 00 01 00 00 00 ff ff ff ff"},
    {"modbus read", [](uint8_t* b) { return BuildModbus(b, false, 2, kTypes, kOffsets, nullptr); }, 1024,
     "0e 00 00 00 00 00 02 00 02 00 03 00 00 00 01 00 07"},
    {"modbus write", [](uint8_t* b) { return BuildModbus(b, true, 1, kType3, kOffset5, kMinusTwo); }, 1024,
     "0e 00 00 00 01 00 01 00 03 00 00 00 05 00 00 00 fe ff ff ff"},
    {"pass word", [](uint8_t* b) { return BuildPassword(b, "abc"); }, 1024, "0f 00 00 00 61 62 63"},
    {"statistics with reset", [](uint8_t* b) { return BuildStats(b, true); }, 1024, "10 01"},
    {"statistics", [](uint8_t* b) { return BuildStats(b, false); }, 1024, "10"},
};

TEST(PacketBuild, BytesFollowTheLayouts) {
    for (const TBuildCase& c : kBuildCases) {
        uint8_t buf[kPacketSize];
        // The fill value makes a byte visible that a builder forgets to clear.
        memset(buf, 0xCC, sizeof buf);
        ASSERT_EQ(c.build(buf), c.length) << c.what;
        const std::vector<uint8_t> head = Hex(c.head);
        // The hand-written bytes must lie within the reported length, otherwise the case itself
        // would be wrong.
        ASSERT_LE(head.size(), size_t(c.length)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + head.size()), head) << c.what;
        // The check runs to the end of the buffer and not just to the reported length, so a
        // builder has to clear the whole packet, including the part that is not sent.
        for (size_t i = head.size(); i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], 0) << c.what << " at byte " << i;
    }
}

TEST(PacketBuild, RefusalsBeforeAnythingIsBuilt) {
    uint8_t buf[kPacketSize];
    const std::string long1020(1020, 'x');
    // These inputs lie just past a limit or outside the valid codes. A shell line of 1022 bytes
    // after its 2-byte header, or a watch list of 1020 after 4, would fill the 1024 bytes and
    // leave no room for the closing NUL. 127 registers would need 12 + 8 * 127 = 1028 bytes.
    const struct {
        const char* what;
        std::function<int()> build;
    } cases[] = {
        {"shell line of 1022", [&] { return BuildShell(buf, std::string(1022, 'x')); }},
        {"watch list of 1020", [&] { return BuildWatchList(buf, long1020); }},
        {"global name of 23", [&] { return BuildSetGlobal(buf, std::string(23, 'a'), "1"); }},
        {"empty global name", [&] { return BuildSetGlobal(buf, "", "1"); }},
        {"global value of 23", [&] { return BuildSetGlobal(buf, "a", std::string(23, '1')); }},
        {"read name of 25", [&] { return BuildGetGlobal(buf, std::string(25, 'a')); }},
        {"condition name of 16", [&] { return BuildCondBp(buf, std::string(16, 'a'), 1, 0); }},
        {"mask form for sub 5", [&] { return BuildTaskMask(buf, 5, 1); }},
        {"text form through the generic builder", [&] { return BuildRunControl(buf, kSubWatchList); }},
        {"download block of 1001", [&] { return BuildDownloadData(buf, buf, 1001); }},
        {"2400 bytes of user variables", [&] { return BuildUserVar(buf, 0, false, 0, 0, 300, nullptr); }},
        {"user variable type 4", [&] { return BuildUserVar(buf, 0, false, 4, 0, 1, nullptr); }},
        {"zero user variables", [&] { return BuildUserVar(buf, 0, false, 1, 0, 0, nullptr); }},
        {"127 registers", [&] { return BuildModbus(buf, false, 127, nullptr, nullptr, nullptr); }},
        {"pass word of 16", [&] { return BuildPassword(buf, std::string(16, 'p')); }},
    };
    // A refusal is always -1, so a caller must check the result before using it as a length.
    for (const auto& c : cases)
        EXPECT_EQ(c.build(), -1) << c.what;
}

TEST(PacketBuild, DownloadBlockOfExactly1000Bytes) {
    uint8_t buf[kPacketSize];
    std::vector<uint8_t> data(1000, 0x5A);
    ASSERT_EQ(BuildDownloadData(buf, data.data(), 1000), 1024);
    EXPECT_EQ(GetU16(buf + 4), 1000);
    // The count is at byte 4 and the data starts at byte 6, so 1000 bytes end at 1005 and the next
    // byte is still 0.
    EXPECT_EQ(buf[1005], 0x5A);
    EXPECT_EQ(buf[1006], 0);
}

TEST(PacketBuild, Modbus126RegistersFillTheBuffer) {
    std::vector<int16_t> types(126, 3), offsets(126, 9);
    std::vector<int32_t> values(126, 0x11223344);
    uint8_t buf[kPacketSize];
    ASSERT_EQ(BuildModbus(buf, true, 126, types.data(), offsets.data(), values.data()), 1024);
    // With n registers the types start at byte 8, the offsets at 10 + 2n and the values at 12 +
    // 4n, so one unused 16-bit word follows each of the first two lists. For n = 1 this gives 12
    // and 16, as in the write case of the table; for n = 126 the last value starts at 1016.
    EXPECT_EQ(GetU32(buf + 12 + 4 * 126 + 4 * 125), 0x11223344u); // the last value ends at byte 1020
}

// ---- parser
// ------------------------------------------------------------------------------------------------

TEST(PacketParse, WhatIsBuiltParsesBack) {
    uint8_t buf[kPacketSize];
    TRequest r;
    // The builder runs while the arguments are evaluated, so the buffer is filled before
    // ParseRequest starts, and its result is passed on as the packet length.
    ASSERT_EQ(ParseRequest(buf, BuildExtCmd(buf, 17, 3, -5, 7, 9), &r), kParseOk);
    EXPECT_EQ(r.cls, kClsExtCmd);
    EXPECT_EQ(r.cmd, 17);
    // The four arguments after the command number are 3, -5, 7 and 9, so index 1 is the negative
    // one.
    EXPECT_EQ(r.args[1], -5);
    EXPECT_EQ(r.args[3], 9);

    ASSERT_EQ(ParseRequest(buf, BuildSetGlobal(buf, "speed", "12.5"), &r), kParseOk);
    EXPECT_EQ(r.sub, kSubSetGlobal);
    EXPECT_EQ(r.text, "speed");
    EXPECT_EQ(r.value, "12.5");

    ASSERT_EQ(ParseRequest(buf, BuildCondBp(buf, "abc", kOpLt, -2.25), &r), kParseOk);
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(r.op, kOpLt);
    // -2.25 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(r.number, -2.25);

    ASSERT_EQ(ParseRequest(buf, BuildDownloadData(buf, kAbc, 3, true), &r), kParseOk);
    EXPECT_EQ(r.phase, kPhaseData);
    // The last argument of the builder marks a data file and travels as 0x0B in byte 3.
    EXPECT_EQ(r.variant, 0x0B);
    ASSERT_EQ(r.dataLen, 3);
    EXPECT_EQ(memcmp(r.data, kAbc, 3), 0);

    ASSERT_EQ(ParseRequest(buf, BuildCompile(buf, "/a/b.bin"), &r), kParseOk);
    // Compile and load share the same class and the same leading bytes. Only the packet length
    // tells them apart: the first ends right after its text, the second always takes 1024 bytes.
    EXPECT_FALSE(r.longForm);
    EXPECT_EQ(r.text, "/a/b.bin");
    ASSERT_EQ(ParseRequest(buf, BuildLoad(buf, "b.bin"), &r), kParseOk);
    EXPECT_TRUE(r.longForm);
    EXPECT_EQ(r.text, "b.bin");

    ASSERT_EQ(ParseRequest(buf, BuildUserVar(buf, 0, true, 2, 7, 2, kVarWords), &r), kParseOk);
    EXPECT_EQ(r.write, 1);
    EXPECT_EQ(r.address, 7);
    // Two elements of type 2 at 4 bytes each.
    EXPECT_EQ(r.dataLen, 8);

    ASSERT_EQ(ParseRequest(buf, BuildModbus(buf, true, 1, kType3, kOffset5, kMinusTwo), &r), kParseOk);
    EXPECT_EQ(r.count, 1);
    // The lists are reached as raw bytes in packet order, so they are read through the Get helpers
    // and not as arrays of numbers.
    EXPECT_EQ(GetI16(r.types), 3);
    EXPECT_EQ(GetI16(r.offsets), 5);
    EXPECT_EQ(GetI32(r.values), -2);

    ASSERT_EQ(ParseRequest(buf, BuildAutoRun(buf, AutoRunRecord()), &r), kParseOk);
    EXPECT_STREQ(r.config.runFile, "run");
    EXPECT_EQ(r.config.disableDi, 16);

    ASSERT_EQ(ParseRequest(buf, BuildStats(buf, true), &r), kParseOk);
    EXPECT_TRUE(r.reset);
    ASSERT_EQ(ParseRequest(buf, BuildTaskMask(buf, kSubPauseMask, 6), &r), kParseOk);
    EXPECT_EQ(r.mask, 6u);
}

TEST(PacketParse, MalformedRequestsAreRefused) {
    struct TCase {
        const char* what;
        // The size of this vector is the packet length given to the parser.
        std::vector<uint8_t> bytes;
        int16_t result;
    };
    std::vector<uint8_t> download = Hex("07 00 01 00 e9 03"); // n = 1001
    // Padding to full size leaves the count of 1001 as the only reason for the refusal.
    download.resize(1024);
    // After the 6-byte header only 4 data bytes follow, although the count promises 10. Trusting
    // the count would read past the packet.
    std::vector<uint8_t> shortData = Hex("07 00 01 00 0a 00 01 02 03 04"); // n = 10 in 10 bytes
    std::vector<uint8_t> modbus = Hex("0e 00 00 00 00 00 7f 00");          // 127 registers
    modbus.resize(1024);
    std::vector<uint8_t> userVar = Hex("0d 00 00 00 00 00 01 00 00 00 00 00 02 00"); // writes 16 bytes, has 0
    // The results fall into two kinds: kParseLength when the bytes cannot hold what the request
    // needs or claims, and kParseUnknown when a class, word, sub-code or phase is not known. The
    // unknown sub-code is sent with 16 bytes and the wrong extended word with 24, their normal
    // lengths, so that length cannot be the cause.
    const TCase cases[] = {
        {"one byte", Hex("01"), kParseLength},
        {"unknown class 4", Hex("04 00 00 00"), kParseUnknown},
        {"unknown class 200", Hex("c8 00"), kParseUnknown},
        {"class 1 with a high byte", Hex("01 01"), kParseUnknown},
        {"extended command of 23 bytes", Hex("03 05 00 00 0100 0000 00000000 00000000 00000000 000000"),
         kParseLength},
        {"extended command with another word",
         Hex("03 06 00 00 0000 0000 00000000 00000000 00000000 00000000"), kParseUnknown},
        {"run control of 3 bytes", Hex("05 00 01"), kParseLength},
        {"set global of 40 bytes",
         std::vector<uint8_t>{5, 0, 15, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0,  0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         kParseLength},
        {"task status of 5 bytes", Hex("05 00 13 00 01"), kParseLength},
        {"unknown sub-code", Hex("05 00 63 00 00000000 00000000 00000000"), kParseUnknown},
        {"download block of 1001", download, kParseLength},
        {"download block past the packet", shortData, kParseLength},
        {"modbus of 127 registers", modbus, kParseLength},
        {"user variables shorter than their data", userVar, kParseLength},
        {"auto-run record cut short", Hex("0c 00 00 00 00 00"), kParseLength},
        {"upload with phase 3", Hex("08 00 03 00"), kParseUnknown},
    };
    for (const TCase& c : cases) {
        // A new request for each case keeps results of an earlier parse from hiding a fault.
        TRequest r;
        EXPECT_EQ(ParseRequest(c.bytes.data(), int(c.bytes.size()), &r), c.result) << c.what;
    }
}

TEST(PacketParse, TextsEndAtTheirNulOrThePacket) {
    const uint8_t shell[] = {2, 0, 'p', 'r', 'i', 'n', 't'}; // no NUL: bounded by the length
    TRequest r;
    ASSERT_EQ(ParseRequest(shell, sizeof shell, &r), kParseOk);
    EXPECT_EQ(r.text, "print");
    // The text ends at its NUL, so the x behind it is not part of the name.
    const uint8_t name[] = {9, 0, 0, 0, 's', 0, 'x'};
    ASSERT_EQ(ParseRequest(name, sizeof name, &r), kParseOk);
    EXPECT_EQ(r.text, "s");
    // The name takes bytes 4 to 31 and the value bytes 32 to 63. Without a NUL each text must stop
    // at the end of its own field, so the name has 28 characters and does not run on into the
    // value.
    std::vector<uint8_t> global(64, 'a'); // name and value fill their fields without NUL
    global[0] = 5;
    global[1] = 0;
    global[2] = kSubSetGlobal;
    global[3] = 0;
    ASSERT_EQ(ParseRequest(global.data(), int(global.size()), &r), kParseOk);
    EXPECT_EQ(r.text.size(), 28u);
    EXPECT_EQ(r.value.size(), 32u);
}

TEST(PacketReply, UploadAndDirectoryBlocks) {
    uint8_t reply[1024] = {};
    PutStatus(reply, 0);
    reply[4] = 0xE8; // n = 1000
    reply[5] = 0x03;
    int n = 0;
    const uint8_t* data = nullptr;
    ASSERT_TRUE(ReadUploadReply(reply, 1024, &n, &data));
    EXPECT_EQ(n, 1000);
    // The reader returns a pointer into the reply instead of a copy, so the reply buffer has to
    // outlive its use.
    EXPECT_EQ(data, reply + 6);
    // The 6 bytes before the data count as well: 1000 bytes need a reply of at least 1006.
    EXPECT_FALSE(ReadUploadReply(reply, 1005, &n, &data)); // 1000 bytes do not fit
    // The count becomes 0xFFE8, which is -24 as a signed 16-bit number. It has to be refused
    // before it is compared with the length or used as a size.
    reply[5] = 0xFF;                                       // negative
    EXPECT_FALSE(ReadUploadReply(reply, 1024, &n, &data));

    // The status takes the first two bytes, byte 2 marks the last block and the text starts at
    // byte 4. It ends at the NUL, so the z behind it must not appear.
    uint8_t dir[16] = {0, 0, 1, 0, 'a', '/', '1', '/', 0, 'z'};
    bool last = false;
    std::string_view text;
    ASSERT_TRUE(ReadDirReply(dir, sizeof dir, &last, &text));
    EXPECT_TRUE(last);
    EXPECT_EQ(text, "a/1/");
    // Status codes are signed, and a negative one has to come back unchanged from its two bytes.
    PutStatus(dir, -3);
    EXPECT_EQ(GetI16(dir), -3);
}

} // namespace
