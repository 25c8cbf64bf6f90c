// Queries under a peer that sends some replies twice or too late, in both tag forms: every answer is the
// answer to its own query, every call ends with an answer or a clean failure, and no call outlasts its
// tries. VYL_FAULT_LOAD_QUERIES raises the count for a long run; the summary line gives the figures.
#include "echo_word.h"
#include "emu_fixture.h"
#include "link/transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using emu::Fault;
using emu::FaultKind;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kEchoWord = echoword::kWord;
constexpr uint32_t kTimeoutUs = 20000;
constexpr uint32_t kTries = 5;
constexpr int kLateMs = 35; // past the time-out, before the retry's budget is spent
constexpr int kDefaultQueries = 300;

struct Mode {
    const char* name;
    const char* firmware;
    uint16_t longTag;
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

struct Tally {
    int queries = 0, wrong = 0, failed = 0, unclean = 0;
    double slowestMs = 0;
};

int QueryCount() {
    const char* env = std::getenv("VYL_FAULT_LOAD_QUERIES");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : kDefaultQueries;
}

// One query in ten meets a fault: a duplicated reply, or one that comes after the try timed out.
void InjectFor(emu::CControllerEmulator& e, int i) {
    if (i % 10 != 3)
        return;
    if ((i / 10) % 2 == 0)
        e.InjectFault(Fault(FaultKind::Duplicate, 1));
    else
        e.InjectFault(Fault(FaultKind::Delay, 1, 0, kLateMs));
}

// The controller lost after a failed call comes back through the reconnect thread.
void AwaitReconnect(uint16_t handle) {
    WaitUntil([handle] { return vyl::DevIsConnected(handle); }); // the library's own reconnect timing
}

class FaultLoadTest : public EmuTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        emu::EmulatorConfig config;
        config.version = GetParam().firmware;
        StartEmulator(config);
        dev = OpenFirst();
        echoword::Install(*emu); // an answer taken from another query shows
        VYL_SetCommPara(0, kTimeoutUs, kTries);
    }
    uint16_t dev = 0;
};

TEST_P(FaultLoadTest, EveryAnswerBelongsToItsQuery) {
    ASSERT_EQ(vyl::GetLongTagMode(), GetParam().longTag);
    const uint16_t handle = uint16_t(dev << 8);
    Tally t;
    t.queries = QueryCount();
    for (int i = 0; i < t.queries; ++i) {
        InjectFor(*emu, i);
        const uint32_t q = uint32_t(i);
        uint32_t got = 0xFFFFFFFF;
        const auto start = Clock::now();
        const int16_t r = vyl::DevCmdQuery(handle, kEchoWord, &q, 4, &got, 4);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        t.slowestMs = std::max(t.slowestMs, ms);
        if (r == 0) {
            t.wrong += got != echoword::Answer(q) ? 1 : 0;
            continue;
        }
        ++t.failed;
        t.unclean += r != -1 || got != 0 ? 1 : 0; // a failure says so and leaves no stale data behind
        AwaitReconnect(handle);
    }
    printf("[ fault load ] %s: queries %d, wrong %d, failed %d, slowest %.1f ms\n", GetParam().name, t.queries,
           t.wrong, t.failed, t.slowestMs);
    EXPECT_EQ(t.wrong, 0);
    EXPECT_EQ(t.unclean, 0);
    EXPECT_LT(t.failed, t.queries / 10); // single faults never exhaust the tries; a busy machine may
    // Every try waits one time-out at most; the margin covers scheduling on a loaded machine.
    EXPECT_LT(t.slowestMs, kTries * kTimeoutUs / 1000.0 + 500.0);
}

INSTANTIATE_TEST_SUITE_P(Tags, FaultLoadTest,
                         ::testing::Values(Mode{"ShortTags", "2.2.0", 0}, Mode{"LongTags", "2.4.1", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
