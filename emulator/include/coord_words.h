// Coordinated-motion words of the emulated controller: what each coordinate system was configured with,
// its segment buffer, and the last segment records it received by command 2003, kept for tests.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace emu {

class CControllerEmulator;

using SegmentBytes = std::array<uint8_t, 144>;

// The controller's segment buffer, in records. Records wait in it from their command 2003 until the crd is
// started; a started crd runs what waits, and each record arriving while it stays started, at once.
constexpr uint32_t kSegmentBufferRecords = 4096;
// The test record keeps this many of the last records (and of the last frames' record counts).
constexpr size_t kRecordedSegments = 4096;

// The last N values pushed, in one allocation made when the first arrives; nothing moves as it wraps.
template <typename T, size_t N> class LastValues {
public:
    void Push(const T& v) {
        if (m_items.capacity() < N)
            m_items.reserve(N);
        if (m_items.size() < N)
            m_items.push_back(v);
        else
            m_items[m_count % N] = v;
        ++m_count;
    }
    std::vector<T> Oldest() const { // oldest first
        if (m_items.size() < N)
            return m_items;
        const auto mid = m_items.begin() + long(m_count % N);
        std::vector<T> out(mid, m_items.end());
        out.insert(out.end(), m_items.begin(), mid);
        return out;
    }

private:
    std::vector<T> m_items;
    size_t m_count = 0;
};

// What the segment buffer of one crd answers: a few numbers, whatever the stream's length.
struct SegmentBuffer {
    uint32_t used = 0;                 // records waiting to run
    uint32_t received = 0;             // records received since the last clear
    uint32_t lastSegNo = 0;            // segment number of the last record received
    std::array<int32_t, 4> pathEnd{};  // end position of the last record that moves the path
    bool running = false;              // started and not stopped since

    uint32_t Free() const { return kSegmentBufferRecords - used; }
};

// One coordinate system (crd 1 or 2) as the emulated controller sees it.
struct CoordCrd {
    std::array<uint8_t, 24> config{}; // TCrdConfig
    std::array<uint8_t, 40> para{};   // TCrdPara
    std::array<uint8_t, 40> ext{};    // TCrdExtPara
    std::array<uint8_t, 56> arcSec{}; // TArcSecSetting
    uint16_t shortLine = 0;
    SegmentBuffer buffer;
    int ends = 0;   // command 99 received
    int clears = 0; // command 96 received
};

// Per-emulator state of the family (an extension of CControllerEmulator).
class CoordWords {
public:
    CoordWords();
    CoordCrd Crd(int crd) const; // a copy; crd 1..2
    void SetConfig(int crd, const std::array<uint8_t, 24>& config);
    void SetPara(int crd, const std::array<uint8_t, 40>& para);
    // The last records received by command 2003 and the record count of each of the last frames, oldest
    // first, at most kRecordedSegments of each.
    std::vector<SegmentBytes> Recorded(int crd) const;
    std::vector<size_t> FrameSizes(int crd) const;
    // Start (true) or stop (false) of the crd's motion: a started crd runs what its buffer holds.
    void SetRunning(int crd, bool running);

    // Used by the word handlers.
    CoordCrd* Find(int crd) { return crd == 1 || crd == 2 ? &m_crd[crd - 1] : nullptr; }
    std::mutex& Mutex() const { return m_mutex; }
    // Takes a frame's records into the buffer; false (nothing taken) when they do not fit.
    bool Receive(int crd, const uint8_t* records, size_t count);

private:
    struct Record {
        LastValues<SegmentBytes, kRecordedSegments> segments;
        LastValues<size_t, kRecordedSegments> frames;
    };
    mutable std::mutex m_mutex;
    CoordCrd m_crd[2];
    Record m_record[2];
};

CoordWords& Coord(CControllerEmulator& emulator);

} // namespace emu
