// The one road of every table-driven device and system call: limit check, packing, the command
// primitive, the log line at its moment, unpacking. Nothing here allocates.
#include "devcall.h"

#include "bufpack.h"
#include "cmdlog.h"
#include "transport.h"

#include <cstdio>
#include <cstring>

namespace vyl {

namespace {

constexpr int kLineMax = 512;
constexpr int kUnpackMax = 16; // reply bytes of the widest unpacked reply

// The byte count a field moves in this call, or -1 when the call cannot be carried: the field names an
// argument the call does not have, a count is negative or above a frame, or bytes have no buffer.
int64_t FieldSize(const Field& f, const CallArg* a, int n, bool isReply) {
    if (f.kind == FieldKind::None)
        return 0;
    if (f.arg < 0 || f.arg >= n)
        return -1;
    int64_t size = f.size;
    if (f.kind == FieldKind::Bytes && f.sizeArg >= 0) {
        if (f.sizeArg >= n)
            return -1;
        size = a[f.sizeArg].num;
    }
    if (size < 0 || size > kMaxFramePayload)
        return -1;
    const bool needsBuffer = isReply || f.kind == FieldKind::Bytes;
    if (needsBuffer && size > 0 && !a[f.arg].ptr)
        return -1;
    return size;
}

// Packs the argument fields in order; returns the byte count or -1 when the call cannot be carried.
int PackArgs(const DevCallRow& row, const CallArg* a, int n, uint8_t* buf) {
    uint16_t cursor = 0;
    for (const Field& f : row.args) {
        const int64_t size = FieldSize(f, a, n, false);
        if (size < 0 || cursor + size > kMaxCommandArgs)
            return -1;
        switch (f.kind) {
        case FieldKind::U8: BufPut<uint8_t>(buf, &cursor, uint8_t(a[f.arg].num)); break;
        case FieldKind::U16: BufPut<uint16_t>(buf, &cursor, uint16_t(a[f.arg].num)); break;
        case FieldKind::U32: BufPut<uint32_t>(buf, &cursor, uint32_t(a[f.arg].num)); break;
        case FieldKind::Bytes:
            if (size > 0)
                BufPutBytes(buf, a[f.arg].ptr, &cursor, uint16_t(size));
            break;
        case FieldKind::None: break;
        }
    }
    return cursor;
}

// The reply bytes the row asks for, or -1 when the call cannot be carried.
int ReplySize(const DevCallRow& row, const CallArg* a, int n) {
    int total = 0;
    for (const Field& f : row.reply) {
        const int64_t size = FieldSize(f, a, n, true);
        if (size < 0)
            return -1;
        total += int(size);
    }
    const bool direct = row.reply[0].kind == FieldKind::Bytes;
    return direct || total <= kUnpackMax ? total : -1;
}

int16_t Transfer(const DevCallRow& row, uint16_t handle, const CallArg* a, const uint8_t* args, int nArgs,
                 int wanted) {
    const Field& first = row.reply[0];
    if (first.kind == FieldKind::None)
        return DevCmdSend(handle, row.word, args, nArgs);
    if (first.kind == FieldKind::Bytes)
        return DevCmdQuery(handle, row.word, args, nArgs, a[first.arg].ptr, wanted);
    uint8_t local[kUnpackMax];
    const int16_t r = DevCmdQuery(handle, row.word, args, nArgs, local, wanted);
    if (r == 0) {
        uint16_t cursor = 0;
        for (const Field& f : row.reply)
            if (f.kind != FieldKind::None)
                BufGetBytes(local, a[f.arg].ptr, &cursor, uint16_t(f.size));
    }
    return r;
}

// ---- log lines ---------------------------------------------------------------------------------------

struct LineBuilder {
    char text[kLineMax];
    size_t len = 0;
    void Append(const char* s, size_t n) {
        if (n > sizeof text - 1 - len)
            n = sizeof text - 1 - len; // over-long lines are cut to the line buffer
        memcpy(text + len, s, n);
        len += n;
        text[len] = 0;
    }
};

int64_t NumberOf(const LogSrc& s, uint16_t dev, const CallArg* a, int n, int16_t result) {
    const void* p = s.arg >= 0 && s.arg < n ? a[s.arg].ptr : nullptr;
    switch (s.kind) {
    case LogSrcKind::Dev: return dev;
    case LogSrcKind::Arg: return s.arg >= 0 && s.arg < n ? a[s.arg].num : 0;
    case LogSrcKind::OutU32: {
        uint32_t v = 0;
        if (p)
            memcpy(&v, p, sizeof v);
        return v;
    }
    case LogSrcKind::OutU8: return p ? static_cast<const uint8_t*>(p)[s.index] : 0;
    case LogSrcKind::Result: return result;
    case LogSrcKind::Text16: return 0;
    }
    return 0;
}

// Formats one conversion the way printf would with the C argument the export received: "%d" sees the
// value as a 32-bit int, the other integer conversions as a 32-bit unsigned.
void AppendConversion(LineBuilder& line, const char* spec, char conv, const LogSrc& s, uint16_t dev,
                      const CallArg* a, int n, int16_t result) {
    char piece[kLineMax];
    int len;
    if (conv == 's') {
        char text[17] = {};
        const void* p = s.arg >= 0 && s.arg < n ? a[s.arg].ptr : nullptr;
        if (p)
            strncpy(text, static_cast<const char*>(p), 16);
        len = snprintf(piece, sizeof piece, spec, text);
    } else if (conv == 'd' || conv == 'i') {
        len = snprintf(piece, sizeof piece, spec, int(int32_t(NumberOf(s, dev, a, n, result))));
    } else {
        len = snprintf(piece, sizeof piece, spec, unsigned(uint32_t(NumberOf(s, dev, a, n, result))));
    }
    if (len > 0)
        line.Append(piece, size_t(len) < sizeof piece ? size_t(len) : sizeof piece - 1);
}

void WriteRowLine(const DevCallRow& row, uint16_t dev, const CallArg* a, int n, int16_t result) {
    LineBuilder line;
    int used = 0;
    for (const char* p = row.format; *p;) {
        const char* start = p;
        if (*p != '%' || p[1] == '%') {
            line.Append(p, 1);
            p += *p == '%' ? 2 : 1;
            continue;
        }
        ++p;
        while (*p && strchr("-+ #0.123456789", *p))
            ++p;
        if (!*p || used >= row.logCount)
            break; // rows are checked at compile time; a malformed one stops the line here
        char spec[16] = {};
        const size_t specLen = size_t(p - start) + 1;
        memcpy(spec, start, specLen < sizeof spec ? specLen : sizeof spec - 1);
        AppendConversion(line, spec, *p, row.log[used++], dev, a, n, result);
        ++p;
    }
    CmdLogPrintf("%s", line.text);
}

} // namespace

int16_t DevCall(const DevCallRow& row, uint16_t handle, std::initializer_list<CallArg> list) {
    const CallArg* a = list.begin();
    const int n = int(list.size());
    if (row.limitArg >= 0) {
        const int64_t v = row.limitArg < n ? a[row.limitArg].num : 0;
        if (v < row.limitLo || v > row.limitHi)
            return row.limitCode;
    }
    uint8_t args[kMaxCommandArgs];
    const int nArgs = PackArgs(row, a, n, args);
    const int wanted = ReplySize(row, a, n);
    if (nArgs < 0 || wanted < 0)
        return kErrArgs;
    const uint16_t target = row.deviceHandle ? uint16_t(handle << 8) : handle;
    if (row.when == LogWhen::Before && CmdLogOn())
        WriteRowLine(row, handle, a, n, 0);
    const int16_t r = Transfer(row, target, a, args, nArgs, wanted);
    if (row.when == LogWhen::After && CmdLogOn())
        WriteRowLine(row, handle, a, n, r);
    return r;
}

} // namespace vyl
