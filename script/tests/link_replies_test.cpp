// The run-time calls that read a controller's reply into the caller's records, fed hostile and cut replies
// by a stand-in link: each takes no more than the caller's record or buffer holds, leaves every byte around
// it alone, and a failed exchange leaves the record as it was.
#include "replay_link.h"
#include "scptruntime.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Call = std::function<short(CScptRunTime&, uint8_t*)>;

constexpr size_t kGuard = 64;  // bytes watched on either side of the caller's buffer
constexpr uint8_t kOld = 0xEE; // what the caller's buffer and its surroundings hold before the call

Bytes Fill(size_t n, uint8_t v) {
    return Bytes(n, v);
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reply: the status word, then data.
Bytes Reply(int16_t status, const Bytes& data) {
    return Cat({uint8_t(status), uint8_t(uint16_t(status) >> 8)}, data);
}

Bytes U16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}

struct ReplyCase {
    const char* name;
    size_t callerBytes; // size of the caller's record or buffer
    Call call;
    std::vector<Bytes> replies;
    short result;
    Bytes expect; // the caller's bytes after the call
};

short Status(CScptRunTime& rt, uint8_t* p) {
    return rt.Scpt_GetSts(reinterpret_cast<TScptSts*>(p));
}

short TaskStatus(CScptRunTime& rt, uint8_t* p) {
    return rt.Scpt_GetTaskRunSts(1, reinterpret_cast<TScptTaskSts*>(p));
}

short GlobalValue(CScptRunTime& rt, uint8_t* p) {
    char name[] = "x";
    return rt.Scpt_GetGlobalVarValue(name, reinterpret_cast<char*>(p));
}

short FourWords(CScptRunTime& rt, uint8_t* p) {
    return rt.Scpt_RWUserVar(0, 0, 1, 0, 4, p); // 4 words of 4 bytes
}

short TwoRegisters(CScptRunTime& rt, uint8_t* p) {
    short types[2] = {0, 0}, offsets[2] = {0, 1};
    return rt.Scpt_RWModbusReg(0, 2, types, offsets, reinterpret_cast<int*>(p));
}

short Stats(CScptRunTime& rt, uint8_t* p) {
    return rt.Scpt_GetStatsData(reinterpret_cast<unsigned long*>(p));
}

std::vector<ReplyCase> Cases() {
    const size_t sts = sizeof(TScptSts), task = sizeof(TScptTaskSts), words = 128 * sizeof(unsigned long);
    return {
        {"status longer than the record", sts, Status, {Reply(0, Fill(1024, 0x5A))}, 0, Fill(sts, 0x5A)},
        {"status cut after its status word", sts, Status, {Reply(0, {})}, 0, Fill(sts, 0)},
        {"status of a failed exchange", sts, Status, {Reply(-2, Fill(1024, 0x5A))}, -1, Fill(sts, kOld)},
        {"status with no reply", sts, Status, {}, -1, Fill(sts, kOld)},
        {"status an error answered", sts, Status, {Reply(7, Fill(1024, 0x5A))}, 7, Fill(sts, kOld)},
        {"task status longer than the record", task, TaskStatus, {Reply(0, Fill(1024, 0xFF))}, 0,
         Fill(task, 0xFF)},
        {"global value without a NUL", 32, GlobalValue, {Reply(0, Fill(1024, 'v'))}, 0,
         Cat(Fill(31, 'v'), {0})},
        {"user variables counted past the request", 16, FourWords,
         {Reply(0, Cat(U16(1000), Fill(1022, 0x33)))}, 0, Fill(16, 0x33)},
        {"user variables counted short", 16, FourWords, {Reply(0, Cat(U16(3), Fill(20, 0x33)))}, 0,
         Cat(Fill(3, 0x33), Fill(13, kOld))},
        {"registers in a full packet", 8, TwoRegisters, {Reply(0, Fill(1024, 0xFF))}, 0, Fill(8, 0xFF)},
        {"statistics in a full packet", words, Stats, {Reply(0, Fill(1024, 0x11))}, 0,
         [] {
             Bytes b;
             for (int i = 0; i < 128; ++i)
                 b = Cat(b, {0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0}); // a 32-bit word in each unsigned long
             return b;
         }()},
    };
}

TEST(LinkReplies, CallerGetsNoMoreThanItsBufferHoldsWhateverTheReply) {
    for (const ReplyCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto* link = new CReplayLink(c.replies);
        CScptRunTime rt;
        rt.UseLink(link);
        ASSERT_EQ(rt.Scpt_ConnectByHandle(1), 0);
        Bytes mem(kGuard + c.callerBytes + kGuard, kOld);
        EXPECT_EQ(c.call(rt, mem.data() + kGuard), c.result);
        link->Settle();
        EXPECT_EQ(link->reads, 1);
        EXPECT_EQ(Bytes(mem.begin() + long(kGuard), mem.end() - long(kGuard)), c.expect);
        EXPECT_EQ(Bytes(mem.begin(), mem.begin() + long(kGuard)), Fill(kGuard, kOld));
        EXPECT_EQ(Bytes(mem.end() - long(kGuard), mem.end()), Fill(kGuard, kOld));
    }
}

// The link put in place is the one the run-time talks through, and it is freed with the run-time.
TEST(LinkReplies, StandInLinkReplacesTheControllerLink) {
    CScptRunTime rt;
    rt.Scpt_DisableSim(1);
    rt.Scpt_Init(0, 10, 0);
    auto* link = new CReplayLink({Reply(0, Fill(16, 1))});
    rt.UseLink(link);
    EXPECT_EQ(rt.Link(), link);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 0);
    ASSERT_EQ(rt.Scpt_ConnectByHandle(3), 0);
    EXPECT_EQ(rt.Scpt_IsConnectOk(), 1);
    EXPECT_EQ(link->handle, 3);
    TScptTaskSts sts{};
    EXPECT_EQ(rt.Scpt_GetTaskRunSts(1, &sts), 0);
    EXPECT_EQ(sts.runSts, 0x0101);
    EXPECT_EQ(rt.Scpt_Run(0), 0);
    EXPECT_EQ(link->writes, 1);
}

} // namespace
