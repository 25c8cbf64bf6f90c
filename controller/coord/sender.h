// The packed segment sender: the only road by which planned segment records leave the host, as
// command 2003 to the coordinate system's controller.
#pragma once
#include "segment.h"

#include <cstdint>

namespace vyl::crd {

constexpr uint16_t kWordPackedSegments = 2003;
constexpr int kPackedByteLimit = 1020; // byte counts from here on are refused

// Sends `count` records of 144 bytes as [count u16][bytes u16][records]. Returns 1 without sending when
// `bytes` is 1020 or more, negative, or not count x 144; otherwise the status of the send.
int16_t CrdPackedDataSend(uint16_t crdHandle, const SegRecord* records, uint16_t count, int16_t bytes);
// The same for records wherever they lie (the planner's batch points into its window): each is copied
// once, into the command's arguments. `count` is at most 7.
int16_t CrdPackedRecordsSend(uint16_t crdHandle, const SegRecord* const* records, uint16_t count);

} // namespace vyl::crd
