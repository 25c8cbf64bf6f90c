// What the controller link calls of the host side of coordinated motion.
#pragma once
#include <cstdint>

namespace vyl {

void CrdStateHook();        // before every open's search
int16_t VirtualDevEnable(); // VYL_DevOpen(32767): the planner works without frames
bool VirtualDevIsOpen();
int16_t CrdHostReset();       // after a successful VYL_DevReset
void CrdQueueFreeOnUnload(); // last step of the library unload
void CrdHostFresh();         // the host state as a fresh load has it, no segment tap

} // namespace vyl
