// The controller emulator's network loop: one thread polls the search socket, the command socket and a
// wake-up pipe, answers in arrival order and sends delayed replies when they fall due.
#include "controller_emulator.h"

#include "wire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu {

namespace {

constexpr uint16_t kSearchPort = 45455;
std::atomic<int> g_answering{0};
constexpr uint16_t kCommandPort = 45454;
const char kSearchText[] = "Searching HX8P52...";
// A retry keeps its transfer's tag, so a frame equal to one its sender sent lately is a repeat: a retry
// after a lost reply, or a copy made or held up on the way. It is answered from the frames kept, for as
// long as a retry or copy may come. A sender's tags come from counters that only go forward, one per group
// of frame types: a new frame shows that the sender's kept frames of its counter whose tags lie ahead of
// its own were not the sender's (a forged copy of its next frame, sent first) or are from the counter's
// last round, so they are forgotten and a frame equal to one of them runs as a new command. Each sender
// keeps its own few frames: another one's many frames push none out; at the bound on all, the sender's
// frame that is oldest goes, never one a retry may still ask for.
constexpr auto kRepeatWindow = std::chrono::seconds(5);
constexpr size_t kKeptPerSender = 16; // a copy held up on the way comes within a few transfers
constexpr size_t kKeptFrames = 1024;

// The frame a network thread answers now, and whose emulator's it is (CControllerEmulator::Later).
thread_local const void* t_answering = nullptr;
thread_local void* t_frame = nullptr;

void PutText(std::vector<uint8_t>& rec, size_t at, size_t room, const std::string& text) {
    const size_t n = std::min(text.size(), room - 1);
    std::fill(rec.begin() + long(at), rec.begin() + long(at + room), 0);
    memcpy(rec.data() + at, text.data(), n);
}

uint64_t SenderKey(uint32_t addr, uint16_t port) {
    return uint64_t(addr) << 16 | port;
}

// The tag counter a frame type's tags come from (the tag table of the frame); -1 for none.
int TagCounter(uint8_t type) {
    switch (type) {
    case 2: return 0;
    case 3:
    case 6:
    case 8: return 1;
    case 5:
    case 9: return 2;
    case 7: return 3;
    case 10:
    case 11: return 4;
    default: return -1;
    }
}

// Whether count b lies ahead of count a on a counter that goes round (by less than half a round).
bool Ahead(uint8_t a, uint8_t b) {
    const uint8_t d = uint8_t(b - a);
    return d != 0 && d < 128;
}

std::vector<WordsInstaller>& Installers() {
    static std::vector<WordsInstaller> list;
    return list;
}

// [status i16 LE][data]
std::vector<uint8_t> WithStatus(int16_t status, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(2 + data.size());
    out[0] = uint8_t(status);
    out[1] = uint8_t(uint16_t(status) >> 8);
    if (!data.empty())
        memcpy(out.data() + 2, data.data(), data.size());
    return out;
}

} // namespace

int OpenUdp(uint32_t addr, uint16_t port, bool reuse, std::string* error) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (s < 0)
        return -1;
    int on = 1;
    if (reuse)
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (error)
            *error = std::string("bind: ") + strerror(errno);
        close(s);
        return -1;
    }
    return s;
}

WordsRegistrar::WordsRegistrar(WordsInstaller installer) { Installers().push_back(installer); }

CControllerEmulator::CControllerEmulator(EmulatorConfig config)
    : m_config(std::move(config)), m_version(64, 0), m_cardInfo(96, 0) {
    SetFirmwareTexts(m_config.version, "EMULATOR", "2026-12-12");
    SetCardInfo(8, 8);
    InstallBuiltins();
    for (WordsInstaller install : Installers())
        install(*this);
}

CControllerEmulator::~CControllerEmulator() { Stop(); }

bool CControllerEmulator::Start(std::string* error) {
    if (inet_pton(AF_INET, m_config.ip.c_str(), &m_addr) != 1) {
        if (error)
            *error = "bad address " + m_config.ip;
        return false;
    }
    m_searchSock = OpenUdp(INADDR_ANY, kSearchPort, true, error);
    m_cmdSock = OpenUdp(m_addr, kCommandPort, false, error);
    if (m_searchSock < 0 || m_cmdSock < 0 || pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Stop();
        return false;
    }
    m_thread = std::thread(&CControllerEmulator::Run, this);
    std::lock_guard<std::mutex> lock(m_mutex);
    CountAnswering();
    return true;
}

void CControllerEmulator::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answering)
            --g_answering;
        m_answering = false;
    }
    if (m_thread.joinable()) {
        const char quit = 'q';
        ssize_t ignored = write(m_wakePipe[1], &quit, 1);
        (void)ignored;
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex); // a late answer writes to the wake-up pipe under it
    m_later.clear();
    for (int* fd : {&m_searchSock, &m_cmdSock, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void CControllerEmulator::Run() {
    for (;;) {
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            for (const Pending& p : m_pending) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
                int wait = ms < 0 ? 0 : int(ms) + 1;
                timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
            }
        }
        pollfd fds[3] = {{m_wakePipe[0], POLLIN, 0}, {m_searchSock, POLLIN, 0}, {m_cmdSock, POLLIN, 0}};
        if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) { // 'q' ends the loop, 'a' tells of answers given later
            char wake[64];
            const ssize_t n = read(m_wakePipe[0], wake, sizeof wake);
            if (n <= 0 || memchr(wake, 'q', size_t(n)))
                return;
        }
        // No datagram may end the loop: a fault inside a handler costs that datagram only.
        try {
            SendLater();
            if (fds[1].revents & POLLIN)
                OnSearch();
            if (fds[2].revents & POLLIN)
                OnCommand();
            SendDue();
        } catch (...) {
        }
    }
}

void CControllerEmulator::OnSearch() {
    uint8_t buf[1500];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(m_searchSock, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < ssize_t(sizeof kSearchText - 1) || memcmp(buf, kSearchText, sizeof kSearchText - 1) != 0)
        return;
    std::vector<uint8_t> reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A search restarts the searching program's short tag counters at 0, so its next frame may equal
        // one it sent before and still be new. Which sender of the host searched is unknown: the host's
        // kept frames of count 0 go, every other stays for its sender's retries.
        ForgetRestartedTags(from.sin_addr.s_addr);
        ++m_searches;
        m_changed.notify_all();
        if (m_searchSilent)
            return;
        reply = m_searchReply;
        if (reply.empty())
            reply = EncodeSearchReply(m_config.id);
    }
    sendto(m_cmdSock, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), sizeof from);
}

void CControllerEmulator::OnCommand() {
    for (;;) {
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(m_cmdSock, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return;
        Request req;
        RecordedFrame rec;
        rec.raw.assign(buf, buf + n);
        rec.fromAddr = from.sin_addr.s_addr;
        rec.fromPort = ntohs(from.sin_port);
        rec.valid = DecodeRequest(buf, int(n), &req);
        rec.type = rec.valid ? req.type : (n > 0 ? buf[0] : 0);
        rec.tag = req.tag;
        rec.payload = req.payload;
        Record(std::move(rec));
        if (!rec.valid) {
            Notify();
            continue;
        }
        Fault fault;
        const bool faulty = TakeFault(&fault);
        std::vector<uint8_t> frame(buf, buf + n);
        std::vector<uint8_t> payload;
        const ESeen seen = Seen(frame, req, from.sin_addr.s_addr, ntohs(from.sin_port), &payload);
        if (seen == ESeen::UnderWay) {
            Notify(); // a repeat of a frame still being answered: its answer comes once
            continue;
        }
        if (seen == ESeen::New) {
            Later current;
            current.type = req.type;
            current.tag = req.tag;
            current.longForm = req.longForm;
            current.frame = frame;
            current.addr = from.sin_addr.s_addr;
            current.port = ntohs(from.sin_port);
            current.faulty = faulty;
            current.fault = fault;
            t_answering = this;
            t_frame = &current;
            try {
                payload = ReplyPayload(req.type, req.payload);
            } catch (...) {
                t_answering = t_frame = nullptr;
                throw;
            }
            t_answering = t_frame = nullptr;
            if (current.id != 0) { // answered later
                Notify();
                continue;
            }
            KeepReply(frame, from.sin_addr.s_addr, ntohs(from.sin_port), payload);
        }
        if (faulty && fault.kind == FaultKind::Status && payload.size() >= 2) {
            payload[0] = uint8_t(fault.status);
            payload[1] = uint8_t(uint16_t(fault.status) >> 8);
        }
        SendReply(EncodeReply(req, payload), from.sin_addr.s_addr, ntohs(from.sin_port), faulty ? &fault : nullptr,
                  req.longForm);
        Notify();
    }
}

CControllerEmulator::LaterAnswer CControllerEmulator::AnswerLater() {
    Later* current = t_answering == this ? static_cast<Later*>(t_frame) : nullptr;
    if (!current || current->id != 0)
        return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    current->id = ++m_laterIds;
    m_later.push_back(*current);
    // Its repeats until then must find it under way, so it is kept even past the bound on frames kept
    // (few frames are answered later: one compile turn at a time).
    std::vector<Answered>& kept = m_answered[SenderKey(current->addr, current->port)];
    if (std::none_of(kept.begin(), kept.end(),
                     [&](const Answered& a) { return !a.answered && a.frame == current->frame; })) {
        kept.push_back(Answered{std::chrono::steady_clock::now(), current->frame, {}, TagCounter(current->type),
                                uint8_t(current->tag), current->longForm, false});
        ++m_answeredCount;
    }
    return [this, id = current->id, type = current->type](int16_t status, std::vector<uint8_t> reply) {
        FinishLater(id, type, status, std::move(reply));
    };
}

// Any thread: the answer waits for the network thread, which alone sends.
void CControllerEmulator::FinishLater(uint64_t id, uint8_t type, int16_t status, std::vector<uint8_t> reply) {
    if (type == 7)
        reply.clear();
    std::vector<uint8_t> payload = type == 2 || type == 3 ? std::move(reply) : WithStatus(status, reply);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Later& l : m_later)
        if (l.id == id) {
            l.payload = std::move(payload);
            l.ready = true;
            const char ready = 'a';
            if (m_wakePipe[1] >= 0) {
                ssize_t ignored = write(m_wakePipe[1], &ready, 1);
                (void)ignored;
            }
            return;
        }
}

void CControllerEmulator::SendLater() {
    std::vector<Later> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_later.begin(); it != m_later.end();) {
            if (it->ready) {
                ready.push_back(std::move(*it));
                it = m_later.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Later& l : ready) {
        KeepReply(l.frame, l.addr, l.port, l.payload);
        if (l.faulty && l.fault.kind == FaultKind::Status && l.payload.size() >= 2) {
            l.payload[0] = uint8_t(l.fault.status);
            l.payload[1] = uint8_t(uint16_t(l.fault.status) >> 8);
        }
        Request req;
        req.type = l.type;
        req.tag = l.tag;
        req.longForm = l.longForm;
        SendReply(EncodeReply(req, l.payload), l.addr, l.port, l.faulty ? &l.fault : nullptr, l.longForm);
        Notify();
    }
}

// A frame equal to none kept of its sender is kept as one under way (unless no room is left: then it is
// answered without a copy kept).
CControllerEmulator::ESeen CControllerEmulator::Seen(const std::vector<uint8_t>& frame, const Request& req,
                                                     uint32_t addr, uint16_t port, std::vector<uint8_t>* payload) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    const uint64_t sender = SenderKey(addr, port);
    std::vector<Answered>& kept = m_answered[sender];
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->frame != frame)
            continue;
        if (!it->answered) {
            ++m_repeats;
            return ESeen::UnderWay;
        }
        if (now - it->at <= kRepeatWindow) {
            *payload = it->payload;
            ++m_repeats;
            return ESeen::Answered;
        }
        break;
    }
    Answered taken{now, frame, {}, TagCounter(req.type), uint8_t(req.tag), req.longForm, false};
    Forget(kept, taken);
    if (kept.size() >= kKeptPerSender) {
        kept.erase(kept.begin());
        --m_answeredCount;
    }
    if (MakeRoom(sender)) {
        m_answered[sender].push_back(std::move(taken));
        ++m_answeredCount;
    }
    return ESeen::New;
}

// With m_mutex held: a sender's kept frames that a new one of theirs shows no retry can ask for: those
// of its counter whose tags lie ahead of its tag, and those older than a retry.
void CControllerEmulator::Forget(std::vector<Answered>& kept, const Answered& taken) {
    const size_t before = kept.size();
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const Answered& a) {
                                  const bool ahead = taken.counter >= 0 && a.counter == taken.counter &&
                                                     Ahead(taken.count, a.count);
                                  return ahead || (a.answered && taken.at - a.at > kRepeatWindow);
                              }),
               kept.end());
    m_answeredCount -= before - kept.size();
}

// With m_mutex held: room for one more frame of this sender. At the bound the oldest answered frame of
// any sender goes, unless a retry may still ask for it: then there is no room.
bool CControllerEmulator::MakeRoom(uint64_t sender) {
    if (m_answeredCount < kKeptFrames)
        return true;
    std::vector<Answered>* oldestOf = nullptr;
    for (auto& s : m_answered)
        if (!s.second.empty() && s.second.front().answered &&
            (!oldestOf || s.second.front().at < oldestOf->front().at))
            oldestOf = &s.second;
    if (!oldestOf || std::chrono::steady_clock::now() - oldestOf->front().at <= kRepeatWindow) {
        if (m_answered[sender].empty())
            m_answered.erase(sender);
        return false;
    }
    oldestOf->erase(oldestOf->begin());
    --m_answeredCount;
    DropEmptySenders(sender);
    return true;
}

// With m_mutex held: the host's kept frames that its short tag counters, restarted by its search, give
// again first (count 0).
void CControllerEmulator::ForgetRestartedTags(uint32_t addr) {
    for (auto& sender : m_answered) {
        if (uint32_t(sender.first >> 16) != addr)
            continue;
        std::vector<Answered>& kept = sender.second;
        const size_t before = kept.size();
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [](const Answered& a) { return a.counter >= 0 && !a.longForm && a.count == 0; }),
                   kept.end());
        m_answeredCount -= before - kept.size();
    }
    DropEmptySenders(0);
}

// With m_mutex held: senders with no frame kept, but `keep` (a key no sender has: 0).
void CControllerEmulator::DropEmptySenders(uint64_t keep) {
    for (auto it = m_answered.begin(); it != m_answered.end();)
        it = it->second.empty() && it->first != keep ? m_answered.erase(it) : std::next(it);
}

// The answer to a frame, kept while that frame is.
void CControllerEmulator::KeepReply(const std::vector<uint8_t>& frame, uint32_t addr, uint16_t port,
                                    const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto sender = m_answered.find(SenderKey(addr, port));
    if (sender == m_answered.end())
        return;
    for (auto it = sender->second.rbegin(); it != sender->second.rend(); ++it)
        if (!it->answered && it->frame == frame) {
            it->at = std::chrono::steady_clock::now();
            it->payload = payload;
            it->answered = true;
            return;
        }
}

std::vector<uint8_t> CControllerEmulator::ReplyPayload(uint8_t type, const std::vector<uint8_t>& payload) {
    switch (type) {
    case 8:
    case 9:
    case 11: return CommandReply(type, payload);
    case 2:
    case 3:
    case 6:
    case 7: return UserReply(type, payload);
    default: return {};
    }
}

std::vector<uint8_t> CControllerEmulator::CommandReply(uint8_t type, const std::vector<uint8_t>& payload) {
    Command cmd{type, 0, 0, nullptr, 0};
    if (payload.size() >= 3) {
        cmd.word = uint16_t(payload[0] | payload[1] << 8);
        cmd.handle = payload[2];
        cmd.args = payload.data() + 3;
        cmd.n = payload.size() - 3;
    }
    CommandHandler handler;
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_handlers.find(cmd.word);
        if (it != m_handlers.end())
            handler = it->second;
        auto sz = m_replySizes.find(cmd.word);
        if (sz != m_replySizes.end())
            size = sz->second;
        else if (!handler && std::find(m_unknown.begin(), m_unknown.end(), cmd.word) == m_unknown.end())
            m_unknown.push_back(cmd.word);
    }
    std::vector<uint8_t> data(size, 0);
    int16_t status = 0;
    if (handler)
        status = handler(cmd, data);
    if (data.size() > kMaxReplyData) { // no word answers with more than one frame carries
        data.clear();
        status = kStatusNoRoom;
    }
    if (type == 9)
        data.clear(); // a command without reply data answers with its status alone
    return WithStatus(status, data);
}

std::vector<uint8_t> CControllerEmulator::UserReply(uint8_t type, const std::vector<uint8_t>& payload) {
    UserHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_userHandler;
    }
    std::vector<uint8_t> data;
    int16_t status = 0;
    if (handler)
        status = handler(type, payload.data(), payload.size(), data);
    if (type == 2 || type == 3)
        return data;
    if (type == 7)
        data.clear(); // a write is answered by its status alone
    return WithStatus(status, data);
}

void CControllerEmulator::SendReply(std::vector<uint8_t> bytes, uint32_t addr, uint16_t port, const Fault* fault,
                                    bool longForm) {
    int copies = 1;
    auto due = std::chrono::steady_clock::now();
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Drop: return;
        case FaultKind::Delay: due += std::chrono::milliseconds(fault->delayMs); break;
        case FaultKind::Duplicate: copies = 2; break;
        case FaultKind::BadSum: bytes.back() = uint8_t(bytes.back() + 1); break;
        case FaultKind::WrongTag:
            bytes[longForm ? 3 : 1] ^= 0x01;
            bytes.back() = Sum8(bytes.data(), bytes.size() - 1);
            break;
        case FaultKind::WrongLength: bytes.push_back(0); break;
        case FaultKind::Nak:
            bytes[0] = 0x15;
            bytes.back() = Sum8(bytes.data(), bytes.size() - 1);
            break;
        case FaultKind::Status: break;
        case FaultKind::Replace: bytes = fault->bytes; break;
        }
    }
    if (fault && fault->kind == FaultKind::Delay) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(Pending{due, bytes, addr, port});
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    to.sin_port = htons(port);
    for (int i = 0; i < copies; ++i)
        sendto(m_cmdSock, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies += size_t(copies);
}

void CControllerEmulator::SendDue() {
    std::vector<Pending> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Pending& p : due) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = p.addr;
        to.sin_port = htons(p.port);
        sendto(m_cmdSock, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    if (!due.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies += due.size();
        m_changed.notify_all();
    }
}

void CControllerEmulator::Record(RecordedFrame&& frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ring.size() < kFrameRing)
        m_ring.push_back(std::move(frame));
    else
        m_ring[m_frameCount % kFrameRing] = std::move(frame);
    ++m_frameCount;
}

bool CControllerEmulator::TakeFault(Fault* out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_faults.empty())
        return false;
    *out = m_faults.front();
    if (--m_faults.front().count <= 0)
        m_faults.erase(m_faults.begin());
    return true;
}

void CControllerEmulator::Notify() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

// ---- state -------------------------------------------------------------------------------------------------

void CControllerEmulator::SetId(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.id = id;
}

void CControllerEmulator::SetVersionText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.version = text;
    PutText(m_version, 0, 16, text);
}

void CControllerEmulator::SetFirmwareTexts(const std::string& version, const std::string& oem,
                                           const std::string& build) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.version = version;
    PutText(m_version, 0, 16, version);
    PutText(m_version, 16, 16, oem);
    PutText(m_version, 32, 16, build);
}

void CControllerEmulator::SetCardInfo(int16_t axes, int16_t encoders) {
    std::lock_guard<std::mutex> lock(m_mutex);
    memcpy(m_cardInfo.data() + 44, &axes, 2);
    memcpy(m_cardInfo.data() + 46, &encoders, 2);
}

void CControllerEmulator::SetSearchReply(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchReply = bytes;
    CountAnswering();
}

void CControllerEmulator::SetSearchSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchSilent = silent;
    CountAnswering();
}

int CControllerEmulator::AnsweringSearch() { return g_answering.load(); }

// Called with m_mutex held, after a change of what the search gets.
void CControllerEmulator::CountAnswering() {
    const bool answering = m_thread.joinable() && !m_searchSilent && m_searchReply.empty();
    if (answering != m_answering)
        g_answering += answering ? 1 : -1;
    m_answering = answering;
}

void CControllerEmulator::InstallBuiltins() {
    m_replySizes[18] = 4; // reconnect probe
    m_handlers[244] = [this](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        reply = m_version;
        return int16_t(0);
    };
    m_handlers[245] = [this](const Command&, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        reply = m_cardInfo;
        return int16_t(0);
    };
}

// ---- commands --------------------------------------------------------------------------------------------------

void CControllerEmulator::SetReplySize(uint16_t word, size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replySizes[word] = n;
}

void CControllerEmulator::SetHandler(uint16_t word, CommandHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[word] = std::move(handler);
}

void CControllerEmulator::SetUserHandler(UserHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userHandler = std::move(handler);
}

std::vector<uint16_t> CControllerEmulator::UnknownWords() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unknown;
}

// ---- faults ----------------------------------------------------------------------------------------------------

void CControllerEmulator::InjectFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void CControllerEmulator::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

// ---- record ----------------------------------------------------------------------------------------------------

std::vector<RecordedFrame> CControllerEmulator::Frames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ring.size() < kFrameRing)
        return m_ring;
    const size_t oldest = m_frameCount % kFrameRing;
    std::vector<RecordedFrame> out(m_ring.begin() + long(oldest), m_ring.end());
    out.insert(out.end(), m_ring.begin(), m_ring.begin() + long(oldest));
    return out;
}

size_t CControllerEmulator::FrameCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frameCount;
}

size_t CControllerEmulator::ReplyCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replies;
}

size_t CControllerEmulator::RepeatCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repeats;
}

size_t CControllerEmulator::SearchCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searches;
}

bool CControllerEmulator::WaitFrames(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_frameCount >= n; });
}

bool CControllerEmulator::WaitReplies(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_replies >= n; });
}

void CControllerEmulator::ClearRecord() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ring.clear();
    m_frameCount = 0;
    m_unknown.clear();
    m_replies = 0;
    m_searches = 0;
    m_repeats = 0;
}

} // namespace emu
