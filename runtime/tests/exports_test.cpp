// The flat exports of the shared run-time library: status answers and refusals of bad packets.
#include "kv_scpt_runtime.h"
#include "packet/scptpacket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

TEST(RuntimeExports, StatusReadAnswersWithRecordOfStoppedRuntime) {
    unsigned char req[1024];
    const int len = kvpkt::BuildStatus(req);
    unsigned char reply[1024];
    memset(reply, 0xEE, sizeof reply);
    unsigned short replyLen = sizeof reply;
    ASSERT_EQ(Scpt_Rt_Main(), 0);
    ASSERT_EQ(Scpt_Rt_ReadProc(req, short(len), reply, &replyLen), 0);
    EXPECT_EQ(replyLen, 738);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[1], 0);
    // runSts at record offset 208 = reply byte 210: stopped (1) before any program is loaded.
    EXPECT_EQ(reply[2 + 208], 1);
    EXPECT_EQ(reply[2 + 209], 0);
}

TEST(RuntimeExports, RefusesUnknownClassAndShortPacket) {
    unsigned char req[4] = {0x63, 0, 0, 0};
    EXPECT_EQ(Scpt_Rt_WriteProc(req, 4), 5);
    EXPECT_EQ(Scpt_Rt_WriteProc(req, 1), 100);
    EXPECT_EQ(Scpt_Rt_WriteProc(nullptr, 4), 100);
}

TEST(RuntimeExports, ReplyTooSmallForStatusIsRefused) {
    unsigned char req[1024];
    const int len = kvpkt::BuildStatus(req);
    unsigned char reply[64] = {};
    unsigned short replyLen = sizeof reply;
    EXPECT_EQ(Scpt_Rt_ReadProc(req, short(len), reply, &replyLen), 100);
    EXPECT_EQ(replyLen, 2);
}

// A link's thread keeps stepping the run-time while the process exits. The exit handler stands in for
// that thread: registered before the first call, it runs after every static object made by that call.
void StepAtExit() {
    unsigned char req[1024];
    const int len = kvpkt::BuildStatus(req);
    unsigned char reply[1024];
    unsigned short replyLen = sizeof reply;
    const bool ok = Scpt_Rt_Main() == 0 && Scpt_Rt_ReadProc(req, short(len), reply, &replyLen) == 0;
    _exit(ok ? 0 : 3);
}

TEST(RuntimeExportsDeathTest, RuntimeStaysUsableWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            atexit(StepAtExit);
            Scpt_Rt_Main();
            exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeExports, OnlyScptRtSymbolsAreExported) {
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_NE(dlsym(self, "Scpt_Rt_Main"), nullptr);
    // A symbol of the run-time's internals must stay hidden inside the library.
    EXPECT_EQ(dlsym(self, "_ZN4kvrt11CPacketHost4MainEv"), nullptr);
    dlclose(self);
}

} // namespace
