// Device search and the device table.
#pragma once
#include <cstdint>

struct TDeviceInfo;

namespace vyl {

// Runs one broadcast search and fills list (16 records); returns the count.
int DevSearchList(uint16_t* count, TDeviceInfo* list);

} // namespace vyl
