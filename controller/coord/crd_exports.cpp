// The coordinate-system exports the host look-ahead depends on: configuration and parameters (with the
// host copies the set-up plans from), the look-ahead set-up and its parameters, the planner's settings,
// the end and clear of the buffered stream, and the execution-time mode. Each checks its arguments,
// packs them little-endian, exchanges one command, logs its line and returns the 16-bit status.
#include "crd_state.h"
#include "hooks.h"
#include "link/cmdlog.h"
#include "link/transport.h"
#include "link/wire_bytes.h"
#include "vyl_ziv20.h"

#include <cstddef>
#include <cstring>

using namespace vyl;
using namespace vyl::crd;

// These records are copied to and from the wire as raw memory, so their size and field offsets are
// part of the protocol. A changed field type or packing stops the build here instead of shifting
// values in a frame.
static_assert(sizeof(TCrdConfig) == 24 && offsetof(TCrdConfig, pAxAry) == 8 &&
                  offsetof(TCrdConfig, port) == 16,
              "TCrdConfig");
static_assert(sizeof(TCrdPara) == 40 && offsetof(TCrdPara, offset) == 8 &&
                  offsetof(TCrdPara, synAccMax) == 24 && offsetof(TCrdPara, synVelMax) == 32,
              "TCrdPara");
static_assert(sizeof(TArcSecSetting) == 56 && offsetof(TArcSecSetting, arcDiff) == 8, "TArcSecSetting");
static_assert(sizeof(TCrdExtPara) == 40 && offsetof(TCrdExtPara, T) == 8 &&
                  offsetof(TCrdExtPara, abDec) == 24 && offsetof(TCrdExtPara, lookAheadSwitch) == 32 &&
                  offsetof(TCrdExtPara, event) == 34,
              "TCrdExtPara");
// This record is not sent whole: VYL_CrdSetLookaheadPara passes lkhSw, T and event on in a
// TCrdExtPara and keeps the planner's fields in the host.
static_assert(sizeof(TCrdLookaheadPara) == 160 && offsetof(TCrdLookaheadPara, accMax) == 8 &&
                  offsetof(TCrdLookaheadPara, crossProp) == 40 && offsetof(TCrdLookaheadPara, dvMax) == 56 &&
                  offsetof(TCrdLookaheadPara, preEn) == 144 &&
                  offsetof(TCrdLookaheadPara, preAngMin) == 148 && offsetof(TCrdLookaheadPara, preTol) == 156,
              "TCrdLookaheadPara");

namespace {

enum : uint16_t {
    kWordCrdConfig = 81,
    kWordCrdSetPara = 83,
    kWordCrdGetPara = 84,
    kWordCrdSetExtPara = 85,
    kWordCrdGetExtPara = 86,
    kWordCrdBufClr = 96,
    kWordCrdEndMtn = 99,
    kWordCrdGetConfig = 103,
    kWordCrdSetArcSecPara = 109,
    kWordCrdSetIsShortLine = 1074,
    kWordCrdSetCentriAcc = 1075,
};

// A record argument goes on the wire byte for byte.
template <typename Rec> int16_t SendRecord(uint16_t crd, uint16_t word, const Rec& rec) {
    uint8_t buf[sizeof(Rec)];
    uint16_t at = 0;
    BufPutBytes(buf, &rec, &at, sizeof(Rec));
    return DevCmdSend(crd, word, buf, at);
}

// Looks at the first group's record by the handle's low nibble alone, so 0x101 and 0x201 give the
// same answer. A nibble other than 1 or 2 has no record and gives false.
bool HostLookAheadOn(uint16_t crd) {
    const CrdHost* c = PlannerCrd(crd);
    return c && c->f.depth >= kMinDepth;
}

void LoadLookaheadDefaults(TCrdLookaheadPara* p) {
    // Clearing first leaves the enable fields crsEn, centAccEn and preEn at 0. The values below
    // are not those of a fresh set-up, which uses stopAng 160 and crossProp 0.6.
    memset(p, 0, sizeof *p);
    p->lkhSw = 200;
    p->event = 10;
    p->accMax = 1000.0;
    p->T = 1.0;
    p->slowAng = 5.0;
    p->stopAng = 180.0;
    p->crossProp = 1.0;
    p->centAcc = 1.0;
    for (double& dv : p->dvMax)
        dv = 500.0;
}

// The host keeps the planner's fields of the record; the pre-processing fields are not kept.
void StoreLookahead(TCrdLookaheadPara* host, const TCrdLookaheadPara& p) {
    TCrdLookaheadPara copy = p;
    copy.preEn = 0;
    copy.preAngMin = copy.preAngMax = copy.preTol = 0;
    memset(copy.reserved, 0, sizeof copy.reserved);
    memset(copy.reserved2, 0, sizeof copy.reserved2);
    *host = copy;
}

} // namespace

// ---- configuration and parameters ---------------------------------------------------------------------

VYL_API int16_t VYL_CrdConfig(uint16_t crd, TCrdConfig* config) {
    if (!config)
        return kErrArgs;
    // Stored ahead of the virtual-device exit because the set-up plans from this copy there. The
    // call also puts the stored orgFlag back to 1 and the offsets to 0, so VYL_CrdSetPara has to
    // come after it.
    CrdStoreConfig(crd, *config);
    if (VirtualDevIsOpen())
        return 0;
    const int16_t r = SendRecord(crd, kWordCrdConfig, *config);
    const TCrdConfig& c = *config;
    VYL_LOG("VYL_CrdConfig(0x%X,axCnts=%d,pAxAry[0]=%d,pAxAry[1]=%d,pAxAry[2]=%d,pAxAry[3]=%d,port[0]=%d,"
            "port[1]=%d,port[2]=%d,port[3]=%d)=%d\r\n",
            crd, c.axCnts, c.pAxAry[0], c.pAxAry[1], c.pAxAry[2], c.pAxAry[3], c.port[0], c.port[1],
            c.port[2], c.port[3], r);
    return r;
}

VYL_API int16_t VYL_CrdGetConfig(uint16_t crd, TCrdConfig* config) {
    if (!config)
        return kErrArgs;
    const int16_t r = DevCmdQuery(crd, kWordCrdGetConfig, nullptr, 0, config, sizeof *config);
    VYL_LOG("VYL_CrdGetConfig(0x%X,config)=%d\r\n", crd, r);
    return r;
}

VYL_API int16_t VYL_CrdSetPara(uint16_t crd, TCrdPara* para) {
    if (!para)
        return kErrArgs;
    // There is one stored copy, not one per crd: on the virtual device a set-up uses the
    // parameters of the last call, whichever crd it named.
    CrdStorePara(*para);
    if (VirtualDevIsOpen())
        return 0;
    const int16_t r = SendRecord(crd, kWordCrdSetPara, *para);
    const TCrdPara& p = *para;
    VYL_LOG("VYL_CrdSetPara(0x%X,orgFlag=%d,synVelMax=%.2f,synAccMax=%.2f,offset[0]=%d,offset[1]=%d,"
            "offset[2]=%d,offset[3]=%d)=%d\r\n",
            crd, p.orgFlag, p.synVelMax, p.synAccMax, p.offset[0], p.offset[1], p.offset[2], p.offset[3], r);
    return r;
}

VYL_API int16_t VYL_CrdGetPara(uint16_t crd, TCrdPara* para) {
    if (!para)
        return kErrArgs;
    const int16_t r = DevCmdQuery(crd, kWordCrdGetPara, nullptr, 0, para, sizeof *para);
    VYL_LOG("VYL_CrdGetPara(0x%X,--)=%d\r\n", crd, r);
    return r;
}

// ---- look-ahead set-up ------------------------------------------------------------------------------------

// While the host plans, the controller's own look-ahead is switched off (lookAheadSwitch 0 on the
// wire); the caller's record is never changed.
VYL_API int16_t VYL_CrdSetExtPara(uint16_t crd, TCrdExtPara* para) {
    if (!para)
        return kErrArgs;
    CrdStoreExtPara(*para);
    TCrdExtPara sent = *para;
    // Depth 0 clears the host record, so the host plans nothing and the controller gets the switch
    // as the caller gave it. The result is not checked: a crd the host does not keep still has its
    // record sent.
    if (para->lookAheadSwitch < 2) {
        CrdLookAheadSetup(crd, para->T, para->abDec, para->event, 0);
    } else {
        // The set-up goes before the send because it can refuse, for example with 1101 for a bad
        // axis count or 1110 for synVelMax 0, and the controller's setting then stays as it was.
        // Configuration and parameters must therefore be set before this call. A switch of 200
        // gives the host a window of 200 and the wire a 0.
        const int16_t s = CrdLookAheadSetup(crd, para->T, para->abDec, para->event, para->lookAheadSwitch);
        if (s != 0)
            return s;
        sent.lookAheadSwitch = 0;
    }
    if (VirtualDevIsOpen())
        return 0;
    const int16_t r = SendRecord(crd, kWordCrdSetExtPara, sent);
    VYL_LOG("VYL_CrdSetExtPara(0x%X,abDec=%.2f,lookAheadSwitch=%d,smoothDec=%.2f,startVel=%.2f,T=%.2f,"
            "event=%d)=%d\r\n",
            crd, sent.abDec, sent.lookAheadSwitch, sent.smoothDec, sent.startVel, sent.T, sent.event, r);
    return r;
}

VYL_API int16_t VYL_CrdGetExtPara(uint16_t crd, TCrdExtPara* para) {
    if (!para)
        return kErrArgs;
    const int16_t r = DevCmdQuery(crd, kWordCrdGetExtPara, nullptr, 0, para, sizeof *para);
    // While the host plans, the controller holds the 0 sent by VYL_CrdSetExtPara, so the depth in
    // use is filled in from the host record.
    if (HostLookAheadOn(crd))
        para->lookAheadSwitch = PlannerCrd(crd)->f.depth;
    VYL_LOG("VYL_CrdGetExtPara(0x%X)=%d\r\n", crd, r);
    return r;
}

VYL_API int16_t VYL_CrdSetLookaheadPara(uint16_t crd, TCrdLookaheadPara* para) {
    if (!para)
        return kErrArgs;
    TCrdExtPara ext;
    // Read, change, write back: abDec, smoothDec and startVel have no field in the look-ahead
    // record and must return to the controller unchanged.
    int16_t r = VYL_CrdGetExtPara(crd, &ext);
    if (r != 0)
        return r;
    // A running host depth wins over lkhSw: with depth 200 active, a call with lkhSw 50 sets up
    // again with 200.
    ext.lookAheadSwitch = HostLookAheadOn(crd) ? PlannerCrd(crd)->f.depth : para->lkhSw;
    ext.T = para->T;
    ext.event = uint16_t(para->event);
    // This has to precede StoreLookahead, since the set-up zeroes the host record and loads its
    // own look-ahead values over anything stored earlier.
    r = VYL_CrdSetExtPara(crd, &ext);
    if (r != 0)
        return r;
    const TCrdLookaheadPara& p = *para;
    VYL_LOG("VYL_CrdSetLookaheadPara(0x%X,accMax=%.2f,lkhSw=%d,event=%d,T=%.3f,crsEn=%d,crossProp=%.2f,"
            "centAccEn=%d,centAcc=%.2f,dvMax[0]=%.2f,dvMax[1]=%.2f,dvMax[2]=%.2f,dvMax[3]=%.2f,slowAng=%.2f,"
            "stopAng=%.2f,preEn=%d,preTol=%.2f,preAngMin=%.2f,preAngMax=%.2f)=%d\r\n",
            crd, p.accMax, p.lkhSw, p.event, p.T, p.crsEn, p.crossProp, p.centAccEn, p.centAcc, p.dvMax[0],
            p.dvMax[1], p.dvMax[2], p.dvMax[3], p.slowAng, p.stopAng, p.preEn, double(p.preTol),
            double(p.preAngMin), double(p.preAngMax), 0);
    CrdHost* c = PlannerCrd(crd);
    // Still needed after the set-up, whose index error is ignored when the switch is below 2.
    if (!c || (crd >> 8) >= kDeviceGroups)
        return kErrHostIndex;
    StoreLookahead(&c->f.la, p);
    // The planner works from its own copy of the parameters, so the stored values take effect only
    // through this call.
    SyncPlanner(crd);
    return 0;
}

VYL_API int16_t VYL_CrdGetLookaheadPara(uint16_t crd, TCrdLookaheadPara* para, int16_t defaults) {
    if (!para)
        return kErrArgs;
    // Defaults need neither a valid crd nor any host state.
    if (defaults >= 1) {
        LoadLookaheadDefaults(para);
        return 0;
    }
    const CrdHost* c = PlannerCrd(crd);
    if (!c || (crd >> 8) >= kDeviceGroups)
        return kErrHostIndex;
    *para = c->f.la;
    return 0;
}

// ---- planner settings
// ---------------------------------------------------------------------------------------

VYL_API int16_t VYL_CrdSetArcSecPara(uint16_t crd, TArcSecSetting* setting) {
    if (!setting)
        return kErrArgs;
    const int16_t r = SendRecord(crd, kWordCrdSetArcSecPara, *setting);
    if (r == 0)
        if (CrdHostConfig* k = DeviceCrdConfig(crd)) {
            // A later look-ahead set-up puts arcDiff back to 10, so the tolerance has to be set
            // after it. Handle 0x101 addresses group 0, which SyncPlanner reads; 0x201 addresses
            // group 1.
            k->arcSec = *setting;
            SyncPlanner(crd);
        }
    VYL_LOG("VYL_CrdSetArcSecPara(0x%X,arcDiff=%.2f,minSecLen=%.2f) = %d\r\n", crd, setting->arcDiff,
            setting->minSecLen, r);
    return r;
}

VYL_API int16_t VYL_CrdSetIsShortLine(uint16_t crd, uint16_t flag) {
    uint8_t buf[2];
    uint16_t at = 0;
    BufPut<uint16_t>(buf, &at, flag);
    const int16_t r = DevCmdSend(crd, kWordCrdSetIsShortLine, buf, at);
    if (r == 0)
        if (CrdHost* c = DeviceCrd(crd)) {
            // Only the value 1 switches the planner's rule on; 2 is stored but counts as off. The
            // set-up zeroes this field, so the flag belongs after it.
            c->f.shortLine = uint8_t(flag);
            SyncPlanner(crd);
        }
    VYL_LOG("VYL_CrdSetIsShortLine(0x%X,%d)=%d\r\n", crd, flag, r);
    return r;
}

VYL_API int16_t VYL_CrdSetLookAheadCentriAcc(uint16_t crd, uint16_t enable, double centAcc) {
    // Two bytes of enable, then eight of centAcc with no gap; a struct of the two would normally
    // be padded to 16.
    uint8_t buf[10];
    uint16_t at = 0;
    BufPut<uint16_t>(buf, &at, enable);
    BufPut<double>(buf, &at, centAcc);
    const int16_t r = DevCmdSend(crd, kWordCrdSetCentriAcc, buf, at);
    if (r == 0)
        if (CrdHost* c = DeviceCrd(crd)) {
            // Any nonzero value enables the limit. A later set-up or VYL_CrdSetLookaheadPara
            // overwrites both fields.
            c->f.la.centAccEn = int16_t(enable);
            c->f.la.centAcc = centAcc;
            SyncPlanner(crd);
        }
    VYL_LOG("VYL_CrdSetLookAheadCentriAcc(0x%X,%d,%.2f)=%d\r\n", crd, enable, centAcc, r);
    return r;
}

// ---- end and clear of the buffered stream ----------------------------------------------------------------

VYL_API int16_t VYL_CrdBufClr(uint16_t crd) {
    // Waiting segments are dropped unsent, and the crd is left marked for resync so that the next
    // segment starts from reloaded positions.
    CrdPlannerClear(crd); // 40 for a crd the host does not keep; the controller still clears its own
    if (VirtualDevIsOpen())
        return 0;
    const int16_t r = DevCmdSend(crd, kWordCrdBufClr, nullptr, 0);
    VYL_LOG("VYL_CrdBufClr(0x%X)=%d\r\n", crd, r);
    return r;
}

// Every planned record reaches the controller before it is told that the stream ends.
VYL_API int16_t VYL_CrdEndMtn(uint16_t crd) {
    if (HostLookAheadOn(crd)) {
        // A failed flush returns before the end command, so the controller is not told of an end
        // while records are missing. Flushing ahead of the virtual-device exit also lets
        // execution-time mode count the last segments.
        const int16_t f = CrdPlannerFlush(crd);
        if (f != 0)
            return f;
    }
    if (VirtualDevIsOpen())
        return 0;
    const int16_t r = DevCmdSend(crd, kWordCrdEndMtn, nullptr, 0);
    VYL_LOG("VYL_CrdEndMtn(0x%X)=%d\r\n", crd, r);
    return r;
}

// ---- execution-time mode
// ------------------------------------------------------------------------------------

VYL_API int16_t VYL_CrdStartExeTimeCalc(void) {
    // Zeroes the sums of the first group's crds; from here planned batches are timed instead of
    // sent, until VYL_CrdGetExeTime.
    ExeTimeStart();
    return 0;
}

// Reading the time also ends the mode; a null pointer returns earlier and leaves it on. The result
// is crd 1's sum cut to whole milliseconds, 1234.9 giving 1234. Segments still in the window are
// not in it, so call VYL_CrdEndMtn first.
VYL_API int16_t VYL_CrdGetExeTime(double* time) {
    if (!time)
        return kErrArgs;
    *time = ExeTimeStop();
    return 0;
}
