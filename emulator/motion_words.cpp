// Command words of the axis, IO and peripheral families, and the sub-words of the generic channel (1252
// read, 1253 write) that they use, on the emulator's machine model. Words that move axes, set motion
// parameters or touch inputs, outputs, encoders, variables, modules, analog channels and serial ports
// act on the model (kvm::CMachine and its CAxisParams and CPeripherals extensions); settings without a
// part in the simulated motion keep their argument bytes, which their getter reads back.
//
// The wire counts velocities in pulses per millisecond and accelerations in pulses per millisecond
// squared; the model counts per second.
#include "controller_emulator.h"
#include "device_words.h"
#include "emu_machine.h"
#include "machine/axismotion.h"
#include "machine/axisparams.h"
#include "machine/peripherals.h"
#include "word_args.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace emu {

namespace {

constexpr double kPerMs = 1000.0;     // pulses/ms -> pulses/s
constexpr double kPerMs2 = 1000000.0; // pulses/ms^2 -> pulses/s^2

// ---- reading arguments, writing replies ------------------------------------------------------------------

struct Reply {
    std::vector<uint8_t>& out;
    template <typename T> void Put(T v) { emu::Put(out, v); }
    void Zeros(size_t n) { out.resize(out.size() + n, 0); }
};

// One request as the handlers see it: the axis (handle byte - 1, -1 for device level) and its arguments.
struct Req {
    uint8_t handle;
    Args args;
    int Axis() const { return int(handle) - 1; }
};

using Handler = std::function<int16_t(Req&, Reply&)>;

template <typename... T> std::vector<uint8_t> Le(T... v) {
    std::vector<uint8_t> out;
    Reply r{out};
    (r.Put(v), ...);
    return out;
}

// ---- settings that read back ------------------------------------------------------------------------------

// A setter id, the getter id that reads it back, how many leading argument bytes address the setting
// (besides the handle byte), how many bytes the getter answers, and the value before any set.
struct ReadBack {
    uint32_t set, get;
    uint8_t keyBytes;
    uint16_t replyBytes;
    std::vector<uint8_t> initial;
};

const std::vector<ReadBack>& ReadBacks() {
    static const std::vector<ReadBack> table = {
        {20, 46, 0, 4, {}},        // limit enables (also set the model's limit modes)
        {21, 47, 0, 4, {}},        // limit senses
        {22, 48, 0, 2, {}},        // alarm enable (also the model's alarm mode)
        {23, 49, 0, 2, {}},        // alarm sense
        {34, 56, 0, 6, {}},        // capture senses
        {39, 57, 0, 4, {}},        // step mode
        {63, 66, 0, 2, {}},        // step filter
        {214, 215, 0, 2, {}},      // velocity filter
        {216, 217, 0, 8, Le(1.0)}, // profile coefficient
        {218, 219, 0, 8, Le(1.0)}, // encoder coefficient
        {200, 44, 0, 8, {}},       // profile configuration (first 8 of 24 bytes)
        {201, 202, 0, 2, {}},      // profile mode (also prepares the start)
        {205, 206, 0, 8, {}},      // velocity (also prepares the start)
        {207, 208, 0, 4, {}},      // point-to-point target (also prepares the start)
        {54, 55, 0, 4, {}},        // position error limit
        {67, 68, 0, 8, {}},        // arrival band and time
        {1042, 1051, 0, 4, {}},    // emergency-stop input
        {1255, 1256, 0, 8, {}},    // emergency-stop masks
        {1090, 1091, 0, 2, {}},    // home sensor
        {2, 16, 0, 56, Le(int16_t(0), int16_t(0), int32_t(0), 5.0, 2.0, 0.5)}, // homing record
        {1052, 1053, 2, 2, {}}, // input bit reversal, by bit (also reverses the input)
        {1054, 1055, 2, 2, {}}, // output bit reversal, by bit
        {1246, 1247, 6, 2, {}},
        {Cw(29), Cr(17), 6, 2, {}},             // input reversal, extended
        {Cw(7), Cr(6), 6, 2, {}},               // input filter
        {Cw(24), Cr(16), 2, 4, {}},             // PWM port: the first value names the port
        {1165, 1166, 0, 2, Le(uint16_t(1000))}, // profile period
        {12, 14, 2, 2, {}},                     // encoder mode, by encoder
        {168, 169, 0, 2, {}},                   // backed variables on/off
        {1012, 1013, 2, 2, {}},                 // DAC mode, by channel
        {1088, 1089, 2, 4, {}},                 // ADC mode, by channel
        {Cw(1), Cr(2), 2, 24, {}},              // extended emergency-stop input, by group
        {Cw(32), Cr(21), 2, 24,
         Le(uint32_t(115200), int16_t(0), int16_t(8), int16_t(1), int16_t(0), int16_t(256),
            int16_t(256))}, // serial port parameters, by port
        // Watchdog, PT static values, compensation parameters, backlash and the 2-D switch record.
        {281, 282, 0, 12, {}},
        {1009, 1000, 0, 6, {}},
        {1028, 1029, 4, 38, {}}, // 2-D parameters, by channel and x
        {1034, 1035, 2, 40, {}}, // X-dimension parameters, by channel
        {1169, 1170, 2, 20, {}}, // high-speed 1-D parameters, by channel
        {1106, 1107, 0, 16, {}},
        {Cw(3), Cr(3), 0, 14, {}},
        // Servo loop and motion protection.
        {220, 221, 0, 6, {}},
        {222, 223, 0, 2, {}},
        {224, 225, 2, 28, {}}, // PID set, by index
        {226, 227, 0, 2, {}},
        {1248, 1249, 0, 2, {}},
        {1150, 1151, 2, 48, {}}, // protection record, by group
        // Laser table units and velocity compensation tables, by index and coordinate system.
        {Cw(19), Cr(13), 2, 72, {}},
        {Cw(21), Cr(14), 2, 528, {}},
        // EtherCAT drive mode (one byte read back) and drive homing record.
        {Cw(1006), Cr(1010), 0, 1, {}},
        {Cw(1003), Cr(1002), 0, 16, {}},
        // Analog output bias and limits, by channel; advanced buffered IO, by channel.
        {1189, 1190, 2, 2, {}},
        {1191, 1192, 2, 4, {}},
        {1097, 1098, 2, 52, {}},
        // Gear, follow, MultiLine override and PVT parameters.
        {1221, 1222, 0, 2, {}},
        {1223, 1224, 0, 4, {}},
        {1225, 1226, 0, 12, {}},
        {1228, 1229, 0, 2, {}},
        {1230, 1231, 0, 4, {}},
        {1232, 1233, 0, 4, {}},
        {1234, 1235, 0, 8, {}},
        {1265, 1266, 0, 8, Le(1.0)},
        {Cw(8), Cr(7), 0, 56, {}},
    };
    return table;
}

const ReadBack* FindReadBack(uint32_t set) {
    for (const ReadBack& rb : ReadBacks())
        if (rb.set == set)
            return &rb;
    return nullptr;
}

kvm::CAxisParams::Key Key(const Req& r, uint8_t keyBytes) {
    kvm::CAxisParams::Key key(size_t(1) + keyBytes, 0);
    key[0] = r.handle;
    for (size_t i = 0; i < keyBytes && r.args.at + i < r.args.n; ++i)
        key[1 + i] = r.args.p[r.args.at + i];
    return key;
}

// A rate the model can plan with; the model keeps its previous value for any other.
bool Usable(double v) {
    return v > 0 && std::isfinite(v);
}

// ---- the handlers
// ---------------------------------------------------------------------------------------------

class MotionWords {
public:
    explicit MotionWords(CControllerEmulator& e)
        : m_emu(e), m_m(Machine(e)), m_params(m_m.Ext<kvm::CAxisParams>()),
          m_io(m_m.Ext<kvm::CPeripherals>()) {}

    void Install() {
        for (const ReadBack& rb : ReadBacks())
            InstallReadBack(rb);
        InstallAxisParameters();
        InstallAxisMotion();
        InstallIo();
        InstallPeripherals();
    }

private:
    // A command word, or a sub-word of the generic channel (its data after the sub-word and, for reads,
    // the reply length; a read's reply is cut or padded to the length asked).
    // An axis word sent with handle byte 0 addresses no axis and gets the generic acknowledgement (its
    // zeroed reply); a byte beyond the last axis gets the model's bad-axis status.
    void On(uint32_t id, Handler h) {
        InstallWord(m_emu, id, [h](const Command& c, std::vector<uint8_t>& out) {
            Req r{c.handle, Args{c.args, c.n}};
            Reply rep{out};
            return h(r, rep);
        });
    }

    // Keeps a setter's argument bytes after its key; false when the store is full.
    bool Store(const ReadBack& rb, const Req& r) {
        const size_t from = std::min<size_t>(rb.keyBytes, r.args.n);
        return m_params.Store(rb.set, Key(r, rb.keyBytes),
                              std::vector<uint8_t>(r.args.p + from, r.args.p + r.args.n));
    }
    std::vector<uint8_t> Stored(const ReadBack& rb, const Req& r) const {
        std::vector<uint8_t> bytes;
        if (!m_params.Load(rb.set, Key(r, rb.keyBytes), &bytes))
            bytes = rb.initial;
        bytes.resize(rb.replyBytes, 0);
        return bytes;
    }

    void InstallReadBack(const ReadBack& rb) {
        On(rb.set, [this, &rb](Req& r, Reply&) { return Store(rb, r) ? int16_t(0) : kStatusNoRoom; });
        On(rb.get, [this, &rb](Req& r, Reply& rep) {
            rep.out = Stored(rb, r);
            return int16_t(0);
        });
    }

    // Adds an effect on the model to a setter that also reads back.
    void Also(uint32_t set, Handler effect) {
        const ReadBack* rb = FindReadBack(set);
        On(set, [this, rb, effect](Req& r, Reply& rep) {
            if (!Store(*rb, r))
                return kStatusNoRoom;
            return effect(r, rep);
        });
    }

    // A value of the axis's model record; the reply keeps its size when the axis does not exist.
    template <typename T, typename F> int16_t AxisValue(Req& r, Reply& rep, F read) {
        T value{};
        const int16_t status = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) { value = read(a); });
        rep.Put(value);
        return status;
    }
    template <typename F> int16_t ViewValue(Req& r, Reply& rep, F read) {
        kvm::TAxisView v;
        const int16_t status = m_m.View(r.Axis(), &v);
        read(status == 0 ? v : kvm::TAxisView{}, rep);
        return status;
    }

    int16_t Start(int axis) {
        const kvm::TPreparedMove p = m_params.Prepared(axis);
        if (p.mode == 0)
            return m_m.MoveTo(axis, p.target, std::fabs(p.vel));
        if (p.mode == 1)
            return m_m.Jog(axis, p.vel);
        return 0; // profile modes this model does not run
    }

    // The model's limit and alarm modes follow the enable and sense settings: 0 not used, 1 active when
    // the input is off, 2 active when it is on.
    int16_t UpdateSwitchModes(Req& r) {
        auto load = [&](uint32_t id, size_t n) {
            std::vector<uint8_t> b;
            m_params.Load(id, Key(r, 0), &b);
            b.resize(n, 0);
            return b;
        };
        const auto on = load(20, 4), sense = load(21, 4), alarmOn = load(22, 2), alarmSense = load(23, 2);
        auto mode = [](const std::vector<uint8_t>& o, const std::vector<uint8_t>& s, size_t at) {
            const bool enabled = o[at] | o[at + 1], high = s[at] | s[at + 1];
            return enabled ? (high ? 2 : 1) : 0;
        };
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            a.limit.posMode = mode(on, sense, 0);
            a.limit.negMode = mode(on, sense, 2);
            a.limit.alarmMode = mode(alarmOn, alarmSense, 0);
        });
    }

    void InstallAxisParameters();
    void InstallAxisMotion();
    void InstallIo();
    void InstallPeripherals();

    CControllerEmulator& m_emu;
    kvm::CMachine& m_m;
    kvm::CAxisParams& m_params;
    kvm::CPeripherals& m_io;
};

// Parameters that live in the model's axis record: point-to-point and jog accelerations, motion
// protection, software limits; the rest of their records reads back as written.
void MotionWords::InstallAxisParameters() {
    static const ReadBack ptpRecord{203, 204, 0, 40, {}}, jogRecord{212, 213, 0, 24, {}};
    On(203, [this](Req& r, Reply&) {
        const double acc = r.args.Get<double>(), dec = r.args.Get<double>();
        Store(ptpRecord, r);
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            a.motion.acc = Usable(acc) ? acc * kPerMs2 : a.motion.acc;
            a.motion.dec = Usable(dec) ? dec * kPerMs2 : a.motion.dec;
        });
    });
    On(204, [this](Req& r, Reply& rep) {
        rep.out = Stored(ptpRecord, r);
        double accDec[2] = {};
        const int16_t s = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            accDec[0] = a.motion.acc / kPerMs2;
            accDec[1] = a.motion.dec / kPerMs2;
        });
        memcpy(rep.out.data(), accDec, sizeof accDec);
        return s;
    });
    On(212, [this](Req& r, Reply&) {
        const double acc = r.args.Get<double>(), dec = r.args.Get<double>();
        Store(jogRecord, r);
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            a.motion.jogAcc = Usable(acc) ? acc * kPerMs2 : a.motion.jogAcc;
            a.motion.jogDec = Usable(dec) ? dec * kPerMs2 : a.motion.jogDec;
        });
    });
    On(213, [this](Req& r, Reply& rep) {
        rep.out = Stored(jogRecord, r);
        double accDec[2] = {};
        const int16_t s = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            accDec[0] = a.motion.jogAcc / kPerMs2;
            accDec[1] = a.motion.jogDec / kPerMs2;
        });
        memcpy(rep.out.data(), accDec, sizeof accDec);
        return s;
    });
    On(26, [this](Req& r, Reply&) {
        const double estop = r.args.Get<double>(), vel = r.args.Get<double>(), acc = r.args.Get<double>();
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            a.motion.estopDec = Usable(estop) ? estop * kPerMs2 : a.motion.estopDec;
            a.motion.maxVel = Usable(vel) ? vel * kPerMs : a.motion.maxVel;
            a.motion.maxAcc = Usable(acc) ? acc * kPerMs2 : a.motion.maxAcc;
        });
    });
    On(27, [this](Req& r, Reply& rep) {
        double v[3] = {};
        const int16_t s = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            v[0] = a.motion.estopDec / kPerMs2;
            v[1] = a.motion.maxVel / kPerMs;
            v[2] = a.motion.maxAcc / kPerMs2;
        });
        for (double x : v)
            rep.Put(x);
        return s;
    });
    On(24, [this](Req& r, Reply&) {
        const bool on = r.args.Get<int16_t>() != 0;
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) { a.limit.softOn = on; });
    });
    On(50, [this](Req& r, Reply& rep) {
        return AxisValue<int16_t>(r, rep, [](kvm::TAxis& a) { return int16_t(a.limit.softOn); });
    });
    On(25, [this](Req& r, Reply&) {
        const int32_t pos = r.args.Get<int32_t>(), neg = r.args.Get<int32_t>();
        return m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            a.limit.softPos = pos;
            a.limit.softNeg = neg;
        });
    });
    On(51, [this](Req& r, Reply& rep) {
        int32_t v[2] = {};
        const int16_t s = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            v[0] = int32_t(std::lround(a.limit.softPos));
            v[1] = int32_t(std::lround(a.limit.softNeg));
        });
        rep.Put(v[0]);
        rep.Put(v[1]);
        return s;
    });
    for (uint32_t word : {20u, 21u, 22u, 23u})
        Also(word, [this](Req& r, Reply&) { return UpdateSwitchModes(r); });
}

void MotionWords::InstallAxisMotion() {
    kvm::CMachine& m = m_m;
    kvm::CAxisParams& p = m_params;
    Also(201, [&p](Req& r, Reply&) {
        const int16_t mode = r.args.Get<int16_t>();
        p.Prepare(r.Axis(), [&](kvm::TPreparedMove& mv) { mv.mode = mode; });
        return int16_t(0);
    });
    Also(205, [&p](Req& r, Reply&) {
        const double vel = r.args.Get<double>() * kPerMs;
        p.Prepare(r.Axis(), [&](kvm::TPreparedMove& mv) { mv.vel = vel; });
        return int16_t(0);
    });
    Also(207, [&p](Req& r, Reply&) {
        const int32_t target = r.args.Get<int32_t>();
        p.Prepare(r.Axis(), [&](kvm::TPreparedMove& mv) { mv.target = target; });
        return int16_t(0);
    });
    On(29, [&m](Req& r, Reply&) { return m.Enable(r.Axis(), true); });
    On(30, [&m](Req& r, Reply&) { return m.Enable(r.Axis(), false); });
    On(209, [this](Req& r, Reply&) { return Start(r.Axis()); });
    auto forMask = [](uint32_t mask, const std::function<int16_t(int)>& f) {
        int16_t first = 0;
        for (int i = 0; i < 32; ++i)
            if (mask & (1u << i)) {
                const int16_t s = f(i);
                first = first ? first : s;
            }
        return first;
    };
    On(1005, [this, forMask](Req& r, Reply&) {
        return forMask(r.args.Get<uint32_t>(), [this](int i) { return Start(i); });
    });
    On(1006, [&m, forMask](Req& r, Reply&) {
        return forMask(r.args.Get<uint32_t>(), [&m](int i) { return m.Stop(i); });
    });
    On(210, [&m](Req& r, Reply&) { return m.Stop(r.Axis()); });
    On(211, [&m](Req& r, Reply&) { return m.EStop(r.Axis()); });
    On(1069, [&m](Req& r, Reply&) { return m.WithAxis(r.Axis(), [](kvm::TAxis& a) { kvm::HaltNow(a); }); });
    On(31, [&m, &p](Req& r, Reply&) {
        const int16_t s = m.SetPosition(r.Axis(), 0);
        if (s == 0)
            p.SetEncoderOffset(r.Axis(), 0);
        return s;
    });
    On(32, [&m](Req& r, Reply&) { return m.SetPosition(r.Axis(), r.args.Get<int32_t>()); });
    On(59, [&m, &p](Req& r, Reply&) {
        const int32_t enc = r.args.Get<int32_t>();
        kvm::TAxisView v;
        const int16_t s = m.View(r.Axis(), &v);
        if (s == 0)
            p.SetEncoderOffset(r.Axis(), CounterSub(enc, int32_t(std::lround(v.pos))));
        return s;
    });
    for (uint16_t word : {38, 1061, 65})
        On(word, [&m](Req& r, Reply&) { return m.ClearStatus(r.Axis()); });

    auto pos = [this](Req& r, Reply& rep) {
        return ViewValue(r, rep,
                         [](const kvm::TAxisView& v, Reply& o) { o.Put(int32_t(std::lround(v.pos))); });
    };
    for (uint16_t word : {28, 33, 42})
        On(word, pos);
    On(53, [this, &p](Req& r, Reply& rep) {
        const int32_t offset = p.EncoderOffset(r.Axis());
        return ViewValue(r, rep, [offset](const kvm::TAxisView& v, Reply& o) {
            o.Put(CounterAdd(int32_t(std::lround(v.pos)), offset));
        });
    });
    On(43, [this](Req& r, Reply& rep) {
        return ViewValue(r, rep, [](const kvm::TAxisView& v, Reply& o) { o.Put(v.vel / kPerMs); });
    });
    On(37, [this](Req& r, Reply& rep) {
        return ViewValue(r, rep, [](const kvm::TAxisView& v, Reply& o) { o.Put(v.status); });
    });
    On(52, [this](Req&, Reply& rep) {
        rep.Zeros(72);
        rep.Put(m_m.Outputs());
        rep.Put(m_m.Inputs() ^ m_io.InputReverse(0));
        return int16_t(0);
    });
    // Times of the running profile, ms: the whole and what is left.
    On(Cr(5), [this](Req& r, Reply& rep) {
        double total = 0, left = 0;
        const int16_t s = m_m.WithAxis(r.Axis(), [&](kvm::TAxis& a) {
            if (a.mode == kvm::EAxisMode::Idle)
                return;
            for (int i = 0; i < a.prof.n; ++i) {
                total += a.prof.seg[size_t(i)].dur;
                if (i >= a.prof.cur)
                    left += a.prof.seg[size_t(i)].dur;
            }
            left -= a.prof.into;
        });
        rep.Put(total * 1000.0);
        rep.Put(std::max(0.0, left) * 1000.0);
        rep.Zeros(16);
        return s;
    });
    // Readings this model does not produce answer zeros of their size.
    const std::pair<uint16_t, size_t> zeros[] = {{1059, 152}, {1008, 224}, {1155, 388}, {40, 4},
                                                 {1070, 4},   {36, 4},     {1045, 10},  {1157, 4}};
    for (const auto& z : zeros) {
        const size_t n = z.second;
        On(z.first, [n](Req&, Reply& rep) {
            rep.Zeros(n);
            return int16_t(0);
        });
    }
}

void MotionWords::InstallIo() {
    kvm::CMachine& m = m_m;
    kvm::CPeripherals& io = m_io;
    auto setGroup = [&m, &io](int group, uint32_t mask, uint32_t value) {
        if (group < 0 || group >= kvm::CPeripherals::kIoGroups)
            return int16_t(kvm::kMcBadIoGroup);
        if (group == 0)
            m.SetOutputs(mask, value);
        else
            io.SetOutputs(group, mask, value);
        return int16_t(0);
    };
    auto outputs = [&m, &io](int group) { return group == 0 ? m.Outputs() : io.Outputs(group); };
    auto inputs = [&m, &io](int group) {
        return (group == 0 ? m.Inputs() : io.Wiring(group)) ^ io.InputReverse(group);
    };
    On(7, [setGroup](Req& r, Reply&) {
        const uint16_t group = r.args.Get<uint16_t>();
        return setGroup(group, ~0u, r.args.Get<uint32_t>());
    });
    for (uint16_t word : {400, 1062})
        On(word, [setGroup](Req& r, Reply&) {
            const uint32_t value = r.args.Get<uint32_t>();
            return setGroup(r.args.Get<uint16_t>(), ~0u, value);
        });
    On(8, [setGroup](Req& r, Reply&) {
        const uint16_t bit = r.args.Get<uint16_t>();
        const uint32_t mask = 1u << (bit % 32);
        return setGroup(bit / 32, mask, r.args.Get<uint16_t>() ? mask : 0u);
    });
    for (uint16_t word : {15, 19})
        On(word, [outputs](Req& r, Reply& rep) {
            rep.Put(outputs(r.args.Get<uint16_t>()));
            return int16_t(0);
        });
    for (uint16_t word : {9, 18})
        On(word, [inputs](Req& r, Reply& rep) {
            rep.Put(inputs(r.args.Get<uint16_t>()));
            return int16_t(0);
        });
    // Bit numbers from 10000 read the outputs.
    On(10, [outputs, inputs](Req& r, Reply& rep) {
        const uint16_t bit = r.args.Get<uint16_t>();
        const bool out = bit >= 10000;
        const int b = out ? bit - 10000 : bit;
        const uint32_t word = out ? outputs(b / 32) : inputs(b / 32);
        rep.Put(int16_t((word >> (b % 32)) & 1));
        return int16_t(0);
    });
    Also(1052, [&io](Req& r, Reply&) {
        const uint16_t bit = r.args.Get<uint16_t>();
        io.SetInputReverse(bit, r.args.Get<uint16_t>() != 0);
        return int16_t(0);
    });

    On(11, [&io](Req& r, Reply& rep) {
        rep.Put(io.AuxEncoder(r.args.Get<uint16_t>()));
        return int16_t(0);
    });
    On(60, [&io](Req& r, Reply&) {
        const uint16_t enc = r.args.Get<uint16_t>();
        io.SetAuxEncoder(enc, r.args.Get<int32_t>());
        return int16_t(0);
    });
    On(17, [](Req&, Reply& rep) {
        rep.Put(0.0);
        return int16_t(0);
    });

    for (int sys = 0; sys < 2; ++sys) {
        On(uint16_t(152 + 2 * sys), [&io, sys](Req& r, Reply&) {
            const uint32_t index = r.args.Get<uint32_t>();
            io.SetVar(sys != 0, index, r.args.Get<int64_t>());
            return int16_t(0);
        });
        On(uint16_t(153 + 2 * sys), [&io, sys](Req& r, Reply& rep) {
            rep.Put(io.Var(sys != 0, r.args.Get<uint32_t>()));
            return int16_t(0);
        });
    }
    for (const auto& [word, size] : {std::pair<uint16_t, size_t>{167, 112}, {1007, 176}})
        On(word, [n = size](Req&, Reply& rep) {
            rep.Zeros(n);
            return int16_t(0);
        });

    On(170, [](Req&, Reply&) { return int16_t(0); });
    On(171, [&io](Req&, Reply& rep) {
        rep.Put(io.ModuleMask());
        return int16_t(0);
    });
    On(1125, [&io](Req& r, Reply&) {
        const uint8_t module = r.args.Get<uint8_t>();
        io.ModuleEnable(module, r.args.Get<uint16_t>() != 0);
        return int16_t(0);
    });
    On(1126, [&io](Req& r, Reply& rep) {
        rep.Put(int16_t((io.ModuleMask() >> (r.args.Get<uint8_t>() & 31)) & 1));
        return int16_t(0);
    });
    for (int i = 0; i < 3; ++i) {
        const int width = 1 << i; // 1, 2, 4 bytes
        On(uint16_t(1116 + i), [&io, width](Req& r, Reply&) {
            const uint8_t module = r.args.Get<uint8_t>(), offset = r.args.Get<uint8_t>();
            io.ModuleWrite(module, offset, r.args.Rest(), std::min<int>(width, int(r.args.RestSize())));
            return int16_t(0);
        });
        Handler read = [&io, width](Req& r, Reply& rep) {
            const uint8_t module = r.args.Get<uint8_t>(), offset = r.args.Get<uint8_t>();
            rep.Zeros(size_t(width));
            io.ModuleRead(module, offset, rep.out.data(), width);
            return int16_t(0);
        };
        On(uint16_t(1119 + i), read); // output image
        On(uint16_t(1122 + i), read); // input image
    }

    // The input/output mapping table: six-byte entries, at most eight.
    kvm::CAxisParams& p = m_params;
    On(1076, [&p](Req& r, Reply&) {
        std::vector<uint8_t> table;
        p.Load(1076, {}, &table);
        if (table.size() < 48 && r.args.n >= 6)
            table.insert(table.end(), r.args.p, r.args.p + 6);
        p.Store(1076, {}, table);
        return int16_t(0);
    });
    On(1077, [&p](Req&, Reply& rep) {
        p.Load(1076, {}, &rep.out);
        rep.out.resize(48, 0);
        return int16_t(0);
    });
    On(1078, [&p](Req&, Reply&) {
        p.Erase(1076, {});
        return int16_t(0);
    });
}

void MotionWords::InstallPeripherals() {
    kvm::CPeripherals& io = m_io;
    kvm::CAxisParams& p = m_params;
    On(283, [](Req&, Reply&) { return int16_t(0); });
    On(1010, [&io](Req& r, Reply&) {
        const uint16_t ch = r.args.Get<uint16_t>();
        io.SetDac(ch, r.args.Get<int16_t>());
        return int16_t(0);
    });
    for (uint16_t word : {1011, 1014})
        On(word, [&io](Req& r, Reply& rep) {
            rep.Put(io.Dac(r.args.Get<uint16_t>()));
            return int16_t(0);
        });
    On(Cw(2), [&p](Req& r, Reply&) {
        p.Erase(Cw(1), Key(r, 2));
        return int16_t(0);
    });
    On(Cw(6), [](Req&, Reply&) { return int16_t(0); });

    On(Cw(30), [&io](Req& r, Reply&) {
        const uint16_t port = r.args.Get<uint16_t>();
        io.UartOn(port, r.args.Get<uint16_t>() != 0);
        return int16_t(0);
    });
    On(Cw(31), [&io](Req& r, Reply&) {
        io.UartClearRx(r.args.Get<uint16_t>());
        return int16_t(0);
    });
    On(Cr(19), [&io](Req& r, Reply& rep) {
        const int16_t port = r.args.Get<int16_t>(), len = r.args.Get<int16_t>();
        const int n = std::min<int>(std::max<int>(len, 0), int(r.args.RestSize()));
        rep.Put(int16_t(io.UartWrite(port, r.args.Rest(), n)));
        return int16_t(0);
    });
    On(Cr(20), [&io](Req& r, Reply& rep) {
        const int16_t port = r.args.Get<int16_t>(), want = r.args.Get<int16_t>();
        uint8_t data[256];
        const int n = io.UartRead(port, data, std::clamp<int>(want, 0, 256));
        rep.Put(int16_t(n));
        rep.out.insert(rep.out.end(), data, data + n);
        return int16_t(0);
    });
    On(Cr(18), [&io](Req& r, Reply& rep) {
        const uint16_t port = r.args.Get<uint16_t>();
        rep.Put(int16_t(io.UartRxCount(port)));
        rep.Put(io.UartRxTotal(port));
        return int16_t(0);
    });
}

void InstallMotionWords(CControllerEmulator& e) {
    // The installer object lives as long as the emulator: its handlers capture it.
    auto& words = e.Ext<std::unique_ptr<MotionWords>>();
    words.reset(new MotionWords(e));
    words->Install();
}

} // namespace

EMU_WORDS(InstallMotionWords);

} // namespace emu
