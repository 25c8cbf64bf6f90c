// A UDP relay for tests: it stands between the library and an emulated controller on the command port
// and makes the network faults of a real path (loss, duplication, reordering, delay and jitter, late
// replies, bit flips, a dead link) in each direction, from a seeded generator so that a run repeats.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace relay {

// The faults of one direction; rates are probabilities per datagram.
struct PathFaults {
    double loss = 0;
    double duplicate = 0; // a second copy, delayed on its own
    double reorder = 0;   // held reorderMs longer, so that later datagrams overtake it
    double corrupt = 0;   // one bit flipped
    int delayMs = 0;
    int jitterMs = 0; // up to this much more delay, uniform
    int reorderMs = 3;
    // Late replies: held until the next request carrying the same tag has passed on (the reply then
    // meets the transfer that reuses its tag), at most lateMaxMs.
    double late = 0;
    int lateMaxMs = 0;
};

class CUdpRelay {
public:
    // Listens on listenIp at port and passes what it gets on to targetIp at the same port.
    CUdpRelay(std::string listenIp, std::string targetIp, uint16_t port, uint32_t seed = 1);
    ~CUdpRelay();
    CUdpRelay(const CUdpRelay&) = delete;
    CUdpRelay& operator=(const CUdpRelay&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    void SetRequests(const PathFaults& f);               // library -> controller
    void SetReplies(const PathFaults& f);                // controller -> library
    void SetDown(bool down);                             // every datagram lost, both ways
    uint32_t ListenAddr() const { return m_listenAddr; } // IPv4, network order
    size_t Forwarded() const { return m_forwarded; }

private:
    struct Held {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        bool toTarget;
        bool byTag;       // late: also released by another request of the same tag
        uint32_t tag = 0; // with its frame form
        bool longForm = false;
        std::vector<uint8_t> request; // the request it answers: its own retries do not release it
    };

    void Run();
    void OnDatagram(int from, bool toTarget);
    void Schedule(std::vector<uint8_t> bytes, bool toTarget, const PathFaults& f);
    void ReleaseTag(const std::vector<uint8_t>& request);
    void SendDue();
    void Send(const std::vector<uint8_t>& bytes, bool toTarget);
    double Draw();
    int Jitter(int maxMs);

    std::string m_listenIp, m_targetIp;
    uint16_t m_port;
    uint32_t m_listenAddr = 0, m_targetAddr = 0;
    int m_listen = -1, m_upstream = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    std::mutex m_mutex; // guards everything below
    std::mt19937 m_rng;
    PathFaults m_requests, m_replies;
    bool m_down = false;
    uint32_t m_clientAddr = 0;
    uint16_t m_clientPort = 0;
    std::vector<Held> m_held;
    bool m_lastLongForm = false;        // the form of the last request, which its reply shares
    std::vector<uint8_t> m_lastRequest; // the request the next reply answers
    std::atomic<size_t> m_forwarded{0};
};

} // namespace relay
