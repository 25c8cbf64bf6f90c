// The EtherCAT master description: an INI file that lists a master's slaves and, per slave, its identity,
// process-data entries, distributed clock, sync managers, mailbox and start-up entries. Each slave becomes
// one 460-byte record sent to the controller through the generic channel.
#include "../include/vyl_ziv20.h"
#include "cmdlog.h"
#include "ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vyl {

namespace {

constexpr int16_t kErrCfgFile = 24;
constexpr int16_t kErrEntry = 1; // a malformed entry or more entries than the record holds
constexpr uint16_t kSubEcatWriteConfig = 1008;

constexpr size_t kRecordSize = 460;
constexpr size_t kOffP1 = 0, kOffP2 = 4, kOffP4 = 8, kOffDc = 10, kOffTCount = 12, kOffRCount = 14,
                 kOffStartCount = 16, kOffPdo = 50, kOffStart = 148, kOffSm = 404, kOffMa = 452;
constexpr int kMaxPdo = 24, kMaxStart = 32, kMaxSm = 6;
constexpr int kFirstPdoKey = 5, kPdoKeyLimit = 29, kFirstStartKey = 100, kSmKeys = 10;

using Record = std::vector<uint8_t>;

template <typename T> void Put(Record& rec, size_t off, T v) {
    memcpy(rec.data() + off, &v, sizeof v);
}
template <typename T> T Get(const Record& rec, size_t off) {
    T v;
    memcpy(&v, rec.data() + off, sizeof v);
    return v;
}

// The text after the value's last comma; false when there is no comma or fewer than 2 bytes follow.
bool Tail(const std::string& value, std::string* tail) {
    const size_t comma = value.rfind(',');
    if (comma == std::string::npos || value.size() - comma - 1 < 2)
        return false;
    *tail = value.substr(comma + 1);
    return true;
}

long Dec(const std::string& s) {
    return strtol(s.c_str(), nullptr, 10);
}

// Process-data and start-up entries: "first_middle_rest", three decimal numbers (empty middle reads 0).
bool ThreeParts(const std::string& value, long part[3]) {
    std::string t;
    if (!Tail(value, &t))
        return false;
    const size_t u1 = t.find('_');
    const size_t u2 = u1 == std::string::npos ? u1 : t.find('_', u1 + 1);
    if (u2 == std::string::npos)
        return false;
    part[0] = Dec(t.substr(0, u1));
    part[1] = Dec(t.substr(u1 + 1, u2 - u1 - 1));
    part[2] = Dec(t.substr(u2 + 1));
    return true;
}

// Sync-manager and mailbox entries: each part before an underscore, at most eight; missing parts are 0.
bool Fields(const std::string& value, long field[8]) {
    std::fill(field, field + 8, 0L);
    std::string t;
    if (!Tail(value, &t))
        return false;
    size_t start = 0;
    for (int i = 0; i < 8; ++i) {
        const size_t u = t.find('_', start);
        if (u == std::string::npos)
            break;
        field[i] = Dec(t.substr(start, u - start));
        start = u + 1;
    }
    return true;
}

class SlaveReader {
public:
    SlaveReader(const IniTable* t, const std::string& section) : m_t(t), m_section(section) {}

    std::string Key(const char* format, int n) const {
        char key[16], text[256];
        snprintf(key, sizeof key, format, n);
        IniGet(m_t, m_section.c_str(), key, text, sizeof text);
        return text;
    }

    // p1, p2 (u32) and p4 (u16): hexadecimal after the last comma, its first two bytes blanked.
    bool Identity(Record& rec) const {
        const char* keys[3] = {"p1", "p2", "p4"};
        for (int i = 0; i < 3; ++i) {
            const std::string v = Key(keys[i], 0);
            if (v.empty())
                continue;
            std::string t;
            if (!Tail(v, &t))
                return false;
            const unsigned long x = strtoul(t.c_str() + 2, nullptr, 16);
            if (i == 2)
                Put<uint16_t>(rec, kOffP4, uint16_t(x));
            else
                Put<uint32_t>(rec, i == 0 ? kOffP1 : kOffP2, uint32_t(x));
        }
        return true;
    }

    // Process-data entries from p5; returns the number of the key that ended the list, or 0 on error.
    int ProcessData(Record& rec) const {
        int k = kFirstPdoKey;
        for (int n = 0;; ++k) {
            const std::string v = Key("p%d", k);
            if (v.size() < 7 || (v[0] != 'T' && v[0] != 'R'))
                return k;
            long part[3];
            if (k == kPdoKeyLimit || n >= kMaxPdo || !ThreeParts(v, part))
                return 0;
            const size_t count = v[0] == 'T' ? kOffTCount : kOffRCount;
            Put<uint16_t>(rec, count, uint16_t(Get<uint16_t>(rec, count) + 1));
            const size_t off = kOffPdo + size_t(n++) * 4;
            Put<uint16_t>(rec, off, uint16_t(part[0]));
            Put<uint8_t>(rec, off + 2, uint8_t(part[1]));
            Put<uint8_t>(rec, off + 3, uint8_t(part[2]));
        }
    }

    void ClockAndManagers(Record& rec, int endKey) const {
        const std::string dc = Key("p%d", endKey);
        std::string t;
        if (dc.size() >= 8 && dc.compare(0, 2, "Dc") == 0 && Tail(dc, &t))
            Put<uint16_t>(rec, kOffDc, uint16_t(Dec(t)));
        int sm = 0;
        for (int k = endKey + 1; k <= endKey + kSmKeys; ++k) {
            const std::string v = Key("p%d", k);
            long f[8];
            if (v.size() < 8)
                continue;
            if (v.compare(0, 2, "Sm") == 0 && sm < kMaxSm) {
                const size_t off = kOffSm + size_t(sm++) * 8;
                if (Fields(v, f)) {
                    const long order[4] = {f[1], f[4], f[5], f[0]};
                    for (int i = 0; i < 4; ++i)
                        Put<uint16_t>(rec, off + size_t(i) * 2, uint16_t(order[i]));
                }
            } else if (v.compare(0, 2, "Ma") == 0 && Fields(v, f)) {
                const long order[6] = {f[0], f[2], f[3], f[4], f[1], f[5]};
                for (int i = 0; i < 6; ++i)
                    Put<uint8_t>(rec, kOffMa + size_t(i), uint8_t(order[i]));
            }
        }
    }

    // Start-up entries from p100; more than the record holds is refused.
    bool StartUp(Record& rec) const {
        for (int n = 0;; ++n) {
            const std::string v = Key("p%d", kFirstStartKey + n);
            if (v.size() < 7)
                return true;
            long part[3];
            if (n >= kMaxStart || !ThreeParts(v, part))
                return false;
            Put<uint16_t>(rec, kOffStartCount, uint16_t(n + 1));
            const size_t off = kOffStart + size_t(n) * 8;
            Put<uint16_t>(rec, off, uint16_t(part[0]));
            Put<uint16_t>(rec, off + 2, uint16_t(part[1]));
            Put<uint32_t>(rec, off + 4, uint32_t(part[2]));
        }
    }

private:
    const IniTable* m_t;
    std::string m_section;
};

// Builds every slave's record; 0, or kErrEntry for a malformed or oversized slave.
int16_t BuildSlaves(const IniTable* t, int master, std::vector<Record>* slaves) {
    char masterSection[32];
    snprintf(masterSection, sizeof masterSection, "Master_%d_%d", master, 0);
    for (int s = 0;; ++s) {
        char key[16], name[256];
        snprintf(key, sizeof key, "slv%d", s);
        IniGet(t, masterSection, key, name, sizeof name);
        if (strlen(name) < 5)
            return 0;
        const SlaveReader in(t, std::string(name) + "_1000_" + std::to_string(master));
        Record rec(kRecordSize, 0);
        if (!in.Identity(rec))
            return kErrEntry;
        const int endKey = in.ProcessData(rec);
        if (endKey == 0)
            return kErrEntry;
        in.ClockAndManagers(rec, endKey);
        if (!in.StartUp(rec))
            return kErrEntry;
        slaves->push_back(std::move(rec));
    }
}

int16_t SendSlaves(uint16_t dev, const std::vector<Record>& slaves) {
    int16_t r = 0;
    for (size_t s = 0; s < slaves.size(); ++s) {
        uint8_t args[4 + kRecordSize] = {0, 0, uint8_t(s), uint8_t(s >> 8)};
        memcpy(args + 4, slaves[s].data(), kRecordSize);
        r = VYL_CommonWrite(uint16_t(dev << 8), kSubEcatWriteConfig, args, sizeof args);
        VYL_LOG("EcatWriteConfig(slv=%d) = %d\r\n", int(s), r);
        if (r != 0)
            break;
    }
    return r;
}

} // namespace

} // namespace vyl

VYL_API int16_t VYL_EcatLoadConfigFromFile(uint16_t dev, const char* fileName, int16_t master) {
    int16_t r;
    try {
        vyl::IniPtr table = vyl::IniRead(fileName);
        std::vector<vyl::Record> slaves;
        if (!table)
            r = vyl::kErrCfgFile;
        else if ((r = vyl::BuildSlaves(table.get(), master + 10, &slaves)) == 0)
            r = vyl::SendSlaves(dev, slaves);
    } catch (...) {
        r = vyl::kErrCfgFile;
    }
    VYL_LOG("VYL_EcatLoadConfigFromFile(0x%X) = %d\r\n", dev, r);
    return r;
}
