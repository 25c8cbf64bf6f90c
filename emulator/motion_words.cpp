// Command words of the axis, IO and peripheral families, and the sub-words of the generic channel (1252
// read, 1253 write) that they use. Setters without a live effect store their argument bytes, which their
// getter reads back; words that move axes or touch inputs, outputs, encoders, variables, modules, analog
// channels and serial ports act on the emulator's CMotionModel.
#include "controller_emulator.h"
#include "device_words.h"
#include "motion_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace emu {

namespace {

// Ids of the stored settings: command words as they are, channel sub-words lifted apart.
constexpr uint32_t Cw(uint16_t sub) { return 0x20000u | sub; }
constexpr uint32_t Cr(uint16_t sub) { return 0x10000u | sub; }

// ---- reading arguments, writing replies ------------------------------------------------------------------

struct Args {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    template <typename T> T Get() {
        T v{};
        if (at + sizeof(T) <= n)
            memcpy(&v, p + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    const uint8_t* Rest() const { return p + std::min(at, n); }
    size_t RestSize() const { return at < n ? n - at : 0; }
};

struct Reply {
    std::vector<uint8_t>& out;
    template <typename T> void Put(T v) {
        const size_t at = out.size();
        out.resize(at + sizeof(T));
        memcpy(out.data() + at, &v, sizeof(T));
    }
    void Zeros(size_t n) { out.resize(out.size() + n, 0); }
};

// One request as the handlers see it: the axis (handle byte - 1, -1 for device level) and its arguments.
struct Req {
    uint8_t handle;
    Args args;
    int Axis() const { return int(handle) - 1; }
};

using Handler = std::function<int16_t(Req&, Reply&)>;

// ---- settings that read back ------------------------------------------------------------------------------

// A setter id, the getter id that reads it back, how many leading argument bytes address the setting
// (besides the handle byte), how many bytes the getter answers, and the value before any set.
struct ReadBack {
    uint32_t set, get;
    uint8_t keyBytes;
    uint16_t replyBytes;
    std::vector<uint8_t> initial;
};

template <typename... T> std::vector<uint8_t> Le(T... v) {
    std::vector<uint8_t> out;
    Reply r{out};
    (r.Put(v), ...);
    return out;
}

const std::vector<ReadBack>& ReadBacks() {
    static const std::vector<ReadBack> table = {
        {20, 46, 0, 4, {}},            // limit enables
        {21, 47, 0, 4, {}},            // limit senses
        {22, 48, 0, 2, {}},            // alarm enable
        {23, 49, 0, 2, {}},            // alarm sense
        {24, 50, 0, 2, {}},            // software limit enable
        {25, 51, 0, 8, {}},            // software limits
        {26, 27, 0, 24, Le(32767.0, 4000.0, 32767.0)}, // motion protection
        {34, 56, 0, 6, {}},            // capture senses
        {39, 57, 0, 4, {}},            // step mode
        {63, 66, 0, 2, {}},            // step filter
        {214, 215, 0, 2, {}},          // velocity filter
        {216, 217, 0, 8, Le(1.0)},     // profile coefficient
        {218, 219, 0, 8, Le(1.0)},     // encoder coefficient
        {200, 44, 0, 8, {}},           // profile configuration (first 8 of 24 bytes)
        {201, 202, 0, 2, {}},          // profile mode
        {203, 204, 0, 40, Le(0.5, 0.5, 0.0, 0.0, int16_t(0), int16_t(0), int32_t(0))},
        {212, 213, 0, 24, Le(0.5, 0.5, 0.0)},
        {205, 206, 0, 8, {}},          // velocity
        {207, 208, 0, 4, {}},          // point-to-point target
        {54, 55, 0, 4, {}},            // position error limit
        {67, 68, 0, 8, {}},            // arrival band and time
        {1042, 1051, 0, 4, {}},        // emergency-stop input
        {1255, 1256, 0, 8, {}},        // emergency-stop masks
        {1090, 1091, 0, 2, {}},        // home sensor
        {2, 16, 0, 56, Le(int16_t(0), int16_t(0), int32_t(0), 5.0, 2.0, 0.5)}, // homing record
        {1052, 1053, 2, 2, {}},        // input bit reversal, by bit
        {1054, 1055, 2, 2, {}},        // output bit reversal, by bit
        {1246, 1247, 6, 2, {}},
        {Cw(29), Cr(17), 6, 2, {}},    // input reversal, extended
        {Cw(7), Cr(6), 6, 2, {}},      // input filter
        {Cw(24), Cr(16), 2, 4, {}},    // PWM port: the first value names the port
        {1165, 1166, 0, 2, Le(uint16_t(1000))}, // profile period
        {12, 14, 2, 2, {}},            // encoder mode, by encoder
        {168, 169, 0, 2, {}},          // backed variables on/off
        {1012, 1013, 2, 2, {}},        // DAC mode, by channel
        {1088, 1089, 2, 4, {}},        // ADC mode, by channel
        {Cw(1), Cr(2), 2, 24, {}},     // extended emergency-stop input, by group
        {Cw(32), Cr(21), 2, 24, Le(uint32_t(115200), int16_t(0), int16_t(8), int16_t(1), int16_t(0),
                                    int16_t(256), int16_t(256))}, // serial port parameters, by port
    };
    return table;
}

// Per-emulator store of the settings above: (setter id, handle byte + key bytes) -> argument bytes.
struct SettingStore {
    std::mutex mutex;
    std::map<std::pair<uint32_t, std::vector<uint8_t>>, std::vector<uint8_t>> values;
    std::vector<uint8_t> dioMapping; // six-byte entries, at most eight
};

std::vector<uint8_t> Key(const Req& r, uint8_t keyBytes) {
    std::vector<uint8_t> key(size_t(1) + keyBytes, 0);
    key[0] = r.handle;
    for (size_t i = 0; i < keyBytes && r.args.at + i < r.args.n; ++i)
        key[1 + i] = r.args.p[r.args.at + i];
    return key;
}

// ---- the handlers ---------------------------------------------------------------------------------------------

class MotionWords {
public:
    explicit MotionWords(CControllerEmulator& e)
        : m_emu(e), m_model(e.Ext<CMotionModel>()), m_store(e.Ext<SettingStore>()) {}

    void Install() {
        for (const ReadBack& rb : ReadBacks())
            InstallReadBack(rb);
        InstallAxis();
        InstallIo();
        InstallPeripherals();
    }

private:
    // A command word, or a sub-word of the generic channel (its data after the sub-word and, for reads,
    // the reply length; a read's reply is cut or padded to the length asked).
    void On(uint32_t id, Handler h) {
        CommandHandler wrapped = [h](const Command& c, std::vector<uint8_t>& out) {
            Req r{c.handle, Args{c.args, c.n}};
            out.clear();
            Reply rep{out};
            return h(r, rep);
        };
        CDeviceState& device = m_emu.Ext<CDeviceState>();
        if (id & Cr(0))
            device.SetCommonReadHandler(uint16_t(id), std::move(wrapped));
        else if (id & Cw(0))
            device.SetCommonWriteHandler(uint16_t(id), std::move(wrapped));
        else
            m_emu.SetHandler(uint16_t(id), std::move(wrapped));
    }

    // Keeps a setter's argument bytes after its key.
    int16_t Store(const ReadBack& rb, const Req& r) {
        std::lock_guard<std::mutex> lock(m_store.mutex);
        m_store.values[{rb.set, Key(r, rb.keyBytes)}] =
            std::vector<uint8_t>(r.args.p + std::min<size_t>(rb.keyBytes, r.args.n), r.args.p + r.args.n);
        return 0;
    }

    void InstallReadBack(const ReadBack& rb) {
        On(rb.set, [this, rb](Req& r, Reply&) { return Store(rb, r); });
        On(rb.get, [this, rb](Req& r, Reply& rep) {
            std::lock_guard<std::mutex> lock(m_store.mutex);
            auto it = m_store.values.find({rb.set, Key(r, rb.keyBytes)});
            rep.out = it != m_store.values.end() ? it->second : rb.initial;
            rep.out.resize(rb.replyBytes, 0);
            return int16_t(0);
        });
    }

    // Adds a live effect to a setter that also reads back.
    void Also(uint32_t set, Handler effect) {
        for (const ReadBack& rb : ReadBacks()) {
            if (rb.set == set)
                On(set, [this, rb, effect](Req& r, Reply& rep) {
                    Store(rb, r);
                    return effect(r, rep);
                });
        }
    }

    static int16_t Ok() { return 0; }

    void InstallAxis();
    void InstallIo();
    void InstallPeripherals();

    CControllerEmulator& m_emu;
    CMotionModel& m_model;
    SettingStore& m_store;
};

void MotionWords::InstallAxis() {
    CMotionModel& m = m_model;
    Also(201, [&m](Req& r, Reply&) { m.SetPrfMode(r.Axis(), r.args.Get<int16_t>()); return Ok(); });
    Also(203, [&m](Req& r, Reply&) {
        const double acc = r.args.Get<double>(), dec = r.args.Get<double>();
        m.SetPtpPara(r.Axis(), acc, dec);
        return Ok();
    });
    Also(212, [&m](Req& r, Reply&) {
        const double acc = r.args.Get<double>(), dec = r.args.Get<double>();
        m.SetJogPara(r.Axis(), acc, dec);
        return Ok();
    });
    Also(205, [&m](Req& r, Reply&) { m.SetVel(r.Axis(), r.args.Get<double>()); return Ok(); });
    Also(207, [&m](Req& r, Reply&) { m.SetTarget(r.Axis(), r.args.Get<int32_t>()); return Ok(); });
    Also(26, [&m](Req& r, Reply&) { m.SetEstopDec(r.Axis(), r.args.Get<double>()); return Ok(); });

    On(29, [&m](Req& r, Reply&) { m.SetServo(r.Axis(), true); return Ok(); });
    On(30, [&m](Req& r, Reply&) { m.SetServo(r.Axis(), false); return Ok(); });
    On(209, [&m](Req& r, Reply&) { m.Update(r.Axis()); return Ok(); });
    On(1005, [&m](Req& r, Reply&) { m.UpdateMask(r.args.Get<uint32_t>()); return Ok(); });
    On(210, [&m](Req& r, Reply&) { m.Stop(r.Axis()); return Ok(); });
    On(1006, [&m](Req& r, Reply&) { m.StopMask(r.args.Get<uint32_t>()); return Ok(); });
    On(211, [&m](Req& r, Reply&) { m.Estop(r.Axis()); return Ok(); });
    On(1069, [&m](Req& r, Reply&) { m.AbruptStop(r.Axis()); return Ok(); });
    On(31, [&m](Req& r, Reply&) {
        m.SetPos(r.Axis(), 0);
        m.SetEncPos(r.Axis(), 0);
        return Ok();
    });
    On(32, [&m](Req& r, Reply&) { m.SetPos(r.Axis(), r.args.Get<int32_t>()); return Ok(); });
    On(59, [&m](Req& r, Reply&) { m.SetEncPos(r.Axis(), r.args.Get<int32_t>()); return Ok(); });
    On(38, [&m](Req& r, Reply&) { m.ClearStatus(r.Axis(), 0xFFFF); return Ok(); });
    On(1061, [&m](Req& r, Reply&) { m.ClearStatus(r.Axis(), 0xFFFF); return Ok(); });
    On(65, [&m](Req& r, Reply&) { m.ClearStatus(r.Axis(), r.args.Get<uint16_t>()); return Ok(); });

    auto pos = [&m](Req& r, Reply& rep) { rep.Put(int32_t(std::lround(m.Pos(r.Axis())))); return Ok(); };
    On(28, pos);
    On(33, pos);
    On(42, pos);
    On(53, [&m](Req& r, Reply& rep) { rep.Put(m.EncPos(r.Axis())); return Ok(); });
    On(43, [&m](Req& r, Reply& rep) { rep.Put(m.Vel(r.Axis())); return Ok(); });
    On(37, [&m](Req& r, Reply& rep) { rep.Put(m.Status(r.Axis())); return Ok(); });
    On(52, [&m](Req&, Reply& rep) {
        rep.Zeros(72);
        rep.Put(m.DO(0));
        rep.Put(m.DI(0));
        return Ok();
    });
    On(Cr(5), [&m](Req& r, Reply& rep) {
        double total, left;
        m.MoveTimes(r.Axis(), &total, &left);
        rep.Put(total);
        rep.Put(left);
        rep.Zeros(16);
        return Ok();
    });
    // Readings this model does not produce answer zeros of their size.
    const std::pair<uint16_t, size_t> zeros[] = {{1059, 152}, {1008, 224}, {1155, 388}, {40, 4}, {1070, 4},
                                                 {36, 4},     {1045, 10},  {1157, 4}};
    for (const auto& z : zeros) {
        const size_t n = z.second;
        On(z.first, [n](Req&, Reply& rep) { rep.Zeros(n); return Ok(); });
    }
}

void MotionWords::InstallIo() {
    CMotionModel& m = m_model;
    SettingStore& s = m_store;
    On(7, [&m](Req& r, Reply&) {
        const uint16_t group = r.args.Get<uint16_t>();
        m.SetDO(group, r.args.Get<uint32_t>());
        return Ok();
    });
    auto setGroup = [&m](Req& r, Reply&) {
        const uint32_t value = r.args.Get<uint32_t>();
        m.SetDO(r.args.Get<uint16_t>(), value);
        return Ok();
    };
    On(400, setGroup);
    On(1062, setGroup);
    On(8, [&m](Req& r, Reply&) {
        const uint16_t bit = r.args.Get<uint16_t>();
        m.SetDOBit(bit, r.args.Get<uint16_t>() != 0);
        return Ok();
    });
    On(15, [&m](Req& r, Reply& rep) { rep.Put(m.DO(r.args.Get<uint16_t>())); return Ok(); });
    On(19, [&m](Req& r, Reply& rep) { rep.Put(m.DO(r.args.Get<uint16_t>())); return Ok(); });
    On(18, [&m](Req& r, Reply& rep) { rep.Put(m.DI(r.args.Get<uint16_t>())); return Ok(); });
    On(9, [&m](Req& r, Reply& rep) { rep.Put(m.DI(r.args.Get<uint16_t>())); return Ok(); });
    // Bit numbers from 10000 read the outputs.
    On(10, [&m](Req& r, Reply& rep) {
        const uint16_t bit = r.args.Get<uint16_t>();
        const bool out = bit >= 10000;
        const int b = out ? bit - 10000 : bit;
        const uint32_t word = out ? m.DO(b / 32) : m.DI(b / 32);
        rep.Put(int16_t((word >> (b % 32)) & 1));
        return Ok();
    });
    Also(1052, [&m](Req& r, Reply&) {
        const uint16_t bit = r.args.Get<uint16_t>();
        m.SetInputReverse(bit, r.args.Get<uint16_t>() != 0);
        return Ok();
    });

    On(11, [&m](Req& r, Reply& rep) { rep.Put(m.AuxEncPos(r.args.Get<uint16_t>())); return Ok(); });
    On(60, [&m](Req& r, Reply&) {
        const uint16_t enc = r.args.Get<uint16_t>();
        m.SetAuxEncPos(enc, r.args.Get<int32_t>());
        return Ok();
    });
    On(17, [](Req&, Reply& rep) { rep.Put(0.0); return Ok(); });

    for (int sys = 0; sys < 2; ++sys) {
        On(uint16_t(152 + 2 * sys), [&m, sys](Req& r, Reply&) {
            const uint32_t index = r.args.Get<uint32_t>();
            m.SetVar(sys != 0, index, r.args.Get<int64_t>());
            return Ok();
        });
        On(uint16_t(153 + 2 * sys), [&m, sys](Req& r, Reply& rep) {
            rep.Put(m.Var(sys != 0, r.args.Get<uint32_t>()));
            return Ok();
        });
    }
    On(167, [](Req&, Reply& rep) { rep.Zeros(112); return Ok(); });
    On(1007, [](Req&, Reply& rep) { rep.Zeros(176); return Ok(); });

    On(170, [](Req&, Reply&) { return Ok(); });
    On(171, [&m](Req&, Reply& rep) { rep.Put(m.ModuleMask()); return Ok(); });
    On(1125, [&m](Req& r, Reply&) {
        const uint8_t module = r.args.Get<uint8_t>();
        m.ModuleEnable(module, r.args.Get<uint16_t>() != 0);
        return Ok();
    });
    On(1126, [&m](Req& r, Reply& rep) {
        rep.Put(int16_t((m.ModuleMask() >> (r.args.Get<uint8_t>() & 31)) & 1));
        return Ok();
    });
    for (int i = 0; i < 3; ++i) {
        const int width = 1 << i; // 1, 2, 4 bytes
        On(uint16_t(1116 + i), [&m, width](Req& r, Reply&) {
            const uint8_t module = r.args.Get<uint8_t>(), offset = r.args.Get<uint8_t>();
            m.ModuleWrite(module, offset, r.args.Rest(), std::min<int>(width, int(r.args.RestSize())));
            return Ok();
        });
        Handler read = [&m, width](Req& r, Reply& rep) {
            const uint8_t module = r.args.Get<uint8_t>(), offset = r.args.Get<uint8_t>();
            rep.Zeros(size_t(width));
            m.ModuleRead(module, offset, rep.out.data(), width);
            return Ok();
        };
        On(uint16_t(1119 + i), read); // output image
        On(uint16_t(1122 + i), read); // input image
    }

    On(1076, [&s](Req& r, Reply&) {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.dioMapping.size() < 48 && r.args.n >= 6)
            s.dioMapping.insert(s.dioMapping.end(), r.args.p, r.args.p + 6);
        return Ok();
    });
    On(1077, [&s](Req&, Reply& rep) {
        std::lock_guard<std::mutex> lock(s.mutex);
        rep.out = s.dioMapping;
        rep.out.resize(48, 0);
        return Ok();
    });
    On(1078, [&s](Req&, Reply&) {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.dioMapping.clear();
        return Ok();
    });
}

void MotionWords::InstallPeripherals() {
    CMotionModel& m = m_model;
    SettingStore& s = m_store;
    On(283, [](Req&, Reply&) { return Ok(); });
    On(1010, [&m](Req& r, Reply&) {
        const uint16_t ch = r.args.Get<uint16_t>();
        m.SetDac(ch, r.args.Get<int16_t>());
        return Ok();
    });
    On(1011, [&m](Req& r, Reply& rep) { rep.Put(m.Dac(r.args.Get<uint16_t>())); return Ok(); });
    On(1014, [&m](Req& r, Reply& rep) { rep.Put(m.Dac(r.args.Get<uint16_t>())); return Ok(); });

    On(Cw(2), [&s](Req& r, Reply&) {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.values.erase({Cw(1), Key(r, 2)});
        return Ok();
    });
    On(Cw(6), [](Req&, Reply&) { return Ok(); });

    On(Cw(30), [&m](Req& r, Reply&) {
        const uint16_t port = r.args.Get<uint16_t>();
        m.UartOn(port, r.args.Get<uint16_t>() != 0);
        return Ok();
    });
    On(Cw(31), [&m](Req& r, Reply&) { m.UartClearRx(r.args.Get<uint16_t>()); return Ok(); });
    On(Cr(19), [&m](Req& r, Reply& rep) {
        const int16_t port = r.args.Get<int16_t>(), len = r.args.Get<int16_t>();
        const int n = std::min<int>(std::max<int>(len, 0), int(r.args.RestSize()));
        rep.Put(int16_t(m.UartWrite(port, r.args.Rest(), n)));
        return Ok();
    });
    On(Cr(20), [&m](Req& r, Reply& rep) {
        const int16_t port = r.args.Get<int16_t>(), want = r.args.Get<int16_t>();
        uint8_t data[256];
        const int n = m.UartRead(port, data, std::clamp<int>(want, 0, 256));
        rep.Put(int16_t(n));
        rep.out.insert(rep.out.end(), data, data + n);
        return Ok();
    });
    On(Cr(18), [&m](Req& r, Reply& rep) {
        const uint16_t port = r.args.Get<uint16_t>();
        rep.Put(int16_t(m.UartRxCount(port)));
        rep.Put(m.UartRxTotal(port));
        return Ok();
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
