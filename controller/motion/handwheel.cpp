// The hand wheel of a device: clear, set-up, input and ratio. The controller interprets the values and
// runs the hand-wheel following; the library passes them through unchanged.
#include "lib/export.h"

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_ClrHandWheel, (uint16_t dev),
           Send(Dev(dev), 277),
           "VYL_ClrHandWheel(0x%X) = %d\r\n", dev)
VYL_EXPORT(VYL_SetHandWheel, (uint16_t dev, uint16_t a, double b, double c, double d),
           Send(Dev(dev), 278, a, b, c, d),
           "VYL_SetHandWheel(0x%X,%d,%.2f,%.2f,%.2f) = %d\r\n", dev, a, b, c, d)
VYL_EXPORT(VYL_SetHandWheelInput, (uint16_t dev, int16_t input),
           Send(Dev(dev), 279, input),
           "VYL_SetHandWheelInput(0x%X,%d) = %d\r\n", dev, input)
VYL_EXPORT(VYL_SetHandWheelRatio, (uint16_t dev, double ratio),
           Send(Dev(dev), 280, ratio),
           "VYL_SetHandWheelRatio(0x%X,%.2f) = %d\r\n", dev, ratio)
// clang-format on
