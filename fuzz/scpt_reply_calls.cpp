// The reply-reading calls of the run-time with exact-size caller buffers, and the reply target's input.
#include "scpt_reply_calls.h"

#include "scptoutput.h"
#include "scptruntime.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>

namespace kvfuzz {

namespace {

// Turns a fuzz input into one run-time call that reads controller replies. DecodeReplyInput splits
// the bytes into a call, two argument bytes and the reply list, and EncodeReplyInput writes the
// same layout back for seeds. RunReplyCall then picks the helper, which allocates its buffers on
// the heap and passes the run-time's result code back. The run-time must already be connected to a
// link that supplies the replies.
constexpr int kGlobalValueBytes = 32;
constexpr int kStatsWords = 128;
constexpr int kBlockLimit = 8; // upload and listing blocks of one call

short GlobalValue(CScptRunTime& rt) {
    char name[] = "x";
    const std::unique_ptr<char[]> value(new char[kGlobalValueBytes]);
    const short r = rt.Scpt_GetGlobalVarValue(name, value.get());
    // A length of 32 means there is no NUL in the whole buffer. The buffer starts uninitialised,
    // so it is checked only after a result of 0.
    if (r == 0 && strnlen(value.get(), kGlobalValueBytes) == kGlobalValueBytes)
        __builtin_trap();
    return r;
}

short UserVar(CScptRunTime& rt, uint8_t a, uint8_t b) {
    // For example, a = 0x0B gives type 3 and area 1.
    const short type = short(a & 7), area = short(a >> 3), count = short(b);
    const int size = kvpkt::UserVarElementSize(type) * count;
    // At least one byte is allocated, as the size is zero when b is 0.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(size > 0 ? size : 1)]());
    return rt.Scpt_RWUserVar(area, 0, type, 0, count, data.get());
}

short Stats(CScptRunTime& rt, uint8_t a) {
    const std::unique_ptr<unsigned long[]> buf(new unsigned long[kStatsWords]());
    buf[0] = (a & 1) ? 9999 : 0; // 9999 asks for a reset
    return rt.Scpt_GetStatsData(buf.get());
}

short Modbus(CScptRunTime& rt, uint8_t a, uint8_t b) {
    const size_t n = a > 0 ? a : 1;
    const std::unique_ptr<short[]> types(new short[n]), offsets(new short[n]);
    const std::unique_ptr<int[]> values(new int[n]());
    for (size_t i = 0; i < n; ++i) {
        types[i] = short(b);
        offsets[i] = short(i);
    }
    return rt.Scpt_RWModbusReg(0, short(a), types.get(), offsets.get(), values.get());
}

// Status records while they say more output waits, through the reader that joins a long line's pieces.
short Output(CScptRunTime& rt, uint8_t a) {
    CScptOutputReader reader;
    short r = 0;
    // Only the low three bits count: a = 0 reads one record, a = 7 up to eight, and a = 8 one
    // again.
    for (int i = 0; i <= (a & 7); ++i) {
        const auto sts = std::make_unique<TScptSts>();
        r = rt.Scpt_GetSts(sts.get());
        if (r != 0)
            break;
        QString text;
        reader.Read(*sts, &text);
        if (!(kvpkt::StsMarks(*sts) & kvpkt::kStsMsgMore))
            break;
    }
    return r;
}

} // namespace

bool DecodeReplyInput(const uint8_t* data, size_t size, TReplyInput* out) {
    if (size < 3)
        return false;
    // The modulo maps any byte to a real call: 9 gives Status again.
    out->call = EReplyCall(data[0] % uint8_t(EReplyCall::Count));
    out->a = data[1];
    out->b = data[2];
    out->replies.clear();
    for (size_t at = 3; at + 2 <= size;) {
        // The length is low byte first and cut to what is left: 05 00 before the last three bytes
        // gives a three-byte reply. A lone trailing byte ends the loop.
        const size_t n = std::min<size_t>(size_t(data[at] | data[at + 1] << 8), size - at - 2);
        at += 2;
        out->replies.emplace_back(data + at, data + at + n);
        at += n;
    }
    return true;
}

ReplyBytes EncodeReplyInput(const TReplyInput& in) {
    ReplyBytes out = {uint8_t(in.call), in.a, in.b};
    for (const ReplyBytes& r : in.replies) {
        // A reply must be shorter than 65536 bytes for its length to fit; 300 goes out as 2C 01.
        out.push_back(uint8_t(r.size()));
        out.push_back(uint8_t(r.size() >> 8));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

bool ReadsOnce(EReplyCall call) {
    return call != EReplyCall::Upload && call != EReplyCall::Dir && call != EReplyCall::Output;
}

short RunReplyCall(CScptRunTime& rt, EReplyCall call, uint8_t a, uint8_t b, const std::string& dir) {
    rt.SetTransferLimits(kBlockLimit, kBlockLimit);
    switch (call) {
    case EReplyCall::Status: {
        const auto sts = std::make_unique<TScptSts>();
        return rt.Scpt_GetSts(sts.get());
    }
    case EReplyCall::TaskStatus: {
        const auto sts = std::make_unique<TScptTaskSts>();
        // The signed cast lets the input reach negative task numbers: 0xFF becomes -1.
        return rt.Scpt_GetTaskRunSts(short(int8_t(a)), sts.get());
    }
    case EReplyCall::GlobalValue:
        return GlobalValue(rt);
    case EReplyCall::UserVar:
        return UserVar(rt, a, b);
    case EReplyCall::Stats:
        return Stats(rt, a);
    case EReplyCall::Modbus:
        return Modbus(rt, a, b);
    case EReplyCall::Upload:
        return rt.Scpt_UploadFile("t.bin", QString::fromStdString(dir + "/upload.bin"));
    case EReplyCall::Dir:
        return rt.Scpt_GetDirFileList("", QString::fromStdString(dir + "/list.txt"));
    case EReplyCall::Output:
        return Output(rt, a);
    case EReplyCall::Count:
        break;
    }
    return -1;
}

} // namespace kvfuzz
