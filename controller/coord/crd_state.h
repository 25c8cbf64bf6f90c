// The process-wide host state of coordinated motion: one host record and one host configuration per
// coordinate system (four device groups of two), the last-sent parameter copies, the virtual-device and
// execution-time flags; the look-ahead set-up, the resync of host positions with the controller, and
// the queries and hand-over the segment builders use.
#pragma once
#include "planner.h"
#include "segment.h"
#include "vyl_ziv20.h"

#include <atomic>
#include <cstdint>

namespace vyl::crd {

constexpr int kDeviceGroups = 4;
constexpr int kCrdsPerGroup = 2;
constexpr int kDeviceAxes = 12;       // axis handles opened at set-up
constexpr int kQueueFreeBytes = 1024; // the builders' free-space test always passes
constexpr uint16_t kDefaultPeriodUs = 1000;
constexpr int16_t kErrHostIndex = 40;   // crd index not 0..1, device group 4 or more, or no memory
constexpr int16_t kErrAxisCount = 1101; // crd configuration: axis count not 1..4
constexpr int16_t kErrAxisIndex = 1102; // crd configuration: axis index outside the host's 12 axes
constexpr int16_t kErrSynAccMax = 1109; // crd parameters: synAccMax not above 0
constexpr int16_t kErrSynVelMax = 1110; // crd parameters: synVelMax not above 0

// What the host keeps of a crd's configuration for the planner and the builders.
struct CrdHostConfig {
    uint8_t configured;   // 1 after the look-ahead set-up
    uint8_t axisCount;    // crd axes, 1..4
    uint8_t axisIndex[4]; // device axis of crd axes 1..4
    uint8_t port[4];      // output port of crd axes 1..4
    uint8_t orgFlag;
    int32_t synVelMaxQ16;    // synVelMax x 65536, truncated
    int32_t synAccMaxQ16[2]; // synAccMax x 65536, truncated, stored twice
    int32_t abDecQ16;        // abDec x 65536, truncated
    TArcSecSetting arcSec;   // arcDiff is the arc tolerance of the planner, pulses
    double xyzaK;            // joint transform: angle of the offset per pulse of A, rad/pulse
    int32_t xyzaOffset[2];   // joint transform: offset (ox, oy) rotated by the A angle, pulses
    uint16_t jointTrans;     // 1 = the builders move line and 3-D arc targets by the joint transform
};

// The host's record of one crd. Units: pulses, pulses/ms, pulses/ms², ms.
struct CrdHostRecord {
    int16_t depth;                    // look-ahead depth in segments; 0 = host look-ahead off
    uint32_t outCount;                // cleared by the set-up and the clear
    uint8_t shortLine;                // corners after curves obey the curve's centripetal limit
    int32_t lastTarget[4];            // last commanded position of crd axes 1..4 (the builders' base)
    uint32_t segCount;                // segments submitted since the last set-up or clear
    float velMax;                     // synVelMax, pulses/ms
    float accMax;                     // synAccMax, pulses/ms²
    float evt;                        // event time of TCrdExtPara, ms
    int32_t abDecInt;                 // abDec truncated
    uint16_t crdHandle;               // the handle given to the set-up
    uint8_t ready;                    // 1 = the planner is set up
    uint8_t resync;                   // 1 = reload positions before the next segment
    uint16_t axisCount;               // axCnts of the crd configuration
    uint16_t axisHandle[kDeviceAxes]; // axis handles of device axes 0..11
    double turnVel4;                  // fourth-axis turn velocity, pulses/ms
    TCrdLookaheadPara la; // host copy of the look-ahead parameters; pre-processing fields not kept
    int16_t timeFloorEn;  // 1 = accompanying axis moves slow the next motion segment
    double periodMs;      // the controller's profile period, ms
    double exeTime;       // accumulated execution time, ms (execution-time mode)
    float exeVel;         // end velocity of the last timed record, pulses/ms
};

// One crd of the host: its record, its planner and the sink through which planned records leave.
class CrdHost final : public PlannerSink {
public:
    CrdHostRecord f{};
    CrdPlanner planner;

    int16_t SendBatch(const SegRecord* const* records, int count) override;
    double AxisMaxVel(int axis) override;
    void StreamEnded() override { f.resync = 1; }
};

struct HostState {
    CrdHost crd[kDeviceGroups][kCrdsPerGroup];
    CrdHostConfig cfg[kDeviceGroups][kCrdsPerGroup]{};
    TCrdConfig lastConfig{}; // last VYL_CrdConfig record
    TCrdPara lastPara{};     // last VYL_CrdSetPara record
    TCrdExtPara lastExt{};   // last VYL_CrdSetExtPara record
    std::atomic<bool> virtualDev{false};
    std::atomic<bool> exeTimeMode{false};
    uint16_t periodUs = kDefaultPeriodUs;
};

// The state, created on first use and released by the library's unload (HostStateRelease). Every
// export reaches it several times, so the look-up after the first is inline.
HostState& HostCreate();
extern std::atomic<HostState*> g_hostState;
inline HostState& Host() {
    HostState* h = g_hostState.load(std::memory_order_acquire);
    return h ? *h : HostCreate();
}

// ---- addressing -------------------------------------------------------------------------------------------
// The planner, the set-up and the builders use the first group, by crd index (handle's low nibble - 1).
CrdHost* PlannerCrd(uint16_t handle);
CrdHostConfig* PlannerCrdConfig(uint16_t handle);
// The host setters use (device - 1, crd index).
CrdHost* DeviceCrd(uint16_t handle);
CrdHostConfig* DeviceCrdConfig(uint16_t handle);
// Hands the record's settings to its planner; called after every change.
void SyncPlanner(uint16_t handle);

// ---- set-up, resync, queries ------------------------------------------------------------------------------
int16_t CrdLookAheadSetup(uint16_t handle, double T, double abDec, uint16_t event, int32_t depthRequest);
// Rereads the crd's positions from the device when a resync is due (every segment asks: inline).
void CrdHostResyncNow(int crdIndex);
inline void CrdHostResync(int crdIndex) {
    if (crdIndex >= 0 && crdIndex < kCrdsPerGroup && Host().crd[0][crdIndex].f.resync == 1)
        CrdHostResyncNow(crdIndex);
}
inline bool LookAheadOn(const CrdHost& c) {
    return c.f.depth >= kMinDepth;
}
inline bool CrdLookAheadActive(int crdIndex) {
    return crdIndex >= 0 && crdIndex < kCrdsPerGroup && LookAheadOn(Host().crd[0][crdIndex]);
}
// The same without creating the state: false while it does not exist yet.
inline bool CrdLookAheadActiveNow(int crdIndex) {
    const HostState* h = g_hostState.load(std::memory_order_acquire);
    return h && crdIndex >= 0 && crdIndex < kCrdsPerGroup && LookAheadOn(h->crd[0][crdIndex]);
}
int16_t CrdLookAheadDepth(int crdIndex);
inline int CrdQueueFreeBytes(int) {
    return kQueueFreeBytes;
}

// ---- planner entry points
// ------------------------------------------------------------------------------------ Hands a built segment
// to the planner of crd (handle & 15). 0 = accepted.
inline int16_t CrdSegPush(uint16_t crdHandle, const SegRecord& rec) {
    const int idx = (crdHandle & 0xF) - 1;
    if (idx < 0 || idx >= kCrdsPerGroup)
        return kErrHostIndex;
    CrdHost& c = Host().crd[0][idx];
    return c.f.ready == 1 ? c.planner.Push(rec) : kErrHostIndex;
}
// Drains the window and the output buffer (VYL_CrdEndMtn). 0 = drained.
int16_t CrdPlannerFlush(uint16_t crdHandle);
// Drops the window and the output buffer unsent (VYL_CrdBufClr); 40 for a crd index out of range.
int16_t CrdPlannerClear(uint16_t crdHandle);

// ---- library-wide copies and flags
// ------------------------------------------------------------------------------
void CrdStoreConfig(uint16_t handle, const TCrdConfig& config);
void CrdStorePara(const TCrdPara& para);
void CrdStoreExtPara(const TCrdExtPara& para);
bool VirtualDevActive();
void ExeTimeStart();
double ExeTimeStop(); // accumulated time of crd 1, whole ms

// ---- lifetime
// -------------------------------------------------------------------------------------------------
void HostStateReset(); // VYL_DevReset: queues freed, defaults loaded
void HostQueuesFree();   // every crd's planner queue given back
void HostStateFresh();   // as a freshly loaded library has it; part of LibStateReset (lib/lifetime.h)
void HostStateRelease(); // library unload: the state goes, if it was ever made

} // namespace vyl::crd
