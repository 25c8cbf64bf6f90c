// The watchdog of a device: its 12-byte setting written and read back. The controller interprets the
// values and runs the watchdog; the library passes them through unchanged.
#include "lib/export.h"

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SetWatchDog, (uint16_t dev, uint32_t a, uint16_t b, uint16_t c, uint32_t d),
           Send(Dev(dev), 281, a, b, c, d),
           "VYL_SetWatchDog(0x%X,%d,%d,%d,%d) = %d\r\n", dev, a, b, c, d)
VYL_EXPORT(VYL_GetWatchDog, (uint16_t dev, uint32_t* a, int16_t* b, int16_t* c, uint32_t* d),
           Query(Dev(dev), 282, Unpack(a, b, c, d)),
           "VYL_GetWatchDog(0x%X,%d,%d,%d,%d) = %d\r\n", dev, *a, *b, *c, *d)
// clang-format on
