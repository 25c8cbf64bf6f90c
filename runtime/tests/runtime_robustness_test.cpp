// Bad input never crashes the run-time: random packets of every class and length, and a script that
// eats memory.
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

using kvrt::test::RtFixture;

TEST_F(RtFixture, RandomPacketsAreAnsweredWithinTheReplyBuffer) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 1100);
    std::vector<uint8_t> req(1100);
    uint8_t reply[1100];
    for (int i = 0; i < 20000; ++i) {
        const int len = length(rng);
        for (int k = 0; k < len; ++k)
            req[size_t(k)] = uint8_t(byte(rng));
        // Mostly known classes with a valid second byte, so the parsers get past the first checks.
        if (len > 0 && i % 4 != 0)
            req[0] = uint8_t(1 + byte(rng) % 16);
        if (len > 1 && i % 2 == 0)
            req[1] = 0;
        const int cap = 2 + byte(rng) * 4;
        int n = -1;
        rt->ReadProc(req.data(), len, reply, cap, &n);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, cap);
        rt->WriteProc(req.data(), len);
        if (i % 100 == 0)
            rt->Main();
    }
    Sub(kvpkt::kSubStop);
    EXPECT_EQ(Status().watchLen >= 0, true);
}

TEST_F(RtFixture, ScriptThatEatsMemoryEndsWithMemoryError) {
    ASSERT_EQ(LoadScript("local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }, 5000));
    const TScptSts s = Status();
    EXPECT_EQ(s.runSts, 3);
    EXPECT_EQ(s.errCode, 14);
}

TEST_F(RtFixture, ConcurrentLinksAreHeldApart) {
    ASSERT_EQ(LoadScript("n = 0\nwhile true do n = n + 1; if n % 1000 == 0 then print(n) end end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread stepper([&] {
        while (!stop)
            rt->Main();
    });
    std::thread poller([&] {
        for (int i = 0; i < 100; ++i) {
            const TScptSts s = Status();
            if (s.runSts != 2 || s.watchLen < 0 || s.msgLen < 0 || s.watchLen + s.msgLen > 510)
                ++bad;
        }
    });
    for (int i = 0; i < 100; ++i)
        Global("n");
    poller.join();
    stop = true;
    stepper.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Sub(kvpkt::kSubStop), 0);
}

} // namespace
