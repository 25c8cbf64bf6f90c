// The script run-time's packet host: one object answers the script command packets of one (simulated)
// controller. It owns the machine model that scripts drive (or shares one it is given), the disk folder,
// the file transfers and the script engine.
//
// Threads. Any thread may call any public function. The engine is held by one call at a time: Main for
// its slice, a packet call for its work; each publishes the engine's part of the status record when it
// lets go. A packet call that waits for the engine pokes it, so the running slice gives way at the
// script's next instruction; Main gives way to waiting packets and skips its step when a packet call keeps
// the engine longer than 2 ms. No script ever runs inside a packet call. Status reads never wait for the
// engine: they answer from what was published and from the machine model as it is now, so they neither
// slow a script down nor wait for one inside a long library call. A packet call that cannot get the engine
// within kPacketWaitMs (a script that keeps it) answers busy instead of waiting on. A stop that finds the
// engine busy for 10 ms stops the machine, shows the run ended, and has the run end at the script's next
// chance. Packets that only touch the machine model (user variables, registers, statistics) never wait for
// the engine. A global read that finds the engine busy answers from the values kept when it was last let go,
// as long as the script has acted on nothing outside itself since (see CGlobalMirror); else it waits as
// above. A compile or load (class 11) compiles without the engine, which a big script keeps for seconds:
// packets meanwhile are answered as ever, but a second compile or load, or a run's start, answer busy. So
// does a compile, load or run while a run starts (it compiles the program into the run's state, with the
// engine). No exception leaves a public function: a failure inside becomes the packet's status.
#pragma once
#include "core/globalmirror.h"
#include "core/rterrors.h"
#include "packet/scptpacket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kvm {
class CMachine;
class CVirtualDisk;
} // namespace kvm

namespace kvrt {

class CScriptEngine;
class CFileTransfer;
struct TCompileResult;

struct TRuntimeOptions {
    std::string diskRoot;                   // folder of the controller's disk; created when missing
    std::shared_ptr<kvm::CMachine> machine; // the model to drive; a new one when null
    int sliceUs = 4000;                     // script time per Main call, microseconds
    bool autoRun = false;                   // run the auto-run record's script at the first Main (power-up)
    // A compile (class 11, short form) reads the PC path it names. A run-time that stands for a controller
    // on the network reads the file of that name on its own disk instead, so that no sender learns about
    // the host's files.
    bool compileFromHost = true;
};

class CPacketHost {
public:
    explicit CPacketHost(TRuntimeOptions options);
    ~CPacketHost();
    CPacketHost(const CPacketHost&) = delete;
    CPacketHost& operator=(const CPacketHost&) = delete;

    // One step: runs the script tasks for at most one slice and advances the machine.
    int16_t Main();
    // Whether the last step left a script task ready to run: a host that runs scripts continuously, as a
    // controller does, calls Main again at once, and waits for its period only when this is false.
    bool WorkLeft() const { return m_workLeft.load(std::memory_order_acquire); }
    // A read packet: the reply (capacity `cap` bytes) gets the status word and the data from byte 2;
    // *replyLen the bytes written. Returns the packet status.
    int16_t ReadProc(const uint8_t* req, int len, uint8_t* reply, int cap, int* replyLen);
    // A write packet. Returns the packet status.
    int16_t WriteProc(const uint8_t* req, int len);
    // For a host that carries out a compile, a load (class 11) or a run's start (which compiles the program
    // into the run's fresh state) on a thread of its own: takes the one turn of these now, on the thread the
    // packets come in on, so that a packet that comes after it finds it under way. The next such call then
    // uses it. kRtBusy: another is under way; anything else but 0: not such a packet, nothing taken.
    int16_t ClaimCompile(const uint8_t* req, int len);
    bool CompileUnderWay() const { return m_compiling.load() != ECompiling::None; }

    // From any thread, when the host shuts down: the run and any shell line end at the script's next
    // chance, so the thread that steps the run-time returns from Main within a slice; a compile under way
    // ends at once, and no later one starts.
    void RequestStop();

    // Whether the disk file `name` is one the read-back pass word protects now (a pass word is set and
    // the name resolves to a script file); true also when the engine stays busy past a packet's bound.
    bool ReadBackProtected(const std::string& name);

    kvm::CMachine& Machine() { return *m_machine; }
    kvm::CVirtualDisk& Disk() { return *m_disk; }
    // The run state as the status record shows it (for demos and tests that do not parse packets).
    int16_t RunSts();

private:
    // What a packet needs of the run-time while it is answered.
    enum class ENeed : uint8_t { Engine, Machine, Status, Stop };
    // The engine's part of the status record, as its last holder left it.
    struct TPublished {
        int16_t runSts = 1;
        int16_t errCode = 0;
        int16_t curLine = 0;
        int16_t errLine = 0;
        std::string watch;
    };

    static ENeed NeedOf(const kvpkt::TRequest& r);
    // The engine for a packet call: waits up to waitMs, poking a running slice to give way. Applies a
    // stop that was requested while another call held the engine. No packet call waits without bound:
    // one that does not get the engine in time answers busy.
    std::unique_lock<std::timed_mutex> HoldEngine(int waitMs);
    void StopIfRequested(); // with the engine held
    int16_t Route(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    // A global read: from the kept values when the engine is busy and they still stand for the script.
    int16_t GlobalRead(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t StopCommand(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t MachineCommand(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    void Publish(); // with the engine held
    TPublished Published();
    int16_t Dispatch(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t RunControl(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t FileCommand(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    enum class ECompiling : uint8_t { None, Check, Load, Run };
    static ECompiling TurnOf(const kvpkt::TRequest& r); // None: the packet compiles nothing
    bool TakeCompileTurn(ECompiling kind);
    // The packet's turn: the one ClaimCompile took for it on the packet thread, or taken now.
    bool EnterTurn(ECompiling kind) { return m_claimed.exchange(false) || TakeCompileTurn(kind); }
    // Gives the turn back at the end of a packet's scope; a null flag holds none.
    struct TTurnRelease {
        std::atomic<ECompiling>* flag;
        ~TTurnRelease() {
            if (flag)
                flag->store(ECompiling::None);
        }
    };
    int16_t CompileOrLoad(const kvpkt::TRequest& r); // takes the engine itself
    int16_t ReadForCompile(const kvpkt::TRequest& r, std::string* text); // with the engine held
    int16_t Compiled(const kvpkt::TRequest& r, const TCompileResult& c, std::string program); // held too
    int16_t ReadHostScript(const std::string& path, std::string* text);
    int16_t ExtCommand(const kvpkt::TRequest& r);
    int16_t UserVar(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t Modbus(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t AutoRunRecord(const TScptConfig& cfg);
    int16_t FillStatus(uint8_t* reply, int cap, int* replyLen);
    void LoadSettings();
    void SaveSettings();
    void AutoRun();
    bool UploadAllowed(const std::string& name);
    bool Protected(const std::string& name) const; // with the engine held

    std::timed_mutex m_mutex; // the engine, the file transfers and the settings
    std::mutex m_pubMutex;    // m_published
    TPublished m_published;
    CGlobalMirror m_mirror; // globals hosts read during a run, refreshed whenever m_published is
    TRuntimeOptions m_options;
    std::shared_ptr<kvm::CMachine> m_machine;
    std::unique_ptr<kvm::CVirtualDisk> m_disk;
    std::unique_ptr<CScriptEngine> m_engine;
    std::unique_ptr<CFileTransfer> m_files;
    TScptConfig m_config{};   // auto-run record and the stored read-back pass word
    std::string m_lastLoaded; // disk name of the last script loaded (auto-run "run")
    std::string m_givenPass;  // pass word given for the next read-back (used by it, then gone)
    bool m_autoRunChecked = false;
    std::atomic<ECompiling> m_compiling{ECompiling::None}; // the one compile, load or run start under way
    std::atomic<bool> m_claimed{false};                    // taken by ClaimCompile, not yet used
    std::atomic<bool> m_closing{false};                    // the host shuts down
    std::atomic<bool> m_workLeft{false};
};

} // namespace kvrt
