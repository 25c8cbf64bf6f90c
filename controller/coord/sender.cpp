// Command 2003: planned segment records for the controller, seven at most to a frame.
#include "sender.h"

#include "link/transport.h"
#include "link/wire_bytes.h"

namespace vyl::crd {

namespace {

// [count u16][bytes u16] then the records, record i taken from record(i).
template <typename At> int16_t SendPacked(uint16_t crdHandle, uint16_t count, At record) {
    uint8_t payload[4 + kPackedByteLimit];
    uint16_t at = 0;
    BufPut<uint16_t>(payload, &at, count);
    BufPut<uint16_t>(payload, &at, uint16_t(count * kSegBytes));
    for (uint16_t i = 0; i < count; ++i)
        BufPutBytes(payload, record(i), &at, kSegBytes);
    return DevCmdSend(crdHandle, kWordPackedSegments, payload, at);
}

} // namespace

int16_t CrdPackedDataSend(uint16_t crdHandle, const SegRecord* records, uint16_t count, int16_t bytes) {
    if (bytes < 0 || bytes >= kPackedByteLimit || bytes != int(count) * kSegBytes || (count > 0 && !records))
        return 1;
    return SendPacked(crdHandle, count, [records](int i) { return &records[i]; });
}

int16_t CrdPackedRecordsSend(uint16_t crdHandle, const SegRecord* const* records, uint16_t count) {
    if (count * kSegBytes >= kPackedByteLimit || (count > 0 && !records))
        return 1;
    return SendPacked(crdHandle, count, [records](int i) { return records[i]; });
}

} // namespace vyl::crd
