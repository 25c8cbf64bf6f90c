// The device and system command words of the emulated controller: each answers with the reply size
// the library expects, and the words that store something keep it in CDeviceState, so what is written
// reads back. Malformed arguments are answered with status 100 and a reply of the expected size.
#include "device_words.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace emu {

namespace {

constexpr int16_t kStatusBadLength = 100;   // the arguments do not have the documented length
constexpr int16_t kStatusBackSramRead = 104; // address and length outside battery-backed memory
constexpr int16_t kStatusBackSramWrite = 105;
constexpr uint32_t kMaxSramReply = 1440;
constexpr int16_t kStatusUserParaWrite = 110; // start and length outside the user parameter area
constexpr int16_t kStatusUserParaRead = 112;
// Word 1244 answers a two-byte count plus this many bytes, 256 in all, the size InstallDeviceWords
// registers for it; the two must change together.
constexpr size_t kOutputMsgMax = 254;
constexpr size_t kMaxParams = 4096; // device parameters (word 156) kept
constexpr size_t kCollectConfigSize = 52 + 16;
constexpr uint32_t kCollectAddress = 0x60000000;

// Reads little-endian fields from a command's arguments; ok turns false on a short read.
struct ArgReader {
    // Borrowed from the command, not copied, so a reader and any Here() pointer are good only
    // while the command's argument bytes live.
    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    bool ok = true;

    // A short read returns zero, leaves pos where it was and clears ok for good, so a caller can
    // read all its fields and test ok once. With 6 bytes and two uint32_t reads, the first takes
    // bytes 0 to 3, the second needs 8 and fails, and Left() still says 2. The bytes are copied in
    // host order, which matches the wire format on a little-endian host.
    template <typename T> T Get() {
        T v{};
        if (pos + sizeof(T) > n) {
            ok = false;
            return v;
        }
        memcpy(&v, p + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    // Cannot wrap below zero, because pos moves only after Get has checked the bound. Handlers
    // compare it with 0 or with a length field to refuse surplus bytes.
    size_t Left() const { return n - pos; }
    const uint8_t* Here() const { return p + pos; }
};

// Appends to what is already in the vector, so a handler that builds its reply this way must clear
// it first or the fields land behind the registered zero bytes.
template <typename T> void Put(std::vector<uint8_t>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof v);
    memcpy(out.data() + at, &v, sizeof v);
}

// Subtracting instead of adding start and n keeps a huge n from wrapping around. For size 100,
// start 90 takes n up to 10, and start 100 passes only with n 0.
bool InRange(size_t start, size_t n, size_t size) { return start <= size && n <= size - start; }

} // namespace

// ---- CDeviceState ----------------------------------------------------------------------------------------

CDeviceState::CDeviceState()
    : m_userPara(kUserParaSize, 0), m_version{2, 2, 0, 0, 1, 0, 0, 0},
      m_uid{'E', 'M', 'U', '-', 'U', 'I', 'D', '-', '0', '0', '0', '0', '0', '0', '0', '1'} {}

// Appends to the queue that word 1244 drains and word 1 empties. Like the other public methods it
// takes m_mutex, which is not recursive, so it must not be called by code that already holds that
// lock.
void CDeviceState::PushOutputMsg(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputMsg += bytes;
}

size_t CDeviceState::OutputMsgQueued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputMsg.size();
}

void CDeviceState::SetVersionRecord(const std::array<uint8_t, 8>& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = record;
}

void CDeviceState::SetUid(const std::array<uint8_t, 16>& uid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_uid = uid;
}

std::string CDeviceState::Id() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_id;
}

uint8_t CDeviceState::UserApp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userApp;
}

// A range outside the area gives an empty vector, which looks the same as a request for zero
// bytes.
std::vector<uint8_t> CDeviceState::UserPara(size_t start, size_t n) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!InRange(start, n, m_userPara.size()))
        return {};
    return std::vector<uint8_t>(m_userPara.begin() + long(start), m_userPara.begin() + long(start + n));
}

std::vector<uint8_t> CDeviceState::BackSram(size_t address, size_t n) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The address is compared before it is narrowed; otherwise 0x100000000 would turn into address
    // 0 and read the wrong memory. A null from At means the range was refused.
    const uint8_t* p = address <= UINT32_MAX ? m_backSram.At(uint32_t(address), n) : nullptr;
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

// Returns false with nothing written when the range is refused, since the whole range is resolved
// before the first byte is copied.
bool CDeviceState::WriteBackSram(size_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint8_t* p = address <= UINT32_MAX ? m_backSram.At(uint32_t(address), bytes.size()) : nullptr;
    if (!p)
        return false;
    std::copy(bytes.begin(), bytes.end(), p);
    return true;
}

// A second handler for the same sub-word replaces the first. The table is searched when a command
// arrives, so it does not matter whether handlers are registered before or after
// InstallDeviceWords runs.
void CDeviceState::SetCommonReadHandler(uint16_t subWord, CommandHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commonRead[subWord] = std::move(handler);
}

void CDeviceState::SetCommonWriteHandler(uint16_t subWord, CommandHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commonWrite[subWord] = std::move(handler);
}

// ---- the words -------------------------------------------------------------------------------------------

namespace {

// 163 and 1114: [start u32][n u32] -> n bytes.
int16_t UserParaRead(const Command& c, std::vector<uint8_t>& reply, const std::vector<uint8_t>& area) {
    // The caller holds the state's mutex for the whole call, as area is the live parameter memory
    // and not a copy.
    ArgReader in{c.args, c.n};
    const uint32_t start = in.Get<uint32_t>();
    const uint32_t n = in.Get<uint32_t>();
    if (n > kMaxReplyData) { // more than one frame carries: nothing is built
        reply.clear();
        return kStatusUserParaRead;
    }
    // The reply gets its size before the remaining checks, so a refusal for surplus bytes or a bad
    // range still carries n zeros. When the two fields themselves are cut short there is no n to
    // honour and the reply is empty.
    reply.assign(in.ok ? n : 0, 0);
    if (!in.ok || in.Left() != 0)
        return kStatusBadLength;
    if (!InRange(start, n, area.size()))
        return kStatusUserParaRead;
    std::copy_n(area.begin() + long(start), n, reply.begin());
    return 0;
}

// 164 and 1113: [start u32][n u32][data n].
int16_t UserParaWrite(const Command& c, std::vector<uint8_t>& area) {
    ArgReader in{c.args, c.n};
    const uint32_t start = in.Get<uint32_t>();
    const uint32_t n = in.Get<uint32_t>();
    // The length field must equal the bytes that really follow, which keeps the copy below inside
    // the arguments. Writing 4 bytes therefore takes exactly 12 argument bytes.
    if (!in.ok || in.Left() != n)
        return kStatusBadLength;
    if (!InRange(start, n, area.size()))
        return kStatusUserParaWrite;
    std::copy_n(in.Here(), n, area.begin() + long(start));
    return 0;
}

// 165: [n u32][address u32][data n].
int16_t BackSramWrite(const Command& c, CBackSram& sram) {
    ArgReader in{c.args, c.n};
    // The count comes before the address here and in word 166, the reverse of the user parameter
    // words, which send the start first.
    const uint32_t n = in.Get<uint32_t>();
    const uint32_t address = in.Get<uint32_t>();
    if (!in.ok || in.Left() != n)
        return kStatusBadLength;
    uint8_t* at = sram.At(address, n);
    if (!at)
        return kStatusBackSramWrite;
    std::copy_n(in.Here(), n, at);
    return 0;
}

// 166: [n u32][address u32] -> n bytes.
int16_t BackSramRead(const Command& c, std::vector<uint8_t>& reply, const CBackSram& sram) {
    ArgReader in{c.args, c.n};
    const uint32_t n = in.Get<uint32_t>();
    const uint32_t address = in.Get<uint32_t>();
    // The lookup is skipped when a field was missing, so a null here covers both short arguments
    // and a refused range; the checks below tell them apart by testing in.ok first.
    const uint8_t* at = in.ok ? sram.At(address, n) : nullptr;
    // A refused read still answers the size asked for, up to the most one frame can ask for.
    reply.assign(in.ok && (at || n <= kMaxSramReply) ? n : 0, 0);
    if (!in.ok || in.Left() != 0)
        return kStatusBadLength;
    if (!at)
        return kStatusBackSramRead;
    std::copy_n(at, n, reply.begin());
    return 0;
}

// 1244: [max u16] -> [count i16][254 bytes]; hands out at most max queued bytes.
int16_t OutputMsg(std::string& queue, const Command& c, std::vector<uint8_t>& reply) {
    ArgReader in{c.args, c.n};
    // A missing field reads as 0, and a larger request is cut to what the fixed reply can hold.
    const size_t max = std::min<size_t>(in.Get<uint16_t>(), kOutputMsgMax);
    reply.assign(2 + kOutputMsgMax, 0);
    if (!in.ok || in.Left() != 0)
        return kStatusBadLength;
    // With 300 bytes queued and a request for 1000, this call hands out 254 and the next one the
    // remaining 46. The count field tells the reader where the data ends, since the rest of the
    // reply is zero padding.
    const size_t n = std::min(max, queue.size());
    const int16_t count = int16_t(n);
    memcpy(reply.data(), &count, 2);
    memcpy(reply.data() + 2, queue.data(), n);
    // Removed only after the copy, so each byte is handed out once. A malformed request returns
    // earlier and leaves the queue as it was.
    queue.erase(0, n);
    return 0;
}

// 161: the host's local time as [year][month][day][hour][minute][second], u16 each.
void LocalTime(std::vector<uint8_t>& reply) {
    const time_t now = time(nullptr);
    tm t{};
    // The reentrant form fills the local tm, where localtime would share one static buffer between
    // threads.
    localtime_r(&now, &t);
    reply.clear();
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. Six values of two
    // bytes make the 12 bytes registered for word 161.
    for (int v : {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
        Put<uint16_t>(reply, uint16_t(v));
}

// 1252: [sub u16][m u16][data] -> m bytes from the sub-word's handler (zeros when it has none).
int16_t CommonRead(const CommandHandler& handler, const Command& c, std::vector<uint8_t>& reply) {
    ArgReader in{c.args, c.n};
    const uint16_t sub = in.Get<uint16_t>();
    const uint16_t m = in.Get<uint16_t>();
    // Without both header fields the reply length is unknown, so the refusal is empty. The limit
    // on m is checked before the reply is allocated.
    if (!in.ok || m > kMaxReplyData) {
        reply.clear();
        return kStatusBadLength;
    }
    reply.assign(m, 0);
    int16_t status = 0;
    if (handler) {
        // The handler sees the sub-word in place of 1252 and its arguments start after the four
        // header bytes.
        Command inner{c.type, sub, c.handle, in.Here(), in.Left()};
        // The handler may resize the reply freely. The double-head handler gives 12 bytes: a
        // request for 8 gets the first 8, and one for 16 gets all 12 followed by 4 zeros. Its
        // status is passed on in either case.
        status = handler(inner, reply);
        reply.resize(m, 0); // the reply always has the length the request asked for
    }
    return status;
}

} // namespace

// The handlers keep the raw state pointer, and some the emulator reference, so both must outlive
// the installed handlers.
void InstallDeviceWords(CControllerEmulator& emu) {
    CDeviceState* s = &emu.Ext<CDeviceState>();
    // The constructor takes no configuration, so the starting ID is filled in here; word 159 can
    // replace it later.
    s->m_id = emu.Config().id;

    // Words that take arguments and answer with a status alone, or fixed zeroed data.
    for (uint16_t word : {1, 69, 79, 156, 159, 165, 173, 174, 177, 1113, 1175, 1176, 1253})
        emu.SetReplySize(word, 0);
    // Several handlers below copy straight into reply.data() without sizing it (157, 158, 1177 and
    // 1183), so these sizes must cover what they write. Words 1242 and 1251 get a size here but no
    // handler.
    const std::pair<uint16_t, size_t> fixed[] = {{157, 4},  {158, 16}, {160, 8},   {161, 12},  {162, 16},
                                                 {172, 6},  {175, 6},  {1177, 4},  {1183, 1000}, {1242, 360},
                                                 {1244, 256}, {1251, 4}};
    for (const auto& [word, size] : fixed)
        emu.SetReplySize(word, size);

    auto on = [&emu](uint16_t word, CommandHandler body) { emu.SetHandler(word, std::move(body)); };
    // Drops queued messages and stops and zeroes collection. The ID, the parameters, the stored
    // collection setup and both memory areas are kept.
    on(1, [s](const Command&, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_outputMsg.clear();
        s->m_collectOn = 0;
        s->m_collectCount = 0;
        return int16_t(0);
    });
    on(79, [s](const Command& c, std::vector<uint8_t>&) {
        if (c.n != 1)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_userApp = c.args[0];
        return int16_t(0);
    });
    on(80, [](const Command& c, std::vector<uint8_t>& reply) { // [kind u8][n u32][m u32][data n] -> m bytes
        ArgReader in{c.args, c.n};
        // The value is not used, but the read is needed to move past the byte to n.
        in.Get<uint8_t>();
        const uint32_t n = in.Get<uint32_t>();
        const uint32_t m = in.Get<uint32_t>();
        // For n 3 and m 5 the arguments must be 1 + 4 + 4 + 3 = 12 bytes, and the answer is 5
        // zeros.
        const bool ok = in.ok && in.Left() == n && m <= kMaxReplyData; // a reply must fit one frame
        reply.assign(ok ? m : 0, 0);
        return ok ? int16_t(0) : kStatusBadLength;
    });
    on(156, [s](const Command& c, std::vector<uint8_t>&) {
        ArgReader in{c.args, c.n};
        const uint32_t index = in.Get<uint32_t>();
        const uint32_t value = in.Get<uint32_t>();
        if (!in.ok || in.Left() != 0)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        auto it = s->m_params.find(index);
        // A full table refuses only new indexes; one that is already stored can still be
        // overwritten.
        if (it == s->m_params.end() && s->m_params.size() >= kMaxParams)
            return kStatusNoRoom;
        s->m_params[index] = value;
        return int16_t(0);
    });
    on(157, [s](const Command& c, std::vector<uint8_t>& reply) {
        ArgReader in{c.args, c.n};
        const uint32_t index = in.Get<uint32_t>();
        if (!in.ok || in.Left() != 0)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        // Looked up with find because operator[] would insert an entry on a mere read and use up
        // room counted against kMaxParams. An index never written reads 0 with status 0.
        auto it = s->m_params.find(index);
        const uint32_t value = it == s->m_params.end() ? 0 : it->second;
        memcpy(reply.data(), &value, 4);
        return int16_t(0);
    });
    on(158, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        // A shorter ID leaves the registered zeros behind it, while one of 16 characters fills the
        // field with no terminator.
        memcpy(reply.data(), s->m_id.data(), std::min<size_t>(s->m_id.size(), 16));
        return int16_t(0);
    });
    on(159, [s, &emu](const Command& c, std::vector<uint8_t>&) {
        if (c.n != 16)
            return kStatusBadLength;
        const char* text = reinterpret_cast<const char*>(c.args);
        // The field need not end in a zero byte, so the scan is bounded by 16. "ABC" and 13 zeros
        // give a three-character ID; 16 zeros give an empty one.
        const std::string id(text, strnlen(text, 16));
        {
            // The inner scope releases the lock before emu.SetId, so the emulator is not called
            // with the state's mutex held.
            std::lock_guard<std::mutex> lock(s->m_mutex);
            s->m_id = id;
        }
        emu.SetId(id); // the search answers with the new ID from now on
        return int16_t(0);
    });
    on(160, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        reply.assign(s->m_version.begin(), s->m_version.end());
        return int16_t(0);
    });
    on(161, [](const Command&, std::vector<uint8_t>& reply) {
        LocalTime(reply);
        return int16_t(0);
    });
    on(162, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        reply.assign(s->m_uid.begin(), s->m_uid.end());
        return int16_t(0);
    });
    // Both words read the same area that 164 and 1113 write, so data written through either one
    // can be read through either of these.
    for (uint16_t word : {163, 1114})
        on(word, [s](const Command& c, std::vector<uint8_t>& reply) {
            std::lock_guard<std::mutex> lock(s->m_mutex);
            return UserParaRead(c, reply, s->m_userPara);
        });
    for (uint16_t word : {164, 1113})
        on(word, [s](const Command& c, std::vector<uint8_t>&) {
            std::lock_guard<std::mutex> lock(s->m_mutex);
            return UserParaWrite(c, s->m_userPara);
        });
    on(165, [s](const Command& c, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        return BackSramWrite(c, s->m_backSram);
    });
    on(166, [s](const Command& c, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        return BackSramRead(c, reply, s->m_backSram);
    });
    on(172, [s](const Command& c, std::vector<uint8_t>& reply) {
        if (c.n != 4)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        reply.clear();
        Put<uint32_t>(reply, kCollectAddress);
        // This field holds the low 16 bits of the count; word 175 carries all 32. Asking here does
        // not advance the count.
        Put<uint16_t>(reply, uint16_t(s->m_collectCount));
        return int16_t(0);
    });
    on(173, [s](const Command& c, std::vector<uint8_t>&) {
        if (c.n != kCollectConfigSize)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        // Kept as raw bytes, and replaced only once the length has matched, so a refused setup
        // leaves the previous one in place.
        s->m_collectConfig.assign(c.args, c.args + c.n);
        return int16_t(0);
    });
    on(174, [s](const Command& c, std::vector<uint8_t>&) {
        ArgReader in{c.args, c.n};
        const uint16_t onOff = in.Get<uint16_t>();
        if (!in.ok || in.Left() != 0)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        // Any nonzero value is stored as 1, which is what word 175 reports. The sample count is
        // left alone, so switching off and on again continues from it; words 1 and 177 set it back
        // to zero.
        s->m_collectOn = onOff ? 1 : 0;
        return int16_t(0);
    });
    on(175, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        // The count is raised before it is reported, so the first query after switching on from
        // zero answers 1. While collection is off, repeated queries give the same number.
        if (s->m_collectOn)
            ++s->m_collectCount; // collection runs: one more sample each time it is asked
        reply.clear();
        Put<uint16_t>(reply, s->m_collectOn);
        Put<uint32_t>(reply, s->m_collectCount);
        return int16_t(0);
    });
    on(176, [](const Command& c, std::vector<uint8_t>& reply) { // [n u16] -> n bytes of a ramp
        ArgReader in{c.args, c.n};
        const uint16_t n = in.Get<uint16_t>();
        reply.assign(in.ok ? n : 0, 0);
        // The ramp wraps at a byte, so position 255 holds 255 and position 256 holds 0 again.
        // Surplus argument bytes change the status but not the ramp.
        for (size_t i = 0; i < reply.size(); ++i)
            reply[i] = uint8_t(i);
        return in.ok && in.Left() == 0 ? int16_t(0) : kStatusBadLength;
    });
    on(177, [s](const Command&, std::vector<uint8_t>&) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_collectOn = 0;
        s->m_collectCount = 0;
        return int16_t(0);
    });
    on(1176, [s](const Command& c, std::vector<uint8_t>&) {
        ArgReader in{c.args, c.n};
        const uint32_t flag = in.Get<uint32_t>();
        if (!in.ok || in.Left() != 0)
            return kStatusBadLength;
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_cmdDebugFlag = flag;
        return int16_t(0);
    });
    on(1177, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        memcpy(reply.data(), &s->m_cmdDebugFlag, 4);
        return int16_t(0);
    });
    on(1183, [s](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        const std::string text = "controller emulator, ID " + s->m_id;
        // Leaving out the last byte keeps a zero at the end however long the ID is. The
        // subtraction relies on a reply that is not empty, which the 1000 bytes registered for
        // this word provide.
        memcpy(reply.data(), text.data(), std::min<size_t>(text.size(), reply.size() - 1));
        return int16_t(0);
    });
    on(1244, [s](const Command& c, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(s->m_mutex);
        return OutputMsg(s->m_outputMsg, c, reply);
    });
    on(1252, [s](const Command& c, std::vector<uint8_t>& reply) {
        // The handler is copied out under the lock and run after it is released. It can then take
        // its own mutex, as the double-head handlers do, or call CDeviceState methods without
        // blocking on this one.
        CommandHandler handler;
        // With fewer than two bytes there is no sub-word to look up; the handler stays empty and
        // CommonRead refuses the command.
        if (c.n >= 2) {
            std::lock_guard<std::mutex> lock(s->m_mutex);
            auto it = s->m_commonRead.find(uint16_t(c.args[0] | c.args[1] << 8));
            if (it != s->m_commonRead.end())
                handler = it->second;
        }
        return CommonRead(handler, c, reply);
    });
    on(1253, [s](const Command& c, std::vector<uint8_t>& reply) {
        if (c.n < 2)
            return kStatusBadLength;
        const uint16_t sub = uint16_t(c.args[0] | c.args[1] << 8);
        CommandHandler handler;
        {
            std::lock_guard<std::mutex> lock(s->m_mutex);
            auto it = s->m_commonWrite.find(sub);
            if (it != s->m_commonWrite.end())
                handler = it->second;
        }
        // A sub-word nobody registered is acknowledged with status 0 and its data dropped,
        // matching the zeros such a sub-word reads through 1252.
        if (!handler)
            return int16_t(0);
        // Only the two sub-word bytes are removed, as a write has no length field like the one in
        // 1252. A double-head write of 14 bytes reaches its handler as sub-word 16 with the 12
        // bytes it requires.
        Command inner{c.type, sub, c.handle, c.args + 2, c.n - 2};
        return handler(inner, reply);
    });
}

EMU_WORDS(InstallDeviceWords);

} // namespace emu
