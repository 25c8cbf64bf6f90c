// Command words of axis motion that do more than read back what a setter stored:
// homing on the model, the PT and PVT buffers, moves started in one command, compensation parameters
// addressed by a trailing channel, the 2-D grid table, the EtherCAT master (state, a loop-back process
// image, slave objects), block reads of consecutive axes with the clock, multi-channel analog voltages,
// laser power and parameters, the follow FIFO, and the MultiLine queue. Plain setter/getter pairs are
// rows of the read-back table in motion_words.cpp.
#include "controller_emulator.h"
#include "device_words.h"
#include "emu_machine.h"
#include "machine/axisparams.h"
#include "machine/peripherals.h"
#include "word_args.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace emu {

namespace {

constexpr double kPerMs = 1000.0;     // pulses/ms -> pulses/s
constexpr double kPerMs2 = 1000000.0; // pulses/ms^2 -> pulses/s^2
constexpr int kPtCapacity = 1024;     // PT points an axis buffers
constexpr int kPvtCapacity = 1024;    // PVT points an axis buffers
constexpr int kFollowCapacity = 512;  // follow FIFO entries
constexpr uint32_t kMultiLineCapacity = 256;
constexpr uint16_t kEcatInit = 1, kEcatOp = 8;
// Bounds of what the words below keep, as the PT and PVT buffers have theirs: a request keeps no more
// than these, however many bytes or keys it names.
constexpr size_t kMaxKeys = 256;            // channels, parameter records, tables, slaves, slave objects
constexpr size_t kGridPointsMax = 4096;     // points of one grid table (12 bytes each)
constexpr size_t kEcatImageMax = 1024;      // bytes of one slave's process image

using Body = std::function<int16_t(uint8_t handle, Args& in, std::vector<uint8_t>& out)>;

// What the words below keep besides the model.
struct MotionActionState {
    std::mutex mutex;
    std::map<int, int> ptUsed, pvtUsed;                        // by axis
    std::map<std::pair<int, int>, int> followUsed;             // by axis and FIFO
    std::map<uint16_t, std::vector<uint8_t>> linearPara;       // by channel
    std::map<std::vector<uint8_t>, std::vector<uint8_t>> cw13; // by handle byte and leading key
    std::map<uint16_t, std::vector<uint8_t>> gridHeader;       // by table index
    std::map<uint16_t, std::vector<uint8_t>> gridPoints;
    std::map<uint16_t, size_t> gridReadAt; // download cursor, by table index
    uint16_t ecatState = kEcatInit;
    std::map<uint16_t, std::vector<uint8_t>> ecatImage; // by slave
    std::map<std::tuple<uint16_t, uint16_t, uint8_t>, std::vector<uint8_t>> sdo;
    std::map<uint16_t, double> dacVolts;   // by channel
    std::map<uint16_t, double> laserPower; // by channel
    std::map<uint16_t, int16_t> laserOn;
    std::map<uint16_t, std::vector<uint8_t>> laserParam;
    std::vector<uint16_t> sysPara;
    uint32_t multiLineQueued = 0, multiLineLastId = 0;
};

class MotionActionWords {
public:
    explicit MotionActionWords(CControllerEmulator& e)
        : m_emu(e), m_m(Machine(e)), m_params(m_m.Ext<kvm::CAxisParams>()),
          m_io(m_m.Ext<kvm::CPeripherals>()), m_s(e.Ext<MotionActionState>()) {}

    void Install() {
        InstallHomeAndBuffers();
        InstallMoves();
        InstallCompensation();
        InstallEcat();
        InstallBlockReads();
        InstallLaserAndAnalog();
        InstallMultiLine();
    }

private:
    // A command word, or a generic-channel sub-word (Cw/Cr ids). An axis word sent with handle byte 0
    // addresses no axis and gets the generic acknowledgement.

    void On(uint32_t id, Body body) {
        InstallWord(m_emu, id, [body](const Command& c, std::vector<uint8_t>& out) {
            Args in{c.args, c.n};
            return body(c.handle, in, out);
        });
    }
    template <typename F> auto Locked(F f) {
        std::lock_guard<std::mutex> lock(m_s.mutex);
        return f();
    }

    void InstallHomeAndBuffers();
    void InstallMoves();
    void InstallCompensation();
    void InstallEcat();
    void InstallBlockReads();
    void InstallLaserAndAnalog();
    void InstallMultiLine();

    CControllerEmulator& m_emu;
    kvm::CMachine& m_m;
    kvm::CAxisParams& m_params;
    kvm::CPeripherals& m_io;
    MotionActionState& m_s;
};

// Homing runs on the model: state 0 idle, 1 searching, 2 homed; error 1 when the last homing failed.
// PT and PVT buffers count the points pushed; their space is what is left.
void MotionActionWords::InstallHomeAndBuffers() {
    kvm::CMachine& m = m_m;
    for (uint16_t word : {5, 401})
        On(word, [&m](uint8_t h, Args&, std::vector<uint8_t>&) { return m.Home(h - 1); });
    On(13, [&m](uint8_t h, Args&, std::vector<uint8_t>&) { return m.Stop(h - 1); });
    On(3, [&m](uint8_t h, Args&, std::vector<uint8_t>& out) {
        int16_t state = 0;
        const int16_t s = m.WithAxis(h - 1, [&](kvm::TAxis& a) {
            state = a.mode == kvm::EAxisMode::Home ? 1 : a.homed ? 2 : 0;
        });
        Put(out, state);
        return s;
    });
    On(4, [&m](uint8_t h, Args&, std::vector<uint8_t>& out) {
        kvm::TAxisView v;
        const int16_t s = m.View(h - 1, &v);
        Put(out, uint32_t((v.status & kvm::kAxHomeErr) ? 1 : 0));
        return s;
    });
    On(1002, [this](uint8_t h, Args& in, std::vector<uint8_t>&) {
        const int16_t n = in.Get<int16_t>();
        Locked([&] { m_s.ptUsed[h] = std::min(kPtCapacity, m_s.ptUsed[h] + std::max<int>(n, 0)); });
        return int16_t(0);
    });
    On(1003, [this](uint8_t h, Args&, std::vector<uint8_t>&) {
        Locked([&] { m_s.ptUsed[h] = 0; });
        return int16_t(0);
    });
    On(1001, [this](uint8_t h, Args&, std::vector<uint8_t>& out) {
        const int used = Locked([&] { return m_s.ptUsed[h]; });
        Put(out, int16_t(kPtCapacity - used));
        Put(out, int16_t(used));
        return int16_t(0);
    });
    On(Cw(12), [this](uint8_t h, Args& in, std::vector<uint8_t>&) {
        const int16_t n = in.Get<int16_t>();
        Locked([&] { m_s.pvtUsed[h] = std::min(kPvtCapacity, m_s.pvtUsed[h] + std::max<int>(n, 0)); });
        return int16_t(0);
    });
    On(Cw(10), [this](uint8_t h, Args&, std::vector<uint8_t>&) {
        Locked([&] { m_s.pvtUsed[h] = 0; });
        return int16_t(0);
    });
    On(Cr(8), [this](uint8_t h, Args&, std::vector<uint8_t>& out) {
        const int used = Locked([&] { return m_s.pvtUsed[h]; });
        Put(out, int16_t(kPvtCapacity - used));
        Put(out, int16_t(used));
        return int16_t(0);
    });
    // The follow FIFO of an axis: pushes fill it, a clear empties it.
    On(1238, [this](uint8_t h, Args& in, std::vector<uint8_t>&) {
        in.at = 14;
        const int fifo = in.Get<int16_t>();
        Locked([&] {
            int& used = m_s.followUsed[{h, fifo}];
            used = std::min(kFollowCapacity, used + 1);
        });
        return int16_t(0);
    });
    On(1237, [this](uint8_t h, Args& in, std::vector<uint8_t>&) {
        const int fifo = in.Get<uint16_t>();
        Locked([&] { m_s.followUsed[{h, fifo}] = 0; });
        return int16_t(0);
    });
    On(1236, [this](uint8_t h, Args& in, std::vector<uint8_t>& out) {
        const int fifo = in.Get<uint16_t>();
        Put(out, int16_t(kFollowCapacity - Locked([&] { return m_s.followUsed[{h, fifo}]; })));
        return int16_t(0);
    });
}

// Absolute and relative moves with their whole profile in one command, on the model.
void MotionActionWords::InstallMoves() {
    kvm::CMachine& m = m_m;
    for (uint16_t word : {1066, 1067})
        On(word, [&m, word](uint8_t h, Args& in, std::vector<uint8_t>&) {
            const double acc = in.Get<double>(), dec = in.Get<double>();
            in.at = 32;
            const double vel = in.Get<double>();
            in.Get<int16_t>();
            const int32_t pos = in.Get<int32_t>();
            const int16_t s = m.WithAxis(h - 1, [&](kvm::TAxis& a) {
                if (acc > 0 && std::isfinite(acc))
                    a.motion.acc = acc * kPerMs2;
                if (dec > 0 && std::isfinite(dec))
                    a.motion.dec = dec * kPerMs2;
            });
            if (s != 0)
                return s;
            const double v = vel > 0 && std::isfinite(vel) ? vel * kPerMs : 0.0;
            return word == 1066 ? m.MoveTo(h - 1, pos, v) : m.MoveBy(h - 1, pos, v);
        });
}

// Parameters keyed by a trailing channel, the sub-word 13 that serves two families (a device-level 2-D
// parameter record, an axis's minimum event times), and the 2-D grid table: header, chunks, end 999.
void MotionActionWords::InstallCompensation() {
    On(1022, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        std::vector<uint8_t> rec = in.Record(16);
        const uint16_t chn = in.Get<uint16_t>();
        return Locked([&] { return PutBounded(m_s.linearPara, chn, rec, kMaxKeys); }) ? int16_t(0) : kStatusNoRoom;
    });
    On(1023, [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t chn = in.Get<uint16_t>();
        out = Locked([&] {
            auto it = m_s.linearPara.find(chn);
            return it != m_s.linearPara.end() ? it->second : std::vector<uint8_t>(16, 0);
        });
        return int16_t(0);
    });
    auto cw13Key = [](uint8_t h, Args& in) {
        std::vector<uint8_t> key{h};
        if (h == 0) {
            const auto chnX = in.Record(4);
            key.insert(key.end(), chnX.begin(), chnX.end());
        }
        return key;
    };
    On(Cw(13), [this, cw13Key](uint8_t h, Args& in, std::vector<uint8_t>&) {
        const auto key = cw13Key(h, in);
        std::vector<uint8_t> rest = in.Record(h == 0 ? 60 : 8);
        return Locked([&] { return PutBounded(m_s.cw13, key, rest, kMaxKeys); }) ? int16_t(0) : kStatusNoRoom;
    });
    auto cw13Read = [this, cw13Key](size_t size) {
        return [this, cw13Key, size](uint8_t h, Args& in, std::vector<uint8_t>& out) {
            const auto key = cw13Key(h, in);
            out = Locked([&] {
                auto it = m_s.cw13.find(key);
                return it != m_s.cw13.end() ? it->second : std::vector<uint8_t>(size, 0);
            });
            return int16_t(0);
        };
    };
    On(Cr(9), cw13Read(60));
    On(Cr(11), cw13Read(8));

    On(Cw(4), [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const uint16_t count = in.Get<uint16_t>(), idx = in.Get<uint16_t>();
        return Locked([&] {
            if (count == 0) {
                if (!PutBounded(m_s.gridHeader, idx, in.Record(32), kMaxKeys))
                    return kStatusNoRoom;
                m_s.gridPoints[idx].clear(); // a table with a header
                return int16_t(0);
            }
            if (count == 999)
                return int16_t(0);
            auto it = m_s.gridPoints.find(idx);
            const auto pts = in.Bytes(size_t(count) * 12); // the points the frame carried
            if (it == m_s.gridPoints.end() || it->second.size() + pts.size() > kGridPointsMax * 12)
                return kStatusNoRoom;
            it->second.insert(it->second.end(), pts.begin(), pts.end());
            return int16_t(0);
        });
    });
    On(Cr(4), [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t count = in.Get<uint16_t>(), idx = in.Get<uint16_t>();
        if (size_t(count) * 12 > kMaxReplyData)
            return kStatusNoRoom;
        Locked([&] {
            auto pts = m_s.gridPoints.find(idx);
            if (pts == m_s.gridPoints.end()) { // no such table: zeros, and no cursor kept
                out.assign(count == 0 ? 32 : size_t(count) * 12, 0);
                return;
            }
            size_t& at = m_s.gridReadAt[idx]; // one per table, so bounded as the tables are
            if (count == 0) {
                at = 0;
                auto it = m_s.gridHeader.find(idx);
                out = it != m_s.gridHeader.end() ? it->second : std::vector<uint8_t>(32, 0);
                return;
            }
            const size_t n = size_t(count) * 12;
            out.assign(n, 0);
            if (at < pts->second.size())
                memcpy(out.data(), pts->second.data() + at, std::min(n, pts->second.size() - at));
            at = std::min(at + n, kGridPointsMax * 12);
        });
        return int16_t(0);
    });
}

// The master's state follows start and stop; the output image of a slave loops back as its input image;
// slave objects keep what was written.
void MotionActionWords::InstallEcat() {
    On(Cw(1004), [this](uint8_t, Args&, std::vector<uint8_t>&) {
        Locked([&] { m_s.ecatState = kEcatOp; });
        return int16_t(0);
    });
    On(Cw(1005), [this](uint8_t, Args&, std::vector<uint8_t>&) {
        Locked([&] { m_s.ecatState = kEcatInit; });
        return int16_t(0);
    });
    On(Cr(1006), [this](uint8_t, Args&, std::vector<uint8_t>& out) {
        Put(out, Locked([&] { return m_s.ecatState; }));
        return int16_t(0);
    });
    On(Cw(1007), [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const uint16_t dev = in.Get<uint16_t>(), offset = in.Get<uint16_t>();
        const int16_t n = in.Get<int16_t>();
        const auto bytes = in.Bytes(size_t(std::max<int>(n, 0)));
        if (size_t(offset) + bytes.size() > kEcatImageMax)
            return kStatusNoRoom;
        return Locked([&] {
            auto it = m_s.ecatImage.find(dev);
            if (it == m_s.ecatImage.end()) {
                if (m_s.ecatImage.size() >= kMaxKeys)
                    return kStatusNoRoom;
                it = m_s.ecatImage.emplace(dev, std::vector<uint8_t>()).first;
            }
            auto& image = it->second;
            if (image.size() < offset + bytes.size())
                image.resize(offset + bytes.size(), 0);
            std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
            return int16_t(0);
        });
    });
    for (uint16_t sub : {1004, 1005})
        On(Cr(sub), [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
            const uint16_t dev = in.Get<uint16_t>(), offset = in.Get<uint16_t>(), n = in.Get<uint16_t>();
            if (n > kMaxReplyData)
                return kStatusNoRoom;
            out.assign(n, 0);
            Locked([&] {
                auto it = m_s.ecatImage.find(dev);
                if (it == m_s.ecatImage.end())
                    return;
                for (size_t i = 0; i < n && offset + i < it->second.size(); ++i)
                    out[i] = it->second[offset + i];
            });
            return int16_t(0);
        });
    On(Cr(1000), [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t dev = in.Get<uint16_t>(), idx = in.Get<uint16_t>();
        const uint8_t sub = in.Get<uint8_t>();
        in.Get<uint8_t>();
        const uint32_t len = std::min<uint32_t>(in.Get<uint32_t>(), 1024);
        out.assign(len, 0);
        Locked([&] {
            auto it = m_s.sdo.find({dev, idx, sub});
            if (it != m_s.sdo.end())
                std::copy_n(it->second.begin(), std::min<size_t>(len, it->second.size()), out.begin());
        });
        Put(out, uint32_t(0));
        return int16_t(0);
    });
    On(Cr(1001), [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t dev = in.Get<uint16_t>(), idx = in.Get<uint16_t>();
        const uint8_t sub = in.Get<uint8_t>();
        in.at = 8;
        const uint32_t len = std::min<uint32_t>(in.Get<uint32_t>(), 1024);
        auto bytes = in.Bytes(len);
        Put(out, uint32_t(0));
        const bool kept = Locked([&] { return PutBounded(m_s.sdo, std::make_tuple(dev, idx, sub), bytes, kMaxKeys); });
        return kept ? int16_t(0) : kStatusNoRoom;
    });
}

// Values of consecutive axes from the model, then the controller clock in milliseconds.
void MotionActionWords::InstallBlockReads() {
    using Value = std::function<void(int axis, const kvm::TAxisView&, std::vector<uint8_t>&)>;
    auto block = [this](Value value) {
        return [this, value](uint8_t h, Args& in, std::vector<uint8_t>& out) {
            const int16_t count = in.Get<int16_t>();
            int16_t status = 0;
            for (int i = 0; i < count; ++i) {
                kvm::TAxisView v;
                const int16_t s = m_m.View(h - 1 + i, &v);
                status = status ? status : s;
                value(h - 1 + i, s == 0 ? v : kvm::TAxisView{}, out);
            }
            Put(out, uint32_t(m_m.NowUs() / 1000));
            return status;
        };
    };
    kvm::CAxisParams& p = m_params;
    On(1194, block([](int, const kvm::TAxisView& v, std::vector<uint8_t>& o) { Put(o, v.status); }));
    On(1195, block([&p](int axis, const kvm::TAxisView&, std::vector<uint8_t>& o) {
           Put(o, int16_t(p.Prepared(axis).mode));
       }));
    On(1196, block([](int, const kvm::TAxisView& v, std::vector<uint8_t>& o) {
           Put(o, int32_t(std::lround(v.pos)));
       }));
    On(1199, block([&p](int axis, const kvm::TAxisView& v, std::vector<uint8_t>& o) {
           Put(o, CounterAdd(int32_t(std::lround(v.pos)), p.EncoderOffset(axis)));
       }));
    for (uint16_t word : {1197, 1200})
        On(word,
           block([](int, const kvm::TAxisView& v, std::vector<uint8_t>& o) { Put(o, v.vel / kPerMs); }));
    // The model keeps no acceleration reading and follows its profile without error.
    On(1198, block([](int, const kvm::TAxisView&, std::vector<uint8_t>& o) { Put(o, 0.0); }));
    On(1201, block([](int, const kvm::TAxisView&, std::vector<uint8_t>& o) { Put(o, 0.0); }));
    On(1202, block([](int, const kvm::TAxisView&, std::vector<uint8_t>& o) { Put(o, int32_t(0)); }));
    kvm::CPeripherals& io = m_io;
    On(1219, [this, &io](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t first = in.Get<uint16_t>();
        const int16_t count = in.Get<int16_t>();
        for (int i = 0; i < count; ++i)
            Put(out, io.AuxEncoder(first + i));
        Put(out, uint32_t(m_m.NowUs() / 1000));
        return int16_t(0);
    });
    On(1193, [this](uint8_t, Args&, std::vector<uint8_t>& out) {
        const int64_t us = m_m.NowUs();
        Put(out, uint32_t(us / 1000));
        Put(out, uint32_t(us));
        return int16_t(0);
    });
}

// Analog voltages per channel (an input reads the output of its number); laser power, switch and
// parameters per channel, the channel being the last argument of the setters.
void MotionActionWords::InstallLaserAndAnalog() {
    On(1207, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const uint16_t first = in.Get<uint16_t>();
        const int16_t count = in.Get<int16_t>();
        Locked([&] {
            for (int i = 0; i < count; ++i)
                m_s.dacVolts[uint16_t(first + i)] = in.Get<double>();
        });
        return int16_t(0);
    });
    for (uint16_t word : {1206, 1208})
        On(word, [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
            const uint16_t first = in.Get<uint16_t>();
            const int16_t count = in.Get<int16_t>();
            Locked([&] {
                for (int i = 0; i < count; ++i)
                    Put(out, m_s.dacVolts[uint16_t(first + i)]);
            });
            return int16_t(0);
        });
    On(1016, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const uint32_t power = in.Get<uint32_t>();
        const uint16_t ch = in.Get<uint16_t>();
        Locked([&] { m_s.laserPower[ch] = power; });
        return int16_t(0);
    });
    On(1033, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const double power = in.Get<double>();
        const uint16_t ch = in.Get<uint16_t>();
        Locked([&] { m_s.laserPower[ch] = power; });
        return int16_t(0);
    });
    On(1056, [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t ch = in.Get<uint16_t>();
        Put(out, Locked([&] { return m_s.laserPower[ch]; }));
        return int16_t(0);
    });
    On(1017, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const uint16_t on = in.Get<uint16_t>(), ch = in.Get<uint16_t>();
        Locked([&] { m_s.laserOn[ch] = int16_t(on); });
        return int16_t(0);
    });
    On(1087, [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t ch = in.Get<uint16_t>();
        Put(out, Locked([&] { return m_s.laserOn[ch]; }));
        return int16_t(0);
    });
    On(1018, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        auto values = in.Record(20);
        const uint16_t ch = uint16_t(in.Get<int16_t>());
        return Locked([&] { return PutBounded(m_s.laserParam, ch, values, kMaxKeys); }) ? int16_t(0) : kStatusNoRoom;
    });
    On(1019, [this](uint8_t, Args& in, std::vector<uint8_t>& out) {
        const uint16_t ch = in.Get<uint16_t>();
        out = Locked([&] {
            auto it = m_s.laserParam.find(ch);
            return it != m_s.laserParam.end() ? it->second : std::vector<uint8_t>(20, 0);
        });
        return int16_t(0);
    });
}

// The MultiLine queue: system parameters read back with their count, moves fill the queue, a clear
// empties it; the user ID is the last move's.
void MotionActionWords::InstallMultiLine() {
    On(1262, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        const int16_t count = in.Get<int16_t>();
        Locked([&] {
            m_s.sysPara.clear();
            for (int i = 0; i < count; ++i)
                m_s.sysPara.push_back(in.Get<uint16_t>());
        });
        return int16_t(0);
    });
    On(1263, [this](uint8_t, Args&, std::vector<uint8_t>& out) {
        Locked([&] {
            Put(out, uint16_t(m_s.sysPara.size()));
            Put(out, uint16_t(0));
            for (size_t i = 0; i < 16; ++i)
                Put(out, i < m_s.sysPara.size() ? m_s.sysPara[i] : uint16_t(0));
        });
        return int16_t(0);
    });
    On(1273, [this](uint8_t, Args& in, std::vector<uint8_t>&) {
        in.at = 168;
        const uint32_t id = uint32_t(in.Get<int32_t>());
        Locked([&] {
            m_s.multiLineQueued = std::min(kMultiLineCapacity, m_s.multiLineQueued + 1);
            m_s.multiLineLastId = id;
        });
        return int16_t(0);
    });
    On(1271, [this](uint8_t, Args&, std::vector<uint8_t>&) {
        Locked([&] { m_s.multiLineQueued = 0; });
        return int16_t(0);
    });
    On(1270, [this](uint8_t, Args&, std::vector<uint8_t>& out) {
        Put(out, Locked([&] { return kMultiLineCapacity - m_s.multiLineQueued; }));
        return int16_t(0);
    });
    On(1269, [this](uint8_t, Args&, std::vector<uint8_t>& out) {
        Put(out, Locked([&] { return m_s.multiLineLastId; }));
        return int16_t(0);
    });
}

void InstallMotionActionWords(CControllerEmulator& e) {
    // The installer object lives as long as the emulator: its handlers capture it.
    auto& words = e.Ext<std::unique_ptr<MotionActionWords>>();
    words.reset(new MotionActionWords(e));
    words->Install();
}

} // namespace

EMU_WORDS(InstallMotionActionWords);

} // namespace emu
