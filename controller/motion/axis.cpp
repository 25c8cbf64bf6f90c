// The single-axis family: axis handles, limits, alarms, servo, capture, status, step mode, coefficients,
// profile and point-to-point parameters, velocity, positions, stops, emergency-stop input, input/output
// bit reversal and mapping, PWM port, point-to-point compare and profile period.
#include "lib/export.h"

// Builds axis handles and turns calls about one axis or one device into single controller
// commands. VYL_MtOpen packs device and axis into a 16-bit handle without sending a frame. The
// axis rows below pass that handle through Axis(), while the device rows pass a bare device number
// through Dev(). A row gives the signature, then the exchange with its command number, then the
// log line. Send carries arguments out; Query and CommonR also name where the reply goes, with any
// request arguments after that destination. Parameter records cross the link as raw bytes, so
// their layouts are pinned first.
static_assert(sizeof(TSafePara) == 24, "TSafePara is 24 bytes");
// The size alone would not notice two members changing places, so the offset of smoothCoef is
// pinned as well. It starts at byte 32, which leaves 32 bytes in front of it and 8 bytes from its
// start to the end of the record. VYL_MtSetPtpPara sends sizeof *p, so all 40 bytes travel,
// including any padding after smoothCoef. VYL_MtGetPtpPara reads into the same type, so a layout
// change would affect both directions.
static_assert(sizeof(TPtpPara) == 40 && offsetof(TPtpPara, smoothCoef) == 32, "TPtpPara layout");
// Sent whole by VYL_MtSetJogPara and filled by VYL_MtGetJogPara. The smoothCoef here is not
// interchangeable with the one in TPtpPara: this one is logged with %f as a floating-point value,
// that one with %d as an integer. The two records also differ in size, 24 against 40 bytes, so one
// cannot stand in for the other in commands 203 and 212.
static_assert(sizeof(TJogPara) == 24, "TJogPara is 24 bytes");
// The log row prints idx, src, trigIdx and flt ahead of trigV, and trigV must begin at byte 8 with
// 4 bytes left for it up to the end at 12. In VYL_MtSetAdvCaptParam the 16-bit n is listed before
// the record, so in the argument data the record starts at byte 2 and trigV at byte 2 + 8 = 10.
// Moving trigV or widening a field in front of it would shift what the controller reads.
static_assert(sizeof(TAdvCaptPara) == 12 && offsetof(TAdvCaptPara, trigV) == 8, "TAdvCaptPara layout");
// The two input/output words close the record: gpo at 72, gpi at 72 + 4 = 76, and the end at 76 +
// 4 = 80. Output comes before input in memory, although the log line of VYL_MtGetStsPack prints
// gpi first. If the two were swapped the size would still be 80 and the code would still compile,
// with inputs reported as outputs; only the offset checks catch that. The n of that export is a
// request argument, while the destination remains one whole TAxisStsPack.
static_assert(sizeof(TAxisStsPack) == 80 && offsetof(TAxisStsPack, gpo) == 72 &&
                  offsetof(TAxisStsPack, gpi) == 76,
              "TAxisStsPack layout");
// These packs are reply destinations, handed to To(pack) without a length, unlike To(t, 32) in
// VYL_MtGetTrapTime, so the type itself has to have the right size. The first two continue from
// TAxisStsPack in steps of 72 bytes: 80 + 72 = 152 and 152 + 72 = 224. TAxisStsPack12Ex does not
// follow that step and is read by its own command, 1155, not by 1008. Even the largest, 388 bytes,
// stays well below the 1495 bytes that kMaxFramePayload allows in one frame.
static_assert(sizeof(TAxisStsPack8) == 152 && sizeof(TAxisStsPack12) == 224 &&
                  sizeof(TAxisStsPack12Ex) == 388,
              "status pack sizes");

// ---- handles: no frame ------------------------------------------------------------------------------------

VYL_API int16_t VYL_MtOpen(uint16_t dev, int16_t axis, uint16_t* handle) {
    // The handle stores axis + 1 in its low byte, so the accepted range 0..63 becomes 1..64. Axis
    // -1 would give a low byte of 0, which is the form of a handle for the device as a whole, as
    // DeviceHandle in usercmd.cpp builds it. A large axis would spill into the device byte: device
    // 2 with axis 255 gives 0x200 | 0x100 = 0x300, which names device 3. This test runs first, so
    // a bad axis is reported as 8 even if the device is 0 too.
    if (axis < 0 || axis > 63)
        return 8;
    // Open devices are numbered from 1, so a handle with 0 in its high byte could not lead to one.
    // This is a check on the number only and does not ask whether the device is connected; a slot
    // that is not open shows up later, when a command is sent, as kErrTransport. The codes 7 and 8
    // are positive, which keeps them apart from the negative results of the link.
    if (dev == 0)
        return 7;
    // Must come before the store below, which writes through the pointer. Being the last of the
    // three checks, it is reached only with a valid axis and a nonzero device. kErrArgs stands
    // here for a missing output pointer, not for too many argument bytes. None of the three
    // refusals touches the caller's handle or writes a log line. When the checks pass, device 1
    // with axis 0 gives 0x0101, and device 2 with axis 5 gives 0x0200 | 6 = 0x0206.
    if (!handle)
        return vyl::kErrArgs;
    *handle = uint16_t(dev << 8 | (axis + 1));
    // Logged after the store because the line prints the finished handle. The axis appears as axis
    // + 1, the number held in the handle, not the zero-based one the caller passed, and the handle
    // is printed in decimal: device 1 with axis 0 logs as VYL_MtOpen(0x1,1,257) = 0. The result
    // can be a fixed 0 in the text because the failing paths have already returned.
    VYL_LOG("VYL_MtOpen(0x%X,%d,%d) = 0\r\n", dev, axis + 1, *handle);
    // Success means only that the numbers were usable. No frame was sent and nothing was reserved,
    // so the controller may still refuse the axis or be out of reach. The handle is a plain value:
    // opening the same axis twice gives the same number, and copies of it are equally valid.
    return 0;
}

// Clears the caller's variable and does nothing else. No command goes out, so a moving axis keeps
// moving and the servo stays as it was; stopping needs VYL_MtStop or a related export first. Other
// copies of the handle still name the axis, since opening recorded nothing that closing could
// undo. The stored 0 has device number 0, which VYL_MtOpen never produces, so it can serve as a
// mark for a handle that is not open.
VYL_API int16_t VYL_MtClose(uint16_t* handle) {
    // Only a null pointer is refused. The value behind it is not examined, so closing a handle
    // that is already 0 succeeds again and a repeated close is harmless.
    if (!handle)
        return vyl::kErrArgs;
    *handle = 0;
    // The 0 in parentheses is the value just stored, written as fixed text. The previous handle
    // has been overwritten by this point, so the log line records that a close took place but not
    // which axis it was for. Printing the axis would mean saving the old value before the store.
    VYL_LOG("VYL_MtClose(0) = 0\r\n");
    // Past the null check nothing can fail, because no exchange with the controller takes place. A
    // 0 here therefore says nothing about the state of the link or of the axis.
    return 0;
}

// ---- limits and alarms -----------------------------------------------------------------------------------

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_MtLmtOnOff, (uint16_t axis, int16_t pos, int16_t neg),
           Send(Axis(axis), 20, pos, neg),
           "VYL_MtLmtOnOff(0x%X,%d,%d) = %d\r\n", axis, pos, neg)
VYL_EXPORT(VYL_MtLmtSns, (uint16_t axis, uint16_t pos, uint16_t neg),
           Send(Axis(axis), 21, pos, neg),
           "VYL_MtLmtSns(0x%X,%d,%d) = %d\r\n", axis, pos, neg)
VYL_EXPORT(VYL_MtGetLmtOnOff, (uint16_t axis, int16_t* pos, int16_t* neg),
           Query(Axis(axis), 46, Unpack(pos, neg)),
           "VYL_MtGetLmtOnOff(0x%X,%d,%d) = %d\r\n", axis, *pos, *neg)
VYL_EXPORT(VYL_MtGetLmtSns, (uint16_t axis, int16_t* pos, uint16_t* neg),
           Query(Axis(axis), 47, UnpackAlways(pos, neg)),
           "VYL_MtGetLmtSns(0x%X,%d,%d) = %d\r\n", axis, *pos, *neg)
VYL_EXPORT(VYL_MtAlarmOnOff, (uint16_t axis, int16_t on),
           Send(Axis(axis), 22, on),
           "VYL_MtAlarmOnOff(0x%X,%d) = %d\r\n", axis, on)
VYL_EXPORT(VYL_MtAlarmSns, (uint16_t axis, int16_t sense),
           Send(Axis(axis), 23, sense),
           "VYL_MtAlarmSns(0x%X,%d) = %d\r\n", axis, sense)
VYL_EXPORT(VYL_MtGetAlarmOnOff, (uint16_t axis, int16_t* on),
           Query(Axis(axis), 48, To(on)),
           "VYL_MtGetAlarmOnOff(0x%X,%d) = %d\r\n", axis, *on)
VYL_EXPORT(VYL_MtGetAlarmSns, (uint16_t axis, int16_t* sense),
           Query(Axis(axis), 49, To(sense)),
           "VYL_MtGetAlarmSns(0x%X,%d) = %d\r\n", axis, *sense)
VYL_EXPORT(VYL_MtSwLmtOnOff, (uint16_t axis, int16_t on),
           Send(Axis(axis), 24, on),
           "VYL_MtSwLmtOnOff(0x%X,%d) = %d\r\n", axis, on)
VYL_EXPORT(VYL_MtSwLmtValue, (uint16_t axis, int32_t pos, int32_t neg),
           Send(Axis(axis), 25, pos, neg),
           "VYL_MtSwLmtValue(0x%X,%d,%d) = %d\r\n", axis, pos, neg)
VYL_EXPORT(VYL_MtGetSwLmtOnOff, (uint16_t axis, int16_t* on),
           Query(Axis(axis), 50, To(on)),
           "VYL_MtGetSwLmtOnOff(0x%X,%d) = %d\r\n", axis, *on)
VYL_EXPORT(VYL_MtGetSwLmtValue, (uint16_t axis, int32_t* pos, int32_t* neg),
           Query(Axis(axis), 51, Unpack(pos, neg)),
           "VYL_MtGetSwLmtValue(0x%X,%d,%d) = %d\r\n", axis, *pos, *neg)
VYL_EXPORT(VYL_MtSetLmtCfg, (uint16_t axis, uint16_t a, uint16_t b, uint16_t c, int16_t d),
           Send(Axis(axis), 61, a, b, c, d),
           "VYL_MtSetLmtCfg(0x%X,%d,%d,%d,%d) = %d\r\n", axis, a, b, c, d)
VYL_EXPORT(VYL_MtSetAlarmCfg, (uint16_t axis, uint16_t a, uint16_t b),
           Send(Axis(axis), 62, a, b),
           "VYL_MtSetAlarmCfg(0x%X,%d,%d) = %d\r\n", axis, a, b)
VYL_EXPORT(VYL_MtSetSafePara, (uint16_t axis, const TSafePara* p),
           Send(Axis(axis), 26, Rec(p, sizeof *p)),
           "VYL_MtSetSafePara(0x%X,estpDec=%.2f,maxAcc=%.2f,maxVel=%.2f) = %d\r\n",
           axis, p->estpDec, p->maxAcc, p->maxVel)
VYL_EXPORT(VYL_MtGetSafePara, (uint16_t axis, TSafePara* p),
           Query(Axis(axis), 27, To(p)),
           "VYL_MtGetSafePara(0x%X,*) = %d\r\n", axis)

// ---- servo and capture -----------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtSetSvOn, (uint16_t axis),
           Send(Axis(axis), 29),
           "VYL_MtSetSvOn(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetSvOff, (uint16_t axis),
           Send(Axis(axis), 30),
           "VYL_MtSetSvOff(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetSvClr, (uint16_t axis, int16_t v),
           Send(Axis(axis), 6, v),
           "VYL_MtSetSvClr(0x%X,%d) = %d\r\n", axis, v)
VYL_EXPORT(VYL_MtSetCaptSns, (uint16_t axis, uint16_t a, uint16_t b, uint16_t c),
           Send(Axis(axis), 34, a, b, c),
           "VYL_MtSetCaptSns(0x%X,%d,%d,%d) = %d\r\n", axis, a, b, c)
VYL_EXPORT(VYL_MtGetCaptSns, (uint16_t axis, int16_t* a, int16_t* b, int16_t* c),
           Query(Axis(axis), 56, Unpack(a, b, c)),
           "VYL_MtGetCaptSns(0x%X,%d,%d,%d) = %d\r\n", axis, *a, *b, *c)
VYL_EXPORT(VYL_MtSetCapt, (uint16_t axis),
           Send(Axis(axis), 35),
           "VYL_MtSetCapt(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtClrCaptSts, (uint16_t axis),
           Send(Axis(axis), 64),
           "VYL_MtClrCaptSts(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetCaptPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 36, To(pos)),
           "VYL_MtGetCaptPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtSetAdvCaptParam, (uint16_t dev, const TAdvCaptPara* p, uint16_t n),
           Send(Dev(dev), 1043, n, Rec(p, sizeof *p)),
           "VYL_MtSetAdvCaptParam(0x%X,idx=%d,src=%d,trigIdx=%d,flt=%d,trigV=%d,%d) = %d\r\n",
           dev, p->idx, p->src, p->trigIdx, p->flt, p->trigV, n)
VYL_EXPORT(VYL_MtClrAdvCaptSts, (uint16_t dev, int16_t idx),
           Send(Dev(dev), 1044, idx),
           "VYL_MtClrAdvCaptSts(0x%X,%d) = %d\r\n", dev, idx)
VYL_EXPORT(VYL_MtGetAdvCaptPos, (uint16_t dev, int16_t* sts, int32_t* pos, int16_t idx),
           Query(Dev(dev), 1045, Unpack(sts, pos, pos ? pos + 1 : nullptr), idx),
           "VYL_MtGetAdvCaptPos(0x%X,%d,p0=%d,p1=%d,%d) = %d\r\n", dev, *sts, pos[0], pos[1], idx)

// ---- status -----------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtGetSts, (uint16_t axis, int16_t* sts),
           Query(Axis(axis), 37, To(sts)),
           "VYL_MtGetSts(0x%X,0x%X) = %d\r\n", axis, uint16_t(*sts))
VYL_EXPORT(VYL_MtClrError, (uint16_t axis),
           Send(Axis(axis), 38),
           "VYL_MtClrError(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtClrErrorEx, (uint16_t axis, int16_t v),
           Send(Axis(axis), 1061, v),
           "VYL_MtClrErrorEx(0x%X,%d) = %d\r\n", axis, v)
VYL_EXPORT(VYL_MtClrStsByBits, (uint16_t axis, uint16_t bits),
           Send(Axis(axis), 65, bits),
           "VYL_MtClrStsByBits(0x%X,0x%X) = %d\r\n", axis, bits)
VYL_EXPORT(VYL_MtGetStsPack, (uint16_t axis, uint16_t n, TAxisStsPack* pack),
           Query(Axis(axis), 52, To(pack), n),
           "VYL_MtGetStsPack(0x%X,%d,gpi=0x%X,gpo=0x%X) = %d\r\n", axis, n, pack->gpi, pack->gpo)
VYL_EXPORT(VYL_MtGetStsPack8, (uint16_t axis, TAxisStsPack8* pack),
           Query(Axis(axis), 1059, To(pack)),
           "VYL_MtGetStsPack8(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetStsPack12, (uint16_t axis, TAxisStsPack12* pack),
           Query(Axis(axis), 1008, To(pack)),
           "VYL_MtGetStsPack12(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetStsPack12Ex, (uint16_t axis, TAxisStsPack12Ex* pack),
           Query(Axis(axis), 1155, To(pack)),
           "VYL_MtGetStsPack12Ex(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtGetMotionIO, (uint16_t axis, uint32_t* io),
           Query(Axis(axis), 40, To(io)),
           "VYL_MtGetMotionIO(0x%X,%d) = %d\r\n", axis, *io)
VYL_EXPORT(VYL_MtGetMotionIOLogical, (uint16_t axis, uint32_t* io),
           Query(Axis(axis), 1070, To(io)),
           "VYL_MtGetMotionIOLogical(0x%X,0x%X) = %d\r\n", axis, *io)

// ---- step mode, filters, coefficients, profile ------------------------------------------------------------

VYL_EXPORT(VYL_MtSetStepMode, (uint16_t axis, uint16_t a, uint16_t b),
           Send(Axis(axis), 39, a, b),
           "VYL_MtSetStepMode(0x%X,%d,%d) = %d\r\n", axis, a, b)
VYL_EXPORT(VYL_MtGetStepMode, (uint16_t axis, int16_t* a, int16_t* b),
           Query(Axis(axis), 57, Unpack(a, b)),
           "VYL_MtGetStepMode(0x%X,%d,%d) = %d\r\n", axis, *a, *b)
VYL_EXPORT(VYL_MtSetStepFilter, (uint16_t axis, uint16_t filter),
           Send(Axis(axis), 63, filter),
           "VYL_MtSetStepFilter(0x%X,%d) = %d\r\n", axis, filter)
VYL_EXPORT(VYL_MtGetStepFilter, (uint16_t axis, uint16_t* filter),
           Query(Axis(axis), 66, To(filter)),
           "VYL_MtGetStepFilter(0x%X,%d) = %d\r\n", axis, *filter)
VYL_EXPORT(VYL_MtSetAxisVelFilter, (uint16_t axis, uint16_t filter),
           Send(Axis(axis), 214, filter),
           "VYL_MtSetAxisVelFilter(0x%X,%d) = %d\r\n", axis, filter)
VYL_EXPORT(VYL_MtGetAxisVelFilter, (uint16_t axis, uint16_t* filter),
           Query(Axis(axis), 215, To(filter)),
           "VYL_MtGetAxisVelFilter(0x%X,%d) = %d\r\n", axis, *filter)
VYL_EXPORT(VYL_MtSetPrfCoe, (uint16_t axis, double coe),
           Send(Axis(axis), 216, coe),
           "VYL_MtSetPrfCoe(0x%X,%.5f) = %d\r\n", axis, coe)
VYL_EXPORT(VYL_MtGetPrfCoe, (uint16_t axis, double* coe),
           Query(Axis(axis), 217, To(coe)),
           "VYL_MtGetPrfCoe(0x%X,%.4f) = %d\r\n", axis, *coe)
VYL_EXPORT(VYL_MtSetEncCoe, (uint16_t axis, double coe),
           Send(Axis(axis), 218, coe),
           "VYL_MtSetEncCoe(0x%X,%.5f) = %d\r\n", axis, coe)
VYL_EXPORT(VYL_MtGetEncCoe, (uint16_t axis, double* coe),
           Query(Axis(axis), 219, To(coe)),
           "VYL_MtGetEncCoe(0x%X,%.5f) = %d\r\n", axis, *coe)
VYL_EXPORT(VYL_MtPrfConfig, (uint16_t axis, uint16_t a, uint16_t b, int32_t c),
           Send(Axis(axis), 200, a, b, c, Zeros(16)),
           "VYL_MtPrfConfig(0x%X,%d,%d,%d) = %d\r\n", axis, a, b, c)
VYL_EXPORT(VYL_MtGetPrfConfig, (uint16_t axis, int16_t* a, int16_t* b, uint32_t* c),
           Query(Axis(axis), 44, Unpack(a, b, c)),
           "VYL_MtGetPrfConfig(0x%X,%d,%d,%d) = %d\r\n", axis, *a, *b, *c)
VYL_EXPORT(VYL_MtSetPrfMode, (uint16_t axis, int16_t mode),
           Send(Axis(axis), 201, mode),
           "VYL_MtSetPrfMode(0x%X,%d) = %d\r\n", axis, mode)
VYL_EXPORT(VYL_MtGetPrfMode, (uint16_t axis, int16_t* mode),
           Query(Axis(axis), 202, To(mode)),
           "VYL_MtGetPrfMode(0x%X,%d) = %d\r\n", axis, *mode)
VYL_EXPORT(VYL_MtSetPtpPara, (uint16_t axis, const TPtpPara* p),
           Send(Axis(axis), 203, Rec(p, sizeof *p)),
           "VYL_MtSetPtpPara(0x%X,acc=%.2f,dec=%.2f,endVel=%.2f,smoothCoef=%d,startVel=%.2f)=%d\r\n",
           axis, p->acc, p->dec, p->endVel, p->smoothCoef, p->startVel)
VYL_EXPORT(VYL_MtGetPtpPara, (uint16_t axis, TPtpPara* p),
           Query(Axis(axis), 204, To(p)),
           "VYL_MtGetPtpPara(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetJogPara, (uint16_t axis, const TJogPara* p),
           Send(Axis(axis), 212, Rec(p, sizeof *p)),
           "VYL_MtSetJogPara(0x%X,pAxPara:acc=%f,dec=%f,smoothCoef=%f) = %d\r\n",
           axis, p->acc, p->dec, p->smoothCoef)
VYL_EXPORT(VYL_MtGetJogPara, (uint16_t axis, TJogPara* p),
           Query(Axis(axis), 213, To(p)),
           "VYL_MtGetJogPara(0x%X,*) = %d\r\n", axis)

// ---- velocity, positions, motion --------------------------------------------------------------------------

VYL_EXPORT(VYL_MtSetVel, (uint16_t axis, double vel),
           Send(Axis(axis), 205, vel),
           "VYL_MtSetVel(0x%X,%.5f) = %d\r\n", axis, vel)
VYL_EXPORT(VYL_MtGetVel, (uint16_t axis, double* vel),
           Query(Axis(axis), 206, To(vel)),
           "VYL_MtGetVel(0x%X,%.5f) = %d\r\n", axis, *vel)
VYL_EXPORT(VYL_MtGetPrfVel, (uint16_t axis, double* vel),
           Query(Axis(axis), 43, To(vel)),
           "VYL_MtGetPrfVel(0x%X,%.3f) = %d\r\n", axis, *vel)
VYL_EXPORT(VYL_MtSetPtpTgtPos, (uint16_t axis, int32_t pos),
           Send(Axis(axis), 207, pos),
           "VYL_MtSetPtpTgtPos(0x%X,%d) = %d\r\n", axis, pos)
VYL_EXPORT(VYL_MtGetPtpTgtPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 208, To(pos)),
           "VYL_MtGetPtpTgtPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtGetPrfPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 28, To(pos)),
           "VYL_MtGetPrfPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtGetCmdPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 42, To(pos)),
           "VYL_MtGetCmdPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtGetEncPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 53, To(pos)),
           "VYL_MtGetEncPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtGetAxisPos, (uint16_t axis, int32_t* pos),
           Query(Axis(axis), 33, To(pos)),
           "VYL_MtGetAxisPos(0x%X,%d) = %d\r\n", axis, *pos)
VYL_EXPORT(VYL_MtZeroPos, (uint16_t axis),
           Send(Axis(axis), 31),
           "VYL_MtZeroPos(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetAxisPos, (uint16_t axis, int32_t pos),
           Send(Axis(axis), 32, pos),
           "VYL_MtSetAxisPos(0x%X,%d) = %d\r\n", axis, pos)
VYL_EXPORT(VYL_MtSetEncPos, (uint16_t axis, int32_t pos),
           Send(Axis(axis), 59, pos),
           "VYL_MtSetEncPos(0x%X,%d) = %d\r\n", axis, pos)
VYL_EXPORT(VYL_MtSetPosErrLmt, (uint16_t axis, int32_t limit),
           Send(Axis(axis), 54, limit),
           "VYL_MtSetPosErrLmt(0x%X,%d) = %d\r\n", axis, limit)
VYL_EXPORT(VYL_MtGetPosErrLmt, (uint16_t axis, int32_t* limit),
           Query(Axis(axis), 55, To(limit)),
           "VYL_MtGetPosErrLmt(0x%X,%d) = %d\r\n", axis, *limit)
VYL_EXPORT(VYL_MtUpdate, (uint16_t axis),
           Send(Axis(axis), 209),
           "VYL_MtUpdate(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtUpdateMulti, (uint16_t handle, uint32_t mask),
           Send(Axis(handle), 1005, mask),
           "VYL_MtUpdateMulti(0x%X,0x%X) = %d\r\n", handle, mask)
VYL_EXPORT(VYL_MtStopMulti, (uint16_t handle, uint32_t mask),
           Send(Axis(handle), 1006, mask),
           "VYL_MtStopMulti(0x%X,0x%X) = %d\r\n", handle, mask)
VYL_EXPORT(VYL_MtStop, (uint16_t axis),
           Send(Axis(axis), 210),
           "VYL_MtStop(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtEstp, (uint16_t axis),
           Send(Axis(axis), 211),
           "VYL_MtEstp(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtAbruptStop, (uint16_t axis),
           Send(Axis(axis), 1069),
           "VYL_MtAbruptStop(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetAxisArrivalPara, (uint16_t axis, int32_t band, int32_t time),
           Send(Axis(axis), 67, band, time),
           "VYL_MtSetAxisArrivalPara(0x%X,%d,%d) = %d\r\n", axis, band, time)
VYL_EXPORT(VYL_MtGetAxisArrivalPara, (uint16_t axis, int32_t* band, int32_t* time),
           Query(Axis(axis), 68, Unpack(band, time)),
           "VYL_MtGetAxisArrivalPara(0x%X,%d,%d) = %d\r\n", axis, *band, *time)

// ---- emergency-stop input, point-to-point compare, trapezoid times -------------------------------------

VYL_EXPORT(VYL_MtSetEstopDI, (uint16_t axis, uint16_t index, uint16_t sense),
           Send(Axis(axis), 1042, index, sense),
           "VYL_MtSetEstopDI(0x%X,%d,%d)=%d\r\n", axis, index, sense)
VYL_EXPORT(VYL_MtGetEstopDI, (uint16_t axis, uint16_t* index, uint16_t* sense),
           Query(Axis(axis), 1051, Unpack(index, sense)),
           "VYL_MtGetEstopDI(0x%X,%d,%d) = %d\r\n", axis, *index, *sense)
VYL_EXPORT(VYL_MtSetEstopDIMask, (uint16_t axis, uint32_t a, uint32_t b),
           Send(Axis(axis), 1255, a, b),
           "VYL_MtSetEstopDIMask(0x%X,0x%X,0x%X) = %d\r\n", axis, a, b)
VYL_EXPORT(VYL_MtGetEstopDIMask, (uint16_t axis, uint32_t* a, uint32_t* b),
           Query(Axis(axis), 1256, Unpack(a, b)),
           "VYL_MtGetEstopDIMask(0x%X,0x%X,0x%X) = %d\r\n", axis, *a, *b)
VYL_EXPORT(VYL_MtSetPtpComparePara, (uint16_t axis, uint16_t a, uint32_t b, double c),
           Send(Axis(axis), 1156, a, b, c),
           "VYL_MtSetPtpComparePara(0x%X,%d,%d,%.3f) = %d\r\n", axis, a, b, c)
VYL_EXPORT(VYL_MtGetPtpCompareSts, (uint16_t axis, uint16_t* a, uint16_t* b),
           Query(Axis(axis), 1157, Unpack(a, b)),
           "VYL_MtGetPtpCompareSts(0x%X,)=%d\r\n", axis)
VYL_EXPORT(VYL_MtGetTrapTime, (uint16_t axis, double* t),
           CommonR(Axis(axis), 5, To(t, 32)),
           "VYL_MtGetTrapTime(0x%X,t=%.2f,left=%.2f) = %d\r\n", axis, t[0], t[1])

// ---- input and output bits of the device -----------------------------------------------------------------

VYL_EXPORT(VYL_SetDIBitRevs, (uint16_t dev, uint16_t bit, uint16_t value),
           Send(Dev(dev), 1052, bit, value),
           "VYL_SetDIBitRevs(%d,%d)=%d\r\n", bit, value)
VYL_EXPORT(VYL_GetDIBitRevs, (uint16_t dev, uint16_t bit, int16_t* value),
           Query(Dev(dev), 1053, To(value), bit),
           "VYL_GetDIBitRevs(0x%X,%d,%d) = %d\r\n", dev, bit, *value)
VYL_EXPORT(VYL_SetDOBitRevs, (uint16_t dev, uint16_t bit, uint16_t value),
           Send(Dev(dev), 1054, bit, value),
           "VYL_SetDOBitRevs(%d,%d)=%d\r\n", bit, value)
VYL_EXPORT(VYL_GetDOBitRevs, (uint16_t dev, uint16_t bit, int16_t* value),
           Query(Dev(dev), 1055, To(value), bit),
           "VYL_GetDOBitRevs(0x%X,%d,%d) = %d\r\n", dev, bit, *value)
VYL_EXPORT(VYL_SetDOBitAutoReverse, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c),
           Send(Dev(dev), 1058, a, b, c),
           "VYL_SetDOBitAutoReverse(%d,%d,%d)=%d\r\n", a, b, c)
VYL_EXPORT(VYL_SetDOBitRevsEx, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value),
           Send(Dev(dev), 1246, a, b, c, value),
           "VYL_SetDOBitRevsEx(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, value)
VYL_EXPORT(VYL_GetDOBitRevsEx, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value),
           Query(Dev(dev), 1247, To(value), a, b, c),
           "VYL_GetDOBitRevsEx(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, *value)
VYL_EXPORT(VYL_SetDIBitRevsEx, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value),
           CommonW(Dev(dev), 29, a, b, c, value),
           "VYL_SetDIBitRevsEx(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, value)
VYL_EXPORT(VYL_GetDIBitRevsEx, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value),
           CommonR(Dev(dev), 17, To(value), a, b, c),
           "VYL_GetDIBitRevsEx(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, *value)
VYL_EXPORT(VYL_SetDIFilter, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t value),
           CommonW(Dev(dev), 7, a, b, c, value),
           "VYL_SetDIFilter(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, value)
VYL_EXPORT(VYL_GetDIFilter, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c, int16_t* value),
           CommonR(Dev(dev), 6, To(value), a, b, c),
           "VYL_GetDIFilter(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, *value)
VYL_EXPORT(VYL_SetDioMapping, (uint16_t dev, const uint8_t* e),
           Send(Dev(dev), 1076, Rec(e, 6)),
           "VYL_SetDioMapping(0x%X,%d,%d,%d,%d,%d,%d) = %d\r\n", dev, e[0], e[1], e[2], e[3], e[4], e[5])
VYL_EXPORT(VYL_GetAllDioMapping, (uint16_t dev, uint8_t* table),
           Query(Dev(dev), 1077, ToIfOk(table, 48)),
           "VYL_GetAllDioMapping(0x%X,*) = %d\r\n", dev)
VYL_EXPORT(VYL_ClrAllDioMapping, (uint16_t dev),
           Send(Dev(dev), 1078),
           "VYL_ClrAllDioMapping(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_SetPWMPort, (uint16_t dev, uint16_t a, uint16_t b, uint16_t c),
           CommonW(Dev(dev), 24, a, b, c),
           "VYL_SetPWMPort(0x%X,%d,%d,%d) = %d\r\n", dev, a, b, c)
VYL_EXPORT(VYL_GetPWMPort, (uint16_t dev, int16_t* a, int16_t* b, int16_t port),
           CommonR(Dev(dev), 16, Unpack(a, b), port),
           "VYL_GetPWMPort(0x%X,%d,%d,%d) = %d\r\n", dev, *a, *b, port)
VYL_EXPORT(VYL_SetProfilePeriod, (uint16_t dev, uint16_t period),
           Send(Dev(dev), 1165, period),
           "VYL_SetProfilePeriod(0x%X,%d)=%d\r\n", dev, period)
VYL_EXPORT(VYL_GetProfilePeriod, (uint16_t dev, uint16_t* period),
           Query(Dev(dev), 1166, To(period)),
           "VYL_GetProfilePeriod(0x%X,%d) = %d\r\n", dev, *period)
// clang-format on
