// Script output on its way to the status records: a reader that drains it gets every line in order, a
// printing task waits for it, a long line comes in marked pieces, and with nobody reading the newest
// output stays.
#include "rt_test_util.h"

#include "core/outputqueue.h"
#include "kvtest/wait.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kvrt::test {
namespace {

// What a reader of status records puts together: the lines, with pieces joined by the records' marks.
struct TReceived {
    std::vector<std::string> lines;
    std::string open;  // the head of a line whose rest is still to come
    size_t records = 0;
    bool more = false; // the last record said more output waits

    void Take(const TScptSts& s) {
        ++records;
        const uint8_t marks = kvpkt::StsMarks(s);
        more = marks & kvpkt::kStsMsgMore;
        std::string msg = s.msgLen > 0 ? std::string(s.text + s.watchLen + 1, size_t(s.msgLen)) : "";
        if (msg.empty() && open.empty() && !(marks & kvpkt::kStsMsgContinues))
            return;
        msg = open + msg;
        open.clear();
        for (size_t nl; (nl = msg.find('\n')) != std::string::npos; msg.erase(0, nl + 1))
            lines.push_back(msg.substr(0, nl));
        if (marks & kvpkt::kStsMsgContinues)
            open = msg;
        else
            lines.push_back(msg);
    }
};

class OutputTest : public RtFixture {
protected:
    // Steps the run and reads a few records after each step (a reader slower than the script prints),
    // until the run has ended and its output is read.
    TReceived RunDrained(int maxSteps = 100000) {
        TReceived got;
        got.Take(Status()); // the reader is there before the run starts
        EXPECT_EQ(Sub(kvpkt::kSubRun), 0);
        for (int i = 0; i < maxSteps && (RunSts() == 2 || got.more); ++i) {
            rt->Main();
            clock->Advance(10000);
            for (int n = 0; n < 8 && (n == 0 || got.more); ++n)
                got.Take(Status());
        }
        return got;
    }
    // Every record with output after a run that ended without a run error.
    TReceived ReadEnded() {
        TReceived got;
        const TScptSts first = Status();
        EXPECT_EQ(first.errCode, 0);
        got.Take(first);
        while (got.more)
            got.Take(Status());
        return got;
    }
};

TEST_F(OutputTest, DrainingReaderGetsEveryOneOf200000LinesInOrder) {
    ASSERT_EQ(LoadScript("for i = 1, 200000 do print(i) end\n"), 0);
    const TReceived got = RunDrained();
    EXPECT_EQ(RunSts(), 1);
    EXPECT_EQ(Status().errCode, 0);
    ASSERT_EQ(got.lines.size(), 200000u) << (got.lines.empty() ? "" : got.lines.front());
    for (size_t i = 0; i < got.lines.size(); ++i)
        ASSERT_EQ(got.lines[i], std::to_string(i + 1)) << "line " << i;
}

TEST_F(OutputTest, LongLineComesInMarkedPiecesThatJoinToIt) {
    struct TCase {
        const char* script;
        std::vector<std::string> lines;
    };
    const std::string l5000(5000, 'a');
    std::string mixed;
    for (int i = 0; i < 5000; ++i)
        mixed += char('a' + i % 26);
    const TCase cases[] = {
        {"print(string.rep('a', 5000))", {l5000}},
        {"print('before') print(string.rep('a', 5000)) print('after')", {"before", l5000, "after"}},
        {"local t = {} for i = 0, 4999 do t[#t + 1] = string.char(97 + i % 26) end print(table.concat(t))",
         {mixed}},
        {"print(string.rep('a', 510)) print(string.rep('a', 511))", {l5000.substr(0, 510), l5000.substr(0, 511)}},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(LoadScript(c.script), 0) << c.script;
        const TReceived got = RunDrained();
        EXPECT_EQ(got.lines, c.lines) << c.script;
        EXPECT_EQ(got.open, "") << c.script;
    }
}

TEST_F(OutputTest, PiecesOfALongLineAreMarkedOnTheWire) {
    ASSERT_EQ(LoadScript("print(string.rep('b', 5000))"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    std::string joined;
    for (int i = 0; i < 20; ++i) {
        uint8_t req[1024], reply[1024];
        ASSERT_EQ(Read(req, kvpkt::BuildStatus(req), reply), 0);
        const uint8_t* rec = reply + 2;
        const int16_t msgLen = kvpkt::GetI16(rec + 220);
        joined.append(reinterpret_cast<const char*>(rec) + 225, size_t(msgLen));
        if (joined.size() < 5000) { // byte 222: continues, more; byte 223: the tag
            EXPECT_EQ(rec[222], 0x03) << "piece " << i;
            EXPECT_EQ(rec[223], 0x6B) << "piece " << i;
            EXPECT_EQ(msgLen, 510) << "piece " << i;
            continue;
        }
        EXPECT_EQ(rec[222], 0x00);
        EXPECT_EQ(rec[223], 0x00);
        break;
    }
    EXPECT_EQ(joined, std::string(5000, 'b'));
}

TEST_F(OutputTest, WithoutReaderThePrintingRunGoesOnAndKeepsTheNewestLines) {
    ASSERT_EQ(LoadScript("for i = 1, 200000 do print(i) end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    const TReceived got = ReadEnded();
    ASSERT_GE(got.lines.size(), 2u);
    // Lines of 6 digits and a line feed: 64 KiB keeps the newest 9362.
    EXPECT_EQ(got.lines.front(), COutputQueue::LostNote(200000 - 9362));
    EXPECT_EQ(got.lines[1], std::to_string(200000 - 9362 + 1));
    EXPECT_EQ(got.lines.back(), "200000");
    EXPECT_EQ(got.lines.size(), 1u + 9362u);
}

TEST_F(OutputTest, StopEndsATaskThatWaitsToPrint) {
    ASSERT_EQ(LoadScript("while true do print('waiting for room') end\n"), 0);
    Status(); // a reader, which then reads no more
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    for (int i = 0; i < 200; ++i) {
        rt->Main();
        clock->Advance(10000);
    }
    ASSERT_EQ(RunSts(), 2);
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }, 10));
    // The queue filled while the task waited: a reader now gets the lines, none lost.
    const TReceived got = ReadEnded();
    EXPECT_GT(got.lines.size(), COutputQueue::kMaxBytes / 20);
    for (const std::string& line : got.lines)
        ASSERT_EQ(line, "waiting for room");
}

// Code that cannot give the processor back (here a coroutine of the script's own) waits where it stands;
// the stepping thread is then held in its step, and a stop releases it.
TEST_F(OutputTest, StopReleasesAPrintThatWaitsInsideACoroutine) {
    ASSERT_EQ(LoadScript("local co = coroutine.wrap(function()\n"
                         "  local i = 0\n"
                         "  while true do i = i + 1 print(string.format('%06d', i) .. string.rep('.', 94)) end\n"
                         "end)\n"
                         "co()\n"),
              0);
    TReceived got;
    got.Take(Status());
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    std::atomic<bool> quit{false};
    std::atomic<int> steps{0};
    std::thread stepper([&] {
        while (!quit) {
            rt->Main();
            ++steps;
        }
    });
    // Three times what the queue holds arrives in order: the print waited for the reader.
    const size_t enough = 3 * COutputQueue::kMaxBytes / 100;
    const bool drained = kvtest::WaitUntil([&] {
        got.Take(Status());
        return got.lines.size() >= enough;
    });
    const int before = steps;
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    const bool ended = kvtest::WaitUntil([&] { return RunSts() != 2 && steps > before + 1; });
    quit = true;
    stepper.join();
    ASSERT_TRUE(drained);
    ASSERT_TRUE(ended);
    for (size_t i = 0; i < enough; ++i) {
        char head[16];
        snprintf(head, sizeof head, "%06zu", i + 1);
        ASSERT_EQ(got.lines[i], head + std::string(94, '.')) << "line " << i;
    }
    EXPECT_EQ(Status().errCode, 0);
}

// ---- the queue alone ------------------------------------------------------------------------------------

// A reader takes once, then the queue gets more than it holds.
void ReadThenOverfill(COutputQueue& q) {
    q.Take(100);
    for (int i = 0; i < 10000; ++i)
        q.Add("0123456789");
}

TEST(OutputQueue, ReaderThatStoppedReadingNoLongerHoldsThePrinter) {
    COutputQueue q(std::chrono::milliseconds(0));
    ReadThenOverfill(q);
    EXPECT_FALSE(q.MustWait());
    EXPECT_EQ(q.Take(100).text.substr(0, 1), "(");
}

TEST(OutputQueue, FullQueueHoldsThePrinterWhileTheReaderDrains) {
    COutputQueue q(std::chrono::hours(1));
    ReadThenOverfill(q);
    EXPECT_TRUE(q.MustWait());
    const COutputQueue::TTaken t = q.Take(100);
    EXPECT_EQ(t.text, "0123456789\n0123456789\n0123456789\n0123456789\n0123456789\n0123456789\n"
                      "0123456789\n0123456789\n0123456789");
    EXPECT_TRUE(t.more);
    EXPECT_FALSE(t.continues);
    std::atomic<bool> stop{false};
    std::thread stopper([&] { stop = true; });
    q.WaitForRoom([&] { return stop.load(); }); // returns once abandoned, though still full
    stopper.join();
    EXPECT_TRUE(q.MustWait());
}

// A line handed out in part whose rest gives way to newer lines still ends before the next line.
TEST(OutputQueue, DroppedRestOfALineStillEndsIt) {
    COutputQueue q(std::chrono::milliseconds(0));
    q.Add(std::string(1000, 'x'));
    COutputQueue::TTaken t = q.Take(300);
    EXPECT_EQ(t.text, std::string(300, 'x'));
    EXPECT_TRUE(t.continues);
    for (int i = 0; i < 7000; ++i)
        q.Add("0123456789");
    t = q.Take(300);
    EXPECT_FALSE(t.continues);
    EXPECT_EQ(t.text.substr(0, 2), "\n(");
}

} // namespace
} // namespace kvrt::test
