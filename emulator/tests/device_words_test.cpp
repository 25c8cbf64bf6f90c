// The emulator's device and system words seen from the wire: hand-built request frames over UDP and
// the size and status of each reply, without the controller library.
#include "controller_emulator.h"
#include "device_words.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Reply {
    bool ok = false;
    int16_t status = 0;
    std::vector<uint8_t> data;
};

class DeviceWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(emu.Start(&error)) << error;
        sock = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sock, 0);
    }
    void TearDown() override {
        close(sock);
        emu.Stop();
    }

    // Sends [type][tag][len][payload][pad][sum] (tag u32 in the long form 11) and reads the answer.
    Reply Exchange(uint8_t type, uint16_t word, const std::vector<uint8_t>& args) {
        const bool longForm = type == 11;
        const uint32_t tag = longForm ? 0x12340105u : 0x21u;
        std::vector<uint8_t> payload = {uint8_t(word), uint8_t(word >> 8), 0};
        payload.insert(payload.end(), args.begin(), args.end());
        std::vector<uint8_t> f = {type};
        for (int i = 0; i < (longForm ? 4 : 1); ++i)
            f.push_back(uint8_t(tag >> (8 * i)));
        f.push_back(uint8_t(payload.size()));
        f.push_back(uint8_t(payload.size() >> 8));
        f.insert(f.end(), payload.begin(), payload.end());
        if ((f.size() + 1) % 2)
            f.push_back(0);
        uint8_t sum = 0;
        for (uint8_t b : f)
            sum = uint8_t(sum + b);
        f.push_back(sum);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(45454);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        EXPECT_EQ(sendto(sock, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(f.size()));
        pollfd p{sock, POLLIN, 0};
        Reply r;
        if (poll(&p, 1, 2000) != 1)
            return r;
        uint8_t rx[2048];
        const ssize_t n = recv(sock, rx, sizeof rx, 0);
        const size_t hdr = longForm ? 7 : 4;
        if (n < ssize_t(hdr + 3) || rx[0] != 6 || rx[1] != uint8_t(tag))
            return r;
        const size_t len = size_t(rx[hdr - 2] | rx[hdr - 1] << 8);
        if (hdr + len + 1 > size_t(n))
            return r;
        r.ok = true;
        r.status = int16_t(rx[hdr] | rx[hdr + 1] << 8);
        r.data.assign(rx + hdr + 2, rx + hdr + len);
        return r;
    }

    emu::CControllerEmulator emu;
    int sock = -1;
};

struct SizeCase {
    uint8_t type;
    uint16_t word;
    std::vector<uint8_t> args;
    int16_t status;
    size_t size; // reply data bytes after the status
};

TEST_F(DeviceWordsTest, EveryWordAnswersWithItsReplySize) {
    const SizeCase cases[] = {
        {9, 1, {}, 0, 0},
        {9, 69, {}, 0, 0},
        {9, 79, {2}, 0, 0},
        {8, 80, {1, 0, 0, 0, 0, 5, 0, 0, 0}, 0, 5},
        {9, 156, {1, 0, 0, 0, 2, 0, 0, 0}, 0, 0},
        {8, 157, {1, 0, 0, 0}, 0, 4},
        {8, 158, {}, 0, 16},
        {9, 159, std::vector<uint8_t>(16, 'A'), 0, 0},
        {8, 160, {}, 0, 8},
        {8, 161, {}, 0, 12},
        {8, 162, {}, 0, 16},
        {8, 163, {0, 0, 0, 0, 10, 0, 0, 0}, 0, 10},
        {9, 164, {0, 0, 0, 0, 2, 0, 0, 0, 7, 7}, 0, 0},
        {9, 165, {2, 0, 0, 0, 0, 0, 0, 0, 7, 7}, 0, 0},
        {8, 166, {10, 0, 0, 0, 0, 0, 0, 0}, 0, 10},
        {8, 172, {1, 0, 2, 0}, 0, 6},
        {9, 173, std::vector<uint8_t>(68, 1), 0, 0},
        {9, 174, {1, 0}, 0, 0},
        {8, 175, {}, 0, 6},
        {8, 176, {5, 0}, 0, 5},
        {9, 177, {}, 0, 0},
        {8, 244, {}, 0, 64},
        {8, 245, {}, 0, 96},
        {9, 1113, {0, 0, 0, 0, 1, 0, 0, 0, 7}, 0, 0},
        {8, 1114, {0, 0, 0, 0, 3, 0, 0, 0}, 0, 3},
        {9, 1175, {1, 0, 0, 0, 2, 0, 0, 0}, 0, 0},
        {9, 1176, {1, 0, 0, 0}, 0, 0},
        {8, 1177, {}, 0, 4},
        {8, 1183, {}, 0, 1000},
        {8, 1242, {}, 0, 360},
        {8, 1244, {10, 0}, 0, 256},
        {8, 1251, {}, 0, 4},
        {8, 1252, {0xEE, 0x03, 7, 0, 1, 2}, 0, 7},
        {9, 1253, {5, 0, 1, 2}, 0, 0},
        {11, 160, {}, 0, 8}, // the long form carries the same data
        {11, 1176, {1, 0, 0, 0}, 0, 0},
        // Arguments of the wrong length: status 100, and still a reply of the length asked for where the
        // request says it.
        {8, 163, {0, 0, 0, 0}, 100, 0},
        {8, 176, {}, 100, 0},
        {8, 1244, {}, 100, 256},
        {9, 173, std::vector<uint8_t>(10, 1), 100, 0},
        {9, 79, {}, 100, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " word " << c.word);
        const Reply r = Exchange(c.type, c.word, c.args);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.data.size(), c.size);
    }
    EXPECT_TRUE(emu.UnknownWords().empty());
}

std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Battery-backed memory has the controller's regions: the general area, the auto-run record's and the run
// file's; an access must lie wholly inside one of them.
TEST_F(DeviceWordsTest, BatteryBackedMemoryHasTheControllersRegions) {
    struct Case {
        uint32_t address;
        uint32_t n;
        int16_t write, read;
    } cases[] = {
        {0x00000, 16, 0, 0},          {0x1FFF0, 16, 0, 0},        {0x1FFF8, 16, 105, 104},
        {0x100000, 4, 105, 104},      {0x1C0000, 64, 0, 0},       {0x1D0000, 1440, 0, 0},
        {0x1D0024 + 65534, 2, 0, 0},  {0x1BFFFC, 8, 105, 104},    {0xFFFFFFF8u, 16, 105, 104},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> args = Le32(c.n);
        const std::vector<uint8_t> at = Le32(c.address);
        args.insert(args.end(), at.begin(), at.end());
        std::vector<uint8_t> write = args;
        write.insert(write.end(), c.n, 0x5A);
        EXPECT_EQ(Exchange(9, 165, write).status, c.write) << std::hex << c.address;
        const Reply r = Exchange(8, 166, args);
        EXPECT_EQ(r.status, c.read) << std::hex << c.address;
        EXPECT_EQ(r.data.size(), size_t(c.n)) << std::hex << c.address;
        if (c.read == 0) {
            EXPECT_EQ(r.data, std::vector<uint8_t>(c.n, 0x5A)) << std::hex << c.address;
        }
    }
}

// The records as the tools check them, written out by hand.
TEST(BackSramRecords, AutoRunRecordAndRunFileLayouts) {
    uint8_t config[64] = {};
    std::memcpy(config + 8, "run", 3);
    config[61] = 0x77; // the check value replaces bytes 60..63
    const std::vector<uint8_t> record = emu::CBackSram::AutoRunRecord(config);
    ASSERT_EQ(record.size(), 64u);
    const uint32_t check = 123 + 'r' + 'u' + 'n';
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 60, record.end()), Le32(check));
    uint8_t ff[64];
    std::memset(ff, 0xFF, sizeof ff);
    const std::vector<uint8_t> allFf = emu::CBackSram::AutoRunRecord(ff);
    EXPECT_EQ(std::vector<uint8_t>(allFf.begin() + 60, allFf.end()), Le32(63));

    const std::vector<uint8_t> file = emu::CBackSram::RunFile({'a', 'b', 'c'});
    std::vector<uint8_t> want = {3, 0, 0, 0};
    want.resize(0x24, 0);
    want.insert(want.end(), {'a', 'b', 'c', 0x79, 0x35});
    EXPECT_EQ(file, want);
    // Too long for the length word: stored as no run file.
    const std::vector<uint8_t> tooLong = emu::CBackSram::RunFile(std::vector<uint8_t>(65535, 1));
    EXPECT_EQ(std::vector<uint8_t>(tooLong.begin(), tooLong.begin() + 4), Le32(0));
}

TEST_F(DeviceWordsTest, UserAreaAndOutputQueueKeepTheirState) {
    ASSERT_EQ(Exchange(9, 164, {4, 0, 0, 0, 3, 0, 0, 0, 0xA, 0xB, 0xC}).status, 0);
    EXPECT_EQ(Exchange(8, 163, {3, 0, 0, 0, 5, 0, 0, 0}).data, (std::vector<uint8_t>{0, 0xA, 0xB, 0xC, 0}));
    emu.Ext<emu::CDeviceState>().PushOutputMsg("abc");
    const Reply r = Exchange(8, 1244, {2, 0});
    ASSERT_EQ(r.data.size(), 256u);
    EXPECT_EQ(std::vector<uint8_t>(r.data.begin(), r.data.begin() + 4),
              (std::vector<uint8_t>{2, 0, 'a', 'b'}));
    EXPECT_EQ(emu.Ext<emu::CDeviceState>().OutputMsgQueued(), 1u);
    ASSERT_EQ(Exchange(9, 1, {}).status, 0); // a reset empties the queue
    EXPECT_EQ(emu.Ext<emu::CDeviceState>().OutputMsgQueued(), 0u);
}

// ---- hostile series ------------------------------------------------------------------------------------

// This process's resident size now and at its peak (kB figures of the kernel's record), in bytes.
size_t ProcBytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string k;
    while (f >> k) {
        if (k == key) {
            size_t kb = 0;
            f >> kb;
            return kb * 1024;
        }
        f.ignore(1 << 12, '\n');
    }
    return 0;
}

std::vector<uint8_t> Le16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A series of frames that each ask the emulator to keep or build far more than they carry: frame i of
// `count`, and the status each must answer with (every frame is answered).
struct HostileSeries {
    const char* name;
    int count;
    uint8_t type;
    uint16_t word;
    std::function<std::vector<uint8_t>(int i)> args;
    std::function<bool(int i, int16_t status)> statusOk;
};

const HostileSeries kHostileSeries[] = {
    // The grid table (generic write, sub 4): 65535 points named, none carried, no table started.
    {"GridPointsNamedNotCarried", 300, 9, 1253,
     [](int i) { return Cat({Le16(4), Le16(65535), Le16(uint16_t(i))}); },
     [](int, int16_t st) { return st == emu::kStatusNoRoom; }},
    // Tables started, then points past the table's bound.
    {"GridTablesAndPointsPastTheirBound", 300, 9, 1253,
     [](int i) {
         return i % 2 ? Cat({Le16(4), Le16(100), Le16(uint16_t(i / 2)), std::vector<uint8_t>(1200, 1)})
                      : Cat({Le16(4), Le16(0), Le16(uint16_t(i / 2))});
     },
     [](int i, int16_t st) { return st == 0 || (i >= 2 * 256 && st == emu::kStatusNoRoom); }},
    // Grid reads naming more points than a frame carries.
    {"GridReadOfManyPoints", 100, 8, 1252,
     [](int i) { return Cat({Le16(4), Le16(1400), Le16(65535), Le16(uint16_t(i))}); },
     [](int, int16_t st) { return st == emu::kStatusNoRoom; }},
    // The EtherCAT output image (sub 1007): 32767 bytes at offset 65535 of a new slave each time.
    {"EcatImageFarOffsets", 300, 9, 1253,
     [](int i) { return Cat({Le16(1007), Le16(uint16_t(i)), Le16(65535), Le16(32767)}); },
     [](int, int16_t st) { return st == emu::kStatusNoRoom; }},
    // Slave objects (written through the generic read, sub 1001) under ever new keys: the store's bound
    // refuses the rest.
    {"SlaveObjectsUnderNewKeys", 300, 8, 1252,
     [](int i) {
         return Cat({Le16(1001), Le16(4), Le16(1), Le16(uint16_t(i)), {0, 0, 0, 0}, Le32(1024),
                     std::vector<uint8_t>(1024, 7)});
     },
     [](int i, int16_t st) { return i < 256 ? st == 0 : st == emu::kStatusNoRoom; }},
    // Word 80 asking 512 MiB of reply, word 163 asking 1 GiB of the user area.
    {"HugeReplyAsked", 20, 8, 80,
     [](int) { return Cat({{1}, Le32(0), Le32(512u << 20)}); }, [](int, int16_t st) { return st == 100; }},
    {"HugeUserAreaRead", 20, 8, 163,
     [](int) { return Cat({Le32(0), Le32(1u << 30)}); }, [](int, int16_t st) { return st == 112; }},
};

class HostileWords : public DeviceWordsTest, public ::testing::WithParamInterface<HostileSeries> {};

// Each frame is answered with its status and no reply larger than a frame; the emulator keeps (and even
// briefly builds) no more than its stores' bounds, and answers the next request as before.
TEST_P(HostileWords, KeepOnlyWhatTheirStoresBound) {
    constexpr size_t kGrowthBound = 32u << 20;
    const HostileSeries& series = GetParam();
    const size_t rss = ProcBytes("VmRSS:"), peak = ProcBytes("VmHWM:");
    ASSERT_GT(rss, 0u);
    for (int i = 0; i < series.count; ++i) {
        const Reply r = Exchange(series.type, series.word, series.args(i));
        ASSERT_TRUE(r.ok) << i;
        EXPECT_TRUE(series.statusOk(i, r.status)) << i << ": " << r.status;
        EXPECT_LE(r.data.size(), emu::kMaxReplyData);
    }
    EXPECT_LT(ProcBytes("VmRSS:"), rss + kGrowthBound);
    EXPECT_LT(ProcBytes("VmHWM:"), std::max(peak, rss) + kGrowthBound);
    const Reply id = Exchange(8, 158, {});
    ASSERT_TRUE(id.ok);
    EXPECT_EQ(id.data.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Emulator, HostileWords, ::testing::ValuesIn(kHostileSeries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
