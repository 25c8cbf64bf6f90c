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
// Discards every datagram already waiting on the socket.
void UdpDrain(Socket s);
uint16_t UdpLocalPort(Socket s);
std::string Ipv4Text(uint32_t addr);

} // namespace vyl::platform
