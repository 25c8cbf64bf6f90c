// POSIX implementation of the link's UDP sockets.
#include "udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <ctime>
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

} // namespace

Socket UdpOpen() {
    Socket s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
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

// ppoll keeps the time-out exact to the microsecond (a socket receive time-out would round it up to the
// scheduler tick), then one non-blocking receive takes the datagram.
int UdpRecvTimed(Socket s, void* buf, size_t cap, uint32_t timeoutUs, uint32_t* fromAddr) {
    pollfd pfd{s, POLLIN, 0};
    timespec ts{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
    int ready;
    do {
        ready = ppoll(&pfd, 1, &ts, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t got = recvfrom(s, buf, cap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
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
