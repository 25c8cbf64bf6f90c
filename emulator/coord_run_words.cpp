// Coordinated-motion command words beyond configuration and the segment stream: start (which runs what the
// segment buffer holds), stop and status, the buffer counters and positions of the segment buffer, override, offsets, SCARA,
// fly-follow, the XYZA transform parameters and the double-head parameters of the generic channel.
#include "coord_run_words.h"

#include "controller_emulator.h"
#include "coord_words.h"
#include "device_words.h"

#include <cstring>

namespace emu {

namespace {

constexpr int16_t kStatusBadArgs = 1246;

// Words sent to the device rather than to one of its two crds are acknowledged like the words the
// emulator does not model: status 0, zeroed reply data.
CommandHandler CrdOnly(CommandHandler h) {
    return [h](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        return c.handle == 1 || c.handle == 2 ? h(c, reply) : int16_t(0);
    };
}

void On(CControllerEmulator& e, uint16_t word, CommandHandler h) {
    e.SetHandler(word, CrdOnly(std::move(h)));
}

template <typename T> void PutLE(std::vector<uint8_t>& out, size_t at, T v) {
    memcpy(out.data() + at, &v, sizeof v);
}

// A setter of exactly N bytes kept per crd, and its getter.
template <size_t N> CommandHandler Store(CoordRunWords& w, std::array<uint8_t, N> CoordRunCrd::*field) {
    return [&w, field](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd || c.n != N)
            return kStatusBadArgs;
        memcpy((crd->*field).data(), c.args, N);
        return 0;
    };
}

template <size_t N> CommandHandler Load(CoordRunWords& w, std::array<uint8_t, N> CoordRunCrd::*field) {
    return [&w, field](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd)
            return kStatusBadArgs;
        reply.assign((crd->*field).begin(), (crd->*field).end());
        return 0;
    };
}

CommandHandler Count(CoordRunWords& w, int CoordRunCrd::*counter) {
    return [&w, counter](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd)
            return kStatusBadArgs;
        ++(crd->*counter);
        return 0;
    };
}

// [count u16] -> count positions: where the received path ends; axes past the crd's four read 0.
CommandHandler Positions(CControllerEmulator& e, int16_t badCount) {
    return [&e, badCount](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        uint16_t count = 0;
        if (c.n != 2 || (memcpy(&count, c.args, 2), count < 1 || count > 16))
            return badCount;
        const std::array<int32_t, 4> end = Coord(e).Crd(c.handle).buffer.pathEnd;
        reply.assign(4u * count, 0);
        for (size_t i = 0; i < count && i < 4; ++i)
            PutLE(reply, 4 * i, end[i]);
        return 0;
    };
}

// A u32 of the segment buffer: records used, free, received, or the last segment number.
CommandHandler BufferValue(CControllerEmulator& e, uint32_t (*value)(const SegmentBuffer&)) {
    return [&e, value](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        if (c.handle != 1 && c.handle != 2)
            return kStatusBadArgs;
        reply.assign(4, 0);
        PutLE(reply, 0, value(Coord(e).Crd(c.handle).buffer));
        return 0;
    };
}

uint32_t Used(const SegmentBuffer& b) {
    return b.used;
}
uint32_t Free(const SegmentBuffer& b) {
    return b.Free();
}
uint32_t Received(const SegmentBuffer& b) {
    return b.received;
}
uint32_t LastSegNo(const SegmentBuffer& b) {
    return b.lastSegNo;
}

// [count u16][count i32], count 1..4.
int16_t Offsets(CoordRunWords& w, const Command& c) {
    uint16_t count = 0;
    if (c.n < 2 || (memcpy(&count, c.args, 2), count < 1 || count > 4) || c.n != 2 + 4u * count)
        return 22;
    std::lock_guard<std::mutex> lock(w.Mutex());
    CoordRunCrd* crd = w.Find(c.handle);
    if (!crd)
        return kStatusBadArgs;
    crd->offset.assign(count, 0);
    memcpy(crd->offset.data(), c.args + 2, 4u * count);
    return 0;
}

// A start or stop word: counted, and the crd's segment buffer runs or holds what it is given.
CommandHandler StartStop(CControllerEmulator& e, CoordRunWords& w, int CoordRunCrd::*counter, bool running) {
    return [&e, running, count = Count(w, counter)](const Command& c, std::vector<uint8_t>& reply) {
        const int16_t r = count(c, reply);
        if (r == 0)
            Coord(e).SetRunning(c.handle, running);
        return r;
    };
}

void InstallStartStop(CControllerEmulator& e, CoordRunWords& w) {
    On(e, 82, Count(w, &CoordRunCrd::deletes));
    On(e, 87, StartStop(e, w, &CoordRunCrd::starts, true));
    On(e, 88, StartStop(e, w, &CoordRunCrd::stops, false));
    On(e, 89, StartStop(e, w, &CoordRunCrd::estops, false));
    // Status word: bit 0 while started and not stopped since.
    On(e, 90, [&w](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd)
            return kStatusBadArgs;
        reply.assign(2, 0);
        reply[0] = crd->starts > crd->stops + crd->estops ? 1 : 0;
        return 0;
    });
    const std::pair<uint16_t, size_t> zeros[] = {{246, 8},    {92, 8},   {1159, 8}, {106, 80},
                                                 {1142, 100}, {1073, 8}, {1163, 2}};
    for (const auto& [word, size] : zeros)
        e.SetReplySize(word, size);
}

void InstallBufferReads(CControllerEmulator& e) {
    On(e, 91, Positions(e, 16));
    On(e, 100, Positions(e, 17));
    On(e, 105, Positions(e, 15));
    On(e, 94, BufferValue(e, Free));
    On(e, 95, BufferValue(e, Used));
    On(e, 97, BufferValue(e, LastSegNo));
    On(e, 98, BufferValue(e, Received));
    On(e, 108, [&e](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        if (c.handle != 1 && c.handle != 2)
            return kStatusBadArgs;
        const CoordCrd crd = Coord(e).Crd(c.handle);
        reply.assign(crd.arcSec.begin(), crd.arcSec.end());
        return 0;
    });
}

void InstallSetters(CControllerEmulator& e, CoordRunWords& w) {
    On(e, 93, Store(w, &CoordRunCrd::overRide));
    On(e, 104, Load(w, &CoordRunCrd::overRide));
    On(e, 111, [&w](const Command& c, std::vector<uint8_t>&) { return Offsets(w, c); });
    On(e, 1049, [&w](const Command& c, std::vector<uint8_t>&) { return Offsets(w, c); });
    On(e, 1128, Store(w, &CoordRunCrd::scaraMech));
    On(e, 1129, Load(w, &CoordRunCrd::scaraMech));
    On(e, 1134, Store(w, &CoordRunCrd::flyFollow));
    On(e, 1181, Store(w, &CoordRunCrd::xyza));
    On(e, 1182, Load(w, &CoordRunCrd::xyza));
    On(e, 243, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd || c.n != 2)
            return kStatusBadArgs;
        memcpy(&crd->sdram, c.args, 2);
        return 0;
    });
    On(e, 1072, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd || c.n != 2)
            return kStatusBadArgs;
        memcpy(&crd->bufLengthFlag, c.args, 2);
        return 0;
    });
}

// [joint u16][96 bytes] and [joint u16] -> 96 bytes; a joint never set reads zeros.
void InstallScaraJoints(CControllerEmulator& e, CoordRunWords& w) {
    On(e, 1130, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd || c.n != 98)
            return kStatusBadArgs;
        uint16_t joint;
        memcpy(&joint, c.args, 2);
        memcpy(crd->scaraJoint[joint].data(), c.args + 2, 96);
        return 0;
    });
    On(e, 1131, [&w](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordRunCrd* crd = w.Find(c.handle);
        if (!crd || c.n != 2)
            return kStatusBadArgs;
        uint16_t joint;
        memcpy(&joint, c.args, 2);
        reply.assign(96, 0);
        auto it = crd->scaraJoint.find(joint);
        if (it != crd->scaraJoint.end())
            memcpy(reply.data(), it->second.data(), 96);
        return 0;
    });
    // The tool calculation answers the two integers it was given.
    On(e, 1180, [](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        if (c.n != 16)
            return kStatusBadArgs;
        reply.assign(c.args + 8, c.args + 16);
        return 0;
    });
}

// Generic channel: sub-word 16 writes the 12 double-head bytes, sub-word 12 reads them.
void InstallDoubleHead(CControllerEmulator& e, CoordRunWords& w) {
    CDeviceState& device = e.Ext<CDeviceState>();
    device.SetCommonWriteHandler(16, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        if (c.n != 12)
            return kStatusBadArgs;
        std::lock_guard<std::mutex> lock(w.Mutex());
        memcpy(w.doubleHead.data(), c.args, 12);
        return 0;
    });
    device.SetCommonReadHandler(12, [&w](const Command&, std::vector<uint8_t>& reply) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        reply.assign(w.doubleHead.begin(), w.doubleHead.end());
        return 0;
    });
}

void InstallCoordRunWords(CControllerEmulator& e) {
    CoordRunWords& w = CoordRun(e);
    InstallStartStop(e, w);
    InstallBufferReads(e);
    InstallSetters(e, w);
    InstallScaraJoints(e, w);
    InstallDoubleHead(e, w);
}

} // namespace

EMU_WORDS(InstallCoordRunWords);

CoordRunWords::CoordRunWords() {
    const double one = 1.0;
    for (CoordRunCrd& c : m_crd)
        memcpy(c.overRide.data(), &one, 8);
}

CoordRunCrd CoordRunWords::Crd(int crd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return crd == 1 || crd == 2 ? m_crd[crd - 1] : CoordRunCrd{};
}

CoordRunWords& CoordRun(CControllerEmulator& emulator) {
    return emulator.Ext<CoordRunWords>();
}

} // namespace emu
