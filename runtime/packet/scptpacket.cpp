// Builders and the parser of the script command packets. The run-control sub-codes are one table; every
// builder and the parser read their lengths from it.
#include "packet/scptpacket.h"

#include <algorithm>
#include <cstring>

namespace kvpkt {

namespace {

// Lays out script commands in a caller's buffer and reads such packets back into a TRequest. A
// builder checks its arguments, clears kPacketSize bytes, fills in the fields and returns the
// length to send, or -1 with the buffer untouched. ParseRequest picks a parser by the class byte;
// the data pointers it sets refer to the request, which must therefore outlive their use. Builders
// and parser must agree on the offsets, which are written out on both sides.
const TSubRow kSubRows[] = {
    {kSubRun, ESubForm::Bare, 4, false},
    {kSubStop, ESubForm::Bare, 4, false},
    {kSubPause, ESubForm::Bare, 4, false},
    {kSubDebugRun, ESubForm::Bare, 4, false},
    {kSubStepInto, ESubForm::P1P2, 16, false},
    {kSubSetBp, ESubForm::P1P2, 16, false},
    {kSubStepOver, ESubForm::P1P2, 16, false},
    {kSubRemoveBp, ESubForm::P1P2, 16, false},
    {kSubDisableBps, ESubForm::P1P2, 16, false},
    {kSubEnableBps, ESubForm::P1P2, 16, false},
    {kSubClearBps, ESubForm::P1P2, 16, false},
    {kSubWatchList, ESubForm::Text, 1024, false},
    {kSubTakeTaskCfg, ESubForm::P1P2, 16, false},
    {kSubTakeMcCfg, ESubForm::P1P2, 16, false},
    {kSubSetGlobal, ESubForm::SetGlobal, 64, false},
    {kSubDebugMode, ESubForm::P1P2, 16, false},
    {kSubCondBp, ESubForm::CondBp, 76, false},
    {kSubGetGlobal, ESubForm::GetGlobal, 32, true},
    {kSubTaskSts, ESubForm::Task, 18, true},
    {kSubRunMask, ESubForm::Mask, 8, false},
    {kSubPauseMask, ESubForm::Mask, 8, false},
    {kSubResumeMask, ESubForm::Mask, 8, false},
    {kSubStopMask, ESubForm::Mask, 8, false},
};
// Stands for every sub-code without a row. Its sub of 0 is how ParseRunControl tells that the code
// is not listed.
const TSubRow kGenericRow = {0, ESubForm::P1P2, 16, false};

uint8_t* Clear(uint8_t* buf) {
    memset(buf, 0, kPacketSize);
    return buf;
}

void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }

void PutText(uint8_t* p, std::string_view text) {
    // An empty view may hold a null pointer, which memcpy must not get. No terminator is written:
    // the text ends at the zeros left by Clear, and callers check the size beforehand.
    if (!text.empty())
        memcpy(p, text.data(), text.size());
}

// [cls][0][phase][variant] + optional name at 4.
int FileCommand(uint8_t* buf, uint8_t cls, uint8_t phase, uint8_t variant) {
    Clear(buf);
    buf[0] = cls;
    buf[2] = phase;
    buf[3] = variant;
    return 4;
}

// Text from `from` up to its NUL or `end`, whichever comes first.
std::string_view TextAt(const uint8_t* req, int from, int end) {
    // A request that ends where its text would begin gives empty text, and a negative length never
    // reaches memchr. A field filled up to `end` without a NUL is taken whole.
    if (from >= end)
        return {};
    const char* s = reinterpret_cast<const char*>(req + from);
    const void* nul = memchr(s, 0, size_t(end - from));
    return std::string_view(s, nul ? size_t(static_cast<const char*>(nul) - s) : size_t(end - from));
}

double GetF64(const uint8_t* p) {
    double d;
    // Copied rather than cast, since the value may lie unaligned: in a conditional breakpoint it
    // starts at offset 68, no multiple of 8.
    memcpy(&d, p, 8);
    return d;
}

} // namespace

const TSubRow& SubRow(uint8_t sub) {
    // The search never fails, so callers can use the returned row unchecked; an unlisted code gets
    // the generic one.
    for (const TSubRow& r : kSubRows)
        if (r.sub == sub)
            return r;
    return kGenericRow;
}

int UserVarElementSize(int type) {
    static const int sizes[] = {8, 4, 4, 2};
    // The 0 for an unknown type makes the byte size 0, which BuildUserVar refuses.
    return type >= 0 && type < 4 ? sizes[type] : 0;
}

// ---- builders ----------------------------------------------------------------------------------------------

int BuildStatus(uint8_t* buf, bool compileLink) {
    Clear(buf)[0] = kClsStatus;
    // Both links get the same packet; only the length to send differs.
    return compileLink ? kStatusLenCompile : kStatusLen;
}

int BuildShell(uint8_t* buf, std::string_view line) {
    if (line.size() > size_t(kMaxShellLine))
        return -1;
    Clear(buf)[0] = kClsShell;
    PutText(buf + 2, line);
    // Two header bytes, the line and its NUL: "dir" gives 6.
    return int(line.size()) + 3;
}

int BuildExtCmd(uint8_t* buf, uint16_t cmd, int32_t a, int32_t b, int32_t c, int32_t d) {
    Clear(buf);
    buf[0] = kClsExtCmd;
    // ParseRequest compares the first four bytes as one number with 0x503, so bytes 2 and 3 must
    // stay zero.
    buf[1] = 0x05;
    PutU16(buf + 4, cmd);
    PutI32(buf + 8, a);
    PutI32(buf + 12, b);
    PutI32(buf + 16, c);
    PutI32(buf + 20, d);
    return 24;
}

int BuildRunControl(uint8_t* buf, uint8_t sub, int32_t p1, int32_t p2) {
    const TSubRow& row = SubRow(sub);
    // The other forms carry text or fields that two integers cannot fill; they have builders of
    // their own. An unlisted sub-code passes, as its generic row is P1P2.
    if (row.form != ESubForm::Bare && row.form != ESubForm::P1P2)
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = sub;
    if (row.form == ESubForm::P1P2) {
        PutI32(buf + 4, p1);
        PutI32(buf + 8, p2);
    }
    return row.length;
}

int BuildWatchList(uint8_t* buf, std::string_view list) {
    if (list.size() > size_t(kMaxWatchList))
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = kSubWatchList;
    PutText(buf + 4, list);
    // The table's full length is sent however short the list is, although the parser also accepts
    // less.
    return SubRow(kSubWatchList).length;
}

int BuildSetGlobal(uint8_t* buf, std::string_view name, std::string_view value) {
    // The name field spans bytes 4 to 31 and the value field 32 to 63, the same bounds the parser
    // uses. A value may be empty, a name may not.
    if (name.empty() || name.size() > size_t(kMaxGlobalName) || value.size() > size_t(kMaxGlobalValue))
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = kSubSetGlobal;
    PutText(buf + 4, name);
    PutText(buf + 32, value);
    return SubRow(kSubSetGlobal).length;
}

int BuildCondBp(uint8_t* buf, std::string_view name, uint16_t op, double value) {
    // An empty name is accepted here, unlike in BuildSetGlobal. The name field ends at 64, where
    // the operator stands; bytes 66 and 67 stay zero, and the number fills 68 to 75, up to the
    // table length of 76.
    if (name.size() > size_t(kMaxCondName))
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = kSubCondBp;
    PutText(buf + 4, name);
    PutU16(buf + 64, op);
    memcpy(buf + 68, &value, 8);
    return SubRow(kSubCondBp).length;
}

int BuildGetGlobal(uint8_t* buf, std::string_view name) {
    if (name.empty() || name.size() > size_t(kMaxGlobalReadName))
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = kSubGetGlobal;
    PutText(buf + 4, name);
    return SubRow(kSubGetGlobal).length;
}

int BuildTaskSts(uint8_t* buf, uint16_t task) {
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = kSubTaskSts;
    PutU16(buf + 4, task);
    return SubRow(kSubTaskSts).length;
}

int BuildTaskMask(uint8_t* buf, uint8_t sub, uint32_t mask) {
    // This also refuses unlisted sub-codes, since the generic row has another form.
    if (SubRow(sub).form != ESubForm::Mask)
        return -1;
    Clear(buf)[0] = kClsRunCtrl;
    buf[2] = sub;
    PutU32(buf + 4, mask);
    return SubRow(sub).length;
}

int BuildDownloadStart(uint8_t* buf, std::string_view target, bool dataFile) {
    if (target.size() > size_t(kMaxName))
        return -1;
    FileCommand(buf, kClsDownload, kPhaseStart, dataFile ? 0x0B : 0);
    PutText(buf + 4, target);
    return kPacketSize;
}

int BuildDownloadData(uint8_t* buf, const uint8_t* data, int n, bool dataFile) {
    if (n < 0 || n > kTransferBlock)
        return -1;
    FileCommand(buf, kClsDownload, kPhaseData, dataFile ? 0x0B : 0);
    // The packet always goes out at full size, so the true length has to travel inside it: a last
    // block of 10 bytes carries 10 here and zeros behind its data.
    PutU16(buf + 4, uint16_t(n));
    if (n > 0)
        memcpy(buf + 6, data, size_t(n));
    return kPacketSize;
}

int BuildDownloadEnd(uint8_t* buf, bool dataFile) {
    FileCommand(buf, kClsDownload, kPhaseEnd, dataFile ? 0x0B : 0);
    return kPacketSize;
}

int BuildUploadStart(uint8_t* buf, std::string_view name) {
    if (name.size() > size_t(kMaxName))
        return -1;
    FileCommand(buf, kClsUpload, kPhaseStart, 0);
    PutText(buf + 4, name);
    return kPacketSize;
}

int BuildUploadBlock(uint8_t* buf, uint8_t toggle) {
    // No block number is sent; the caller's toggle takes the variant byte.
    FileCommand(buf, kClsUpload, kPhaseData, toggle);
    return kPacketSize;
}

int BuildUploadAbort(uint8_t* buf) {
    FileCommand(buf, kClsUpload, kPhaseEnd, 0);
    return kPacketSize;
}

int BuildDirStart(uint8_t* buf, std::string_view dir) {
    if (dir.size() > size_t(kMaxName))
        return -1;
    FileCommand(buf, kClsDir, kPhaseStart, 0);
    PutText(buf + 4, dir);
    // Sent without a NUL, as the parser ends the text at the packet length: "logs" gives 8 bytes.
    return int(dir.size()) + 4;
}

int BuildDirBlock(uint8_t* buf, uint8_t toggle) {
    FileCommand(buf, kClsDir, kPhaseData, toggle);
    return kPacketSize;
}

int BuildDelete(uint8_t* buf, std::string_view name) {
    if (name.size() > size_t(kMaxName))
        return -1;
    FileCommand(buf, kClsDelete, 0, 0);
    PutText(buf + 4, name);
    return int(name.size()) + 4;
}

int BuildCompile(uint8_t* buf, std::string_view path) {
    // The packet must stay shorter than kPacketSize, because a full-size packet of this class is
    // parsed as the long form, the one BuildLoad sends.
    if (path.size() > size_t(kMaxName) || path.size() + 4 >= size_t(kPacketSize))
        return -1;
    FileCommand(buf, kClsCompile, 0, 0);
    PutText(buf + 4, path);
    return int(path.size()) + 4;
}

int BuildLoad(uint8_t* buf, std::string_view name) {
    if (name.size() > size_t(kMaxName))
        return -1;
    FileCommand(buf, kClsCompile, 0, 0);
    PutText(buf + 4, name);
    // The full length is what sets this apart from BuildCompile, whose header is the same.
    return kPacketSize;
}

int BuildAutoRun(uint8_t* buf, const TScptConfig& cfg) {
    Clear(buf)[0] = kClsAutoRun;
    // The structure is copied byte for byte and the parser copies it back the same way, so both
    // ends need the same layout.
    memcpy(buf + 4, &cfg, sizeof cfg);
    return 4 + int(sizeof cfg);
}

int BuildUserVar(uint8_t* buf, uint16_t area, bool write, uint16_t type, uint16_t address, uint16_t count,
                 const void* data) {
    const int size = UserVarElementSize(type) * count;
    // A size of 0 means an unknown type or a count of 0. A read needs no data pointer, a write
    // does.
    if (size < 1 || size > kMaxUserVarBytes || (write && !data))
        return -1;
    Clear(buf)[0] = kClsUserVar;
    PutU16(buf + 4, area);
    PutU16(buf + 6, write ? 1 : 0);
    PutU16(buf + 8, type);
    PutU16(buf + 10, address);
    PutU16(buf + 12, count);
    if (write) {
        memcpy(buf + 14, data, size_t(size));
        return 14 + size;
    }
    // A read carries no elements, yet its length grows with the size asked for: 20 bytes give 24,
    // while 4 bytes give the 14 of the bare header.
    return std::max(14, size + 4);
}

int BuildModbus(uint8_t* buf, bool write, int count, const int16_t* types, const int16_t* offsets,
                const int32_t* values) {
    if (count < 0 || count > kMaxModbusRegisters)
        return -1;
    Clear(buf)[0] = kClsModbus;
    PutU16(buf + 4, write ? 1 : 0);
    PutU16(buf + 6, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        // Three arrays follow one another with two zero bytes between them, and their starts
        // depend on count. With 3 registers, types start at 8, offsets at 16 and values at 24,
        // ending at 36.
        PutU16(buf + 8 + 2 * i, uint16_t(types[i]));
        PutU16(buf + 10 + 2 * count + 2 * i, uint16_t(offsets[i]));
        // Without values, as a read may be called, zeros are sent and the layout stays the same.
        PutI32(buf + 12 + 4 * count + 4 * i, values ? values[i] : 0);
    }
    return kPacketSize;
}

int BuildPassword(uint8_t* buf, std::string_view password) {
    if (password.size() > size_t(kMaxPassword))
        return -1;
    Clear(buf)[0] = kClsPassword;
    PutText(buf + 4, password);
    return kPacketSize;
}

int BuildStats(uint8_t* buf, bool reset) {
    Clear(buf)[0] = kClsStats;
    buf[1] = reset ? 1 : 0;
    return kPacketSize;
}

// ---- parser -------------------------------------------------------------------------------------------------

namespace {

int16_t ParseRunControl(const uint8_t* req, int len, TRequest* out) {
    if (len < 4)
        return kParseLength;
    out->sub = req[2];
    const TSubRow& row = SubRow(out->sub);
    const bool known = row.sub != 0;
    // Passing this check guarantees that the fixed fields read below lie inside the request. Text
    // is exempt because it is bounded by len itself. A short request with an unlisted sub-code is
    // reported as unknown, not as a bad length.
    if (row.form != ESubForm::Text && len < row.length)
        return known ? kParseLength : kParseUnknown;
    switch (row.form) {
    case ESubForm::Bare: break;
    case ESubForm::P1P2:
        out->p1 = GetI32(req + 4);
        out->p2 = GetI32(req + 8);
        break;
    case ESubForm::Text: out->text = TextAt(req, 4, len); break;
    case ESubForm::SetGlobal:
        out->text = TextAt(req, 4, 32);
        out->value = TextAt(req, 32, 64);
        break;
    case ESubForm::CondBp:
        out->text = TextAt(req, 4, 64);
        out->op = GetU16(req + 64);
        out->number = GetF64(req + 68);
        break;
    case ESubForm::GetGlobal: out->text = TextAt(req, 4, 32); break;
    case ESubForm::Task: out->task = GetU16(req + 4); break;
    case ESubForm::Mask: out->mask = GetU32(req + 4); break;
    }
    // An unlisted sub-code of at least 16 bytes has p1 and p2 filled in, yet still returns
    // kParseUnknown.
    return known ? kParseOk : kParseUnknown;
}

int16_t ParseFileCommand(const uint8_t* req, int len, TRequest* out) {
    if (len < 4 || req[1] != 0)
        return kParseLength;
    out->phase = req[2];
    out->variant = req[3];
    // Handled first because bytes 4 and 5 hold a count here, where other file commands have text.
    if (out->cls == kClsDownload && out->phase == kPhaseData) {
        if (len < 6)
            return kParseLength;
        out->dataLen = GetU16(req + 4);
        out->data = req + 6;
        // The count comes from the sender, so it is held against both the block limit and the
        // bytes received: a request of 16 bytes can carry at most 10.
        if (out->dataLen > kTransferBlock || 6 + out->dataLen > len)
            return kParseLength;
        return kParseOk;
    }
    // Delete and compile requests have a name whatever their phase byte; the others only at the
    // start.
    if (out->phase == kPhaseStart || out->cls == kClsDelete || out->cls == kClsCompile)
        out->text = TextAt(req, 4, len);
    if (out->phase > kPhaseEnd)
        return kParseUnknown;
    return kParseOk;
}

int16_t ParseUserVar(const uint8_t* req, int len, TRequest* out) {
    if (len < 14)
        return kParseLength;
    out->area = GetU16(req + 4);
    out->write = GetU16(req + 6);
    out->type = GetU16(req + 8);
    out->address = GetU16(req + 10);
    out->count = GetU16(req + 12);
    if (out->write) {
        // An unknown type gives size 0 and passes the length check, so judging the type is left to
        // the caller.
        const int size = UserVarElementSize(out->type) * out->count;
        out->data = req + 14;
        out->dataLen = size;
        if (14 + size > len)
            return kParseLength;
    }
    return kParseOk;
}

int16_t ParseModbus(const uint8_t* req, int len, TRequest* out) {
    if (len < 8)
        return kParseLength;
    out->write = GetU16(req + 4);
    out->count = GetU16(req + 6);
    const int c = out->count;
    // The total matches the layout of BuildModbus: 3 registers need 36 bytes. Only after this test
    // do the three pointers below cover count elements each.
    if (c > kMaxModbusRegisters || 12 + 8 * c > len)
        return kParseLength;
    out->types = req + 8;
    out->offsets = req + 10 + 2 * c;
    out->values = req + 12 + 4 * c;
    return kParseOk;
}

} // namespace

int16_t ParseRequest(const uint8_t* req, int len, TRequest* out) {
    *out = TRequest{};
    // Two bytes are the least that the switch reads, the class and the byte after it. The output
    // was reset before, so a refused request leaves nothing of an earlier one.
    if (!req || len < 2)
        return kParseLength;
    out->cls = req[0];
    switch (out->cls) {
    case kClsStatus: return req[1] == 0 ? int16_t(kParseOk) : int16_t(kParseUnknown);
    case kClsShell:
        if (req[1] != 0)
            return kParseUnknown;
        out->text = TextAt(req, 2, len);
        return kParseOk;
    case kClsExtCmd:
        if (len < 24)
            return kParseLength;
        if (GetU32(req) != 0x503)
            return kParseUnknown;
        out->cmd = GetU16(req + 4);
        for (int i = 0; i < 4; ++i)
            out->args[i] = GetI32(req + 8 + 4 * i);
        return kParseOk;
    case kClsRunCtrl: return req[1] == 0 ? ParseRunControl(req, len, out) : int16_t(kParseUnknown);
    case kClsDownload:
    case kClsUpload:
    case kClsDir:
    case kClsDelete: return ParseFileCommand(req, len, out);
    case kClsCompile:
        // Compile and load share a class, and the length alone tells them apart, so it is noted
        // before the common parsing.
        out->longForm = len >= kPacketSize;
        return ParseFileCommand(req, len, out);
    case kClsAutoRun:
        if (req[1] != 0)
            return kParseUnknown;
        if (len < 4 + int(sizeof(TScptConfig)))
            return kParseLength;
        memcpy(&out->config, req + 4, sizeof(TScptConfig));
        return kParseOk;
    case kClsUserVar: return req[1] == 0 ? ParseUserVar(req, len, out) : int16_t(kParseUnknown);
    case kClsModbus: return req[1] == 0 ? ParseModbus(req, len, out) : int16_t(kParseUnknown);
    case kClsPassword:
        if (req[1] != 0)
            return kParseUnknown;
        // Needs no length check: with 2 or 3 bytes TextAt returns empty text.
        out->text = TextAt(req, 4, len);
        return kParseOk;
    case kClsStats: out->reset = req[1] != 0; return kParseOk;
    default: return kParseUnknown;
    }
}

// ---- replies --------------------------------------------------------------------------------------------------

bool ReadUploadReply(const uint8_t* reply, int len, int* n, const uint8_t** data) {
    if (len < 6)
        return false;
    // Read as signed, so a negative count can be refused. On failure both outputs stay as they
    // were; on success the data pointer leads into the reply.
    const int count = GetI16(reply + 4);
    if (count < 0 || count > kTransferBlock || 6 + count > len)
        return false;
    *n = count;
    *data = reply + 6;
    return true;
}

bool ReadDirReply(const uint8_t* reply, int len, bool* last, std::string_view* text) {
    // A reply of exactly 4 bytes is valid and gives empty text. The text is a view into the reply,
    // so the buffer must be kept while it is used.
    if (len < 4)
        return false;
    *last = reply[2] == 1;
    *text = TextAt(reply, 4, len);
    return true;
}

} // namespace kvpkt
