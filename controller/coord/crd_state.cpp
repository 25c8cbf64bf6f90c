// Host state of coordinated motion, the look-ahead set-up and the resync with the controller.
//
// The planner, the set-up and the builders share the two crd records of the first device group,
// whatever device a handle names; planned records still go to the device of the handle given to the
// set-up. The host setters (short-line flag, centripetal acceleration, arc tolerance) address the record
// of the handle's own device group, which the planner reads when that group is the first.
#include "crd_state.h"

#include "axis_reads.h"
#include "hooks.h"
#include "link/transport.h"
#include "sender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyl::crd {

namespace {

constexpr double kQ16 = 65536.0;
constexpr double kAxisVelFallback = 4500.0; // pulses/ms, when an axis's limit cannot be read

int CrdIndex(uint16_t handle) {
    return (handle & 0xF) - 1;
}
bool ValidIndex(int idx) {
    return idx >= 0 && idx < kCrdsPerGroup;
}

// Zeroes a record and drops its window; the look-ahead acceleration keeps its default.
void ZeroRecord(CrdHost& c) {
    c.planner.Close();
    c.f = CrdHostRecord{};
    c.f.la.accMax = 1000.0;
}

// Crd axes must be 1..4 and name device axes the host follows (0..11).
int16_t CheckAxes(const TCrdConfig& cfg) {
    const int axes = cfg.axCnts & 0xFF;
    if (axes < 1 || axes > 4)
        return kErrAxisCount;
    for (int i = 0; i < axes; ++i)
        if (cfg.pAxAry[i] < 0 || cfg.pAxAry[i] >= kDeviceAxes)
            return kErrAxisIndex;
    return 0;
}

// Reads configuration, parameters and axis positions from the controller (the copies on the virtual
// device, where positions stay 0).
int16_t ReadCrdState(uint16_t handle, TCrdConfig* cfg, TCrdPara* para, int32_t pos[kDeviceAxes]) {
    HostState& h = Host();
    *cfg = h.lastConfig;
    *para = h.lastPara;
    std::fill(pos, pos + kDeviceAxes, 0);
    if (h.virtualDev)
        return 0;
    int16_t r = VYL_CrdGetConfig(handle, cfg);
    if (r == 0)
        r = VYL_CrdGetPara(handle, para);
    if (r == 0)
        r = ReadAxisPositions(uint16_t(handle >> 8), pos);
    return r;
}

void StoreHostConfig(CrdHostConfig& k, const TCrdConfig& cfg, const TCrdPara& para, double abDec) {
    k.axisCount = uint8_t(cfg.axCnts);
    for (int i = 0; i < 4; ++i) {
        k.axisIndex[i] = uint8_t(cfg.pAxAry[i]);
        k.port[i] = uint8_t(cfg.port[i]);
    }
    k.orgFlag = uint8_t(para.orgFlag);
    k.synVelMaxQ16 = int32_t(para.synVelMax * kQ16);
    k.synAccMaxQ16[0] = k.synAccMaxQ16[1] = int32_t(para.synAccMax * kQ16);
    k.abDecQ16 = int32_t(abDec * kQ16);
    k.arcSec.arcDiff = 10.0;
}

// The defaults of a set-up window: crossing off, corner angles 5 and 160 degrees, dvMax 500.
void StartWindow(CrdHost& c, uint16_t handle, int16_t depth, double T, uint16_t event) {
    CrdHostRecord& f = c.f;
    f.ready = 1;
    f.depth = depth;
    f.crdHandle = handle;
    f.resync = 1;
    f.timeFloorEn = 1;
    f.periodMs = Host().periodUs / 1000.0;
    f.la.T = T;
    f.la.accMax = 1000.0;
    f.la.event = int16_t(event);
    f.la.crossProp = 0.6;
    f.la.crsEn = 0;
    f.la.lkhSw = depth;
    f.la.slowAng = 5.0;
    f.la.stopAng = 160.0;
    for (double& dv : f.la.dvMax)
        dv = 500.0;
}

} // namespace

std::atomic<HostState*> g_hostState{nullptr};

namespace parts {
extern const SegRecord kZeroRecord;
const SegRecord kZeroRecord{};
} // namespace parts

// Not a static object: the unload hook runs after the library's statics are torn down. Of two threads
// creating it at once, one state wins.
HostState& HostCreate() {
    HostState* fresh = new HostState;
    HostState* none = nullptr;
    if (g_hostState.compare_exchange_strong(none, fresh, std::memory_order_acq_rel))
        return *fresh;
    delete fresh;
    return *none;
}

void HostStateRelease() {
    delete g_hostState.exchange(nullptr, std::memory_order_acq_rel);
}

void HostStateFresh() {
    HostState* old = &Host();
    g_hostState.store(new HostState, std::memory_order_release);
    delete old;
}

// ---- addressing ---------------------------------------------------------------------------------------

CrdHost* PlannerCrd(uint16_t handle) {
    const int idx = CrdIndex(handle);
    return ValidIndex(idx) ? &Host().crd[0][idx] : nullptr;
}

CrdHostConfig* PlannerCrdConfig(uint16_t handle) {
    const int idx = CrdIndex(handle);
    return ValidIndex(idx) ? &Host().cfg[0][idx] : nullptr;
}

CrdHost* DeviceCrd(uint16_t handle) {
    const int idx = CrdIndex(handle), group = (handle >> 8) - 1;
    return ValidIndex(idx) && group >= 0 && group < kDeviceGroups ? &Host().crd[group][idx] : nullptr;
}

CrdHostConfig* DeviceCrdConfig(uint16_t handle) {
    const int idx = CrdIndex(handle), group = (handle >> 8) - 1;
    return ValidIndex(idx) && group >= 0 && group < kDeviceGroups ? &Host().cfg[group][idx] : nullptr;
}

void SyncPlanner(uint16_t handle) {
    CrdHost* c = PlannerCrd(handle);
    if (!c)
        return;
    const CrdHostRecord& f = c->f;
    const TCrdLookaheadPara& la = f.la;
    PlannerParams p;
    p.velMax = f.velMax;
    p.accMax = f.accMax;
    p.evt = f.evt;
    p.cornerT = la.T;
    p.cornerAcc = la.accMax;
    p.slowAng = la.slowAng;
    p.stopAng = la.stopAng;
    std::copy(la.dvMax, la.dvMax + 3, p.dvMax);
    p.centAccEn = la.centAccEn != 0;
    p.centAcc = la.centAcc;
    p.shortLine = f.shortLine == 1;
    p.arcDiff = PlannerCrdConfig(handle)->arcSec.arcDiff;
    p.crossing = la.crsEn >= 1;
    p.crossProp = la.crossProp;
    p.periodMs = f.periodMs;
    p.axisCount = f.axisCount;
    p.timeFloorEn = f.timeFloorEn == 1;
    c->planner.SetParams(p);
    c->planner.SetSink(c);
}

// ---- set-up ----------------------------------------------------------------------------------------------

namespace {

// Reads what the set-up plans from and refuses what the planner cannot use.
int16_t ReadUsableState(uint16_t handle, TCrdConfig* cfg, TCrdPara* para, int32_t pos[kDeviceAxes]) {
    int16_t r = ReadCrdState(handle, cfg, para, pos);
    if (r == 0)
        r = CheckAxes(*cfg);
    // The planner works in single precision: a limit that rounds to 0 there is no limit it can divide by.
    if (r == 0 && !(float(para->synVelMax) > 0))
        r = kErrSynVelMax;
    if (r == 0 && !(float(para->synAccMax) > 0))
        r = kErrSynAccMax;
    return r;
}

void ReadProfilePeriodOnce(uint16_t device) {
    HostState& h = Host();
    uint16_t period = 0;
    if (!h.virtualDev && GetProtocolLevel() == 204 && ReadProfilePeriod(device, &period) == 0)
        h.periodUs = period == 0 ? kDefaultPeriodUs : period;
}

} // namespace

int16_t CrdLookAheadSetup(uint16_t handle, double T, double abDec, uint16_t event, int32_t depthRequest) {
    const int idx = CrdIndex(handle), device = handle >> 8;
    if (!ValidIndex(idx) || device >= kDeviceGroups)
        return kErrHostIndex;
    CrdHost& c = Host().crd[0][idx];
    ZeroRecord(c);
    for (int i = 0; i < kDeviceAxes; ++i)
        VYL_MtOpen(uint16_t(device), int16_t(i), &c.f.axisHandle[i]); // device 0: handles stay 0
    if (depthRequest <= 0) {                                          // host look-ahead off
        c.f = CrdHostRecord{};
        c.f.crdHandle = handle;
        SyncPlanner(handle);
        return 0;
    }
    TCrdConfig cfg;
    TCrdPara para;
    int32_t pos[kDeviceAxes];
    const int16_t r = ReadUsableState(handle, &cfg, &para, pos);
    if (r != 0)
        return r;
    ReadProfilePeriodOnce(uint16_t(device));
    StoreHostConfig(Host().cfg[0][idx], cfg, para, abDec);
    CrdHostRecord& f = c.f;
    f.axisCount = uint16_t(cfg.axCnts & 0xFF);
    for (int i = 0; i < f.axisCount; ++i)
        f.lastTarget[i] = pos[cfg.pAxAry[i]];
    f.abDecInt = int32_t(abDec);
    f.evt = float(event);
    f.accMax = float(para.synAccMax);
    f.velMax = float(para.synVelMax);
    const int16_t depth = int16_t(std::min<int32_t>(std::max<int32_t>(depthRequest, kMinDepth), INT16_MAX));
    if (!c.planner.Open(depth)) {
        const CrdHostRecord keep = f;
        ZeroRecord(c);
        std::copy(keep.axisHandle, keep.axisHandle + kDeviceAxes, c.f.axisHandle);
        return kErrHostIndex;
    }
    Host().cfg[0][idx].configured = 1;
    StartWindow(c, handle, depth, T, event);
    c.planner.SetSentPos(f.lastTarget);
    c.planner.SetAxisPositions(pos);
    c.planner.ResetCrossing();
    SyncPlanner(handle);
    return 0;
}

// ---- resync ----------------------------------------------------------------------------------------------

void CrdHostResyncNow(int crdIndex) {
    if (!ValidIndex(crdIndex))
        return;
    CrdHost& c = Host().crd[0][crdIndex];
    if (c.f.resync != 1)
        return;
    c.f.resync = 0;
    if (Host().virtualDev || c.f.crdHandle == 0)
        return;
    TCrdConfig cfg;
    TCrdPara para;
    int32_t pos[kDeviceAxes];
    if (ReadCrdState(c.f.crdHandle, &cfg, &para, pos) != 0 || CheckAxes(cfg) != 0)
        return; // positions keep their old values
    int32_t sent[4];
    std::copy(c.planner.SentPos(), c.planner.SentPos() + 4, sent);
    for (int i = 0; i < (cfg.axCnts & 0xFF); ++i) {
        sent[i] = para.orgFlag == 1 ? int32_t(int64_t(pos[cfg.pAxAry[i]]) - para.offset[i]) : 0;
        c.f.lastTarget[i] = sent[i];
    }
    c.planner.SetSentPos(sent);
    c.planner.ResetCrossing();
}

int16_t CrdLookAheadDepth(int crdIndex) {
    return ValidIndex(crdIndex) ? Host().crd[0][crdIndex].f.depth : 0;
}

// ---- planner entry points --------------------------------------------------------------------------------

int16_t CrdPlannerFlush(uint16_t crdHandle) {
    CrdHost* c = PlannerCrd(crdHandle);
    if (!c || c->f.ready != 1)
        return 0;
    return c->planner.Flush();
}

int16_t CrdPlannerClear(uint16_t crdHandle) {
    CrdHost* c = PlannerCrd(crdHandle);
    if (!c)
        return kErrHostIndex;
    c->f.resync = 1;
    CrdHostResync(CrdIndex(crdHandle));
    c->planner.Clear();
    c->f.outCount = 0;
    c->f.segCount = 0;
    c->f.exeTime = 0;
    c->f.exeVel = 0;
    c->f.resync = 1;
    return 0;
}

// ---- the sink
// ----------------------------------------------------------------------------------------------

int16_t CrdHost::SendBatch(const SegRecord* const* records, int count) {
    HostState& h = Host();
    if (h.exeTimeMode) {
        f.exeTime += BatchExecutionTime(records, count, &f.exeVel);
        return 0;
    }
    if (h.virtualDev)
        return 0; // the virtual device plans without frames
    return CrdPackedRecordsSend(f.crdHandle, records, uint16_t(count));
}

double CrdHost::AxisMaxVel(int axis) {
    double v = 0;
    if (Host().virtualDev || axis < 0 || axis >= kDeviceAxes || ReadAxisMaxVel(f.axisHandle[axis], &v) != 0)
        return kAxisVelFallback;
    return v > 0 ? v : kAxisVelFallback;
}

// ---- copies and flags ------------------------------------------------------------------------------------

void CrdStoreConfig(uint16_t handle, const TCrdConfig& config) {
    HostState& h = Host();
    h.lastConfig = config;
    h.lastPara.orgFlag = 1;
    std::fill(h.lastPara.offset, h.lastPara.offset + 4, 0);
    if (CrdHost* c = PlannerCrd(handle))
        c->f.resync = 1;
}

void CrdStorePara(const TCrdPara& para) {
    Host().lastPara = para;
}
void CrdStoreExtPara(const TCrdExtPara& para) {
    Host().lastExt = para;
}
bool VirtualDevActive() {
    return Host().virtualDev;
}

void ExeTimeStart() {
    HostState& h = Host();
    for (CrdHost& c : h.crd[0]) {
        c.f.exeTime = 0;
        c.f.exeVel = 0;
    }
    h.exeTimeMode = true;
}

// The sum is kept exact and cut to whole milliseconds once, so short segments still count.
double ExeTimeStop() {
    HostState& h = Host();
    h.exeTimeMode = false;
    return std::trunc(h.crd[0][0].f.exeTime);
}

// ---- lifetime
// ----------------------------------------------------------------------------------------------

void HostQueuesFree() {
    for (auto& group : Host().crd)
        for (CrdHost& c : group) {
            c.planner.Close();
            c.f.ready = 0;
            c.f.depth = 0;
        }
}

void HostStateReset() {
    HostQueuesFree();
    HostState& h = Host();
    for (int g = 0; g < kDeviceGroups; ++g)
        for (int i = 0; i < kCrdsPerGroup; ++i) {
            CrdHostRecord& f = h.crd[g][i].f;
            f = CrdHostRecord{};
            f.shortLine = 1;
            f.la.accMax = 1000.0;
            f.la.centAcc = 1.0;
            f.timeFloorEn = 1;
            h.cfg[g][i].arcSec.arcDiff = 10.0;
        }
    SyncPlanner(1);
    SyncPlanner(2);
}

} // namespace vyl::crd
