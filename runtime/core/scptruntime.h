// The script run-time: one object answers the script command packets of one (simulated) controller.
// It owns the machine model that scripts drive (or shares one it is given), the disk folder, the file
// transfers and the script engine. Every public call takes one internal lock, so the links that reach
// the same run-time from several threads are held apart; a packet call never waits for a script, since
// scripts only run inside Main's time slice.
#pragma once
#include "core/rterrors.h"
#include "packet/scptpacket.h"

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

struct TRuntimeOptions {
    std::string diskRoot;                   // folder of the controller's disk; created when missing
    std::shared_ptr<kvm::CMachine> machine; // the model to drive; a new one when null
    int sliceUs = 4000;                     // script time per Main call, microseconds
    bool autoRun = false;                   // run the auto-run record's script at the first Main (power-up)
};

class CScptRuntime {
public:
    explicit CScptRuntime(TRuntimeOptions options);
    ~CScptRuntime();
    CScptRuntime(const CScptRuntime&) = delete;
    CScptRuntime& operator=(const CScptRuntime&) = delete;

    // One step: runs the script tasks for at most one slice and advances the machine.
    int16_t Main();
    // A read packet: the reply (capacity `cap` bytes) gets the status word and the data from byte 2;
    // *replyLen the bytes written. Returns the packet status.
    int16_t ReadProc(const uint8_t* req, int len, uint8_t* reply, int cap, int* replyLen);
    // A write packet. Returns the packet status.
    int16_t WriteProc(const uint8_t* req, int len);

    kvm::CMachine& Machine() { return *m_machine; }
    kvm::CVirtualDisk& Disk() { return *m_disk; }
    // The run state as the status record shows it (for demos and tests that do not parse packets).
    int16_t RunSts();

private:
    int16_t Dispatch(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t RunControl(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t FileCommand(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t CompileOrLoad(const kvpkt::TRequest& r);
    int16_t ExtCommand(const kvpkt::TRequest& r);
    int16_t UserVar(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t Modbus(const kvpkt::TRequest& r, uint8_t* reply, int cap, int* replyLen);
    int16_t AutoRunRecord(const TScptConfig& cfg);
    int16_t FillStatus(uint8_t* reply, int cap, int* replyLen);
    void LoadSettings();
    void SaveSettings();
    void AutoRun();
    bool UploadAllowed(const std::string& name) const;

    std::mutex m_mutex;
    TRuntimeOptions m_options;
    std::shared_ptr<kvm::CMachine> m_machine;
    std::unique_ptr<kvm::CVirtualDisk> m_disk;
    std::unique_ptr<CScriptEngine> m_engine;
    std::unique_ptr<CFileTransfer> m_files;
    TScptConfig m_config{};   // auto-run record and the stored read-back pass word
    std::string m_lastLoaded; // disk name of the last script loaded (auto-run "run")
    std::string m_givenPass;  // pass word given for the next read-back
    bool m_autoRunChecked = false;
};

} // namespace kvrt
