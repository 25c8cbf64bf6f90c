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

// An empty search table and no slot in use; part of LibStateReset (lib/lifetime.h).
void SearchReset();
void SearchRelease(); // library unload

// Test seam: answering() tells how many controllers are known to answer the search. While it gives more
// than 0, a search listens until that many replies came or limitUs passed, instead of its fixed window, so
// that tests neither wait out the window nor miss a reply from a starved controller. Null: the fixed window.
void SearchSetAnswerHint(int (*answering)(), uint32_t limitUs);

// An adapter takes part in the search unless it is link-local (169.254/16) or has no mask.
bool SearchAdapterUsable(uint32_t addr, uint32_t mask);

} // namespace vyl
