// The script run-time: one object answers the script command packets of one (simulated) controller.
// It owns the machine model that scripts drive, the disk folder, and the script engine. Every public
// call takes one internal lock, so the links that reach the same run-time from several threads are
// held apart; a call never waits for a script, since scripts only run inside Main's time slice.
#pragma once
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

class CScriptHost;

struct TRuntimeOptions {
    std::string diskRoot;                     // folder of the controller's disk; created when missing
    std::shared_ptr<kvm::CMachine> machine;   // the model to drive; a new one when null
    int sliceUs = 4000;                       // script time per Main call, microseconds
};

// Packet results that are not a compile error.
enum ERtResult : int16_t {
    kRtOk = 0,
    kRtUnknown = 5,      // class or sub-code not known
    kRtBadState = 7,     // the command does not fit the run state (e.g. run without a program)
    kRtNoFile = 8,       // named file missing or outside the disk
    kRtFileIo = 9,       // disk read or write failed
    kRtBadValue = 10,    // value text, variable or register out of range
    kRtLength = 100,     // length or counts do not fit the packet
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

private:
    int16_t Dispatch(const kvpkt::TRequest& r, bool read, uint8_t* reply, int cap, int* replyLen);
    int16_t FillStatus(uint8_t* reply, int cap, int* replyLen);

    std::mutex m_mutex;
    TRuntimeOptions m_options;
    std::shared_ptr<kvm::CMachine> m_machine;
    std::unique_ptr<kvm::CVirtualDisk> m_disk;
};

} // namespace kvrt
