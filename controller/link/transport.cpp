// Command frames, the locked transfer with its retries, the per-device connection state and the
// reconnect thread. One UDP socket and one lock per device; nothing on the transfer road allocates.
#include "transport.h"

#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "platform/debugout.h"
#include "platform/devicelock.h"
#include "platform/udp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace vyl {

namespace {

using platform::kNoSocket;
using platform::Socket;

constexpr uint16_t kCmdReconnectProbe = 18;
constexpr int kResetAfterTries = 951; // further failed tries re-create the device's socket
constexpr int kRxCapacity = 1600;     // above the largest valid reply, so an oversized one is seen as such

// The tag counters; every retry of a transfer keeps its tag.
enum TagFamily { kTagsA, kTagsB, kTagsC, kTagsD, kTagsE, kTagBase = -1 };

// One tag value's late replies. A reply names its tag by its low byte alone (and a short-form reply does
// not say which counter its tag came from), so the holds are per value, shared by every counter: a tag
// stays out of use while a reply to any try that carried it may still come, until the hold is so old that
// its replies count as lost (HoldLostNs).
struct TagHold {
    int64_t lastUseNs = 0; // steady clock: held since then, the end of the last transfer that carried it
    uint16_t pending = 0;  // replies still out; the last to arrive frees the tag
    bool probe = false;    // every reply still out answers a reconnect probe
};

// Where a result came from decides whether the device is marked lost: only answers and transport
// failures count, never refusals made on the PC before anything was sent.
enum class Origin { Local, Transport, Controller };

struct DevLink {
    Socket sock = kNoSocket;
    platform::CDeviceLock lock; // one transfer at a time
    uint8_t tagA = 0, tagB = 0, tagC = 0, tagD = 0; // the tag counters, under the lock
    uint8_t tagE = 0; // frames 3, 6 and 8: a reply that comes late or twice must not match the next transfer
    TagHold hold[256]; // by the tag's low byte, under the lock
    // A late reply came since the last wait for one found none: with every tag held, one is worth waiting
    // for. Under the lock.
    bool lateComing = true;
    uint8_t failed = 0;
    bool found = false; // the target, written under the lock
    uint32_t addr = 0;
    std::atomic<uint16_t> connected{1};
    uint32_t recvPresetUs = 0;   // the socket's own receive time-out, µs; under the lock
    uint16_t reconnectEntry = 0; // under Transport::rcMutex
};

struct Transport {
    DevLink dev[kDeviceSlots + 1]; // indexed by device number; 0 and 16 are never open
    std::atomic<bool> netFailed{true};
    std::atomic<uint32_t> recvTimeoutUs{10000};
    std::atomic<uint32_t> retries{1000};
    std::atomic<bool> trace{false};
    std::atomic<uint16_t> longTag{0};
    std::atomic<uint32_t> level{202};
    std::atomic<uint16_t> tagBase{0};
    std::atomic<int64_t> holdLostNs{10'000'000'000}; // a hold this old counts as replies lost for good

    std::atomic<bool> probeAbort{false}; // unload in progress: a probe gives up at its next try
    std::mutex rcMutex;
    std::condition_variable rcWake;
    std::thread rcThread;
    bool rcRunning = false;
    bool rcStop = false;
    bool detached = false;
};

thread_local bool t_isReconnectThread = false;

// The one transport of the process; replaced whole only by TransportReset.
Transport*& TransportSlot() {
    static Transport* t = new Transport; // released by the library's unload, after LibDetach
    return t;
}

Transport& T() {
    return *TransportSlot();
}

bool ValidDevice(int d) { return d >= 1 && d <= kDeviceSlots; }
bool OpenableDevice(int d) { return d >= 1 && d < kDeviceSlots; }

uint8_t Sum8(const uint8_t* p, int n) {
    uint32_t s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

bool LongForm(uint8_t type) { return type == 10 || type == 11; }
int HeaderSize(uint8_t type) { return LongForm(type) ? 7 : 4; }
int EvenUp(int n) { return (n + 1) & ~1; }

// Builds [type][tag][len][payload][pad][sum] into frame; returns its length.
int BuildFrame(uint8_t* frame, uint8_t type, uint32_t tag, const uint8_t* payload, int n) {
    int pos = 0;
    frame[pos++] = type;
    if (LongForm(type)) {
        memcpy(frame + pos, &tag, 4);
        pos += 4;
    } else {
        frame[pos++] = uint8_t(tag);
    }
    frame[pos++] = uint8_t(n);
    frame[pos++] = uint8_t(n >> 8);
    if (n > 0)
        memcpy(frame + pos, payload, size_t(n));
    pos += n;
    if ((pos + 1) % 2 != 0)
        frame[pos++] = 0;
    frame[pos] = Sum8(frame, pos);
    return pos + 1;
}

int64_t SteadyNs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

int FamilyOf(uint8_t type) {
    switch (type) {
    case 2: return kTagsD;
    case 3:
    case 6:
    case 8: return kTagsE;
    case 5:
    case 9: return kTagsA;
    case 7: return kTagsB;
    case 10:
    case 11: return kTagsC;
    default: return kTagBase;
    }
}

uint8_t& Counter(DevLink& dl, int family) {
    switch (family) {
    case kTagsA: return dl.tagA;
    case kTagsB: return dl.tagB;
    case kTagsC: return dl.tagC;
    case kTagsD: return dl.tagD;
    default: return dl.tagE;
    }
}

uint32_t WholeTag(int family, uint8_t counter, int d) {
    const uint32_t base = T().tagBase.load(std::memory_order_relaxed);
    return family == kTagsC ? (base << 16) | (uint32_t(d) << 8) | counter : counter;
}

// A transfer that finds every tag held waits at most this many try time-outs for a late reply to free one.
constexpr int64_t kHeldWaitTries = 5;

// Past this age a hold no longer keeps its tag out of use: a link that loses replies would otherwise keep
// every tag held and make every transfer wait for replies that never come.
int64_t HoldLostNs() {
    return T().holdLostNs.load(std::memory_order_relaxed);
}

// The next tag value from the counter on that no reply can still answer (or whose replies are lost), or
// -1; *oldest is then the one held longest.
int NextFreeTag(DevLink& dl, uint8_t& counter, uint8_t* oldest) {
    *oldest = counter;
    int64_t now = 0; // read only when a held tag is met
    for (int k = 0; k < 256; ++k) {
        const uint8_t c = counter++;
        const TagHold& h = dl.hold[c];
        if (h.pending == 0)
            return c;
        if (now == 0)
            now = SteadyNs();
        if (now - h.lastUseNs >= HoldLostNs())
            return c;
        if (h.lastUseNs < dl.hold[*oldest].lastUseNs)
            *oldest = c;
    }
    return -1;
}

// A well-formed reply to a held tag: one reply fewer out. Returns that tag's hold, or nullptr.
TagHold* ReleaseHold(DevLink& dl, const uint8_t* rx, int got) {
    if (got < 2 || rx[0] != 6 || Sum8(rx, got - 1) != rx[got - 1])
        return nullptr;
    TagHold& h = dl.hold[rx[1]]; // the low byte of the tag in both forms
    if (h.pending == 0)
        return nullptr;
    --h.pending;
    dl.lateComing = true;
    return &h;
}

// Every tag is held and the one held longest, `oldest`, is young: reads the late replies as they come, for
// a few try time-outs at most and never past the oldest hold's lost age, until one frees a tag. Returns
// that tag value, or -1. Once a wait sees no late reply at all, the next waits are left out until one comes:
// a link that loses replies keeps every tag held, and nothing would come to end them.
int AwaitFreeTag(DevLink& dl, uint8_t oldest) {
    if (!dl.lateComing)
        return -1;
    dl.lateComing = false;
    const int64_t now = SteadyNs();
    const int64_t waitNs = kHeldWaitTries * int64_t(T().recvTimeoutUs.load()) * 1000;
    const int64_t until = std::min(now + waitNs, dl.hold[oldest].lastUseNs + HoldLostNs());
    uint8_t rx[kRxCapacity];
    for (int64_t left = until - now; left > 0; left = until - SteadyNs()) {
        const uint32_t leftUs = uint32_t(std::min<int64_t>((left + 999) / 1000, UINT32_MAX));
        const int got = platform::UdpRecvTimed(dl.sock, rx, sizeof rx, leftUs);
        const TagHold* h = got > 0 ? ReleaseHold(dl, rx, got) : nullptr;
        if (h && h->pending == 0)
            return rx[1];
    }
    return -1;
}

// The next tag of the type's counter that no reply can still answer, so that a late reply never answers a
// later transfer. When every tag may still be answered, the late replies are awaited a while (not on a
// hand-over, mayWait false: no tag then, false); only when none comes is one reused: the one held longest.
bool ChooseTag(DevLink& dl, int d, uint8_t type, bool mayWait, uint32_t* tag) {
    const int family = FamilyOf(type);
    if (family == kTagBase) {
        *tag = T().tagBase.load(std::memory_order_relaxed);
        return true;
    }
    uint8_t& counter = Counter(dl, family);
    uint8_t oldest = 0;
    int c = NextFreeTag(dl, counter, &oldest);
    if (c < 0 && !mayWait)
        return false;
    if (c < 0)
        c = AwaitFreeTag(dl, oldest);
    if (c < 0)
        c = NextFreeTag(dl, counter, &oldest); // the oldest may have become lost meanwhile
    if (c < 0)
        c = oldest;
    TagHold& h = dl.hold[c];
    if (h.pending != 0 && SteadyNs() - h.lastUseNs >= HoldLostNs())
        h.pending = 0; // its replies are lost: this transfer starts its hold afresh
    counter = uint8_t(c + 1);
    *tag = WholeTag(family, uint8_t(c), d);
    return true;
}

// After a transfer: its tag stays out of use while replies to its unanswered tries may come, on top of
// those still out from earlier transfers that carried it (reused when every tag was held).
void HoldTag(DevLink& dl, uint8_t type, uint32_t tag, uint32_t unanswered, bool probe) {
    if (FamilyOf(type) == kTagBase)
        return;
    TagHold& h = dl.hold[tag & 0xFF];
    if (unanswered == 0 && h.pending == 0)
        return; // free, as it was
    h.lastUseNs = SteadyNs();
    if (unanswered == 0)
        return;
    h.probe = probe && (h.pending == 0 || h.probe);
    h.pending = uint16_t(std::min<uint32_t>(h.pending + unanswered, 0xFFFF));
}

// A new socket: no reply to the old one can come any more.
void ReleaseHolds(DevLink& dl) {
    for (TagHold& h : dl.hold)
        h.pending = 0;
}

// Checks a reply of the expected size; traces every failed check in order.
bool ReplyValid(const uint8_t* rx, int e, uint8_t type, uint32_t tag) {
    bool ok = true;
    if (Sum8(rx, e - 1) != rx[e - 1]) {
        TransportTrace("Transfer Error: check sum! ");
        ok = false;
    }
    if (rx[0] != 6) {
        TransportTrace("Transfer Error: NAK! ");
        ok = false;
    }
    uint32_t echo = rx[1];
    if (LongForm(type))
        memcpy(&echo, rx + 1, 4);
    else
        tag &= 0xFF;
    if (echo != tag) {
        TransportTrace("Transfer Error: Wrong Tag! ");
        ok = false;
    }
    if (!ok)
        TransportTrace("Transfer Error:No ACK received! ");
    return ok;
}

// The wait for a datagram: the first through the socket's own receive time-out (one system call when it
// comes in time), a later one exactly for what is left. The socket's time-out is rounded up to the system's
// clock tick and its timer may fire later still, so it is set well short of the try's end: the exact wait
// takes over and the try ends at its time-out. A try whose wait starts late (sent by the thread before)
// keeps to the exact wait when the socket's would outlast what is left.
int ReceiveDatagram(DevLink& dl, uint8_t* rx, int cap, uint32_t timeoutUs, uint32_t leftUs, bool first,
                    int64_t* arrivedNs) {
    const uint32_t tick = platform::UdpTimeoutTick();
    const uint32_t margin = std::max(3 * tick, timeoutUs / 4);
    const uint32_t preset = timeoutUs > margin + tick ? timeoutUs - margin : 0;
    if (first && preset != dl.recvPresetUs && platform::UdpSetRecvTimeout(dl.sock, preset))
        dl.recvPresetUs = preset;
    const bool socketWaits =
        first && preset != 0 && dl.recvPresetUs == preset && uint64_t(preset) + 2 * tick <= leftUs;
    return platform::UdpRecvStamped(dl.sock, rx, size_t(cap), leftUs, socketWaits, arrivedNs);
}

using SteadyTime = std::chrono::steady_clock::time_point;

// One transfer's tries: what they send and where the answer goes.
struct Exchange {
    int d = 0;
    uint8_t type = 0;
    uint32_t tag = 0;
    const uint8_t* payload = nullptr;
    int n = 0;
    uint8_t* reply = nullptr;
    int wanted = 0;
    bool probe = false;   // a reconnect probe: an answer to any recent probe will do
    bool retry = false;   // a later try: a reply to an earlier one will do, even one that came between tries
    int64_t sentAt = 0;   // the try's send, on the arrival stamps' clock
    SteadyTime deadline;  // the try's end without an answer
};

int ReplySize(const Exchange& x) { return EvenUp(HeaderSize(x.type) + x.wanted + 1); }

// A well-formed reply that is not this try's answer: a late reply to a held tag, one reply fewer out. A
// reconnect probe takes an answer to an earlier probe as its own (every probe asks the same).
bool TakeStray(DevLink& dl, const Exchange& x, const uint8_t* rx, int got) {
    if (FamilyOf(x.type) == kTagBase)
        return false;
    const TagHold* h = ReleaseHold(dl, rx, got);
    if (!h || !x.probe || !h->probe || got != ReplySize(x))
        return false;
    if (x.wanted > 0)
        memcpy(x.reply, rx + HeaderSize(x.type), size_t(x.wanted));
    return true;
}

// Sends one try; false when the frame is too long to go (the try fails without a frame).
bool SendTry(DevLink& dl, Exchange& x) {
    if (x.n > kMaxFramePayload || x.wanted > kMaxFramePayload)
        return false;
    uint8_t frame[kMaxFramePayload + 10];
    const int len = BuildFrame(frame, x.type, x.tag, x.payload, x.n);
    x.sentAt = platform::UdpStampNow();
    platform::UdpSendTo(dl.sock, frame, size_t(len), dl.addr, kCommandPort);
    x.deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(T().recvTimeoutUs.load());
    return true;
}

enum class TryEnd { Answered, ProbeAnswered, Failed };

// Waits for the sent try's reply until its time-out. Every other datagram (a late or second reply to an
// earlier transfer, a corrupted one) is passed over and the wait goes on: ending the try would re-send a
// command the controller has already run. Datagrams that were waiting before the send are passed over by
// their arrival stamps, as a drain before the send would drop them (udp.h: what a step of the real-time
// clock does to that), unless they answer an earlier try of this transfer: its tag is nobody else's while
// a reply to it may come. ProbeAnswered: a probe took an earlier probe's answer, its own is still out.
TryEnd AwaitReply(DevLink& dl, const Exchange& x) {
    const uint32_t timeoutUs = T().recvTimeoutUs.load();
    uint8_t rx[kRxCapacity];
    for (bool first = true;; first = false) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(x.deadline - std::chrono::steady_clock::now());
        if (!first && left.count() <= 0)
            break;
        const uint32_t leftUs = uint32_t(std::max<int64_t>(left.count(), 0));
        int64_t arrivedNs = 0;
        const int got = ReceiveDatagram(dl, rx, sizeof rx, timeoutUs, leftUs, first, &arrivedNs);
        if (got == 0)
            break;
        const bool waitedBeforeSend = arrivedNs != 0 && arrivedNs < x.sentAt;
        if ((!waitedBeforeSend || x.retry) && ReplyAccept(rx, got, x.type, x.tag, x.reply, x.wanted))
            return TryEnd::Answered;
        if (TakeStray(dl, x, rx, got))
            return TryEnd::ProbeAnswered;
    }
    ReplyAccept(rx, 0, x.type, x.tag, x.reply, x.wanted); // traces the try's end without a reply
    return TryEnd::Failed;
}

// Opens the device's socket with everything the exchange relies on; a socket that cannot stamp arrivals
// is not kept, since stale replies are told apart by their stamps.
bool OpenDeviceSocket(DevLink& dl) {
    dl.sock = platform::UdpOpen();
    dl.recvPresetUs = 0;
    if (dl.sock != kNoSocket && !platform::UdpEnableArrivalStamps(dl.sock)) {
        platform::UdpClose(dl.sock);
        dl.sock = kNoSocket;
    }
    return dl.sock != kNoSocket && platform::UdpSetBroadcast(dl.sock);
}

// The reset after many failed tries re-creates this device's socket only, under its lock.
void ResetDeviceSocket(DevLink& dl) {
    TransportTrace("Transfer fail Serial reset!");
    platform::UdpClose(dl.sock);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    OpenDeviceSocket(dl);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// One transfer's arguments and outcome.
struct TransferCall {
    int d = 0;
    uint8_t type = 0;
    const uint8_t* payload = nullptr;
    int n = 0;
    uint8_t* reply = nullptr;
    int wanted = 0;
    bool probe = false; // from the reconnect thread, which sends nothing but probes
    Origin origin = Origin::Local;
    int16_t result = kErrTransport;
    // The first try, sent by the caller that held the device before, which handed it on with this try
    // under way (StartNextTransfer).
    Exchange x;
    bool begun = false;     // its tag chosen
    bool firstSent = false; // its first try sent
};

// Under the device lock: the transfer's tag and tries; false when the slot is not open (nothing to send)
// or, on a hand-over (mayWait false), when its tag would have to wait for late replies.
bool BeginTransfer(TransferCall& j, bool mayWait) {
    DevLink& dl = T().dev[j.d];
    if (!OpenableDevice(j.d) || !dl.found || dl.addr == 0 || dl.sock == kNoSocket)
        return false;
    Exchange& x = j.x;
    if (!ChooseTag(dl, j.d, j.type, mayWait, &x.tag))
        return false;
    j.origin = Origin::Transport;
    x.d = j.d;
    x.type = j.type;
    x.payload = j.payload;
    x.n = j.n;
    x.reply = j.reply;
    x.wanted = j.wanted;
    x.probe = j.probe;
    j.begun = true;
    return true;
}

// Under the device lock, in the caller's thread: one tag for every try, retries until an answer or the
// try budget is spent. Replies to tries left unanswered keep the tag held (HoldTag).
void RunTransfer(TransferCall& j) {
    if (!j.begun && !BeginTransfer(j, true))
        return;
    DevLink& dl = T().dev[j.d];
    Exchange& x = j.x;
    const uint32_t retries = T().retries.load();
    const uint32_t tries = dl.failed ? 1 : (retries == 0 ? 1 : retries);
    uint32_t outstanding = 0; // tries on this socket whose reply has not come
    for (uint32_t i = 1;; ++i) {
        x.retry = i > 1;
        const bool sent = (i == 1 && j.firstSent) || SendTry(dl, x);
        outstanding += sent ? 1 : 0;
        const TryEnd end = sent ? AwaitReply(dl, x) : TryEnd::Failed;
        if (end == TryEnd::Answered)
            --outstanding; // this try's reply or an earlier one's: either way one fewer is out
        if (end != TryEnd::Failed) {
            HoldTag(dl, j.type, x.tag, outstanding, x.probe);
            dl.failed = 0;
            j.result = 0;
            j.origin = Origin::Controller;
            return;
        }
        TransportTrace("Transfer fail , retry %u", i);
        if (i > kResetAfterTries) {
            ResetDeviceSocket(dl); // a new socket: replies to the old one can no longer come
            ReleaseHolds(dl);
            outstanding = 0;
        }
        if (i >= tries) {
            HoldTag(dl, j.type, x.tag, outstanding, x.probe);
            dl.failed = 1;
            return;
        }
        // A probe of a silent device may hold up to the whole retry count; unload does not wait for it.
        if (j.probe && T().probeAbort.load()) {
            HoldTag(dl, j.type, x.tag, outstanding, x.probe);
            return;
        }
    }
}

// Still holding the device after its own transfer: sends the next waiting caller's first try, so that
// the device answers while that caller wakes up; the release then hands the device to that caller, who
// goes on with its transfer from there. Nothing more is done for it: this caller returns at once, and a
// caller whose tag must wait for late replies is left to wait in its own thread.
void StartNextTransfer(DevLink& dl) {
    auto* next = static_cast<TransferCall*>(dl.lock.NextJob());
    if (next && BeginTransfer(*next, false))
        next->firstSent = SendTry(dl, next->x);
}

// The locked transfer, one per device at a time, in the caller's thread.
int16_t CmdFrameTransfer(int d, uint8_t type, const uint8_t* payload, int n, uint8_t* reply, int wanted,
                         Origin* origin) {
    *origin = Origin::Local;
    if (!ValidDevice(d))
        return kErrTransport;
    TransferCall call;
    call.d = d;
    call.type = type;
    call.payload = payload;
    call.n = n;
    call.reply = reply;
    call.wanted = wanted;
    call.probe = t_isReconnectThread;
    {
        DevLink& dl = T().dev[d];
        platform::CDeviceHold hold(dl.lock, &call);
        RunTransfer(call);
        StartNextTransfer(dl);
    }
    *origin = call.origin;
    return call.result;
}

bool LengthOk(int n) { return n >= 0 && n <= kMaxFramePayload; }

// Builds [word][handle low byte][args] and runs the locked transfer; returns the reply's status.
int16_t CmdWordTransfer(uint16_t handle, uint8_t type, uint16_t word, const void* args, int n, void* reply,
                        int wanted, Origin* origin) {
    *origin = Origin::Local;
    if (n < 0 || n > kMaxCommandArgs || wanted < 0 || wanted + 2 > kMaxFramePayload)
        return kErrArgs;
    uint8_t payload[kMaxFramePayload];
    payload[0] = uint8_t(word);
    payload[1] = uint8_t(word >> 8);
    payload[2] = uint8_t(handle);
    if (n > 0)
        memcpy(payload + 3, args, size_t(n));
    uint8_t rx[kMaxFramePayload];
    const int16_t r = CmdFrameTransfer(handle >> 8, type, payload, n + 3, rx, wanted + 2, origin);
    if (r != 0) {
        if (wanted > 0)
            memset(reply, 0, size_t(wanted));
        return r;
    }
    int16_t status;
    memcpy(&status, rx, 2);
    if (wanted > 0)
        memcpy(reply, rx + 2, size_t(wanted));
    return status;
}

int16_t AfterPrimitive(uint16_t handle, int16_t r, Origin origin) {
    if (origin != Origin::Local && r >= -9 && r <= -1)
        DevMarkLost(handle);
    return r;
}

int16_t NotConnected(void* reply, int wanted) {
    if (reply && wanted > 0 && wanted <= kMaxFramePayload)
        memset(reply, 0, size_t(wanted));
    return kErrTransport;
}

// User and raw frames: the caller's bytes are the payload; prefix status bytes lead the reply data.
int16_t UserFrameTransfer(uint16_t handle, uint8_t type, const void* data, int n, void* reply, int wanted,
                          int prefix) {
    if (!LengthOk(n) || wanted < 0 || wanted + prefix > kMaxFramePayload)
        return kErrArgs;
    if (!DevIsConnected(handle))
        return NotConnected(reply, wanted);
    uint8_t rx[kMaxFramePayload];
    Origin origin = Origin::Local;
    int16_t r = CmdFrameTransfer(handle >> 8, type, static_cast<const uint8_t*>(data), n, rx, wanted + prefix,
                                 &origin);
    if (r != 0) {
        if (wanted > 0)
            memset(reply, 0, size_t(wanted));
        return AfterPrimitive(handle, r, origin);
    }
    if (prefix > 0)
        memcpy(&r, rx, 2);
    if (wanted > 0)
        memcpy(reply, rx + prefix, size_t(wanted));
    return AfterPrimitive(handle, r, origin);
}

// ---- reconnect thread ---------------------------------------------------------------------------------

bool SleepUnlessStopped(std::chrono::milliseconds ms) {
    Transport& t = T();
    std::unique_lock<std::mutex> lock(t.rcMutex);
    return !t.rcWake.wait_for(lock, ms, [&] { return t.rcStop; });
}

void ReconnectThreadProc() {
    t_isReconnectThread = true;
    Transport& t = T();
    for (;;) {
        for (int d = 1; d <= kDeviceSlots; ++d) {
            uint16_t entry;
            {
                std::lock_guard<std::mutex> lock(t.rcMutex);
                if (t.rcStop)
                    break;
                entry = t.dev[d].reconnectEntry;
            }
            if (entry == 0)
                continue;
            const uint8_t args[2] = {0, 0};
            uint8_t reply[4];
            Origin origin = Origin::Local;
            if (CmdWordTransfer(entry, kFrameQuery, kCmdReconnectProbe, args, 2, reply, 4, &origin) == 0) {
                std::lock_guard<std::mutex> lock(t.rcMutex);
                t.dev[d].reconnectEntry = 0;
                t.dev[d].connected = 1;
            }
            if (!SleepUnlessStopped(std::chrono::milliseconds(20)))
                break;
        }
        // The queue is checked again under the lock: a device queued during the pass is never left behind.
        std::lock_guard<std::mutex> lock(t.rcMutex);
        bool queued = false;
        for (int d = 1; d <= kDeviceSlots; ++d)
            queued = queued || t.dev[d].reconnectEntry != 0;
        if (!queued || t.rcStop) {
            t.rcRunning = false;
            return;
        }
    }
}

// Called with rcMutex held.
int16_t ReconnectThreadStart() {
    Transport& t = T();
    if (t.rcThread.joinable())
        t.rcThread.join(); // the previous thread has ended: it cleared rcRunning and holds no lock
    try {
        t.rcRunning = true;
        t.rcThread = std::thread(ReconnectThreadProc);
    } catch (const std::system_error&) {
        t.rcRunning = false;
        return 2006;
    }
    return 0;
}

void ReconnectThreadStop() {
    Transport& t = T();
    {
        std::lock_guard<std::mutex> lock(t.rcMutex);
        t.rcStop = true;
    }
    t.probeAbort = true;
    t.rcWake.notify_all();
    if (t.rcThread.joinable())
        t.rcThread.join();
}

} // namespace

// ---- primitives ---------------------------------------------------------------------------------------------

bool ReplyAccept(const uint8_t* rx, int got, uint8_t type, uint32_t tag, uint8_t* reply, int wanted) {
    if (wanted < 0 || wanted > kMaxFramePayload)
        return false;
    const int hdr = HeaderSize(type);
    const int e = EvenUp(hdr + wanted + 1);
    if (got != e) {
        TransportTrace("Transfer Error: read data length is wrong!");
        TransportTrace("      Want:%d, Got:%d, cmdWait:%d ", e, got, wanted);
        return false;
    }
    if (!ReplyValid(rx, e, type, tag))
        return false;
    if (wanted > 0)
        memcpy(reply, rx + hdr, size_t(wanted));
    return true;
}

int16_t DevCmdQuery(uint16_t handle, uint16_t word, const void* args, int n, void* reply, int wanted) {
    if (!DevIsConnected(handle))
        return NotConnected(reply, wanted);
    Origin origin = Origin::Local;
    const uint8_t type = T().longTag.load() == 1 ? kFrameLong : kFrameQuery;
    const int16_t r = CmdWordTransfer(handle, type, word, args, n, reply, wanted, &origin);
    return AfterPrimitive(handle, r, origin);
}

int16_t DevCmdSend(uint16_t handle, uint16_t word, const void* args, int n) {
    if (!DevIsConnected(handle))
        return kErrTransport;
    Origin origin = Origin::Local;
    const uint8_t type = T().longTag.load() == 1 ? kFrameLong : kFramePost;
    const int16_t r = CmdWordTransfer(handle, type, word, args, n, nullptr, 0, &origin);
    return AfterPrimitive(handle, r, origin);
}

int16_t DevCmdUnsupported() { return -5; }

int16_t DevUserCmdRead(uint16_t handle, const void* data, int n, void* reply, int wanted) {
    return UserFrameTransfer(handle, kFrameUserRead, data, n, reply, wanted, 2);
}

int16_t DevUserCmdWrite(uint16_t handle, const void* data, int n) {
    return UserFrameTransfer(handle, kFrameUserWrite, data, n, nullptr, 0, 2);
}

int16_t DevUserCmd(uint16_t handle, const void* data, int n, void* reply, int wanted) {
    return UserFrameTransfer(handle, kFrameUser, data, n, reply, wanted, 0);
}

int16_t DevDataTransfer(uint16_t handle, const void* data, int n) {
    return UserFrameTransfer(handle, kFrameRaw, data, n, nullptr, 0, 0);
}

// ---- connection state -------------------------------------------------------------------------------------------

bool DevIsConnected(uint16_t handle) {
    const int d = handle >> 8;
    return ValidDevice(d) && T().dev[d].connected.load() != 0;
}

int16_t DevMarkConnected(int d) {
    if (!ValidDevice(d))
        return 1;
    Transport& t = T();
    bool queued;
    {
        std::lock_guard<std::mutex> lock(t.rcMutex);
        queued = t.dev[d].reconnectEntry != 0;
    }
    if (queued)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> lock(t.rcMutex);
    t.dev[d].reconnectEntry = 0;
    t.dev[d].connected = 1;
    return 0;
}

int16_t DevMarkLost(uint16_t handle) {
    const int d = handle >> 8;
    if (!ValidDevice(d))
        return 1;
    Transport& t = T();
    std::lock_guard<std::mutex> lock(t.rcMutex);
    if (t.dev[d].reconnectEntry != 0 || t.detached)
        return 0;
    t.dev[d].connected = 0; // lost before queued, so the thread never sees a queued device still connected
    t.dev[d].reconnectEntry = uint16_t(handle & 0xFF00);
    if (!t.rcRunning) {
        t.rcStop = false;
        if (ReconnectThreadStart() != 0) {
            t.dev[d].connected = 1;
            return 2006;
        }
    }
    return 0;
}

// ---- device table interface -------------------------------------------------------------------------------------

void TransportSetTarget(int d, bool found, uint32_t addr) {
    if (!ValidDevice(d))
        return;
    DevLink& dl = T().dev[d];
    platform::CDeviceHold hold(dl.lock);
    dl.found = found;
    dl.addr = addr;
}

// Under the lock: a search may run while another thread's transfer on the device takes its tag.
void TransportResetTags(int d) {
    if (!ValidDevice(d))
        return;
    DevLink& dl = T().dev[d];
    platform::CDeviceHold hold(dl.lock);
    dl.tagA = dl.tagB = dl.tagD = dl.tagE = 0;
}

void SetTagBase(uint16_t base) { T().tagBase = base; }
void SetHoldLostAge(uint32_t ms) { T().holdLostNs = int64_t(ms) * 1'000'000; }
uint16_t GetTagBase() { return T().tagBase; }

// ---- settings ---------------------------------------------------------------------------------------------------

void CommParaStore(uint32_t recvTimeoutUs, uint32_t retries) {
    T().recvTimeoutUs = recvTimeoutUs;
    T().retries = retries;
}

void TransportTraceEnable(bool on) { T().trace = on; }
bool TransportTraceOn() { return T().trace; }

void TransportTrace(const char* format, ...) {
    if (!T().trace.load(std::memory_order_relaxed))
        return;
    char text[4096 + 3];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, 4096, format, ap);
    va_end(ap);
    n = n < 0 ? 0 : (n > 4095 ? 4095 : n);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    text[n++] = '\r';
    text[n++] = '\n';
    text[n] = 0;
    platform::DebugOutput(text);
}

void SetLongTagMode(uint16_t v) { T().longTag = v; }
uint16_t GetLongTagMode() { return T().longTag; }
void SetProtocolLevel(uint32_t v) { T().level = v; }
uint32_t GetProtocolLevel() { return T().level; }
bool NetworkFailed() { return T().netFailed; }

// ---- lifetime ---------------------------------------------------------------------------------------------------

void TransportOpen() {
    Transport& t = T();
    bool ok = true;
    for (int d = 1; d <= kDeviceSlots; ++d)
        ok = OpenDeviceSocket(t.dev[d]) && ok;
    t.netFailed = !ok;
}

// Replaces the transport by a fresh one, so that nothing it holds (targets, tags, connection states,
// settings) outlives the reset; the old one's thread is joined and its sockets closed first.
void TransportReset() {
    ReconnectThreadStop();
    Transport* old = TransportSlot();
    for (DevLink& dl : old->dev)
        platform::UdpClose(dl.sock);
    TransportSlot() = new Transport;
    delete old;
    TransportOpen();
}

// The link's part of the library unload, in a safe order: the reconnect thread is joined before the
// sockets it uses are closed.
void LibDetach() {
    Transport& t = T();
    {
        std::lock_guard<std::mutex> lock(t.rcMutex);
        if (t.detached)
            return;
        t.detached = true;
    }
    ReconnectThreadStop();
    for (int d = 1; d <= kDeviceSlots; ++d) {
        t.dev[d].lock.Lock();
        platform::UdpClose(t.dev[d].sock);
        t.dev[d].lock.Unlock();
    }
    CmdLogClose();
}

void TransportRelease() {
    delete TransportSlot();
    TransportSlot() = nullptr;
}

} // namespace vyl

// ---- exports --------------------------------------------------------------------------------------------------------

VYL_API int16_t VYL_SetCommPara(uint16_t handle, uint32_t recvTimeoutUs, uint32_t retries) {
    VYL_LOG("VYL_SetCommPara(0x%X,%d,%d) = 0\r\n", handle, int(recvTimeoutUs), int(retries));
    vyl::CommParaStore(recvTimeoutUs, retries);
    return 0;
}

VYL_API int16_t VYL_SetDebugErrorEn(uint16_t, uint16_t enable) {
    vyl::TransportTraceEnable(enable != 0);
    return 0;
}
