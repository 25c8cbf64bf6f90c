// The controller emulator: answers the device search on UDP 45455 and command frames on 45454 of its own
// loopback address, counts every frame, keeps the most recent ones and injects faults on request. Tests start it in-process; the
// program controller-emulator runs one from the command line.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "emulator_words.h"

namespace emu {

struct Request;

// A non-blocking UDP socket bound to addr:port (network order address; reuse lets several emulators share
// the search port), or -1 with the reason in error.
int OpenUdp(uint32_t addr, uint16_t port, bool reuse, std::string* error);

// One command frame as received.
struct RecordedFrame {
    uint8_t type = 0;
    uint32_t tag = 0;
    bool valid = false;           // length fields and sum held
    std::vector<uint8_t> payload; // empty when invalid
    std::vector<uint8_t> raw;     // the datagram as received
    uint32_t fromAddr = 0;        // sender, IPv4 in network byte order
    uint16_t fromPort = 0;        // sender's port, host order: tells which socket of the library sent it
    uint16_t Word() const { return payload.size() >= 2 ? uint16_t(payload[0] | payload[1] << 8) : 0; }
    uint8_t HandleByte() const { return payload.size() >= 3 ? payload[2] : 0; }
    std::vector<uint8_t> Args() const {
        return payload.size() > 3 ? std::vector<uint8_t>(payload.begin() + 3, payload.end()) : std::vector<uint8_t>{};
    }
};

enum class FaultKind {
    Drop,        // no reply
    Delay,       // reply after delayMs
    Duplicate,   // the reply twice
    BadSum,      // reply sum off by one
    WrongTag,    // tag echo changed (in the long form above the low byte)
    WrongLength, // one byte too many
    Nak,         // first byte not 6, sum still right
    Status,      // reply status replaced by `status`
    Replace,     // these exact `bytes` instead of the reply
};

struct Fault {
    Fault(FaultKind k = FaultKind::Drop, int n = 1, int16_t st = 0, int delay = 0, std::vector<uint8_t> b = {})
        : kind(k), count(n), status(st), delayMs(delay), bytes(std::move(b)) {}
    FaultKind kind;
    int count; // applies to this many command frames, in arrival order
    int16_t status;
    int delayMs;
    std::vector<uint8_t> bytes;
};

// A command of types 8, 9 and 11: [word][handle low byte][args].
struct Command {
    uint8_t type;
    uint16_t word;
    uint8_t handle;
    const uint8_t* args;
    size_t n;
};

// Fills the reply data (after the status) and returns the status.
using CommandHandler = std::function<int16_t(const Command&, std::vector<uint8_t>& reply)>;
// Frames of types 2, 3, 6, 7: the caller's bytes. For types 6 and 7 the return value becomes the 2-byte
// status prefix and `reply` the data after it; for types 2 and 3 `reply` is the whole reply payload.
using UserHandler = std::function<int16_t(uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply)>;

struct EmulatorConfig {
    std::string ip = "127.0.0.2";
    std::string id = "ZIV20-EMU";
    std::string version = "2.2.0"; // the firmware text of the version record
};

class CControllerEmulator {
public:
    explicit CControllerEmulator(EmulatorConfig config = {});
    ~CControllerEmulator();
    CControllerEmulator(const CControllerEmulator&) = delete;
    CControllerEmulator& operator=(const CControllerEmulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    const EmulatorConfig& Config() const { return m_config; }

    // ---- state -------------------------------------------------------------------------------------
    void SetId(const std::string& id);
    void SetVersionText(const std::string& text); // first text of the 64-byte version record
    // The three texts of the version record (Ver at 0, OEM at 16, Build at 32), as new firmware sets them.
    void SetFirmwareTexts(const std::string& version, const std::string& oem, const std::string& build);
    void SetCardInfo(int16_t axes, int16_t encoders);
    // Replaces the search reply with these exact bytes (empty: the normal reply).
    void SetSearchReply(const std::vector<uint8_t>& bytes);
    void SetSearchSilent(bool silent);
    // Emulators of this process that are running and answer the search with their own reply: a test's
    // search can end once that many have answered instead of listening for its whole window.
    static int AnsweringSearch();

    // ---- commands ----------------------------------------------------------------------------------
    void SetReplySize(uint16_t word, size_t n);
    void SetHandler(uint16_t word, CommandHandler handler);
    void SetUserHandler(UserHandler handler);
    // Called by a user handler on the network thread: the frame it answers is answered later, through the
    // function returned (once, from any thread, with what the handler would have returned), and the network
    // thread goes on with other frames meanwhile; repeats of that frame until then get no reply. Empty when
    // no frame of the network thread is being answered: the handler then answers at once.
    using LaterAnswer = std::function<void(int16_t status, std::vector<uint8_t> reply)>;
    LaterAnswer AnswerLater();
    std::vector<uint16_t> UnknownWords() const; // each word once, in the order first met
    // The reply payload the network loop would send for one frame of this type and payload, answered on
    // the caller's thread; nothing is recorded (a fuzzer drives the command words this way).
    std::vector<uint8_t> Answer(uint8_t type, const std::vector<uint8_t>& payload) {
        return ReplyPayload(type, payload);
    }

    // Per-emulator state of a word family, created on first use (by its installer) and kept for the
    // emulator's life. Each extension guards its own data.
    template <typename T> T& Ext() {
        std::lock_guard<std::mutex> lock(m_extMutex);
        auto& slot = m_ext[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

    // ---- faults ------------------------------------------------------------------------------------
    void InjectFault(const Fault& fault);
    void ClearFaults();

    // ---- record ------------------------------------------------------------------------------------
    // The record stays the same size however long the emulator runs: it counts every frame but keeps
    // only the last kFrameRing of them.
    static constexpr size_t kFrameRing = 4096;
    std::vector<RecordedFrame> Frames() const; // the kept frames since the last clear, oldest first
    size_t FrameCount() const;                 // every frame since the last clear, kept or not
    size_t ReplyCount() const;  // reply datagrams sent, delayed ones counted when they leave
    size_t SearchCount() const; // search requests answered or ignored
    size_t RepeatCount() const; // repeated frames answered from the reply cache, not run again
    bool WaitFrames(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitReplies(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    void ClearRecord();

private:
    void CountAnswering();
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        uint32_t addr;
        uint16_t port;
    };

    // A command frame of a sender (address and port) run lately, and its reply before any injected fault
    // once given.
    struct Answered {
        std::chrono::steady_clock::time_point at; // when taken, then when answered
        std::vector<uint8_t> frame, payload;
        int counter = -1;      // the tag table's counter the frame's tag came from (-1: none)
        uint8_t count = 0;     // that counter's value: the tag's low byte
        bool longForm = false;
        bool answered = false; // false while its answer is under way
    };
    // What a command frame is to its sender's kept ones.
    enum class ESeen { New, UnderWay, Answered };

    // A frame answered later: taken on the network thread, its answer given on any.
    struct Later {
        uint64_t id = 0;
        uint8_t type = 0;
        uint32_t tag = 0;
        bool longForm = false;
        std::vector<uint8_t> frame;
        uint32_t addr = 0;
        uint16_t port = 0;
        bool faulty = false;
        Fault fault;
        bool ready = false;
        std::vector<uint8_t> payload;
    };

    void Run();
    void FinishLater(uint64_t id, uint8_t type, int16_t status, std::vector<uint8_t> reply);
    void SendLater();
    void OnSearch();
    ESeen Seen(const std::vector<uint8_t>& frame, const Request& req, uint32_t addr, uint16_t port,
               std::vector<uint8_t>* payload);
    void Forget(std::vector<Answered>& kept, const Answered& taken);
    bool MakeRoom(uint64_t sender);
    void ForgetRestartedTags(uint32_t addr);
    void DropEmptySenders(uint64_t keep);
    void KeepReply(const std::vector<uint8_t>& frame, uint32_t addr, uint16_t port,
                   const std::vector<uint8_t>& payload);
    void OnCommand();
    std::vector<uint8_t> ReplyPayload(uint8_t type, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> CommandReply(uint8_t type, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> UserReply(uint8_t type, const std::vector<uint8_t>& payload);
    void SendReply(std::vector<uint8_t> bytes, uint32_t addr, uint16_t port, const Fault* fault, bool longForm);
    bool TakeFault(Fault* out);
    void SendDue();
    void Record(RecordedFrame&& frame);
    void InstallBuiltins();
    void Notify();

    EmulatorConfig m_config;
    uint32_t m_addr = 0;
    int m_searchSock = -1;
    int m_cmdSock = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<uint8_t> m_version;  // 64 bytes
    std::vector<uint8_t> m_cardInfo; // 96 bytes
    std::vector<uint8_t> m_searchReply;
    bool m_searchSilent = false;
    bool m_answering = false; // counted in AnsweringSearch()
    std::map<uint16_t, CommandHandler> m_handlers;
    std::map<uint16_t, size_t> m_replySizes;
    UserHandler m_userHandler;
    std::vector<uint16_t> m_unknown;
    std::vector<Fault> m_faults;
    std::vector<RecordedFrame> m_ring; // kFrameRing slots once full; frame n sits at n % kFrameRing
    size_t m_frameCount = 0;
    size_t m_replies = 0;
    size_t m_searches = 0;
    size_t m_repeats = 0;
    std::map<uint64_t, std::vector<Answered>> m_answered; // by sender (address << 16 | port), oldest first
    size_t m_answeredCount = 0;                           // frames kept in m_answered, bounded
    std::vector<Pending> m_pending;
    std::vector<Later> m_later; // frames answered later, in the order taken
    uint64_t m_laterIds = 0;
    std::mutex m_extMutex;
    std::map<std::type_index, std::shared_ptr<void>> m_ext;
};

} // namespace emu
