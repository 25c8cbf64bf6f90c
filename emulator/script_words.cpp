// User-command frames (types 3, 6, 7) of the emulated controller go to a script run-time of its own, which
// drives the same machine model as the axis and IO words, so scripts run behind real UDP as on a
// controller. The run-time's disk is a folder of this emulator alone; a thread steps the run-time every
// 10 ms.
//
// The run-time lives as an extension of the machine model: the machine destroys its extensions first,
// so the stepping thread is joined while the machine it drives is still whole.
#include "controller_emulator.h"
#include "emu_machine.h"
#include "emulator_words.h"

#include "core/scptruntime.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace emu {

namespace {

constexpr auto kStepPeriod = std::chrono::milliseconds(10);

class CScriptHost {
public:
    ~CScriptHost() { Shutdown(); }

    void Start(kvm::CMachine& machine, const std::string& ip) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_runtime)
            return;
        m_dir = std::filesystem::temp_directory_path() /
                ("kv-emu-" + ip + "-" + std::to_string(getpid()) + "-" + std::to_string(++s_serial));
        kvrt::TRuntimeOptions options;
        options.diskRoot = (m_dir / "SmDisk").string();
        // The machine belongs to the emulator; the run-time only borrows it.
        options.machine = std::shared_ptr<kvm::CMachine>(&machine, [](kvm::CMachine*) {});
        options.autoRun = true; // a controller runs its auto-run script at power-up
        std::filesystem::create_directories(m_dir);
        m_runtime = std::make_unique<kvrt::CScptRuntime>(options);
        m_thread = std::thread([this] { Loop(); });
    }

    // A user frame: the request to the run-time, the reply data sized to the request as the link expects.
    int16_t Handle(uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        if (!m_runtime || n > size_t(INT16_MAX))
            return kvrt::kRtLength;
        const int len = int(n);
        if (type == 7)
            return m_runtime->WriteProc(data, len);
        // The run-time writes straight into the reply; its 2-byte status head is then dropped.
        reply.assign(std::max<size_t>(n, kvpkt::kPacketSize) + 8, 0);
        int written = 0;
        const int16_t st = m_runtime->ReadProc(data, len, reply.data(), int(reply.size()), &written);
        reply.resize(size_t(std::max(written, 2)));
        reply.erase(reply.begin(), reply.begin() + 2);
        reply.resize(n, 0);
        return st;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            lock.unlock();
            m_runtime->Main();
            lock.lock();
            m_wake.wait_for(lock, kStepPeriod, [this] { return m_quit; });
        }
    }

    void Shutdown() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        m_runtime.reset();
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }

    static inline std::atomic<int> s_serial{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::unique_ptr<kvrt::CScptRuntime> m_runtime;
    std::thread m_thread;
    std::filesystem::path m_dir;
};

void InstallScriptWords(CControllerEmulator& e) {
    kvm::CMachine& machine = Machine(e);
    CScriptHost& host = machine.Ext<CScriptHost>();
    host.Start(machine, e.Config().ip);
    e.SetUserHandler([&host](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
        if (type != 3 && type != 6 && type != 7)
            return int16_t(kvrt::kRtNotSupported);
        return host.Handle(type, data, n, reply);
    });
}

} // namespace

EMU_WORDS(InstallScriptWords);

} // namespace emu
