// Exports of the later firmware series: block reads of up to 16 consecutive axes with the controller
// clock at which the values were taken, analog output bias and limits, multi-channel analog voltages,
// input reversal counters, raw inputs, an output mask, repeated capture, interrupt timing and input
// shaping.
#include "lib/export.h"

#include <string>

namespace {

// Moves short arrays between the caller and the controller, one command per call, with the element
// count checked before any size is computed from it. Axis and encoder block reads run through
// BlockRead, which gathers the reply in a local buffer and releases values and clock together;
// AxisBlock adds the log line for reads whose log needs no values. The counted exports near the
// end check count and pointer themselves and hand the caller's array directly to Send or Query. A
// bad count or a null array returns its code with no log line. Nothing is kept here between calls.
constexpr int16_t kErrCount = 15; // count outside its range; nothing sent
// Limits the block reads and the reversal counters alike, and sizes BlockRead's reply buffer;
// raising it enlarges both.
constexpr int kBlockMax = 16;
constexpr int kVoltMax = 8;
constexpr int kCaptMax = 32;

// Since count is signed, the lower bound matters as much as the upper: it stops a negative count
// from turning into a huge size in the uint16_t casts that follow. With max 16, the counts 1 and
// 16 pass while 0, -1 and 17 are refused.
bool CountOk(int16_t count, int max) {
    return count >= 1 && count <= max;
}

// A block read: [count values][u32 clock]. Values and clock reach the caller only on success; the clock
// pointer may be null. `head` are the request's arguments before nothing else: the count goes last.
template <typename T, typename... Head>
vyl::mt::Outcome BlockRead(uint16_t handle, uint16_t word, T* values, int16_t count, uint32_t* clk,
                           const Head&... head) {
    using namespace vyl::mt;
    // The second member marks the outcome as refused, which tells the callers to return the status
    // without logging an exchange that did not happen.
    if (!CountOk(count, kBlockMax))
        return {kErrCount, true};
    if (!values)
        return Refused();
    // Sized for the largest count, whatever is asked for: 16 doubles and the clock take 16 * 8 + 4
    // = 132 bytes.
    uint8_t reply[kBlockMax * sizeof(T) + 4];
    // The clock follows the values actually requested, not the end of the buffer. Three int32_t
    // values give n = 12, so 16 bytes are requested and the clock is read at offset 12.
    const uint16_t n = uint16_t(count * sizeof(T));
    // An axis read has an empty head and sends the count alone; the encoder read sends its first
    // index and then the count. The arguments must stay in that order.
    const Outcome o = Query(handle, word, To(reply, uint16_t(n + 4)), head..., count);
    // On any other status the caller's arrays keep their former contents, so a failed read never
    // leaves a mix of old and new values.
    if (o.status == 0) {
        memcpy(values, reply, n);
        // A byte copy is needed because the clock may lie at an offset that is not a multiple of
        // 4: three 16-bit values put it at offset 6.
        if (clk)
            memcpy(clk, reply + n, 4);
    }
    return o;
}

// T is deduced from the caller's pointer and fixes the bytes per element, so the pointer type in
// each wrapper must match what the controller returns for that command word. The log shows the
// words vel and clk in place of the data, so it never has to read the caller's arrays.
template <typename T>
int16_t AxisBlock(const char* name, uint16_t word, uint16_t axis, T* values, int16_t count, uint32_t* clk) {
    const vyl::mt::Outcome o = BlockRead(axis, word, values, count, clk);
    if (!o.refused)
        VYL_LOG("%s(0x%X,vel,%d,clk) = %d\r\n", name, axis, count, o.status);
    return o.status;
}

} // namespace

// The status words are listed per axis in the log of a successful read.
VYL_API int16_t VYL_MtGetStsMulti(uint16_t axis, uint16_t* sts, int16_t count, uint32_t* clk) {
    // Calls BlockRead directly instead of AxisBlock because its log line carries the status words
    // themselves.
    const vyl::mt::Outcome o = BlockRead(axis, 1194, sts, count, clk);
    // Leaving here when the log is off spares the string building below; the status returned is
    // the same either way.
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    // This placeholder stays in the line when the read failed, because sts was not filled then and
    // must not be printed.
    std::string list = "vel";
    if (o.status == 0) {
        list.clear();
        // The longest item is 15-0xFFFF, with its comma: 10 characters and the terminator, well
        // within 32.
        char item[32];
        for (int i = 0; i < count; ++i) {
            // The number before the dash is the offset from the starting axis, not an axis number.
            // Words 0x3 and 0x10 are logged as 0-0x3,1-0x10, with the trailing comma kept.
            snprintf(item, sizeof item, "%d-0x%X,", i, sts[i]);
            list += item;
        }
    }
    vyl::CmdLogPrintf("VYL_MtGetStsMulti(0x%X,%s,%d,clk) = %d\r\n", axis, list.c_str(), count, o.status);
    return o.status;
}

// This wrapper and the seven after it differ only in log name, command word and element type. The
// type sets the reply size: 16 modes take 32 + 4 bytes, 16 positions 64 + 4 and 16 velocities 128
// + 4.
VYL_API int16_t VYL_MtGetPrfModeMulti(uint16_t axis, int16_t* mode, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetPrfModeMulti", 1195, axis, mode, count, clk);
}
VYL_API int16_t VYL_MtGetAxisPrfPosMulti(uint16_t axis, int32_t* pos, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisPrfPosMulti", 1196, axis, pos, count, clk);
}
VYL_API int16_t VYL_MtGetAxisPrfVelMulti(uint16_t axis, double* vel, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisPrfVelMulti", 1197, axis, vel, count, clk);
}
VYL_API int16_t VYL_MtGetAxisPrfAccMulti(uint16_t axis, double* acc, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisPrfAccMulti", 1198, axis, acc, count, clk);
}
VYL_API int16_t VYL_MtGetAxisEncPosMulti(uint16_t axis, int32_t* pos, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisEncPosMulti", 1199, axis, pos, count, clk);
}
VYL_API int16_t VYL_MtGetAxisEncVelMulti(uint16_t axis, double* vel, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisEncVelMulti", 1200, axis, vel, count, clk);
}
VYL_API int16_t VYL_MtGetAxisEncAccMulti(uint16_t axis, double* acc, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisEncAccMulti", 1201, axis, acc, count, clk);
}
VYL_API int16_t VYL_MtGetAxisErrorMulti(uint16_t axis, int32_t* err, int16_t count, uint32_t* clk) {
    return AxisBlock("VYL_MtGetAxisErrorMulti", 1202, axis, err, count, clk);
}

VYL_API int16_t VYL_GetEncPosMulti(uint16_t dev, uint16_t first, int32_t* pos, int16_t count, uint32_t* clk) {
    // Encoders are addressed through the device handle, so the starting encoder cannot be part of
    // the handle as it is for axes; it travels as the head argument ahead of the count.
    const vyl::mt::Outcome o = BlockRead(vyl::mt::Dev(dev), 1219, pos, count, clk, first);
    if (!o.refused)
        VYL_LOG("VYL_GetEncPosMulti(0x%X,%d,vel,%d,clk) = %d\r\n", dev, first, count, o.status);
    return o.status;
}

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SetDacBias, (uint16_t dev, uint16_t dac, uint16_t bias),
           Send(Dev(dev), 1189, dac, bias),
           "VYL_SetDacBias(0x%X,%d,%d) = %d\r\n", dev, dac, bias)
VYL_EXPORT(VYL_GetDacBias, (uint16_t dev, uint16_t dac, int16_t* bias),
           Query(Dev(dev), 1190, ToIfOk(bias, 2), dac),
           "VYL_GetDacBias(0x%X,%d,%d) = %d\r\n", dev, dac, *bias)
VYL_EXPORT(VYL_SetDacLmt, (uint16_t dev, uint16_t dac, uint16_t a, uint16_t b),
           Send(Dev(dev), 1191, dac, a, b),
           "VYL_SetDacLmt(0x%X,%d,%d,%d) = %d\r\n", dev, dac, a, b)
VYL_EXPORT(VYL_GetDacLmt, (uint16_t dev, uint16_t dac, uint16_t* a, uint16_t* b),
           Query(Dev(dev), 1192, Unpack(a, b), dac),
           "VYL_GetDacLmt(0x%X,%d,%d,%d) = %d\r\n", dev, dac, *a, *b)
VYL_EXPORT(VYL_GetClock, (uint16_t dev, uint32_t* a, uint32_t* b),
           Query(Dev(dev), 1193, Unpack(a, b)),
           "VYL_GetClock(0x%X,%d,%d) = %d\r\n", dev, *a, *b)
VYL_EXPORT(VYL_GetDIRawFlag, (uint16_t dev, uint16_t a, uint16_t b, uint16_t raw, uint32_t* value),
           Query(Dev(dev), 1215, To(value), a, b, raw),
           "VYL_GetDIRawFlag(0x%X,%d,%d,%d,0x%X) = %d\r\n", dev, a, b, raw, *value)
VYL_EXPORT(VYL_GetDIRaw, (uint16_t dev, uint16_t a, uint16_t b, uint32_t* value),
           Query(Dev(dev), 1215, To(value), a, b, uint16_t(1)),
           "VYL_GetDIRaw(0x%X,%d,%d,0x%X) = %d\r\n", dev, a, b, *value)
VYL_EXPORT(VYL_GetDIEx, (uint16_t dev, uint16_t a, uint16_t b, uint32_t* value),
           Query(Dev(dev), 1215, To(value), a, b, uint16_t(0)),
           "VYL_GetDIEx(0x%X,%d,%d,0x%X) = %d\r\n", dev, a, b, *value)
VYL_EXPORT(VYL_SetDOMask, (uint16_t dev, uint32_t value, uint32_t mask, uint16_t a, int16_t b),
           Send(Dev(dev), 1205, a, b, value, mask),
           "VYL_SetDOMask(0x%X,0x%X,0x%X,%d,%d) = %d\r\n", dev, value, mask, a, b)
VYL_EXPORT(VYL_GetDOEx, (uint16_t dev, uint16_t a, uint16_t b, uint32_t* value),
           Query(Dev(dev), 1217, To(value), a, b),
           "VYL_GetDOEx(0x%X,%d,%d,0x%X) = %d\r\n", dev, a, b, *value)
VYL_EXPORT(VYL_MtSetCaptRepeat, (uint16_t axis, uint16_t n),
           Send(Axis(axis), 1209, n),
           "VYL_MtSetCaptRepeat(0x%X,%d) = %d\r\n", axis, n)
VYL_EXPORT(VYL_MtGetCaptRepeatStatus, (uint16_t axis, int16_t* sts),
           Query(Axis(axis), 1210, To(sts)),
           "VYL_MtGetCaptRepeatStatus(0x%X,%d) = %d\r\n", axis, *sts)
VYL_EXPORT(VYL_GetInterruptTime, (uint16_t dev, double* a, double* b),
           Query(Dev(dev), 1212, Unpack(a, b)),
           "VYL_GetInterruptTime(0x%X,%.3f,%.3f) = %d\r\n", dev, *a, *b)
VYL_EXPORT(VYL_GetInterruptTimeMax, (uint16_t dev, double* a, double* b),
           Query(Dev(dev), 1213, Unpack(a, b)),
           "VYL_GetInterruptTimeMax(0x%X,%.3f,%.3f) = %d\r\n", dev, *a, *b)
VYL_EXPORT(VYL_CrdGetStsEx, (uint16_t crd, int16_t* sts, uint32_t* value),
           Query(Crd(crd), 1218, Unpack(sts, value)),
           "VYL_CrdGetStsEx(0x%X,0x%X,%d) = %d\r\n", crd, *sts, *value)
VYL_EXPORT(VYL_MtSetAxisInputShaping, (uint16_t axis, uint16_t a, uint16_t b, double c),
           Send(Axis(axis), 1216, a, b, c),
           "VYL_MtSetAxisInputShaping(0x%X,%d,%d,%.3f) = %d\r\n", axis, a, b, c)
// clang-format on

// ---- counted arrays: the count is checked first and bounds every copy ----------------------------------

VYL_API int16_t VYL_GetDiReverseCount(uint16_t dev, uint16_t a, uint16_t b, uint32_t* revs, int16_t count) {
    using namespace vyl::mt;
    // Passing this check keeps 4 * count between 4 and 64 bytes, so the uint16_t cast below loses
    // nothing.
    if (!CountOk(count, kBlockMax))
        return kErrCount;
    // A null array gets a different code from a bad count, and the count is tested first, so a
    // call with both wrong reports the count.
    if (!revs)
        return vyl::kErrArgs;
    const Outcome o = Query(Dev(dev), 1203, ToIfOk(revs, uint16_t(4 * count)), a, b, count);
    VYL_LOG("VYL_GetDiReverseCount(0x%X,%d,%d,*,%d) = %d\r\n", dev, a, b, count, o.status);
    return o.status;
}

VYL_API int16_t VYL_SetDiReverseCount(uint16_t dev, uint16_t a, uint16_t b, const uint32_t* revs,
                                      int16_t count) {
    using namespace vyl::mt;
    if (!CountOk(count, kBlockMax))
        return kErrCount;
    if (!revs)
        return vyl::kErrArgs;
    // The count precedes the array in the request, and the array's byte size is derived from that
    // same count, so the two cannot disagree.
    const Outcome o = Send(Dev(dev), 1204, a, b, count, Rec(revs, uint16_t(4 * count)));
    VYL_LOG("VYL_SetDiReverseCount(0x%X,%d,%d,*,%d) = %d\r\n", dev, a, b, count, o.status);
    return o.status;
}

// After a successful send the log lists the voltages; after a failure it shows the status alone.
VYL_API int16_t VYL_SetDacVoltageMulti(uint16_t dev, uint16_t first, int16_t count, const double* volts) {
    using namespace vyl::mt;
    // The voltage limit is 8 channels, half that of the axis blocks; at 8 bytes per double the
    // array takes at most 64 bytes.
    if (!CountOk(count, kVoltMax))
        return kErrCount;
    if (!volts)
        return vyl::kErrArgs;
    const Outcome o = Send(Dev(dev), 1207, first, count, Rec(volts, uint16_t(8 * count)));
    // The send has already happened at this point; only the formatting of the log text is skipped.
    if (!vyl::CmdLogOn())
        return o.status;
    if (o.status != 0) {
        vyl::CmdLogPrintf("VYL_SetDacVoltageMulti=%d\r\n", o.status);
        return o.status;
    }
    std::string values;
    // Fixed notation can make a very large double longer than this buffer; snprintf then cuts the
    // text at 47 characters instead of writing past the end.
    char item[48];
    for (int i = 0; i < count; ++i) {
        // Voltages 2.5 and -1 come out as [ 2.5000, -1.0000,] once the brackets are added below.
        snprintf(item, sizeof item, " %.4f,", volts[i]);
        values += item;
    }
    vyl::CmdLogPrintf("VYL_SetDacVoltageMulti(0x%X,%d,%d,[%s]);\r\n", dev, first, count, values.c_str());
    return o.status;
}

// Shared body of the ADC and DAC voltage reads, which have the same request and reply shape; the
// caller supplies the command word and the name to log. The bounds match those of
// VYL_SetDacVoltageMulti, so whatever can be written in one call can be read back in one call.
static int16_t VoltRead(const char* name, uint16_t word, uint16_t dev, uint16_t first, int16_t count,
                        double* volts) {
    using namespace vyl::mt;
    if (!CountOk(count, kVoltMax))
        return kErrCount;
    if (!volts)
        return vyl::kErrArgs;
    // The reply goes to the caller's array without a buffer in between, so volts must have room
    // for count doubles.
    const Outcome o = Query(Dev(dev), word, To(volts, uint16_t(8 * count)), first, count);
    VYL_LOG("%s(0x%X,%d,%d,*) = %d\r\n", name, dev, first, count, o.status);
    return o.status;
}

VYL_API int16_t VYL_GetAdcVoltageMulti(uint16_t dev, uint16_t first, int16_t count, double* volts) {
    return VoltRead("VYL_GetAdcVoltageMulti", 1206, dev, first, count, volts);
}

VYL_API int16_t VYL_GetDacVoltageMulti(uint16_t dev, uint16_t first, int16_t count, double* volts) {
    return VoltRead("VYL_GetDacVoltageMulti", 1208, dev, first, count, volts);
}

VYL_API int16_t VYL_MtGetCaptRepeatPosMulti(uint16_t axis, int32_t* pos, uint16_t start, int16_t count) {
    using namespace vyl::mt;
    // Captured positions have their own, larger limit: 32 values of 4 bytes make a reply of up to
    // 128 bytes.
    if (!CountOk(count, kCaptMax))
        return kErrCount;
    if (!pos)
        return vyl::kErrArgs;
    // The start index goes before the count here too, although the export takes the array first.
    const Outcome o = Query(Axis(axis), 1211, To(pos, uint16_t(4 * count)), start, count);
    VYL_LOG("VYL_MtGetCaptRepeatPosMulti(0x%X,*,%d,%d) = %d\r\n", axis, start, count, o.status);
    return o.status;
}
