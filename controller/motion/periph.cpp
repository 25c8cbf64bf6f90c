// The remaining device-level peripherals: the permanent store of the motion configuration, analog output
// and input, the extended emergency-stop inputs, the extended status requests this network build does not
// carry, and the controller's serial port.
#include "lib/export.h"

#include <algorithm>

// Turns device-level settings into link commands: analog modes and values have command words of
// their own, while the emergency-stop inputs and the serial port go through the generic channel
// with CommonW and CommonR. The extended status calls only check the index and report that they
// are unsupported. Serial reads and writes share one length check, which has to run first because
// buffer sizes and casts depend on it. Records travel as raw bytes, so the two layout checks here
// stop the build if a field moves.
static_assert(sizeof(TEstopDIEx) == 24 && offsetof(TEstopDIEx, sense) == 8, "TEstopDIEx layout");
// OEM_DevUartSetPara and OEM_DevUartGetPara exchange this record by its size alone, so a change in
// packing would shift fields without any error at run time.
static_assert(sizeof(TUartPara) == 24 && offsetof(TUartPara, tx) == 14, "TUartPara layout");

namespace {

constexpr int16_t kErrUartLength = 1600; // a transfer length outside 0..256
// Besides limiting a request, this sizes the buffer in OEM_DevUartRead, so the check and the
// buffer have to use the same constant.
constexpr int kUartMax = 256;

// Returns 0 for a usable length, so callers can test and return the result in one if statement.
// Lengths 0 and 256 pass; -1 and 257 give 1600.
int16_t CheckUartLength(int16_t n) {
    return n < 0 || n > kUartMax ? kErrUartLength : 0;
}

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SaveMotionConfig, (uint16_t dev, uint16_t mode),
           Send(Dev(dev), 283, mode),
           "VYL_SaveMotionConfig(0x%X,%d) = %d\r\n", dev, mode)

// ---- DAC and ADC ------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_SetDacMode, (uint16_t dev, uint16_t dac, uint16_t mode),
           Send(Dev(dev), 1012, dac, mode),
           "VYL_SetDacMode(0x%X,%d,%d) = %d\r\n", dev, dac, mode)
VYL_EXPORT(VYL_GetDacMode, (uint16_t dev, uint16_t dac, int16_t* mode),
           Query(Dev(dev), 1013, To(mode), dac),
           "VYL_GetDacMode(0x%X,%d,*) = %d\r\n", dev, dac)
VYL_EXPORT(VYL_SetAdcMode, (uint16_t dev, uint16_t adc, uint16_t a, uint16_t b),
           Send(Dev(dev), 1088, adc, a, b),
           "VYL_SetAdcMode(0x%X,%d,%d,%d) = %d\r\n", dev, adc, a, b)
VYL_EXPORT(VYL_GetAdcMode, (uint16_t dev, uint16_t adc, uint16_t* a, uint16_t* b),
           Query(Dev(dev), 1089, Unpack(a, b), adc),
           "VYL_GetAdcMode(0x%X,%d,%d,%d) = %d\r\n", dev, adc, *a, *b)
VYL_EXPORT(VYL_SetDac, (uint16_t dev, uint16_t dac, int16_t value),
           Send(Dev(dev), 1010, dac, value),
           "VYL_SetDac(0x%X,%d,%d) = %d\r\n", dev, dac, value)
VYL_EXPORT(VYL_GetDac, (uint16_t dev, uint16_t dac, int16_t* value),
           Query(Dev(dev), 1011, To(value), dac),
           "VYL_GetDac(0x%X,%d,%d) = %d\r\n", dev, dac, *value)
VYL_EXPORT(VYL_GetAdc, (uint16_t dev, uint16_t adc, int16_t* value),
           Query(Dev(dev), 1014, To(value), adc),
           "VYL_GetAdc(0x%X,%d,%d) = %d\r\n", dev, adc, *value)

// ---- extended emergency-stop inputs and status switch -----------------------------------------------------

VYL_EXPORT(VYL_ClrEstopDIEx, (uint16_t dev, uint16_t group),
           CommonW(Dev(dev), 2, group),
           "VYL_ClrEstopDIEx(0x%X,%d) = %d\r\n", dev, group)
VYL_EXPORT_LOG_OK(VYL_SetEstopDIEx, (uint16_t dev, const TEstopDIEx* rec, int16_t group),
           CommonW(Dev(dev), 1, group, Rec(rec, sizeof *rec)),
           "VYL_SetEstopDIEx(0x%X,(ax=%d,tp=%d,idx=%d,filt=%d,sense=%d),%d) = %d\r\n",
           dev, rec->ax, rec->tp, rec->idx, rec->filt, rec->sense, group)
VYL_EXPORT(VYL_GetEstopDIEx, (uint16_t dev, TEstopDIEx* rec, uint16_t group),
           CommonR(Dev(dev), 2, To(rec), group),
           "VYL_GetEstopDIEx(0x%X,*,%d) = %d\r\n", dev, group)
VYL_EXPORT(VYL_DevSetStsExCmdEn, (uint16_t dev, uint16_t on),
           CommonW(Dev(dev), 6, on),
           "VYL_DevSetStsExCmdEn(0x%X,%d) = %d\r\n", dev, on)

// ---- extended status: the frame type these need is not carried over the network -------------------------

VYL_EXPORT(VYL_MtGetStsPackEx, (uint16_t axis),
           Unsupported(),
           "VYL_MtGetStsPackEx(0x%X) = %d\r\n", axis)

VYL_API int16_t VYL_MtGetStsEx(uint16_t axis, int16_t*) {
    // The axis index is the low byte of the handle: 0x0103 gives index 3. The cast drops the upper
    // byte, which plays no part in the range check.
    const uint8_t index = uint8_t(axis);
    // A bad index is reported as an argument error even though the request is unsupported anyway,
    // so callers can tell the two apart. The output parameter has no name because nothing is ever
    // written to it.
    const int16_t r = (index < 1 || index > 8) ? vyl::kErrArgs : vyl::DevCmdUnsupported();
    VYL_LOG("VYL_MtGetStsEx(0x%X,*) = %d\r\n", axis, r);
    return r;
}

VYL_API int16_t VYL_CrdGetStsEx2(uint16_t crd, int16_t*) {
    const uint8_t index = uint8_t(crd);
    // Same scheme as VYL_MtGetStsEx, but only indexes 1 and 2 are accepted for coordinate handles.
    const int16_t r = (index < 1 || index > 2) ? vyl::kErrArgs : vyl::DevCmdUnsupported();
    VYL_LOG("VYL_CrdGetStsEx2(0x%X,*) = %d\r\n", crd, r);
    return r;
}

// ---- serial port ------------------------------------------------------------------------------------------

VYL_EXPORT(OEM_DevUartSetPara, (uint16_t dev, const TUartPara* p, uint16_t port),
           CommonW(Dev(dev), 32, port, Rec(p, sizeof *p)),
           "OEM_DevUartSetPara(0x%X,bt=%d,md=%d,data=%d,stop=%d,prt=%d,rx=%d,tx=%d,%d) = %d\r\n",
           dev, p->bt, p->md, p->data, p->stop, p->prt, p->rx, p->tx, port)
VYL_EXPORT(OEM_DevUartGetPara, (uint16_t dev, TUartPara* p, uint16_t port),
           CommonR(Dev(dev), 21, To(p), port),
           "OEM_DevUartGetPara(0x%X,*,%d) = %d\r\n", dev, port)
VYL_EXPORT(OEM_DevUartGetRxLen, (uint16_t dev, int16_t* count, uint32_t* value, uint16_t port),
           CommonR(Dev(dev), 18, Unpack(count, value), port),
           "OEM_DevUartGetRxLen(0x%X,%d,%d,%d) = %d\r\n", dev, *count, *value, port)
VYL_EXPORT(OEM_DevUartClrRx, (uint16_t dev, uint16_t port),
           CommonW(Dev(dev), 31, port),
           "OEM_DevUartClrRx(0x%X,%d) = %d\r\n", dev, port)
VYL_EXPORT(OEM_DevUartOnOff, (uint16_t dev, uint16_t port, uint16_t on),
           CommonW(Dev(dev), 30, port, on),
           "OEM_DevUartOnOff(0x%X,%d,%d) = %d\r\n", dev, port, on)
// clang-format on

// Reads up to `want` received bytes. The reply is [count i16][want bytes]; the count the controller
// reports is clamped to 0..want, so *got never claims more bytes than were copied.
VYL_API int16_t OEM_DevUartRead(uint16_t dev, uint8_t* buf, int16_t want, int16_t* got, int16_t port) {
    using namespace vyl::mt;
    // Has to come before the reply size is computed: want + 2 then lies between 2 and 258, which
    // is exactly what the buffer holds.
    if (const int16_t bad = CheckUartLength(want))
        return bad;
    // A null buf is accepted when no bytes are wanted, so a caller can make a zero-length read;
    // got is required in every case.
    if (!got || (want > 0 && !buf))
        return vyl::kErrArgs;
    uint8_t reply[2 + kUartMax];
    // Asks for the full want bytes plus the 2-byte count, however few have arrived; the count then
    // tells how much of the reply is data.
    const Outcome o = CommonR(Dev(dev), 20, To(reply, uint16_t(want + 2)), port, want);
    if (o.status == 0) {
        int16_t count;
        memcpy(&count, reply, 2);
        // With want = 10, a reported 300 becomes 10 and a reported -1 becomes 0. The explicit
        // int16_t is needed because the literal 0 is an int and the template could not deduce one
        // common type.
        count = std::clamp<int16_t>(count, 0, want);
        // With nothing to copy buf may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (count > 0)
            memcpy(buf, reply + 2, size_t(count));
        *got = count;
    }
    VYL_LOG("OEM_DevUartRead(0x%X,r=%d,rt=%d,%d) = %d\r\n", dev, want, *got, port, o.status);
    return o.status;
}

VYL_API int16_t OEM_DevUartWrite(uint16_t dev, const uint8_t* data, int16_t len, int16_t* written,
                                 int16_t port) {
    using namespace vyl::mt;
    // Rejecting negative lengths here keeps the uint16_t cast of len below from producing a large
    // size.
    if (const int16_t bad = CheckUartLength(len))
        return bad;
    // As in the read, the data pointer may be null only when the length is 0.
    if (!written || (len > 0 && !data))
        return vyl::kErrArgs;
    // A write uses the reading side of the generic channel because the controller answers with the
    // number of bytes it took, which lands in written. That number can be compared with len to
    // notice a partial write.
    const Outcome o = CommonR(Dev(dev), 19, To(written), port, len, Rec(data, uint16_t(len)));
    VYL_LOG("OEM_DevUartWrite(0x%X,l=%d,w=%d,%d) = %d\r\n", dev, len, *written, port, o.status);
    return o.status;
}
