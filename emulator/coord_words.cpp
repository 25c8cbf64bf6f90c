// Coordinated-motion command words: configuration, parameters and extended parameters per coordinate
// system are kept and read back, command 2003 is checked and its segment records taken into the crd's
// fixed buffer (and the last of them recorded for tests), the end of the buffered stream is counted and
// its clear empties the buffer. The records run at once when the crd is started (coord_run_words.cpp): the
// emulator keeps no time, so the buffer's counts are those of a controller that has run all it was given.
#include "coord_words.h"

#include "controller_emulator.h"

#include <cstring>

namespace emu {

namespace {

constexpr int kSegBytes = 144;
constexpr int kPackLimit = 1020;
constexpr int16_t kStatusBadPack = 1246;
constexpr int16_t kStatusNoSpace = 1257; // not -9, which the library takes for a lost device

// Status for a crd word that names no crd of this controller (its "crdHandle" error).
enum : int16_t {
    kBadConfig = 1100,
    kBadGetConfig = 1104,
    kBadSetPara = 1107,
    kBadGetPara = 1111,
    kSynAccMax = 1109,
    kSynVelMax = 1110,
    kBadSetExt = 1113,
    kBadGetExt = 1119,
    kBadBufClr = 1143,
    kBadEndMtn = 1149,
};

template <size_t N> void Put(std::array<uint8_t, N>& a, size_t at, const void* v, size_t n) {
    memcpy(a.data() + at, v, n);
}

// Stores a record argument of exactly N bytes.
template <size_t N>
CommandHandler Store(CoordWords& w, std::array<uint8_t, N> CoordCrd::*field, int16_t bad) {
    return [&w, field, bad](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordCrd* crd = w.Find(c.handle);
        if (!crd || c.n != N)
            return bad;
        memcpy((crd->*field).data(), c.args, N);
        return 0;
    };
}

template <size_t N> CommandHandler Load(CoordWords& w, std::array<uint8_t, N> CoordCrd::*field, int16_t bad) {
    return [&w, field, bad](const Command& c, std::vector<uint8_t>& reply) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordCrd* crd = w.Find(c.handle);
        if (!crd)
            return bad;
        reply.assign((crd->*field).begin(), (crd->*field).end());
        return 0;
    };
}

int16_t SetPara(CoordWords& w, const Command& c) {
    double acc, vel;
    if (c.n != 40)
        return kBadSetPara;
    memcpy(&acc, c.args + 24, 8);
    memcpy(&vel, c.args + 32, 8);
    if (!(acc > 0))
        return kSynAccMax;
    if (!(vel > 0))
        return kSynVelMax;
    std::lock_guard<std::mutex> lock(w.Mutex());
    CoordCrd* crd = w.Find(c.handle);
    if (!crd)
        return kBadSetPara;
    memcpy(crd->para.data(), c.args, 40);
    return 0;
}

// [count u16][bytes u16][count records of 144 bytes]
int16_t PackedSegments(CoordWords& w, const Command& c) {
    if (c.n < 4)
        return kStatusBadPack;
    uint16_t count, bytes;
    memcpy(&count, c.args, 2);
    memcpy(&bytes, c.args + 2, 2);
    if (count == 0 || bytes >= kPackLimit || bytes != count * kSegBytes || c.n != size_t(4 + bytes))
        return kStatusBadPack;
    if (c.handle != 1 && c.handle != 2)
        return kStatusBadPack;
    return w.Receive(c.handle, c.args + 4, count) ? 0 : kStatusNoSpace;
}

CommandHandler Count(CoordWords& w, int CoordCrd::*counter, int16_t bad) {
    return [&w, counter, bad](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordCrd* crd = w.Find(c.handle);
        if (!crd)
            return bad;
        ++(crd->*counter);
        return 0;
    };
}

void InstallCoordWords(CControllerEmulator& e) {
    CoordWords& w = Coord(e);
    e.SetHandler(81, Store(w, &CoordCrd::config, kBadConfig));
    e.SetHandler(103, Load(w, &CoordCrd::config, kBadGetConfig));
    e.SetHandler(83, [&w](const Command& c, std::vector<uint8_t>&) { return SetPara(w, c); });
    e.SetHandler(84, Load(w, &CoordCrd::para, kBadGetPara));
    e.SetHandler(85, Store(w, &CoordCrd::ext, kBadSetExt));
    e.SetHandler(86, Load(w, &CoordCrd::ext, kBadGetExt));
    e.SetHandler(109, Store(w, &CoordCrd::arcSec, kBadSetExt));
    e.SetHandler(1074, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordCrd* crd = w.Find(c.handle);
        if (!crd || c.n != 2)
            return kBadSetExt;
        memcpy(&crd->shortLine, c.args, 2);
        return 0;
    });
    e.SetHandler(96, [&w](const Command& c, std::vector<uint8_t>&) -> int16_t {
        std::lock_guard<std::mutex> lock(w.Mutex());
        CoordCrd* crd = w.Find(c.handle);
        if (!crd)
            return kBadBufClr;
        ++crd->clears;
        crd->buffer.used = 0;
        crd->buffer.received = 0;
        return 0;
    });
    e.SetHandler(99, Count(w, &CoordCrd::ends, kBadEndMtn));
    e.SetHandler(2003, [&w](const Command& c, std::vector<uint8_t>&) { return PackedSegments(w, c); });
}

} // namespace

EMU_WORDS(InstallCoordWords);

CoordWords::CoordWords() {
    // A fresh controller: crds unconfigured, parameters at their documented defaults.
    for (CoordCrd& c : m_crd) {
        const int16_t none = -1, org = 1;
        for (size_t at = 8; at < 24; at += 2)
            Put(c.config, at, &none, 2);
        const double acc = 10.0, vel = 500.0, arcDiff = 50.0, minSec = 5.0;
        Put(c.para, 0, &org, 2);
        Put(c.para, 24, &acc, 8);
        Put(c.para, 32, &vel, 8);
        Put(c.arcSec, 0, &minSec, 8);
        Put(c.arcSec, 8, &arcDiff, 8);
    }
}

CoordCrd CoordWords::Crd(int crd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return crd == 1 || crd == 2 ? m_crd[crd - 1] : CoordCrd{};
}

void CoordWords::SetConfig(int crd, const std::array<uint8_t, 24>& config) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CoordCrd* c = Find(crd))
        c->config = config;
}

void CoordWords::SetPara(int crd, const std::array<uint8_t, 40>& para) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CoordCrd* c = Find(crd))
        c->para = para;
}

std::vector<SegmentBytes> CoordWords::Recorded(int crd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return crd == 1 || crd == 2 ? m_record[crd - 1].segments.Oldest() : std::vector<SegmentBytes>{};
}

std::vector<size_t> CoordWords::FrameSizes(int crd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return crd == 1 || crd == 2 ? m_record[crd - 1].frames.Oldest() : std::vector<size_t>{};
}

void CoordWords::SetRunning(int crd, bool running) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CoordCrd* c = Find(crd)) {
        c->buffer.running = running;
        if (running)
            c->buffer.used = 0;
    }
}

// A stopped crd's buffer takes a frame only whole; a started one runs each record as it arrives.
bool CoordWords::Receive(int crd, const uint8_t* records, size_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CoordCrd* c = Find(crd);
    if (!c)
        return false;
    SegmentBuffer& b = c->buffer;
    if (!b.running && count > b.Free())
        return false;
    Record& r = m_record[crd - 1];
    for (size_t i = 0; i < count; ++i) {
        SegmentBytes rec;
        memcpy(rec.data(), records + i * kSegBytes, kSegBytes);
        r.segments.Push(rec);
        memcpy(&b.lastSegNo, rec.data() + 4, 4);
        if (rec[8] != 0) // shape: a record that moves the path
            memcpy(b.pathEnd.data(), rec.data() + 84, sizeof b.pathEnd);
    }
    r.frames.Push(count);
    b.received += uint32_t(count);
    if (!b.running)
        b.used += uint32_t(count);
    return true;
}

CoordWords& Coord(CControllerEmulator& emulator) {
    return emulator.Ext<CoordWords>();
}

} // namespace emu
