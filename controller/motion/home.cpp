// Homing of one axis: the homing sensor and the homing parameter record (which the motion-configuration
// files read and write), and the homing procedure, which runs in the controller: start, try, stop, status
// and error.
#include "lib/export.h"

static_assert(sizeof(THomeSetting) == 56 && offsetof(THomeSetting, reScanEn) == 32 &&
                  offsetof(THomeSetting, iniRetPos) == 36 && offsetof(THomeSetting, usePreSetPtpPara) == 48,
              "THomeSetting layout");

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_MtHomeSns, (uint16_t axis, int16_t sense),
           Send(Axis(axis), 1090, sense),
           "VYL_MtHomeSns(0x%X,%d) = %d\r\n", axis, sense)
VYL_EXPORT(VYL_MtGetHomeSns, (uint16_t axis, int16_t* sense),
           Query(Axis(axis), 1091, To(sense)),
           "VYL_MtGetHomeSns(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetHomePara, (uint16_t axis, THomeSetting* p),
           Query(Axis(axis), 16, To(p)),
           "VYL_MtGetHomePara(0x%X,THomeSetting) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetHomeSts, (uint16_t axis, int16_t* sts),
           Query(Axis(axis), 3, To(sts)),
           "VYL_MtGetHomeSts(0x%X,%d) = %d\r\n", axis, *sts)
VYL_EXPORT(VYL_MtGetHomeError, (uint16_t axis, uint32_t* error),
           Query(Axis(axis), 4, To(error)),
           "VYL_MtGetHomeError(0x%X,%d) = %d\r\n", axis, *error)
VYL_EXPORT(VYL_MtHome, (uint16_t axis),
           Send(Axis(axis), 5),
           "VYL_MtHome(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtTryHome, (uint16_t axis),
           Send(Axis(axis), 401),
           "VYL_MtTryHome(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtHomeStop, (uint16_t axis),
           Send(Axis(axis), 13),
           "VYL_MtHomeStop(0x%X) = %d\r\n", axis)
// clang-format on

// The record goes whole, padding included; the log spells every field out over three more lines.
VYL_API int16_t VYL_MtSetHomePara(uint16_t axis, const THomeSetting* p) {
    using namespace vyl::mt;
    const Outcome o = Send(Axis(axis), 2, Rec(p, sizeof *p));
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    vyl::CmdLogPrintf("VYL_MtSetHomePara(0x%X,THomeSetting) = %d\r\n", axis, o.status);
    vyl::CmdLogPrintf("\tpHomePara:dir= %d,homeEdge= %d,iniRetPos= %d,lmtEdge= %d,mode= %d,offset= %d\r\n",
                      p->dir, p->homeEdge, p->iniRetPos, p->lmtEdge, p->mode, p->offset);
    vyl::CmdLogPrintf("\tpHomePara:reScanEn= %d,retSwOffset= %d,safeLen= %d,zEdge= %d,scan1stVel= %f,"
                      "scan2ndVel= %f\r\n",
                      p->reScanEn, p->retSwOffset, p->safeLen, p->zEdge, p->scan1stVel, p->scan2ndVel);
    vyl::CmdLogPrintf("\tpHomePara:acc= %f,usePreSetPtpPara= %d\r\n", p->acc, p->usePreSetPtpPara);
    return o.status;
}
