// The upgrade engine against the emulated controller: a whole upgrade with progress and the new version,
// file checks that send nothing, the controller's refusals, and a stop in the middle of the transfer.
#include "controller_emulator.h"
#include "device_words.h"
#include "varno.h"
#include "vyl_ziv20.h"

#include "kvtest/connect.h"
#include "kvtest/emulator.h"
#include "kvtest/wait.h"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kvtest::WaitUntil;

constexpr uint32_t kAnsweredTimeoutUs = 2000000;
constexpr uint16_t kWordCommonWrite = 1253;
constexpr uint16_t kSubBegin = 0x4601, kSubData = 0x4602, kSubEnd = 0x4603, kSubReset = 0x4604,
                   kSubAbort = 0x4605;

// An image written by hand: "KVFW", body length, body sum, 4 zero bytes, Ver, OEM and Build texts of 16
// bytes, then a body of bytes i * 7.
struct ImageShape {
    uint32_t body = 3000;
    std::string ver = "3.1.7";
    int sumDelta = 0;    // added to the stored sum
    int lengthDelta = 0; // added to the stored length
    bool badMagic = false;
};

Bytes MakeImage(const ImageShape& shape) {
    Bytes body(shape.body);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < shape.body; ++i) {
        body[i] = uint8_t(i * 7);
        sum += body[i];
    }
    Bytes image(64, 0);
    memcpy(image.data(), shape.badMagic ? "KVFX" : "KVFW", 4);
    const uint32_t length = shape.body + uint32_t(shape.lengthDelta);
    const uint32_t storedSum = sum + uint32_t(shape.sumDelta);
    for (int i = 0; i < 4; ++i) {
        image[4 + i] = uint8_t(length >> (8 * i));
        image[8 + i] = uint8_t(storedSum >> (8 * i));
    }
    memcpy(image.data() + 16, shape.ver.data(), shape.ver.size());
    memcpy(image.data() + 32, "OEM-A", 5);
    memcpy(image.data() + 48, "B2027", 5);
    image.resize(64 + body.size());
    if (!body.empty())
        memcpy(image.data() + 64, body.data(), body.size());
    return image;
}

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

int Status() {
    int s = -1;
    EXPECT_EQ(UD_GetStatus(&s), 0);
    return s;
}
int Err() {
    int e = -1;
    EXPECT_EQ(UD_GetErr(&e), 0);
    return e;
}
int Percent() {
    int p = -1;
    EXPECT_EQ(UD_GetPercent(&p), 0);
    return p;
}

bool Finished() {
    const int s = Status();
    return s == UD_STS_DONE || s == UD_STS_FAILED;
}

class VarnoTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshEmulator();
        // Every exchange here is answered: a loose time-out keeps a starved emulator thread from turning
        // one command into several tries (each recorded as a frame).
        VYL_SetCommPara(0, kAnsweredTimeoutUs, 3);
        char tmpl[] = "/tmp/varno-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        UD_UpdateStop();
        emu->Stop();
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }

    void FreshEmulator() {
        if (emu)
            emu->Stop();
        ASSERT_TRUE(kvtest::StartEmulator(emu));
    }

    const char* WriteImage(const Bytes& image) {
        path = dir + "/fw.bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        return path.c_str();
    }

    // Arguments of the generic-write frames of one sub-word: [sub u16][data].
    std::vector<Bytes> Sub(uint16_t sub) const {
        std::vector<Bytes> out;
        for (const emu::RecordedFrame& f : emu->Frames()) {
            const Bytes a = f.Args();
            if (f.Word() == kWordCommonWrite && a.size() >= 2 && (a[0] | a[1] << 8) == sub)
                out.emplace_back(a.begin() + 2, a.end());
        }
        return out;
    }

    std::string Version() {
        uint16_t dev = 0;
        EXPECT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
        char record[64] = {};
        EXPECT_EQ(VYL_GetMtLibVersion(dev, record), 0);
        return record;
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
    std::string dir, path;
};

// Exits 0 when the engine shows no upgrade since load, and stays so after a stop; prints what it found.
[[noreturn]] void ExitIdle() {
    int s = -1, e = -1, p = -1, after = -1;
    UD_GetStatus(&s);
    UD_GetErr(&e);
    UD_GetPercent(&p);
    const int stop = UD_UpdateStop();
    UD_GetStatus(&after);
    std::fprintf(stderr, "status %d err %d percent %d stop %d after %d\n", s, e, p, stop, after);
    const bool idle = s == UD_STS_IDLE && e == UD_ERR_OK && p == 0 && stop == 0 && after == UD_STS_IDLE;
    std::exit(idle ? 0 : 1);
}

// Idle means no upgrade since the library was loaded, so the check runs in a freshly started copy of this
// program ("threadsafe" death-test style), whatever upgrades earlier cases of this process made.
TEST(VarnoFreshTest, IdleBeforeAnyUpgrade) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitIdle(), ::testing::ExitedWithCode(0), "");
}

TEST_F(VarnoTest, UpgradeSendsTheImageInOrderedBlocksAndTheControllerTakesItsVersion) {
    const Bytes image = MakeImage({});
    ASSERT_EQ(UD_UpdateByNo(0, WriteImage(image)), 0);
    ASSERT_TRUE(WaitUntil(Finished));
    EXPECT_EQ(Status(), UD_STS_DONE);
    EXPECT_EQ(Err(), UD_ERR_OK);
    EXPECT_EQ(Percent(), 100);

    const auto begin = Sub(kSubBegin);
    ASSERT_EQ(begin.size(), 1u);
    EXPECT_EQ(begin[0], Bytes({0xF8, 0x0B, 0, 0})) << "3064 bytes";
    const auto data = Sub(kSubData);
    ASSERT_EQ(data.size(), 3u) << "1024 + 1024 + 1016 bytes";
    const uint32_t offsets[] = {0, 1024, 2048};
    Bytes sent;
    for (size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(Le32(data[i], 0), offsets[i]);
        sent.insert(sent.end(), data[i].begin() + 4, data[i].end());
    }
    EXPECT_EQ(sent, image);
    EXPECT_EQ(Sub(kSubEnd).size(), 1u);
    EXPECT_EQ(Sub(kSubReset).size(), 1u);
    EXPECT_TRUE(Sub(kSubAbort).empty());
    EXPECT_EQ(Version(), "3.1.7");
}

// The image's path names a file of this host, in the file system's encoding, whatever its characters.
TEST_F(VarnoTest, HostPathsFindTheFileWhateverTheirCharacters) {
    const Bytes image = MakeImage({});
    for (const char* name : {"\xE5\x9B\xBA\xE4\xBB\xB6.bin", "bj\xC3\xB8rn.bin", "new image.bin"}) {
        SCOPED_TRACE(name);
        WriteImage(image);
        const std::string host = dir + "/" + name;
        ASSERT_EQ(std::rename(path.c_str(), host.c_str()), 0);
        ASSERT_EQ(UD_UpdateByNo(0, host.c_str()), 0);
        ASSERT_TRUE(WaitUntil(Finished));
        EXPECT_EQ(Err(), UD_ERR_OK);
        std::remove(host.c_str());
    }
}

TEST_F(VarnoTest, BadFilesFailBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        Bytes image;
        int err;
    } cases[] = {
        {"header cut short", Bytes(40, 0), UD_ERR_FILE_LENGTH},
        {"length disagrees", MakeImage({3000, "1", 0, 5, false}), UD_ERR_FILE_LENGTH},
        {"sum disagrees", MakeImage({3000, "1", 1, 0, false}), UD_ERR_FILE_CHK},
        {"not an image", MakeImage({3000, "1", 0, 0, true}), UD_ERR_FILE_CHK},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(UD_UpdateByNo(0, WriteImage(c.image)), 0) << c.name;
        ASSERT_TRUE(WaitUntil(Finished)) << c.name;
        EXPECT_EQ(Status(), UD_STS_FAILED) << c.name;
        EXPECT_EQ(Err(), c.err) << c.name;
    }
    // A FIFO would block the engine (and the stop that waits for it) for good; a file larger than any
    // image is refused before a byte of it is read.
    const std::string fifo = dir + "/pipe.bin", folder = dir + "/folder.bin", big = dir + "/big.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(truncate(big.c_str(), off_t(64 + 16 * 1024 * 1024 + 1)), 0);
    const struct {
        const char* name;
        std::string path;
        int err;
    } odd[] = {
        {"missing", dir + "/missing.bin", UD_ERR_FILE_OPEN},
        {"fifo", fifo, UD_ERR_FILE_OPEN},
        {"folder", folder, UD_ERR_FILE_OPEN},
        {"oversized", big, UD_ERR_FILE_LENGTH},
    };
    for (const auto& c : odd) {
        ASSERT_EQ(UD_UpdateByNo(0, c.path.c_str()), 0) << c.name;
        ASSERT_TRUE(WaitUntil(Finished)) << c.name;
        EXPECT_EQ(Err(), c.err) << c.name;
    }
    std::remove(fifo.c_str());
    std::remove(big.c_str());
    rmdir(folder.c_str());
    EXPECT_EQ(UD_UpdateByNo(0, nullptr), UD_ERR_FILE_OPEN);
    EXPECT_EQ(emu->FrameCount(), 0u);
    EXPECT_EQ(Version(), "2.2.0") << "the firmware is unchanged";
}

TEST_F(VarnoTest, NoControllerAtTheIndex) {
    ASSERT_EQ(UD_UpdateByNo(3, WriteImage(MakeImage({}))), 0);
    ASSERT_TRUE(WaitUntil(Finished));
    EXPECT_EQ(Err(), UD_ERR_DEVICE_FOUND);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

TEST_F(VarnoTest, ControllerRefusalsNameTheirStep) {
    struct Case {
        uint16_t sub;
        int err;
    } cases[] = {{kSubBegin, UD_ERR_DEVICE_UNSUPPORT},
                 {kSubData, UD_ERR_ACK_ERR},
                 {kSubEnd, UD_ERR_ACK_ERR},
                 {kSubReset, UD_ERR_RESET}};
    for (const Case& c : cases) {
        FreshEmulator();
        emu::CDeviceState& fresh = emu->Ext<emu::CDeviceState>();
        fresh.SetCommonWriteHandler(c.sub, [](const emu::Command&, Bytes&) { return int16_t(40); });
        ASSERT_EQ(UD_UpdateByNo(0, WriteImage(MakeImage({}))), 0);
        ASSERT_TRUE(WaitUntil(Finished));
        EXPECT_EQ(Status(), UD_STS_FAILED) << c.sub;
        EXPECT_EQ(Err(), c.err) << c.sub;
    }
}

TEST_F(VarnoTest, StopInTheMiddleAbortsTheTransferAndTheNextUpgradeRunsWhole) {
    std::atomic<int> blocks{0};
    // Blocks are acknowledged slowly once the transfer is under way, so the stop lands in its middle.
    emu->Ext<emu::CDeviceState>().SetCommonWriteHandler(kSubData, [&blocks](const emu::Command&, Bytes&) {
        if (++blocks > 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return int16_t(0);
    });
    ImageShape big;
    big.body = 1024 * 1024;
    ASSERT_EQ(UD_UpdateByNo(0, WriteImage(MakeImage(big))), 0);
    ASSERT_TRUE(WaitUntil([&] { return blocks >= 3; }));
    EXPECT_EQ(Status(), UD_STS_TRANSFER);
    EXPECT_EQ(UD_UpdateByNo(0, path.c_str()), UD_ERR_BUSY) << "one upgrade at a time";
    const int before = Percent();
    EXPECT_LT(before, 99);
    ASSERT_EQ(UD_UpdateStop(), 0);
    EXPECT_EQ(Status(), UD_STS_FAILED) << "the stop waits for the worker";
    EXPECT_EQ(Err(), UD_ERR_USER_TERMINATE);
    EXPECT_EQ(Sub(kSubAbort).size(), 1u);
    EXPECT_TRUE(Sub(kSubEnd).empty());
    EXPECT_LT(blocks.load(), 1025);

    // A fresh emulator with its real handlers: the next upgrade starts over and completes.
    FreshEmulator();
    ASSERT_EQ(UD_UpdateByNo(0, WriteImage(MakeImage({}))), 0);
    ASSERT_TRUE(WaitUntil(Finished));
    EXPECT_EQ(Err(), UD_ERR_OK);
    EXPECT_EQ(Version(), "3.1.7");
}

TEST_F(VarnoTest, ProgressNeverFallsAndReachesHundredOnlyAtTheEnd) {
    ImageShape shape;
    shape.body = 200 * 1024;
    ASSERT_EQ(UD_UpdateByNo(0, WriteImage(MakeImage(shape))), 0);
    std::vector<std::pair<int, int>> seen; // (status, percent)
    ASSERT_TRUE(WaitUntil([&] {
        const int st = Status();
        seen.emplace_back(st, Percent());
        return st == UD_STS_DONE || st == UD_STS_FAILED;
    }));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].second, seen[i - 1].second);
    for (const auto& [st, percent] : seen) {
        if (st == UD_STS_TRANSFER) {
            EXPECT_LT(percent, 100);
        }
    }
    EXPECT_EQ(Err(), UD_ERR_OK);
    EXPECT_EQ(Percent(), 100);
    EXPECT_EQ(Sub(kSubData).size(), 201u);
}

TEST_F(VarnoTest, NullPointersAreRefused) {
    EXPECT_NE(UD_GetStatus(nullptr), 0);
    EXPECT_NE(UD_GetPercent(nullptr), 0);
    EXPECT_NE(UD_GetErr(nullptr), 0);
}

} // namespace
