// Device search on UDP 45455, the search table, the device table of open controllers and the handle
// exports. An open slot keeps its own copy of its controller's address, so later searches never move it.
#include "search.h"

#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "hooks.h"
#include "platform/netif.h"
#include "platform/udp.h"
#include "transport.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace vyl {

namespace {

// Finds controllers by broadcasting a text on each usable adapter, collects the replies in a table
// sorted by address, and binds a table entry to a device slot whose number becomes the handle. An
// open by index or ID checks its arguments, searches again, locates the entry, settles conflicts
// with other slots and passes the address to the transport, while an open by IP reuses the search
// it has just run. The static functions that take a SearchState expect its mutex to be held, since
// they share one table and one slot array. Card handles are plain arithmetic on the device number
// and touch neither.
constexpr uint16_t kSearchPort = 45455;
constexpr char kSearchText[] = "Searching HX8P52...";  // sent with its NUL: 20 bytes
constexpr char kReplyText[] = "This is HX8P52, ID:";   // 19 bytes
constexpr int kReplyPrefix = 19;
constexpr int kReplyMax = 38;
// Without an answer hint, an adapter is listened to for at most 32 waits of 5000 µs, 160 ms in
// total. A wait takes at most one datagram.
constexpr int kSearchWaits = 32;
constexpr uint32_t kSearchWaitUs = 5000;
constexpr int kMaxAdapters = 32;
constexpr int16_t kVirtualIndex = 32767;

struct SearchEntry {
    char id[17];
    char ipText[16];
    uint32_t addr; // network order
};

// Slot 0 is skipped by every loop, because a handle of 0 means that nothing is open.
struct DevSlot {
    uint16_t inUse;
    uint16_t openMode; // 0 by search index, 1 by ID
    uint16_t searchIndex;
    char id[17];
    // Cleared when an open by ID takes the controller; inUse stays set, so the old handle still
    // owns its slot until it is closed.
    uint16_t found;
    uint32_t addr;
};

struct SearchState {
    // Recursive because VYL_DevOpenByIP holds it while calling DevSearchList, which locks it
    // again.
    std::recursive_mutex mutex; // searches and opens from several threads are taken one at a time
    SearchEntry table[16];
    int count = 0;
    DevSlot slots[kDeviceSlots];
};

// Returns the pointer by reference so that SearchReset and SearchRelease can swap the state
// itself.
SearchState*& SearchSlot() {
    static SearchState* s = new SearchState{};
    return s;
}

SearchState& S() {
    return *SearchSlot();
}

int (*g_answering)() = nullptr;
uint32_t g_answerLimitUs = 0;

// Accepts one datagram of the search socket into the table.
void TakeSearchReply(SearchState& s, platform::Socket sock, uint32_t waitUs) {
    uint8_t buf[1500];
    uint32_t from = 0;
    const int n = platform::UdpRecvTimed(sock, buf, sizeof buf, waitUs, &from);
    SearchEntry e{};
    // Silence, foreign datagrams and replies beyond the sixteenth are dropped here, so the append
    // below stays inside the table.
    if (n <= 0 || !ParseSearchReply(buf, n, e.id) || s.count >= 16)
        return;
    e.addr = from;
    snprintf(e.ipText, sizeof e.ipText, "%s", platform::Ipv4Text(from).c_str());
    s.table[s.count++] = e;
    // The last accepted reply decides the base. Long-form tags carry it in their upper half: base
    // 0xC350, device 2 and counter 5 give 0xC3500205.
    SetTagBase(platform::UdpLocalPort(sock));
}

void ListenForReplies(SearchState& s, platform::Socket sock) {
    const int expected = g_answering ? g_answering() : 0;
    if (expected <= 0) {
        for (int i = 0; i < kSearchWaits; ++i)
            TakeSearchReply(s, sock, kSearchWaitUs);
        return;
    }
    // A wait counts as a full 5000 µs even if a datagram ends it early, so a limit of 20000 allows
    // four waits. s.count runs on across adapters: once the expected number is reached, later
    // adapters send but do not listen.
    for (uint32_t waited = 0; s.count < expected && waited < g_answerLimitUs; waited += kSearchWaitUs)
        TakeSearchReply(s, sock, kSearchWaitUs);
}

void SearchAdapter(SearchState& s, const platform::NetAdapter& a) {
    platform::Socket sock = platform::UdpOpen();
    if (sock == platform::kNoSocket)
        return;
    // Port 0 lets the system pick a free port; binding to the adapter's own address ties the
    // search to that adapter.
    if (platform::UdpSetBroadcast(sock) && platform::UdpBind(sock, a.addr, 0)) {
        const uint32_t bcast = (a.addr & a.mask) | ~a.mask;
        platform::UdpSendTo(sock, kSearchText, sizeof kSearchText, bcast, kSearchPort);
        ListenForReplies(s, sock);
    }
    platform::UdpClose(sock);
}

// The address as held in memory, read little-endian: the last octet weighs most.
uint32_t SortKey(uint32_t addr) {
    const uint8_t* o = reinterpret_cast<const uint8_t*>(&addr);
    return uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24;
}

// Makes an index depend on the addresses found and not on the order of arrival. An open by index
// searches again, so its index means the same controller only while the same set answers.
void SortTable(SearchState& s) {
    for (int pass = 0; pass + 1 < s.count; ++pass)
        for (int i = 0; i + 1 < s.count; ++i)
            if (SortKey(s.table[i].addr) > SortKey(s.table[i + 1].addr)) {
                SearchEntry t = s.table[i];
                s.table[i] = s.table[i + 1];
                s.table[i + 1] = t;
            }
}

int DevSearchBroadcast(SearchState& s) {
    if (NetworkFailed())
        return 0;
    memset(s.table, 0, sizeof s.table);
    s.count = 0;
    platform::NetAdapter adapters[kMaxAdapters];
    const int n = platform::ListIpv4Adapters(adapters, kMaxAdapters);
    for (int i = 0; i < n; ++i)
        if (SearchAdapterUsable(adapters[i].addr, adapters[i].mask))
            SearchAdapter(s, adapters[i]);
    SortTable(s);
    return s.count;
}

// A count of 3 restarts the tag counters of devices 1 to 3, whichever controllers they hold. The
// transport takes the device's lock for this, so a running transfer is waited for.
void ResetTagsOfFound(int count) {
    for (int i = 0; i < count; ++i)
        TransportResetTags(i + 1);
}

// Finds the search entry an open asks for: by 1-based index (mode 0) or by a unique ID (mode 1).
int LocateEntry(const SearchState& s, int mode, int index, const char* id) {
    if (mode == 0)
        return index >= 1 && index <= s.count ? index - 1 : -1;
    int match = -1;
    for (int i = 0; i < s.count; ++i)
        if (strcmp(s.table[i].id, id) == 0) {
            // Two entries with the same ID fail the open instead of letting table order choose
            // between them.
            if (match >= 0)
                return -1;
            match = i;
        }
    return match;
}

// Re-opening the same index or ID returns the slot it already has, and so the same handle;
// otherwise the lowest free slot is taken, or -1 when none is left. In mode 0 the match is on the
// index alone, so a re-open may point the slot at another address.
int ChooseSlot(const SearchState& s, int mode, int index, const char* id) {
    for (int d = 1; d < kDeviceSlots; ++d) {
        const DevSlot& slot = s.slots[d];
        if (slot.inUse && slot.openMode == mode &&
            (mode == 0 ? slot.searchIndex == index : strcmp(slot.id, id) == 0))
            return d;
    }
    for (int d = 1; d < kDeviceSlots; ++d)
        if (!s.slots[d].inUse)
            return d;
    return -1;
}

// A controller opened by ID elsewhere refuses an open by index; an open by ID takes the controller from
// slots opened by index. Returns false when the open must fail.
bool ResolveConflicts(SearchState& s, int self, int mode, uint32_t addr, bool apply) {
    for (int d = 1; d < kDeviceSlots; ++d) {
        DevSlot& other = s.slots[d];
        if (d == self || !other.inUse || other.addr != addr || other.openMode == mode)
            continue;
        if (other.openMode == 1 && mode == 0)
            return false;
        // Without a target, transfers on the losing handle fail before anything is sent, which
        // does not count as a lost connection and queues no reconnect.
        if (apply) {
            other.found = 0;
            TransportSetTarget(d, false, other.addr);
        }
    }
    return true;
}

// Opens (or re-opens) a slot on a search entry of the current table. A failure changes no slot.
int DevSlotOpenEntry(SearchState& s, int mode, int index, const char* id, int entry) {
    const int d = ChooseSlot(s, mode, index, id);
    if (d < 0 || entry < 0)
        return -1;
    const SearchEntry& e = s.table[entry];
    // The first pass only checks, so a refusal leaves the other slots as they were; the second
    // pass makes the changes.
    if (!ResolveConflicts(s, d, mode, e.addr, false))
        return -1;
    ResolveConflicts(s, d, mode, e.addr, true);
    DevSlot& slot = s.slots[d];
    slot.inUse = 1;
    slot.openMode = uint16_t(mode);
    slot.searchIndex = uint16_t(mode == 0 ? index : 0);
    // strncpy adds no NUL to a 16-character ID; the cleared seventeenth byte ends it.
    memset(slot.id, 0, sizeof slot.id);
    strncpy(slot.id, mode == 0 ? e.id : id, 16);
    slot.found = 1;
    slot.addr = e.addr;
    TransportSetTarget(d, true, e.addr);
    return d;
}

bool IdLengthOk(const char* id) {
    const size_t n = id ? strlen(id) : 0;
    return n >= 1 && n <= 16;
}

int DevSlotOpen(SearchState& s, int mode, int index, const char* id) {
    if (mode == 0 ? (index < 1 || index > 16) : !IdLengthOk(id))
        return -1;
    // Fails early when no slot is left, before time is spent on a search and the table is
    // replaced.
    if (ChooseSlot(s, mode, index, id) < 0)
        return -1;
    const int count = DevSearchBroadcast(s);
    ResetTagsOfFound(count);
    return DevSlotOpenEntry(s, mode, index, id, LocateEntry(s, mode, index, id));
}

// Compares single characters: "2.4" passes and "2.3" does not. The test of text[1] keeps text[2]
// from being read past the end of a one-character string.
bool VersionIsNew(const char* text) {
    return text[0] == '2' && text[1] != 0 && uint8_t(text[2]) >= uint8_t('4');
}

// Marking the device connected also takes it out of the reconnect queue. The protocol level and
// long-tag mode belong to the whole transport, so one controller with a new version changes them
// for every device.
void DevPostOpen(int d) {
    DevMarkConnected(d);
    char version[64] = {};
    if (VYL_GetMtLibVersion(uint16_t(d), version) == 0 && VersionIsNew(version)) {
        SetProtocolLevel(204);
        SetLongTagMode(1);
    }
}

// Takes the caller's 0-based index and works 1-based from here on. A negative entry runs a fresh
// search; otherwise the entry is a position in the current table, which must not have been rebuilt
// since.
int16_t OpenByIndex(SearchState& s, int16_t index, uint16_t* handle, int entry) {
    const int d = entry < 0 ? DevSlotOpen(s, 0, index + 1, nullptr) : DevSlotOpenEntry(s, 0, index + 1, nullptr, entry);
    if (d < 0) {
        *handle = 0;
        return 3;
    }
    *handle = uint16_t(d);
    DevPostOpen(d);
    return 0;
}

} // namespace

// The ID ends at the first NUL, at 15 characters or at the reply's end.
bool ParseSearchReply(const uint8_t* buf, int n, char* id) {
    // The length is tested first, so memcmp never reads past a short datagram. A bare 19-byte
    // prefix is accepted and gives an empty ID.
    if (n < kReplyPrefix || n > kReplyMax || memcmp(buf, kReplyText, kReplyPrefix) != 0)
        return false;
    int len = 0;
    while (len < 15 && kReplyPrefix + len < n && buf[kReplyPrefix + len] != 0) {
        id[len] = char(buf[kReplyPrefix + len]);
        ++len;
    }
    id[len] = 0;
    return true;
}

// Both values are read without a lock while a search listens, so set them between searches.
void SearchSetAnswerHint(int (*answering)(), uint32_t limitUs) {
    g_answering = answering;
    g_answerLimitUs = limitUs;
}

// The old state's mutex is destroyed with it, so no search, open or close may be running.
void SearchReset() {
    SearchState* old = SearchSlot();
    SearchSlot() = new SearchState{};
    delete old;
}

// S() dereferences this pointer, so no search or open may follow unless SearchReset installs a new
// state.
void SearchRelease() {
    delete SearchSlot();
    SearchSlot() = nullptr;
}

bool SearchAdapterUsable(uint32_t addr, uint32_t mask) {
    // The address is in network order, so the first byte in memory is the first octet on any
    // machine.
    const uint8_t* o = reinterpret_cast<const uint8_t*>(&addr);
    const bool linkLocal = o[0] == 169 && o[1] == 254;
    return !linkLocal && mask != 0;
}

int DevSearchList(uint16_t* count, TDeviceInfo* list) {
    SearchState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const int n = DevSearchBroadcast(s);
    ResetTagsOfFound(n);
    for (int i = 0; i < n; ++i) {
        TDeviceInfo& r = list[i];
        // 0-based, as VYL_DevOpen expects it.
        r.index = uint16_t(i);
        memcpy(r.id, s.table[i].id, strlen(s.table[i].id) + 1);
        memcpy(r.ip, s.table[i].ipText, strlen(s.table[i].ipText) + 1);
        r.reserved = 0;
    }
    *count = uint16_t(n);
    return n;
}

} // namespace vyl

using namespace vyl;

// Both accepted modes run the same search. Finding no controller is still a success, with a count
// of 0.
VYL_API int16_t VYL_DevSearch(uint32_t mode, uint16_t* count, TDeviceInfo* list) {
    if (mode > 1 || !count || !list)
        return 1;
    DevSearchList(count, list);
    return 0;
}

VYL_API int16_t VYL_DevOpen(int16_t index, uint16_t* handle) {
    VYL_LOG("VYL_DevOpen(%d) = 0\r\n", index);
    HooksRun(Hook::DevOpening);
    if (index < 0)
        return 2;
    if (!handle)
        return 3; // nowhere to put the handle: nothing is opened
    // The virtual device gets handle 1 without a search and without marking a slot as used.
    if (index == kVirtualIndex) {
        *handle = 1;
        HooksRun(Hook::VirtualDevOpen);
        return 0;
    }
    SearchState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return OpenByIndex(s, index, handle, -1);
}

// Opens the controller with that address as listed by one search, or fails: never another controller.
VYL_API int16_t VYL_DevOpenByIP(const uint8_t address[4], uint16_t* handle) {
    if (!address || !handle)
        return 4;
    char text[16];
    snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    HooksRun(Hook::DevOpening);
    SearchState& s = S();
    // Held from the search to the open, so that no other thread can rebuild the table in between.
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    TDeviceInfo list[16];
    uint16_t count = 0;
    DevSearchList(&count, list);
    for (int i = 0; i < count; ++i)
        if (strcmp(list[i].ip, text) == 0) {
            VYL_LOG("VYL_DevOpen(%d) = 0\r\n", i);
            // Passing i as the entry avoids a second search, whose table could hold another
            // controller at that position. An address that is not listed returns 4 and leaves the
            // handle untouched.
            return OpenByIndex(s, int16_t(i), handle, i);
        }
    return 4;
}

// A null, empty or over-long ID fails without a search, with 4 and a handle of 0.
VYL_API int16_t VYL_DevOpenByID(const char* id, uint16_t* handle) {
    VYL_LOG("VYL_DevOpenByID(%s) = %d\r\n", id ? id : "", 0);
    HooksRun(Hook::DevOpening);
    if (!handle)
        return 4;
    SearchState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const int d = DevSlotOpen(s, 1, 0, id);
    if (d < 0) {
        *handle = 0;
        return 4;
    }
    *handle = uint16_t(d);
    DevPostOpen(d);
    return 0;
}

// Frees any slot in use, including one whose controller was taken by an open by ID.
VYL_API int16_t VYL_DevClose(uint16_t* handle) {
    VYL_LOG("VYL_DevClose() = 0\r\n");
    if (!handle)
        return 0;
    const int d = *handle;
    SearchState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // A handle out of range or already closed is ignored, and the call still returns 0. The
    // caller's handle variable is not cleared.
    if (d >= 1 && d < kDeviceSlots && s.slots[d].inUse) {
        s.slots[d] = DevSlot{};
        TransportSetTarget(d, false, 0);
    }
    return 0;
}

VYL_API int16_t VYL_DevIndexCheck(void) { return 0; }

// The device number goes in the high byte, where the transport reads it, and the card number,
// counted from 1, in the low byte: device 2 with crd 1 gives 0x0202. Whether the device is open is
// not checked.
VYL_API int16_t VYL_CrdOpenEx(uint16_t devHandle, int16_t crd, uint16_t* crdHandle) {
    if (crd < 0 || crd > 1)
        return 8;
    int16_t r = 7;
    if (devHandle != 0 && crdHandle) {
        *crdHandle = uint16_t((devHandle << 8) | (crd + 1));
        r = 0;
    }
    VYL_LOG("VYL_CrdOpenEx(0x%X,%d) = %d\r\n", devHandle, crd, r);
    return r;
}

// Gives the same handle as VYL_CrdOpenEx with crd 0: device 2 becomes 0x0201.
VYL_API int16_t VYL_CrdOpen(uint16_t devHandle, uint16_t* crdHandle) {
    int16_t r = 7;
    if (devHandle != 0 && crdHandle) {
        *crdHandle = uint16_t((devHandle << 8) + 1);
        r = 0;
    }
    VYL_LOG("VYL_CrdOpen(0x%X) = %d\r\n", devHandle, r);
    return r;
}

// Clears the caller's variable only; the device slot stays open until VYL_DevClose.
VYL_API int16_t VYL_CrdClose(uint16_t* crdHandle) {
    if (crdHandle)
        *crdHandle = 0;
    VYL_LOG("VYL_CrdClose() = 0\r\n");
    return 0;
}
