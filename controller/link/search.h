// Device search and the device table.
#pragma once
#include <cstdint>

struct TDeviceInfo;

namespace vyl {

// Runs one broadcast search and fills list (16 records); returns the count.
int DevSearchList(uint16_t* count, TDeviceInfo* list);

// Accepts a search reply ("This is HX8P52, ID:" and up to 15 ID characters, 19..38 bytes) and copies the ID
// with a NUL into id (16 bytes).
bool ParseSearchReply(const uint8_t* buf, int n, char* id);

// An empty search table and no slot in use; part of LibStateReset (libstate.h).
void SearchReset();

// An adapter takes part in the search unless it is link-local (169.254/16) or has no mask.
bool SearchAdapterUsable(uint32_t addr, uint32_t mask);

} // namespace vyl
