// Stand-ins for three device calls of the controller link that the motion families use (the generic
// channel and the card information). They go away when the link's own exports arrive.
#pragma once
#include "../include/vyl_ziv20.h"

VYL_API int16_t VYL_CommonRead(uint16_t handle, uint16_t sub, const uint8_t* data, uint16_t n, void* out,
                               int16_t m);
VYL_API int16_t VYL_CommonWrite(uint16_t handle, uint16_t sub, const uint8_t* data, uint16_t n);
VYL_API int16_t VYL_GetCardInfo(uint16_t dev, uint8_t* out);
