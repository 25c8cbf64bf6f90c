// Configuration records: file bytes, sums, refusals that lose nothing, defaults and the generated calls.
#include "config_testutil.h"
#include "prjcfgrecords.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A failed ASSERT returns from this helper only: the failure is recorded but the calling test goes
// on.
void WriteRaw(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(kvtest::WriteBytes(path, bytes)) << path.toStdString();
}

// Stores the lowest byte first, whatever the machine's own order: 502 is 0x01F6 and becomes F6 01
// 00 00.
void PutU32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void PutU16(QByteArray& b, int at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// A hand-built mc.cfg: a few bytes set at their documented offsets, the sum computed here by hand.
QByteArray McFixture(uint32_t sumDelta = 0) {
    // 2232 record bytes and a 4-byte sum. All other bytes are zero, so only the ones set here
    // count in the sum.
    QByteArray b(2236, '\0');
    b[0] = char(0xAB);            // reserved, carried
    PutU16(b, 158, 0x00FF);       // errAxStopMask
    PutU16(b, 164, 20);           // limitedWord
    PutU16(b, 184, 3);            // sysPos[0].axisMask
    PutU16(b, 440, 1);            // axis X active
    // Axis slots are 112 bytes each from offset 440, so Y starts at 552. 0xFFFF reads back as -1
    // in a signed 16-bit field.
    PutU16(b, 440 + 112, 0xFFFF); // axis Y inactive
    // Sixteen slots end at 440 + 16 * 112 = 2232, so 2231 is the last record byte. It catches a
    // struct that is too short or padded differently.
    b[2231] = char(0x01);         // last byte of axis slot 16
    // The sum adds single bytes, not words, so 0xFFFF counts as 0xFF twice. The total here is 961;
    // a byte added above must be added here as well.
    const uint32_t sum = 0xAB + 0xFF + 20 + 3 + 1 + 0xFF + 0xFF + 1;
    PutU32(b, 2232, sum + sumDelta);
    return b;
}

// The record functions take full paths, so an empty temporary folder is all they need; no
// application folder or project is set up.
class ConfigRecords : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Ties the struct fields to fixed file offsets, from the first byte to the last. A changed member
// size or order would move at least one of them.
TEST_F(ConfigRecords, McCfgReadsHandMadeFileFieldByField) {
    WriteRaw(Path("mc.cfg"), McFixture());
    TPrjMcCfg rec;
    ASSERT_EQ(ReadMcCfg(Path("mc.cfg"), &rec), 0);
    EXPECT_EQ(rec.reserved0[0], 0xAB);
    EXPECT_EQ(rec.errAxStopMask, 0xFF);
    EXPECT_EQ(rec.limitedWord, 20);
    EXPECT_EQ(rec.sysPos[0].axisMask, 3);
    EXPECT_EQ(rec.axis[0].active, 1);
    EXPECT_EQ(rec.axis[1].active, -1);
    EXPECT_EQ(rec.axis[15].reserved1[23], 1);
}

// The sum is not kept in the record, so equal bytes mean that the writer worked out the same sum
// again and carried the reserved bytes.
TEST_F(ConfigRecords, McCfgWriteGivesTheSameBytesBack) {
    const QByteArray fixture = McFixture();
    WriteRaw(Path("in.cfg"), fixture);
    TPrjMcCfg rec;
    ASSERT_EQ(ReadMcCfg(Path("in.cfg"), &rec), 0);
    ASSERT_EQ(WriteMcCfg(Path("out.cfg"), &rec), 0);
    EXPECT_EQ(FileBytes(Path("out.cfg")), fixture);
}

// Content errors all give 3: a wrong sum, one missing sum byte, a record ending early and no bytes
// at all. A missing file gives 2, so callers can tell the two apart.
TEST_F(ConfigRecords, McCfgRefusesBadFilesAndKeepsTheRecord) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"sum off by one", McFixture(1)},
        {"sum cut short", McFixture().left(2235)},
        {"record cut short", McFixture().left(2000)},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        WriteRaw(Path("bad.cfg"), c.bytes);
        TPrjMcCfg rec;
        // The record is filled with a marker, and its first and last bytes are checked afterwards.
        // The reader therefore has to verify the file before it writes into the caller's record.
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(ReadMcCfg(Path("bad.cfg"), &rec), 3) << c.what;
        EXPECT_EQ(rec.reserved0[0], 0x5A) << c.what;
        EXPECT_EQ(rec.axis[15].reserved1[23], 0x5A) << c.what;
    }
    TPrjMcCfg rec;
    EXPECT_EQ(ReadMcCfg(Path("missing.cfg"), &rec), 2);
}

// Readers and writers both return 2 for a null record. The final comparison would fail if a writer
// emptied the existing file before it noticed the null.
TEST_F(ConfigRecords, NullRecordsAreRefusedWithoutTouchingFiles) {
    WriteRaw(Path("mc.cfg"), McFixture());
    EXPECT_EQ(ReadMcCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(ReadHmiCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(ReadTaskCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(WriteMcCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(WriteHmiCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(WriteTaskCfg(Path("mc.cfg"), nullptr), 2);
    EXPECT_EQ(FileBytes(Path("mc.cfg")), McFixture());
}

// The two files differ only in the stored sum, so the sum alone decides between refusal and
// success.
TEST_F(ConfigRecords, McCfgWithCorrectedSumReads) {
    WriteRaw(Path("mc.cfg"), McFixture(1));
    TPrjMcCfg rec;
    EXPECT_EQ(ReadMcCfg(Path("mc.cfg"), &rec), 3);
    WriteRaw(Path("mc.cfg"), McFixture(0));
    EXPECT_EQ(ReadMcCfg(Path("mc.cfg"), &rec), 0);
}

// The writer does not create the missing folder; it returns 2.
TEST_F(ConfigRecords, McCfgWriteToMissingFolderFailsAndLeavesNoFile) {
    TPrjMcCfg rec;
    PrjMcCfgFactoryDefault(&rec);
    EXPECT_EQ(WriteMcCfg(Path("nofolder/mc.cfg"), &rec), 2);
    EXPECT_FALSE(QFile::exists(Path("nofolder/mc.cfg")));
}

// Layout of hmi.cfg: a 4-byte leading word, 88 record bytes and a 4-byte sum at 92, together 96.
// Record offsets are written as 4 + n to skip the leading word.
QByteArray HmiFixture(uint32_t lead, uint32_t sumDelta = 0) {
    QByteArray b(96, '\0');
    PutU32(b, 0, lead);
    PutU16(b, 4 + 0, 3);      // hmiType TCP
    PutU16(b, 4 + 2, 7);      // slvAddr
    PutU32(b, 4 + 8, 502);    // slvPort
    PutU32(b, 4 + 12, 8);     // baudIndex
    // The map starts 24 bytes into the record, with the type 2 bytes and the address 4 bytes into
    // an entry.
    PutU16(b, 4 + 24 + 2, 4); // map[0].varType
    PutU16(b, 4 + 24 + 4, 2); // map[0].varAddress
    // The leading word is left out of the sum. Port 502 counts as 0xF6 + 0x01 = 247, which makes
    // 271 in total, the same for any leading word.
    PutU32(b, 92, 3 + 7 + (502 & 0xFF) + (502 >> 8) + 8 + 4 + 2 + sumDelta);
    return b;
}

// The leading word is neither checked nor remembered: 77 goes in and 100 comes out, with all other
// bytes equal.
TEST_F(ConfigRecords, HmiCfgAcceptsAnyLeadingWordAndWritesOneHundred) {
    WriteRaw(Path("hmi.cfg"), HmiFixture(77));
    TPrjHmiCfg rec;
    ASSERT_EQ(ReadHmiCfg(Path("hmi.cfg"), &rec), 0);
    EXPECT_EQ(rec.hmiType, 3);
    EXPECT_EQ(rec.slvAddr, 7);
    EXPECT_EQ(rec.slvPort, 502);
    EXPECT_EQ(rec.baudIndex, 8);
    EXPECT_EQ(rec.map[0].varType, 4);
    EXPECT_EQ(rec.map[0].varAddress, 2);
    ASSERT_EQ(WriteHmiCfg(Path("out.cfg"), &rec), 0);
    EXPECT_EQ(FileBytes(Path("out.cfg")), HmiFixture(100));
}

TEST_F(ConfigRecords, HmiCfgRefusesBadFilesAndKeepsTheRecord) {
    // A wrong sum, a file one byte short, and one that ends inside the leading word, before any
    // record byte.
    const QByteArray cases[] = {HmiFixture(100, 1), HmiFixture(100).left(95), HmiFixture(100).left(3)};
    for (const QByteArray& bytes : cases) {
        WriteRaw(Path("bad.cfg"), bytes);
        TPrjHmiCfg rec;
        // The defaults 0, 10 and 3000 differ from the fixture's 3, 7 and 502, so a partly copied
        // record would show.
        PrjHmiCfgDefault(&rec);
        EXPECT_EQ(ReadHmiCfg(Path("bad.cfg"), &rec), 3) << bytes.size();
        EXPECT_EQ(rec.hmiType, 0);
        EXPECT_EQ(rec.slvAddr, 10);
        EXPECT_EQ(rec.slvPort, 3000);
    }
}

// What a crash leaves of a block: zero bytes only, whose sum is zero too. Refused, the record kept.
TEST_F(ConfigRecords, AllZeroRecordsAreRefusedAndKeepTheRecord) {
    const int hmiSize = HmiFixture(100).size();
    // A nonzero leading word must not hide the empty record behind it. It is outside the sum, so
    // the stored zero would still match.
    QByteArray hmiLeadOnly(hmiSize, '\0');
    hmiLeadOnly[0] = char(100);
    const struct {
        const char* name;
        QByteArray bytes;
        bool mc;
    } cases[] = {
        {"mc.cfg zeroed", QByteArray(2236, '\0'), true},
        {"hmi.cfg zeroed", QByteArray(hmiSize, '\0'), false},
        {"hmi.cfg zeroed after its lead", hmiLeadOnly, false},
    };
    for (const auto& c : cases) {
        WriteRaw(Path("zero.cfg"), c.bytes);
        if (c.mc) {
            TPrjMcCfg rec;
            PrjMcCfgFactoryDefault(&rec);
            // A full copy allows the whole record to be compared, not just a few fields.
            TPrjMcCfg before = rec;
            EXPECT_EQ(ReadMcCfg(Path("zero.cfg"), &rec), kPrjCfgBadRecord) << c.name;
            EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << c.name;
        } else {
            TPrjHmiCfg rec;
            PrjHmiCfgDefault(&rec);
            TPrjHmiCfg before = rec;
            EXPECT_EQ(ReadHmiCfg(Path("zero.cfg"), &rec), kPrjCfgBadRecord) << c.name;
            EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << c.name;
        }
    }
}

// A FIFO would block the open for good; an oversized file is refused before a byte of it is read.
TEST_F(ConfigRecords, FifoAndOversizedFilesAreRefusedAtEveryRecordReader) {
    // The name is encoded for the system call, which takes bytes and not a QString. Nobody opens
    // the other end, so a plain blocking open for reading would wait.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo.cfg")).constData(), 0600), 0);
    QFile big(Path("big.cfg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing sets the length to 1048577 bytes, one more than 1 MiB, without writing data.
    ASSERT_TRUE(big.resize((1 << 20) + 1));
    big.close();
    const struct {
        const char* file;
        short expected;
    } files[] = {{"fifo.cfg", kPrjCfgCannotOpen}, {"big.cfg", kPrjCfgBadRecord}};
    // The readers must agree: a FIFO counts as a file that cannot be opened, an oversized one as a
    // bad record.
    for (const auto& f : files) {
        TPrjMcCfg mc;
        TPrjHmiCfg hmi;
        TPrjTaskRec task[kPrjTaskCount];
        EXPECT_EQ(ReadMcCfg(Path(f.file), &mc), f.expected) << f.file;
        EXPECT_EQ(ReadHmiCfg(Path(f.file), &hmi), f.expected) << f.file;
        EXPECT_EQ(ReadTaskCfg(Path(f.file), task), f.expected) << f.file;
    }
}

// This file has no leading word and no sum: 24 records of four 16-bit values make 24 * 8 = 192
// bytes.
TEST_F(ConfigRecords, TaskCfgIsTheBareTableOf192Bytes) {
    TPrjTaskRec table[24], ex[24];
    PrjTaskDefaults(table, ex);
    // Different values in all four fields pin their order in the file: 24 is stored as 18 00 and
    // -1 as ff ff.
    table[2] = TPrjTaskRec{1, 24, -1, 7};
    ASSERT_EQ(WriteTaskCfg(Path("task.cfg"), table), 0);
    const QByteArray bytes = FileBytes(Path("task.cfg"));
    ASSERT_EQ(bytes.size(), 192);
    // The length 8 is given because the text contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.mid(0, 8), QByteArray("\x00\x00\x05\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(bytes.mid(16, 8), QByteArray("\x01\x00\x18\x00\xff\xff\x07\x00", 8));

    TPrjTaskRec back[24];
    ASSERT_EQ(ReadTaskCfg(Path("task.cfg"), back), 0);
    EXPECT_EQ(std::memcmp(back, table, sizeof table), 0);
    // One byte short is refused, and the table read before must survive: entry 2 still holds prio
    // 24.
    WriteRaw(Path("short.cfg"), bytes.left(191));
    EXPECT_EQ(ReadTaskCfg(Path("short.cfg"), back), 3);
    EXPECT_EQ(back[2].prio, 24);
}

TEST(ConfigDefaults, FactoryMcCfgBytes) {
    TPrjMcCfg rec;
    // Filling with 0x77 first shows up a field the default function forgets, since stale memory
    // might happen to be zero.
    std::memset(&rec, 0x77, sizeof rec);
    PrjMcCfgFactoryDefault(&rec);
    const auto* b = reinterpret_cast<const unsigned char*>(&rec);
    // The system positions start at 184 and take 8 * 20 bytes, so they end at 344.
    for (int i = 0; i < 344; ++i)
        ASSERT_EQ(b[i], 0) << i; // stop action, limitedWord and system positions stay zero
    // The factory value is not a plain on/off flag: the first slot holds 0 and the last one 15.
    EXPECT_EQ(rec.axis[0].active, 0);
    EXPECT_EQ(rec.axis[15].active, 15);
    // maxVel 10000.0f = 0x461C4000 at slot 3 + 12
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b + 440 + 3 * 112 + 12), 4),
              QByteArray("\x00\x40\x1c\x46", 4));
    EXPECT_FLOAT_EQ(rec.axis[7].maxAccCopy, 50000.0f);
    EXPECT_FLOAT_EQ(rec.axis[7].maxDiff, 32767.0f);
    EXPECT_EQ(rec.axis[9].homeType, 6);
    EXPECT_FLOAT_EQ(rec.axis[9].homeLVel, 1000.0f);
    // Mask 7 selects bits 0 to 2 and 0x70 bits 4 to 6, so the two groups share no axis.
    EXPECT_EQ(rec.axisGroup[0].axisMask, 7);
    EXPECT_EQ(rec.axisGroup[1].axisMask, 0x70);
    EXPECT_DOUBLE_EQ(rec.axisGroup[1].value[0], 100000.0);
    EXPECT_DOUBLE_EQ(rec.axisGroup[1].value[3], 1000.0);
}

TEST(ConfigDefaults, HmiAndTaskDefaults) {
    TPrjHmiCfg hmi;
    std::memset(&hmi, 0x33, sizeof hmi);
    PrjHmiCfgDefault(&hmi);
    EXPECT_EQ(hmi.slvAddr, 10);
    EXPECT_EQ(hmi.slvPort, 3000);
    EXPECT_EQ(hmi.hmiType, 0);
    EXPECT_EQ(hmi.map[7].varType, 0);

    TPrjTaskRec task[24], ex[24];
    PrjTaskDefaults(task, ex);
    EXPECT_EQ(task[23].prio, 5);
    // The default is stored as type 0 and prio 1000, giving 0 * 10000 + 1000.
    EXPECT_EQ(PrjCyclicPeriod(ex[0]), 1000);
}

// The period is kept as type * 10000 + prio, which lets it exceed 16 bits: 123456 becomes 12 and
// 3456. An exact multiple such as 1000000 leaves prio 0.
TEST(ConfigPeriod, SplitsInBaseTenThousand) {
    struct Case {
        int period, type, prio;
    };
    const Case cases[] = {
        {1000, 0, 1000}, {123456, 12, 3456}, {25000, 2, 5000}, {1000000, 100, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Type and prio start at 9, so the zero period proves that both are overwritten, while prm
        // has to keep its 3.
        TPrjTaskRec r{9, 9, 3, 4};
        PrjSetCyclicPeriod(r, c.period);
        EXPECT_EQ(r.type, c.type) << c.period;
        EXPECT_EQ(r.prio, c.prio) << c.period;
        EXPECT_EQ(r.prm, 3);
        EXPECT_EQ(PrjCyclicPeriod(r), c.period);
    }
}

TEST(ConfigCalls, McConfigLinesOfOneAxisAndOnePosition) {
    TPrjMcCfg c;
    std::memset(&c, 0, sizeof c);
    // An active value of 0 still produces lines, so clearing the record is not enough; -1 silences
    // the axes this test does not want.
    for (auto& a : c.axis)
        a.active = -1;
    c.errAxisHandleMode = 0;
    c.errAxStopMask = 65535;
    c.errDoMask = 3;
    c.errDoValue = 1;
    TPrjAxisCfg& z = c.axis[2];
    z.active = 0; // emitted although the page shows it inactive
    z.lmtNMode = 2;
    z.lmtPMode = 1;
    z.alarmMode = -1;
    z.stepMode = 3;
    z.encMode = 6;
    z.distancePerR = 5000.25f;
    z.pulsePerR = 10000.0f;
    z.swLmtNeg = -12.5f;
    z.swLmtPos = 300.0f;
    z.maxVel = 100.0f;
    z.maxAcc = 1000.5f;
    // Deliberately unlike maxAcc: the expected line shows 1000.50 twice, so the copy is not what
    // gets printed.
    z.maxAccCopy = 1.0f;
    z.maxDiff = 2.0f;
    z.smooth = 0.25f;
    z.homePrio = 2;
    z.homeType = 8;
    z.homeDir = 1;
    z.secondHomeEn = 1;
    z.homeParam = 1.5f;
    z.homeOffset = -0.75f;
    // The three trigger fields are printed as one mask in the homing line: 1 for home, 0 for limit
    // and 4 for index give 5.
    z.homeTrigSns = 1;
    z.lmtTrigSns = 0;
    z.indexTrig = 1;
    z.homeHVel = 20.0f;
    z.homeLVel = 5.0f;
    z.homeAcc = 100.0f;
    z.homeDistance = 1000.0f;
    c.axis[12].active = 1; // slots 11..16 are never emitted
    // Only this position has a nonzero mask, and only this one gets a line. Index 4 is printed as
    // number 5.
    c.sysPos[4].axisMask = 5;
    c.sysPos[4].posX = 1.0f;
    c.sysPos[4].posY = -2.5f;
    // An exact tie when rounded to two decimals, printed as 0.12. The 9.75 below has one decimal
    // and becomes 9.8.
    c.sysPos[4].posZ = 0.125f;
    c.sysPos[4].posU = 9.75f;

    // The order is the stop action first, then the axis lines, then the positions. Slot 2 appears
    // as axis 3, and each value has a fixed number of decimals.
    const QList<QByteArray> expected = {
        "kvcfg.cfgstopaction(0,65535,3,1)\n",
        "kvcfg.cfgsignal(3,2,1,-1,3,6)\n",
        "kvcfg.cfgmech(3,5000.250,10000.0,-12.500,300.000)\n",
        "kvcfg.cfgsafe(3,100.00,1000.50,1000.50,2.00,0.25)\n",
        "kvcfg.cfghome(3,2,8,1,1,1.500,-0.750)\n",
        "kvcfg.cfghomemv(3,5,20.00,5.00,100.00,1000.0)\n",
        "kvcfg.cfgsyspos(5,5,1.00,-2.50,0.12,9.8)\n",
    };
    EXPECT_EQ(PrjMcConfigLines(c), expected);
}

// Home is worth 1, limit 2 and index 4, so {1, 0, 1} gives 5. The last case shows that 2 sets a
// bit as well while -1 does not.
TEST(ConfigCalls, HomeEdgeMask) {
    TPrjAxisCfg a{};
    struct Case {
        int16_t home, lmt, index;
        int mask;
    };
    const Case cases[] = {{1, 0, 1, 5}, {0, 0, 0, 0}, {1, 1, 1, 7}, {0, 1, 0, 2}, {-1, 2, 0, 2}};
    for (const Case& c : cases) {
        a.homeTrigSns = c.home;
        a.lmtTrigSns = c.lmt;
        a.indexTrig = c.index;
        EXPECT_EQ(PrjHomeEdgeMask(a), c.mask);
    }
}

// A task with prio 0 gets no line. The cyclic task is judged by its period: 100 is left out and
// 1000 is written.
TEST(ConfigCalls, TaskLinesAndTheCyclicTaskThreshold) {
    TPrjTaskRec task[24], ex[24];
    PrjTaskDefaults(task, ex);
    for (auto& t : task)
        t.prio = 0;
    task[0] = TPrjTaskRec{0, 3, 7, -2};
    // Lines count from 1, so slot 23 is task 24 and the cyclic task follows as 25.
    task[23] = TPrjTaskRec{1, 24, 0, 0};

    ex[0] = TPrjTaskRec{0, 100, 1, 2};
    EXPECT_EQ(PrjTaskConfigLines(task, ex),
              (QList<QByteArray>{"kvcfg.setprop(1,0,3,7,-2)\n", "kvcfg.setprop(24,1,24,0,0)\n"}));
    ex[0].prio = 1000;
    EXPECT_EQ(PrjTaskConfigLines(task, ex).last(), QByteArray("kvcfg.setprop(25,0,1000,1,2)\n"));
    // The line prints the stored halves, 12 and 3456, and not the joined period; the last two
    // values stay as set above.
    PrjSetCyclicPeriod(ex[0], 123456);
    EXPECT_EQ(PrjTaskConfigLines(task, ex).last(), QByteArray("kvcfg.setprop(25,12,3456,1,2)\n"));
}

TEST(ConfigCalls, HmiLinesModesAndBaud) {
    TPrjHmiCfg h;
    PrjHmiCfgDefault(&h);
    // The defaults have hmiType 0, for which no section is wanted.
    EXPECT_FALSE(PrjHmiSectionWanted(h));
    h.hmiType = 4;
    h.parity = 2;
    // Index 9 is outside the rate list, so the line falls back to 1200. Address 10 and port 3000
    // are still the defaults, and type 4 gives mode 16.
    h.baudIndex = 9;
    h.map[1].varType = 3;
    // A map entry needs both a type and an address that is not negative. Entry 1 qualifies and is
    // printed as number 2.
    h.map[1].varAddress = 15;
    h.map[2].varType = 1;
    h.map[2].varAddress = -1; // skipped
    h.map[3].varType = 0;
    h.map[3].varAddress = 4; // skipped
    EXPECT_TRUE(PrjHmiSectionWanted(h));
    EXPECT_EQ(PrjHmiConfigLines(h),
              (QList<QByteArray>{"mbus.modbusinit(16,10,3000,1200,2)\n", "mbus.setregmap(2,3,15)\n"}));

    // Types outside 1 to 4 give mode 0, which is also the proper mode of type 1.
    const int modes[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 16}, {5, 0}, {-1, 0}};
    for (const auto& m : modes)
        EXPECT_EQ(PrjModbusMode(m[0]), m[1]) << m[0];
    // Indexes past either end, 9 and -1, give 1200, the same as index 0.
    const int bauds[][2] = {{0, 1200}, {3, 9600}, {5, 19200}, {8, 115200}, {9, 1200}, {-1, 1200}};
    for (const auto& b : bauds)
        EXPECT_EQ(PrjBaudRate(b[0]), b[1]) << b[0];
}

} // namespace
