// Packet dispatch of the script run-time and the status record.
#include "core/scptruntime.h"

#include "machine/machine.h"
#include "machine/virtualdisk.h"

#include <cstring>

namespace kvrt {

using namespace kvpkt;

CScptRuntime::CScptRuntime(TRuntimeOptions options) : m_options(std::move(options)) {
    // A machine passed in the options is shared with its other holders; with null, this object
    // creates its own.
    m_machine = m_options.machine ? m_options.machine : std::make_shared<kvm::CMachine>();
    m_disk = std::make_unique<kvm::CVirtualDisk>(m_options.diskRoot);
}

CScptRuntime::~CScptRuntime() = default;

int16_t CScptRuntime::Main() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_machine->Sync();
    return 0;
}

int16_t CScptRuntime::ReadProc(const uint8_t* req, int len, uint8_t* reply, int cap, int* replyLen) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *replyLen = 0;
    // Without room for the two-byte status word, the error goes back only as the return value,
    // with *replyLen at 0.
    if (!reply || cap < 2)
        return kRtLength;
    TRequest r;
    int16_t st = ParseRequest(req, len, &r);
    if (st == kParseOk)
        st = Dispatch(r, true, reply, cap, replyLen);
    PutStatus(reply, st);
    // A failed parse or dispatch leaves the length at 0, yet the status word still has to be sent.
    if (*replyLen < 2)
        *replyLen = 2;
    return st;
}

int16_t CScptRuntime::WriteProc(const uint8_t* req, int len) {
    std::lock_guard<std::mutex> lock(m_mutex);
    TRequest r;
    const int16_t st = ParseRequest(req, len, &r);
    if (st != kParseOk)
        return st;
    int unused = 0;
    return Dispatch(r, false, nullptr, 0, &unused);
}

// Runs with m_mutex already held by the caller; locking it again here would deadlock, as
// std::mutex is not recursive.
int16_t CScptRuntime::Dispatch(const TRequest& r, bool read, uint8_t* reply, int cap, int* replyLen) {
    switch (r.cls) {
    case kClsStatus: return read ? FillStatus(reply, cap, replyLen) : int16_t(kRtUnknown);
    default: return kRtUnknown;
    }
}

int16_t CScptRuntime::FillStatus(uint8_t* reply, int cap, int* replyLen) {
    if (cap < 2 + int(sizeof(TScptSts)))
        return kRtLength;
    // Zeroed first, so an axis whose view fails below reports zeros.
    TScptSts sts{};
    for (int i = 0; i < 32; ++i) {
        kvm::TAxisView v;
        if (m_machine->View(i, &v) != kvm::kMcOk)
            continue;
        // Pulses become user units: 5000 pulses at 1000 per unit give 5.0. A zero scale divides by
        // 1 instead, giving raw pulses.
        sts.axisPos[i] = float(v.pos / (v.unitPulses != 0.0 ? v.unitPulses : 1.0));
        // Axis 10, for example, gets a position and a status but no I/O entry.
        if (i < 16)
            sts.axisSts[i] = v.status;
        if (i < 8)
            sts.axisIo[i] = v.io;
    }
    sts.gpi = m_machine->Inputs();
    sts.gpo = m_machine->Outputs();
    sts.runSts = 1;
    sts.sysSts = m_machine->MachineHomed() ? 1 : 0;
    memcpy(reply + 2, &sts, sizeof sts);
    *replyLen = 2 + int(sizeof sts);
    return kRtOk;
}

} // namespace kvrt
