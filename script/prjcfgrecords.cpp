// Readers, writers, defaults and generated calls of the project's configuration records.
#include "prjcfgrecords.h"

#include "kvsavefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace {

// A value for the call formatter: an integer for %d, a double for %.Nf.
struct FmtArg {
    // The constructors are implicit so that one braced list can mix integers and doubles. Each
    // argument must match its placeholder in order and kind; this is checked by Q_ASSERT, so only
    // in builds that keep asserts.
    FmtArg(int v) : isInt(true), i(v) {}
    FmtArg(double v) : isInt(false), d(v) {}
    bool isInt;
    int i = 0;
    double d = 0.0;
};

// Formats the generated calls with printf's %d and %.Nf, but always with a '.' decimal point whatever the
// process locale is (the script parser knows no other).
QByteArray FormatCall(const char* fmt, std::initializer_list<FmtArg> args) {
    QByteArray out;
    auto arg = args.begin();
    // Large enough for any int and for any value widened from a float: 39 integer digits, a sign,
    // the point and three decimals make 44 characters.
    char buf[64];
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            out.append(*p);
            continue;
        }
        ++p;
        Q_ASSERT(arg != args.end());
        if (*p == 'd') {
            Q_ASSERT(arg->isInt);
            auto r = std::to_chars(buf, buf + sizeof buf, arg->i);
            out.append(buf, int(r.ptr - buf));
        } else {
            Q_ASSERT(*p == '.' && !arg->isInt);
            // The precision is a single digit: for "%.3f" p stands on the point, p[1] is '3', and
            // 1.5 is written as 1.500.
            int prec = p[1] - '0';
            p += 2; // the digit; the loop steps over the 'f'
            auto r = std::to_chars(buf, buf + sizeof buf, arg->d, std::chars_format::fixed, prec);
            out.append(buf, int(r.ptr - buf));
        }
        ++arg;
    }
    return out;
}

// Reads exactly size bytes; false when the file ends first.
bool ReadExact(QFile& f, void* dst, qint64 size) {
    return f.read(static_cast<char*>(dst), size) == size;
}

// Turns the outcome of the save into this module's status codes, so the three writers report
// failures alike.
short WriteWhole(const QString& path, const QByteArray& bytes) {
    return KvSaveCode(KvSaveWhole(path, bytes), kPrjCfgCannotOpen, kPrjCfgShortWrite);
}

// Writes the lowest byte first whatever the host's byte order, the form LoadU32 reads back:
// 0x01020304 becomes 04 03 02 01.
void AppendU32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

uint32_t LoadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool AllZero(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    return std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

// Opens a record file for reading: only a regular file of settings size (a FIFO would block the open for
// good).
short OpenRecordFile(QFile& f) {
    // The check has to precede the open. A file over the settings limit counts as a bad record,
    // any other refusal as a file that cannot be opened.
    switch (KvCheckRead(f.fileName(), kKvSettingsLimit)) {
    case KvRead::Ok: break;
    case KvRead::TooLarge: return kPrjCfgBadRecord;
    default: return kPrjCfgCannotOpen;
    }
    return f.open(QIODevice::ReadOnly) ? kPrjCfgOk : kPrjCfgCannotOpen;
}

// Reads a record followed by its sum into a scratch copy first, so the caller's record changes only when the
// whole file checked out. A record of zero bytes only passes its zero sum, but is what a crash leaves of a
// block, never a configuration: it is refused.
template <typename Rec> short ReadSummed(QFile& f, Rec* record) {
    // The file holds the record's bytes just as they lie in memory, followed by a four-byte sum.
    // Changing the size or layout of Rec therefore changes the file format, and a file of the old
    // layout would no longer read correctly.
    Rec tmp;
    unsigned char sum[4];
    if (!ReadExact(f, &tmp, sizeof tmp) || !ReadExact(f, sum, 4))
        return kPrjCfgBadRecord;
    if (PrjCfgSum(&tmp, sizeof tmp) != LoadU32(sum) || AllZero(&tmp, sizeof tmp))
        return kPrjCfgBadRecord;
    std::memcpy(record, &tmp, sizeof tmp);
    return kPrjCfgOk;
}

const int kBaudTable[9] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

} // namespace

// Adds up the bytes as unsigned values, wrapping at 32 bits: the bytes 255 and 2 give 257. Readers
// and writers must run it over the same span, the record without lead word or sum.
uint32_t PrjCfgSum(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += p[i];
    return sum;
}

short ReadMcCfg(const QString& path, TPrjMcCfg* record) {
    if (!record)
        return kPrjCfgCannotOpen;
    QFile f(path);
    // The test relies on kPrjCfgOk being 0: any other code ends the read and is passed on as it
    // is.
    if (const short r = OpenRecordFile(f))
        return r;
    return ReadSummed(f, record);
}

short ReadHmiCfg(const QString& path, TPrjHmiCfg* record) {
    if (!record)
        return kPrjCfgCannotOpen;
    QFile f(path);
    if (const short r = OpenRecordFile(f))
        return r;
    // These four bytes stand before the record and are not part of the sum. They still have to be
    // read, or the record would start four bytes too early.
    unsigned char lead[4]; // any value is accepted
    if (!ReadExact(f, lead, 4))
        return kPrjCfgBadRecord;
    return ReadSummed(f, record);
}

short ReadTaskCfg(const QString& path, TPrjTaskRec* table) {
    if (!table)
        return kPrjCfgCannotOpen;
    QFile f(path);
    if (const short r = OpenRecordFile(f))
        return r;
    // The task file has no sum, so its length is all that is checked here. The scratch table keeps
    // the caller's tasks unchanged when the file ends early.
    TPrjTaskRec tmp[kPrjTaskCount];
    if (!ReadExact(f, tmp, sizeof tmp))
        return kPrjCfgBadRecord;
    std::memcpy(table, tmp, sizeof tmp);
    return kPrjCfgOk;
}

short WriteMcCfg(const QString& path, const TPrjMcCfg* record) {
    if (!record)
        return kPrjCfgCannotOpen;
    QByteArray bytes(reinterpret_cast<const char*>(record), sizeof *record);
    AppendU32(bytes, PrjCfgSum(record, sizeof *record));
    return WriteWhole(path, bytes);
}

// Layout: lead word, record, sum of the record alone. ReadHmiCfg expects the parts in this order.
short WriteHmiCfg(const QString& path, const TPrjHmiCfg* record) {
    if (!record)
        return kPrjCfgCannotOpen;
    QByteArray bytes;
    AppendU32(bytes, kHmiCfgLeadWord);
    bytes.append(reinterpret_cast<const char*>(record), sizeof *record);
    AppendU32(bytes, PrjCfgSum(record, sizeof *record));
    return WriteWhole(path, bytes);
}

// table must point to at least kTaskCfgFileSize bytes; the records are written without lead word
// or sum.
short WriteTaskCfg(const QString& path, const TPrjTaskRec* table) {
    if (!table)
        return kPrjCfgCannotOpen;
    return WriteWhole(path, QByteArray(reinterpret_cast<const char*>(table), int(kTaskCfgFileSize)));
}

// For folder "/p" and "mc.cfg" the result is "/p/config/mc.cfg".
QString PrjConfigFilePath(const QString& folder, const QString& fileName) {
    return QDir(folder).filePath(QStringLiteral("config/") + fileName);
}

namespace {
QString& AppFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

// An empty override means the folder of the executable, so PrjSetAppFolder with an empty string
// brings that default back.
QString PrjAppFolder() {
    return AppFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : AppFolderOverride();
}

void PrjSetAppFolder(const QString& folder) {
    AppFolderOverride() = folder;
}

void PrjMcCfgFactoryDefault(TPrjMcCfg* record) {
    // Clears everything first, so a field not named below starts at 0.
    std::memset(record, 0, sizeof *record);
    for (int k = 0; k < kPrjAxisSlots; ++k) {
        TPrjAxisCfg& a = record->axis[k];
        a.active = int16_t(k);
        a.maxVel = 10000.0f;
        a.maxAccCopy = 50000.0f;
        a.maxAcc = 50000.0f;
        a.pulsePerR = 10000.0f;
        a.distancePerR = 10000.0f;
        a.maxDiff = 32767.0f;
        a.smooth = 0.0f;
        a.homeType = 6; // no homing
        a.homeHVel = 2000.0f;
        a.homeLVel = 1000.0f;
        a.homeAcc = 2000.0f;
    }
    // Bit masks of axes: 7 sets bits 0 to 2, 0x70 sets bits 4 to 6.
    const uint16_t groupMask[2] = {7, 0x70};
    for (int g = 0; g < 2; ++g) {
        record->axisGroup[g].axisMask = groupMask[g];
        const double values[4] = {100000.0, 10000.0, 1000.0, 1000.0};
        // Copies 32 raw bytes, four doubles, so value must have room for them.
        std::memcpy(record->axisGroup[g].value, values, sizeof values);
    }
}

void PrjHmiCfgDefault(TPrjHmiCfg* record) {
    // The zeros count as settings too: hmiType 0 makes PrjHmiSectionWanted answer false, and
    // baudIndex 0 stands for 1200 baud.
    std::memset(record, 0, sizeof *record);
    record->slvAddr = 10;
    record->slvPort = 3000;
}

void PrjTaskDefaults(TPrjTaskRec* task, TPrjTaskRec* exTask) {
    for (int i = 0; i < kPrjTaskCount; ++i) {
        task[i] = TPrjTaskRec{0, 5, 0, 0};
        exTask[i] = TPrjTaskRec{0, 1000, 0, 0};
    }
}

// The period is split over two 16-bit fields, type holding the ten-thousands and prio the rest:
// type 2 and prio 5000 give 25000.
int PrjCyclicPeriod(const TPrjTaskRec& rec) {
    return rec.type * 10000 + rec.prio;
}

// The inverse of PrjCyclicPeriod. The remainder stays below 10000 and fits prio; type holds the
// quotient up to a period of 327679999.
void PrjSetCyclicPeriod(TPrjTaskRec& rec, int periodUs) {
    rec.type = int16_t(periodUs / 10000);
    rec.prio = int16_t(periodUs % 10000);
}

// Packs three edge choices into one number, 1 for home, 2 for limit and 4 for index: home and
// index rising with limit falling gives 5.
int PrjHomeEdgeMask(const TPrjAxisCfg& axis) {
    return (axis.homeTrigSns > 0 ? 1 : 0) | (axis.lmtTrigSns > 0 ? 2 : 0) | (axis.indexTrig > 0 ? 4 : 0);
}

int PrjModbusMode(int hmiType) {
    switch (hmiType) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 16;
    default:
        return 0;
    }
}

int PrjBaudRate(int baudIndex) {
    return baudIndex >= 0 && baudIndex < 9 ? kBaudTable[baudIndex] : 1200;
}

// Builds the script calls for one record: the stop action, then five calls for each axis that is
// not switched off, then the positions in use. Axis and position numbers in the calls start at 1,
// the array indices at 0.
QList<QByteArray> PrjMcConfigLines(const TPrjMcCfg& c) {
    QList<QByteArray> lines;
    lines << FormatCall("kvcfg.cfgstopaction(%d,%d,%d,%d)\n", {int(c.errAxisHandleMode), int(c.errAxStopMask),
                                                               int(c.errDoMask), int(c.errDoValue)});
    for (int k = 0; k < kPrjShownAxes; ++k) {
        const TPrjAxisCfg& a = c.axis[k];
        if (a.active < 0)
            continue;
        const int n = k + 1;
        lines << FormatCall(
            "kvcfg.cfgsignal(%d,%d,%d,%d,%d,%d)\n",
            {n, int(a.lmtNMode), int(a.lmtPMode), int(a.alarmMode), int(a.stepMode), int(a.encMode)});
        lines << FormatCall(
            "kvcfg.cfgmech(%d,%.3f,%.1f,%.3f,%.3f)\n",
            {n, double(a.distancePerR), double(a.pulsePerR), double(a.swLmtNeg), double(a.swLmtPos)});
        lines << FormatCall(
            "kvcfg.cfgsafe(%d,%.2f,%.2f,%.2f,%.2f,%.2f)\n",
            {n, double(a.maxVel), double(a.maxAcc), double(a.maxAcc), double(a.maxDiff), double(a.smooth)});
        lines << FormatCall("kvcfg.cfghome(%d,%d,%d,%d,%d,%.3f,%.3f)\n",
                            {n, int(a.homePrio), int(a.homeType), int(a.homeDir), int(a.secondHomeEn),
                             double(a.homeParam), double(a.homeOffset)});
        lines << FormatCall("kvcfg.cfghomemv(%d,%d,%.2f,%.2f,%.2f,%.1f)\n",
                            {n, PrjHomeEdgeMask(a), double(a.homeHVel), double(a.homeLVel), double(a.homeAcc),
                             double(a.homeDistance)});
    }
    for (int k = 0; k < kPrjSysPosCount; ++k) {
        const TPrjSysPos& s = c.sysPos[k];
        // An empty axis mask marks an unused position. Skipping it does not renumber the rest, as
        // the call carries k + 1.
        if (s.axisMask == 0)
            continue;
        lines << FormatCall(
            "kvcfg.cfgsyspos(%d,%d,%.2f,%.2f,%.2f,%.1f)\n",
            {k + 1, int(s.axisMask), double(s.posX), double(s.posY), double(s.posZ), double(s.posU)});
    }
    return lines;
}

QList<QByteArray> PrjTaskConfigLines(const TPrjTaskRec* task, const TPrjTaskRec* exTask) {
    QList<QByteArray> lines;
    auto setprop = [&lines](int n, const TPrjTaskRec& t) {
        lines << FormatCall("kvcfg.setprop(%d,%d,%d,%d,%d)\n",
                            {n, int(t.type), int(t.prio), int(t.prm), int(t.prm2)});
    };
    for (int k = 0; k < kPrjTaskCount; ++k) {
        if (task[k].prio > 0)
            setprop(k + 1, task[k]);
    }
    // Only the first extra record is used, and its type and prio are read together as one period.
    // A period of 100 or less writes no call.
    if (PrjCyclicPeriod(exTask[0]) > 100)
        setprop(kPrjCyclicTaskNo, exTask[0]);
    return lines;
}

// Type 1 is wanted as well, although PrjModbusMode maps it to 0 like any type it does not list.
bool PrjHmiSectionWanted(const TPrjHmiCfg& cfg) {
    return cfg.hmiType > 0;
}

QList<QByteArray> PrjHmiConfigLines(const TPrjHmiCfg& c) {
    QList<QByteArray> lines;
    lines << FormatCall(
        "mbus.modbusinit(%d,%d,%d,%d,%d)\n",
        {PrjModbusMode(c.hmiType), int(c.slvAddr), int(c.slvPort), PrjBaudRate(c.baudIndex), int(c.parity)});
    for (int k = 0; k < kPrjHmiMapCount; ++k) {
        const TPrjHmiMap& m = c.map[k];
        // Address 0 is a valid address, while type 0 means an unused entry. Entries keep their own
        // number: if only map[1] is set, the one call written carries 2.
        if (m.varType > 0 && m.varAddress >= 0)
            lines << FormatCall("mbus.setregmap(%d,%d,%d)\n", {k + 1, int(m.varType), int(m.varAddress)});
    }
    return lines;
}
