// The command frame and its transfer, over loopback UDP against the emulator. Expected bytes are written
// by hand from the frame layout.
#include "echo_word.h"
#include "emu_fixture.h"
#include "link/platform/debugout.h"
#include "link/transport.h"

#include "thread_state.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using emu::Fault;
using emu::FaultKind;

namespace {

class TransportTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        dev = OpenFirst();
        handle = uint16_t(dev << 8);
    }

    uint16_t dev = 0;
    uint16_t handle = 0;
};

TEST_F(TransportTest, ShortFormPostHasDocumentedBytes) {
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(vyl::DevCmdSend(handle, 77, nullptr, 0), 0);
    emu->ClearRecord();
    // The emulator answers with the exact reply of the documented example.
    emu->InjectFault({FaultKind::Replace, 1, 0, 0, Bytes({0x06, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0D})});
    ASSERT_EQ(vyl::DevCmdSend(handle, 1, nullptr, 0), 0);
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].raw, Bytes({0x09, 0x05, 0x03, 0x00, 0x01, 0x00, 0x00, 0x12}));
}

TEST_F(TransportTest, ReplyStatusAndDataReachTheCaller) {
    emu->SetHandler(300, [](const emu::Command& c, std::vector<uint8_t>& reply) {
        reply = {uint8_t(c.handle), uint8_t(c.n), c.args[0], c.args[1]};
        return int16_t(1234);
    });
    const uint8_t args[2] = {0xAB, 0xCD};
    uint8_t reply[4] = {};
    EXPECT_EQ(vyl::DevCmdQuery(uint16_t(handle | 3), 300, args, 2, reply, 4), 1234);
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 4), Bytes({3, 2, 0xAB, 0xCD}));
    auto f = emu->Frames().at(0);
    EXPECT_EQ(f.type, 8);
    EXPECT_EQ(f.payload, Bytes({0x2C, 0x01, 0x03, 0xAB, 0xCD}));
}

// A short-form reply to `tag`: [06][tag][len][payload][pad][sum].
std::vector<uint8_t> ShortReply(uint8_t tag, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f(4 + payload.size());
    f[0] = 0x06;
    f[1] = tag;
    f[2] = uint8_t(payload.size());
    f[3] = uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    if ((f.size() + 1) % 2 != 0)
        f.push_back(0);
    int sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(uint8_t(sum));
    return f;
}

// Sends a datagram to the library's socket on `port`, as a controller's reply would come; true when sent.
bool SendToLibrary(uint16_t port, const std::vector<uint8_t>& bytes) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool sent =
        sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(bytes.size());
    close(s);
    return sent;
}

// One transfer of a frame type that waits for reply data: the caller's byte goes out, the reply's
// first data byte comes back in *got.
struct StaleCase {
    const char* name;
    uint8_t type;
    int16_t (*call)(uint16_t handle, uint8_t out, uint8_t* got);
    std::vector<uint8_t> (*payload)(uint8_t value); // the reply payload that answers with `value`
};
void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

const StaleCase kStaleCases[] = {
    {"Query", 8,
     [](uint16_t h, uint8_t out, uint8_t* got) { return vyl::DevCmdQuery(h, 300, &out, 1, got, 1); },
     [](uint8_t v) {
         return Bytes({0, 0, v});
     }},
    {"UserRead", 6,
     [](uint16_t h, uint8_t out, uint8_t* got) { return vyl::DevUserCmdRead(h, &out, 1, got, 1); },
     [](uint8_t v) {
         return Bytes({0, 0, v});
     }},
    {"User", 3, [](uint16_t h, uint8_t out, uint8_t* got) { return vyl::DevUserCmd(h, &out, 1, got, 1); },
     [](uint8_t v) { return Bytes({v}); }},
};

class StaleReplyTest : public TransportTest, public ::testing::WithParamInterface<StaleCase> {
protected:
    void AnswerWithTheByteSentPlus100() {
        emu->SetHandler(300, [](const emu::Command& cmd, std::vector<uint8_t>& reply) {
            reply = {uint8_t(cmd.args[0] + 100)};
            return int16_t(0);
        });
        emu->SetUserHandler([](uint8_t, const uint8_t* data, size_t, std::vector<uint8_t>& reply) {
            reply = {uint8_t(data[0] + 100)};
            return int16_t(0);
        });
    }
};

// Each transfer carries a tag of its own and every retry keeps it, so a reply that arrives during the
// next transfer (late, or a second copy) is passed over instead of being taken for its answer.
TEST_P(StaleReplyTest, ReplyToThePreviousTransferIsNeverTheAnswer) {
    const StaleCase& c = GetParam();
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries); // the faulty try waits out its time-out
    AnswerWithTheByteSentPlus100();
    uint8_t got = 0;
    ASSERT_EQ(c.call(handle, 1, &got), 0);
    ASSERT_EQ(got, 101);
    const uint8_t previous = uint8_t(emu->Frames().at(0).tag);
    // The next transfer first meets a well-formed reply to the previous one, of the expected size.
    emu->InjectFault({FaultKind::Replace, 1, 0, 0, ShortReply(previous, c.payload(101))});
    ASSERT_EQ(c.call(handle, 2, &got), 0);
    EXPECT_EQ(got, 102);
    const auto frames = emu->Frames();
    ASSERT_GE(frames.size(), 3u); // a loaded machine may need one more try
    EXPECT_EQ(frames[1].type, c.type);
    EXPECT_NE(frames[1].tag, previous);
    for (size_t k = 2; k < frames.size(); ++k)
        EXPECT_EQ(frames[k].raw, frames[1].raw); // the retry carries the same tag
}

// A datagram that does not answer the try (here a well-formed reply to another tag) is passed over and
// the try goes on: the right reply, coming later within the time-out, ends it without a second frame.
TEST_P(StaleReplyTest, StrayDatagramLeavesTheTryWaiting) {
    const StaleCase& c = GetParam();
    AnswerWithTheByteSentPlus100();
    uint8_t got = 0;
    ASSERT_EQ(c.call(handle, 1, &got), 0);
    const auto first = emu->Frames().at(0);
    emu->InjectFault({FaultKind::Delay, 1, 0, 150});
    std::thread stray([&] {
        if (!emu->WaitFrames(2))
            return;
        SendToLibrary(first.fromPort, ShortReply(uint8_t(first.tag + 7), c.payload(77)));
    });
    const int16_t r = c.call(handle, 2, &got);
    stray.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(got, 102);
    EXPECT_EQ(emu->FrameCount(), 2u); // one try
}

INSTANTIATE_TEST_SUITE_P(Types, StaleReplyTest, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes waiting in the receive queue of this network's UDP socket on `port`, from the system's table.
long QueuedBytes(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = queues.find(':');
        if (colon != std::string::npos && std::stoul(local.substr(local.find(':') + 1), nullptr, 16) == port)
            return std::stol(queues.substr(colon + 1), nullptr, 16);
    }
    return -1;
}

// A reply that already waits when a transfer sends is never its answer, even when its tag and size are
// the ones that transfer expects (tags of other frame types, or from long ago, can coincide).
TEST_P(StaleReplyTest, ReplyWaitingBeforeTheSendIsPassedOver) {
    const StaleCase& c = GetParam();
    AnswerWithTheByteSentPlus100();
    uint8_t got = 0;
    ASSERT_EQ(c.call(handle, 1, &got), 0);
    const auto first = emu->Frames().at(0);
    ASSERT_TRUE(SendToLibrary(first.fromPort, ShortReply(uint8_t(first.tag + 1), c.payload(77))));
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(first.fromPort) > 0; }));
    ASSERT_EQ(c.call(handle, 2, &got), 0);
    EXPECT_EQ(got, 102);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 2u); // one try: the waiting reply was passed over, not taken for a failure
    EXPECT_EQ(frames[1].tag, uint8_t(first.tag + 1));
}

TEST_F(TransportTest, SearchRestartsTheShortFormCounters) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(vyl::DevCmdQuery(handle, 300, nullptr, 0, nullptr, 0), 0);
        ASSERT_EQ(vyl::DevUserCmd(handle, nullptr, 0, nullptr, 0), 0);
    }
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].tag, uint8_t(frames[0].tag + i)) << i; // one counter for types 3, 6 and 8
    uint16_t again = 0;
    ASSERT_EQ(kvtest::DevOpenedWithin(0, &again), 0);
    emu->ClearRecord();
    ASSERT_EQ(vyl::DevUserCmd(handle, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(emu->Frames().at(0).tag, frames[0].tag); // counted again from the search
}

// A search restarts the counters of a device that another thread is using: every transfer still gets
// its answer, and a counter is never changed under a transfer that is choosing its tag.
TEST_F(TransportTest, CountersRestartWhileAnotherThreadTransfers) {
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    std::thread caller([&] {
        for (int i = 0; i < 200; ++i)
            if (vyl::DevCmdQuery(handle, 300, nullptr, 0, nullptr, 0) != 0)
                ++failed;
        done = true;
    });
    while (!done.load())
        vyl::TransportResetTags(dev);
    caller.join();
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(TransportTest, EmptyAndOneBytePayloadFrames) {
    // Raw frames carry the caller's bytes alone: 0 bytes -> [type][tag][0][0][pad][sum], 1 byte -> no pad.
    ASSERT_EQ(vyl::DevDataTransfer(handle, nullptr, 0), 0);
    const uint8_t one = 0x7F;
    ASSERT_EQ(vyl::DevDataTransfer(handle, &one, 1), 0);
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].raw, Bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(frames[1].raw, Bytes({0x02, 0x01, 0x01, 0x00, 0x7F, 0x83}));
}

TEST_F(TransportTest, ArgumentLimitIs1491Bytes) {
    std::vector<uint8_t> args(1492, 0x11);
    EXPECT_EQ(vyl::DevCmdSend(handle, 5, args.data(), 1491), 0);
    ASSERT_EQ(emu->FrameCount(), 1u);
    EXPECT_EQ(emu->Frames()[0].payload.size(), 1494u);
    EXPECT_EQ(vyl::DevCmdSend(handle, 5, args.data(), 1492), -2);
    EXPECT_EQ(emu->FrameCount(), 1u);
    EXPECT_TRUE(vyl::DevIsConnected(handle)); // a refusal on the PC never marks the device lost
}

TEST_F(TransportTest, OversizedUserFramesAreRefusedBeforeSending) {
    std::vector<uint8_t> data(1500, 1);
    uint8_t reply[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        int n, wanted;
    } cases[] = {{1496, 0}, {-1, 0}, {10, 1494}, {10, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(vyl::DevUserCmdRead(handle, data.data(), c.n, reply, c.wanted), -2)
            << c.n << "/" << c.wanted;
    }
    EXPECT_EQ(vyl::DevUserCmdWrite(handle, data.data(), 1496), -2);
    EXPECT_EQ(vyl::DevDataTransfer(handle, data.data(), 1496), -2);
    EXPECT_EQ(emu->FrameCount(), 0u);
    EXPECT_EQ(reply[0], 9);
    EXPECT_TRUE(vyl::DevIsConnected(handle));
}

TEST_F(TransportTest, RetriesWithTheSameTagUntilAnswered) {
    emu->InjectFault({FaultKind::Drop, 2});
    EXPECT_EQ(vyl::DevCmdSend(handle, 40, nullptr, 0), 0);
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].raw, frames[1].raw);
    EXPECT_EQ(frames[1].raw, frames[2].raw);
    EXPECT_TRUE(vyl::DevIsConnected(handle));
}

// A transfer whose first try went unanswered leaves its tag out of use while that reply may still come:
// the counter passes over it when it comes round, and no later transfer can take the late reply.
TEST_F(TransportTest, TagWhoseReplyMayStillComeIsSkipped) {
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries);
    emu->InjectFault({FaultKind::Drop, 1});
    ASSERT_EQ(vyl::DevCmdQuery(handle, 300, nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(emu->FrameCount(), 2u);
    const uint8_t held = uint8_t(emu->Frames()[0].tag);
    VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    emu->ClearRecord();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(vyl::DevCmdQuery(handle, 300, nullptr, 0, nullptr, 0), 0);
    const auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 300u);
    uint8_t expect = uint8_t(held + 1);
    for (const auto& f : frames) {
        if (expect == held)
            ++expect;
        ASSERT_EQ(f.tag, expect);
        ++expect;
    }
}


// Queries whose answer is a function of the question, so that an answer taken from another query shows.
class TagHoldTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        echoword::Install(*emu);
    }
    static uint32_t Answer(uint32_t q) { return echoword::Answer(q); }

    // One query; false when it failed or took another query's answer.
    bool Query(uint32_t q) {
        uint32_t got = 0;
        return vyl::DevCmdQuery(handle, kEchoWord, &q, 4, &got, 4) == 0 && got == Answer(q);
    }

    // Tags of the frames the emulator received since its record was last cleared.
    std::vector<uint8_t> SentTags() const {
        std::vector<uint8_t> tags;
        for (const auto& f : emu->Frames())
            tags.push_back(uint8_t(f.tag));
        return tags;
    }

    // Tags of the frames that carried question q.
    std::vector<uint8_t> TagsOf(uint32_t q) const {
        std::vector<uint8_t> tags;
        for (const auto& f : emu->Frames()) {
            const auto args = f.Args();
            uint32_t v = 0;
            if (args.size() >= 4)
                memcpy(&v, args.data(), 4);
            if (f.Word() == kEchoWord && v == q)
                tags.push_back(uint8_t(f.tag));
        }
        return tags;
    }

    // Holds every tag: queries of a 10 ms try whose first reply comes after 60 s (not within the test; the
    // last one's after lastLateMs), their retries answered at once. Returns the tags in the order held.
    std::vector<uint8_t> HoldEveryTag(int lastLateMs = kNeverMs) {
        vyl::SetHoldLostAge(600000); // however slow the machine, no hold counts as lost meanwhile
        VYL_SetCommPara(0, 10000, 20);
        std::vector<uint8_t> held;
        for (int i = 0; held.size() < 256; ++i) {
            if (i >= 512) {
                ADD_FAILURE() << "too many first tries were answered";
                break;
            }
            const uint32_t q = next++;
            emu->ClearFaults();
            emu->InjectFault({FaultKind::Delay, 1, 0, held.size() == 255 ? lastLateMs : kNeverMs});
            EXPECT_TRUE(Query(q)) << i;
            // Held when its first try went unanswered (on a loaded machine a late retry of the query before
            // may reach the emulator first and take the fault).
            const auto tags = TagsOf(q);
            if (tags.size() >= 2)
                held.push_back(tags[0]);
        }
        emu->ClearFaults();
        std::vector<uint8_t> sorted = held;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()); // each tag held once
        return held;
    }

    // The time one query takes; false in *ok when it failed or took another query's answer.
    Clock::duration TimedQuery(bool* ok) {
        const auto start = Clock::now();
        *ok = Query(next++);
        return Clock::now() - start;
    }

    // The slow word: answered (its first argument byte back) only when the test says, in arrival order.
    struct SlowAnswers {
        std::mutex m;
        std::vector<std::function<void()>> held;
        size_t Count() {
            std::lock_guard<std::mutex> lock(m);
            return held.size();
        }
        void Answer(size_t i) {
            std::lock_guard<std::mutex> lock(m);
            held.at(i)();
        }
    };
    std::shared_ptr<SlowAnswers> InstallSlowWord() {
        auto slow = std::make_shared<SlowAnswers>();
        emu::CControllerEmulator* e = emu.get();
        emu->SetHandler(kSlowWord, [slow, e](const emu::Command& c, std::vector<uint8_t>&) {
            const uint8_t who = c.n > 0 ? c.args[0] : 0;
            auto later = e->AnswerLater();
            std::lock_guard<std::mutex> lock(slow->m);
            slow->held.push_back([later, who] { later(0, {who}); });
            return int16_t(0);
        });
        return slow;
    }

    // A query of the slow word by caller `who`, whose thread goes to *tid; true when it got its own answer.
    bool SlowQuery(uint8_t who, std::atomic<pid_t>* tid) {
        *tid = pid_t(syscall(SYS_gettid));
        uint8_t got = 0;
        return vyl::DevCmdQuery(handle, kSlowWord, &who, 1, &got, 1) == 0 && got == who;
    }

    static constexpr uint16_t kEchoWord = echoword::kWord;
    static constexpr uint16_t kSlowWord = 310;
    static constexpr int kNeverMs = 60000;
    uint32_t next = 1;
};

// A reply later than any fixed bound still finds its tag out of use: queries go on past two seconds
// without carrying it, every answer is the query's own, and the tag comes back only once the reply came.
TEST_F(TagHoldTest, TagStaysHeldUntilItsLateReplyCame) {
    constexpr auto kLate = 2500ms;
    VYL_SetCommPara(0, kLostTimeoutUs, 10);
    emu->InjectFault({FaultKind::Delay, 1, 0, int(kLate.count())}); // the retry is answered at once
    const auto start = Clock::now();
    ASSERT_TRUE(Query(next++));
    const uint8_t held = SentTags().at(0);
    const auto giveUp = start + kLate + kvtest::Scaled(10s);
    for (bool back = false; !back;) {
        ASSERT_LT(Clock::now(), giveUp) << "the tag never came back";
        emu->ClearRecord();
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(Query(next++));
        const auto tags = SentTags();
        back = std::count(tags.begin(), tags.end(), held) != 0;
        ASSERT_TRUE(!back || Clock::now() - start >= kLate)
            << "reused after " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
            << " ms";
    }
}

// When every tag may still be answered and no late reply comes, the one held longest is reused, then the
// next: the holds rotate.
TEST_F(TagHoldTest, WithEveryTagHeldTheOneHeldLongestIsReused) {
    const std::vector<uint8_t> held = HoldEveryTag();
    ASSERT_EQ(held.size(), 256u);
    for (int i = 0; i < 3; ++i) {
        const uint32_t q = next++;
        ASSERT_TRUE(Query(q));
        ASSERT_FALSE(TagsOf(q).empty());
        EXPECT_EQ(TagsOf(q)[0], held[size_t(i)]) << i;
    }
}

// With every tag held, a query waits for a late reply to free a tag rather than reuse the one held
// longest, and takes its own answer, not the late one.
TEST_F(TagHoldTest, WithEveryTagHeldAQueryWaitsForALateReply) {
    const std::vector<uint8_t> held = HoldEveryTag(1000);
    ASSERT_EQ(held.size(), 256u);
    VYL_SetCommPara(0, 1000000, 20); // the wait, a few try time-outs, outlasts the last late reply's second
    const uint32_t q = next++;
    ASSERT_TRUE(Query(q));
    const auto tags = TagsOf(q);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0], held.back());
    EXPECT_NE(tags[0], held.front());
}

// Holds older than the lost age count as replies lost for good: their tags are reused at once.
TEST_F(TagHoldTest, TagsHeldPastTheLostAgeAreReusedAtOnce) {
    ASSERT_EQ(HoldEveryTag().size(), 256u);
    const auto built = Clock::now();
    vyl::SetHoldLostAge(100);
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - built > 100ms; }));
    VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries); // a wait for a late reply would last several seconds
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        EXPECT_LT(TimedQuery(&ok), 1500ms) << i;
        EXPECT_TRUE(ok) << i;
    }
}

// Replies that never come hold every tag as late ones do: once a wait saw none come, queries reuse a held
// tag without waiting, until a late reply comes again.
TEST_F(TagHoldTest, QueriesWaitOnlyWhileLateRepliesCome) {
    ASSERT_EQ(HoldEveryTag().size(), 256u);
    constexpr auto kTry = 500ms;
    VYL_SetCommPara(0, uint32_t(std::chrono::microseconds(kTry).count()), 20);
    bool ok = false;
    EXPECT_GE(TimedQuery(&ok), kTry); // waited in vain
    EXPECT_TRUE(ok);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(TimedQuery(&ok), kTry) << i;
        EXPECT_TRUE(ok) << i;
    }
    // A late reply comes (to a query that reused a held tag) and is read by the next query.
    emu->InjectFault({FaultKind::Delay, 1, 0, 200});
    VYL_SetCommPara(0, 10000, 20);
    ASSERT_TRUE(Query(next++));
    const uint16_t port = emu->Frames().back().fromPort;
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(port) > 0; }));
    ASSERT_TRUE(Query(next++));
    VYL_SetCommPara(0, uint32_t(std::chrono::microseconds(kTry).count()), 20);
    EXPECT_GE(TimedQuery(&ok), kTry); // waits again
    EXPECT_TRUE(ok);
}

// A reply names its tag by value only, not by the counter it came from: a query's late reply must not
// meet a command of another frame type whose own counter reaches the same value.
TEST_F(TagHoldTest, HeldTagIsSkippedByEveryFrameType) {
    VYL_SetCommPara(0, kLostTimeoutUs, 10);
    emu->InjectFault({FaultKind::Delay, 1, 0, 60000});
    ASSERT_TRUE(Query(next++));
    const uint8_t held = SentTags().at(0);
    emu->ClearRecord();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(vyl::DevCmdSend(handle, 40, nullptr, 0), 0);
    const auto tags = SentTags();
    ASSERT_EQ(tags.size(), 300u);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), held), 0);
}

// Threads sharing the device, some replies twice or after the try's time-out: every call gets its own
// answer, none fails.
TEST_F(TagHoldTest, CallersSharingTheDeviceEachGetTheirOwnAnswers) {
    constexpr int kThreads = 4, kCalls = 250;
    VYL_SetCommPara(0, kLostTimeoutUs, 20);
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                if (i % 25 == 7)
                    emu->InjectFault({i % 50 == 7 ? FaultKind::Duplicate : FaultKind::Delay, 1, 0, 70});
                wrong += Query(uint32_t(t * kCalls + i + 1000)) ? 0 : 1;
            }
        });
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A caller whose reply came returns at once, also when another caller waits for the device: it may send
// that caller's first try on its way out, but never waits for its answer.
TEST_F(TagHoldTest, ACallerReturnsWhileTheNextCallersExchangeIsUnderWay) {
    const auto slow = InstallSlowWord();
    std::atomic<pid_t> firstTid{0}, secondTid{0};
    auto first = std::async(std::launch::async, [&] { return SlowQuery(1, &firstTid); });
    ASSERT_TRUE(WaitUntil([&] { return slow->Count() == 1; })); // the first caller holds the device
    auto second = std::async(std::launch::async, [&] { return SlowQuery(2, &secondTid); });
    ASSERT_TRUE(WaitUntil([&] { return secondTid.load() != 0 && ThreadAsleep(secondTid.load()); }));
    slow->Answer(0);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(first.get());
    ASSERT_TRUE(WaitUntil([&] { return slow->Count() == 2; })); // the second caller's exchange is under way
    EXPECT_NE(second.wait_for(0s), std::future_status::ready);
    slow->Answer(1);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(second.get());
}

// With every tag held, a caller whose reply came returns at once also when the next caller must wait for
// a late reply to free a tag: that wait is the next caller's own, in its thread.
TEST_F(TagHoldTest, ACallerDoesNotWaitForTheNextCallersTag) {
    const std::vector<uint8_t> held = HoldEveryTag();
    ASSERT_EQ(held.size(), 256u);
    const uint16_t port = emu->Frames().back().fromPort;
    constexpr auto kTry = 1s; // a wait for a late reply lasts five
    VYL_SetCommPara(0, uint32_t(std::chrono::microseconds(kTry).count()), 20);
    const auto slow = InstallSlowWord();
    // The first caller's wait for a tag ends at a late reply (made here) that frees one.
    ASSERT_TRUE(SendToLibrary(port, ShortReply(held[5], Bytes({0, 0, 0, 0, 0, 0}))));
    std::atomic<pid_t> firstTid{0}, secondTid{0};
    auto first = std::async(std::launch::async, [&] { return SlowQuery(1, &firstTid); });
    ASSERT_TRUE(WaitUntil([&] { return slow->Count() == 1; }));
    auto second = std::async(std::launch::async, [&] { return SlowQuery(2, &secondTid); });
    ASSERT_TRUE(WaitUntil([&] { return secondTid.load() != 0 && ThreadAsleep(secondTid.load()); }));
    // Answered after its retry went out, the first caller's tag stays held for that retry's reply: every
    // tag is held again, and a late reply came since the last wait.
    ASSERT_TRUE(WaitUntil([&] { return FramesOfWord(kSlowWord) >= 2; }));
    const auto answered = Clock::now();
    slow->Answer(0);
    ASSERT_EQ(first.wait_for(kTry * 5 / 2), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_LT(Clock::now() - answered, kTry * 5 / 2);
    EXPECT_NE(second.wait_for(0s), std::future_status::ready);
    ASSERT_TRUE(WaitUntil([&] { return slow->Count() == 2; }, kvtest::Scaled(20s)));
    slow->Answer(1);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(second.get());
}

TEST_F(TransportTest, EveryTryLostFailsThenSingleTries) {
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries);
    emu->InjectFault({FaultKind::Drop, 1000});
    uint8_t reply[4] = {1, 2, 3, 4};
    EXPECT_EQ(vyl::DevCmdQuery(handle, 41, nullptr, 0, reply, 4), -1);
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 4), Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(emu->WaitFrames(kTestRetries)); // frames arrive in order: the probes come after them
    EXPECT_EQ(FramesOfWord(41), kTestRetries);
    EXPECT_FALSE(vyl::DevIsConnected(handle));
    // The device is lost: commands fail at once while the reconnect thread probes with single tries.
    EXPECT_EQ(vyl::DevCmdSend(handle, 42, nullptr, 0), -1);
    ASSERT_TRUE(emu->WaitFrames(kTestRetries + 2));
    for (const auto& f : emu->Frames()) {
        if (f.Word() != 41) {
            EXPECT_EQ(f.Word(), 18);
        }
    }
    emu->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return vyl::DevIsConnected(handle); })); // the library's own timing
    VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    EXPECT_EQ(vyl::DevCmdSend(handle, 43, nullptr, 0), 0);
}

TEST_F(TransportTest, LateReplyIsPassedOverByTheNextTransfer) {
    VYL_SetCommPara(0, 20000, 1);
    emu->InjectFault({FaultKind::Delay, 1, 0, 60});
    EXPECT_EQ(vyl::DevCmdSend(handle, 50, nullptr, 0), -1);
    ASSERT_TRUE(emu->WaitReplies(1)); // the late reply now waits in the socket
    vyl::DevMarkConnected(dev);
    VYL_SetCommPara(0, kTestTimeoutUs, 1); // one try: a late reply still read would fail it
    EXPECT_EQ(vyl::DevCmdSend(handle, 51, nullptr, 0), 0);
}

TEST_F(TransportTest, DuplicateReplyDoesNotDisturbTheNextTransfer) {
    emu->InjectFault({FaultKind::Duplicate, 1});
    EXPECT_EQ(vyl::DevCmdSend(handle, 52, nullptr, 0), 0);
    ASSERT_TRUE(emu->WaitReplies(2));
    EXPECT_EQ(vyl::DevCmdSend(handle, 53, nullptr, 0), 0);
    EXPECT_EQ(emu->FrameCount(), 2u);
}

struct TraceCase {
    const char* name;
    FaultKind kind;
    std::vector<std::string> lines;
};
void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

class TransportTraceTest : public TransportTest, public ::testing::WithParamInterface<TraceCase> {};

// The faulty datagram is passed over and the try ends at its time-out without a reply.
TEST_P(TransportTraceTest, FailedChecksAreTracedInOrder) {
    VYL_SetCommPara(0, kLostTimeoutUs, 1);
    VYL_SetDebugErrorEn(0, 1);
    TraceCapture::Start();
    emu->InjectFault({GetParam().kind, 1});
    EXPECT_EQ(vyl::DevCmdSend(handle, 60, nullptr, 0), -1);
    vyl::platform::SetDebugSink(nullptr);
    std::vector<std::string> want = GetParam().lines;
    want.push_back("Transfer Error: read data length is wrong!\r\n");
    want.push_back("      Want:8, Got:0, cmdWait:2\r\n");
    want.push_back("Transfer fail , retry 1\r\n");
    EXPECT_EQ(TraceCapture::Lines(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransportTraceTest,
    ::testing::Values(
        TraceCase{"BadSum",
                  FaultKind::BadSum,
                  {"Transfer Error: check sum!\r\n", "Transfer Error:No ACK received!\r\n"}},
        TraceCase{"WrongTag",
                  FaultKind::WrongTag,
                  {"Transfer Error: Wrong Tag!\r\n", "Transfer Error:No ACK received!\r\n"}},
        TraceCase{"Nak", FaultKind::Nak, {"Transfer Error: NAK!\r\n", "Transfer Error:No ACK received!\r\n"}},
        TraceCase{"WrongLength",
                  FaultKind::WrongLength,
                  {"Transfer Error: read data length is wrong!\r\n", "      Want:8, Got:9, cmdWait:2\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTest, BadSumAndWrongTagTraceBothChecks) {
    VYL_SetCommPara(0, kLostTimeoutUs, 1);
    VYL_SetDebugErrorEn(0, 1);
    TraceCapture::Start();
    // A reply to tag 0 with the tag byte 0x55 and a wrong sum.
    emu->InjectFault({FaultKind::Replace, 1, 0, 0, Bytes({0x06, 0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00})});
    EXPECT_EQ(vyl::DevCmdSend(handle, 61, nullptr, 0), -1);
    vyl::platform::SetDebugSink(nullptr);
    EXPECT_EQ(
        TraceCapture::Lines(),
        (std::vector<std::string>{"Transfer Error: check sum!\r\n", "Transfer Error: Wrong Tag!\r\n",
                                  "Transfer Error:No ACK received!\r\n",
                                  "Transfer Error: read data length is wrong!\r\n",
                                  "      Want:8, Got:0, cmdWait:2\r\n", "Transfer fail , retry 1\r\n"}));
}

TEST_F(TransportTest, ControllerStatusInLostRangeMarksLostUntilProbeAnswers) {
    emu->InjectFault({FaultKind::Status, 1, -5});
    EXPECT_EQ(vyl::DevCmdSend(handle, 70, nullptr, 0), -5);
    EXPECT_EQ(vyl::DevCmdSend(handle, 71, nullptr, 0), -1);
    // The reconnect thread's probe (word 18, two zero bytes) brings it back.
    ASSERT_TRUE(WaitUntil([&] { return vyl::DevIsConnected(handle); }));
    bool probed = false;
    for (const auto& f : emu->Frames()) {
        EXPECT_NE(f.Word(), 71); // nothing was sent while lost
        if (f.Word() == 18) {
            probed = true;
            EXPECT_EQ(f.type, 8);
            EXPECT_EQ(f.Args(), Bytes({0, 0}));
        }
    }
    EXPECT_TRUE(probed);
}

TEST_F(TransportTest, OtherStatusesPassThroughWithoutLosingTheDevice) {
    emu->InjectFault({FaultKind::Status, 1, 17});
    EXPECT_EQ(vyl::DevCmdSend(handle, 72, nullptr, 0), 17);
    EXPECT_TRUE(vyl::DevIsConnected(handle));
}

TEST_F(TransportTest, SlotNotOpenFailsWithoutFrame) {
    uint8_t reply[2] = {7, 7};
    EXPECT_EQ(vyl::DevCmdQuery(uint16_t(5 << 8), 10, nullptr, 0, reply, 2), -1);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(emu->FrameCount(), 0u);
}

TEST_F(TransportTest, LongFailuresResetOnlyThatDevicesSocket) {
    emu::EmulatorConfig config;
    config.ip = "127.0.0.3";
    config.id = "OTHER";
    emu::CControllerEmulator other(config);
    ASSERT_TRUE(other.Start());
    uint16_t dev2 = 0;
    ASSERT_EQ(VYL_DevOpenByID("OTHER", &dev2), 0);
    ASSERT_NE(dev2, dev);
    other.ClearRecord();
    emu->ClearRecord();
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(dev2 << 8), 89, nullptr, 0), 0);
    const uint16_t otherPort = other.Frames().at(0).fromPort;

    // After 951 failed tries every further try re-creates the device's socket: its frames then leave
    // from a new local port, and the transfer still ends with -1 after the last try.
    VYL_SetCommPara(0, 200, 955);
    emu->InjectFault({FaultKind::Drop, 2000});
    EXPECT_EQ(vyl::DevCmdSend(handle, 90, nullptr, 0), -1);
    ASSERT_TRUE(emu->WaitFrames(955));
    ASSERT_EQ(FramesOfWord(90), 955u);
    std::vector<emu::RecordedFrame> frames;
    for (const auto& f : emu->Frames())
        if (f.Word() == 90)
            frames.push_back(f);
    const uint16_t firstPort = frames[0].fromPort;
    for (size_t i = 0; i < 952; ++i)
        ASSERT_EQ(frames[i].fromPort, firstPort) << i; // no reset up to try 952
    bool moved = false;
    for (size_t i = 952; i < 955; ++i) {
        EXPECT_EQ(frames[i].raw, frames[0].raw); // the same tag on every try
        moved = moved || frames[i].fromPort != firstPort;
    }
    EXPECT_TRUE(moved) << "tries after 952 go out from re-created sockets";

    emu->ClearFaults();
    vyl::DevMarkConnected(dev);
    VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries);
    EXPECT_EQ(vyl::DevCmdSend(handle, 91, nullptr, 0), 0); // the re-created socket works
    // The other device kept its socket and its lock all along.
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(dev2 << 8), 92, nullptr, 0), 0);
    ASSERT_EQ(other.FrameCount(), 2u);
    EXPECT_EQ(other.Frames()[1].fromPort, otherPort);
}

// A device lost again while the reconnect thread is finishing its pass is queued and probed back every
// time: it never stays lost.
TEST_F(TransportTest, DeviceLostAgainAndAgainIsAlwaysProbedBack) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        emu->InjectFault({FaultKind::Status, 1, -5});
        ASSERT_EQ(vyl::DevCmdSend(handle, 70, nullptr, 0), -5);
        // Lost, then probed back: the probe may answer before this thread looks, so count probes.
        ASSERT_TRUE(WaitUntil([&] { return FramesOfWord(18) > size_t(round) && vyl::DevIsConnected(handle); }));
    }
    EXPECT_EQ(vyl::DevCmdSend(handle, 71, nullptr, 0), 0);
}

TEST_F(TransportTest, UnloadJoinsTheReconnectThread) {
    VYL_SetCommPara(0, kLostTimeoutUs, kTestRetries);
    emu->InjectFault({FaultKind::Drop, 1000});
    EXPECT_EQ(vyl::DevCmdSend(handle, 92, nullptr, 0), -1);
    ASSERT_TRUE(emu->WaitFrames(kTestRetries + 1)); // the thread is probing
    vyl::LibDetach();                               // returns only after the thread ended
    const size_t after = emu->FrameCount();
    EXPECT_FALSE(emu->WaitFrames(after + 1, std::chrono::milliseconds(100)));
    EXPECT_EQ(vyl::DevMarkLost(handle), 0); // no new thread after unload
}

TEST_F(TransportTest, UnloadDoesNotWaitForAProbeToSpendItsRetries) {
    // Lost by the controller's status, the device's failed flag stays clear: each probe may make every
    // one of its 1000 tries. Unload stops the probe at its next try instead of waiting for all of them.
    VYL_SetCommPara(0, 5000, 1000);
    emu->InjectFault({FaultKind::Status, 1, -5});
    emu->InjectFault({FaultKind::Drop, 100000});
    EXPECT_EQ(vyl::DevCmdSend(handle, 93, nullptr, 0), -5);
    ASSERT_TRUE(emu->WaitFrames(3)); // the probe is retrying
    vyl::LibDetach();                // joins the reconnect thread
    EXPECT_GE(FramesOfWord(18), 2u);
    EXPECT_LT(FramesOfWord(18), 1000u);
}

TEST_F(TransportTest, CommParaIsProcessWide) {
    VYL_SetCommPara(0, kLostTimeoutUs, 2);
    emu->InjectFault({FaultKind::Drop, 5});
    EXPECT_EQ(vyl::DevCmdSend(handle, 80, nullptr, 0), -1);
    ASSERT_TRUE(emu->WaitFrames(2));
    EXPECT_EQ(FramesOfWord(80), 2u);
}

TEST_F(TransportTest, UserFramesCarryStatusPrefixAndData) {
    emu->SetUserHandler([](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        reply.assign(data, data + n);
        reply.push_back(type);
        return int16_t(type == 6 ? 7 : 0);
    });
    const uint8_t req[3] = {1, 2, 3};
    uint8_t out[4] = {};
    EXPECT_EQ(vyl::DevUserCmdRead(handle, req, 3, out, 4), 7);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({1, 2, 3, 6}));
    EXPECT_EQ(vyl::DevUserCmdWrite(handle, req, 3), 0);
    EXPECT_EQ(vyl::DevUserCmd(handle, req, 3, out, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({1, 2, 3, 3}));
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].type, 6);
    EXPECT_EQ(frames[1].type, 7);
    EXPECT_EQ(frames[1].tag, 0u); // counter B starts at 0
    EXPECT_EQ(frames[2].type, 3);
}

class LongTagTest : public EmuTest {
protected:
    void SetUp() override {
        emu::EmulatorConfig config;
        config.version = "2.4.1";
        StartEmulator(config);
        dev = OpenFirst();
    }
    uint16_t dev = 0;
};

TEST_F(LongTagTest, NewFirmwareSwitchesToLongTags) {
    EXPECT_EQ(vyl::GetProtocolLevel(), 204u);
    EXPECT_EQ(vyl::GetLongTagMode(), 1);
    const uint32_t base = vyl::GetTagBase();
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(dev << 8), 1, nullptr, 0), 0);
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(dev << 8), 1, nullptr, 0), 0);
    auto frames = emu->Frames();
    ASSERT_EQ(frames.size(), 2u);
    // [0B][tag u32][len 3][01 00 00][pad][sum]; tag = base << 16 | dev << 8 | counter C. The open's
    // version query still went in the short form, so counter C starts at 0.
    for (int i = 0; i < 2; ++i) {
        const uint32_t tag = base << 16 | 1u << 8 | uint32_t(i);
        std::vector<uint8_t> want = Bytes({0x0B, int(tag & 0xFF), int(tag >> 8 & 0xFF), int(tag >> 16 & 0xFF),
                                           int(tag >> 24), 0x03, 0x00, 0x01, 0x00, 0x00, 0x00});
        int sum = 0;
        for (uint8_t b : want)
            sum += b;
        want.push_back(uint8_t(sum));
        EXPECT_EQ(frames[size_t(i)].raw, want);
    }
}

TEST_F(LongTagTest, LongFormReplyIsTakenByteForByte) {
    const uint32_t tag = uint32_t(vyl::GetTagBase()) << 16 | 1u << 8 | 0u; // counter C starts at 0
    // [06][tag u32][04 00][status 34 12][data CD AB][sum]: 7 + 4 + 1 = 12 bytes, no pad.
    std::vector<uint8_t> reply = Bytes({0x06, int(tag & 0xFF), int(tag >> 8 & 0xFF), int(tag >> 16 & 0xFF),
                                        int(tag >> 24), 0x04, 0x00, 0x34, 0x12, 0xCD, 0xAB});
    int sum = 0;
    for (uint8_t b : reply)
        sum += b;
    reply.push_back(uint8_t(sum));
    emu->InjectFault({FaultKind::Replace, 1, 0, 0, reply});
    uint8_t data[2] = {};
    EXPECT_EQ(vyl::DevCmdQuery(uint16_t(dev << 8), 300, nullptr, 0, data, 2), 0x1234);
    EXPECT_EQ(data[0], 0xCD);
    EXPECT_EQ(data[1], 0xAB);
    ASSERT_EQ(emu->FrameCount(), 1u);
    EXPECT_EQ(emu->Frames()[0].type, 11);
    EXPECT_EQ(emu->Frames()[0].tag, tag);
}

TEST_F(LongTagTest, ReplyMatchingOnlyTheLowTagByteFails) {
    VYL_SetCommPara(0, kLostTimeoutUs, 1);
    emu->InjectFault({FaultKind::WrongTag, 1});
    EXPECT_EQ(vyl::DevCmdSend(uint16_t(dev << 8), 1, nullptr, 0), -1);
}

struct VersionCase {
    const char* name;
    const char* text;
    bool switches;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionSwitchTest : public EmuTest, public ::testing::WithParamInterface<VersionCase> {
    void SetUp() override {}
};

TEST_P(VersionSwitchTest, OnlyVersionsFrom2_4Switch) {
    emu::EmulatorConfig config;
    config.version = GetParam().text;
    StartEmulator(config);
    OpenFirst();
    EXPECT_EQ(vyl::GetLongTagMode(), GetParam().switches ? 1 : 0);
    EXPECT_EQ(vyl::GetProtocolLevel(), GetParam().switches ? 204u : 202u);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionSwitchTest,
                         ::testing::Values(VersionCase{"V2_4", "2.4", true},
                                           VersionCase{"V2_9_1", "2.9.1", true},
                                           VersionCase{"V2_10", "2.10", false},
                                           VersionCase{"V3_0", "3.0", false},
                                           VersionCase{"V2_3_9", "2.3.9", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
