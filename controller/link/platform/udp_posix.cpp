// POSIX implementation of the link's UDP sockets.
#include "udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vyl::platform {

namespace {
sockaddr_in MakeAddr(uint32_t addr, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    return sa;
}

// The receive time-out is cached per socket so that the common case costs one recvfrom only.
constexpr int kMaxFd = 4096;
uint32_t g_rcvTimeoutUs[kMaxFd];

bool SetRecvTimeout(Socket s, uint32_t us) {
    if (s >= 0 && s < kMaxFd && g_rcvTimeoutUs[s] == us)
        return true;
    timeval tv{};
    tv.tv_sec = us / 1000000;
    tv.tv_usec = us % 1000000;
    if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return false;
    if (s >= 0 && s < kMaxFd)
        g_rcvTimeoutUs[s] = us;
    return true;
}
} // namespace

Socket UdpOpen() {
    Socket s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s >= 0 && s < kMaxFd)
        g_rcvTimeoutUs[s] = 0; // 0 = none set yet (blocking)
    return s < 0 ? kNoSocket : s;
}

void UdpClose(Socket& s) {
    if (s != kNoSocket)
        close(s);
    s = kNoSocket;
}

bool UdpSetBroadcast(Socket s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool UdpBind(Socket s, uint32_t addr, uint16_t port) {
    sockaddr_in sa = MakeAddr(addr, port);
    return bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool UdpSendTo(Socket s, const void* data, size_t n, uint32_t addr, uint16_t port) {
    sockaddr_in sa = MakeAddr(addr, port);
    return sendto(s, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == (ssize_t)n;
}

int UdpRecvTimed(Socket s, void* buf, size_t cap, uint32_t timeoutUs, uint32_t* fromAddr) {
    int flags = 0;
    if (timeoutUs == 0)
        flags = MSG_DONTWAIT; // a zero time-out polls
    else if (!SetRecvTimeout(s, timeoutUs))
        return 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t got;
    do {
        got = recvfrom(s, buf, cap, flags, reinterpret_cast<sockaddr*>(&from), &len);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0;
    if (fromAddr)
        *fromAddr = from.sin_addr.s_addr;
    return static_cast<int>(got);
}

void UdpDrain(Socket s) {
    unsigned char scratch[1500];
    while (recv(s, scratch, sizeof scratch, MSG_DONTWAIT) >= 0) {
    }
}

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
