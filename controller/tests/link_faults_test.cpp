// The link under network faults made below it: a relay of ours between the library and the emulated
// controller duplicates, delays, reorders and holds datagrams. Every row runs in both tag forms and mixes
// queries whose right answer is known, relative moves and overwrites, each with an id of its own, so that
// a wrong value, a command run twice and a write undone by a late copy all show. A call may fail on a
// loaded machine when every reply to it comes too late: UDP cannot tell whether such a command ran, so it
// may have run once or not at all, while a command reported done ran exactly once. The summary line of
// each row gives the figures.
#include "echo_word.h"
#include "emu_fixture.h"
#include "kvtest/emulator.h"
#include "link/transport.h"
#include "udp_relay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

using Clock = std::chrono::steady_clock;
using relay::PathFaults;

namespace {

constexpr uint16_t kEchoWord = echoword::kWord;
constexpr uint16_t kMoveWord = 301;
constexpr uint16_t kWriteWord = 302;
constexpr char kRelayIp[] = "127.0.0.2";
constexpr char kControllerIp[] = "127.0.0.3";

enum class Load { Mixed, Queries };

struct Row {
    const char* name;
    PathFaults requests, replies;
    uint32_t timeoutUs, retries;
    int calls;
    Load load;
};

struct Mode {
    const char* name;
    const char* firmware;
    uint16_t longTag;
};

struct Case {
    Row row;
    Mode mode;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.row.name << "/" << c.mode.name;
}

PathFaults Duplicated(double rate) {
    PathFaults f;
    f.duplicate = rate;
    return f;
}

PathFaults Held(double rate, int reorderMs) {
    PathFaults f;
    f.reorder = rate;
    f.reorderMs = reorderMs;
    return f;
}

PathFaults LateBeyondTagReuse(double rate) {
    PathFaults f;
    f.late = rate;
    f.lateMaxMs = 1000;
    return f;
}

PathFaults Delayed(int ms, double duplicate = 0, double reorder = 0, int reorderMs = 0) {
    PathFaults f;
    f.delayMs = ms;
    f.duplicate = duplicate;
    f.reorder = reorder;
    f.reorderMs = reorderMs;
    return f;
}

// What the emulated controller executed, seen from inside it: the clean path to read writes back.
struct Executed {
    std::mutex m;
    std::set<uint32_t> ids;
    int repeats = 0; // a command id executed again
    int undone = 0;  // an overwrite older than one already executed
    int64_t position = 0;
    uint32_t lastWrite = 0;

    void Run(uint32_t id) {
        if (!ids.insert(id).second)
            ++repeats;
    }
};

struct Tally {
    int calls = 0, wrong = 0, failed = 0, unclean = 0;
    double slowestMs = 0;
    std::set<uint32_t> done, unsure; // moves and overwrites reported done, and reported failed
};

class LinkFaultsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        emu::EmulatorConfig config;
        config.ip = kControllerIp;
        config.version = GetParam().mode.firmware;
        ASSERT_TRUE(kvtest::StartEmulator(emu, config));
        InstallHandlers();
        VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
        ASSERT_EQ(kvtest::DevOpenedWithin(0, &dev), 0);
        ASSERT_EQ(vyl::GetLongTagMode(), GetParam().mode.longTag);
        path.reset(new relay::CUdpRelay(kRelayIp, kControllerIp, vyl::kCommandPort, 26));
        std::string error;
        ASSERT_TRUE(path->Start(&error)) << error;
        vyl::TransportSetTarget(dev, true, path->ListenAddr()); // the device is now reached through the relay
        handle = uint16_t(dev << 8);
    }

    void TearDown() override {
        if (path)
            path->Stop();
    }

    void InstallHandlers() {
        echoword::Install(*emu);
        emu->SetHandler(kMoveWord, [this](const emu::Command& c, std::vector<uint8_t>&) {
            int32_t delta = 0;
            uint32_t id = 0;
            if (c.n >= 8) {
                memcpy(&delta, c.args, 4);
                memcpy(&id, c.args + 4, 4);
            }
            std::lock_guard<std::mutex> lock(done.m);
            done.Run(id);
            done.position += delta;
            return int16_t(0);
        });
        emu->SetHandler(kWriteWord, [this](const emu::Command& c, std::vector<uint8_t>&) {
            uint32_t value = 0;
            memcpy(&value, c.args, std::min<size_t>(c.n, 4));
            std::lock_guard<std::mutex> lock(done.m);
            done.Run(value);
            if (value < done.lastWrite)
                ++done.undone;
            done.lastWrite = std::max(done.lastWrite, value);
            return int16_t(0);
        });
    }

    // Call i: a query, a move of +1 or an overwrite with a rising value; false when it failed.
    bool Call(int i, Load load, Tally& t) {
        const auto start = Clock::now();
        int16_t r = 0;
        uint32_t got = 0xFFFFFFFF;
        const uint32_t id = uint32_t(i + 1);
        const int kind = load == Load::Queries ? 0 : i % 3;
        if (kind == 0) {
            r = vyl::DevCmdQuery(handle, kEchoWord, &id, 4, &got, 4);
            if (r == 0 && got != echoword::Answer(id))
                ++t.wrong;
            if (r != 0 && got != 0)
                ++t.unclean;
        } else if (kind == 1) {
            const int32_t args[2] = {1, int32_t(id)};
            r = vyl::DevCmdSend(handle, kMoveWord, args, 8);
            moves += r == 0 ? 1 : 0;
        } else {
            r = vyl::DevCmdSend(handle, kWriteWord, &id, 4);
            lastWritten = r == 0 ? id : lastWritten;
        }
        if (kind != 0)
            (r == 0 ? t.done : t.unsure).insert(id);
        t.slowestMs =
            std::max(t.slowestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (r != 0) {
            ++t.failed;
            t.unclean += r != -1 ? 1 : 0;
        }
        return r == 0;
    }

    void Report(const Tally& t) {
        std::lock_guard<std::mutex> lock(done.m);
        printf("[ fault load ] %s/%s: calls %d, wrong %d, failed %d, extra executions %d, undone writes %d, "
               "slowest %.1f ms\n",
               GetParam().row.name, GetParam().mode.name, t.calls, t.wrong, t.failed, done.repeats,
               done.undone, t.slowestMs);
    }

    // Every command reported done ran once; every command that ran was sent; of those reported failed,
    // each ran once or not at all. The moves add up to what ran, and the last write standing is the last
    // one reported done or a later one reported failed.
    void ExpectExecutedOnce(const Tally& t) {
        std::lock_guard<std::mutex> lock(done.m);
        EXPECT_EQ(done.repeats, 0);
        EXPECT_EQ(done.undone, 0);
        for (uint32_t id : t.done)
            EXPECT_EQ(done.ids.count(id), 1u) << "command " << id << " reported done did not run";
        int unsureRan = 0;
        for (uint32_t id : done.ids) {
            EXPECT_TRUE(t.done.count(id) || t.unsure.count(id)) << "command " << id << " ran unsent";
            unsureRan += t.unsure.count(id) && (id - 1) % 3 == 1 ? 1 : 0; // the moves of the failed calls
        }
        EXPECT_EQ(done.position, moves + unsureRan);
        const bool laterUnsure = done.lastWrite > lastWritten && t.unsure.count(done.lastWrite);
        EXPECT_TRUE(done.lastWrite == lastWritten || laterUnsure)
            << "last write standing " << done.lastWrite << ", last reported done " << lastWritten;
    }

    std::unique_ptr<emu::CControllerEmulator> emu;
    std::unique_ptr<relay::CUdpRelay> path;
    Executed done;
    uint16_t dev = 0, handle = 0;
    int moves = 0;
    uint32_t lastWritten = 0;
};

TEST_P(LinkFaultsTest, NoWrongValueNoFailureNoCommandTwice) {
    const Row& row = GetParam().row;
    path->SetRequests(row.requests);
    path->SetReplies(row.replies);
    VYL_SetCommPara(0, row.timeoutUs, row.retries);
    Tally t;
    t.calls = row.calls;
    for (int i = 0; i < row.calls; ++i)
        if (!Call(i, row.load, t))
            WaitUntil([&] { return vyl::DevIsConnected(handle); }, std::chrono::seconds(5));
    Report(t);
    EXPECT_EQ(t.wrong, 0);
    EXPECT_EQ(t.unclean, 0);
    // No fault here loses a datagram: a call fails only when a loaded machine makes all its replies late.
    EXPECT_LE(t.failed, row.calls / 20);
    ExpectExecutedOnce(t);
}

class LinkReconnectTest : public LinkFaultsTest {};

// A lost device comes back through a path whose round trip is longer than one try: the reconnect probe
// makes single tries, and an answer to an earlier probe shows the controller is there.
TEST_P(LinkReconnectTest, ReconnectsThroughADelayedPath) {
    path->SetReplies(Delayed(15));
    // A call still succeeds: its later tries keep the tag the late reply echoes. Enough tries that a slow
    // (sanitizer) build's late replies still meet one of them, also while a loaded machine holds the test
    // back for a few hundred milliseconds.
    VYL_SetCommPara(0, 10000, 30);
    Tally t;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Call(i, Load::Mixed, t)) << i;
    path->SetDown(true);
    EXPECT_FALSE(Call(10, Load::Queries, t));
    EXPECT_FALSE(vyl::DevIsConnected(handle));
    path->SetDown(false);
    const auto lost = Clock::now();
    EXPECT_TRUE(WaitUntil([&] { return vyl::DevIsConnected(handle); }, std::chrono::seconds(10)));
    printf("[ fault load ] reconnect/%s: back after %.0f ms\n", GetParam().mode.name,
           std::chrono::duration<double, std::milli>(Clock::now() - lost).count());
    for (int i = 11; i < 21; ++i)
        EXPECT_TRUE(Call(i, Load::Mixed, t)) << i;
    ExpectExecutedOnce(t);
}

class LinkLostRepliesTest : public LinkFaultsTest {};

// Every reply to one move is lost: the call fails, yet the move ran (once); the moves after it count on.
TEST_P(LinkLostRepliesTest, AMoveReportedFailedMayHaveRunOnce) {
    VYL_SetCommPara(0, 20000, 2);
    Tally t;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Call(i, Load::Mixed, t)) << i;
    PathFaults lost;
    lost.loss = 1;
    path->SetReplies(lost);
    EXPECT_FALSE(Call(7, Load::Mixed, t)); // a move, id 8
    path->SetReplies({});
    ASSERT_TRUE(WaitUntil([&] { return vyl::DevIsConnected(handle); }, std::chrono::seconds(10)));
    for (int i = 8; i < 20; ++i)
        EXPECT_TRUE(Call(i, Load::Mixed, t)) << i;
    EXPECT_EQ(t.unsure, std::set<uint32_t>({8}));
    {
        std::lock_guard<std::mutex> lock(done.m);
        EXPECT_EQ(done.ids.count(8), 1u) << "the controller ran the move whose replies were lost";
    }
    ExpectExecutedOnce(t);
}

const Row kRows[] = {
    // The settings of the script IDE: 100 ms and 2 tries; a fifth of the replies come twice.
    {"DuplicatedReplies", {}, Duplicated(0.2), 100000, 2, 300, Load::Mixed},
    // Replies after the try's time-out, within the next try.
    {"LateReplies", {}, Held(0.05, 45), 30000, 2, 300, Load::Mixed},
    // Replies held until the transfer that reuses their tag, or for 1 s.
    {"LateBeyondTagReuse", {}, LateBeyondTagReuse(0.02), 20000, 2, 700, Load::Queries},
    // A round trip longer than a try, with requests duplicated and reordered on the way.
    // Copies held long enough to come after the next command.
    {"DelayedPath", Delayed(4, 0.05, 0.25, 30), Delayed(4), 3000, 1000, 150, Load::Mixed},
};

const Mode kModes[] = {{"ShortTags", "2.2.0", 0}, {"LongTags", "2.4.1", 1}};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Row& r : kRows)
        for (const Mode& m : kModes)
            cases.push_back({r, m});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.row.name) + "_" + info.param.mode.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkFaultsTest, ::testing::ValuesIn(AllCases()), CaseName);

INSTANTIATE_TEST_SUITE_P(Faults, LinkLostRepliesTest,
                         ::testing::Values(Case{kRows[0], kModes[0]}, Case{kRows[0], kModes[1]}),
                         [](const auto& info) { return std::string(info.param.mode.name); });

INSTANTIATE_TEST_SUITE_P(Faults, LinkReconnectTest,
                         ::testing::Values(Case{kRows[0], kModes[0]}, Case{kRows[0], kModes[1]}),
                         [](const auto& info) { return std::string(info.param.mode.name); });

} // namespace
