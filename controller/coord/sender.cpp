// Command 2003: planned segment records for the controller, seven at most to a frame.
#include "sender.h"

#include "link/bufpack.h"
#include "link/transport.h"

namespace vyl::crd {

int16_t CrdPackedDataSend(uint16_t crdHandle, const SegRecord* records, uint16_t count, int16_t bytes) {
    if (bytes < 0 || bytes >= kPackedByteLimit || bytes != int(count) * kSegBytes || (count > 0 && !records))
        return 1;
    uint8_t payload[4 + kPackedByteLimit];
    uint16_t at = 0;
    BufPut<uint16_t>(payload, &at, count);
    BufPut<uint16_t>(payload, &at, uint16_t(bytes));
    if (bytes > 0)
        BufPutBytes(payload, records, &at, uint16_t(bytes));
    return DevCmdSend(crdHandle, kWordPackedSegments, payload, at);
}

} // namespace vyl::crd
