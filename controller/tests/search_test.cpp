// Device search, the device table and handles, against emulators on loopback addresses.
#include "emu_fixture.h"
#include "link/platform/netif.h"
#include "link/search.h"

#include "link/transport.h"
#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using emu::CControllerEmulator;
using emu::EmulatorConfig;

namespace {

// Runs the device search, open, close and send calls against emulated controllers and checks
// return codes, handles and the traffic that each emulator counted. A fixture test starts
// emulators with Add, then reaches them through Search or an open call, and reads SearchCount or
// FrameCount to see which controller was addressed. The fixture owns the emulators, so they live
// until the test ends. Several tests expect the first open to give slot 1 and therefore need an
// empty device table at their start. The adapter tests also set VYL_NETIF, which belongs to the
// whole process.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { VYL_SetCommPara(0, kTestTimeoutUs, kTestRetries); }

    // A failed start is recorded as a test failure but does not stop the test. The returned
    // reference stays valid after later calls, because the vector moves only the owning pointers
    // and not the emulators.
    CControllerEmulator& Add(const std::string& ip, const std::string& id) {
        EmulatorConfig c;
        c.ip = ip;
        c.id = id;
        emus.emplace_back(new CControllerEmulator(c));
        std::string error;
        EXPECT_TRUE(emus.back()->Start(&error)) << error;
        return *emus.back();
    }

    std::vector<TDeviceInfo> Search() {
        uint16_t count = 99;
        TDeviceInfo list[16];
        // The fill makes unwritten fields visible: a reserved field that the search did not clear
        // would read 0xEEEE and not 0. The 99 in count serves the same purpose.
        memset(list, 0xEE, sizeof list);
        EXPECT_EQ(VYL_DevSearch(0, &count, list), 0);
        return std::vector<TDeviceInfo>(list, list + count);
    }

    std::vector<std::unique_ptr<CControllerEmulator>> emus;
};

TEST(DeviceInfoLayout, Is84Bytes) {
    static_assert(sizeof(TDeviceInfo) == 84, "record size");
    // The offsets fix the field sizes: id has the 16 bytes from 2 to 17, room for 15 characters
    // and a null, ip has the 64 bytes from 18 to 81, and reserved the last two.
    EXPECT_EQ(offsetof(TDeviceInfo, id), 2u);
    EXPECT_EQ(offsetof(TDeviceInfo, ip), 18u);
    EXPECT_EQ(offsetof(TDeviceInfo, reserved), 82u);
}

// The filter is a comma-separated list of whole names. A prefix such as "l" or a longer name such
// as "lo0" does not match, empty items are passed over, and a list of only empty items selects
// nothing rather than everything.
TEST_F(SearchTest, NetifNarrowsTheAdapterList) {
    struct Case {
        const char* filter;
        int count; // adapters listed; the only one that can match is lo
    } cases[] = {
        {"lo", 1}, {"eth9,lo", 1}, {"lo,eth9", 1}, {"eth9,,lo", 1}, {"no-such-if0", 0},
        {"l", 0},  {"loo", 0},     {"lo0", 0},     {",", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        setenv("VYL_NETIF", c.filter, 1);
        vyl::platform::NetAdapter list[32];
        ASSERT_EQ(vyl::platform::ListIpv4Adapters(list, 32), c.count);
        if (c.count == 1) {
            EXPECT_STREQ(list[0].name, "lo");
            // Addresses and masks are in network byte order, hence htonl on the expected values;
            // the mask is 255.0.0.0.
            EXPECT_EQ(list[0].addr, htonl(INADDR_LOOPBACK));
            EXPECT_EQ(list[0].mask, htonl(0xFF000000u));
        }
    }
    // With no adapter left the search sends nothing at all.
    setenv("VYL_NETIF", "no-such-if0", 1);
    // The emulator is already running during the filtered search, so a count of 0 means that
    // nothing was sent to it. The later count of 1 then belongs to the second search alone.
    auto& e = Add("127.0.0.2", "A");
    EXPECT_TRUE(Search().empty());
    EXPECT_EQ(e.SearchCount(), 0u);
    setenv("VYL_NETIF", "lo", 1);
    EXPECT_EQ(Search().size(), 1u);
    EXPECT_EQ(e.SearchCount(), 1u);
}

// With a second adapter beside lo, VYL_NETIF=lo leaves it out of the search. The adapter is a tap device
// with an address of the loopback range, created only inside the test's private network namespace.
TEST_F(SearchTest, NetifLoLeavesASecondAdapterOut) {
    if (!getenv("KV_IN_NETNS"))
        GTEST_SKIP() << "needs a private network namespace";
    // The && chain stops at the first command that fails, and the non-zero status then skips the
    // test instead of failing it.
    if (system("ip tuntap add vyltap0 mode tap && ip addr add 127.200.0.1/16 dev vyltap0 && "
               "ip link set vyltap0 up") != 0)
        GTEST_SKIP() << "no tap devices here";
    auto names = [](const char* filter) {
        if (filter)
            setenv("VYL_NETIF", filter, 1);
        else
            unsetenv("VYL_NETIF");
        vyl::platform::NetAdapter list[32];
        const int n = vyl::platform::ListIpv4Adapters(list, 32);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(list[i].name);
        // Sorting makes the comparison independent of the order in which the adapters are listed.
        std::sort(out.begin(), out.end());
        return out;
    };
    // With the variable unset there is no filter, so both adapters must appear. The call with "lo"
    // has to come last, because each call leaves its filter in the environment for the search
    // below.
    EXPECT_EQ(names(nullptr), (std::vector<std::string>{"lo", "vyltap0"}));
    EXPECT_EQ(names("vyltap0"), std::vector<std::string>{"vyltap0"});
    EXPECT_EQ(names("lo"), std::vector<std::string>{"lo"});
    Add("127.0.0.2", "A");
    ASSERT_EQ(Search().size(), 1u); // VYL_NETIF is lo again
}

TEST(SearchAdapters, OnlyLinkLocalAndMasklessAdaptersAreSkipped) {
    struct Case {
        const char* addr;
        const char* mask;
        bool usable;
    } cases[] = {
        {"169.254.3.4", "255.255.0.0", false}, {"169.1.2.3", "255.255.0.0", true},
        {"10.254.0.1", "255.0.0.0", true},     {"192.168.1.5", "0.0.0.0", false},
        {"127.0.0.1", "255.0.0.0", true},
    };
    for (const Case& c : cases) {
        in_addr a{}, m{};
        inet_pton(AF_INET, c.addr, &a);
        inet_pton(AF_INET, c.mask, &m);
        EXPECT_EQ(vyl::SearchAdapterUsable(a.s_addr, m.s_addr), c.usable) << c.addr;
    }
}

TEST_F(SearchTest, ListsControllersLastOctetFirst) {
    Add("127.0.1.2", "HIGH");
    Add("127.0.0.3", "LOW");
    Add("127.0.0.9", "MID");
    auto list = Search();
    ASSERT_EQ(list.size(), 3u);
    // The address as held in memory read little-endian: 127.0.1.2 < 127.0.0.3 < 127.0.0.9.
    EXPECT_STREQ(list[0].ip, "127.0.1.2");
    EXPECT_STREQ(list[1].ip, "127.0.0.3");
    EXPECT_STREQ(list[2].ip, "127.0.0.9");
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_EQ(list[i].reserved, 0);
    }
    EXPECT_STREQ(list[0].id, "HIGH");
}

// The refusal must come before any output is written, so count keeps its 77.
TEST_F(SearchTest, SearchModeOutsideZeroOneDoesNothing) {
    uint16_t count = 77;
    TDeviceInfo list[16];
    EXPECT_EQ(VYL_DevSearch(2, &count, list), 1);
    EXPECT_EQ(count, 77);
}

struct ReplyCase {
    const char* name;
    // A std::string can hold a null byte inside the reply, which one of the cases needs.
    std::string reply;
    bool accepted;
    std::string id;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase. It prints the short name in place of the object's raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchReplyTest : public SearchTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SearchReplyTest, AcceptsOnlyWellFormedReplies) {
    auto& e = Add("127.0.0.2", "X");
    const std::string& r = GetParam().reply;
    e.SetSearchReply(std::vector<uint8_t>(r.begin(), r.end()));
    auto list = Search();
    ASSERT_EQ(list.size(), GetParam().accepted ? 1u : 0u);
    // A rejected reply leaves the list empty, so the ID may be read only for accepted ones.
    if (GetParam().accepted) {
        EXPECT_EQ(std::string(list[0].id), GetParam().id);
    }
}

// The fixed text up to and including "ID:" is 19 bytes, so 19 more characters give the longest
// accepted reply of 38 bytes, of which the ID keeps the first 15. IdEndsAtNul passes its length of
// 24 (19 + 5) because construction from a plain literal would stop at the null. The names become
// part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Replies, SearchReplyTest,
    ::testing::Values(
        ReplyCase{"Id15", "This is HX8P52, ID:ABCDEFGHIJKLMNO", true, "ABCDEFGHIJKLMNO"}, // 15 characters
        ReplyCase{"Id16CutTo15", "This is HX8P52, ID:ABCDEFGHIJKLMNOP", true, "ABCDEFGHIJKLMNO"}, // 16 -> 15
        ReplyCase{"EmptyId", "This is HX8P52, ID:", true, ""},
        ReplyCase{"IdEndsAtNul", std::string("This is HX8P52, ID:AB\0CD", 24), true, "AB"},
        ReplyCase{"Reply38Bytes", "This is HX8P52, ID:0123456789012345678", true, "012345678901234"}, // 38
        ReplyCase{"Reply39Bytes", "This is HX8P52, ID:01234567890123456789", false, ""},              // 39
        ReplyCase{"ShortReply", "This is HX8P52", false, ""},                                         // short
        ReplyCase{"WrongText", "This is HX8P53, ID:ABC", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTest, OpenByIndexTwiceGivesTheSameSlot) {
    Add("127.0.0.2", "A");
    uint16_t h1 = 0, h2 = 0;
    ASSERT_EQ(VYL_DevOpen(0, &h1), 0);
    ASSERT_EQ(VYL_DevOpen(0, &h2), 0);
    EXPECT_EQ(h1, 1);
    // The second open returns the slot that already holds this controller instead of taking slot
    // 2.
    EXPECT_EQ(h1, h2);
}

TEST_F(SearchTest, OpenRefusalsAndTheVirtualDevice) {
    auto& e = Add("127.0.0.2", "A");
    uint16_t h = 55;
    // The two refusals treat the handle differently: a negative index leaves it alone, while an
    // index with no controller behind it sets it to 0.
    EXPECT_EQ(VYL_DevOpen(-1, &h), 2);
    EXPECT_EQ(h, 55);
    EXPECT_EQ(VYL_DevOpen(16, &h), 3);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(VYL_DevOpen(1, &h), 3); // only one controller answers
    // The baseline is taken here because the opens above may already have searched.
    const size_t searches = e.SearchCount();
    EXPECT_EQ(VYL_DevOpen(32767, &h), 0);
    // Still slot 1, so none of the refused opens used up a slot.
    EXPECT_EQ(h, 1);
    EXPECT_EQ(e.SearchCount(), searches); // no network traffic
    EXPECT_EQ(e.FrameCount(), 0u);
}

TEST_F(SearchTest, OpenByIdNeedsOneExactMatch) {
    Add("127.0.0.2", "ALPHA");
    Add("127.0.0.3", "TWIN");
    Add("127.0.0.4", "TWIN");
    uint16_t h = 9;
    ASSERT_EQ(VYL_DevOpenByID("ALPHA", &h), 0);
    EXPECT_EQ(h, 1);
    // A twin starved on a loaded machine can answer after the search's listening windows and leave one
    // match; every search in which both answer in time must refuse, so the open is repeated while it
    // succeeds (a library that never refuses still fails).
    int twin = 0;
    // Each successful open is closed again, so repeated tries do not pile up slots.
    for (int tries = 0; tries < 20 && (twin = VYL_DevOpenByID("TWIN", &h)) == 0; ++tries)
        VYL_DevClose(&h);
    EXPECT_EQ(twin, 4);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(VYL_DevOpenByID("", &h), 4);
    // This ID has 17 characters, one more than the next; both get the same code as an ID that is
    // not found.
    EXPECT_EQ(VYL_DevOpenByID("ABCDEFGHIJKLMNOPQ", &h), 4);
    EXPECT_EQ(VYL_DevOpenByID("ABCDEFGHIJKLMNOP", &h), 4); // 16 characters never match a searched ID
}

TEST_F(SearchTest, OpenByIpOpensThatControllerOnly) {
    Add("127.0.0.2", "A");
    auto& b = Add("127.0.0.3", "B");
    const uint8_t ipB[4] = {127, 0, 0, 3};
    uint16_t h = 0;
    ASSERT_EQ(VYL_DevOpenByIP(ipB, &h), 0);
    EXPECT_EQ(b.SearchCount(), 1u); // one search: the open goes to the entry that search listed
    // Clearing the record drops whatever the open itself sent, so the frame counted below is the
    // one from this send.
    b.ClearRecord();
    // The device number goes in the high byte, so slot 1 is sent as 0x0100. The cast is needed
    // because the shift yields an int.
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(h << 8), 5, nullptr, 0), 0);
    EXPECT_EQ(b.FrameCount(), 1u);
    const uint8_t absent[4] = {127, 0, 0, 7};
    uint16_t h2 = 33;
    EXPECT_EQ(VYL_DevOpenByIP(absent, &h2), 4);
    // Unlike a failed open by ID, a failed open by address leaves the handle untouched.
    EXPECT_EQ(h2, 33);
}

TEST_F(SearchTest, OpenSlotKeepsItsAddressAcrossLaterSearches) {
    auto& a = Add("127.0.0.3", "A");
    uint16_t h = 0;
    ASSERT_EQ(VYL_DevOpen(0, &h), 0);
    // Its key 0x0200007F is below A's 0x0300007F, so index 0 now means the new controller. The
    // open slot must go on using the address it stored and not look up its index again.
    Add("127.0.0.2", "EARLIER"); // now sorts before A
    ASSERT_EQ(Search().size(), 2u);
    a.ClearRecord();
    ASSERT_EQ(vyl::DevCmdSend(uint16_t(h << 8), 5, nullptr, 0), 0);
    EXPECT_EQ(a.FrameCount(), 1u);
}

TEST_F(SearchTest, FailedReopenLeavesTheSlotAsItWas) {
    auto& a = Add("127.0.0.2", "A");
    uint16_t h = 0;
    ASSERT_EQ(VYL_DevOpen(0, &h), 0);
    // The emulator stops answering searches but still answers commands, so the reopen fails while
    // the old handle can be shown to work.
    a.SetSearchSilent(true);
    uint16_t h2 = 0;
    EXPECT_EQ(VYL_DevOpen(0, &h2), 3);
    a.ClearRecord();
    EXPECT_EQ(vyl::DevCmdSend(uint16_t(h << 8), 5, nullptr, 0), 0);
    EXPECT_EQ(a.FrameCount(), 1u);
}

TEST_F(SearchTest, OpenByIdTakesOverAndCloseFreesBothSlots) {
    auto& a = Add("127.0.0.2", "A");
    uint16_t byIndex = 0, byId = 0;
    ASSERT_EQ(VYL_DevOpen(0, &byIndex), 0);
    ASSERT_EQ(VYL_DevOpenByID("A", &byId), 0);
    EXPECT_NE(byIndex, byId);
    a.ClearRecord();
    EXPECT_EQ(vyl::DevCmdSend(uint16_t(byIndex << 8), 5, nullptr, 0), -1); // lost its controller
    EXPECT_EQ(vyl::DevCmdSend(uint16_t(byId << 8), 5, nullptr, 0), 0);
    // One frame for two sends: the send on the slot that lost its controller never reached the
    // emulator.
    EXPECT_EQ(a.FrameCount(), 1u);
    // An open by index of a controller held by ID fails.
    uint16_t again = 0;
    EXPECT_EQ(VYL_DevOpen(0, &again), 3);
    // Close frees any slot in use, also the one that lost its controller.
    EXPECT_EQ(VYL_DevClose(&byIndex), 0);
    EXPECT_EQ(VYL_DevClose(&byId), 0);
    EXPECT_EQ(vyl::DevCmdSend(uint16_t(byId << 8), 5, nullptr, 0), -1);
    ASSERT_EQ(VYL_DevOpen(0, &again), 0);
    // Slot 1 can be given out again only because closing byIndex freed it, although that slot no
    // longer had a controller.
    EXPECT_EQ(again, 1);
}

// A missing pointer gives the code that the same call uses for its other failures: 3 for an open
// by index, 4 by ID or address, 7 for a coordinate system. The close calls accept null and return
// 0.
TEST_F(SearchTest, MissingPointersAreRefusedWithoutOpening) {
    auto& e = Add("127.0.0.2", "A");
    const uint8_t ip[4] = {127, 0, 0, 2};
    uint16_t h = 0;
    EXPECT_EQ(VYL_DevOpen(0, nullptr), 3);
    EXPECT_EQ(VYL_DevOpen(32767, nullptr), 3);
    EXPECT_EQ(VYL_DevOpenByID("A", nullptr), 4);
    EXPECT_EQ(VYL_DevOpenByID(nullptr, &h), 4);
    EXPECT_EQ(VYL_DevOpenByIP(nullptr, &h), 4);
    EXPECT_EQ(VYL_DevOpenByIP(ip, nullptr), 4);
    EXPECT_EQ(VYL_DevClose(nullptr), 0);
    EXPECT_EQ(VYL_CrdOpenEx(1, 0, nullptr), 7);
    EXPECT_EQ(VYL_CrdOpen(1, nullptr), 7);
    EXPECT_EQ(VYL_CrdClose(nullptr), 0);
    EXPECT_EQ(e.SearchCount(), 0u); // every refusal came before the search
    EXPECT_EQ(e.FrameCount(), 0u);
    // Nothing was opened: the first real open gets slot 1.
    ASSERT_EQ(VYL_DevOpen(0, &h), 0);
    EXPECT_EQ(h, 1);
}

TEST(Handles, CoordinateSystemHandleArithmetic) {
    uint16_t h = 0xEEEE;
    EXPECT_EQ(VYL_CrdOpenEx(0x0102, 1, &h), 0);
    // The handle is the device number shifted left by 8 plus the coordinate system number plus 1.
    // Here 0x010200 is cut to 0x0200, and adding 1 + 1 gives 0x0202.
    EXPECT_EQ(h, 0x0202); // shifted and cut to 16 bits
    h = 0xEEEE;
    // Only coordinate systems 0 and 1 exist; others give 8, and device 0 gives 7. All three
    // refusals leave the handle as it was.
    EXPECT_EQ(VYL_CrdOpenEx(3, 2, &h), 8);
    EXPECT_EQ(VYL_CrdOpenEx(3, -1, &h), 8);
    EXPECT_EQ(VYL_CrdOpenEx(0, 0, &h), 7);
    EXPECT_EQ(h, 0xEEEE);
    EXPECT_EQ(VYL_CrdOpen(3, &h), 0);
    // VYL_CrdOpen gives the handle of coordinate system 0: 0x0300 + 1. No device is opened in this
    // test, so the result is pure arithmetic.
    EXPECT_EQ(h, 0x0301);
    EXPECT_EQ(VYL_CrdOpen(0, &h), 7);
    EXPECT_EQ(VYL_CrdClose(&h), 0);
    EXPECT_EQ(h, 0);
}

} // namespace
