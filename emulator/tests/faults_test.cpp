// The emulator's fault injection and frame record seen from a bare UDP client: every fault kind changes
// the reply the way it says, every received frame is counted and the recent ones kept with their sender. Expected replies are
// written by hand from the frame layout ([6][tag][length LE][status LE][data][pad][sum]).
#include "controller_emulator.h"
#include "kvtest/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using emu::Fault;
using emu::FaultKind;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kWord = 300; // answered with 4 zero bytes after the status

// A type-8 request for kWord with no arguments: [08][tag][03 00][2C 01 00][sum], 8 bytes without a pad.
Bytes Request(uint8_t tag) {
    return {0x08, tag, 0x03, 0x00, 0x2C, 0x01, 0x00, uint8_t(0x38 + tag)};
}

// The emulator's normal answer to Request(tag): status 0 and four zero bytes, padded to 12 bytes.
Bytes Answer(uint8_t tag) {
    Bytes f = {0x06, tag, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0};
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = uint8_t(sum + b);
    f.push_back(sum);
    return f;
}

class EmulatorFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(emu.Start(&error)) << error;
        emu.SetReplySize(kWord, 4);
        sock = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sock, 0);
    }
    void TearDown() override {
        close(sock);
        emu.Stop();
    }

    void Send(const Bytes& frame) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(45454);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        ASSERT_EQ(sendto(sock, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(frame.size()));
    }

    // The next datagram, or nothing after two seconds.
    Bytes Receive() {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1)
            return {};
        uint8_t rx[2048];
        const ssize_t n = recv(sock, rx, sizeof rx, 0);
        return n > 0 ? Bytes(rx, rx + n) : Bytes{};
    }

    emu::CControllerEmulator emu;
    int sock = -1;
};

struct ReplyFaultCase {
    const char* name;
    Fault fault;
    Bytes reply; // what the client receives for Request(0x21)
};
void PrintTo(const ReplyFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyFaultTest : public EmulatorFaultTest, public ::testing::WithParamInterface<ReplyFaultCase> {};

TEST_P(ReplyFaultTest, FaultChangesTheReplyAsDescribed) {
    emu.InjectFault(GetParam().fault);
    Send(Request(0x21));
    EXPECT_EQ(Receive(), GetParam().reply);
    // The fault was used up: the next request is answered normally.
    Send(Request(0x22));
    EXPECT_EQ(Receive(), Answer(0x22));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReplyFaultTest,
    ::testing::Values(ReplyFaultCase{"BadSum", Fault(FaultKind::BadSum),
                                     Bytes{0x06, 0x21, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x2E}},
                      ReplyFaultCase{"WrongTag", Fault(FaultKind::WrongTag),
                                     Bytes{0x06, 0x20, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x2C}},
                      ReplyFaultCase{"WrongLength", Fault(FaultKind::WrongLength),
                                     Bytes{0x06, 0x21, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x2D, 0x00}},
                      ReplyFaultCase{"Nak", Fault(FaultKind::Nak),
                                     Bytes{0x15, 0x21, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x3C}},
                      ReplyFaultCase{"Status", Fault(FaultKind::Status, 1, 17),
                                     Bytes{0x06, 0x21, 0x06, 0x00, 0x11, 0, 0, 0, 0, 0, 0, 0x3E}},
                      ReplyFaultCase{"NegativeStatus", Fault(FaultKind::Status, 1, -5),
                                     Bytes{0x06, 0x21, 0x06, 0x00, 0xFB, 0xFF, 0, 0, 0, 0, 0, 0x27}},
                      ReplyFaultCase{"Replace", Fault(FaultKind::Replace, 1, 0, 0, {1, 2, 3}),
                                     Bytes{1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorFaultTest, SilenceThenRecovery) {
    emu.InjectFault(Fault(FaultKind::Drop, 3));
    for (uint8_t tag = 1; tag <= 4; ++tag)
        Send(Request(tag));
    EXPECT_EQ(Receive(), Answer(4)); // the first three went unanswered
    ASSERT_TRUE(emu.WaitReplies(1));
    EXPECT_EQ(emu.FrameCount(), 4u);
    EXPECT_EQ(emu.ReplyCount(), 1u);
}

TEST_F(EmulatorFaultTest, DuplicateSendsTheReplyTwice) {
    emu.InjectFault(Fault(FaultKind::Duplicate));
    Send(Request(7));
    EXPECT_EQ(Receive(), Answer(7));
    EXPECT_EQ(Receive(), Answer(7));
    ASSERT_TRUE(emu.WaitReplies(2));
}

TEST_F(EmulatorFaultTest, DelayedReplyLeavesAfterLaterOnes) {
    emu.InjectFault(Fault(FaultKind::Delay, 1, 0, 150));
    Send(Request(1));
    Send(Request(2));
    EXPECT_EQ(Receive(), Answer(2));
    EXPECT_EQ(Receive(), Answer(1));
    EXPECT_TRUE(emu.WaitReplies(2));
}

TEST_F(EmulatorFaultTest, LongFormWrongTagChangesAByteAboveTheLowOne) {
    emu.InjectFault(Fault(FaultKind::WrongTag));
    // [0B][tag 01 01 34 12][03 00][2C 01 00][pad][sum], sum 0x0B+0x01+0x01+0x34+0x12+0x03+0x2C+0x01 = 0x83.
    Send(Bytes{0x0B, 0x01, 0x01, 0x34, 0x12, 0x03, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x83});
    // [06][tag 01 01 35 12][06 00][status 00 00][4 zero bytes][sum]: the third tag byte changed.
    EXPECT_EQ(Receive(), (Bytes{0x06, 0x01, 0x01, 0x35, 0x12, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0x55}));
}

TEST_F(EmulatorFaultTest, EveryFrameIsRecordedWithItsSender) {
    Send(Request(9));
    EXPECT_EQ(Receive(), Answer(9));
    const Bytes bad = {0x08, 0x09, 0x03, 0x00, 0x2C, 0x01, 0x00, 0x00}; // sum wrong: recorded, unanswered
    Send(bad);
    ASSERT_TRUE(emu.WaitFrames(2));
    sockaddr_in self{};
    socklen_t len = sizeof self;
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&self), &len), 0);
    const auto frames = emu.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].valid);
    EXPECT_EQ(frames[0].type, 8);
    EXPECT_EQ(frames[0].tag, 9u);
    EXPECT_EQ(frames[0].payload, (Bytes{0x2C, 0x01, 0x00}));
    EXPECT_EQ(frames[0].raw, Request(9));
    EXPECT_EQ(frames[0].fromPort, ntohs(self.sin_port));
    EXPECT_EQ(frames[0].Word(), kWord);
    EXPECT_FALSE(frames[1].valid);
    EXPECT_EQ(frames[1].raw, bad);
    EXPECT_TRUE(frames[1].payload.empty());
    EXPECT_EQ(emu.FrameCount(), 2u);
    EXPECT_EQ(emu.ReplyCount(), 1u);
}

TEST_F(EmulatorFaultTest, RecordKeepsTheLastFramesAndCountsEveryOne) {
    const size_t total = emu::CControllerEmulator::kFrameRing + 300;
    for (size_t i = 0; i < total; ++i) {
        const uint8_t tag = uint8_t(i);
        Send(Request(tag));
        ASSERT_EQ(Receive(), Answer(tag)) << i; // one at a time: no datagram is lost to a full buffer
    }
    EXPECT_EQ(emu.FrameCount(), total);
    const auto frames = emu.Frames();
    ASSERT_EQ(frames.size(), emu::CControllerEmulator::kFrameRing);
    for (size_t k = 0; k < frames.size(); ++k)
        ASSERT_EQ(frames[k].tag, uint8_t(300 + k)) << k; // the oldest kept frame first
    emu.ClearRecord();
    EXPECT_EQ(emu.FrameCount(), 0u);
    EXPECT_TRUE(emu.Frames().empty());
    Send(Request(1));
    ASSERT_EQ(Receive(), Answer(1));
    ASSERT_EQ(emu.Frames().size(), 1u);
    EXPECT_EQ(emu.Frames()[0].tag, 1u);
}

TEST_F(EmulatorFaultTest, UnknownWordIsListedOnce) {
    // [08][tag][03 00][34 12 00][sum]: word 0x1234, which nothing answers but the default.
    for (uint8_t tag = 0; tag < 3; ++tag) {
        Send(Bytes{0x08, tag, 0x03, 0x00, 0x34, 0x12, 0x00, uint8_t(0x08 + tag + 0x03 + 0x34 + 0x12)});
        ASSERT_FALSE(Receive().empty());
    }
    EXPECT_EQ(emu.UnknownWords(), std::vector<uint16_t>{0x1234});
}

// A frame equal to one run lately from the same sender (a retry keeps its tag, a path may copy a frame)
// is answered from the reply cache and not run again; its status shows which run answered it. A frame
// equal to one whose tag lies ahead of a later frame of its sender is a new command.
class RepeatTest : public EmulatorFaultTest {
protected:
    void SetUp() override {
        EmulatorFaultTest::SetUp();
        emu.SetHandler(kWord, [this](const emu::Command&, std::vector<uint8_t>& reply) {
            reply.assign(4, 0);
            return int16_t(++runs);
        });
    }
    // The status of the reply to Request(tag) sent from socket s.
    static int StatusFrom(int s, uint8_t tag) {
        const Bytes f = Request(tag);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(45454);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        if (sendto(s, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != ssize_t(f.size()))
            return -2;
        pollfd p{s, POLLIN, 0};
        uint8_t r[64];
        const ssize_t n = poll(&p, 1, 2000) == 1 ? recv(s, r, sizeof r, 0) : 0;
        return n == 12 ? int(r[4] | r[5] << 8) : -1;
    }
    int Status(uint8_t tag) { return StatusFrom(sock, tag); }
    // A device search from this host, answered.
    void Search() {
        const char text[] = "Searching HX8P52...";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(45455);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_EQ(sendto(s, text, sizeof text - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(sizeof text - 1));
        pollfd p{s, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 2000), 1); // answered, so counted
        close(s);
    }
    // n senders, each on an address of its own, send one frame each.
    void ManySenders(int n) {
        const int before = runs;
        for (int k = 0; k < n; ++k) {
            const int other = socket(AF_INET, SOCK_DGRAM, 0);
            ASSERT_GE(other, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000000u | uint32_t(1 + k / 250) << 8 | uint32_t(1 + k % 250));
            ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
            const int st = StatusFrom(other, 9);
            close(other);
            ASSERT_EQ(st, before + 1 + k);
        }
    }
    std::atomic<int> runs{0};
};

TEST_F(RepeatTest, RepeatedFrameIsAnsweredWithoutRunningAgain) {
    EXPECT_EQ(Status(5), 1);
    EXPECT_EQ(Status(5), 1);
    EXPECT_EQ(Status(6), 2); // another tag is another command
    EXPECT_EQ(Status(5), 1); // a late copy of an earlier command
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(emu.RepeatCount(), 2u);
    EXPECT_EQ(emu.FrameCount(), 4u); // every frame is still recorded
}

// A forged copy of the sender's next frame, sent first from its address and port, is run; the sender's
// own frame after its command before is run too, not answered with the forged frame's reply.
TEST_F(RepeatTest, FrameEqualToAnOlderOneOfItsSenderRunsAgain) {
    EXPECT_EQ(Status(6), 1); // the forged copy of the next frame
    EXPECT_EQ(Status(5), 2); // the sender's latest command
    EXPECT_EQ(Status(6), 3); // its real next frame
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(emu.RepeatCount(), 0u);
}

TEST_F(RepeatTest, TagComingRoundAfterItsSendersOtherCommandsRunsAgain) {
    EXPECT_EQ(Status(5), 1);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(Status(uint8_t(6 + k)), 2 + k);
    EXPECT_EQ(Status(5), 130);
}

// Each sender keeps its own answer: another peer's many frames push none out.
TEST_F(RepeatTest, AnotherPeersFramesLeaveTheSendersAnswer) {
    EXPECT_EQ(Status(5), 1);
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    for (int k = 0; k < 1100; ++k)
        ASSERT_EQ(StatusFrom(other, uint8_t(k)), 2 + k);
    close(other);
    EXPECT_EQ(Status(5), 1); // the retry
    EXPECT_EQ(runs, 1101);
}

// At the bound on frames kept, a new sender's answer pushes out none that a retry may still ask for.
TEST_F(RepeatTest, ManySendersPushOutNoAnswerARetryMayStillAskFor) {
    EXPECT_EQ(Status(5), 1);
    ASSERT_NO_FATAL_FAILURE(ManySenders(1100));
    EXPECT_EQ(Status(5), 1);
    EXPECT_EQ(runs, 1101);
}

// A frame answered later is under way for its repeats, also when no room is left for frames kept: it
// runs once and is answered once.
TEST_F(RepeatTest, FrameAnsweredLaterRunsOnceAlsoWithNoRoomLeft) {
    constexpr uint16_t kLaterWord = kWord + 1;
    std::mutex m;
    emu::CControllerEmulator::LaterAnswer answer;
    std::atomic<int> taken{0};
    emu.SetHandler(kLaterWord, [&](const emu::Command&, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(m);
        answer = emu.AnswerLater();
        ++taken;
        return int16_t(0);
    });
    ASSERT_NO_FATAL_FAILURE(ManySenders(1100));
    const Bytes later = {0x08, 9, 0x03, 0x00, uint8_t(kLaterWord), uint8_t(kLaterWord >> 8), 0x00,
                         uint8_t(0x08 + 9 + 0x03 + uint8_t(kLaterWord) + uint8_t(kLaterWord >> 8))};
    Send(later);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return taken == 1; }));
    const size_t repeats = emu.RepeatCount();
    Send(later); // a retry while it is under way
    ASSERT_TRUE(kvtest::WaitUntil([&] { return emu.RepeatCount() == repeats + 1; }));
    {
        std::lock_guard<std::mutex> lock(m);
        answer(7, {});
    }
    const Bytes reply = Receive();
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[4], 7);
    pollfd p{sock, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0) << "answered twice";
    EXPECT_EQ(taken, 1);
}

// A search restarts the searching program's tag counters at 0: its next frame of tag 0 is new. Another
// program of the same host keeps its answer for its retry.
TEST_F(RepeatTest, SearchFromTheHostRestartsTagZeroAndClearsNoOtherAnswer) {
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(StatusFrom(other, 7), 1);
    EXPECT_EQ(Status(0), 2);
    Search();
    EXPECT_EQ(Status(0), 3);          // the searching program's first frame after the search
    EXPECT_EQ(StatusFrom(other, 7), 1); // the other program's retry
    close(other);
    EXPECT_EQ(runs, 3);
}

} // namespace
