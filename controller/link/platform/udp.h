// UDP sockets for the controller link: the only place the library touches the socket API.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyl::platform {

using Socket = int;
constexpr Socket kNoSocket = -1;

// Addresses are IPv4 in network byte order, ports in host order.
Socket UdpOpen();
void UdpClose(Socket& s);
bool UdpSetBroadcast(Socket s);
bool UdpBind(Socket s, uint32_t addr, uint16_t port);
bool UdpSendTo(Socket s, const void* data, size_t n, uint32_t addr, uint16_t port);
// Waits at most timeoutUs for one datagram; returns its size, 0 on time-out or error.
int UdpRecvTimed(Socket s, void* buf, size_t cap, uint32_t timeoutUs, uint32_t* fromAddr = nullptr);
// The time-out the socket itself gives a blocking receive, µs (0: none). The system rounds it up to its
// clock tick (UdpTimeoutTick).
bool UdpSetRecvTimeout(Socket s, uint32_t us);
uint32_t UdpTimeoutTick();
// Arrival stamps: the system notes when each datagram reached the host, on the clock of UdpStampNow (ns),
// which reads it without a system call. That is the real-time clock (the only one the system stamps
// with), so a step of it between a send and its reply shifts the two apart: stepped back, the reply
// looks older than the send and is passed over, and that try fails and is retried; stepped back between
// a stale datagram's arrival and a send, the stale one looks new and only the reply checks (tag, type,
// size, sum) keep it from being taken, as they did before stamps. A step forward changes nothing.
bool UdpEnableArrivalStamps(Socket s);
int64_t UdpStampNow();
// As UdpRecvTimed, and when the datagram arrived (0: the socket gave no stamp). With socketWaits (the
// socket's own receive time-out set below timeoutUs) the wait is one blocking receive, the only system
// call while the datagram comes in time; if the socket's time-out ends it early, an exact wait for what is
// left of timeoutUs.
int UdpRecvStamped(Socket s, void* buf, size_t cap, uint32_t timeoutUs, bool socketWaits, int64_t* arrivedNs);
uint16_t UdpLocalPort(Socket s);
std::string Ipv4Text(uint32_t addr);

} // namespace vyl::platform
