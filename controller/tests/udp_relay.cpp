// The test relay: one thread polls the listening socket, the socket towards the controller and a wake-up
// pipe, and sends held datagrams when they fall due.
#include "udp_relay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relay {

namespace {

using Clock = std::chrono::steady_clock;

// Returns a bound non-blocking socket, or -1 with nothing left open. addr is in network order, as
// inet_pton leaves it, while port is in host order; port 0 lets the kernel pick a free one.
int OpenUdp(uint32_t addr, uint16_t port, std::string* error) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (s < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (error)
            *error = std::string("bind: ") + strerror(errno);
        close(s);
        return -1;
    }
    return s;
}

bool LongForm(uint8_t type) {
    return type == 10 || type == 11;
}

// The tag field of a frame in the given form; requests and replies keep it at the same place.
uint32_t TagOf(const std::vector<uint8_t>& f, bool longForm) {
    // The long form holds four bytes, lowest first: 78 56 34 12 after the type byte reads as
    // 0x12345678. The short form has a single byte, and a frame too short for its form yields 0.
    if (longForm)
        return f.size() >= 5
                   ? uint32_t(f[1]) | uint32_t(f[2]) << 8 | uint32_t(f[3]) << 16 | uint32_t(f[4]) << 24
                   : 0;
    return f.size() >= 2 ? f[1] : 0;
}

} // namespace

CUdpRelay::CUdpRelay(std::string listenIp, std::string targetIp, uint16_t port, uint32_t seed)
    : m_listenIp(std::move(listenIp)), m_targetIp(std::move(targetIp)), m_port(port), m_rng(seed) {}

CUdpRelay::~CUdpRelay() {
    Stop();
}

bool CUdpRelay::Start(std::string* error) {
    if (inet_pton(AF_INET, m_listenIp.c_str(), &m_listenAddr) != 1 ||
        inet_pton(AF_INET, m_targetIp.c_str(), &m_targetAddr) != 1) {
        if (error)
            *error = "bad address";
        return false;
    }
    // The thread starts last, so it reads addresses and descriptors that no longer change while it
    // runs. The upstream socket takes any free port, since the controller answers to whatever port
    // a request came from.
    m_listen = OpenUdp(m_listenAddr, m_port, error);
    m_upstream = OpenUdp(m_listenAddr, 0, error);
    if (m_listen < 0 || m_upstream < 0 || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // No thread exists yet, so this only closes whichever descriptors were opened.
        Stop();
        return false;
    }
    m_thread = std::thread(&CUdpRelay::Run, this);
    return true;
}

void CUdpRelay::Stop() {
    if (m_thread.joinable()) {
        const char quit = 'q';
        // Run may be blocked in poll with no timeout; the byte makes the pipe readable and so ends
        // the loop.
        ssize_t ignored = write(m_wake[1], &quit, 1);
        (void)ignored;
        m_thread.join();
    }
    // Closing waits until the thread is joined, because Run polls these descriptors. Setting them
    // to -1 makes a second Stop, such as the destructor's, harmless.
    for (int* fd : {&m_listen, &m_upstream, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void CUdpRelay::SetRequests(const PathFaults& f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests = f;
}

void CUdpRelay::SetReplies(const PathFaults& f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies = f;
}

void CUdpRelay::SetDown(bool down) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_down = down;
    if (down)
        m_held.clear(); // a dead link loses what it was carrying
}

void CUdpRelay::Run() {
    for (;;) {
        // With nothing held, -1 lets poll sleep until a socket or the pipe has input.
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            for (const Held& h : m_held) {
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(h.due - now).count();
                // Rounds up, so that poll does not wake just before the datagram is due and spin:
                // 1500 us left gives 2 ms, not 1.
                const int wait = us <= 0 ? 0 : int((us + 999) / 1000);
                timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
            }
        }
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {m_upstream, POLLIN, 0}};
        // After an interrupted poll the revents fields are still zero, so the pass goes straight
        // on to SendDue.
        if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            return;
        if (fds[1].revents & POLLIN)
            OnDatagram(m_listen, true);
        if (fds[2].revents & POLLIN)
            OnDatagram(m_upstream, false);
        SendDue();
    }
}

void CUdpRelay::OnDatagram(int from, bool toTarget) {
    // Drains the socket until recvfrom fails, which on a non-blocking socket is how an empty queue
    // shows.
    for (;;) {
        uint8_t buf[2048];
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        const ssize_t n = recvfrom(from, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0)
            return;
        std::vector<uint8_t> bytes(buf, buf + n);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replies go to whoever sent the latest request. The sender is noted even while the link
        // is down.
        if (toTarget) {
            m_clientAddr = sa.sin_addr.s_addr;
            m_clientPort = ntohs(sa.sin_port);
        }
        if (m_down)
            continue;
        Schedule(std::move(bytes), toTarget, toTarget ? m_requests : m_replies);
    }
}

double CUdpRelay::Draw() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
}

// The range includes maxMs; zero or less gives 0 without drawing from the generator.
int CUdpRelay::Jitter(int maxMs) {
    return maxMs > 0 ? std::uniform_int_distribution<int>(0, maxMs)(m_rng) : 0;
}

// Called with m_mutex held.
void CUdpRelay::Schedule(std::vector<uint8_t> bytes, bool toTarget, const PathFaults& f) {
    if (bytes.empty() || Draw() < f.loss)
        return;
    // The flip comes before the copies are made, so a duplicate carries the same damage. Bit 13,
    // for example, is mask 0x20 in byte 1.
    if (Draw() < f.corrupt) {
        const size_t bit = std::uniform_int_distribution<size_t>(0, bytes.size() * 8 - 1)(m_rng);
        bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
    }
    const int copies = Draw() < f.duplicate ? 2 : 1;
    const auto now = Clock::now();
    for (int c = 0; c < copies; ++c) {
        // Each copy draws its own jitter: with delayMs 10 and jitterMs 5 it falls due 10 to 15 ms
        // from now.
        Held h{now + std::chrono::milliseconds(f.delayMs + Jitter(f.jitterMs)),
               bytes,
               toTarget,
               false,
               0,
               false,
               {}};
        if (Draw() < f.reorder)
            h.due += std::chrono::milliseconds(f.reorderMs);
        // A late reply drops the delay and reorder time worked out above and waits for lateMaxMs
        // unless ReleaseTag frees it sooner. Its tag is read in the form of the last request.
        if (!toTarget && Draw() < f.late) {
            h.byTag = true;
            h.longForm = m_lastLongForm;
            h.tag = TagOf(bytes, h.longForm);
            h.request = m_lastRequest;
            h.due = now + std::chrono::milliseconds(f.lateMaxMs);
        }
        m_held.push_back(std::move(h));
    }
    // Reached only by requests that were not lost, so a reply is never paired with a request
    // dropped here.
    if (toTarget) {
        m_lastLongForm = LongForm(bytes[0]);
        m_lastRequest = bytes;
    }
}

// Called with m_mutex held, for a request about to leave: a late reply to an earlier transfer with the
// same tag goes out first.
void CUdpRelay::ReleaseTag(const std::vector<uint8_t>& request) {
    // Reading the first byte is sound because Schedule never holds an empty datagram.
    const bool longForm = LongForm(request[0]);
    const uint32_t tag = TagOf(request, longForm);
    // The earliest possible time makes the reply due at once and sorts it to the front. A retry
    // has the same bytes as the stored request and so leaves the reply held.
    for (Held& h : m_held)
        if (h.byTag && h.longForm == longForm && h.tag == tag && h.request != request)
            h.due = Clock::time_point::min();
}

void CUdpRelay::SendDue() {
    std::vector<Held> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = Clock::now();
        // Must run before the sort, since it changes due times. Only replies carry byTag, so the
        // requests being walked keep theirs.
        for (size_t i = 0; i < m_held.size(); ++i)
            if (m_held[i].toTarget && m_held[i].due <= now)
                ReleaseTag(m_held[i].bytes);
        // Puts everything due in one run at the front; being stable, it keeps arrival order among
        // equal times.
        std::stable_sort(m_held.begin(), m_held.end(),
                         [](const Held& a, const Held& b) { return a.due < b.due; });
        auto it = m_held.begin();
        while (it != m_held.end() && it->due <= now)
            ++it;
        // The due datagrams are moved out so that sending happens after the lock is released: Send
        // takes m_mutex itself and would deadlock otherwise.
        due.assign(std::make_move_iterator(m_held.begin()), std::make_move_iterator(it));
        m_held.erase(m_held.begin(), it);
    }
    // A late reply released by a request leaves before it, so that it meets the transfer that reuses its tag.
    for (const Held& h : due)
        if (!h.toTarget)
            Send(h.bytes, false);
    for (const Held& h : due)
        if (h.toTarget)
            Send(h.bytes, true);
}

void CUdpRelay::Send(const std::vector<uint8_t>& bytes, bool toTarget) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        to.sin_addr.s_addr = toTarget ? m_targetAddr : m_clientAddr;
        to.sin_port = htons(toTarget ? m_port : m_clientPort);
    }
    // The client port stays 0 until a first request arrives, so a reply before that has nowhere to
    // go.
    if (to.sin_port == 0)
        return;
    // Replies leave from the listening socket, so the client sees them come from the address and
    // port it sent to.
    sendto(toTarget ? m_upstream : m_listen, bytes.data(), bytes.size(), MSG_NOSIGNAL,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
    ++m_forwarded;
}

} // namespace relay
