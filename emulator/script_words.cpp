// User-command frames (types 3, 6, 7) of the emulated controller go to a script run-time of its own, which
// drives the same machine model as the axis and IO words, so scripts run behind real UDP as on a
// controller. The run-time's disk is a folder of this emulator alone. A thread steps the run-time: as a
// controller does, without pause while a script task is ready to run, else every 10 ms while a script
// runs (or a shell line may still), and at once when a command arrives. With nothing to run it waits for
// a command alone, so that an idle emulator costs no processor time. While a script keeps it busy, the
// packet thread stays off its processor.
//
// A controller keeps its auto-run record and the run file it starts at power-up in battery-backed memory,
// where the maintenance tools read them: each accepted auto-run record is stored there, with the file it
// names (or, as the run-time falls back to, the last script loaded) unless the read-back pass word
// protects that file.
//
// A compile or load (class 11) of a big script takes seconds, and so does a run's start, which compiles
// the program into the run's state: each runs on a thread of its own and is answered when done, so that
// status reads and the other frames are answered meanwhile, whatever the frame type that carries it. One at
// a time: another answers busy at once.
//
// The run-time lives as an extension of the machine model: the machine destroys its extensions first,
// so the stepping thread is joined while the machine it drives is still whole.
#include "controller_emulator.h"
#include "device_words.h"
#include "emu_machine.h"
#include "emulator_shutdown.h"
#include "emulator_words.h"

#include "core/packethost.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace emu {

namespace {

constexpr auto kStepPeriod = std::chrono::milliseconds(10);
// A shell line may wait inside (a delay) while no script runs, and the run-time does not tell when it
// ends: after one the pass keeps its pace this long.
constexpr auto kShellPace = std::chrono::seconds(60);
// A stopped run unwinds at the script's next chance, which a step gives; the status shows it stopped from
// the stop on, and still does once it has unwound.
constexpr auto kUnwindPace = std::chrono::seconds(1);

// The disk folders of this process's emulators, for a forced end that cannot wait for their shutdown.
// Never destroyed: that end may come while the process exits.
struct TDiskFolders {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;
};

TDiskFolders& DiskFolders() {
    static TDiskFolders* folders = new TDiskFolders;
    return *folders;
}

void KeepDiskFolder(const std::filesystem::path& dir) {
    TDiskFolders& f = DiskFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.paths.push_back(dir);
}

void RemoveDiskFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    TDiskFolders& f = DiskFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.paths.erase(std::remove(f.paths.begin(), f.paths.end(), dir), f.paths.end());
}

class CScriptHost {
public:
    ~CScriptHost() { Shutdown(); }

    void Start(kvm::CMachine& machine, const std::string& ip, CDeviceState& device) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_runtime)
            return;
        m_device = &device;
        std::string disk;
        if (!MakeOwnDisk(ip, &disk))
            return; // no disk of its own: the user-command frames are refused
        kvrt::TRuntimeOptions options;
        options.diskRoot = disk;
        // The machine belongs to the emulator; the run-time only borrows it.
        options.machine = std::shared_ptr<kvm::CMachine>(&machine, [](kvm::CMachine*) {});
        options.autoRun = true;          // a controller runs its auto-run script at power-up
        options.compileFromHost = false; // a sender on the network names files of this disk only
        m_runtime = std::make_unique<kvrt::CPacketHost>(options);
        m_thread = std::thread([this] { Loop(); });
    }

    // A user frame: the request to the run-time, the reply data sized to the request as the link expects.
    // Called on the emulator's packet thread; a compile, load or run start goes to the compile thread.
    int16_t Handle(CControllerEmulator& e, uint8_t type, const uint8_t* data, size_t n,
                   std::vector<uint8_t>& reply) {
        if (!m_runtime || n > size_t(INT16_MAX))
            return kvrt::kRtLength;
        const int len = int(n);
        if (n > 0 && (data[0] == kvpkt::kClsCompile || data[0] == kvpkt::kClsRunCtrl)) {
            // A compile, load or run start, in a frame of any type: the turn is taken here, so that one
            // that comes next finds this one under way, and it is used only by the request that took it.
            // Other run-control packets are no such turn and are answered here.
            const int16_t turn = m_runtime->ClaimCompile(data, len);
            if (turn == kvrt::kRtBusy) {
                if (type != 7)
                    reply.assign(n, 0);
                return turn;
            }
            if (turn == kvrt::kRtOk) {
                if (CControllerEmulator::LaterAnswer answer = e.AnswerLater()) {
                    try {
                        if (m_compiler.joinable())
                            m_compiler.join(); // the last one, done but for its last steps
                        m_compiler =
                            std::thread([this, type, request = std::vector<uint8_t>(data, data + n), answer] {
                                std::vector<uint8_t> out;
                                const int16_t st = Call(type, request.data(), request.size(), out);
                                answer(st, std::move(out));
                            });
                        return 0;
                    } catch (...) { // no thread: answered here, with the turn taken
                        std::vector<uint8_t> out;
                        const int16_t st = Call(type, data, n, out);
                        answer(st, std::move(out));
                        return 0;
                    }
                }
            }
        }
        return Call(type, data, n, reply);
    }

private:
    // Every command may bring the stepping thread work (a run it started begins now, a shell line runs),
    // so each wakes it.
    int16_t Call(uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        const int16_t st = Carry(type, data, n, reply);
        Wake(st == 0 && n > 0 && data[0] == kvpkt::kClsShell);
        return st;
    }

    int16_t Carry(uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        const int len = int(n);
        if (type == 7) {
            const int16_t st = m_runtime->WriteProc(data, len);
            if (st == 0)
                Keep(data, len);
            return st;
        }
        // The run-time writes straight into the reply; its 2-byte status head is then dropped.
        reply.assign(std::max<size_t>(n, kvpkt::kPacketSize) + 8, 0);
        int written = 0;
        const int16_t st = m_runtime->ReadProc(data, len, reply.data(), int(reply.size()), &written);
        reply.resize(size_t(std::max(written, 2)));
        reply.erase(reply.begin(), reply.begin() + 2);
        reply.resize(n, 0);
        if (st == 0)
            Keep(data, len);
        return st;
    }

    // The disk is a folder this emulator made, readable by its user alone (mkdtemp), never one found in
    // place: a folder or link another local user put there would move every file packet, and the
    // auto-run script, where they chose. Its SmDisk is made here too and must be a folder, not a link.
    bool MakeOwnDisk(const std::string& ip, std::string* disk) {
        std::string name = (std::filesystem::temp_directory_path() /
                            ("kv-emu-" + ip + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(name.data()))
            return false;
        m_dir = name;
        KeepDiskFolder(m_dir);
        *disk = (m_dir / "SmDisk").string();
        struct stat st {};
        return mkdir(disk->c_str(), 0700) == 0 && lstat(disk->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // What an accepted request leaves in battery-backed memory: a loaded script becomes the fallback run
    // file, an auto-run record is stored with its run file.
    void Keep(const uint8_t* data, int len) {
        kvpkt::TRequest r;
        if (kvpkt::ParseRequest(data, len, &r) != kvpkt::kParseOk)
            return;
        if (r.cls == kvpkt::kClsCompile && r.longForm) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastLoaded = std::string(r.text);
        } else if (r.cls == kvpkt::kClsAutoRun && r.config.cfgCode == 0) {
            StoreAutoRun(r.config);
        } else if (r.cls == kvpkt::kClsAutoRun && r.config.cfgCode == 99) {
            // A new pass word: a copy of the run file kept before it must not outlive it.
            m_device->WriteBackSram(CBackSram::kRunFileAt, CBackSram::RunFile({}));
        }
    }

    void StoreAutoRun(const TScptConfig& config) {
        uint8_t raw[64];
        static_assert(sizeof config == sizeof raw, "the auto-run record is 64 bytes");
        std::memcpy(raw, &config, sizeof raw);
        m_device->WriteBackSram(CBackSram::kAutoRunRecordAt, CBackSram::AutoRunRecord(raw));
        std::string file(config.runFile, strnlen(config.runFile, sizeof config.runFile));
        if (file.empty())
            return;
        std::vector<uint8_t> bytes;
        kvm::CVirtualDisk& disk = m_runtime->Disk();
        if (!disk.Exists(file)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            file = m_lastLoaded;
        }
        // Battery-backed memory is read without a pass word: while one protects the run file, the memory
        // keeps no copy of it (the record names it; the file stays on the disk).
        if (file.empty() || m_runtime->ReadBackProtected(file) ||
            disk.ReadAll(file, CBackSram::kRunFileMax + 1, &bytes) != 0)
            bytes.clear();
        m_device->WriteBackSram(CBackSram::kRunFileAt, CBackSram::RunFile(bytes));
    }

    void Wake(bool shellLine) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken = true;
            if (shellLine)
                m_shellPaceUntil = std::chrono::steady_clock::now() + kShellPace;
        }
        m_wake.notify_all();
    }

    // Whether the pass keeps its pace: a script runs or is halted, a stopped run may still unwind (the
    // status shows it stopped at once, and so it stays), or a shell line may run. With m_mutex held.
    bool Paced() {
        const int16_t runSts = m_runtime->RunSts();
        const auto now = std::chrono::steady_clock::now();
        if (runSts != 3)
            m_stoppedSeen = {};
        else if (m_stoppedSeen == std::chrono::steady_clock::time_point{})
            m_stoppedSeen = now;
        return runSts == 2 || runSts == 4 || (runSts == 3 && now - m_stoppedSeen < kUnwindPace) ||
               now < m_shellPaceUntil;
    }

    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            m_woken = false; // a command that comes during the step wakes the next wait at once
            lock.unlock();
            m_runtime->Main();
            const bool busy = m_runtime->WorkLeft();
            if (busy) // a packet call that waits for the engine takes it now
                std::this_thread::yield();
            lock.lock();
            const auto woken = [this] { return m_quit || m_woken; };
            if (busy)
                continue;
            if (Paced())
                m_wake.wait_for(lock, kStepPeriod, woken);
            else
                m_wake.wait(lock, woken);
        }
    }

    void Shutdown() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_runtime)
            m_runtime->RequestStop(); // the step that runs now returns within its slice, a compile at once
        if (m_compiler.joinable())
            m_compiler.join();
        if (m_thread.joinable())
            m_thread.join();
        m_runtime.reset();
        if (!m_dir.empty())
            RemoveDiskFolder(m_dir);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_woken = false; // a command arrived: step now
    std::chrono::steady_clock::time_point m_shellPaceUntil{}; // the pass keeps its pace until then
    std::chrono::steady_clock::time_point m_stoppedSeen{};    // when the status first showed a stopped run
    std::unique_ptr<kvrt::CPacketHost> m_runtime;
    std::thread m_thread;
    std::thread m_compiler; // the last compile or load (the packet thread's, then the shutdown's)
    std::filesystem::path m_dir;
    CDeviceState* m_device = nullptr;
    std::string m_lastLoaded; // name of the last script the controller loaded
};

void InstallScriptWords(CControllerEmulator& e) {
    kvm::CMachine& machine = Machine(e);
    CScriptHost& host = machine.Ext<CScriptHost>();
    host.Start(machine, e.Config().ip, e.Ext<CDeviceState>());
    e.SetUserHandler([&host, &e](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        if (type != 3 && type != 6 && type != 7)
            return int16_t(kvrt::kRtNotSupported);
        return host.Handle(e, type, data, n, reply);
    });
}

} // namespace

EMU_WORDS(InstallScriptWords);

void RemoveDiskFolders() {
    TDiskFolders& f = DiskFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    for (const std::filesystem::path& dir : f.paths) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

} // namespace emu
