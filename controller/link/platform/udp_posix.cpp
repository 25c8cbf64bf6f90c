// POSIX implementation of the link's UDP sockets.
#include "udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vyl::platform {

namespace {
// The port is converted to network order here; addr already is in that order and is stored
// unchanged.
sockaddr_in MakeAddr(uint32_t addr, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    return sa;
}

} // namespace

Socket UdpOpen() {
    Socket s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return s < 0 ? kNoSocket : s;
}

// Resets the caller's handle, so a second call does nothing and cannot close a descriptor number
// that has since been reused.
void UdpClose(Socket& s) {
    if (s != kNoSocket)
        close(s);
    s = kNoSocket;
}

bool UdpSetBroadcast(Socket s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

// Port 0 lets the system choose a free port, which UdpLocalPort then reports.
bool UdpBind(Socket s, uint32_t addr, uint16_t port) {
    sockaddr_in sa = MakeAddr(addr, port);
    return bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

// True means the system accepted the whole datagram, not that it reached the device.
bool UdpSendTo(Socket s, const void* data, size_t n, uint32_t addr, uint16_t port) {
    sockaddr_in sa = MakeAddr(addr, port);
    return sendto(s, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == (ssize_t)n;
}

namespace {

// ppoll keeps a time-out exact to the microsecond (a socket receive time-out would round it up to the
// scheduler tick).
bool WaitReadable(Socket s, uint32_t timeoutUs) {
    pollfd pfd{s, POLLIN, 0};
    // Splits microseconds into seconds and nanoseconds: 1,500,000 becomes 1 s and 500,000,000 ns.
    timespec ts{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
    int ready;
    do {
        ready = ppoll(&pfd, 1, &ts, nullptr);
    } while (ready < 0 && errno == EINTR);
    // A pending socket error also counts as ready; the receive that follows then fails and its
    // caller returns 0.
    return ready > 0;
}

// Used only for elapsed time, so a step of the real-time clock cannot stretch or shorten a wait.
int64_t MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// One receive; the arrival stamp from its control data, 0 when there is none.
ssize_t RecvStamped(Socket s, void* buf, size_t cap, int flags, int64_t* arrivedNs) {
    iovec iov{buf, cap};
    // Room for one timespec message, aligned because the CMSG macros read the headers in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    *arrivedNs = 0;
    const ssize_t got = recvmsg(s, &msg, flags);
    if (got <= 0)
        return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts{};
            // Copied bytewise because CMSG_DATA is not guaranteed to be aligned for a timespec.
            memcpy(&ts, CMSG_DATA(c), sizeof ts);
            *arrivedNs = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        }
    }
    return got;
}

} // namespace

// One wait, then one non-blocking receive takes the datagram.
int UdpRecvTimed(Socket s, void* buf, size_t cap, uint32_t timeoutUs, uint32_t* fromAddr) {
    if (!WaitReadable(s, timeoutUs))
        return 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // Readiness is no promise: Linux may drop a datagram with a bad checksum after reporting it.
    // MSG_DONTWAIT keeps the call from blocking past the time-out then. An empty datagram returns
    // 0 too, just like a time-out.
    const ssize_t got = recvfrom(s, buf, cap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (got <= 0)
        return 0;
    if (fromAddr)
        *fromAddr = from.sin_addr.s_addr;
    return static_cast<int>(got);
}

bool UdpSetRecvTimeout(Socket s, uint32_t us) {
    timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
    return setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// The coarse clock advances by the scheduler tick, the unit of a socket's own receive time-out.
uint32_t UdpTimeoutTick() {
    // Worked out once, on the first call. A 4 ms tick gives 4,000,000 / 1000 + 1 = 4001 µs; the
    // extra 1 covers what the division cuts off.
    static const uint32_t tick = [] {
        timespec res{};
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0 || res.tv_sec > 0)
            return uint32_t(10000);
        return uint32_t(res.tv_nsec / 1000 + 1);
    }();
    return tick;
}

// The system stamps datagrams with its real-time clock.
bool UdpEnableArrivalStamps(Socket s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

int64_t UdpStampNow() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A positive result is the datagram's size. Without socketWaits a time-out leaves *arrivedNs
// unwritten, so read it only after a positive result.
int UdpRecvStamped(Socket s, void* buf, size_t cap, uint32_t timeoutUs, bool socketWaits,
                   int64_t* arrivedNs) {
    uint32_t left = timeoutUs;
    if (socketWaits) {
        const int64_t t0 = MonotonicUs();
        // Flags 0 means this blocks for as long as the socket allows, so UdpSetRecvTimeout must
        // have set a nonzero limit first. A time-out, a signal or an empty datagram all fall
        // through to the exact wait.
        const ssize_t got = RecvStamped(s, buf, cap, 0, arrivedNs);
        if (got > 0)
            return static_cast<int>(got);
        const int64_t spent = MonotonicUs() - t0;
        // Checked before the subtraction, which would otherwise go negative and wrap to a huge
        // unsigned wait. With timeoutUs 5000 and 3000 spent, 2000 µs are left.
        if (spent >= int64_t(timeoutUs))
            return 0;
        left = uint32_t(int64_t(timeoutUs) - spent);
    }
    if (!WaitReadable(s, left))
        return 0;
    const ssize_t got = RecvStamped(s, buf, cap, MSG_DONTWAIT, arrivedNs);
    return got > 0 ? static_cast<int>(got) : 0;
}

// Returns 0 on failure, and also for a socket that has no port yet.
uint16_t UdpLocalPort(Socket s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

std::string Ipv4Text(uint32_t addr) {
    in_addr a{};
    a.s_addr = addr;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

} // namespace vyl::platform
