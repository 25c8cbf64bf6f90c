// The EtherCAT master of a controller: start and stop, state and resources, the process image of IO
// slaves, slave objects by SDO, drive-axis mode, error code and inputs, drive-side homing and the saved
// configuration information. Every export goes through the generic channel; read and write sub-words
// are separate numbering spaces.
#include "lib/export.h"

// Carries EtherCAT requests over the generic read and write channel, addressing the master and its
// slaves with Dev() and a single drive with Axis(). Simple requests are table rows whose macro
// runs the exchange and then logs it, so outputs named in a log line are read afterwards. The
// process-image and slave-object exports check lengths and pointers first, because their sizes
// come from the caller, then exchange and log. No state is kept here between calls. The assertion
// pins the homing record, which travels as raw memory: a layout change would shift its fields on
// the wire.
static_assert(sizeof(TEcatHomePara) == 16 && offsetof(TEcatHomePara, a) == 4, "TEcatHomePara layout");

namespace {

// Reply data of one read, and argument bytes of one request after the channel's sub-word and length.
constexpr int kMaxReply = vyl::kMaxCommandArgs;
// The 4 bytes are the two 16-bit fields, sub-word and reply length, that VYL_CommonRead packs
// ahead of the caller's data.
constexpr int kMaxData = vyl::kMaxCommandArgs - 4;
constexpr int kSdoReadHead = 10, kSdoWriteHead = 12, kSdoResult = 4;
constexpr int kSaveInfoBytes = 460;

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_EcatStart, (uint16_t dev),
           CommonW(Dev(dev), 1004),
           "VYL_EcatStart(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_EcatStop, (uint16_t dev),
           CommonW(Dev(dev), 1005),
           "VYL_EcatStop(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_EcatGetSts, (uint16_t dev, uint16_t* sts),
           CommonR(Dev(dev), 1006, To(sts)),
           "VYL_EcatGetSts(0x%X,%d) = %d\r\n", dev, *sts)
VYL_EXPORT(VYL_EcatGetResource, (uint16_t dev, int16_t* a, int16_t* b, int16_t* c),
           CommonR(Dev(dev), 1007, Unpack(a, b, c)),
           "VYL_EcatGetResource(0x%X,%d,%d,%d) = %d\r\n", dev, *a, *b, *c)
VYL_EXPORT(VYL_EcatAxisSetMode, (uint16_t axis, uint16_t mode),
           CommonW(Axis(axis), 1006, mode),
           "VYL_EcatAxisSetMode(0x%X,%d) = %d\r\n", axis, mode)
VYL_EXPORT(VYL_EcatAxisGetMode, (uint16_t axis, uint8_t* mode),
           CommonR(Axis(axis), 1010, To(mode)),
           "VYL_EcatAxisGetMode(0x%X,%d) = %d\r\n", axis, *mode)
VYL_EXPORT(VYL_EcatAxisGetErrorCode, (uint16_t axis, uint16_t* code),
           CommonR(Axis(axis), 1009, To(code)),
           "VYL_EcatAxisGetErrorCode(0x%X,0x%X) = %d\r\n", axis, *code)
VYL_EXPORT(VYL_EcatAxisGetDi, (uint16_t axis, uint32_t* di),
           CommonR(Axis(axis), 1008, To(di)),
           "VYL_EcatAxisGetDi(0x%X,0x%X) = %d\r\n", axis, *di)
VYL_EXPORT(VYL_EcatSetHomePara, (uint16_t axis, const TEcatHomePara* p),
           CommonW(Axis(axis), 1003, Rec(p, sizeof *p)),
           "VYL_EcatSetHomePara(0x%X,%d,%d,%d,%d) = %d\r\n", axis, p->method, p->a, p->b, p->c)
VYL_EXPORT(VYL_EcatGetHomePara, (uint16_t axis, TEcatHomePara* p),
           CommonR(Axis(axis), 1002, To(p)),
           "VYL_EcatGetHomePara(0x%X,%d,%d,%d,%d) = %d\r\n", axis, p->method, p->a, p->b, p->c)
VYL_EXPORT(VYL_EcatStartHome, (uint16_t axis, uint32_t method, double a, double b, double c, double d),
           CommonW(Axis(axis), 1001, method, a, b, c, d),
           "VYL_EcatStartHome(0x%X,%d,%.3f,%.3f,%.3f,%.3f) = %d\r\n", axis, method, a, b, c, d)
VYL_EXPORT(VYL_EcatStopHome, (uint16_t axis),
           CommonW(Axis(axis), 1002),
           "VYL_EcatStopHome(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_EcatGetHomeSts, (uint16_t axis, uint8_t* sts),
           CommonR(Axis(axis), 1003, To(sts)),
           "VYL_EcatGetHomeSts(0x%X,%d) = %d\r\n", axis, *sts)
// clang-format on

// The saved configuration information is read without a log line.
VYL_API int16_t VYL_EcatGetSaveInfo(uint16_t dev, uint16_t a, uint16_t b, uint8_t* info) {
    using namespace vyl::mt;
    // The size must be given explicitly: To(info) on a byte pointer would ask for a single byte.
    return CommonR(Dev(dev), 1011, To(info, kSaveInfoBytes), a, b).Run().status;
}

// ---- process image: byte counts are checked against one frame before anything goes ---------------------

VYL_API int16_t VYL_EcatIOSetOutput(uint16_t dev, uint16_t devId, const uint8_t* data, uint16_t offset,
                                    int16_t byteCnt) {
    using namespace vyl::mt;
    // The 6 bytes are devId, offset and byteCnt, which share the request with the data. Negative
    // counts must be caught here, since the later cast to uint16_t would turn -1 into 65535.
    if (byteCnt < 0 || byteCnt > kMaxData - 6 || (byteCnt > 0 && !data))
        return vyl::kErrArgs;
    const Outcome o = CommonW(Dev(dev), 1007, devId, offset, byteCnt, Rec(data, uint16_t(byteCnt)));
    VYL_LOG("VYL_EcatIOSetOutput(0x%X,devId=%d,offset=%d,byte_cnt=%d) = %d\r\n", dev, devId, offset, byteCnt,
            o.status);
    return o.status;
}

// Shared body of the two process-image reads, which differ only in sub-word and logged name. Data
// lands directly in the caller's buffer, so its earlier contents are not preserved when the
// exchange fails.
static int16_t IoRead(const char* name, uint16_t sub, uint16_t dev, uint16_t devId, uint8_t* data,
                      uint16_t offset, uint16_t byteCnt) {
    using namespace vyl::mt;
    // The limit is the reply size, not kMaxData, because here the bytes come back instead of going
    // out.
    if (byteCnt > kMaxReply || (byteCnt > 0 && !data))
        return vyl::kErrArgs;
    const Outcome o = CommonR(Dev(dev), sub, To(data, byteCnt), devId, offset, byteCnt);
    // The first byte is logged only when one was requested; with a zero count data may be null and
    // must not be dereferenced.
    VYL_LOG("%s(0x%X,devId=%d,offset=%d,byte_cnt=%d,0x%X) = %d\r\n", name, dev, devId, offset, byteCnt,
            byteCnt > 0 ? data[0] : 0, o.status);
    return o.status;
}

VYL_API int16_t VYL_EcatIOGetOutput(uint16_t dev, uint16_t devId, uint8_t* data, uint16_t offset,
                                    uint16_t byteCnt) {
    // 1004 is a read sub-word here; the same number sent through CommonW starts the master.
    return IoRead("VYL_EcatIOGetOutput", 1004, dev, devId, data, offset, byteCnt);
}

VYL_API int16_t VYL_EcatIOGetInput(uint16_t dev, uint16_t devId, uint8_t* data, uint16_t offset,
                                   uint16_t byteCnt) {
    return IoRead("VYL_EcatIOGetInput", 1005, dev, devId, data, offset, byteCnt);
}

// ---- slave objects: the read places len at offset 6, the write at offset 8 -----------------------------

VYL_API int16_t VYL_EcatSdoRead(uint16_t dev, uint16_t devId, uint16_t idx, uint8_t subIdx, uint32_t len,
                                uint8_t* val, uint32_t* result) {
    using namespace vyl::mt;
    // Comparing len with the reduced limit avoids adding to it first: 0xFFFFFFFF + 4 would wrap to
    // 3 and pass.
    if (len > uint32_t(kMaxReply - kSdoResult) || !result || (len > 0 && !val))
        return vyl::kErrArgs;
    uint8_t reply[kMaxReply];
    // The zero byte after subIdx pads the head so that len starts at offset 6. The reply is the
    // object data followed by a 4-byte result: for len 2, bytes 0-1 are data and bytes 2-5 the
    // result.
    const Outcome o =
        CommonR(Dev(dev), 1000, To(reply, uint16_t(len + kSdoResult)), devId, idx, subIdx, uint8_t(0), len);
    // Going through the local buffer leaves val and result untouched on failure.
    if (o.status == 0) {
        memcpy(val, reply, len);
        memcpy(result, reply + len, kSdoResult);
    }
    VYL_LOG("VYL_EcatSdoRead(0x%X,devId=%d,idx=%d,sub_idx=%d,len=%d,val,%d) = %d\r\n", dev, devId, idx,
            subIdx, len, *result, o.status);
    return o.status;
}

VYL_API int16_t VYL_EcatSdoWrite(uint16_t dev, int16_t devId, uint16_t idx, uint8_t subIdx, uint32_t len,
                                 const uint8_t* val, uint32_t* result) {
    using namespace vyl::mt;
    // Head and object data share one request, so the 12 head bytes come off the limit.
    if (len > uint32_t(kMaxData - kSdoWriteHead) || !result || (len > 0 && !val))
        return vyl::kErrArgs;
    uint32_t done = 0;
    // A write to the slave still uses the read channel, because the 4-byte result has to come
    // back. Three zero bytes after subIdx put len at offset 8, and the data follows at 12.
    const Outcome o =
        CommonR(Dev(dev), 1001, To(&done), devId, idx, subIdx, Zeros(3), len, Rec(val, uint16_t(len)));
    if (o.status == 0)
        *result = done;
    VYL_LOG("VYL_EcatSdoWrite(0x%X,devId=%d,idx=%d,sub_idx=%d,len=%d,val,%d) = %d\r\n", dev, devId, idx,
            subIdx, len, *result, o.status);
    return o.status;
}

// The terms are the field widths in packing order: devId, idx, subIdx, padding, len. They are
// written out by hand, so a changed argument in either SDO call must be carried over here and into
// the head constants.
static_assert(kSdoReadHead == 2 + 2 + 1 + 1 + 4 && kSdoWriteHead == 2 + 2 + 1 + 3 + 4, "SDO request heads");
